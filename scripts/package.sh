#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds an optimised Vornet in build-package/ with
# Debian's hardening flags and makes the Debian package from it; checks it
# with lintian when that is installed (its errors fail the script, its other
# findings are shown) and prints the package's path.
# Install it with: sudo apt-get install ./build-package/vornet_*.deb
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"
vornet_install_deps

# The flags a Debian package build uses, every hardening feature on. CMake
# has no place for the preprocessor's flags (_FORTIFY_SOURCE), so they go
# with the compiler's.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags="$(dpkg-buildflags --get CPPFLAGS)"
cxxflags="$(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"

build="$root/build-package"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVORNET_BUILD_TESTS=OFF -DVORNET_BUILD_BENCH=OFF \
    "-DCMAKE_CXX_FLAGS=$cppflags $cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags"
cmake --build "$build"
rm -f "$build"/vornet_*.deb
(cd "$build" && cpack -G DEB)

shopt -s nullglob
debs=("$build"/vornet_*.deb)
if [ ${#debs[@]} -ne 1 ]; then
    echo "cpack made ${#debs[@]} packages in $build, expected one" >&2
    exit 1
fi

if command -v lintian >/dev/null; then
    # To standard error, so that the last line of standard output stays the
    # package's path.
    if ! lintian --fail-on error --display-info "${debs[0]}" >&2; then
        echo "lintian found errors in ${debs[0]}" >&2
        exit 1
    fi
else
    echo "lintian is not installed (scripts/deps.sh installs it); the package is not checked" >&2
fi
echo "${debs[0]}"
