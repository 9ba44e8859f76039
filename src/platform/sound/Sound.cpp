/*
 * Plays waves through OpenAL, on the default device or on a loopback device that renders only when
 * asked. OpenDevice fills the one global state, which the wave buffers and voices consult and in
 * which they count themselves. A wave is parsed and uploaded to an OpenAL buffer, and a voice is a
 * source attached to that buffer. Positions and directions pass through Mirror on their way to
 * OpenAL. Nothing here locks the state, so callers on several threads must take turns.
 */
#include "platform/sound/Sound.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace plat::sound {
namespace {

struct DeviceState {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  bool loopback = false;
  bool spatialize = false;  // AL_SOFT_source_spatialize
  LPALCRENDERSAMPLESSOFT render = nullptr;
  // Both stay null when the extension is absent; updates then take effect one by one.
  LPALDEFERUPDATESSOFT defer = nullptr;
  LPALPROCESSUPDATESSOFT process = nullptr;
  int deferDepth = 0;
  int voices = 0;
  int buffers = 0;
};
DeviceState g;

// Turns left-handed coordinates into OpenAL's right-handed ones by flipping z: (1, 2, 3) becomes
// (1, 2, -3).
void Mirror(const float in[3], ALfloat out[3]) {
  out[0] = in[0];
  out[1] = in[1];
  out[2] = -in[2];
}

}  // namespace

// The volume is in hundredths of a decibel: -2000 is 20 dB down and gives 0.1, -600 gives about
// 0.5. At -10000 and below the sound is fully silent.
float GainOf(int v) {
  if (v <= -10000) return 0.0f;
  if (v >= 0) return 1.0f;
  return std::pow(10.0f, float(v) / 2000.0f);
}

bool OpenDevice(DeviceKind kind, std::string* why) {
  // A device that is already open is kept, whichever kind is asked for now.
  if (g.device) return true;
  auto fail = [why](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  std::vector<ALCint> attrs = {ALC_FREQUENCY, 44100, ALC_MONO_SOURCES, kMaxVoices, ALC_STEREO_SOURCES, 0};
  ALCdevice* device = nullptr;
  LPALCRENDERSAMPLESSOFT render = nullptr;
  if (kind == DeviceKind::Loopback) {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return fail("no ALC_SOFT_loopback");
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!open || !render) return fail("no loopback entry points");
    device = open(nullptr);
    if (!device) return fail("the loopback device did not open");
    // Fixed output and no head-related filters: renders repeat exactly.
    attrs.insert(attrs.end(), {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                               ALC_HRTF_SOFT, ALC_FALSE});
  } else {
    device = alcOpenDevice(nullptr);
    if (!device) return fail("no sound device");
  }
  // The attribute pairs end with a zero, so it is added only after the loopback ones.
  attrs.push_back(0);
  ALCcontext* context = alcCreateContext(device, attrs.data());
  if (!context || !alcMakeContextCurrent(context)) {
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    return fail("the sound device refused a stereo 44.1 kHz context");
  }
  // The state is filled only once everything has succeeded; a failed open leaves it closed.
  g = DeviceState{};
  g.device = device;
  g.context = context;
  g.loopback = kind == DeviceKind::Loopback;
  g.render = render;
  // The al queries need a current context, so they come after it is made current.
  g.spatialize = alIsExtensionPresent("AL_SOFT_source_spatialize");
  if (alIsExtensionPresent("AL_SOFT_deferred_updates")) {
    g.defer = reinterpret_cast<LPALDEFERUPDATESSOFT>(alGetProcAddress("alDeferUpdatesSOFT"));
    g.process = reinterpret_cast<LPALPROCESSUPDATESSOFT>(alGetProcAddress("alProcessUpdatesSOFT"));
  }
  // With reference distance 1 and rolloff 1 the gain is 1 / distance: 0.25 at 4. From the maximum
  // distance on it falls no further, so at 100 and beyond it stays 0.01.
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  const ALfloat front[6] = {0, 0, -1, 0, 1, 0};
  alListener3f(AL_POSITION, 0, 0, 0);
  alListenerfv(AL_ORIENTATION, front);
  // Clears any error left by the setup. OpenAL keeps the first error until it is read, so an old
  // one would be blamed on a later call.
  alGetError();
  return true;
}

