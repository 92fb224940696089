#!/usr/bin/env bash
# Sets up the machine, builds Vexlor and starts it; under a virtual X display when none is present.
# Arguments are passed to the program (for example: -c other.cfg, -e). On a first run the example
# configuration, a random key and, when no server answers on this machine, a local one (with the
# simulated stage beside it) are set up (scripts/start.sh says what it does).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
exec bash scripts/start.sh "$@"
