#!/usr/bin/env bash
# Builds the program folder's archive (scripts/package.sh), unpacks it into an empty temporary
# folder whose path holds a space, and checks it there, as on another PC:
#   - the folder holds what docs/another-pc.md says, the programs' run paths are $ORIGIN (Vexlor) and
#     none (starslite, vexlor-stage), and ldd resolves SDL3 to the folder's own copy and every
#     library;
#   - the Qt libraries the programs link with, and the platform plugin, come from the packages
#     named on that page's apt-get line;
#   - Vexlor --version and -check on the example configuration exit 0 with no display, run from
#     another directory;
#   - the desktop entry and the metainfo pass desktop-file-validate and appstreamcli, the metainfo
#     names this version, and install-desktop-entry.sh writes a valid entry with the folder's
#     absolute launcher;
#   - the folder's first-run step writes the configuration and a private key; then vexlor-start,
#     started by name through PATH as the folder's desktop entry starts it, runs the folder's
#     starslite, its simulated stage and the program under Xvfb (the steps of scripts/run.sh), and
#     the program, loading the folder's SDL3, logs in to it; when the program ends, the server and
#     the stage are stopped.
# Nothing is left running or written outside the temporary folder. Exit status 0 when all hold.
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d /tmp/vexlor-package.XXXXXX)
group=
cleanup() {
    if [ -n "$group" ]; then
        kill -KILL -- "-$group" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

check_label='package check: '
# shellcheck source=tests/shell-helpers.sh
source tests/shell-helpers.sh

for tool in desktop-file-validate appstreamcli xvfb-run readelf ldd; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup.sh installs it)"
done

bash scripts/package.sh >"$work/package.out" 2>&1 \
    || fail "scripts/package.sh failed: $(tail -n 30 "$work/package.out")"
archive=$(tail -n 1 "$work/package.out")
[ -f "$archive" ] || fail "scripts/package.sh did not end with the archive's path: $archive"
version=$(sed -n 's/^project(Vexlor VERSION \([^ ]*\) .*/\1/p' CMakeLists.txt)
[ "$(basename "$archive")" = "Vexlor-$version-Linux-$(uname -m).tar.gz" ] \
    || fail "archive name $(basename "$archive") lacks the version $version or the architecture"

unpacked="$work/unpacked here"
mkdir -p "$unpacked"
tar -xzf "$archive" -C "$unpacked"
folder=$unpacked/Vexlor
[ "$(ls -A "$unpacked")" = Vexlor ] || fail "the archive holds more than the folder Vexlor/: $(ls -A "$unpacked")"
for f in Vexlor starslite vexlor-stage libSDL3.so.0 examples/config.cfg README.md docs/another-pc.md Vexlor.desktop \
    org.vexlor.Vexlor.metainfo.xml org.vexlor.Vexlor.svg vexlor-start install-desktop-entry.sh \
    scripts/start.sh scripts/firstrun.sh tools/starslite/starslite tools/stage/vexlor-stage; do
    [ -e "$folder/$f" ] || fail "the folder has no $f"
done
for f in Vexlor starslite vexlor-stage vexlor-start install-desktop-entry.sh scripts/start.sh; do
    [ -x "$folder/$f" ] || fail "$f is not executable"
done
cmp -s examples/config.cfg "$folder/examples/config.cfg" || fail "examples/config.cfg differs"
[ "$(readlink -f "$folder/tools/starslite/starslite")" = "$(readlink -f "$folder/starslite")" ] \
    || fail "tools/starslite/starslite is not the folder's starslite"
[ "$(readlink -f "$folder/tools/stage/vexlor-stage")" = "$(readlink -f "$folder/vexlor-stage")" ] \
    || fail "tools/stage/vexlor-stage is not the folder's vexlor-stage"
pass "$(basename "$archive") unpacks into one folder with the program, starslite, the stage, SDL3, the scripts and the desktop files"

# --- Libraries ---------------------------------------------------------------------------------
runpath() { readelf -d "$1" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]$/\1/p; s/.*(RPATH).*\[\(.*\)\]$/\1/p'; }
[ "$(runpath "$folder/Vexlor")" = "\$ORIGIN" ] || fail "Vexlor's run path is '$(runpath "$folder/Vexlor")'"
[ -z "$(runpath "$folder/starslite")" ] || fail "starslite's run path is '$(runpath "$folder/starslite")'"
[ -z "$(runpath "$folder/vexlor-stage")" ] || fail "vexlor-stage's run path is '$(runpath "$folder/vexlor-stage")'"
libraries=$(env -u LD_LIBRARY_PATH ldd "$folder/Vexlor" "$folder/starslite" "$folder/vexlor-stage")
grep -q 'not found' <<<"$libraries" && fail "unresolved libraries: $(grep 'not found' <<<"$libraries")"
sdl=$(env -u LD_LIBRARY_PATH ldd "$folder/Vexlor" \
    | sed -n 's/^[[:space:]]*libSDL3\.so\.0 => \(.*\) (0x[0-9a-f]*)$/\1/p')
