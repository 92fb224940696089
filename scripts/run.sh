#!/usr/bin/env bash
# Sets up the machine, builds Vexlor and starts it; under a virtual X display when none is present.
# Arguments are passed to the program (for example: -c other.cfg, -e).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
program="${VEXLOR_BUILD_DIR:-build}/Vexlor"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$program" "$@"
else
    exec xvfb-run -a "$program" "$@"
fi
