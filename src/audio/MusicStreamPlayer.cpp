/*
 * Plays music through two slots, so one track can start while the other fades out or plays to its
 * end. Play loads a track into the current slot; Stop begins that slot's ending and makes the
 * other one current, so the next Play lands there and waits if need be. Tick drives it all by
 * frame time: it starts a waiting track once the other slot is quiet, then updates positions,
 * fades and stop timers. When a file plays out, OnGraphEvent either pauses its slot or plays it
 * again. The slots share one paused flag, during which most calls do nothing. Speech uses a third
 * slot that Tick does not update.
 */
#include "audio/MusicStreamPlayer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>

#include "audio/SoundObject.h"
#include "core/Log.h"
#include "core/Options.h"
#include "platform/fs/FileSystem.h"
#include "platform/stream/Stream.h"
#include "render/Overlay2D.h"

MusicStreamPlayer* gMusicStreamPlayer = nullptr;

float ClampVolume(float v) { return std::clamp(v, -10000.0f, 0.0f); }

namespace {

constexpr double kUnits = 10000000.0;  // 100 ns per second

// Without a sound device nothing would hear it: music is off, whatever the options say.
bool g_musicNoDevice = false;

// Asked anew on each call, so a change of the option takes effect without telling the player.
bool MusicOn() { return !g_musicNoDevice && gConfig.IsMusicEnabled(); }

}  // namespace

void SetMusicDeviceMissing(bool missing) {
  if (missing && gMusicStreamPlayer) gMusicStreamPlayer->StopAll();
  g_musicNoDevice = missing;
}

const char* StreamStateName(int state) {
  static const char* const kNames[] = {"Uninitialize", "Stopped", "Paused", "Pausing", "WaitForPlay", "Playing"};
  // ssPlaying is the highest state. A number outside the table gives an empty string, not null, so
  // DrawDebug can build a std::string from it.
  return state >= 0 && state <= ssPlaying ? kNames[state] : "";
}

// Only the volume differs from the defaults: position 0, stopped, and fade on, so a track started
// from this record fades in.
StreamTrack StreamTrack::Fresh() {
  StreamTrack t;
  t.volume = ClampVolume(float(gConfig.MusicVolume));
  return t;
}

namespace {

class PlatformMusicStream final : public MusicStream {
 public:
  explicit PlatformMusicStream(std::function<void()> done) : slot_(std::move(done)) {}
  bool Open(const std::string& hostPath, std::string* why) override { return slot_.Open(hostPath, why); }
  void Command(plat::stream::SlotCommand command) override { slot_.Command(command); }
  void Seek(double seconds) override { slot_.Seek(seconds); }
  void SetLoop(bool loop) override { slot_.SetLoop(loop); }
  void SetVolume(int hundredthsDb) override { slot_.SetVolume(hundredthsDb); }
  plat::stream::SlotStatus Status() const override { return slot_.Status(); }

 private:
  plat::stream::StreamSlot slot_;
};

}  // namespace

// One stream with the record of what it plays. The track's state decides which calls act, and its
// position and duration are in 100 ns units, while the stream counts in seconds.
struct MusicStreamPlayer::Slot {
  explicit Slot(std::unique_ptr<MusicStream> s) : owned(std::move(s)), stream(*owned) {}

  // Must stay declared before the reference below, which is bound to the object it owns.
  std::unique_ptr<MusicStream> owned;
  MusicStream& stream;
  StreamTrack track;
  bool hasFile = false;
  float stopTimer = 0;
  // Levels are hundredths of a decibel, with -10000 as silence; the two times are seconds.
  // `current` is the level last worked out, and each fade sets off from it.
  float fadeStart = -10000, fadeEnd = -10000, current = -10000, fadeDuration = 0, elapsed = 0;
  // The stream's pass count at the last update; a different count means the track has wrapped
  // round.
  int passes = 0;
  bool endingTold = false;

  void Apply() { stream.SetVolume(int(current)); }

  // The stream loops unless the track is to end: waiting for its end or
  // fading out to a pause.
  void SyncLoop() { stream.SetLoop(!(track.waitEnd || track.state == ssPausing)); }

