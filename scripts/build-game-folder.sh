#!/usr/bin/env bash
# Builds the runnable demo game folder BUILD/game from data/.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
mkdir -p "$build/game"
if "$build/bin/sqtool" demo build "$build/game" 2>/dev/null; then exit 0; fi
# Until the builder exists: the folders the game expects.
mkdir -p "$build/game/Log"
