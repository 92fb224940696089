#!/usr/bin/env bash
# The counting of scripts/test.sh (scripts/test-parts.sh) on real outputs: a CTest run of a small
# project with passing and failing tests, builds that succeed and fail, and the per-check lines of
# the package check and the fuzz runs; the last line sums them as "N passed, M failed".
# Usage: tst_testparts.sh CMAKE CTEST
set -euo pipefail
cmake=$1
ctest=$2
repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d /tmp/tst_testparts.XXXXXX)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/shell-helpers.sh
source "$repo/tests/shell-helpers.sh"
# shellcheck source=scripts/test-parts.sh
source "$repo/scripts/test-parts.sh"

# A project with two tests that pass, one that fails and a program that does not compile unless
# asked to build the good one only.
project=$work/project
mkdir -p "$project"
cat >"$project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(parts CXX)
enable_testing()
add_executable(good good.cpp)
add_test(NAME passes COMMAND good)
add_test(NAME passes_too COMMAND good)
add_test(NAME fails COMMAND good fail)
if(BROKEN)
    add_executable(broken broken.cpp)
endif()
CMAKE
printf 'int main(int argc, char **) { return argc > 1; }\n' >"$project/good.cpp"
printf 'int main() { return undeclared; }\n' >"$project/broken.cpp"

# A build that works says nothing: its progress is in the log.
out=$(quiet_build "$work/good/build.log" "$cmake" -S "$project" -B "$work/good") \
    || fail "configuring the project failed: $out"
out=$(quiet_build "$work/good/build.log" "$cmake" --build "$work/good") || fail "build failed: $out"
[ -z "$out" ] || fail "a working build printed: $out"
grep -q 'Built target good' "$work/good/build.log" || fail "the log lacks the build's progress"
pass "a working build prints nothing; its progress is in the log"

# A build that fails prints its log and where it is, and fails.
status=0
out=$(quiet_build "$work/bad/build.log" "$cmake" -S "$project" -B "$work/bad" -DBROKEN=ON \
    && quiet_build "$work/bad/build.log" "$cmake" --build "$work/bad") || status=$?
[ "$status" != 0 ] || fail "a failing build succeeded"
grep -q 'undeclared' <<<"$out" || fail "the failing build's errors were not printed: $out"
grep -q "the build failed (exit $status); its output is above and in $work/bad/build.log" <<<"$out" \
    || fail "the log's place was not said: $out"
pass "a failing build prints its log and says where it is"

# The real CTest summary: two passed, one failed.
(cd "$work/good" && "$ctest" >"$work/ctest.log" 2>&1) || true
count_suite "$work/ctest.log"
[ "$test_passed $test_failed" = "2 1" ] || fail "CTest counted as $test_passed $test_failed: $(cat "$work/ctest.log")"
# A suite that never printed its summary is a failure.
: >"$work/empty.log"
count_suite "$work/empty.log"
[ "$test_passed $test_failed" = "2 2" ] || fail "a suite without a summary counted as passed"
pass "the suite's tests are counted from CTest's summary; no summary is a failure"

# The package check's lines, written by the same helpers: three checks, then a failing one ends it.
(pass one; pass two; pass three) >"$work/package.log"
count_checks "$work/package.log" 0 'PASS: ' 'FAIL: '
(pass four; fail five) >>"$work/package.log" 2>&1 && fail "fail did not end the check"
count_checks "$work/package.log" 1 'PASS: ' 'FAIL: '
[ "$test_passed $test_failed" = "9 3" ] || fail "the package check counted as $test_passed $test_failed"
# A part that failed without a line of its own (its set-up) counts once.
: >"$work/silent.log"
count_checks "$work/silent.log" 2 'PASS: ' 'FAIL: '
[ "$test_passed $test_failed" = "9 4" ] || fail "a silent failure was not counted"
pass "checks are counted by their lines; a failure without a line counts once"

# The fuzz targets' lines as scripts/fuzz.sh prints them.
printf '%s\n' "fuzz_amsg: ok, 5000 executions in 20 s, cov: 10 ft: 20 corp: 5" \
    "fuzz_stars: FAILED (exit 1) after 10 executions; see x and y" \
    "fuzz_lineitems: ok, 7000 executions in 20 s, cov: 10 ft: 20 corp: 5" >"$work/fuzz.log"
count_checks "$work/fuzz.log" 1 '^fuzz_[a-z]*: ok,' '^fuzz_[a-z]*: FAILED'
status=0
line=$(summary) || status=$?
[ "$line" = "11 passed, 5 failed" ] || fail "the summary reads '$line'"
[ "$status" = 1 ] || fail "a summary with failures ended with $status"
test_failed=0
line=$(summary) || fail "a summary without failures ended with $?"
[ "$line" = "11 passed, 0 failed" ] || fail "the summary reads '$line'"
pass "the last line sums every part as 'N passed, M failed' and fails with any failure"
