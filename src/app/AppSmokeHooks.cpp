// Shells' flight sounds in the running game: a shell's trail keeps a
// looping sound by number.
#include <string>
#include <vector>

#include "app/AppEffectsHooks.h"
#include "audio/SoundManager.h"
#include "audio/SoundObject.h"
#include "audio/SoundTables.h"

// ---- shells' flight sounds ----

namespace {

// Handles by number: the effects keep only the number.
std::vector<SoundHandle>& LoopSounds() {
  static std::vector<SoundHandle> sounds;
  return sounds;
}

// Gives null for a negative number, one past the end or an emptied slot. The pointer is for use at
// once: a later push_back may move the handles.
SoundHandle* LoopSound(int sound) {
  auto& all = LoopSounds();
  return sound >= 0 && sound < int(all.size()) && !all[std::size_t(sound)].IsEmpty() ? &all[std::size_t(sound)]
                                                                                     : nullptr;
}

}  // namespace

int AppEffectsHooks::StartLoopSound(const char* list, const Vec3& at, float nearDistance, float farDistance) {
  if (!gSoundManager || !list) return -1;
  const int event = SoundEventIndex(list);
  // An event number of 0 or less leaves the name empty, and the call ends with -1 like the other
  // failures.
  const std::string name = event > 0 ? PickWeightedSound(EventSoundList(event)) : std::string();
  if (name.empty()) return -1;
  SoundObject* o = gSoundManager->Create3D(name.c_str(), at, nearDistance, farDistance, 0, nullptr, 0, false);
  if (!o) return -1;
  o->playFlags |= kSoundLoop;
  const SoundHandle h = gSoundManager->Start(o, kGroupWorld, true);
  if (h.IsEmpty()) return -1;
  auto& all = LoopSounds();
  // The number given out is the index, so slots are never erased, only filled again. With slot 0
  // playing, 1 ended and 2 playing, the new sound gets 1; with all three playing it gets 3.
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i].IsEmpty() || !gSoundManager->IsValid(all[i])) {
      all[i] = h;
      return int(i);
    }
  all.push_back(h);
  return int(all.size()) - 1;
}

void AppEffectsHooks::MoveLoopSound(int sound, const Vec3& at) {
  if (SoundHandle* h = LoopSound(sound); h && gSoundManager) gSoundManager->SetHandlePosition(*h, at);
}

void AppEffectsHooks::StopLoopSound(int sound) {
  SoundHandle* h = LoopSound(sound);
  // The slot is emptied below even when there is no sound manager, so a second stop of the same
  // number ends here until the slot is reused.
  if (!h) return;
  if (gSoundManager) gSoundManager->StopHandle(*h);
  *h = SoundHandle{};
}