void CloseDevice() {
  if (!g.device) return;
  // The context must not be current when it is destroyed, and it must go before its device.
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(g.context);
  alcCloseDevice(g.device);
  g = DeviceState{};
}

bool IsDeviceOpen() { return g.device != nullptr; }

std::string DeviceName() {
  if (!g.device) return {};
  const ALCchar* name = alcGetString(g.device, ALC_DEVICE_SPECIFIER);
  return name ? name : "";
}

void RenderLoopback(std::int16_t* stereo, int frames) {
  if (!g.device || !g.loopback || !g.render || frames <= 0) {
    // The caller gets silence rather than stale memory; a frame is two samples, left and right.
    if (stereo && frames > 0) std::fill(stereo, stereo + 2 * frames, std::int16_t(0));
    return;
  }
  g.render(g.device, stereo, frames);
}

void BeginUpdates() {
  if (!g.device) return;
  // Calls may nest: only the outermost pair defers and applies, so an inner EndUpdates does not
  // release a half-made change. The depth is counted even without the extension.
  if (g.deferDepth++ == 0 && g.defer) g.defer();
}

void EndUpdates() {
  // An EndUpdates without its BeginUpdates is ignored, which keeps the depth from going below
  // zero.
  if (!g.device || g.deferDepth == 0) return;
  if (--g.deferDepth == 0 && g.process) g.process();
}

void SetListener(const float position[3], const float front[3], const float top[3]) {
  if (!g.device) return;
  ALfloat p[3], o[6];
  Mirror(position, p);
  Mirror(front, o);
  // OpenAL wants six numbers, the front vector and then the top one, hence the offset of 3.
  Mirror(top, o + 3);
  alListenerfv(AL_POSITION, p);
  alListenerfv(AL_ORIENTATION, o);
}

int VoicesInUse() { return g.voices; }
int WaveBuffersInUse() { return g.buffers; }

// ---- wave buffers ----

std::unique_ptr<WaveBuffer> WaveBuffer::FromBytes(const std::uint8_t* bytes, std::size_t size, std::string* why) {
  WaveData data;
  if (!ParseWave(bytes, size, data, why)) return nullptr;
  std::unique_ptr<WaveBuffer> w(new WaveBuffer);
  w->format_ = data.format;
  w->dataBytes_ = data.samples.size();
  // Without a device, or when the upload below fails, the wave still comes back with its format
  // and size but no buffer. Voice::Create then refuses it as NotOnDevice.
  if (!g.device) return w;
  ALenum format = 0;
  if (data.format.channels == 1)
    format = data.format.bitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
  else
    format = data.format.bitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
  alGetError();
  ALuint id = 0;
  alGenBuffers(1, &id);
  if (alGetError() != AL_NO_ERROR) return w;
  // The file's 16-bit samples are little-endian, as is every machine this runs on.
  alBufferData(id, format, data.samples.data(), ALsizei(data.samples.size()), ALsizei(data.format.samplesPerSec));
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &id);
    return w;
  }
  w->buffer_ = id;
  ++g.buffers;
  return w;
}

// OpenAL does not delete a buffer that a source still uses, so the voices of a wave must go before
// the wave.
WaveBuffer::~WaveBuffer() {
  if (buffer_ && g.device) {
    alDeleteBuffers(1, &buffer_);
    --g.buffers;
  }
}

// ---- voices ----

