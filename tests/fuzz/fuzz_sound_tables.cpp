// "INI\Sounds" on any bytes: the sound tables come from the game folder.
#include <cstddef>
#include <cstdint>

#include "audio/SoundTables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ReadSoundTables(data, size);
  for (int row = 0; row < kFootstepRows; ++row)
    for (int m = -1; m <= kMaterialCount; ++m)
      if (const FootstepEntry* e = FootstepEntryFor(row, m); e && !e->folder.empty() && e->count < 1) __builtin_trap();
  for (int e = 0; e < kSoundEvents; ++e) (void)PickWeightedSound(EventSoundList(e));
  for (int row = 0; row < kCollisionRows; ++row) (void)CollisionSoundName(row, 1);
  FreeSoundTables();
  return 0;
}
