/*
 * Renders a scene to samples by running the sound manager, and for music the stream player,
 * against a loopback device, one block of 1024 frames at a time. RenderOffline takes over the
 * global configuration and the music player pointer while it works and puts both back before it
 * returns. Within a block the order is fixed: start the sounds that are due, step the music, tick
 * the manager, then mix. OfflineSceneServices answers the sound code's questions about camera and
 * clock from the same scene.
 */
#include "audio/OfflineRender.h"

#include <algorithm>
#include <memory>

#include "audio/AudioServices.h"
#include "audio/MusicManager.h"
#include "audio/MusicStreamPlayer.h"
#include "audio/SoundManager.h"
#include "audio/SoundObject.h"
#include "audio/SoundTables.h"
#include "core/Options.h"
#include "game/GameModes.h"
#include "platform/sound/Sound.h"
#include "platform/sound/Wave.h"
#include "platform/stream/Stream.h"

// A scene without a music manager holds -1, which is raised to 0 here.
FrameMode OfflineSceneServices::GameFrameMode() { return FrameMode(std::max(0, scene_.music.frameMode)); }

bool OfflineSceneServices::ClockVelocity(float* v) {
  *v = scene_.velocity;
  return true;
}

bool OfflineSceneServices::Camera(Vec3* position, Vec3* front, Vec3* up) {
  *position = scene_.camera;
  *front = scene_.front;
  *up = scene_.up;
  return true;
}

bool RenderOffline(const OfflineScene& scene, std::vector<std::int16_t>& stereo, std::string* why) {
  stereo.clear();
  const auto* services = dynamic_cast<const OfflineSceneServices*>(&GetAudioServices());
  // Compared by address: an equal copy of the scene does not pass.
  if (!services || &services->Scene() != &scene) {
    if (why) *why = "the scene's view of the game is not installed";
    return false;
  }
  if (plat::sound::IsDeviceOpen()) {
    if (why) *why = "a sound device is already open";
    return false;
  }
  const bool music = scene.music.frameMode >= 0 || !scene.music.track.empty();
  // Written as a negation so that a NaN length is refused too.
  if (music && !(scene.seconds > 0)) {
    if (why) *why = "music plays on: the render needs a length";
    return false;
  }
  // The slots are stepped here, in time with the blocks, not by the clock.
  if (music && plat::stream::WorkerRunning()) {
    if (why) *why = "the stream worker runs";
    return false;
  }
  if (!plat::sound::OpenDevice(plat::sound::DeviceKind::Loopback, why)) return false;
  // From here every path runs down to the restore at the end. A return added in between would
  // leave these settings in force and the device open.
  const Config saved = gConfig;
  gConfig.FXSoundEnable = 1;
  gConfig.AmbientSoundEnable = 1;
  gConfig.FXSoundVolume = 0;
  gConfig.AmbientSoundVolume = 0;
  gConfig.MusicEnable = 1;
  gConfig.MusicVolume = 0;
  MusicStreamPlayer* const gamePlayer = gMusicStreamPlayer;
  SoundCache::Init();
  bool ok = true;
  {
    auto manager = std::make_unique<SoundManager>();
    std::vector<SoundHandle> handles(scene.sounds.size());
    std::vector<bool> started(scene.sounds.size(), false);
    const int maxBlocks = int(60.0f * kOfflineRate / kOfflineBlock);
    // Rounded up to whole blocks: 1 second gives (44100 + 1023) / 1024 = 44 blocks, or 45056
    // frames. The cap of 60 seconds is rounded down, to 2583 blocks.
    const int blocks = scene.seconds > 0
                           ? std::min(maxBlocks, int(scene.seconds * kOfflineRate + kOfflineBlock - 1) / kOfflineBlock)
                           : maxBlocks;
    std::vector<std::int16_t> block(std::size_t(kOfflineBlock) * 2);
    // Slots whose file ended in a step, told to the player after it (the
    // game hears of them through its window queue).
    std::vector<int> ended;
    std::unique_ptr<MusicStreamPlayer> player;
    std::unique_ptr<MusicManager> chooser;
    if (music) {
      player = std::make_unique<MusicStreamPlayer>([&ended](int slot) { ended.push_back(slot); });
      gMusicStreamPlayer = player.get();
      if (scene.music.frameMode >= 0) {
        // Seeded before the chooser exists, so that draws made while it is constructed follow the
        // seed as well.
        SeedSoundRandom(scene.music.seed);
        chooser = std::make_unique<MusicManager>();
        player->onTrackEnding = [&chooser] { chooser->OnTrackEnding(); };
      } else {
        StreamTrack t = StreamTrack::Fresh();
        t.path = scene.music.track;
        t.fade = false;
        // Counted in ten-millionths of a second: 2.5 becomes 25000000. A negative start becomes 0.
        t.position = std::int64_t(double(std::max(0.0f, scene.music.fromSeconds)) * 10000000.0);
        if (player->Play(t) != 0 || player->SlotState(player->CurrentIndex()) != ssPlaying) {
          if (why) *why = scene.music.track + " cannot be played";
          ok = false;
        }
      }
    }
    const float step = float(kOfflineBlock) / kOfflineRate;
    for (int b = 0; b < blocks && ok; ++b) {
      // Computed from the block number, so rounding errors do not add up. Sounds start on block
      // edges: one due at 0.05 s misses block 2 (0.046) and starts with block 3 (0.070).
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
        // A failure does not leave the loop at once: the current block is still mixed, so the
        // output can hold samples when the result is false.
        if (!manager->IsValid(handles[i])) {
          if (why) *why = "Sounds\\" + s.name + " cannot be played";
          ok = false;
        }
      }
      if (chooser) chooser->Tick(step);
      if (player) {
        player->Tick(step);
        plat::stream::StepSlotsNow();
        for (int slot : ended) player->OnGraphEvent(slot);
        ended.clear();
      }
      // The step sets pitch and listener before the block is mixed.
      manager->Tick(0.0f, step);
      // Without a set length the render ends once no sound waits for its start and the tick above
      // has removed the last node. A looping sound therefore runs to the cap.
      if (scene.seconds <= 0 && !pending && b > 0) {
        bool playing = false;
        for (int g = 0; g < kSoundGroups; ++g) playing = playing || manager->PlayingCount(g) > 0;
        if (!playing) break;
      }
      plat::sound::RenderLoopback(block.data(), kOfflineBlock);
      stereo.insert(stereo.end(), block.begin(), block.end());
    }
    // The manager frees its remaining sounds when destroyed, so it must go before the cache and
    // the device below.
    chooser.reset();
    player.reset();
    gMusicStreamPlayer = gamePlayer;
    manager.reset();
  }
  SoundCache::Free();
  plat::sound::CloseDevice();
  gConfig = saved;
  return ok;
}

// The vector counts both channels: one second at 44100 Hz is 88200 values.
std::vector<std::uint8_t> StereoWaveBytes(const std::vector<std::int16_t>& stereo, int rate) {
  return plat::sound::PcmWaveBytes(stereo, 2, std::uint32_t(rate));
}
