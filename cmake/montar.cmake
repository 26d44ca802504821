# Monta una página servida a partir de su esqueleto: cada línea "<!-- incluir: x -->"
# se cambia por el archivo x de la misma carpeta; la primera línea del esqueleto,
# su comentario, no se sirve.
# Uso: cmake -DENTRADA=web/panel/pagina.html -DSALIDA=... -P montar.cmake
get_filename_component(carpeta "${ENTRADA}" DIRECTORY)
file(READ "${ENTRADA}" texto)
# Se trabaja con el texto entero para no perder puntos y comas ni corchetes.
string(REGEX REPLACE "^<!--[^\n]*-->\n" "" texto "${texto}")
string(REGEX MATCHALL "<!-- incluir: [^ >]+ -->" marcas "${texto}")
foreach(marca IN LISTS marcas)
  string(REGEX REPLACE "<!-- incluir: ([^ >]+) -->" "\\1" nombre "${marca}")
  if(NOT EXISTS "${carpeta}/${nombre}")
    message(FATAL_ERROR "${ENTRADA}: falta ${nombre}")
  endif()
  file(READ "${carpeta}/${nombre}" parte)
  string(REPLACE "${marca}" "${parte}" texto "${texto}")
endforeach()
file(WRITE "${SALIDA}.tmp" "${texto}")
file(RENAME "${SALIDA}.tmp" "${SALIDA}")
