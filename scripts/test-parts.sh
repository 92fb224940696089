# shellcheck shell=bash
# What scripts/test.sh counts its parts with (sourced): a build whose progress goes to a log file,
# shown only when the build fails, and the figures of each part's output, summed into the one
# line the script ends with.

test_passed=0
test_failed=0

# quiet_build LOG COMMAND...: runs the build command with its output in LOG; when it fails, prints
# the log and says where it is. The command's exit status.
quiet_build() {
    local log=$1 status=0
    shift
    mkdir -p "$(dirname "$log")"
    "$@" >"$log" 2>&1 || status=$?
    if [ "$status" != 0 ]; then
        cat "$log"
        echo "test: the build failed (exit $status); its output is above and in $log"
    fi
    return "$status"
}

# count_part PASSED FAILED: adds a part's figures to the sums.
count_part() {
    test_passed=$((test_passed + $1))
    test_failed=$((test_failed + $2))
}

# count_suite LOG: the tests of a CTest run whose output is in LOG ("... F tests failed out of
# T"); a run that printed no such line counts as one failure.
count_suite() {
    local figures
    figures=$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\1 \2/p' \
        "$1" 2>/dev/null | tail -n 1)
    if [ -z "$figures" ]; then
        count_part 0 1
        return
    fi
    count_part $((${figures#* } - ${figures% *})) "${figures% *}"
}

# count_checks LOG STATUS PASSED_PATTERN FAILED_PATTERN: a part that prints a line per check (the
# package check's PASS/FAIL lines, the fuzz targets' ok/FAILED lines) and ended with STATUS; a
# failure with no line of its own (a build or set-up step) counts as one.
count_checks() {
    local passed failed
    passed=$(grep -Ec "$3" "$1" 2>/dev/null) || true
    failed=$(grep -Ec "$4" "$1" 2>/dev/null) || true
    passed=${passed:-0} failed=${failed:-0}
    if [ "$2" != 0 ] && [ "$failed" = 0 ]; then
        failed=1
    fi
    count_part "$passed" "$failed"
}

# summary: the last line, and the script's exit status.
summary() {
    echo "$test_passed passed, $test_failed failed"
    [ "$test_failed" = 0 ]
}