  // Starts from the present level, so a fade that replaces another does not jump.
  void StartFade(float target, float duration) {
    fadeStart = current;
    fadeEnd = ClampVolume(target);
    elapsed = 0;
    track.fade = true;
    // Never longer than the whole seconds left in the track.
    const std::int64_t left = track.duration > 0 ? (track.duration - track.position) / std::int64_t(kUnits) : 0;
    // The division drops fractions: with 1.5 s left in the track, a 3 s fade is cut to 1 s. With
    // the duration still unknown (0), the asked length stands.
    fadeDuration = track.duration > 0 && float(left) < duration ? float(std::max<std::int64_t>(left, 0)) : duration;
  }

  // Returns 0 when the track plays or waits, 1 when it can't be loaded. A waiting slot was
  // prepared by an earlier call, so this one skips the loading; that is how Tick starts it,
  // passing the slot's own record.
  int Start(const StreamTrack& t, bool startNow) {
    if (track.state != ssWaitForPlay) {
      if (t.path.empty() || t.path.size() > kMaxTrackPath) return 1;
      std::error_code ec;
      const std::filesystem::path host = plat::fs::Resolve(t.path);
      if (!std::filesystem::is_regular_file(host, ec)) return 1;
      // The same path again keeps the open stream and only seeks, further down.
      if (!hasFile || t.path != track.path) {
        std::string why;
        hasFile = stream.Open(host.string(), &why);
        if (!hasFile) {
          LogMessage(4, "Music: %s is no sound stream (%s)", t.path.c_str(), why.c_str());
          track.state = ssStopped;
          return 1;
        }
        passes = 0;
      }
      const std::int64_t duration = std::int64_t(stream.Status().duration * kUnits);
      // The record brings its own position, which is how a remembered track resumes where it
      // stopped. Its duration is replaced by the stream's, and both must be set before StartFade,
      // which measures the time left from them.
      track = t;
      track.duration = duration;
      track.volume = ClampVolume(track.volume);
      if (track.fade) {
        // A fade-in rises from silence, whatever level the slot's last track had.
        current = -10000;
        StartFade(track.volume, track.fadeTime);
      } else {
        current = track.volume;
      }
    }
    // A waiting track is neither sought nor run. Its fade stands still too, since Update passes
    // over this state.
    if (!startNow) {
      track.state = ssWaitForPlay;
      SyncLoop();
      return 0;
    }
    // Set before SyncLoop, which reads the state to decide on looping.
    track.state = ssPlaying;
    endingTold = false;
    Apply();
    SyncLoop();
    // Sought before Run, so that nothing is heard from the wrong place.
    stream.Seek(double(track.position) / kUnits);
    stream.Command(plat::stream::SlotCommand::Run);
    return 0;
  }

  // Returns 1 when there is nothing to pause. The position stays in the record, so the track can
  // be resumed from it.
  int Pause() {
    if (track.state != ssPausing && track.state != ssWaitForPlay && track.state != ssPlaying) return 1;
    track.state = ssPaused;
    stream.Command(plat::stream::SlotCommand::Pause);
    return 0;
  }

  void Halt() {
    track.state = ssStopped;
    stream.Command(plat::stream::SlotCommand::Halt);
  }

  // With no stop time and no wait, the slot pauses at once. Otherwise only a playing track can be
  // stopped: it plays on as ssPausing until the timer runs out or, with waitEnd, until its file
  // ends.
  int BeginStop(float stopTime, bool fadeOut, bool waitEnd) {
    if (!MusicOn()) return 0;
    const int s = track.state;
    if ((s == ssPausing || s == ssWaitForPlay || s == ssPlaying) && stopTime <= 0 && !waitEnd) return Pause();
    if (s != ssPlaying) return 1;
    track.waitEnd = waitEnd;
    stopTimer = stopTime;
    track.state = ssPausing;
    // Turns looping off now that the state has changed; a looping file would never report its end.
    SyncLoop();
    if (fadeOut) StartFade(-10000, stopTime);
    return 0;
  }

  void ChangeVolume(float volume) {
    volume = ClampVolume(volume);
    // Taken before the stored volume is overwritten. While a fade-in to -1000 runs, a new volume
    // of -1500 gives a change of -500, so the fade goes on to -1500 in the time it had left.
    const float change = volume - track.volume;
    track.volume = volume;
    if (track.fade) {
      const float rest = std::max(0.0f, fadeDuration - elapsed);
      StartFade((fadeEnd > fadeStart ? fadeEnd : fadeStart) + change, rest);
    } else {
      // With no fade running, the level glides to the new volume in half a second instead of
      // jumping.
      StartFade(volume, 0.5f);
    }
  }

