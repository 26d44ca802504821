#pragma once

namespace zv {

// La misma en el cartel de la consola, en "/api/panel" y en "/api/estado".
inline constexpr const char* kVersion = "0.12.2";

}  // namespace zv
