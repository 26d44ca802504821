/*
 * Byte-by-byte helpers that know only ASCII and ignore the locale, so the bytes of a multibyte
 * UTF-8 character compare and pass through unchanged.
 */
#include "base/texto.h"

namespace zv {

namespace {
char bajar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool blanco(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
}  // namespace

bool igualesSinMayusculas(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (bajar(a[i]) != bajar(b[i])) return false;
  return true;
}

std::string minusculas(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = bajar(c);
  return r;
}

// Returns a view into the same text, empty if it was all blanks; the original must outlive it.
std::string_view recortar(std::string_view s) {
  while (!s.empty() && blanco(s.front())) s.remove_prefix(1);
  while (!s.empty() && blanco(s.back())) s.remove_suffix(1);
  return s;
}

std::string hexMinusculas(const std::uint8_t* p, std::size_t n) {
  static const char* d = "0123456789abcdef";
  std::string r;
  r.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    r += d[p[i] >> 4];
    r += d[p[i] & 15];
  }
  return r;
}

// True for empty text, and the length is not checked: callers who need an exact size must test it
// themselves.
bool esHexMinusculas(std::string_view s) {
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace zv