[ "$sdl" = "$folder/libSDL3.so.0" ] || fail "ldd resolves libSDL3.so.0 to '$sdl'"
pass "ldd resolves SDL3 to $sdl through the run path \$ORIGIN, and every other library"

# The Qt packages a user must install: the line of the page on running on another PC, checked
# against what ldd finds.
apt_line=$(grep -E '^sudo apt-get install .*libqt6core6' docs/another-pc.md | head -n 1)
[ -n "$apt_line" ] || fail "docs/another-pc.md has no apt-get line for the Qt runtime"
read -ra named <<<"${apt_line#sudo apt-get install }"
owner() {
    local path
    path=$(readlink -f "$1")
    dpkg -S "$path" 2>/dev/null || dpkg -S "${path#/usr}" 2>/dev/null || true
}
# The Qt libraries the programs name themselves (the packages pull in what those need).
qt_libraries=$(for program in "$folder/Vexlor" "$folder/starslite" "$folder/vexlor-stage"; do
    readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(libQt6[^]]*\)\]$/\1/p'
done | sort -u | while read -r soname; do
    awk -v name="$soname" '$1 == name {print $3; exit}' <<<"$libraries"
done)
[ -n "$qt_libraries" ] || fail "the programs need no Qt library"
# The X11 platform plugin, loaded at run time, lies under Debian's Qt library folder.
gui=$(awk '$1 ~ /^libQt6Gui/ {print $3}' <<<"$libraries" | head -n 1)
xcb=$(dirname "$(readlink -f "$gui")")/qt6/plugins/platforms/libqxcb.so
[ -f "$xcb" ] || fail "no X11 platform plugin at $xcb"
for path in $qt_libraries "$xcb"; do
    package=$(owner "$path" | cut -d: -f1)
    [ -n "$package" ] || fail "no package owns $path"
    printf '%s\n' "${named[@]}" | grep -qx "$package" \
        || fail "$path comes from $package, which the apt-get line of docs/another-pc.md does not name"
done
pass "the apt-get line of docs/another-pc.md names the packages of $(wc -w <<<"$qt_libraries") Qt libraries and the X11 platform plugin"

# --- Options that need no display, from another directory --------------------------------------
headless=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LD_LIBRARY_PATH)
out=$(cd / && "${headless[@]}" "$folder/Vexlor" --version) || fail "Vexlor --version exited $?"
[ "$out" = "Vexlor $version" ] || fail "Vexlor --version printed '$out'"
out=$(cd / && "${headless[@]}" "$folder/Vexlor" -check -c examples/config.cfg 2>&1) \
    || fail "Vexlor -check on the example configuration failed: $out"
[ -e "$folder/config.cfg" ] && fail "-check wrote a configuration"
out=$(cd / && "${headless[@]}" "$folder/Vexlor" -check -c no-such.cfg 2>&1) \
    && fail "Vexlor -check passed a missing configuration: $out"
grep -q '^no-such.cfg: ' <<<"$out" || fail "-check did not name the missing file: $out"
pass "Vexlor --version and -check work from another directory with no display"

# --- Desktop entry and metainfo ----------------------------------------------------------------
desktop-file-validate "$folder/Vexlor.desktop" || fail "Vexlor.desktop does not validate"
appstreamcli validate --no-net "$folder/org.vexlor.Vexlor.metainfo.xml" >"$work/appstream.out" 2>&1 \
    || fail "the metainfo does not validate: $(cat "$work/appstream.out")"
grep -q "<release version=\"$version\"" "$folder/org.vexlor.Vexlor.metainfo.xml" \
    || fail "the metainfo has no release $version"
grep -q '<launchable type="desktop-id">Vexlor.desktop</launchable>' \
    "$folder/org.vexlor.Vexlor.metainfo.xml" || fail "the metainfo does not launch Vexlor.desktop"

data=$work/data
XDG_DATA_HOME=$data bash "$folder/install-desktop-entry.sh" >/dev/null
entry=$data/applications/Vexlor.desktop
desktop-file-validate "$entry" || fail "the written entry does not validate"
exec_line=$(grep '^Exec=' "$entry")
[ "$exec_line" = "Exec=\"$folder/vexlor-start\"" ] || fail "the written entry starts '$exec_line'"
[ "$(grep '^TryExec=' "$entry")" = "TryExec=$folder/vexlor-start" ] || fail "TryExec is not the launcher"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -f "$icon" ] || fail "the written entry's icon '$icon' is no file"
XDG_DATA_HOME=$data bash "$folder/install-desktop-entry.sh" --remove >/dev/null
[ -e "$entry" ] && fail "--remove left the entry"
# A folder whose path holds what an Exec value must escape: the quote, the dollar and the
# backslash with a backslash inside the quotes, the percent sign doubled; then every backslash
# doubled once more for the entry's own string escapes.
odd="$work/lab \"B\" 100% \$HOME \\share/Vexlor"
mkdir -p "$odd"
cp -P "$folder/install-desktop-entry.sh" "$folder/Vexlor.desktop" "$folder/vexlor-start" \
    "$folder/org.vexlor.Vexlor.svg" "$odd/"
