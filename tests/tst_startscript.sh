#!/usr/bin/env bash
# The start scripts on copies of the built programs in a temporary folder: the first-run set-up,
# the local server started, used for the log-in and stopped with the program, and a server that
# already answers left alone. Usage: tst_startscript.sh VEXLOR STARSLITE
set -euo pipefail
vexlor=$1
starslite=$2
repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d /tmp/tst_startscript.XXXXXX)
pids=()
cleanup() {
    # What a failed check may leave running: the programs started from this folder.
    mapfile -t -O "${#pids[@]}" pids < <(pgrep -f "^$work/" || true)
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    printf 'FAIL: %s\n' "$*"
    exit 1
}
pass() { printf 'PASS: %s\n' "$*"; }

# wait_for SECONDS COMMAND...: polls until the command succeeds.
wait_for() {
    local end=$((SECONDS + $1))
    shift
    until "$@"; do
        ((SECONDS < end)) || return 1
        sleep 0.1
    done
}

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && ! command -v xvfb-run >/dev/null; then
    echo "SKIP: no display and no xvfb-run"
    exit 77
fi

# A program folder as the build makes it (copies: the program takes its folder from its own file).
program_folder() {
    mkdir -p "$1/tools/starslite"
    cp "$vexlor" "$1/Vexlor"
    cp "$starslite" "$1/tools/starslite/starslite"
}

mode() { stat -c %a "$1"; }
printed() { grep -q "$2" "$1" 2>/dev/null; }

# --- First run: the example configuration and a fresh key, once ----------------------------------
first=$work/first
program_folder "$first"
out=$(VEXLOR_BUILD_DIR=$first bash "$repo/scripts/firstrun.sh")
cmp -s "$repo/examples/config.cfg" "$first/config.cfg" || fail "example configuration not copied"
[ "$(mode "$first/Vexlor.key")" = 600 ] || fail "key file mode $(mode "$first/Vexlor.key")"
[ "$(mode "$first/starslite-keys/Vexlor.key")" = 600 ] || fail "server key file not private"
[ "$(mode "$first/starslite-keys")" = 700 ] || fail "server key folder not private"
grep -Eqx '[0-9a-f]{48}' "$first/Vexlor.key" || fail "key is not one line of 48 hex digits"
cmp -s "$first/Vexlor.key" "$first/starslite-keys/Vexlor.key" || fail "server has another key"
grep -q "copied examples/config.cfg" <<<"$out" || fail "copy not reported: $out"
grep -q "wrote a new random key to $first/Vexlor.key" <<<"$out" || fail "key not reported: $out"
grep -qF "$(cat "$first/Vexlor.key")" <<<"$out" && fail "the key was printed"
pass "first run copies the example configuration and writes one private key for both sides"

echo "# edited by the user" >>"$first/config.cfg"
sums=$(sha256sum "$first/config.cfg" "$first/Vexlor.key")
out=$(VEXLOR_BUILD_DIR=$first bash "$repo/scripts/firstrun.sh")
[ -z "$out" ] || fail "second run did something: $out"
[ "$(sha256sum "$first/config.cfg" "$first/Vexlor.key")" = "$sums" ] || fail "files changed"
pass "a second run leaves the configuration and the key as they are"

other=$work/other
mkdir -p "$other"
VEXLOR_BUILD_DIR=$other bash "$repo/scripts/firstrun.sh" >/dev/null
cmp -s "$first/Vexlor.key" "$other/Vexlor.key" && fail "two first runs wrote the same key"
pass "every first run draws its own key"

kept=$work/kept
mkdir -p "$kept"
printf 'my-own-key\n' >"$kept/Vexlor.key"
out=$(VEXLOR_BUILD_DIR=$kept bash "$repo/scripts/firstrun.sh")
[ "$(cat "$kept/Vexlor.key")" = my-own-key ] || fail "existing key file overwritten"
cmp -s "$kept/Vexlor.key" "$kept/starslite-keys/Vexlor.key" || fail "server lacks the kept key"
grep -q "kept the existing key file" <<<"$out" || fail "keeping not reported: $out"
pass "an existing key file is kept and given to the local server"

# --- The local server around one run of the program ------------------------------------------------
# A free port, from a server that takes one and is stopped again.
probe_log=$work/probe.log
"$starslite" --port 0 --keys "$work" >"$probe_log" 2>&1 &
probe=$!
pids+=("$probe")
wait_for 30 printed "$probe_log" 'listening on' || fail "starslite did not start"
port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$probe_log")
kill "$probe"
wait "$probe" 2>/dev/null || true

run=$work/run
program_folder "$run"
mkdir -p "$run/keys"
printf 'STARS_Server localhost\nSTARS_Port %s\nName_On_STARS Tester\nKey_File_Name "keys/tester.key" # a comment\n' \
    "$port" >"$run/config.cfg"
printf 'tester-key\n' >"$run/keys/tester.key"
config_sum=$(sha256sum "$run/config.cfg")

# start_program LOG: starts the start script in the background; its pid goes to $script.
start_program() {
    VEXLOR_BUILD_DIR=$run bash "$repo/scripts/start.sh" -e >"$1" 2>&1 &
    script=$!
    pids+=("$script")
}
program_pid() { pgrep -f "^$run/Vexlor -e\$"; }
# Ends the program as a termination request does, and waits for the script.
end_program() {
    local pid
    pid=$(program_pid) || fail "program not running"
    kill -TERM "$pid"
    wait "$script" || fail "start script ended with $?"
}

start_program "$work/run1.out"
wait_for 60 printed "$run/starslite.log" 'Tester logged in' \
    || fail "no log-in at the local server: $(cat "$work/run1.out" "$run/starslite.log" 2>&1)"
server=$(pgrep -f "^$run/tools/starslite/starslite ") || fail "local server not found"
end_program
grep -q "started the local server starslite on 127.0.0.1:$port; its output goes to $run/starslite.log" \
    "$work/run1.out" || fail "start not reported: $(cat "$work/run1.out")"
grep -q "stopped the local server" "$work/run1.out" || fail "stop not reported"
kill -0 "$server" 2>/dev/null && fail "local server still running"
[ "$(sha256sum "$run/config.cfg")" = "$config_sum" ] || fail "configuration changed"
grep -q "first run" "$work/run1.out" && fail "an existing configuration was taken for a first run"
pass "nothing answers: the local server logs the program in and stops with it"

# A server that already answers on the port is used, not shadowed.
rm "$run/starslite.log"
mkdir -p "$work/elsewhere"
"$starslite" --port "$port" --keys "$work/elsewhere" >"$work/elsewhere.log" 2>&1 &
elsewhere=$!
pids+=("$elsewhere")
wait_for 30 printed "$work/elsewhere.log" 'listening on' || fail "second server did not start"
start_program "$work/run2.out"
wait_for 60 printed "$work/elsewhere.log" 'Tester rejected' \
    || fail "program did not reach the answering server: $(cat "$work/run2.out")"
end_program
grep -q "a server answers on localhost:$port; using it" "$work/run2.out" \
    || fail "not reported: $(cat "$work/run2.out")"
[ -e "$run/starslite.log" ] && fail "a local server was started beside the answering one"
kill -0 "$elsewhere" 2>/dev/null || fail "the answering server was stopped"
pass "a server that answers is used as it is"
