# Fails when a file under src/ includes a header of a layer above its own.
#   cmake -DSOURCE_DIR=<repo>/src [-DSTAMP=<file>] -P check_layers.cmake
# The layers, lowest first: runtime; protocol; the platform seams; the headless
# toolkit (ui); the subsystem rooms (the model); the Qt view with the Qt platform
# pieces (ui/qt, platform/qt). The programs (app, lobby) may include anything;
# the video library (ocumo) is its own and sees only the runtime; the table engine
# sees the runtime and the protocol; the demo's and video servers (servers) the
# engine and the video datagrams too; the table host all of those (and the
# platform's private folder, for its data folder).
cmake_minimum_required(VERSION 3.25)
set(model_rooms client shell table dispatch input results onlooker chat props video)

# The layer of a path relative to src/.
function(layer_of path out)
    if(path MATCHES "^(ui|platform)/qt/")
        set(${out} view PARENT_SCOPE)
        return()
    endif()
    string(REGEX REPLACE "/.*" "" top "${path}")
    if(top IN_LIST model_rooms)
        set(${out} model PARENT_SCOPE)
    else()
        set(${out} ${top} PARENT_SCOPE)
    endif()
endfunction()

set(allowed_runtime runtime)
set(allowed_protocol runtime protocol)
set(allowed_platform runtime platform ocumo)
set(allowed_ui runtime platform ui)
set(allowed_model runtime protocol platform ui model ocumo)
set(allowed_view runtime platform ui view)
set(allowed_ocumo runtime ocumo)
# The server side speaks the protocol and carries video datagrams; it knows no client.
set(allowed_table_engine runtime protocol table_engine)
set(allowed_servers runtime protocol ocumo table_engine servers)
set(allowed_table_host runtime protocol ocumo table_engine servers table_host platform)

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
set(faults)
foreach(file IN LISTS files)
    layer_of(${file} layer)
    if(NOT DEFINED allowed_${layer})
        continue() # a program
    endif()
    file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+/[^\"]+\"")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*" "\\1" header "${line}")
        layer_of(${header} target)
        if(NOT target IN_LIST allowed_${layer})
            list(APPEND faults "${file} (${layer}) includes ${header} (${target})")
        endif()
    endforeach()
endforeach()

if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "A lower layer includes a higher one:\n  ${text}")
endif()
if(STAMP)
    file(TOUCH ${STAMP})
endif()
