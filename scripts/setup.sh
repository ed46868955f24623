#!/usr/bin/env bash
# Installs every Debian package that the build, the program and the tests need,
# and those named on its command line (what one script alone needs).
# Does nothing when all of them are present.
#   scripts/setup.sh [package...]
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-multimedia-dev qt6-webengine-dev
    qt6-translations-l10n
    libturbojpeg0-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-wqy-microhei
    microsocks
    pulseaudio pulseaudio-utils
    clang libclang-rt-14-dev libfuzzer-14-dev
    ccache python3 desktop-file-utils
    python3-pil
    xvfb openbox libxcb1-dev libxcb-xtest0-dev nftables xdotool
    libqt6sql6-sqlite libqt6sql6-psql libpq-dev postgresql iproute2
    locales
    "$@"
)

# A locale with a decimal comma: the tests check that numbers read and print the
# same whatever locale the program runs in.
decimal_comma_locale=de_DE.UTF-8

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

has_locale() { locale -a 2>/dev/null | grep -qix "${decimal_comma_locale/UTF-8/utf8}"; }

if [ ${#missing[@]} -eq 0 ] && has_locale; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    # Another package manager (unattended upgrades at a first boot) may hold the lock:
    # wait for it, and let apt wait too should one take it in between.
    "$(dirname "$0")/wait_for_package_lock.sh"
    $SUDO apt-get -o DPkg::Lock::Timeout=600 update -q
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends \
        "${missing[@]}"
fi
if ! has_locale; then
    echo "Generating the locale $decimal_comma_locale"
    $SUDO sed -i -E "s/^# *($decimal_comma_locale UTF-8)/\1/" /etc/locale.gen
    grep -q "^$decimal_comma_locale UTF-8" /etc/locale.gen || echo "$decimal_comma_locale UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
    $SUDO locale-gen
fi
