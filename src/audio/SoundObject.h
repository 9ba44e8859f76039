// Sound effects: the cache of wave files under "Sounds\" (each read once and
// held by the device once, shared by every sound made from it) and the
// sound object, one playing copy with its position, distances and flags.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "core/MathTypes.h"
#include "platform/sound/Sound.h"

namespace SoundCache {
// Opens the sound packages and starts an empty cache.
void Init();
// Frees every cached wave and closes the sound packages.
void Free();
// The cached wave of a full path ("Sounds\..."), case-sensitive; null when
// not cached or unreadable.
const plat::sound::WaveBuffer* Find(const std::string& path);
// The wave of a path, read through the packages on first use (a missing file
// becomes the placeholder sound; a damaged one is logged once and stays
// unplayable). Null when it cannot be read.
const plat::sound::WaveBuffer* Load(const std::string& path);
// A new voice of the path's wave; null when the wave cannot be read or the
// device makes no voice (no device, or every voice in use: logged at most
// once a second). `wave` gets the wave either way.
std::unique_ptr<plat::sound::Voice> CreateSound(const std::string& path, const plat::sound::WaveBuffer** wave,
                                                bool is3D, bool frequencyControl);
// Waves read so far (loaded or refused).
int Count();
// The cache table's use: entries, buckets, and the mean and standard
// deviation of the chain lengths (console "Pool Sound").
struct Statistics {
  int entries = 0, buckets = 0;
  double meanChain = 0, chainDeviation = 0;
};
Statistics Gather();
// Every path read so far with its wave (null: refused), in no set order.
void ForEach(void (*visit)(const std::string& path, const plat::sound::WaveBuffer* wave, void* user), void* user);
}  // namespace SoundCache

// Volumes of the options (hundredths of a decibel), clamped to -10000..0.
int FxSoundVolume();
int AmbientSoundVolume();

struct EffItem;
class WorldObject;

class SoundObject {
 public:
  // A new object of the path; its buffer is null when the file could not be
  // loaded or no voice was free, but the object is returned all the same.
  static SoundObject* Create(const std::string& path, bool is3D, bool frequencyControl);

  // Starts the sound as an effect item of the effect list: a 3D sound hears
  // from 1 unit on up to its maximum distance, at least 6; the volume is
  // the ambient one for flat sounds or when asked, else the effects' one.
  // Null (and the object freed) during a level change, without a buffer or
  // without an effect manager.
  static EffItem* Start(SoundObject* sound, bool useAmbientVolume);

  // The four callbacks of a sound's effect item.
  // Step: false when the sound ended (a sound without a buffer never ends).
  static bool Step(SoundObject* sound, float dt);
  // Stops and deletes the buffer and the object.
  static void Free(SoundObject* sound);
  // Frequency (with frequency control only), clamped to 100..100000 Hz.
  void SetFrequency(std::uint32_t hz);
  // 3D sounds only: stored and set on the buffer at once.
  void SetPosition(const Vec3& position);

  std::unique_ptr<plat::sound::Voice> buffer;
  Vec3 position;
  float minDistance = 0, maxDistance = 0;
  bool followsListener = false;
  bool is3D = false;
  std::uint32_t baseFrequency = 0;
  std::uint32_t playFlags = 0;  // bit 0: loop
  bool frequencyControl = false;
};

constexpr std::uint32_t kSoundLoop = 1;

// For a 3D sound that does not follow the listener: optionally moves its
// buffer to its stored position; then puts the listener on the camera.
void UpdateListener(SoundObject* sound, bool moveSound);
// Puts the listener on the camera (when there is one).
void UpdateListenerFromCamera();

// Plays "Sounds\" + name at a point through the effect list. An owner's
// noise is heard first, even with sound effects off. Null for an empty name,
// with sound effects off, or when the sound does not start.
EffItem* PlaySoundAt(const char* name, const Vec3& position, float distance, float noiseRadius, WorldObject* owner);

// The sides hear an owner's noise (the AI's and the player's ears); a
// hostile actor the player's side does not see and hears gets a marker
// (audio/Noise.h).
void MakeNoise(WorldObject* owner, const Vec3& position, float noiseRadius);

// "Sounds\" + name: its data size over its average bytes per second; 0 when
// it cannot be read or the rate is 0. Makes no voice.
float GetSoundLength(const char* name);
