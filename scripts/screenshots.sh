#!/usr/bin/env bash
# Screenshots of the real Vexlor under Xvfb, to check the interface language by eye:
#   default.png  started with no option (Japanese catalogue: "ポート", "状態" in the client strip)
#   english.png  started with -e
#   vexlore.png  started as Vexlore (English by its name)
# Usage: bash scripts/screenshots.sh [output directory, default /tmp/vexlor-screenshots]
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-/tmp/vexlor-screenshots}")
bash scripts/setup.sh
# Only this script needs them: xwd grabs the X screen, ImageMagick turns it into PNG.
need=()
for p in x11-apps imagemagick; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
bash scripts/build.sh >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp build/Vexlor "$work/Vexlor"
cp build/Vexlor "$work/Vexlore"
# The example configuration, with a server address on which nothing listens.
sed -e 's/^STARS_Server .*/STARS_Server 127.0.0.1/' -e 's/^STARS_Port .*/STARS_Port 1/' \
    examples/config.cfg >"$work/config.cfg"
mkdir -p "$out"

shoot() {
    local picture=$1 program=$2
    shift 2
    xvfb-run -a -s "-screen 0 648x632x24" bash -c '
        "$0" "$@" >/dev/null 2>&1 &
        pid=$!
        sleep 3
        xwd -root -silent | /usr/bin/convert xwd:- png:"'"$out/$picture"'"
        kill $pid
        wait $pid 2>/dev/null || true
    ' "$work/$program" "$@"
    echo "wrote $out/$picture"
}

shoot default.png Vexlor
shoot english.png Vexlor -e
shoot vexlore.png Vexlore
