# Install rules: `cmake --install <build> --prefix P` lays out everything that the
# client, the lobby program and the demo table need, with no source or build tree
# at run time:
#   P/bin/orvane                     the client, by name for a lobby to start (a link)
#   P/bin/orvane-lobby               the lobby program (starts P/bin/orvane by default)
#   P/bin/orvane-demo                the local demo table (scripts/orvane-demo)
#   P/bin/orvane-host                the table host: tables for friends over the network
#   P/bin/orvane-join                joins a friend's table (starts P/bin/orvane-lobby)
#   P/lib/orvane/client/             the client's program folder: the client, its two
#                                    libraries, chat.ini, 1.wav and the marker
#                                    orvane.installed (the client then writes to the
#                                    player's own data folder, never here)
#   P/lib/orvane/common/             the sounds, the client folder's "..\common\"
#   P/lib/orvane/props-demo/         the demo client with the demo props plug-in
#                                    (plugin/tools/libpluvet.so): the same client and
#                                    files in a program folder of their own, which
#                                    only orvane-demo --props-demo starts
#   P/lib/orvane/demo/               the demo game server and video server
#   P/share/applications/orvane-demo.desktop and the icon in the hicolor theme
#   P/share/applications/orvane-join.desktop: the join window, and the handler of
#                                    orvane:// invite links
#   P/share/doc/orvane/              the copyright file and the changelog
#   P/share/man/man6/                the commands' manual pages
set(ORVANE_LIB lib/orvane)
set(ORVANE_CLIENT_DIR ${ORVANE_LIB}/client)
set(ORVANE_PROPS_DEMO_DIR ${ORVANE_LIB}/props-demo)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The marker that tells the client it runs installed.
file(WRITE ${CMAKE_BINARY_DIR}/orvane.installed "")

install(TARGETS orvane RUNTIME DESTINATION ${ORVANE_CLIENT_DIR})
install(TARGETS ocumo orvane_webview LIBRARY DESTINATION ${ORVANE_CLIENT_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/chat.ini ${PROJECT_SOURCE_DIR}/resources/sounds/program/1.wav
              ${CMAKE_BINARY_DIR}/orvane.installed
        DESTINATION ${ORVANE_CLIENT_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/sounds/common/ DESTINATION ${ORVANE_LIB}/common)

install(TARGETS orvane-lobby orvane-host RUNTIME DESTINATION bin)
install(TARGETS orvane-join RUNTIME DESTINATION bin)
install(PROGRAMS ${PROJECT_SOURCE_DIR}/scripts/orvane-demo DESTINATION bin)
install(TARGETS orvane-demo-server orvane-video-server RUNTIME DESTINATION ${ORVANE_LIB}/demo)
install(TARGETS demo_pluvet LIBRARY DESTINATION ${ORVANE_PROPS_DEMO_DIR}/plugin/tools)
install(FILES ${CMAKE_BINARY_DIR}/orvane.installed DESTINATION ${ORVANE_PROPS_DEMO_DIR})

# The links: the command to the client; the demo client's read-only files to the
# client's. The demo client itself is a hard link (a copy where none can be made):
# the client finds its folder through its own path, which a symbolic link would
# turn back to the client's folder and its plug-in-free plugin/ folder.
install(CODE "set(ORVANE_LIB \"${ORVANE_LIB}\")")
install(CODE [[
    set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    file(MAKE_DIRECTORY "${root}/bin")
    file(CREATE_LINK ../${ORVANE_LIB}/client/orvane "${root}/bin/orvane" SYMBOLIC)
    foreach(name libocumo.so liborvane_webview.so chat.ini 1.wav)
        file(CREATE_LINK ../client/${name} "${root}/${ORVANE_LIB}/props-demo/${name}" SYMBOLIC)
    endforeach()
    file(CREATE_LINK "${root}/${ORVANE_LIB}/client/orvane" "${root}/${ORVANE_LIB}/props-demo/orvane" COPY_ON_ERROR)
]])

# The desktop's menu entry for the demo and its icon in each size.
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/orvane-demo.desktop DESTINATION share/applications)
# The join window's entry, which also takes the clicked orvane:// invite links.
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/orvane-join.desktop DESTINATION share/applications)
foreach(size 16 24 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/orvane-${size}.png
            DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME orvane.png)
endforeach()

# What a Debian package's documentation folder holds: the copyright file and the
# changelog, compressed as Debian wants it (gzip -9n: no name, no time stamp).
configure_file(${PROJECT_SOURCE_DIR}/cmake/package/changelog.in ${CMAKE_BINARY_DIR}/install_files/changelog @ONLY)
execute_process(COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/install_files/changelog OUTPUT_FILE ${CMAKE_BINARY_DIR}/install_files/changelog.gz
                RESULT_VARIABLE gzip_status)
if(NOT gzip_status EQUAL 0)
    message(FATAL_ERROR "gzip could not compress the changelog")
endif()
install(FILES ${PROJECT_SOURCE_DIR}/cmake/package/copyright ${CMAKE_BINARY_DIR}/install_files/changelog.gz
        DESTINATION share/doc/orvane)
# The commands' manual pages, compressed the same way.
foreach(command orvane orvane-lobby orvane-demo orvane-host
                orvane-join)
    set(page ${PROJECT_SOURCE_DIR}/resources/man/${command}.6)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${page})
    execute_process(COMMAND gzip -9nc ${page} OUTPUT_FILE ${CMAKE_BINARY_DIR}/install_files/${command}.6.gz
                    RESULT_VARIABLE gzip_status)
    if(NOT gzip_status EQUAL 0)
        message(FATAL_ERROR "gzip could not compress ${page}")
    endif()
    install(FILES ${CMAKE_BINARY_DIR}/install_files/${command}.6.gz DESTINATION share/man/man6)
endforeach()
