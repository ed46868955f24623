# The Debian package (CPack's DEB generator), made by scripts/package.sh from the
# release build: the files of the install rules (cmake/install.cmake) under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "orvane developers <developers@orvane.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "table client of an online four-player mahjong game")
set(CPACK_PACKAGE_DESCRIPTION
    "orvane is the table client of an online four-player mahjong game played
for in-game gold. A game lobby starts it at a table (the command orvane);
it follows the hands the server runs, lets the player discard, claim and
declare a win, shows each hand's result sheet and keeps the history of
the rounds played, with chat, sound effects, onlookers, an operator's
props plug-in and video chat between the players of a table.
.
The package also holds a small lobby program (orvane-lobby) and a local
demo table (orvane-demo, in the desktop's menu too): a demo game server
with three computer players and a video server on this machine, a
table host (orvane-host) that seats friends over the network with
computer players in the empty seats, and orvane-join, which joins a
friend's table from its invite link (a clicked orvane:// link, or the
menu's join window). Each
player's history, photos and settings stay in the player's own data
folder (~/.local/share/orvane).")
# The libraries the programs link, found by dpkg-shlibdeps; then what they load
# or run that it cannot see: Qt's platform plug-ins (the X one comes with
# libqt6gui6, the others here), the browser engine's process, Qt's translations
# (the dialogs' Chinese) and the CJK font of the pictures' and windows' text. The
# audio back ends come with libqt6multimedia6, which the client links; the camera
# is V4L2 through the kernel.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, libqt6webenginecore6-bin, qt6-translations-l10n, fonts-wqy-microhei, libqt6sql6-sqlite")
# The host's accounts on a PostgreSQL server (orvane-host --database) need Qt's driver for it.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libqt6sql6-psql")
# A sound server for the effects and the spoken calls; without one the client plays none.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse")
# The package step builds only the installed programs (scripts/package.sh builds
# them), not every target of the build tree (the benchmarks).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)