XDG_DATA_HOME=$data bash "$odd/install-desktop-entry.sh" >/dev/null
desktop-file-validate "$entry" || fail "the entry written for $odd does not validate"
# shellcheck disable=SC2016 # the dollar sign is part of the folder's name
expected='Exec="'"$work"'/lab \\"B\\" 100%% \\$HOME \\\\share/Vexlor/vexlor-start"'
[ "$(grep '^Exec=' "$entry")" = "$expected" ] \
    || fail "for $odd the entry starts '$(grep '^Exec=' "$entry")', not '$expected'"
pass "the desktop entry and the metainfo validate; the entry written for the menu starts $folder/vexlor-start"

# --- First run from the folder under Xvfb ------------------------------------------------------
# The example configuration's port may be taken on this machine: the first-run step alone, then
# a free port for the session. The folder's own scripts do both steps, as vexlor-start would.
out=$(VEXLOR_BUILD_DIR=$folder bash "$folder/scripts/firstrun.sh")
cmp -s examples/config.cfg "$folder/config.cfg" || fail "the first run did not copy the example: $out"
[ "$(stat -c %a "$folder/Vexlor.key")" = 600 ] || fail "the key file is not private"
grep -Eqx '[0-9a-f]{48}' "$folder/Vexlor.key" || fail "the key is not one line of 48 hex digits"
port=
for candidate in $(shuf -i 20000-60000 -n 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null || { port=$candidate; break; }
done
[ -n "$port" ] || fail "no free port found"
sed -i "s/^STARS_Port .*/STARS_Port $port/" "$folder/config.cfg"

# Started as the folder's desktop entry starts it, by name through a link in a folder of PATH, from
# another, empty directory; in its own process group (so that whatever is left can be stopped),
# with no session bus.
mkdir -p "$work/bin" "$work/elsewhere"
ln -s "$folder/vexlor-start" "$work/bin/vexlor-start"
elsewhere=$work/elsewhere
(cd "$elsewhere" && exec setsid env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    -u LD_LIBRARY_PATH DBUS_SESSION_BUS_ADDRESS=disabled: PATH="$work/bin:$PATH" \
    "$(sed -n 's/^Exec=//p' "$folder/Vexlor.desktop")") >"$work/start.out" 2>&1 &
group=$!
logged_in() { grep -q '^[-0-9 :.]* Vexlor logged in$' "$folder/starslite.log" 2>/dev/null; }
wait_for 60 logged_in || fail "no log-in at the folder's starslite: $(cat "$work/start.out" \
    "$folder/starslite.log" 2>&1)"
program=$(pgrep -g "$group" -x Vexlor) || fail "the program is not running"
server=$(pgrep -g "$group" -x starslite) || fail "the local server is not running"
[ "$(readlink -f "/proc/$program/exe")" = "$folder/Vexlor" ] || fail "another Vexlor runs"
[ "$(readlink -f "/proc/$server/exe")" = "$folder/starslite" ] || fail "another starslite runs"
stage=$(pgrep -g "$group" -x vexlor-stage) || fail "the simulated stage is not running: $(cat "$work/start.out")"
[ "$(readlink -f "/proc/$stage/exe")" = "$folder/vexlor-stage" ] || fail "another vexlor-stage runs"
grep -q '^[-0-9 :.]* Stage2X logged in$' "$folder/starslite.log" || fail "the stage's Stage2X did not log in"
grep -q " $folder/libSDL3.so" "/proc/$program/maps" || fail "the program did not load the folder's SDL3"
pass "after the first-run step, vexlor-start (by name, through a link in PATH) logs the program in to the folder's starslite on port $port, with the folder's SDL3 and simulated stage"

# The program ends (as when its window is closed): the script stops the server and returns.
kill -TERM "$program"
launcher_ended() {
    local state
    state=$(ps -o stat= -p "$group" | cut -c1)
    [ -z "$state" ] || [ "$state" = Z ]
}
wait_for 10 launcher_ended || fail "vexlor-start still runs after the program ended: $(pgrep -a -g "$group")"
wait "$group" || true
# xvfb-run stops its X server without waiting for it.
group_empty() { ! pgrep -g "$group" >/dev/null; }
wait_for 10 group_empty || fail "left running after the program ended: $(pgrep -a -g "$group")"
group=
[ -z "$(ls -A "$elsewhere")" ] || fail "files written where the program was started: $(ls -A "$elsewhere")"
pass "when the program ends, the local server and the stage stop, nothing is left running or written outside the folder"
