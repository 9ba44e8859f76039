/*
 * Wave files are read once into a cache keyed by path, and each playing sound is a SoundObject
 * holding its own voice made from the cached wave. PlaySoundAt builds such an object and hands it
 * to SoundObject::Start, which wraps it in an effect item; from then on the effect list steps it,
 * moves it and frees it through the item's callbacks. Start takes ownership whatever the outcome,
 * so the pointer given to it must not be used after a null result. The listener is shared by all
 * sounds and is set from the camera.
 */
#include "audio/SoundObject.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "audio/AudioServices.h"
#include "core/Log.h"
#include "core/Options.h"
#include "effects/EffectManager.h"
#include "game/GameModes.h"
#include "packages/Package.h"
#include "platform/fs/FileSystem.h"

namespace {

struct CacheEntry {
  std::unique_ptr<plat::sound::WaveBuffer> wave;  // null: the file was refused
};
std::unordered_map<std::string, CacheEntry> gCache;

// "No voice free" is logged at most once a second, however often it happens.
void NoteNoVoice() {
  using Clock = std::chrono::steady_clock;
  // The clock's zero value means that nothing has been logged yet, so the first refusal is logged
  // at once. Refusals are counted before the time test, so the logged total includes those that
  // passed in silence.
  static Clock::time_point last;
  static long refused = 0;
  ++refused;
  const Clock::time_point now = Clock::now();
  if (last.time_since_epoch().count() != 0 && now - last < std::chrono::seconds(1)) return;
  last = now;
  LogMessage(4, "Sound: all %d voices in use; %ld sound(s) refused so far", plat::sound::kMaxVoices, refused);
}

// The range is tested before the cast because converting NaN or a float too large for int is
// undefined. Between the limits the fraction is cut toward zero: -600.7 gives -600.
int ClampVolumeToInt(float v) {
  if (!(v >= -10000.0f)) return -10000;  // NaN too
  if (v >= 0.0f) return 0;
  return int(v);
}

}  // namespace

int FxSoundVolume() { return ClampVolumeToInt(gConfig.FXSoundVolume); }
int AmbientSoundVolume() { return ClampVolumeToInt(gConfig.AmbientSoundVolume); }

