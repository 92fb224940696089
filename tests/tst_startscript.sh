#!/usr/bin/env bash
# The start scripts on copies of the built programs in a temporary folder: the first-run set-up,
# the local server started, used for the log-in and stopped with the program, a server that
# already answers left alone, configurations with CRLF line ends or keys in any case, absolute key
# file and configuration paths, the local host named in any case, a replaced key file, two runs
# at once, signals to the script, and which options it takes as help or check; the simulated
# stage started and stopped with the local server.
# Usage: tst_startscript.sh VEXLOR STARSLITE STAGE
#
# Every wait ends at the outcome it waits for (a log-in accepted or rejected, a script ended), a
# few seconds at most, so that a broken program or script fails the test quickly.
set -euo pipefail
vexlor=$1
starslite=$2
stage=$3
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

# shellcheck source=tests/shell-helpers.sh
source "$repo/tests/shell-helpers.sh"

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && ! command -v Xvfb >/dev/null; then
    echo "SKIP: no display and no Xvfb"
    exit 77
fi

# A program folder as the build makes it (copies: the program takes its folder from its own file).
program_folder() {
    mkdir -p "$1/tools/starslite" "$1/tools/stage"
    cp "$vexlor" "$1/Vexlor"
    cp "$starslite" "$1/tools/starslite/starslite"
    cp "$stage" "$1/tools/stage/vexlor-stage"
}

mode() { stat -c %a "$1"; }
printed() { grep -q "$2" "$1" 2>/dev/null; }
# ended PID: whether the process has ended.
ended() { ! kill -0 "$1" 2>/dev/null; }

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
# free_port NAME: sets the variable NAME to a free port below the system's range of ephemeral
# ports, found by a server that listens on it and is stopped again. The other tests' servers take
# their ports from that range (port 0), so none of them can be handed this one before the run
# takes it. Each server writes a new log: one read before the server has opened it must not hold
# an earlier server's port. Run in this shell (not in $(...)), so that a failure ends the test.
free_port() {
    local log probe candidate low
    low=$(cut -f1 /proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || echo 32768)
    for candidate in $(shuf -i 20000-$((low - 1)) -n 20); do
        log=$(mktemp "$work/probe.XXXXXX")
        "$starslite" --port "$candidate" --keys "$work" >"$log" 2>&1 &
        probe=$!
        pids+=("$probe")
        wait_for 5 printed "$log" 'listening on\|cannot listen' \
            || fail "starslite did not start: $(cat "$log")"
        kill "$probe" 2>/dev/null || true
        wait "$probe" 2>/dev/null || true
        if grep -q "listening on 127\.0\.0\.1:$candidate" "$log"; then
            printf -v "$1" '%s' "$candidate"
            return
        fi
    done
    fail "no free port below $low"
}
port=
free_port port

run=$work/run
program_folder "$run"
mkdir -p "$run/keys"
printf 'STARS_Server localhost\nSTARS_Port %s\nName_On_STARS Tester\nKey_File_Name "keys/tester.key" # a comment\n' \
    "$port" >"$run/config.cfg"
printf 'tester-key\n' >"$run/keys/tester.key"
config_sum=$(sha256sum "$run/config.cfg")

