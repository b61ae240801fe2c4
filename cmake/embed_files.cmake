# Writes a C++ source that carries files in the program as byte arrays, with
# their names relative to BASE, and defines
#   std::span<const EmbeddedFile> FUNCTION()   (base/embedded_file.h)
# over them. The files are INPUT (one file) or those named in LIST (one path a
# line, all under BASE). Run as:
#   cmake -DLIST=... -DBASE=... -DFUNCTION=... -DOUTPUT=... -P embed_files.cmake
#   cmake -DINPUT=... -DBASE=... -DFUNCTION=... -DOUTPUT=... -P embed_files.cmake
if(DEFINED INPUT)
  set(files "${INPUT}")
else()
  file(STRINGS "${LIST}" files)
endif()
set(arrays "")
set(entries "")
set(index 0)
foreach(path IN LISTS files)
  if(path STREQUAL "")
    continue()
  endif()
  file(RELATIVE_PATH name "${BASE}" "${path}")
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  # Every byte as a \x escape: one escape ends where the next begins.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" bytes "${hex}")
  string(APPEND arrays "const char file${index}[] = \"${bytes}\";\n")
  string(REPLACE "\\" "\\\\" name "${name}")
  string(REPLACE "\"" "\\\"" name "${name}")
  string(APPEND entries "    {\"${name}\", std::string_view(file${index}, ${size})},\n")
  math(EXPR index "${index} + 1")
endforeach()
if(index EQUAL 0)
  set(table "std::span<const EmbeddedFile> ${FUNCTION}() { return {}; }\n")
else()
  set(table "const EmbeddedFile files[] = {\n${entries}};\n}  // namespace\n\nstd::span<const EmbeddedFile> ${FUNCTION}() { return files; }\n")
  set(table "namespace {\n${table}")
endif()
if(index EQUAL 0)
  set(arrays_block "")
else()
  set(arrays_block "namespace {\n${arrays}}  // namespace\n\n")
endif()
file(WRITE "${OUTPUT}.tmp"
"// Generated at build time by cmake/embed_files.cmake.
#include \"base/embedded_file.h\"

namespace kestrum {

std::span<const EmbeddedFile> ${FUNCTION}();

${arrays_block}${table}
}  // namespace kestrum
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
