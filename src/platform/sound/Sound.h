// The sound device, shaped after what the game's sound code expects of a
// DirectSound device: one device with its listener, one shared buffer per
// wave file, and voices (a buffer's playing copies) with volume, frequency
// and 3D settings. Backed by OpenAL Soft.
//
// The game's frame is left-handed: positions, the listener's front and top
// are given in it and mirrored (z negated) here. Volumes are hundredths of a
// decibel, -10000 (silent) to 0 (full); values outside are clamped. A 3D
// voice uses the inverse-distance-clamped model (reference = minimum,
// maximum = maximum, rolloff 1): past its maximum distance a sound keeps
// the level it has there. A flat voice sits on the listener.
//
// Without a device (no sound card) waves are still read, so their formats
// and lengths are known, but no voice is made.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/sound/Wave.h"

namespace plat::sound {

enum class DeviceKind {
  System,    // the default output (OpenAL Soft's choice of backend)
  Loopback,  // rendered on demand by RenderLoopback (tests, offline renders)
};

// Stereo, 44.1 kHz. False (with the library's reason) when no device opens;
// everything else then refuses quietly.
bool OpenDevice(DeviceKind kind, std::string* why = nullptr);
// Every voice and wave buffer must be gone first.
void CloseDevice();
bool IsDeviceOpen();
// The device's name as the library gives it ("" without a device).
std::string DeviceName();
// Mixes the next frames of a loopback device into interleaved 16-bit stereo.
void RenderLoopback(std::int16_t* stereo, int frames);

// Settings between these two take effect together (the frame's sound step).
void BeginUpdates();
void EndUpdates();
void SetListener(const float position[3], const float front[3], const float top[3]);

// Voices are at most this many; one more is refused.
constexpr int kMaxVoices = 256;
int VoicesInUse();
int WaveBuffersInUse();

// Hundredths of a decibel to an amplitude factor: 10^(v/2000), -10000 -> 0.
float GainOf(int hundredthsDb);

// One wave file's samples, held once by the device for every voice made from it.
class WaveBuffer {
 public:
  // Parses the bytes; the device buffer is made when a device is open.
  static std::unique_ptr<WaveBuffer> FromBytes(const std::uint8_t* bytes, std::size_t size, std::string* why = nullptr);
  ~WaveBuffer();
  WaveBuffer(const WaveBuffer&) = delete;
  WaveBuffer& operator=(const WaveBuffer&) = delete;

  const WaveFormat& Format() const { return format_; }
  std::size_t DataBytes() const { return dataBytes_; }
  bool OnDevice() const { return buffer_ != 0; }

 private:
  WaveBuffer() = default;
  friend class Voice;
  WaveFormat format_;
  std::size_t dataBytes_ = 0;
  unsigned buffer_ = 0;
};

enum class VoiceRefusal { None, NoDevice, NotOnDevice, NoneFree };

// One playing copy of a wave buffer (a DirectSound buffer with its 3D buffer).
// The wave buffer must outlive it.
class Voice {
 public:
  static std::unique_ptr<Voice> Create(const WaveBuffer& wave, bool is3D, VoiceRefusal* why = nullptr);
  ~Voice();
  Voice(const Voice&) = delete;
  Voice& operator=(const Voice&) = delete;

  // Starts a new voice or goes on with a stopped one; a voice that plays or
  // has ended is left as it is.
  void Play(bool loop);
  // Stops where it is (Play goes on from there).
  void Stop();
  // Started and not yet at its end (a voice about to start counts too).
  bool IsPlaying() const;
  void SetVolume(int hundredthsDb);
  int Volume() const { return volume_; }
  // Samples per second; the wave's own rate plays it as recorded.
  void SetFrequency(std::uint32_t hz);
  // The last frequency set; 0 while it plays at the wave's own rate.
  std::uint32_t Frequency() const { return frequency_; }
  // 3D voices only.
  void SetPosition(const float position[3]);
  void SetDistances(float minDistance, float maxDistance);

 private:
  Voice() = default;
  unsigned source_ = 0;
  std::uint32_t baseRate_ = 0;
  std::uint32_t frequency_ = 0;
  int volume_ = 0;
  bool is3D_ = false;
};

}  // namespace plat::sound
