#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds an optimised Vornet in build/ and starts it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"
vornet_install_deps run

cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVORNET_BUILD_TESTS=OFF
cmake --build "$root/build" --target vornet
exec "$root/build/src/vornet" "$@"
