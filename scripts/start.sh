#!/usr/bin/env bash
# Starts the built Vexlor from its folder (build/, or $VEXLOR_BUILD_DIR), under a virtual X display
# when none is present; arguments go to the program. scripts/run.sh builds first and then runs this.
#
# On a first run the folder is set up by scripts/firstrun.sh (example configuration, random key).
# When the configured server is this machine and nothing listens on its port, the project's small
# server starslite is started for the run (output in starslite.log in the program's folder) and
# stopped when the program ends. A server that answers is always used as it is.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/firstrun.sh
program="$build/Vexlor"
starslite="$build/tools/starslite/starslite"
server_log="$build/starslite.log"

listening() { (exec 3<>"/dev/tcp/$1/$2") 2>/dev/null; }

run_program() {
    if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
        "$program" "$@"
    else
        xvfb-run -a "$program" "$@"
    fi
}

# Options that print and exit need neither a configuration nor a server.
for arg in "$@"; do
    case ${arg,,} in
    -h | --help | --version | -check) exec "$program" "$@" ;;
    esac
done

# The configuration the program will read: -config wins over -c, the last of each counts.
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

first_run "$config_name"
read_login_settings "$config"

host=$(config_value "$config" STARS_Server localhost)
port=$(config_value "$config" STARS_Port 6057)
server_pid=
stop_server() {
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
        say "stopped the local server"
    fi
}

case $host in
localhost | 127.0.0.1) local_host=yes ;;
*) local_host=no ;;
esac
if [ "$local_host" = no ] || ! [[ $port =~ ^[0-9]+$ ]] || ((port < 1 || port > 65535)); then
    :
elif listening "$host" "$port"; then
    say "a server answers on $host:$port; using it"
elif [ ! -x "$starslite" ]; then
    say "nothing answers on $host:$port and $starslite is not built"
else
    [ -f "$key_folder/$node.key" ] || share_key
    mkdir -p "$key_folder"
    "$starslite" --port "$port" --keys "$key_folder" >"$server_log" 2>&1 &
    server_pid=$!
    trap stop_server EXIT
    # The program tries to log in once, at start: wait until the server listens.
    for _ in $(seq 100); do
        grep -q 'listening on' "$server_log" && break
        kill -0 "$server_pid" 2>/dev/null || break
        sleep 0.1
    done
    if grep -q 'listening on' "$server_log"; then
        say "started the local server starslite on 127.0.0.1:$port; its output goes to $server_log"
    else
        say "the local server did not start; see $server_log"
    fi
fi

status=0
run_program "$@" || status=$?
exit "$status"
