#!/usr/bin/env bash
# Regenerates the fuzz targets' seed corpora (tests/fuzz/corpus/<target>/)
# from the game's own writers and a freshly built demo folder.
#   scripts/fuzz-seeds.sh [TARGET]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build --preset default --target sqtool >/dev/null
scripts/build-game-folder.sh build >/dev/null
build/bin/sqtool seeds tests/fuzz/corpus build/game "$@"