# start_program LOG [OPTION]: starts the start script in the background with -e and the option
# (which tells runs apart); its pid goes to $script. It gets interrupts as from a terminal (a
# background job of this shell would start with them ignored, beyond any trap).
start_program() {
    # As from a fresh desktop-less log-in: no session bus. Every process of the run inherits the
    # run's mark, so that what outlives it can be found.
    VEXLOR_BUILD_DIR=${folder:-$run} VEXLOR_TEST_RUN=$1 env -u DBUS_SESSION_BUS_ADDRESS \
        --default-signal=INT bash "$repo/scripts/start.sh" -e ${2:+"$2"} >"$1" 2>&1 &
    script=$!
    pids+=("$script")
}
# program_pid [OPTION]: the program that start_program with that option started.
program_pid() { pgrep -f "^${folder:-$run}/Vexlor -e${1:+ $1}\$"; }
# wait_script: waits a few seconds for the script to end; its exit code goes to $status.
wait_script() {
    wait_for 10 ended "$script" || fail "start script still running: $(pgrep -af "^$run/")"
    status=0
    wait "$script" || status=$?
}
# Ends the program as a termination request does, and waits for the script.
end_program() {
    local pid
    pid=$(program_pid "${1:-}") || fail "program not running"
    kill -TERM "$pid"
    wait_script
    [ "$status" = 0 ] || fail "start script ended with $status"
}
# marked_by LOG: the processes (pid and command line) that start_program LOG started, or any of
# them started in turn.
marked_by() {
    local environ pid
    for environ in /proc/[0-9]*/environ; do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        grep -qzx "VEXLOR_TEST_RUN=$1" "$environ" 2>/dev/null \
            && printf '%s %s\n' "$pid" "$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"
    done
    return 0
}
nothing_left_of() { [ -z "$(marked_by "$1")" ]; }
# environment_of PID NAME: the value of the variable NAME in the process's environment.
environment_of() { tr '\0' '\n' <"/proc/$1/environ" | sed -n "s/^$2=//p"; }
# count PATTERN FILE: the number of lines of the file with the pattern (0 without the file).
count() {
    local n
    n=$(grep -Ec "$1" "$2" 2>/dev/null) || true
    echo "${n:-0}"
}
answered_or_ended() { (($(count 'Tester (logged in|rejected|refused)' "$1") >= $2)) || ! kill -0 "$script"; }
# logged_in SERVER_LOG COUNT [SCRIPT_OUTPUT]: waits until the server has answered COUNT log-ins
# of Tester (or the last script started has ended), and checks that all of them were accepted.
logged_in() {
    wait_for 15 answered_or_ended "$1" "$2" 2>/dev/null || true
    (($(count 'Tester logged in' "$1") >= $2)) \
        || fail "no log-in at the local server: $(cat ${3:+"$3"} "$1" 2>&1)"
}

# The readings walkthrough's node, played by hand as docs/readings-and-lock.md shows, beside the
# stage: the walkthrough's node and key as its lines write them.
walkthrough=$repo/docs/readings-and-lock.md
hand_login=$(grep -o '^echo "[^ "]* [^ "]*" >&3' "$walkthrough" | head -n 1)
hand_node=$(sed 's/^echo "\([^ ]*\) .*/\1/' <<<"$hand_login")
hand_key=$(sed 's/^echo "[^ ]* \([^"]*\)".*/\1/' <<<"$hand_login")
[ -n "$hand_node" ] && [ -n "$hand_key" ] || fail "no hand-made log-in in $walkthrough"
mkdir -p "$run/starslite-keys"
printf '%s\n' "$hand_key" >"$run/starslite-keys/$hand_node.key"

start_program "$work/run1.out"
logged_in "$run/starslite.log" 1 "$work/run1.out"
server=$(pgrep -f "^$run/tools/starslite/starslite ") || fail "local server not found"
stage_pid=$(pgrep -f "^$run/tools/stage/vexlor-stage ") || fail "simulated stage not found: $(cat "$work/run1.out")"
program=$(program_pid) || fail "program not running"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    bus=$(environment_of "$program" DBUS_SESSION_BUS_ADDRESS)
    [ -n "$bus" ] || fail "the program on the private display has no session bus of its own"
fi
exec 3<>"/dev/tcp/127.0.0.1/$port"
read -r -t 5 _ <&3 || fail "no challenge for $hand_node"
echo "$hand_node $hand_key" >&3
read -r -t 5 hand_answer <&3 || fail "no answer to $hand_node's log-in"
exec 3<&-
[ "$hand_answer" = "System>$hand_node Ok:" ] \
    || fail "the walkthrough's node $hand_node is refused beside the stage: $hand_answer"
