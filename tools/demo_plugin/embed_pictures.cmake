# Writes OUTPUT, a C source with each PNG of INPUTS as a byte array <name>_png
# and its length <name>_png_size (cmake -DOUTPUT=... "-DINPUTS=a.png|b.png" -P).
string(REPLACE "|" ";" INPUTS "${INPUTS}")
set(source "/* Written by the build from tools/demo_plugin/pictures. */\n#include <stddef.h>\n#include <stdint.h>\n")
foreach(input IN LISTS INPUTS)
    get_filename_component(name "${input}" NAME_WE)
    file(READ "${input}" hex HEX)
    string(LENGTH "${hex}" digits)
    math(EXPR size "${digits} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(APPEND source "const uint8_t ${name}_png[] = {${bytes}};\nconst size_t ${name}_png_size = ${size};\n")
endforeach()
file(WRITE "${OUTPUT}" "${source}")
