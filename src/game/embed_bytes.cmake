# cmake -DINPUT=<file> -DOUTPUT=<file> -P embed_bytes.cmake
# Writes the bytes of INPUT as a comma-separated list of character values, to
# be included inside a char array's braces.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REGEX REPLACE "(([^,]*,){16})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp" "${bytes}\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
