#!/usr/bin/env bash
# Runs one program of the Windows build under Wine: CTest's emulator for the cross-built tests
# (scripts/windows.sh sets it as CMAKE_CROSSCOMPILING_EMULATOR), usable by hand too:
#   scripts/wine-run.sh build-windows/Vexlor.exe --version
# The Qt and SDL3 DLLs are taken from the cache folders the build used (VEXLOR_WINDOWS_PREFIXES,
# set by scripts/windows-test.sh; Qt finds its plugins in its own folder there). A Qt test program
# writes its report
# into a file that is printed afterwards: under Wine the report does not reach standard output.
# The exit status is the program's.
set -uo pipefail
program=$1
shift
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-winemenubuilder.exe=d}
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)

# Z: is the whole Linux file system in every Wine prefix.
winpath() { printf 'Z:%s' "${1//\//\\}"; }
paths=()
IFS=';' read -r -a prefixes <<<"${VEXLOR_WINDOWS_PREFIXES:-}"
for prefix in "${prefixes[@]}"; do
    [ -n "$prefix" ] || continue
    paths+=("$(winpath "$prefix/bin")")
done
# The MinGW runtime DLLs, where the cross compiler keeps them.
for dll in libstdc++-6.dll libwinpthread-1.dll; do
    found=$(x86_64-w64-mingw32-g++-posix -print-file-name="$dll" 2>/dev/null) || continue
    [ -f "$found" ] && paths+=("$(winpath "$(dirname "$found")")")
done
if [ ${#paths[@]} -gt 0 ]; then
    WINEPATH=$(IFS=';' && echo "${paths[*]}")${WINEPATH:+;$WINEPATH}
    export WINEPATH
fi

case $(basename "$program") in
tst_*.exe)
    report=$(mktemp "${TMPDIR:-/tmp}/vexlor-report.XXXXXX")
    # Wine's own output goes to a file too: a process Wine starts on the way (its desktop) keeps
    # what it inherited open, and CTest would wait on that pipe until the time-out.
    output=$(mktemp "${TMPDIR:-/tmp}/vexlor-output.XXXXXX")
    "$wine" "$program" "$@" -o "$(winpath "$report"),txt" >"$output" 2>&1 </dev/null
    status=$?
    tr -d '\r' <"$output"
    tr -d '\r' <"$report"
    rm -f "$report" "$output"
    exit "$status"
    ;;
*)
    exec "$wine" "$program" "$@"
    ;;
esac
