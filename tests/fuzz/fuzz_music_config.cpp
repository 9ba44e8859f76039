// "INI\MusicManager.ini" on any bytes, then a few events and frames over
// what was read (no stream player: the choices run, nothing plays).
#include <cstddef>
#include <cstdint>

#include "audio/MusicManager.h"
#include "audio/SoundTables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MusicManager m;
  m.ReadConfig(data, size);
  for (int s = 0; s < kMusicSections; ++s) {
    const MusicSection* section = m.Section(s);
    if (!section) continue;
    if (section->entries.empty() || section->entries.size() > std::size_t(kMaxMusicEntries) ||
        section->weights.size() != section->entries.size())
      __builtin_trap();
  }
  SeedSoundRandom(size);
  for (int e : {meChangeGameState, meEnterSector, meEnemyEncountered, meUnderFire, meFireStopped, meGameOver})
    m.PostEvent(e);
  for (int frame = 0; frame < 40; ++frame) m.Tick(0.5f);
  m.OnTrackEnding();
  return 0;
}