namespace SoundCache {

void Init() {
  OpenSoundPackages();
  gCache.clear();
}

void Free() {
  gCache.clear();
  CloseSoundPackages();
}

const plat::sound::WaveBuffer* Find(const std::string& path) {
  auto it = gCache.find(path);
  return it == gCache.end() ? nullptr : it->second.wave.get();
}

// A refused file gets an entry too, with a null wave, so it is read and logged once and later
// calls return null from the map. The returned pointer belongs to the cache and ends with Init or
// Free.
const plat::sound::WaveBuffer* Load(const std::string& path) {
  auto it = gCache.find(path);
  if (it != gCache.end()) return it->second.wave.get();
  CacheEntry entry;
  // A pack member (or the placeholder of a missing sound) comes in memory;
  // a loose file is read from the disk.
  PackageFile file = OpenResourceOrReplace(path);
  // The bytes to parse lie either in the package file or in this vector, so both must live until
  // FromBytes has returned; the package file is released only after that.
  std::vector<std::uint8_t> loose;
  const std::uint8_t* bytes = file.Data();
  std::size_t size = file.Size();
  bool readable = file.Found();
  if (!readable && plat::fs::ReadWhole(path, loose)) {
    bytes = loose.data();
    size = loose.size();
    readable = true;
  }
  if (!readable) {
    LogMessage(4, "Sound %s: could not be read", path.c_str());
  } else {
    std::string why;
    entry.wave = plat::sound::WaveBuffer::FromBytes(bytes, size, &why);
    if (!entry.wave) LogMessage(4, "Sound %s: not a playable wave (%s)", path.c_str(), why.c_str());
  }
  file.Release();
  return gCache.emplace(path, std::move(entry)).first->second.wave.get();
}

std::unique_ptr<plat::sound::Voice> CreateSound(const std::string& path, const plat::sound::WaveBuffer** wave,
                                                bool is3D, bool /*frequencyControl*/) {
  // The wave is handed out before any failure return, which lets SoundObject::Create learn the
  // base frequency even when no voice could be made.
  const plat::sound::WaveBuffer* w = Load(path);
  if (wave) *wave = w;
  if (!w) return nullptr;
  plat::sound::VoiceRefusal why = plat::sound::VoiceRefusal::None;
  std::unique_ptr<plat::sound::Voice> v = plat::sound::Voice::Create(*w, is3D, &why);
  if (!v && why == plat::sound::VoiceRefusal::NoneFree) NoteNoVoice();
  return v;
}

int Count() { return int(gCache.size()); }

// The deviation is the root of the mean square less the squared mean. Chains of 0, 2, 1 and 1 give
// a sum of 4 and squares of 6, so the mean is 1, the variance 6/4 - 1 = 0.5 and the deviation
// about 0.71. Rounding can push a zero variance just below zero, hence the test before the root.
Statistics Gather() {
  Statistics st;
  st.entries = int(gCache.size());
  st.buckets = int(gCache.bucket_count());
  double sum = 0, squares = 0;
  for (std::size_t b = 0; b < gCache.bucket_count(); ++b) {
    const double n = double(gCache.bucket_size(b));
    sum += n;
    squares += n * n;
  }
  if (st.buckets > 0) {
    st.meanChain = sum / st.buckets;
    const double variance = squares / st.buckets - st.meanChain * st.meanChain;
    st.chainDeviation = variance > 0 ? std::sqrt(variance) : 0;
  }
  return st;
}

void ForEach(void (*visit)(const std::string& path, const plat::sound::WaveBuffer* wave, void* user), void* user) {
  for (const auto& [path, entry] : gCache) visit(path, entry.wave.get(), user);
}

}  // namespace SoundCache

SoundObject* SoundObject::Create(const std::string& path, bool is3D, bool frequencyControl) {
  auto* s = new SoundObject;
  const plat::sound::WaveBuffer* wave = nullptr;
  s->buffer = SoundCache::CreateSound(path, &wave, is3D, frequencyControl);
  if (wave) s->baseFrequency = wave->Format().samplesPerSec;
  s->is3D = is3D;
  s->frequencyControl = frequencyControl;
  return s;
}

void SoundObject::SetFrequency(std::uint32_t hz) {
  if (!buffer || !frequencyControl) return;
  buffer->SetFrequency(std::clamp<std::uint32_t>(hz, 100, 100000));
}

void SoundObject::SetPosition(const Vec3& p) {
  if (!is3D) return;
  position = p;
  if (buffer) {
    const float at[3] = {p.x, p.y, p.z};
    buffer->SetPosition(at);
  }
}

bool SoundObject::Step(SoundObject* s, float /*dt*/) {
  if (!s->buffer) return true;
  // Returning false reports the end of the sound. A loop is not asked whether it still plays, so
  // it lasts until something else frees it.
  if (!(s->playFlags & kSoundLoop) && !s->buffer->IsPlaying()) return false;
  AudioServices& services = GetAudioServices();
  // A 22050 Hz wave at velocity 0.5 is set to 11025 Hz; at velocity 0 SetFrequency raises the
  // result to its floor of 100 Hz. Outside the main HUD the last frequency set stays in force.
  float velocity = 1.0f;
  // Slow motion lowers the pitch of what plays in the level.
  if (services.HudState() == ScreenId::MainHud && services.ClockVelocity(&velocity))
    s->SetFrequency(std::uint32_t(std::max(0.0f, float(s->baseFrequency) * velocity)));
  // A sound that follows the listener is placed one front vector ahead of the camera here, since
  // UpdateListener skips such sounds.
  if (s->is3D && s->followsListener) {
    Vec3 at, front, up;
    if (services.Camera(&at, &front, &up)) s->SetPosition(at + front);
  }
  if (s->is3D) UpdateListener(s, true);
  return true;
}

