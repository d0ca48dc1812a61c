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
    qt6-tools-dev
    qt6-l10n-tools
    qt6-translations-l10n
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
    xclip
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
    locales
)

# The locales the tests start the program under besides C.UTF-8, made when
# missing (Debian 12 ships none but C until locale-gen makes them).
VORNET_TEST_LOCALES=(
    de_DE.UTF-8
)

# vornet_install_deps [run]: both lists, or with "run" only what running needs.
vornet_install_deps() {
    local wanted=("${VORNET_RUN_PACKAGES[@]}")
    if [ "${1:-all}" != run ]; then
        wanted+=("${VORNET_TEST_PACKAGES[@]}")
    fi
    local missing=()
    local pkg
    local locale
    for pkg in "${wanted[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing missing packages: ${missing[*]}"
        # Another apt run (an unattended upgrade, a second build) holds dpkg's
        # lock for a while; wait for it rather than fail the build.
        local lock=(-o DPkg::Lock::Timeout=600)
        "${sudo[@]}" apt-get "${lock[@]}" update
        DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "${lock[@]}" install -y --no-install-recommends "${missing[@]}"
    fi
    if [ "${1:-all}" != run ]; then
        for locale in "${VORNET_TEST_LOCALES[@]}"; do
            vornet_make_locale "$locale" "${sudo[@]}"
        done
    fi
}

# vornet_make_locale NAME [sudo]: makes the locale NAME (de_DE.UTF-8) when
# `locale -a` lacks it, through /etc/locale.gen so that a later locale-gen
# keeps it.
vornet_make_locale() {
    local name=$1
    shift
    local wanted
    wanted=$(echo "$name" | tr 'A-Z' 'a-z' | sed 's/utf-8/utf8/')
    if locale -a 2>/dev/null | tr 'A-Z' 'a-z' | grep -qx "$wanted"; then
        return 0
    fi
    echo "Making the locale $name"
    if grep -q "^# *$name UTF-8" /etc/locale.gen 2>/dev/null; then
        "$@" sed -i "s/^# *\($name UTF-8\)/\1/" /etc/locale.gen
    elif ! grep -q "^$name UTF-8" /etc/locale.gen 2>/dev/null; then
        echo "$name UTF-8" | "$@" tee -a /etc/locale.gen >/dev/null
    fi
    "$@" locale-gen
}
