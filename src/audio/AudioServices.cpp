/*
 * Holds the pointer to the audio services in use, which starts at a built-in default object and
 * falls back to it on null.
 */
#include "audio/AudioServices.h"

#include "core/Log.h"

namespace {
AudioServices gDefaults;
AudioServices* gServices = &gDefaults;
}  // namespace

AudioServices& GetAudioServices() { return *gServices; }
void SetAudioServices(AudioServices* services) { gServices = services ? services : &gDefaults; }

void AudioServices::NotifyNoise(ZMonster*, float) {
  static bool said = false;
  if (!said) LogMessage(3, "NotifyNoise: the tactical AI is not built yet; its sides hear no noise");
  said = true;
}
