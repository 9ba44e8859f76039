#include "audio/AudioServices.h"

namespace {
AudioServices gDefaults;
AudioServices* gServices = &gDefaults;
}  // namespace

AudioServices& GetAudioServices() { return *gServices; }
void SetAudioServices(AudioServices* services) { gServices = services ? services : &gDefaults; }

#include "audio/AudioHooks.h"

AudioHooks& GetAudioHooks() { return HookSlot<AudioHooks>::Get(); }
void SetAudioHooks(AudioHooks* hooks) { HookSlot<AudioHooks>::Set(hooks); }
