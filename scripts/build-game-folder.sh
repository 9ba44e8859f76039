#!/usr/bin/env bash
# Builds the runnable demo game folder BUILD/game from the sources in data/
# with the sqtool of that build. Only what changed since the last run is made
# again; any error stops the build with a message and a non-zero exit code.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
tool="$build/bin/sqtool"
if [ ! -x "$tool" ]; then
  echo "build-game-folder: $tool is missing; build the project first" >&2
  exit 1
fi
if ! "$tool" demo build "$build/game" --data data; then
  echo "build-game-folder: the demo game folder $build/game could not be built" >&2
  exit 1
fi
