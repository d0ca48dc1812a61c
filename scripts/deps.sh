#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian packages the project needs, in two lists (running, and testing),
# and the installer that brings in whichever of them are missing. Sourced by
# run.sh, test.sh and the other scripts.

# What building and running the program need (scripts/run.sh).
VORNET_RUN_PACKAGES=(
    build-essential
    cmake
    ninja-build
    pkg-config
    qt6-base-dev
    qt6-base-dev-tools
    qt6-image-formats-plugins
    libheif-dev
    libavif-dev
    libde265-dev
    libyuv-dev
    libraw-dev
    libwebp-dev
    libgl1-mesa-dev
    fonts-liberation
    librsvg2-bin
)

# What the tests, the benchmarks, the fuzzers, the screenshots and the package
# need on top (scripts/test.sh and the other scripts install both lists).
VORNET_TEST_PACKAGES=(
    libjpeg-turbo-progs
    libheif-examples
    libavif-bin
    libraw-bin
    liblcms2-utils
    xvfb
    xauth
    btrfs-progs
    desktop-file-utils
    appstream
    dpkg-dev
    imagemagick
    x11-utils
    xdotool
    clang-14
    libclang-rt-14-dev
    libtsan2
    exfat-fuse
    exfatprogs
    dosfstools
    e2fsprogs
    libglib2.0-bin
    shared-mime-info
    xdg-utils
    lintian
)

# vornet_install_deps [run]: both lists, or with "run" only what running needs.
vornet_install_deps() {
    local wanted=("${VORNET_RUN_PACKAGES[@]}")
    if [ "${1:-all}" != run ]; then
        wanted+=("${VORNET_TEST_PACKAGES[@]}")
    fi
    local missing=()
    local pkg
    for pkg in "${wanted[@]}"; do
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
    # Another apt run (an unattended upgrade, a second build) holds dpkg's
    # lock for a while; wait for it rather than fail the build.
    local lock=(-o DPkg::Lock::Timeout=600)
    "${sudo[@]}" apt-get "${lock[@]}" update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "${lock[@]}" install -y --no-install-recommends "${missing[@]}"
}
