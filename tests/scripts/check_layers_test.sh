#!/usr/bin/env bash
# The layering check passes on a tree that only includes downwards and fails,
# naming the line, on one planted upward include.
set -euo pipefail
check="$1/scripts/check-layers.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/core" "$tmp/app" "$tmp/Monster/objects" "$tmp/Monster/actors"
echo '#include "core/Log.h"' >"$tmp/app/Good.cpp"
echo '#include "Monster/objects/WorldObject.h"' >"$tmp/Monster/actors/Actor.cpp"
echo '#include "core/Log.h"' >"$tmp/core/Log.cpp"
"$check" "$tmp" >/dev/null || { echo "a clean tree was refused"; exit 1; }
echo '#include "Monster/actors/ZMonster.h"' >"$tmp/Monster/objects/Up.cpp"
if out=$("$check" "$tmp"); then
  echo "an upward include passed"
  exit 1
fi
grep -q 'Monster/objects/Up.cpp:1: Monster/objects includes "Monster/actors/ZMonster.h"' <<<"$out" ||
  { echo "the report does not name the line: $out"; exit 1; }
echo ok
