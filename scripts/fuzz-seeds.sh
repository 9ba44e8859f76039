#!/usr/bin/env bash
# Regenerates the fuzz targets' seed corpora (tests/fuzz/corpus/<target>/)
# from the game's own writers and a freshly built demo folder.
#   scripts/fuzz-seeds.sh [TARGET]
# Targets that read against test fixtures (items, actor senses) write their
# own seeds when run with SQ_WRITE_SEEDS; they need the fuzz build
# (cmake --preset fuzz && cmake --build --preset fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build --preset default --target sqtool >/dev/null
scripts/build-game-folder.sh build >/dev/null
own="fuzz_item_block fuzz_item_spec fuzz_item_files fuzz_seeme_info fuzz_last_look_at_me fuzz_seen_messages fuzz_actor_messages fuzz_pockets_ini fuzz_pocket_sets fuzz_item_net fuzz_shot_payload fuzz_action_queue fuzz_effects_section fuzz_effect_messages fuzz_action_messages fuzz_throw_record fuzz_combat_messages fuzz_camera_save fuzz_camera_path fuzz_item_use fuzz_placed_mine fuzz_item_messages fuzz_economy_ini fuzz_economy_save fuzz_bulletmaps fuzz_action_net fuzz_recording fuzz_recording_camera"
if [ $# -eq 0 ] || [[ " $own " != *" $1 "* ]]; then build/bin/sqtool seeds tests/fuzz/corpus build/game "$@"; fi
for t in $own; do
  if [ $# -gt 0 ] && [ "$1" != "$t" ]; then continue; fi
  if [ -x "build-fuzz/bin/$t" ]; then
    SQ_WRITE_SEEDS="$PWD/tests/fuzz/corpus" "build-fuzz/bin/$t" -runs=1 | grep "seeds in"
  else
    echo "$t: not built (the fuzz preset); its seeds are left as they are"
  fi
done
