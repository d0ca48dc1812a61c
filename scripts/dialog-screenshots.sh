#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Pictures of the four dialogs, driven from the real main window under Xvfb,
# into docs/screenshots/dialogs-*.png. They come from the test program's
# DialogScreenshots class, which does nothing unless VORNET_SCREENSHOT_DIR is set.
#
#   scripts/dialog-screenshots.sh [build folder]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"
vornet_install_deps

build="${1:-$root/build-dialog-shots}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORNET_BUILD_TESTS=ON -DVORNET_BUILD_BENCH=OFF
cmake --build "$build" --target tst_dialogs
out="$root/docs/screenshots"
mkdir -p "$out"
VORNET_SCREENSHOT_DIR="$out" ASAN_OPTIONS=detect_leaks=0 \
    xvfb-run -a -s "-screen 0 1024x768x24" "$build/tests/tst_dialogs" DialogScreenshots
ls "$out"/dialogs-*.png
