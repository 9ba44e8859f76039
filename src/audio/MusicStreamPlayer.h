// The music stream player: two music slots, one of them current, so a new
// track can wait while the old one fades out or plays to its end, and a
// third slot for streamed speech. Fades follow a logarithmic curve; the
// music manager hears when a track nears its end; a track nobody stops
// loops. Completion comes from the stream worker as a window message
// (OnGraphEvent).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/stream/Stream.h"

enum StreamState : int {
  ssUninitialize = 0,
  ssStopped = 1,
  ssPaused = 2,
  ssPausing = 3,
  ssWaitForPlay = 4,
  ssPlaying = 5,
};
const char* StreamStateName(int state);

constexpr std::size_t kMaxTrackPath = 182;

struct StreamTrack {
  int savedState = ssStopped;
  bool waitEnd = false;
  int state = ssStopped;
  std::int64_t position = 0;  // 100 ns
  std::int64_t duration = 0;  // 100 ns
  float volume = 0;           // hundredths of a decibel
  float fadeTime = 0;
  bool fade = true;
  std::string path;  // a game path, at most kMaxTrackPath characters

  // A fresh record: the MusicVolume option as its volume.
  static StreamTrack Fresh();
};

// What one slot plays through: the platform's stream slot (the worker
// decodes and feeds the device), or a stand-in whose positions and ends the
// caller moves.
class MusicStream {
 public:
  virtual ~MusicStream() = default;
  // Opens a file (host path), halted at 0; false when it is no sound.
  virtual bool Open(const std::string& hostPath, std::string* why) = 0;
  virtual void Command(plat::stream::SlotCommand command) = 0;
  virtual void Seek(double seconds) = 0;
  virtual void SetLoop(bool loop) = 0;
  virtual void SetVolume(int hundredthsDb) = 0;
  virtual plat::stream::SlotStatus Status() const = 0;
};
// Makes a slot's stream; `completed` is to be called when a file that does
// not loop has played out.
using MusicStreamMaker = std::function<std::unique_ptr<MusicStream>(std::function<void()> completed)>;

class MusicStreamPlayer {
 public:
  // `post(slot)` is called from the stream worker when a slot's file ended
  // (0, 1 or -1 for speech); the window procedure answers with OnGraphEvent.
  // Without a maker the slots play through the platform's streams.
  explicit MusicStreamPlayer(std::function<void(int)> post, const MusicStreamMaker& make = {});
  ~MusicStreamPlayer();
  MusicStreamPlayer(const MusicStreamPlayer&) = delete;
  MusicStreamPlayer& operator=(const MusicStreamPlayer&) = delete;

  int Play(const StreamTrack& track);
  int Stop(float stopTime, bool fadeOut, bool waitEnd);
  void Tick(float realDt);
  void OnGraphEvent(int slot);
  void SetVolume(int volume, bool smooth);
  float GetVolume() const { return float(volume_); }
  void CurrentTrack(StreamTrack& out) const;
  void StopAll();
  void PauseAll();
  void ResumeAll();
  void PlaySpeech(const char* path);
  void SeekCurrent(float seconds);

  bool IsPaused() const { return paused_; }
  int CurrentIndex() const { return current_; }
  int SlotState(int slot) const;  // -1: speech
  // Each slot's state (with its track while one is loaded) in font 2 at
  // x 400: slot 0 at y 10, slot 1 at y 40 (dev_musicdebug).
  void DrawDebug() const;
  const StreamTrack& SlotTrack(int slot) const;
  float SlotVolume(int slot) const;  // the volume applied now
  // Called when the current track gets closer than 0.5 s to its end.
  std::function<void()> onTrackEnding;

  struct Slot;

 private:
  Slot& At(int slot);
  std::unique_ptr<Slot> slots_[3];  // 0, 1: music; 2: speech
  int current_ = 0;
  bool paused_ = false;
  int volume_ = 0;
};

extern MusicStreamPlayer* gMusicStreamPlayer;

// The game found no sound device: music stays off (and a playing one stops).
void SetMusicDeviceMissing(bool missing);

// A music volume in hundredths of a decibel, held to -10000..0.
float ClampVolume(float v);
