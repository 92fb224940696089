#!/usr/bin/env bash
# Starts the built Vexlor from its folder (build/, or $VEXLOR_BUILD_DIR), on a virtual X display
# of its own when none is present; arguments go to the program. scripts/run.sh builds first and
# then runs this.
#
# On a first run the folder is set up by scripts/firstrun.sh (example configuration, random key).
# When the configured server is this machine and nothing listens on its port, the project's small
# server starslite is started for the run (output in starslite.log in the program's folder), with
# the program's current key. Runs from the same folder at the same time share that server, and the
# last of them to end stops it; a run whose configuration names another port than the shared
# server's says so and stops. A server that answers and was not started from here is used as it
# is. Beside a local server it starts, the simulated stage vexlor-stage logs in as the example
# configuration's motor nodes (output in vexlor-stage.log), and stops with that server. A
# termination, interrupt or hang-up signal to this script is passed on to the program, and the
# script ends with the program's exit code.
# shellcheck disable=SC2317 # the clean-up functions run from traps
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/firstrun.sh
# One spelling of the folder for every run, so that runs recognise the server another one started.
if ! build=$(cd "$build" 2>/dev/null && pwd -P); then
    say "no folder ${VEXLOR_BUILD_DIR:-build} (scripts/build.sh makes it)"
    exit 1
fi
key_folder="$build/starslite-keys"
program="$build/Vexlor"
starslite="$build/tools/starslite/starslite"
server_log="$build/starslite.log"
stage="$build/tools/stage/vexlor-stage"
stage_log="$build/vexlor-stage.log"
stage_record="$build/vexlor-stage.pid"
# The example configuration's motors, and where the stage's limit switches are.
stage_nodes=(Stage2X Stage2Y Stage4X Stage4Y Stage4Z Stage4T)
stage_options=(--cw-limit 20000 --ccw-limit -20000)
# Under the lock only: the first-run set-up, and the shared server's record ("PID PORT") with
# one file per run that uses the server, named by the run's process id.
lock_file="$build/start.lock"
server_record="$build/starslite.pid"
server_users="$build/starslite.users"

# Only the exact options that the program itself takes as a request to print and exit (-H or
# -CHECK, say, are ordinary options to it): they need neither a configuration nor a server.
for arg in "$@"; do
    case $arg in
    -h | --help | --version | -check) exec "$program" "$@" ;;
    esac
done

if [ ! -x "$program" ]; then
    say "$program is not built (scripts/build.sh builds it)"
    exit 1
fi

listening() { (exec 3<>"/dev/tcp/$1/$2") 2>/dev/null; }

# Whether PID is the local server of this folder on PORT (not a process that took a stale id).
is_local_server() {
    local args
    args=$(ps -ww -o args= -p "$1" 2>/dev/null) || return 1
    [ "$args" = "$starslite --port $2 --keys $key_folder" ]
}

# Whether PID is the simulated stage of this folder on PORT.
is_local_stage() {
    local args
    args=$(ps -ww -o args= -p "$1" 2>/dev/null) || return 1
    [[ $args == "$stage --port $2 --keys $key_folder "* ]]
}

program_pid=
server_pid=
stage_pid=
server_started=no
display_pid=
display_dir=
bus_pid=

# Before the program runs, a signal ends the script (and the exit handler cleans up); once it
# runs, the program gets it and decides.
pass_on() {
    if [ -n "$program_pid" ]; then
        kill -s "$1" "$program_pid" 2>/dev/null || true
    else
        exit $((128 + $(kill -l "$1")))
    fi
}
trap 'pass_on TERM' TERM
trap 'pass_on INT' INT
trap 'pass_on HUP' HUP

locked=no
lock() {
    [ "$locked" = no ] || return 0
    exec 9>>"$lock_file"
    flock -w 30 9 || return 1
    locked=yes
}
unlock() {
    [ "$locked" = yes ] || return 0
    flock -u 9
    locked=no
}

leave_server() {
    [ -n "$server_pid" ] || return 0
    lock || say "another start from $build holds $lock_file; leaving the server without it"
    rm -f "$server_users/$$"
    # Runs that ended without leaving (killed outright) use it no more.
    local user
    for user in "$server_users"/*; do
        [ -e "$user" ] || continue
        kill -0 "${user##*/}" 2>/dev/null || rm -f "$user"
    done
    if compgen -G "$server_users/*" >/dev/null; then
        say "left the local server running for the other runs that use it"
    else
        stop_stage
        kill "$server_pid" 2>/dev/null || true
        if [ "$server_started" = yes ]; then
            wait "$server_pid" 2>/dev/null || true
        else
            for _ in $(seq 50); do
                kill -0 "$server_pid" 2>/dev/null || break
                sleep 0.1
            done
        fi
        rm -f "$server_record"
        say "stopped the local server"
    fi
    unlock
}

