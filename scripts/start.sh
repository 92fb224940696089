#!/usr/bin/env bash
# Starts the built Vexlor from its folder (build/, or $VEXLOR_BUILD_DIR), under a virtual X display
# when none is present; arguments go to the program. scripts/run.sh builds first and then runs this.
#
# First run: when the program's folder has no config.cfg, the example configuration is copied there
# and a fresh random key is written to the program's key file (unless one exists) and, as
# NODE.key, to the local server's key folder (starslite-keys/). An existing file is never
# overwritten, except the local server's copy of the key.
#
# When the configured server is this machine and nothing listens on its port, the project's small
# server starslite is started for the run (output in starslite.log in the program's folder) and
# stopped when the program ends. A server that answers is always used as it is.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${VEXLOR_BUILD_DIR:-build}
program="$build/Vexlor"
starslite="$build/tools/starslite/starslite"
key_folder="$build/starslite-keys"
server_log="$build/starslite.log"

say() { printf 'run: %s\n' "$*"; }

# The first item after KEY on the last line with that key (keys in any case), or DEFAULT; a quoted
# item loses its quotes, '#' outside quotes starts a comment. INCLUDEd files are not followed.
config_value() {
    local file=$1 key=$2 default=$3
    [ -f "$file" ] || { printf '%s\n' "$default"; return; }
    awk -v key="$key" -v def="$default" '
        function strip(s,   i, c, q, out) {
            q = 0; out = ""
            for (i = 1; i <= length(s); i++) {
                c = substr(s, i, 1)
                if (c == "\"") q = !q
                else if (c == "#" && !q) break
                out = out c
            }
            return out
        }
        {
            line = strip($0)
            sub(/^[ \t]+/, "", line)
            word = line; sub(/[ \t].*$/, "", word)
            if (toupper(word) != toupper(key)) next
            rest = substr(line, length(word) + 1); sub(/^[ \t]+/, "", rest)
            if (substr(rest, 1, 1) == "\"") { rest = substr(rest, 2); sub(/".*$/, "", rest) }
            else sub(/[ \t].*$/, "", rest)
            value = rest; found = 1
        }
        END { print (found ? value : def) }' "$file"
}

# A relative name is taken from the program's folder, as the program does.
in_program_folder() {
    case $1 in
    /*) printf '%s\n' "$1" ;;
    *) printf '%s\n' "$build/$1" ;;
    esac
}

listening() { (exec 3<>"/dev/tcp/$1/$2") 2>/dev/null; }

# A node name the local server accepts as a file name in its key folder.
safe_node() { [ -n "$1" ] && [[ $1 != .* && $1 != */* ]]; }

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

node=$(config_value "$config" Name_On_STARS Vexlor)
key_file=$(in_program_folder "$(config_value "$config" Key_File_Name Vexlor.key)")

# Gives the local server the program's key under the node's name (mode 600, never printed).
share_key() {
    safe_node "$node" || { say "the node name \"$node\" cannot name a key file for starslite"; return; }
    [ -f "$key_file" ] || return 0
    (umask 077 && mkdir -p "$key_folder")
    install -m 600 "$key_file" "$key_folder/$node.key"
    say "the local server's key for $node is in $key_folder/$node.key"
}

if [ "$config_name" = config.cfg ] && [ ! -e "$config" ]; then
    cp examples/config.cfg "$config"
    say "first run: copied examples/config.cfg to $config (edit it there)"
    node=$(config_value "$config" Name_On_STARS Vexlor)
    key_file=$(in_program_folder "$(config_value "$config" Key_File_Name Vexlor.key)")
    if [ -e "$key_file" ]; then
        say "kept the existing key file $key_file"
    else
        mkdir -p "$(dirname "$key_file")"
        key=$(od -An -N24 -tx1 /dev/urandom | tr -d ' \n')
        (umask 077 && printf '%s\n' "$key" >"$key_file")
        unset key
        say "wrote a new random key to $key_file"
    fi
    share_key
fi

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
