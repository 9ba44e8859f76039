#!/usr/bin/env bash
# The layering check passes on the source tree and fails, naming the line or
# the library, on each kind of fault planted in a copy of the tree or of the
# library graph. Usage: check_layers_test.sh SOURCE_DIR LIBRARY_GRAPH
set -euo pipefail
root=$1
graph=$2
check="$root/scripts/check-layers.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp -r "$root/src" "$tmp/src"
cp "$graph" "$tmp/graph.txt"
failures=0

"$check" --graph "$tmp/graph.txt" "$tmp/src" >"$tmp/out" ||
  { echo "the source tree was refused:"; cat "$tmp/out"; exit 1; }

# Plants FILE (under src/) holding LINE, runs the check and expects it to fail
# with a report line matching PATTERN (grep -E); takes the file away again.
planted_file() {
  local file=$1 line=$2 pattern=$3
  mkdir -p "$(dirname "$tmp/src/$file")"
  printf '%s\n' "$line" >"$tmp/src/$file"
  if "$check" --graph "$tmp/graph.txt" "$tmp/src" >"$tmp/out"; then
    echo "passed with $file: $line"
    failures=$((failures + 1))
  elif ! grep -qE "$pattern" "$tmp/out"; then
    echo "$file: $line: the report does not say /$pattern/:"
    cat "$tmp/out"
    failures=$((failures + 1))
  fi
  rm -f "$tmp/src/$file"
}

# Runs the check on the tree with a graph edited by the sed SCRIPT and
# expects a report line matching PATTERN.
planted_graph() {
  local script=$1 pattern=$2
  sed -E "$script" "$graph" >"$tmp/graph.txt"
  if cmp -s "$graph" "$tmp/graph.txt"; then
    echo "the graph edit '$script' changed nothing"
    failures=$((failures + 1))
  elif "$check" --graph "$tmp/graph.txt" "$tmp/src" >"$tmp/out"; then
    echo "passed with the graph edit '$script'"
    failures=$((failures + 1))
  elif ! grep -qE "$pattern" "$tmp/out"; then
    echo "graph edit '$script': the report does not say /$pattern/:"
    cat "$tmp/out"
    failures=$((failures + 1))
  fi
  cp "$graph" "$tmp/graph.txt"
}

# An include between libraries neither of which links the other.
planted_file MultiPlayer/Planted.cpp '#include "collision/CollisionWorld.h"' \
  '^MultiPlayer/Planted\.cpp:1: sq_multiplayer includes "collision/CollisionWorld\.h" of sq_collision, which it does not link$'
planted_file tactical/camera/Planted.cpp '#include "effects/EffectManager.h"' \
  '^tactical/camera/Planted\.cpp:1: sq_tactical_camera includes .* of sq_effects, which it does not link$'
# An upward include: the included library links the includer.
planted_file core/Planted.h '#include "app/GameState.h"' \
  '^core/Planted\.h:1: upward include: sq_core includes "app/GameState\.h" of sq_app'
planted_file world/Planted.cpp '  #  include "tactical/camera/TacticalCamera.h"' \
  '^world/Planted\.cpp:1: upward include: sq_world includes .* of sq_tactical_camera'
# A library used only through another library's links.
planted_file quest/script/Planted.cpp '#include "platform/time/Time.h"' \
  '^quest/script/Planted\.cpp:1: sq_quest_script includes .* of sq_platform_time without linking it'
# Headers of the outside libraries only the platform layer wraps.
planted_file world/Planted.cpp '#include <SDL.h>' '^world/Planted\.cpp:1: includes SDL'
planted_file packages/Planted.cpp '#include <zlib.h>' '^packages/Planted\.cpp:1: includes zlib'
planted_file render/Planted.cpp '#include <jpeglib.h>' '^render/Planted\.cpp:1: includes libjpeg'
planted_file audio/Planted.cpp '#include <AL/al.h>' '^audio/Planted\.cpp:1: includes OpenAL'
planted_file ui/Planted.cpp '#include FT_FREETYPE_H' '^ui/Planted\.cpp:1: includes FreeType'
planted_file app/Planted.cpp '#include <epoxy/gl.h>' '^app/Planted\.cpp:1: includes OpenGL'
# A folder no library holds.
planted_file newfolder/Planted.cpp '// nothing' '^.*/newfolder: no library holds this folder'

# A link nothing includes, a link cycle, an outside library linked above the platform.
planted_graph 's/^(sq_collision\|[^|]*\|)/\1sq_multiplayer /' '^sq_collision links sq_multiplayer but none of its files'
planted_graph 's/^(sq_core\|[^|]*\|)/\1sq_app /' '^link cycle: .*sq_core.*sq_app'
planted_graph 's/^(sq_world\|[^|]*\|)/\1ZLIB::ZLIB /' '^sq_world links ZLIB::ZLIB: only the platform libraries'

[ "$failures" -eq 0 ] || exit 1
echo ok
