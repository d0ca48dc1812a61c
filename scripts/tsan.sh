#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the tests of the libraries whose code runs on more than one thread
# (imaging, controls, mainwindow, actions) with ThreadSanitizer in build-tsan/
# and runs them on Qt's offscreen platform. Any report fails its test.
# scripts/tsan.supp holds the only reports let through: ones inside Qt or a
# decoder library, each with its reason. Extra arguments go to ctest.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"
vornet_install_deps

cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DVORNET_SANITIZE_THREAD=ON -DVORNET_BUILD_TESTS=ON -DVORNET_BUILD_BENCH=OFF
cmake --build "$root/build-tsan" --target tst_imaging tst_controls tst_mainwindow tst_actions

export QT_QPA_PLATFORM=offscreen
# Qt and the decoder libraries are not built with the sanitizer: what their
# own code reads and writes is not seen, and ignore_noninstrumented_modules
# keeps the sanitizer from judging the calls they make into the C library
# (memcpy, free) without the locks they took, which it cannot see either.
# Every access our own code makes is checked. The tests start tools
# (QProcess) while worker threads run, which the sanitizer refuses unless
# told (die_after_fork=0). Reports go
# on to the end of the test, whose exit code then fails it, so that one run
# shows every one of them.
export TSAN_OPTIONS="second_deadlock_stack=1 ignore_noninstrumented_modules=1 die_after_fork=0 suppressions=$root/scripts/tsan.supp"
cd "$root/build-tsan"
ctest --output-on-failure -j "$(nproc)" -R '^(imaging|controls|mainwindow|actions)\.' "$@"
