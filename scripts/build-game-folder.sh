#!/usr/bin/env bash
# Builds the runnable demo game folder BUILD/game from the sources in data/
# with the sqtool of that build. Only what changed since the last run is made
# again, unless the tool is newer than the folder: the builder notices changed
# sources, not changes to its own code, so the folder is then made whole
# again. The tests of the build copy this same folder (under the same lock).
# Any error stops the build with a message and a non-zero exit code.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
tool="$build/bin/sqtool"
if [ ! -x "$tool" ]; then
  echo "build-game-folder: $tool is missing; build the project first" >&2
  exit 1
fi
force=()
manifest="$build/game/.sqdemo/manifest.txt"
if [ -f "$manifest" ] && [ "$tool" -nt "$manifest" ]; then force=(--force); fi
if ! flock "$build/game.lock" "$tool" demo build "$build/game" --data data "${force[@]}"; then
  echo "build-game-folder: the demo game folder $build/game could not be built" >&2
  exit 1
fi
