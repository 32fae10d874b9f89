#!/usr/bin/env bash
# The main job: set up, build, and play in a window (options go to `momsim play`, for example
# --mode GoodNews --level 2). Without a display it says so and plays the first level by script
# instead, drawing its screenshots offscreen into a folder whose path it prints.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target momsim -j"$(nproc)"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/default/momsim play "$@"
fi
shots="$(pwd)/build/shots"
mkdir -p "$shots"
echo "no display: playing the first level by script instead; screenshots in $shots"
wrap=()
command -v xvfb-run >/dev/null && wrap=(xvfb-run -a -s "-screen 0 1280x720x24")
rc=0
"${wrap[@]}" build/default/momsim run --shots "$shots" scenes/scenarios/first_level.scn || rc=$?
echo "screenshots of the first level: $shots"
exit "$rc"
