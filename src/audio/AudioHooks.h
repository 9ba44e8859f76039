// The sound code's calls into the effects, which are not built yet: a sound
// started by PlaySoundAt lives as an effect item of the effect list, whose
// callbacks free, step, re-orient and move it.
#pragma once
#include "core/HookTable.h"

class EffItem;
class SoundObject;

class AudioHooks : public HookTable {
 public:
  AudioHooks() : HookTable("AudioHooks") {}

  // Makes the sound's effect item (type 5, with SoundObject::Free,
  // SoundObject::Step, UpdateListener and SoundObject::SetPosition as its
  // callbacks) and links it at the head of the running list. Null: no
  // effect list; the sound is freed unplayed.
  SQ_HOOK_R(Effects, EffItem*, StartSoundItem, (SoundObject*), nullptr)
};

// The hooks in use (never null; the do-nothing defaults unless replaced).
AudioHooks& GetAudioHooks();
// Replaces the hooks (null restores the defaults). The caller keeps ownership.
void SetAudioHooks(AudioHooks* hooks);
