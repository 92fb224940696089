#!/usr/bin/env bash
# First-run set-up of the program's folder (build/, or $VEXLOR_BUILD_DIR). When it has no
# config.cfg, the example configuration is copied there and a fresh random key is written to the
# program's key file (unless that file exists) and, as NODE.key, to the local server's key folder
# (starslite-keys/). An existing configuration or key file is never overwritten; the local
# server's copy of the key is, at every start by scripts/start.sh, so that a key file the user
# replaced reaches the server. Keys are written with mode 600 and never printed.
#
# scripts/start.sh sources this file; run alone, it only prepares the folder.

build=${VEXLOR_BUILD_DIR:-build}
key_folder="$build/starslite-keys"

say() { printf 'run: %s\n' "$*"; }

# The first item after KEY on the last line with that key (keys in any case), or DEFAULT; a quoted
# item loses its quotes, '#' outside quotes starts a comment. Every CR is dropped, as the program
# reads the file in text mode (so CRLF line ends read like LF). INCLUDEd files are not followed.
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
            line = $0
            gsub(/\r/, "", line)
            line = strip(line)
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

# Sets node and key_file from the configuration CONFIG (a path).
read_login_settings() {
    node=$(config_value "$1" Name_On_STARS Vexlor)
    key_file=$(in_program_folder "$(config_value "$1" Key_File_Name Vexlor.key)")
}

# Gives the local server the program's key under the node's name, when the node name can name a
# file in the key folder: a copy of the key file as it is now, or no key when there is no key file.
# The copy is replaced in one step, so a server reading it at a log-in sees the old or the new key.
share_key() {
    if [ -z "$node" ] || [[ $node == .* || $node == */* || $node == *\\* ]]; then
        say "the node name \"$node\" cannot name a key file for starslite"
        return 0
    fi
    local copy="$key_folder/$node.key"
    if [ ! -f "$key_file" ]; then
        if [ -e "$copy" ]; then
            rm -f "$copy"
            say "no key file $key_file: removed the local server's key for $node"
        fi
        return 0
    fi
    cmp -s "$key_file" "$copy" && return 0
    (umask 077 && mkdir -p "$key_folder")
    install -m 600 "$key_file" "$copy.new"
    mv -f "$copy.new" "$copy"
    say "the local server's key for $node is in $copy"
}

# first_run CONFIG_NAME: sets up the folder when CONFIG_NAME is the default and is missing.
first_run() {
    local config
    config=$(in_program_folder "$1")
    [ "$1" = config.cfg ] && [ ! -e "$config" ] || return 0
    cp examples/config.cfg "$config"
    say "first run: copied examples/config.cfg to $config (edit it there)"
    read_login_settings "$config"
    if [ -e "$key_file" ]; then
        say "kept the existing key file $key_file"
    else
        mkdir -p "$(dirname "$key_file")"
        (umask 077 && od -An -N24 -tx1 /dev/urandom | tr -d ' \n' >"$key_file" && echo >>"$key_file")
        say "wrote a new random key to $key_file"
    fi
    share_key
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -euo pipefail
    cd "$(dirname "$0")/.."
    first_run config.cfg
fi