pass "the readings walkthrough's node ($hand_node) logs in beside the simulated stage"
end_program
wait_for 5 nothing_left_of "$work/run1.out" \
    || fail "processes of the run left behind: $(marked_by "$work/run1.out")"
pass "no process of the run outlives it"
grep -q "started the local server starslite on 127.0.0.1:$port; its output goes to $run/starslite.log" \
    "$work/run1.out" || fail "start not reported: $(cat "$work/run1.out")"
grep -q "stopped the local server" "$work/run1.out" || fail "stop not reported"
kill -0 "$server" 2>/dev/null && fail "local server still running"
[ "$(sha256sum "$run/config.cfg")" = "$config_sum" ] || fail "configuration changed"
grep -q "first run" "$work/run1.out" && fail "an existing configuration was taken for a first run"
pass "nothing answers: the local server logs the program in and stops with it"

# Beside it the simulated stage, logged in as the example's motor nodes before the program started,
# with keys of their own; it stops with the server.
for node in Stage2X Stage2Y Stage4X Stage4Y Stage4Z Stage4T; do
    (($(count "^[-0-9 :.]* $node logged in\$" "$run/starslite.log") == 1)) \
        || fail "$node did not log in: $(cat "$run/starslite.log" "$run/vexlor-stage.log")"
    [ "$(mode "$run/starslite-keys/$node.key")" = 600 ] || fail "$node's key is not private"
done
stage_line=$(grep -n ' Stage4T logged in$' "$run/starslite.log" | cut -d: -f1)
tester_line=$(grep -n ' Tester logged in$' "$run/starslite.log" | cut -d: -f1)
((stage_line < tester_line)) || fail "the program logged in before the stage: $(cat "$run/starslite.log")"
grep -q "started the simulated stage (Stage2X Stage2Y Stage4X Stage4Y Stage4Z Stage4T); its output goes to $run/vexlor-stage.log" \
    "$work/run1.out" || fail "stage start not reported: $(cat "$work/run1.out")"
grep -q "stopped the simulated stage" "$work/run1.out" || fail "stage stop not reported"
kill -0 "$stage_pid" 2>/dev/null && fail "simulated stage still running"
[ -e "$run/vexlor-stage.pid" ] && fail "the stage's record was left behind"
pass "the simulated stage logs in as the example's motors before the program and stops with the server"

# A folder without the stage: the program and its server run all the same.
nostage=$work/nostage
program_folder "$nostage"
rm "$nostage/tools/stage/vexlor-stage"
cp "$run/config.cfg" "$nostage/config.cfg"
mkdir -p "$nostage/keys"
cp "$run/keys/tester.key" "$nostage/keys/tester.key"
folder=$nostage
start_program "$work/nostage.out"
logged_in "$nostage/starslite.log" 1 "$work/nostage.out"
end_program
folder=
grep -q "$nostage/tools/stage/vexlor-stage is not built; no simulated stage" "$work/nostage.out" \
    || fail "missing stage not reported: $(cat "$work/nostage.out")"
grep -q "stopped the local server" "$work/nostage.out" || fail "no stop without a stage"
pass "without the stage program the local server serves the program alone"

# A server that already answers on the port is used, not shadowed.
rm "$run/starslite.log"
mkdir -p "$work/elsewhere"
"$starslite" --port "$port" --keys "$work/elsewhere" >"$work/elsewhere.log" 2>&1 &
elsewhere=$!
pids+=("$elsewhere")
wait_for 5 printed "$work/elsewhere.log" 'listening on' || fail "second server did not start"
start_program "$work/run2.out"
wait_for 15 printed "$work/elsewhere.log" 'Tester rejected' \
    || fail "program did not reach the answering server: $(cat "$work/run2.out")"
end_program
grep -q "a server answers on localhost:$port; using it" "$work/run2.out" \
    || fail "not reported: $(cat "$work/run2.out")"