# Stops the simulated stage that runs beside the local server, whichever run started it.
stop_stage() {
    local pid='' port=''
    if [ -n "$stage_pid" ]; then
        pid=$stage_pid
    elif [ -f "$stage_record" ]; then
        read -r pid port <"$stage_record" || true
        is_local_stage "$pid" "$port" || pid=
    fi
    rm -f "$stage_record"
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null || true
    if [ -n "$stage_pid" ]; then
        wait "$stage_pid" 2>/dev/null || true
    else
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
    fi
    stage_pid=
    say "stopped the simulated stage"
}

# Starts the simulated stage on the local server, with a key of its own for each node, and waits
# until its nodes have logged in (or it has ended).
start_stage() {
    if [ ! -x "$stage" ]; then
        say "$stage is not built; no simulated stage"
        return 0
    fi
    local node key
    for node in "${stage_nodes[@]}"; do
        key="$key_folder/$node.key"
        [ -e "$key" ] || (umask 077 && od -An -N24 -tx1 /dev/urandom | tr -d ' \n' >"$key" && echo >>"$key")
    done
    local motors=()
    for node in "${stage_nodes[@]}"; do motors+=(--motor "$node"); done
    (
        trap '' HUP
        # starslite listens on 127.0.0.1 only, whatever the configuration calls it.
        exec "$stage" --port "$port" --keys "$key_folder" --host 127.0.0.1 "${motors[@]}" \
            "${stage_options[@]}" >"$stage_log" 2>&1 9>&-
    ) &
    stage_pid=$!
    local n
    for _ in $(seq 50); do
        n=$(grep -c ' logged in$' "$stage_log" 2>/dev/null) || true
        ((${n:-0} >= ${#stage_nodes[@]})) && break
        kill -0 "$stage_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$stage_pid" 2>/dev/null; then
        printf '%s %s\n' "$stage_pid" "$port" >"$stage_record"
        say "started the simulated stage (${stage_nodes[*]}); its output goes to $stage_log"
    else
        say "the simulated stage did not start; see $stage_log"
        wait "$stage_pid" 2>/dev/null || true
        stage_pid=
    fi
}

clean_up() {
    trap '' TERM INT HUP
    if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
        kill "$program_pid" 2>/dev/null || true
        wait "$program_pid" 2>/dev/null || true
    fi
    leave_server
    if [ -n "$bus_pid" ]; then
        kill "$bus_pid" 2>/dev/null || true
        wait "$bus_pid" 2>/dev/null || true
    fi
    if [ -n "$display_pid" ]; then
        kill "$display_pid" 2>/dev/null || true
        wait "$display_pid" 2>/dev/null || true
    fi
    [ -z "$display_dir" ] || rm -rf "$display_dir"
}
trap clean_up EXIT

# Starts the local server under the lock and waits until it listens (the program tries to log in
# once, at start).
start_server() {
    (umask 077 && mkdir -p "$key_folder")
    # It may serve other runs after this one ends: the hang-up of this run's terminal is not its.
    (
        trap '' HUP
        exec "$starslite" --port "$port" --keys "$key_folder" >"$server_log" 2>&1 9>&-
    ) &
    server_pid=$!
    server_started=yes
    for _ in $(seq 100); do
        grep -qs 'listening on' "$server_log" && break
        kill -0 "$server_pid" 2>/dev/null || break
        sleep 0.1
    done
    if grep -q 'listening on' "$server_log"; then
        printf '%s %s\n' "$server_pid" "$port" >"$server_record"
        mkdir -p "$server_users"
        : >"$server_users/$$"
        say "started the local server starslite on 127.0.0.1:$port; its output goes to $server_log"
        start_stage
    else
        say "the local server did not start; see $server_log"
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
        server_pid=
    fi
}

# Decides which server the program meets, under the lock: the shared local one, one that answers,
# or a new local one.
choose_server() {
    case ${host,,} in
    localhost | 127.0.0.1) ;;
    *) return 0 ;;
    esac
    [[ $port =~ ^[0-9]+$ ]] && ((port >= 1 && port <= 65535)) || return 0

    local shared_pid='' shared_port=''
    if [ -f "$server_record" ]; then read -r shared_pid shared_port <"$server_record" || true; fi
    if [ -n "$shared_pid" ] && ! is_local_server "$shared_pid" "$shared_port"; then
        rm -f "$server_record" "$stage_record"
        rm -rf "$server_users"
        shared_pid=
    fi
    if [ -n "$shared_pid" ] && [ "$shared_port" = "$port" ]; then
        share_key
        server_pid=$shared_pid
        mkdir -p "$server_users"
        : >"$server_users/$$"
        say "the local server of another run answers on 127.0.0.1:$port; sharing it (its output goes to $server_log)"
    elif listening "$host" "$port"; then
        say "a server answers on $host:$port; using it"
    elif [ -n "$shared_pid" ]; then
        say "the local server of another run from $build listens on 127.0.0.1:$shared_port, not on port $port that this configuration names; end that run first, or use its port"
        exit 1
    elif [ ! -x "$starslite" ]; then
        say "nothing answers on $host:$port and $starslite is not built"
    else
        share_key
        start_server
    fi
}

# A private virtual X display when there is none: Xvfb picks a free number and tells which.
start_display() {
    [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || return 0
    if ! command -v Xvfb >/dev/null; then
        say "no display, and no Xvfb to make one"
        exit 1
    fi
    display_dir=$(mktemp -d "${TMPDIR:-/tmp}/vexlor-display.XXXXXX")
    Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$display_dir/number" \
        >"$display_dir/Xvfb.log" 2>&1 9>&- &
    display_pid=$!
    for _ in $(seq 100); do
        [ -s "$display_dir/number" ] && break
        kill -0 "$display_pid" 2>/dev/null || break
        sleep 0.1
    done
    if ! [ -s "$display_dir/number" ]; then
        say "the virtual display did not start: $(cat "$display_dir/Xvfb.log")"
        exit 1
    fi
    DISPLAY=":$(tr -d '\n' <"$display_dir/number")"
    export DISPLAY
    start_session_bus
}

# The private display's own session bus, ended with it. Without one, the desktop parts of Qt ask
# D-Bus to start a bus for the display (dbus-launch --autolaunch), which outlives the run. Where no
# bus can be started the program is pointed at none, so that nothing is launched for it either.
start_session_bus() {
    if command -v dbus-daemon >/dev/null; then
        dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$display_dir/bus" \
            >"$display_dir/bus.log" 2>&1 9>&- &
        bus_pid=$!
        for _ in $(seq 50); do
            [ -s "$display_dir/bus" ] && break
            kill -0 "$bus_pid" 2>/dev/null || break
            sleep 0.1
        done
    fi
    if [ -s "$display_dir/bus" ]; then
        DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$display_dir/bus")
    else
        DBUS_SESSION_BUS_ADDRESS="unix:path=$display_dir/no-bus"
    fi
    export DBUS_SESSION_BUS_ADDRESS
}

# The configuration the program will read: -config wins over -c, the last of each counts (option
# names in any case, as the program compares them).
config_name=config.cfg
c_name='' config_opt_name=''
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
    case ${args[i],,} in
    -c | -config)
        value=
        if ((i + 1 < ${#args[@]})) && [[ ${args[i + 1]} != -* ]]; then value=${args[i + 1]}; fi
        if [ "${args[i],,}" = -c ]; then c_name=$value; else config_opt_name=$value; fi
        ;;
    esac
done
[ -n "$c_name" ] && config_name=$c_name
[ -n "$config_opt_name" ] && config_name=$config_opt_name
config=$(in_program_folder "$config_name")

if ! lock; then
    say "another start from $build has held $lock_file for 30 s; not starting"
    exit 1
fi
first_run "$config_name"
read_login_settings "$config"
host=$(config_value "$config" STARS_Server localhost)
port=$(config_value "$config" STARS_Port 6057)
choose_server
unlock

start_display
# A background job of a script ignores interrupts; the program is given the default handling back,
# so that an interrupt passed on reaches it.
default_signals=()
env --default-signal=INT true 2>/dev/null && default_signals=(env "--default-signal=INT,QUIT")
"${default_signals[@]}" "$program" "$@" 9>&- &
program_pid=$!
# A passed-on signal interrupts the wait while the program still runs, with the signal's status
# rather than the program's; once it has ended, a last wait gives its own exit code.
while kill -0 "$program_pid" 2>/dev/null; do
    wait "$program_pid" 2>/dev/null || true
done
status=0
wait "$program_pid" || status=$?
program_pid=
exit "$status"
