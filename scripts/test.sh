#!/usr/bin/env bash
# Sets up the machine, builds everything, runs the whole test suite through CTest and checks the
# program folder's archive (scripts/check-package.sh); then, when Clang is installed, builds the
# suite again with AddressSanitizer and UndefinedBehaviorSanitizer in a second folder and runs it
# there, and runs each fuzz target for a short time on its corpus.
# Any failure, sanitizer report or fuzz finding fails the script. CTest runs 16 tests at once
# whatever the machine's cores, so that a suite that passes here holds on a machine with many.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
jobs=16
echo "test: the suite, $jobs tests at once on $(nproc) cores"
(cd "${VEXLOR_BUILD_DIR:-build}" \
    && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600 -j"$jobs")
# The program folder's archive, unpacked and run outside the source tree.
bash scripts/check-package.sh

if ! command -v clang++ >/dev/null; then
    echo "test: clang++ not found; the sanitizer build and the fuzz runs are skipped"
    exit 0
fi

asan=${VEXLOR_ASAN_BUILD_DIR:-build-asan}
echo "test: the sanitizer part: the suite again, built with AddressSanitizer and" \
    "UndefinedBehaviorSanitizer in $asan"
if [ ! -f "$asan/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVEXLOR_SANITIZE=ON >/dev/null
fi
cmake --build "$asan" -j"$(nproc)"
# Any report ends the test with an error; leaks are checked at exit. The suite runs clean
# without leak suppressions.
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$asan" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 900 -j"$jobs")

echo "test: the fuzz part: each fuzz target for ${VEXLOR_FUZZ_SECONDS:-20} s on its corpus"
bash scripts/fuzz.sh "${VEXLOR_FUZZ_SECONDS:-20}"
