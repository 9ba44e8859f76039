#include "audio/OfflineRender.h"

#include <algorithm>
#include <memory>

#include "audio/AudioServices.h"
#include "audio/SoundManager.h"
#include "audio/SoundObject.h"
#include "core/Options.h"
#include "platform/sound/Sound.h"
#include "platform/sound/Wave.h"

namespace {

// The tactical screen, running, with the scene's camera and clock.
class SceneServices : public AudioServices {
 public:
  explicit SceneServices(const OfflineScene& s) : scene_(s) {}
  int HudState() override { return 0; }
  bool ClockVelocity(float* v) override {
    *v = scene_.velocity;
    return true;
  }
  bool Camera(Vec3* position, Vec3* front, Vec3* up) override {
    *position = scene_.camera;
    *front = scene_.front;
    *up = scene_.up;
    return true;
  }

 private:
  const OfflineScene& scene_;
};

}  // namespace

bool RenderOffline(const OfflineScene& scene, std::vector<std::int16_t>& stereo, std::string* why) {
  stereo.clear();
  if (plat::sound::IsDeviceOpen()) {
    if (why) *why = "a sound device is already open";
    return false;
  }
  if (!plat::sound::OpenDevice(plat::sound::DeviceKind::Loopback, why)) return false;
  AudioServices& before = GetAudioServices();
  SceneServices services(scene);
  SetAudioServices(&services);
  const Config saved = gConfig;
  gConfig.FXSoundEnable = 1;
  gConfig.AmbientSoundEnable = 1;
  gConfig.FXSoundVolume = 0;
  gConfig.AmbientSoundVolume = 0;
  SoundCache::Init();
  bool ok = true;
  {
    auto manager = std::make_unique<SoundManager>();
    std::vector<SoundHandle> handles(scene.sounds.size());
    std::vector<bool> started(scene.sounds.size(), false);
    const int maxBlocks = int(60.0f * kOfflineRate / kOfflineBlock);
    const int blocks = scene.seconds > 0
                           ? std::min(maxBlocks, int(scene.seconds * kOfflineRate + kOfflineBlock - 1) / kOfflineBlock)
                           : maxBlocks;
    std::vector<std::int16_t> block(std::size_t(kOfflineBlock) * 2);
    for (int b = 0; b < blocks && ok; ++b) {
      const float now = float(b) * kOfflineBlock / kOfflineRate;
      bool pending = false;
      for (std::size_t i = 0; i < scene.sounds.size(); ++i) {
        const OfflineSound& s = scene.sounds[i];
        if (started[i]) continue;
        if (s.startSeconds > now) {
          pending = true;
          continue;
        }
        started[i] = true;
        handles[i] = s.flat ? manager->PlayAmbient(s.name.c_str(), s.loop)
                            : manager->PlayAt(s.name.c_str(), s.position, s.minDistance, s.maxDistance, 0, nullptr, 0,
                                              s.frequencyControl, false);
        if (!manager->IsValid(handles[i])) {
          if (why) *why = "Sounds\\" + s.name + " cannot be played";
          ok = false;
        }
      }
      // The step sets pitch and listener before the block is mixed.
      manager->Tick(0.0f, float(kOfflineBlock) / kOfflineRate);
      if (scene.seconds <= 0 && !pending && b > 0) {
        bool playing = false;
        for (int g = 0; g < kSoundGroups; ++g) playing = playing || manager->PlayingCount(g) > 0;
        if (!playing) break;
      }
      plat::sound::RenderLoopback(block.data(), kOfflineBlock);
      stereo.insert(stereo.end(), block.begin(), block.end());
    }
    manager.reset();
  }
  SoundCache::Free();
  plat::sound::CloseDevice();
  gConfig = saved;
  SetAudioServices(&before);
  return ok;
}

std::vector<std::uint8_t> StereoWaveBytes(const std::vector<std::int16_t>& stereo, int rate) {
  return plat::sound::PcmWaveBytes(stereo, 2, std::uint32_t(rate));
}
