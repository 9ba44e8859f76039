#include "audio/AudioServices.h"

namespace {
AudioServices gDefaults;
AudioServices* gServices = &gDefaults;
}  // namespace

AudioServices& GetAudioServices() { return *gServices; }
void SetAudioServices(AudioServices* services) { gServices = services ? services : &gDefaults; }
