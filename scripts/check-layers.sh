#!/usr/bin/env bash
# The include layering of src/, checked against the library graph of the build
# (scripts/check_layers.py says what is allowed).
# Usage: check-layers.sh [--graph GRAPH_FILE] [SRC_DIR]
# Without --graph the default build folder is configured (or brought up to date
# with src/CMakeLists.txt) first: that writes build/library-graph.txt, which
# costs a configure the build needs anyway and no compiling.
set -euo pipefail
cd "$(dirname "$0")/.."
graph=
if [ "${1:-}" = --graph ]; then
  graph=$2
  shift 2
fi
src=${1:-src}
if [ -z "$graph" ]; then
  log=$(mktemp)
  trap 'rm -f "$log"' EXIT
  if [ -f build/build.ninja ]; then
    # Re-runs CMake only when a CMakeLists.txt or a globbed folder changed.
    cmake --build --preset default --target build.ninja >"$log" 2>&1 || { cat "$log"; exit 1; }
  else
    cmake --preset default >"$log" 2>&1 || { cat "$log"; exit 1; }
  fi
  graph=build/library-graph.txt
fi
python3 scripts/check_layers.py "$graph" "$src"
