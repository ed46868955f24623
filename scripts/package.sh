#!/usr/bin/env bash
# Installs what is missing, builds the release and makes the Debian package of
# the install (CPack's DEB generator, cmake/package.cmake), checks it (lintian
# with no error, the desktop entry valid, Depends naming the Qt libraries, the
# files those of the install) and prints the package's path as its last line.
#   sudo apt-get install ./build/release/package/orvane_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."

# Beside what everything needs, what makes and checks the package: dpkg-shlibdeps
# (dpkg-dev) and file for the libraries' dependencies, lintian, desktop-file-validate.
scripts/setup.sh dpkg-dev file lintian desktop-file-utils

# The installed programs only (run.sh's build tree: its tests are off).
build=build/release
targets=(orvane orvane-lobby orvane-host orvane-demo-server orvane-video-server demo_pluvet)
targets+=(orvane-join)
echo "building the release (the first build takes a few minutes)"
scripts/build.sh release building "${targets[@]}" || { echo "package.sh: the build failed" >&2; exit 1; }

out=$build/package
rm -rf "$out"
mkdir -p "$out"
echo "making the package"
if ! cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
    cat "$out/cpack.log" >&2
    echo "package.sh: cpack failed" >&2
    exit 1
fi
deb=$(ls "$out"/orvane_*.deb)
fail() {
    echo "package.sh: $*" >&2
    exit 1
}

# Depends: the Qt libraries the programs link, found from the binaries.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6multimedia6 libqt6webenginewidgets6; do
    grep -q "\b$lib\b" <<<"$depends" || fail "Depends names no $lib: $depends"
done
# The package holds the files of the install, no more and no fewer.
staging=$out/staging
DESTDIR=$PWD/$staging cmake --install "$build" --prefix /usr --strip >/dev/null
(cd "$staging" && find . -mindepth 1 | sed 's|/$||' | LC_ALL=C sort) >"$out/install.list"
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e 's|/$||' -e '/^\.$/d' | LC_ALL=C sort >"$out/package.list"
diff -u "$out/install.list" "$out/package.list" >&2 || fail "the package's files are not those of the install"
desktop-file-validate "$staging/usr/share/applications/orvane-demo.desktop" || fail "the desktop entry is not valid"
desktop-file-validate "$staging/usr/share/applications/orvane-join.desktop" || fail "the join entry is not valid"
rm -rf "$staging"
# lintian: no error; its warnings are listed.
lintian --tag-display-limit 0 --info "$deb" >"$out/lintian.log" 2>&1 || true
cat "$out/lintian.log"
if grep -q '^E: ' "$out/lintian.log"; then
    fail "lintian reports errors"
fi
echo "the package: $(dpkg-deb -f "$deb" Package) $(dpkg-deb -f "$deb" Version), $(du -h "$deb" | cut -f1)"
echo "install it with: sudo apt-get install ./$deb"
readlink -f "$deb"