[ -e "$run/starslite.log" ] && fail "a local server was started beside the answering one"
kill -0 "$elsewhere" 2>/dev/null || fail "the answering server was stopped"
pass "a server that answers is used as it is"

# --- Configurations and key files as users save them ----------------------------------------------
kill "$elsewhere"
wait "$elsewhere" 2>/dev/null || true

# read_as_the_program NAME CONFIG KEY: the scripts read the port, node and key file as the program
# does, from a configuration CONFIG (a printf format with %s for the port) and a key file KEY saved
# in a folder NAME: the local server starts on the configured port, the node's key is the key file's
# and the program logs in with it.
read_as_the_program() {
    folder=$work/$1
    program_folder "$folder"
    mkdir -p "$folder/keys"
    # shellcheck disable=SC2059 # the configuration is the format
    printf "$2" "$port" >"$folder/config.cfg"
    printf '%s' "$3" >"$folder/keys/tester.key"
    start_program "$work/$1.out"
    logged_in "$folder/starslite.log" 1 "$work/$1.out"
    end_program
    grep -q "started the local server starslite on 127.0.0.1:$port;" "$work/$1.out" \
        || fail "$1: local server not started on $port: $(cat "$work/$1.out")"
    cmp -s "$folder/keys/tester.key" "$folder/starslite-keys/Tester.key" \
        || fail "$1: key not given as Tester.key"
    [ "$(find "$folder" -name $'*\r*' | wc -l)" = 0 ] \
        || fail "$1: a file name with a CR: $(find "$folder" -name $'*\r*')"
    folder=
}
read_as_the_program crlf \
    'STARS_Server localhost\r\nSTARS_Port %s\r\nName_On_STARS Tester\r\nKey_File_Name "keys/tester.key"\r\n' \
    $'crlf-key\r\n'
pass "a configuration with CRLF line ends starts the local server with the program's key"
read_as_the_program anycase \
    'stars_server localhost\nstars_port %s\nNAME_ON_STARS Tester\nkey_file_NAME "keys/tester.key"\n' \
    $'anycase-key\n'
pass "keys in any case (stars_port) start the local server on that port with the program's key"

