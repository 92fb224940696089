#!/usr/bin/env bash
# Builds the libFuzzer targets (Clang, with AddressSanitizer and UndefinedBehaviorSanitizer) in
# their own build folder and runs each for a given time on a working copy of its seed corpus.
# A crash, a failed check, a sanitizer report, a leak or a hang makes the script fail; the input
# that caused it is kept in <build folder>/fuzz-findings/<target>/.
#
# Usage: scripts/fuzz.sh [seconds per target] [target ...]
#   targets: lineitems amsg configstore stars (all by default); seconds: 20 by default
# Environment:
#   FUZZ_BUILD_DIR  build folder (build-fuzz), reused when it exists
#   FUZZ_RUNS       also stop a target after this many executions
#   FUZZ_JOBS       targets run at the same time (1)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

seconds=${1:-20}
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(lineitems amsg configstore stars)
build=${FUZZ_BUILD_DIR:-build-fuzz}
jobs=${FUZZ_JOBS:-1}

command -v clang++ >/dev/null || { echo "fuzz: clang++ is not installed" >&2; exit 1; }
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVEXLOR_FUZZ=ON -DBUILD_TESTING=OFF "${launcher[@]}" >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/fuzz_}" >/dev/null

run_one() {
    local t=$1
    local corpus=$build/fuzz-corpus/$t findings=$build/fuzz-findings/$t log=$build/fuzz-logs/$t.log
    mkdir -p "$corpus" "$findings" "$(dirname "$log")"
    local args=(-max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$root/$findings/")
    [ -n "${FUZZ_RUNS:-}" ] && args+=(-runs="$FUZZ_RUNS")
    local rc=0
    nice -n 10 "$build/fuzz/fuzz_$t" "${args[@]}" "$corpus" "$root/fuzz/corpus/$t" >"$log" 2>&1 \
        || rc=$?
    local runs secs cov
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    secs=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -n 1)
    cov=$(grep -o 'cov: [0-9]* ft: [0-9]* corp: [0-9]*' "$log" | tail -n 1)
    if [ $rc -eq 0 ]; then
        echo "fuzz_$t: ok, ${runs:-?} executions in ${secs:-?} s, $cov"
    else
        echo "fuzz_$t: FAILED (exit $rc) after ${runs:-?} executions; see $log and $findings" >&2
        grep -E '^(==[0-9]+==ERROR|SUMMARY|check failed|.*runtime error)' "$log" | head -n 5 >&2 || true
    fi
    return $rc
}

failed=0
pids=()
for t in "${targets[@]}"; do
    run_one "$t" &
    pids+=($!)
    if [ ${#pids[@]} -ge "$jobs" ]; then
        wait "${pids[0]}" || failed=1
        pids=("${pids[@]:1}")
    fi
done
for p in "${pids[@]}"; do
    wait "$p" || failed=1
done
exit $failed
