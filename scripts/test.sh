#!/usr/bin/env bash
# Sets up, builds and runs every test: unit tests and scenario scripts. `--asan` runs them
# again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)
presets=(default)
[ "${1:-}" = "--asan" ] && presets=(asan)
[ "${1:-}" = "--all" ] && presets=(default asan)
for preset in "${presets[@]}"; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$jobs"
  ctest --preset "$preset" -j"$jobs"
done
