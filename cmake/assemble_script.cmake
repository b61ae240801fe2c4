# Writes an in-game script with its shared parts put in: every line
#   // kestrum-include <file>
# becomes the text of <file>, taken from the script's own folder. Run as:
#   cmake -DINPUT=<script> -DOUTPUT=<assembled script> -P assemble_script.cmake
get_filename_component(folder "${INPUT}" DIRECTORY)
file(READ "${INPUT}" script)
string(REGEX MATCHALL "[ ]*// kestrum-include [^\n]+" includes "${script}")
foreach(line IN LISTS includes)
  string(REGEX REPLACE "^[ ]*// kestrum-include " "" name "${line}")
  file(READ "${folder}/${name}" part)
  string(REPLACE "${line}\n" "${part}" script "${script}")
endforeach()
file(WRITE "${OUTPUT}.tmp" "${script}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