  void Update(float dt, const std::function<void()>& ending) {
    if (track.state != ssPlaying && track.state != ssPausing) return;
    const plat::stream::SlotStatus st = stream.Status();
    // Kept to notice the frame in which the half-second mark is crossed. In a 60 s track, going
    // from 59.4 s to 59.6 s tells the ending; later frames of the same pass do not.
    const std::int64_t previous = track.position;
    track.position = std::int64_t(st.position * kUnits);
    if (st.duration > 0) track.duration = std::int64_t(st.duration * kUnits);
    if (track.state == ssPlaying && track.duration > 0) {
      const std::int64_t half = std::int64_t(0.5 * kUnits);
      const bool wrapped = st.passes != passes;
      passes = st.passes;
      // A wrap the frame did not see coming still tells, once a pass.
      if (wrapped) {
        if (!endingTold && ending) ending();
        endingTold = false;
      } else if (track.duration - track.position < half && track.duration - previous >= half && !endingTold) {
        // Set before the call, so that a Start made from the callback can clear it again.
        endingTold = true;
        if (ending) ending();
      }
    }
    if (track.fade) {
      // Lands the last step exactly on the target.
      if (elapsed + dt > fadeDuration) elapsed = fadeDuration;
      const float lo = std::min(fadeStart, fadeEnd), hi = std::max(fadeStart, fadeEnd);
      // No curve to follow (no time left in the track, or nowhere to go):
      // the volume stays as it is and the fade ends now.
      if (fadeDuration > 0 && hi > lo) {
        const float v = fadeStart + (fadeEnd - fadeStart) * elapsed / fadeDuration;
        // 6.9077 is the natural logarithm of 1000, so the curve runs from lo to hi exactly.
        // Halfway through a fade from -10000 to 0, v is -5000 but the level is already about
        // -1002.
        current = lo + (hi - lo) * std::log(1.0f + 999.0f * (v - lo) / (hi - lo)) / 6.9077f;
        Apply();
      }
      elapsed += dt;
      if (elapsed >= fadeDuration || fadeDuration <= 0 || hi <= lo) {
        elapsed = fadeDuration;
        track.fade = false;
      }
    }
    if (track.state == ssPausing) {
      stopTimer -= dt;
      // A track that waits for its end ignores the timer; OnGraphEvent pauses it.
      if (stopTimer <= 0 && !track.waitEnd) Pause();
    }
  }
};

MusicStreamPlayer::MusicStreamPlayer(std::function<void(int)> post, const MusicStreamMaker& make) {
  for (int i = 0; i < 3; ++i) {
    const int id = i == 2 ? -1 : i;
    // Captured by value, because the stream calls this long after the constructor has returned.
    std::function<void()> done = [post, id] {
      if (post) post(id);
    };
    std::unique_ptr<MusicStream> stream = make ? make(done) : nullptr;
    if (!stream) stream = std::make_unique<PlatformMusicStream>(std::move(done));
    slots_[i] = std::make_unique<Slot>(std::move(stream));
  }
  SetVolume(gConfig.MusicVolume, false);
}

MusicStreamPlayer::~MusicStreamPlayer() = default;

// An index other than 0 or 1, such as -1, means the speech slot.
MusicStreamPlayer::Slot& MusicStreamPlayer::At(int slot) { return *slots_[slot < 0 || slot > 1 ? 2 : slot]; }

int MusicStreamPlayer::SlotState(int slot) const { return slots_[slot < 0 || slot > 1 ? 2 : slot]->track.state; }
const StreamTrack& MusicStreamPlayer::SlotTrack(int slot) const {
  return slots_[slot < 0 || slot > 1 ? 2 : slot]->track;
}
float MusicStreamPlayer::SlotVolume(int slot) const { return slots_[slot < 0 || slot > 1 ? 2 : slot]->current; }

int MusicStreamPlayer::Play(const StreamTrack& track) {
  if (!MusicOn() || paused_) return 0;
  // The new track holds back only while the other slot is still ending.
  const bool startNow = At(1 - current_).track.state != ssPausing;
  return At(current_).Start(track, startNow);
}

