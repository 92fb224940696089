#!/usr/bin/env bash
# Every test of the build has a time-out of its own, and none lets a hang run beyond 150 s
# (times the build's scale): a test that waits out its checks fails in minutes, not in five.
# Usage: tst_timeouts.sh CTEST BUILD_DIR SCALE
set -euo pipefail
ctest=$1
build=$2
scale=$3
repo=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=tests/shell-helpers.sh
source "$repo/tests/shell-helpers.sh"

json=$(cd "$build" && "$ctest" --show-only=json-v1) || fail "ctest --show-only failed"
# The tests' names and their TIMEOUT values, in the order CTest lists them.
tests=$(grep -c '^      "name" : ' <<<"$json") || true
mapfile -t timeouts < <(grep -A1 '"name" : "TIMEOUT"' <<<"$json" | sed -n 's/^ *"value" : \([0-9.]*\).*/\1/p')
((tests > 0)) || fail "no tests listed: $json"
[ "${#timeouts[@]}" = "$tests" ] || fail "${#timeouts[@]} of $tests tests have a time-out of their own"
limit=$((150 * scale))
for value in "${timeouts[@]}"; do
    ((${value%.*} <= limit)) || fail "a time-out of $value s, above $limit s"
done
pass "each of the $tests tests has a time-out of its own, none above $limit s"
