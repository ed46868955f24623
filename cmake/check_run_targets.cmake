# Fails when building the targets that scripts/run.sh builds leaves the program
# folder without its own files (chat.ini, 1.wav and the sounds in "common").
#   cmake -DSOURCE_DIR=<repo> -DBINARY_DIR=<build tree> -DNINJA=<ninja> -P check_run_targets.cmake
cmake_minimum_required(VERSION 3.25)

file(READ ${SOURCE_DIR}/scripts/run.sh script)
if(NOT script MATCHES "\ndemo_targets=\\(([^)]*)\\)")
    message(FATAL_ERROR "scripts/run.sh names no demo_targets=(...)")
endif()
string(REGEX REPLACE "[ \t\r\n\\\\]+" ";" targets "${CMAKE_MATCH_1}")
list(FILTER targets EXCLUDE REGEX "^$")

# Every command the build of those targets runs, as the build tree has them.
execute_process(COMMAND ${NINJA} -C ${BINARY_DIR} -t commands ${targets}
                OUTPUT_VARIABLE commands ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "ninja -t commands ${targets} failed: ${errors}")
endif()
foreach(file resources/chat.ini resources/sounds/program/1.wav resources/sounds/common)
    string(FIND "${commands}" "${SOURCE_DIR}/${file}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "building run.sh's targets (${targets}) does not copy ${file} beside the program")
    endif()
endforeach()
message(STATUS "run.sh's targets (${targets}) put the program's own files beside it")
