#!/usr/bin/env bash
# Sets up the machine, builds everything, runs the whole test suite through CTest and checks the
# program folder's archive (scripts/check-package.sh); then, when Clang is installed, builds the
# suite again with AddressSanitizer and UndefinedBehaviorSanitizer in a second folder and runs it
# there, and runs each fuzz target for a short time on its corpus.
# Each build's progress goes to build.log in its folder and is printed only when the build fails.
# Every part runs even when one before it failed; the script ends with one line that sums them,
# "N passed, M failed" (the suite's tests, the sanitizer suite's, the package check's checks and
# the fuzz targets), and exit status 1 when anything failed: a test, a check, a sanitizer report,
# a fuzz finding or a build. CTest runs 16 tests at once whatever the machine's cores, so that a
# suite that passes here holds on a machine with many.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/test-parts.sh

bash scripts/setup.sh || { count_part 0 1; summary; exit 1; }
build=${VEXLOR_BUILD_DIR:-build}
jobs=16
logs=$(mktemp -d /tmp/vexlor-test.XXXXXX)
trap 'rm -rf "$logs"' EXIT

# suite DIR NAME: runs the suite of the build folder DIR and counts it.
suite() {
    echo "test: $2, $jobs tests at once on $(nproc) cores"
    (cd "$1" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs") | tee "$logs/$2.log"
    count_suite "$logs/$2.log"
}

if quiet_build "$build/build.log" bash scripts/build.sh; then
    suite "$build" "the suite"
    # The program folder's archive, unpacked and run outside the source tree.
    status=0
    bash scripts/check-package.sh 2>&1 | tee "$logs/package.log" || status=$?
    count_checks "$logs/package.log" "$status" 'PASS: ' 'FAIL: '
else
    count_part 0 1
fi

if ! command -v clang++ >/dev/null; then
    echo "test: clang++ not found; the sanitizer build and the fuzz runs are skipped"
    summary
    exit
fi

asan=${VEXLOR_ASAN_BUILD_DIR:-build-asan}
echo "test: the sanitizer part: the suite again, built with AddressSanitizer and" \
    "UndefinedBehaviorSanitizer in $asan"
configured=0
if [ ! -f "$asan/CMakeCache.txt" ]; then
    mkdir -p "$asan"
    CC=clang CXX=clang++ quiet_build "$asan/build.log" cmake -S . -B "$asan" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXLOR_SANITIZE=ON || configured=$?
fi
if [ "$configured" = 0 ] && quiet_build "$asan/build.log" cmake --build "$asan" -j"$(nproc)"; then
    # Any report ends the test with an error; leaks are checked at exit. The suite runs clean
    # without leak suppressions.
    export ASAN_OPTIONS=detect_leaks=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    suite "$asan" "the sanitizer suite"
else
    count_part 0 1
fi

echo "test: the fuzz part: each fuzz target for ${VEXLOR_FUZZ_SECONDS:-20} s on its corpus"
status=0
bash scripts/fuzz.sh "${VEXLOR_FUZZ_SECONDS:-20}" 2>&1 | tee "$logs/fuzz.log" || status=$?
count_checks "$logs/fuzz.log" "$status" '^fuzz_[a-z]*: ok,' '^fuzz_[a-z]*: FAILED'
summary
