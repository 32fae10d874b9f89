#!/usr/bin/env bash
# The main job: set up, build the game and run the shipped scenario, printing its trace.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target momsim -j"$(nproc)"
exec build/default/momsim run "${@:-scenes/scenarios/first_level.scn}"
