#!/usr/bin/env bash
# Redraws the README's pictures (docs/*.png) from the shipped screens tour, offscreen.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target momsim -j"$(nproc)"
wrap=()
command -v xvfb-run >/dev/null && wrap=(xvfb-run -a -s "-screen 0 1280x720x24")
"${wrap[@]}" build/default/momsim run --quiet --shot-size 640x360 --shots docs \
  scenes/scenarios/screens_tour.scn
echo "pictures in $(pwd)/docs"
