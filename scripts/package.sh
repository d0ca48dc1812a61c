#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds an optimised Vornet in build-package/ and
# makes the Debian package from it; prints the package's path.
# Install it with: sudo apt-get install ./build-package/vornet_*.deb
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"
vornet_install_deps

build="$root/build-package"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVORNET_BUILD_TESTS=OFF -DVORNET_BUILD_BENCH=OFF
cmake --build "$build"
rm -f "$build"/vornet_*.deb
(cd "$build" && cpack -G DEB)

shopt -s nullglob
debs=("$build"/vornet_*.deb)
if [ ${#debs[@]} -ne 1 ]; then
    echo "cpack made ${#debs[@]} packages in $build, expected one" >&2
    exit 1
fi
echo "${debs[0]}"
