#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The one list of Debian packages the project needs, and the installer that
# brings in whichever of them are missing. Sourced by run.sh and test.sh.

VORNET_PACKAGES=(
    build-essential
    cmake
    ninja-build
    pkg-config
    qt6-base-dev
    qt6-base-dev-tools
    qt6-image-formats-plugins
    libgl1-mesa-dev
    fonts-liberation
    libjpeg-turbo-progs
    xvfb
    xauth
    btrfs-progs
    librsvg2-bin
    desktop-file-utils
    appstream
    dpkg-dev
    imagemagick
    x11-utils
    xdotool
    clang-14
    libclang-rt-14-dev
    exfat-fuse
    exfatprogs
)

vornet_install_deps() {
    local missing=()
    local pkg
    for pkg in "${VORNET_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    echo "Installing missing packages: ${missing[*]}"
    "${sudo[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}
