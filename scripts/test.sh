#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds every test with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-test/ and runs them on Qt's offscreen
# platform; then, unless arguments for ctest narrow the run, the tests of the
# threaded code with ThreadSanitizer (scripts/tsan.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"
vornet_install_deps

cmake -S "$root" -B "$root/build-test" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DVORNET_SANITIZE=ON -DVORNET_BUILD_TESTS=ON
cmake --build "$root/build-test"

export QT_QPA_PLATFORM=offscreen
# Qt and fontconfig keep caches for the life of the process; leak reports on
# them say nothing about this program, so leak checking stays off.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=0:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$root/build-test"
ctest --output-on-failure -j "$(nproc)" "$@"

# The whole suite also runs the threaded tests under ThreadSanitizer
# (scripts/tsan.sh: some 80 s from an empty build folder on 15 cores, 25 s
# once built); a run narrowed by ctest arguments does not.
if [ $# -eq 0 ]; then
    bash "$root/scripts/tsan.sh"
fi