int MusicStreamPlayer::Stop(float stopTime, bool fadeOut, bool waitEnd) {
  if (paused_) return 0;
  const int r = At(current_).BeginStop(stopTime, fadeOut, waitEnd);
  // Only a stop that was accepted changes slots; after a refusal the same slot stays current.
  if (r == 0) current_ = 1 - current_;
  return r;
}

void MusicStreamPlayer::Tick(float dt) {
  if (paused_ || !MusicOn()) return;
  Slot& cur = At(current_);
  const int other = At(1 - current_).track.state;
  if (cur.track.state == ssWaitForPlay && (other == ssPaused || other == ssStopped)) cur.Start(cur.track, true);
  // Only the current slot tells of its ending, so an outgoing track does not ask for a successor.
  for (int i = 0; i < 2; ++i) At(i).Update(dt, i == current_ ? onTrackEnding : std::function<void()>{});
}

void MusicStreamPlayer::OnGraphEvent(int slot) {
  if (paused_) return;
  Slot& s = At(slot);
  // The message arrives later than the end itself; a slot that has been set going since is left
  // alone.
  if (!s.stream.Status().ended) return;
  if (s.track.waitEnd || s.track.state == ssPausing || slot < 0) {
    s.Pause();
    // Starts a waiting track now instead of at the next frame.
    if (slot >= 0) Tick(0);
    return;
  }
  // The track nobody stopped plays again from its start.
  s.track.position = 0;
  s.stream.Seek(0);
  s.stream.Command(plat::stream::SlotCommand::Run);
}

void MusicStreamPlayer::SetVolume(int volume, bool smooth) {
  if (smooth) return At(current_).ChangeVolume(float(volume));
  volume_ = int(ClampVolume(float(volume)));
  for (int i = 0; i < 2; ++i) At(i).stream.SetVolume(volume_);
}

void MusicStreamPlayer::CurrentTrack(StreamTrack& out) const { out = slots_[current_]->track; }

void MusicStreamPlayer::StopAll() {
  if (paused_) return;
  At(0).Halt();
  At(1).Halt();
}

void MusicStreamPlayer::PauseAll() {
  // A second call must not get through: it would save ssPaused over the real states.
  if (!MusicOn() || paused_) return;
  paused_ = true;
  for (int i = 0; i < 2; ++i) {
    Slot& s = At(i);
    s.track.savedState = s.track.state;
    s.track.state = ssPaused;
    s.stream.Command(plat::stream::SlotCommand::Pause);
  }
}

void MusicStreamPlayer::ResumeAll() {
  if (!MusicOn() || !paused_) return;
  paused_ = false;
  for (int i = 0; i < 2; ++i) {
    Slot& s = At(i);
    s.track.state = s.track.savedState;
    // Slots that were paused, stopped or waiting stay silent; Tick starts a waiting one later.
    if (s.track.state == ssPlaying || s.track.state == ssPausing) s.stream.Command(plat::stream::SlotCommand::Run);
  }
}

void MusicStreamPlayer::PlaySpeech(const char* path) {
  if (!gConfig.AmbientSoundEnable || !path || At(-1).track.state == ssPlaying) return;
  StreamTrack t = StreamTrack::Fresh();
  t.path = path;
  t.volume = float(AmbientSoundVolume());
  // Keeps speech from looping, so its end is reported and the slot becomes free for the next line.
  t.waitEnd = true;
  // Tick never updates this slot, so a fade would leave speech at silence.
  t.fade = false;
  At(-1).Start(t, true);
}

void MusicStreamPlayer::SeekCurrent(float seconds) {
  Slot& s = At(current_);
  s.track.position = std::int64_t(double(std::max(0.0f, seconds)) * kUnits);
  s.stream.Seek(double(s.track.position) / kUnits);
}

void MusicStreamPlayer::DrawDebug() const {
  for (int slot = 0; slot < 2; ++slot) {
    const StreamTrack& t = SlotTrack(slot);
    std::string text = std::string(StreamStateName(t.state)) + " ";
    if (t.state >= ssPaused && t.state <= ssPlaying) text += t.path;
    QueueText2D(400, slot == 0 ? 10 : 40, text.c_str(), 0xffffffffu, 2);
  }
}
