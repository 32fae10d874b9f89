#!/usr/bin/env bash
# Installs what the build needs from Debian's archive, only if something is missing: the
# headless build's packages, and the window's (SDL2, Dear ImGui, stb, GL headers and Mesa's
# drivers, Xvfb for the picture tests, DejaVu fonts). A build without the window's packages
# still builds and tests everything headless. `--fuzz` adds clang and its libFuzzer, which only
# the `fuzz` preset needs.
set -euo pipefail
pkgs=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
      libcli11-dev libsqlite3-dev pkg-config
      libsdl2-dev libimgui-dev libstb-dev libgl-dev libegl-dev libgl1-mesa-dri xvfb xauth
      fonts-dejavu-core)
[ "${1:-}" = "--fuzz" ] && pkgs+=(clang libclang-rt-14-dev)
missing=()
for p in "${pkgs[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
