#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the game and the tests need.
# Only asks apt when something is missing, so a second run is instant.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache git lld
  clang clang-format libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libjpeg62-turbo-dev
  libsdl2-dev libx11-dev libepoxy-dev libgl1-mesa-dri libegl-mesa0 libglx-mesa0
  libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-liberation
  libopenal-dev libavformat-dev libavcodec-dev libswresample-dev libswscale-dev
  libenet-dev libsodium-dev
  # Tests only: a private X server for the full-screen window check, Boost
  # Graph's A* to check the navigation search. Benchmarks only: Embree (rays),
  # Bullet (swept boxes), Assimp (.x import) and the ffmpeg tool (MP3
  # decoding) as yardsticks.
  xvfb libboost-graph-dev libembree-dev libbullet-dev libassimp-dev ffmpeg
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
