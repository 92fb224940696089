#!/usr/bin/env bash
# Builds the program, the local server and the simulated stage (in ./build, or $VEXLOR_BUILD_DIR) and packs the program
# folder that `cmake --install` makes into a .tar.gz named with the version, the system and the
# architecture (Vexlor-0.1-Linux-x86_64.tar.gz), in <build folder>/package/. The archive unpacks
# into one folder, Vexlor/, which runs on a Debian 12 machine that has only the Qt 6 runtime
# (docs/another-pc.md). The last line of the output is the archive's path.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VEXLOR_BUILD_DIR:-build}
bash scripts/setup.sh
# Configured as scripts/build.sh does, so that both share the folder; only the three programs are
# built here (CPack then installs without building everything first). CPack strips them in the
# archive.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
    >/dev/null
cmake --build "$build" -j"$(nproc)" --target Vexlor starslite vexlor-stage vexlor-launch
out=$(cd "$build" && cpack --config CPackConfig.cmake)
printf '%s\n' "$out"
archive=$(sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' <<<"$out" | tail -n 1)
if [ -z "$archive" ] || [ ! -f "$archive" ]; then
    echo "package: CPack made no archive" >&2
    exit 1
fi
printf '%s\n' "$archive"
