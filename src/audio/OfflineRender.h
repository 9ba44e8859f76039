// Sounds of the game folder played through the game's own sound manager on
// OpenAL Soft's loopback device and rendered to 44.1 kHz stereo samples:
// what a listener at the camera hears, without a sound card. For the sound
// tool and the sound tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "audio/AudioServices.h"
#include "core/MathTypes.h"

struct OfflineSound {
  std::string name;  // under Sounds\ (footsteps "Steps\...")
  Vec3 position;
  float minDistance = 2, maxDistance = 100;
  bool frequencyControl = false;  // the clock's velocity sets its pitch
  bool flat = false;              // an interface sound at the listener
  bool loop = false;
  float startSeconds = 0;
};

// Music through the game's own stream player, its slots stepped in time
// with the mixed blocks. Either the music manager chooses, as on a screen of
// the frame mode (0: the menus), with the sound generator seeded; or one
// track plays from a second on, looping as a track nobody stops does.
struct OfflineMusic {
  int frameMode = -1;  // -1: no music manager
  std::uint32_t seed = 1;
  std::string track;  // a game path ("MP3\\Menu1.mp3")
  float fromSeconds = 0;
};

struct OfflineScene {
  Vec3 camera{0, 0, 0}, front{0, 0, 1}, up{0, 1, 0};
  float velocity = 1;  // the game clock's time scale
  // The length rendered; 0: until every sound has ended (at most 60 s).
  float seconds = 0;
  std::vector<OfflineSound> sounds;
  OfflineMusic music;
};

// What the sound code hears of the game during the render: the tactical
// screen, running, with the scene's camera and clock. The tool or test that
// renders installs it (SetAudioServices) around RenderOffline.
class OfflineSceneServices : public AudioServices {
 public:
  explicit OfflineSceneServices(const OfflineScene& scene) : scene_(scene) {}
  const OfflineScene& Scene() const { return scene_; }
  ScreenId HudState() override { return ScreenId::MainHud; }
  FrameMode GameFrameMode() override;
  bool ClockVelocity(float* velocity) override;
  bool Camera(Vec3* position, Vec3* front, Vec3* up) override;

 private:
  const OfflineScene& scene_;
};

constexpr int kOfflineRate = 44100;
constexpr int kOfflineBlock = 1024;  // frames mixed between two sound steps

// Renders the scene in the current folder (a game folder): interleaved
// stereo, whole blocks. False with a reason when no loopback device opens, a
// sound or the track cannot be played, the stream worker runs, or the
// scene's services (above) are not the ones installed; a device already open
// is refused too.
bool RenderOffline(const OfflineScene& scene, std::vector<std::int16_t>& stereo, std::string* why = nullptr);

// The bytes of a 16-bit PCM wave file of interleaved stereo samples.
std::vector<std::uint8_t> StereoWaveBytes(const std::vector<std::int16_t>& stereo, int rate = kOfflineRate);
