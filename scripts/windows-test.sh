#!/usr/bin/env bash
# Builds the Windows folder (scripts/windows.sh, which reuses its cache) and runs the whole Qt test
# suite of that build under Wine through CTest: a Wine prefix of the build folder's own, a private
# virtual X display, 16 tests at once as scripts/test.sh runs the Linux suite. Arguments go to
# ctest (for example -R tst_stars). Tests that cannot mean anything on Windows are not built there;
# docs/windows.md lists them.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VEXLOR_WINDOWS_BUILD_DIR:-build-windows}
jobs=${VEXLOR_TEST_JOBS:-16}

[ "${VEXLOR_WINDOWS_NO_BUILD:-}" = 1 ] || bash scripts/windows.sh >/dev/null
build=$(cd "$build" && pwd -P)

prefixes=$(sed -n 's/^VEXLOR_WINDOWS_PREFIXES:[A-Z]*=//p' "$build/CMakeCache.txt")
export VEXLOR_WINDOWS_PREFIXES=$prefixes
# wineserver and wineboot live beside wine64 in Debian.
export PATH="/usr/lib/wine:$PATH"
export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
export WINEARCH=win64
# Wine's XInput crashes now and then while SDL polls it on a busy machine (an access violation at
# XInput1_4.dll+0x37ea, 3 runs of 4 of tst_padfeedback alone on two cores; none of 4 without it).
# The tests use SDL's virtual controllers, which need no XInput; the program on Windows keeps it.
export SDL_XINPUT_ENABLED=0

display_pid=
display_dir=
clean_up() {
    wineserver -k 2>/dev/null || true
    if [ -n "$display_pid" ]; then
        kill "$display_pid" 2>/dev/null || true
        wait "$display_pid" 2>/dev/null || true
    fi
    [ -z "$display_dir" ] || rm -rf "$display_dir"
}
trap clean_up EXIT

# Xvfb picks a free display number and tells which.
display_dir=$(mktemp -d "${TMPDIR:-/tmp}/vexlor-wine-display.XXXXXX")
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$display_dir/number" \
    >"$display_dir/Xvfb.log" 2>&1 &
display_pid=$!
for _ in $(seq 100); do
    [ -s "$display_dir/number" ] && break
    kill -0 "$display_pid" 2>/dev/null || break
    sleep 0.1
done
[ -s "$display_dir/number" ] || { echo "windows-test: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(tr -d '\n' <"$display_dir/number")"

# One Wine server for the whole run, started before CTest: otherwise the first test's Wine
# process starts it, and CTest waits on the pipes the server inherited. The server starts in the
# prefix's folder, which a fresh build folder does not have yet.
mkdir -p "$WINEPREFIX"
wineserver -p
wineboot -i >/dev/null 2>&1 || true
# Wine's Tahoma in the prefix's own font folder: without it Qt's line edits show no text there
# (Windows has the font).
mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
cp -n /usr/share/wine/fonts/tahoma*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
# The tests run on Qt's own Windows platform, on the virtual display, as on a Windows PC (Qt's
# offscreen platform finds no fonts on Windows). Wine hands a Windows program no variable whose
# name starts with QT_ (QT_X=1 wine64 cmd /c "echo %QT_X%" prints %QT_X%), so the offscreen
# platform CTest names for every test does not reach them; the prefix's own environment says it.
wine64 reg add 'HKCU\Environment' /v QT_QPA_PLATFORM /t REG_SZ /d windows /f >/dev/null 2>&1

echo "windows-test: the suite under $(wine64 --version 2>/dev/null || echo wine64), $jobs tests at once on $(nproc) cores"
cd "$build"
ctest --output-on-failure --timeout 600 -j"$jobs" "$@"
