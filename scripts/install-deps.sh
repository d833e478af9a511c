#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing Corvanta needs.
# Idempotent: when everything is already there it prints nothing and exits 0.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
    qtbase5-dev libqt5opengl5-dev libqt5svg5-dev
    libcoin-dev libsoqt520-dev
    libocct-foundation-dev libocct-modeling-data-dev libocct-modeling-algorithms-dev
    libassimp-dev libfcl-dev libccd-dev libeigen3-dev libdxflib-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth x11-utils imagemagick libgl1-mesa-dri libglx-mesa0 libglu1-mesa-dev
    # A window manager for the tests of what it stacks over what, the X protocol's headers, and
    # the mouse and keys of the tests that drive the program as a person does.
    openbox libxcb1-dev xdotool
    # The Chinese interface (the language chooser's first choice) needs a CJK font: a small one.
    fonts-wqy-microhei
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
