#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Velmora need.
# This is the only place where packages are named. Does nothing when all are present.
set -euo pipefail

packages=(
  # build
  build-essential cmake pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libqt6multimedia6
  libsndfile1-dev zlib1g-dev libgl-dev libespeak-ng-dev
  # run
  qt6-qpa-plugins libqt6svg6 fonts-dejavu-core
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  espeak-ng-data
  # test, fuzz and benchmark
  clang libclang-rt-14-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool imagemagick
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