# configured_as NAME HOST KEY_FILE CONFIG: a folder NAME whose configuration, read from CONFIG
# (config.cfg in the folder, or a path given to the program with -c), names the server HOST and the
# key file KEY_FILE (from the program's folder unless absolute): the local server starts on the
# configured port with the key of that key file, and the program logs in with it.
configured_as() {
    local name=$1 host=$2 key=$3 config=$4 args=(-e)
    folder=$work/$name
    program_folder "$folder"
    case $config in
    /*) args+=(-c "$config") ;;
    *) config=$folder/$config ;;
    esac
    [[ $key == /* ]] || key=$folder/$key
    mkdir -p "$(dirname "$config")" "$(dirname "$key")"
    printf 'STARS_Server %s\nSTARS_Port %s\nName_On_STARS Tester\nKey_File_Name "%s"\n' \
        "$host" "$port" "$3" >"$config"
    printf '%s-key\n' "$name" >"$key"
    VEXLOR_BUILD_DIR=$folder env --default-signal=INT \
        bash "$repo/scripts/start.sh" "${args[@]}" >"$work/$name.out" 2>&1 &
    script=$!
    pids+=("$script")
    logged_in "$folder/starslite.log" 1 "$work/$name.out"
    end_program "${args[*]:1}"
    grep -q "started the local server starslite on 127.0.0.1:$port;" "$work/$name.out" \
        || fail "$name: local server not started on $port: $(cat "$work/$name.out")"
    cmp -s "$key" "$folder/starslite-keys/Tester.key" || fail "$name: key of $key not given"
    folder=
}
configured_as absolute-key localhost "$work/elsewhere-key/tester.key" config.cfg
pass "an absolute key file name is taken as it stands, not from the program's folder"
configured_as absolute-config localhost keys/tester.key "$work/elsewhere-config/tester.cfg"
pass "an absolute -c path is the configuration read, not one in the program's folder"
configured_as host-in-capitals LOCALHOST keys/tester.key config.cfg
pass "the host LOCALHOST is this machine: the local server starts for it"
configured_as loopback-address 127.0.0.1 keys/tester.key config.cfg
pass "the host 127.0.0.1 is this machine: the local server starts for it"

# The user replaces the key file between two runs: the local server gets the new key.
printf 'replaced-key\n' >"$run/keys/tester.key"
rm -f "$run/starslite.log"
start_program "$work/replaced.out"
logged_in "$run/starslite.log" 1 "$work/replaced.out"
end_program
cmp -s "$run/keys/tester.key" "$run/starslite-keys/Tester.key" || fail "server kept the old key"
[ "$(mode "$run/starslite-keys/Tester.key")" = 600 ] || fail "server key file not private"
pass "a replaced key file reaches the local server at the next start"

# A key file that is gone: the server keeps no old key that would still let the node in.
mv "$run/keys/tester.key" "$work/tester.key.away"
rm -f "$run/starslite.log"
start_program "$work/nokey.out"
# The stage's six nodes connect first.
program_connected() { (($(count 'connection opened' "$run/starslite.log") >= 7)); }
wait_for 15 program_connected || fail "no start: $(cat "$work/nokey.out")"
end_program
[ -e "$run/starslite-keys/Tester.key" ] && fail "the server kept the key of a removed key file"
grep -q "no key file $run/keys/tester.key: removed the local server's key for Tester" "$work/nokey.out" \
    || fail "removal not reported: $(cat "$work/nokey.out")"
mv "$work/tester.key.away" "$run/keys/tester.key"
pass "without a key file the local server is left without the node's key"

# --- Two runs from one folder at once --------------------------------------------------------------
rm -f "$run/starslite.log"
start_program "$work/pair1.out" -first
first_script=$script
start_program "$work/pair2.out" -second
second_script=$script
# Both programs are the node Tester: as a real server does, the local one lets in the first and
# refuses the second, whose run goes on all the same.
wait_for 15 answered_or_ended "$run/starslite.log" 2 || true
[ "$(count 'Tester logged in' "$run/starslite.log")" = 1 ] \
    && [ "$(count 'Tester refused: that node is connected already' "$run/starslite.log")" = 1 ] \
    || fail "not one log-in and one refusal: $(cat "$run/starslite.log")"
[ "$(pgrep -fc "^$run/tools/starslite/starslite ")" = 1 ] || fail "not one local server"
[ "$(pgrep -fc "^$run/tools/stage/vexlor-stage ")" = 1 ] || fail "not one simulated stage"
stage_pid=$(pgrep -f "^$run/tools/stage/vexlor-stage ")
server=$(pgrep -f "^$run/tools/starslite/starslite ")
outs=$(cat "$work/pair1.out" "$work/pair2.out")
[ "$(grep -c "started the local server" <<<"$outs")" = 1 ] || fail "not one start: $outs"
grep -q "the local server of another run answers on 127.0.0.1:$port; sharing it" <<<"$outs" \
    || fail "sharing not reported: $outs"

# A third run whose configuration names another port says why it does not start. In the
# background like the others: a script that started the program after all must fail the test
# at once, not hold it until the program ends.
other_port=
free_port other_port
sed "s/^STARS_Port .*/STARS_Port $other_port/" "$run/config.cfg" >"$run/other.cfg"
VEXLOR_BUILD_DIR=$run bash "$repo/scripts/start.sh" -e -c other.cfg >"$work/third.out" 2>&1 &
script=$!
pids+=("$script")
wait_script
out=$(cat "$work/third.out")
[ "$status" = 1 ] || fail "a run on another port ended with $status: $out"
grep -q "listens on 127.0.0.1:$port, not on port $other_port that this configuration names" <<<"$out" \
    || fail "reason not given: $out"
pgrep -f "^$run/Vexlor -e -c other.cfg" >/dev/null && fail "the program was started anyway"

# The one that started the server ends first: the server goes on for the other.
if grep -q "started the local server" "$work/pair1.out"; then
    starter=(-first "$first_script" "$work/pair1.out") sharer=(-second "$second_script" "$work/pair2.out")
else
    starter=(-second "$second_script" "$work/pair2.out") sharer=(-first "$first_script" "$work/pair1.out")
fi
script=${starter[1]}
end_program "${starter[0]}"
grep -q "left the local server running for the other runs that use it" "${starter[2]}" \
    || fail "not reported: $(cat "${starter[2]}")"
kill -0 "$server" 2>/dev/null || fail "the server stopped while the other run uses it"
kill -0 "$stage_pid" 2>/dev/null || fail "the stage stopped while the other run uses the server"
program_pid "${sharer[0]}" >/dev/null || fail "the other program ended"
[ "$(count 'Tester (logged in|refused)' "$run/starslite.log")" = 2 ] || fail "server log cut: $(cat "$run/starslite.log")"
script=${sharer[1]}
end_program "${sharer[0]}"
grep -q "stopped the local server" "${sharer[2]}" || fail "last run did not stop the server"
wait_for 5 ended "$server" || fail "local server still running"
[ -e "$run/starslite.pid" ] && fail "the server's record was left behind"
grep -q "stopped the simulated stage" "${sharer[2]}" || fail "last run did not stop the stage"
wait_for 5 ended "$stage_pid" || fail "simulated stage still running"
pass "two runs at once share one local server and stage, stopped by the last of them; the second node of one name is refused"

# --- Signals to the script ------------------------------------------------------------------------
# The program ends on a termination request, an interrupt or a hang-up as on a closed window
# (exit code 0); the script ends with the program's exit code.
for signal in TERM:0 INT:0 HUP:0; do
    expected=${signal#*:} signal=${signal%:*}
    rm -f "$run/starslite.log"
    start_program "$work/signal.out"
    logged_in "$run/starslite.log" 1 "$work/signal.out"
    server=$(pgrep -f "^$run/tools/starslite/starslite ") || fail "local server not found"
    stage_pid=$(pgrep -f "^$run/tools/stage/vexlor-stage ") || fail "simulated stage not found"
    kill -s "$signal" "$script"
    wait_script
    [ "$status" = "$expected" ] || fail "SIG$signal: script ended with $status: $(cat "$work/signal.out")"
    program_pid >/dev/null && fail "SIG$signal: the program still runs"
    kill -0 "$server" 2>/dev/null && fail "SIG$signal: local server still running"
    kill -0 "$stage_pid" 2>/dev/null && fail "SIG$signal: simulated stage still running"
    grep -q "stopped the local server" "$work/signal.out" || fail "SIG$signal: stop not reported"
done
pass "SIGTERM, SIGINT and SIGHUP to the script reach the program, then the local server and stage stop"

# --- Options taken as help and check: exactly the program's -----------------------------------------
for option in -h --help --version -check; do
    rm -f "$run/starslite.log"
    status=0
    out=$(VEXLOR_BUILD_DIR=$run bash "$repo/scripts/start.sh" "$option" 2>&1) || status=$?
    expected=$(cd "$work" && "$run/Vexlor" "$option" 2>&1) || true
    [ "$out" = "$expected" ] || fail "$option: printed $out, the program prints $expected"
    [ "$status" = 0 ] || fail "$option: ended with $status"
    [ -e "$run/starslite.log" ] && fail "$option: a local server was started"
done
for option in -H -CHECK --HELP --Version; do
    rm -f "$run/starslite.log"
    start_program "$work/option.out" "$option"
    logged_in "$run/starslite.log" 1 "$work/option.out"
    end_program "$option"
done
pass "only the program's own -h, --help, --version and -check print and exit"
