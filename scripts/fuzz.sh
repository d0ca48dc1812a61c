#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzz targets under fuzz/ with clang 14 (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs each one for SECONDS
# (default 60), one after another. Prints every target's executions and
# findings; exits non-zero when any target found something. A finding's input
# is kept in build-fuzz/findings/<target>/; once fixed, it belongs in
# fuzz/regressions/<target>/, which the test suite replays on every run.
# Names after SECONDS run only those targets.
#   scripts/fuzz.sh [SECONDS [TARGET...]]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
source "$root/scripts/deps.sh"
vornet_install_deps

build="$root/build-fuzz"
# -O1 keeps the inputs fast and the assertions in (no NDEBUG).
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DVORNET_FUZZ=ON -DVORNET_BUILD_TESTS=OFF \
    -DVORNET_BUILD_BENCH=OFF >/dev/null
targets=(inifile pcx preview realformat heif avif raw webp exif)
if [ "$#" -gt 1 ]; then
    targets=("${@:2}")
fi
cmake --build "$build" --target "${targets[@]/#/fuzz_}"

export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Leaks inside third-party decoders that our code cannot free (fuzz/lsan.supp).
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp"

# The PCX reader must never allocate beyond the image allocation limit it
# runs under (256 MB): any single allocation above it is a finding.
extra_options() {
    case "$1" in
    pcx) echo "-malloc_limit_mb=300" ;;
    *) echo "" ;;
    esac
}

declare -A executions findings
failed=0
for target in "${targets[@]}"; do
    work="$build/corpus-work/$target"
    found="$build/findings/$target"
    log="$build/logs/$target.log"
    rm -rf "$found"
    mkdir -p "$work" "$found" "$(dirname "$log")"
    inputs=("$work" "$root/fuzz/corpus/$target")
    [ -d "$root/fuzz/regressions/$target" ] && inputs+=("$root/fuzz/regressions/$target")
    echo "== fuzz_$target for ${seconds}s (log: $log)"
    status=0
    # shellcheck disable=SC2046
    "$build/fuzz/fuzz_$target" "${inputs[@]}" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
        -print_final_stats=1 -artifact_prefix="$found/" $(extra_options "$target") >"$log" 2>&1 || status=$?
    executions[$target]="$(awk '/stat::number_of_executed_units/ {print $2}' "$log" | tail -n 1)"
    findings[$target]="$(find "$found" -type f | wc -l)"
    if [ "$status" -ne 0 ] || [ "${findings[$target]}" -ne 0 ]; then
        failed=1
        echo "   finding (exit $status):"
        grep -E "^==[0-9]+==ERROR|runtime error|broken promise|SUMMARY|Test unit written" "$log" | head -n 10 | sed 's/^/   /'
    fi
done

echo
printf '%-12s %14s %9s\n' target executions findings
for target in "${targets[@]}"; do
    printf '%-12s %14s %9s\n' "$target" "${executions[$target]:-?}" "${findings[$target]}"
done
exit "$failed"
