#!/usr/bin/env bash
# Puts Vexlor into this user's applications menu: writes Vexlor.desktop into
# $XDG_DATA_HOME/applications (~/.local/share/applications by default), started through this
# folder's vexlor-start and shown with this folder's icon. A desktop entry cannot name a program
# relative to itself, so the entry holds the folder's absolute path: run the script again after
# moving the folder. With --remove it deletes the entry. No root is needed.
set -euo pipefail
folder=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
applications=${XDG_DATA_HOME:-$HOME/.local/share}/applications
entry=$applications/Vexlor.desktop

if [ "${1:-}" = --remove ]; then
    rm -f "$entry"
    echo "removed $entry"
    exit 0
fi
case $folder in
*$'\n'* | *$'\r'* | *$'\t'*)
    echo "install-desktop-entry: the folder's path holds a line break or a tab: $folder" >&2
    exit 1
    ;;
esac

# Values of a desktop entry escape the backslash; Exec quotes its argument, escaping ", `, $ and \
# inside the quotes, and doubles %, which would start a field code.
desktop_string() {
    local s=${1//\\/\\\\}
    printf '%s' "$s"
}
exec_argument() {
    local s=$1
    s=${s//\\/\\\\}
    s=${s//\"/\\\"}
    s=${s//\`/\\\`}
    s=${s//\$/\\\$}
    s=${s//%/%%}
    desktop_string "\"$s\""
}

launcher=$folder/vexlor-start
icon=$folder/org.vexlor.Vexlor.svg
mkdir -p "$applications"
EXEC=$(exec_argument "$launcher") TRYEXEC=$(desktop_string "$launcher") ICON=$(desktop_string "$icon") \
    awk '
        /^Exec=/ { print "Exec=" ENVIRON["EXEC"]; next }
        /^TryExec=/ { print "TryExec=" ENVIRON["TRYEXEC"]; next }
        /^Icon=/ { print "Icon=" ENVIRON["ICON"]; next }
        { print }' "$folder/Vexlor.desktop" >"$entry.tmp"
mv "$entry.tmp" "$entry"
if command -v update-desktop-database >/dev/null; then
    update-desktop-database -q "$applications" || true
fi
echo "wrote $entry"