std::unique_ptr<Voice> Voice::Create(const WaveBuffer& wave, bool is3D, VoiceRefusal* why) {
  auto refuse = [why](VoiceRefusal r) {
    if (why) *why = r;
    return nullptr;
  };
  if (!g.device) return refuse(VoiceRefusal::NoDevice);
  if (!wave.buffer_) return refuse(VoiceRefusal::NotOnDevice);
  if (g.voices >= kMaxVoices) return refuse(VoiceRefusal::NoneFree);
  alGetError();
  ALuint id = 0;
  alGenSources(1, &id);
  // The device can run out of sources before kMaxVoices is reached.
  if (alGetError() != AL_NO_ERROR || id == 0) return refuse(VoiceRefusal::NoneFree);
  std::unique_ptr<Voice> v(new Voice);
  v->source_ = id;
  v->baseRate_ = wave.format_.samplesPerSec;
  v->is3D_ = is3D;
  ++g.voices;
  alSourcei(id, AL_BUFFER, ALint(wave.buffer_));
  alSourcef(id, AL_GAIN, 1.0f);
  alSourcef(id, AL_ROLLOFF_FACTOR, 1.0f);
  if (is3D) {
    alSourcei(id, AL_SOURCE_RELATIVE, AL_FALSE);
    alSourcef(id, AL_REFERENCE_DISTANCE, 1.0f);
    alSourcef(id, AL_MAX_DISTANCE, 100.0f);
    // Stereo files are placed in the world too, not played straight.
    if (g.spatialize) alSourcei(id, AL_SOURCE_SPATIALIZE_SOFT, AL_TRUE);
  } else {
    // Placed at the listener and moving with it, so its loudness and direction do not change as
    // the listener moves.
    alSourcei(id, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(id, AL_POSITION, 0, 0, 0);
  }
  if (why) *why = VoiceRefusal::None;
  return v;
}

Voice::~Voice() {
  if (!source_ || !g.device) return;
  alSourceStop(source_);
  // Detaching the buffer allows the wave to be deleted afterwards.
  alSourcei(source_, AL_BUFFER, 0);
  alDeleteSources(1, &source_);
  --g.voices;
}

void Voice::Play(bool loop) {
  if (!g.device) return;
  // Set even while the voice plays: Play(false) on a looping voice lets it run to the end of the
  // current pass.
  alSourcei(source_, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  // A new voice starts and a stopped one goes on where it was; one that plays
  // goes on, and one that ran to its end stays ended (OpenAL would start
  // either again from the beginning).
  ALint state = AL_STOPPED;
  alGetSourcei(source_, AL_SOURCE_STATE, &state);
  if (state == AL_INITIAL || state == AL_PAUSED) alSourcePlay(source_);
}

void Voice::Stop() {
  // Paused rather than stopped, because a pause keeps the position and leaves the state from which
  // Play resumes.
  if (g.device) alSourcePause(source_);
}

bool Voice::IsPlaying() const {
  if (!g.device) return false;
  ALint state = AL_STOPPED;
  alGetSourcei(source_, AL_SOURCE_STATE, &state);
  // A voice not yet started counts as playing too; false means paused, ended or no device.
  return state == AL_PLAYING || state == AL_INITIAL;
}

void Voice::SetVolume(int v) {
  // Kept even without a device. A value of 500 becomes 0, full volume.
  volume_ = std::clamp(v, -10000, 0);
  if (g.device) alSourcef(source_, AL_GAIN, GainOf(volume_));
}

void Voice::SetFrequency(std::uint32_t hz) {
  if (!g.device || baseRate_ == 0) return;
  frequency_ = hz;
  // The pitch is the ratio to the wave's own rate: a 22050 Hz wave set to 44100 gets 2.0 and plays
  // twice as fast.
  alSourcef(source_, AL_PITCH, float(hz) / float(baseRate_));
}

void Voice::SetPosition(const float position[3]) {
  // A flat voice must stay at the listener, so it takes no position.
  if (!g.device || !is3D_) return;
  ALfloat p[3];
  Mirror(position, p);
  alSourcefv(source_, AL_POSITION, p);
}

void Voice::SetDistances(float minDistance, float maxDistance) {
  if (!g.device || !is3D_) return;
  // Written as negated tests so that NaN is caught as well. A minimum of 0 becomes 1, and a
  // minimum of 5 with a maximum of 3 gives 5 for both, which leaves the sound at the same loudness
  // at any distance.
  if (!(minDistance > 0.0f)) minDistance = 1.0f;
  if (!(maxDistance >= minDistance)) maxDistance = minDistance;
  alSourcef(source_, AL_REFERENCE_DISTANCE, minDistance);
  alSourcef(source_, AL_MAX_DISTANCE, maxDistance);
}

}  // namespace plat::sound
