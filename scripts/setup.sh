#!/usr/bin/env bash
# Installs every Debian package that the build, the program and the tests need.
# Does nothing when all of them are present.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-multimedia-dev
    libturbojpeg0-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-wqy-microhei
    microsocks
    pulseaudio pulseaudio-utils
    clang libclang-rt-14-dev libfuzzer-14-dev
    ccache
    python3-pil
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