void SoundObject::Free(SoundObject* s) {
  if (!s) return;
  if (s->buffer) s->buffer->Stop();
  delete s;
}

void UpdateListenerFromCamera() {
  Vec3 at, front, up;
  if (!GetAudioServices().Camera(&at, &front, &up)) return;
  const float p[3] = {at.x, at.y, at.z}, f[3] = {front.x, front.y, front.z}, t[3] = {up.x, up.y, up.z};
  plat::sound::SetListener(p, f, t);
}

void UpdateListener(SoundObject* s, bool moveSound) {
  if (!s || !s->is3D || s->followsListener) return;
  if (moveSound && s->buffer) {
    const float at[3] = {s->position.x, s->position.y, s->position.z};
    s->buffer->SetPosition(at);
  }
  // Within the frame's batch of deferred settings only the last listener
  // setting counts, so setting it per sound costs a store, not a mix.
  UpdateListenerFromCamera();
}

// The wave is loaded through the cache, so a later play of the same name finds it ready. 88200
// data bytes at 44100 bytes per second give 2 seconds.
float GetSoundLength(const char* name) {
  if (!name) return 0.0f;
  const plat::sound::WaveBuffer* w = SoundCache::Load(std::string("Sounds\\") + name);
  if (!w || w->Format().avgBytesPerSec == 0) return 0.0f;
  return float(w->DataBytes()) / float(w->Format().avgBytesPerSec);
}

EffItem* SoundObject::Start(SoundObject* s, bool useAmbientVolume) {
  if (!s) return nullptr;
  if (GetAudioServices().IsLevelChanging() || !s->buffer) {
    Free(s);
    return nullptr;
  }
  // Distances and position reach the voice before Play, so the sound does not begin at a wrong
  // place. An unset maximum distance of 0 becomes 6.
  if (s->is3D && !s->followsListener) {
    const float at[3] = {s->position.x, s->position.y, s->position.z};
    s->buffer->SetDistances(1.0f, std::max(s->maxDistance, 6.0f));
    s->buffer->SetPosition(at);
    UpdateListener(s, false);
  }
  if (!gEffectManager) {
    Free(s);
    return nullptr;
  }
  // The effect list steps, re-orients, moves and at last frees it.
  auto* item = new EffItem(etSound, s);
  item->onFree = [](void* data, int) { Free(static_cast<SoundObject*>(data)); };
  item->onStep = [](void* data, float dt) { return Step(static_cast<SoundObject*>(data), dt); };
  item->onUpdate = [](void* data, const void*, int move) {
    UpdateListener(static_cast<SoundObject*>(data), move != 0);
  };
  item->onSetPosition = [](void* data, Vec3* point) {
    if (point) static_cast<SoundObject*>(data)->SetPosition(*point);
  };
  item->LinkInto(0);
  // The volume is set before Play, so no part of the sound is heard at another level.
  s->buffer->SetVolume(!s->is3D || useAmbientVolume ? AmbientSoundVolume() : FxSoundVolume());
  s->buffer->Play(s->playFlags & kSoundLoop);
  return item;
}

EffItem* PlaySoundAt(const char* name, const Vec3& position, float distance, float noiseRadius, WorldObject* owner) {
  if (!name || !*name) return nullptr;
  if (owner) MakeNoise(owner, position, noiseRadius);
  if (!gConfig.FXSoundEnable) return nullptr;
  SoundObject* s = SoundObject::Create(std::string("Sounds\\") + name, true, false);
  // Create never returns null, so the fields can be filled without a test; Start passes the
  // position to the voice and deals with a missing buffer.
  s->position = position;
  s->minDistance = distance;  // kept, though the start hears from 1 unit on
  return SoundObject::Start(s, false);
}
