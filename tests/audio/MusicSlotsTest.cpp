// The music player's two slots and its speech slot over streams whose
// positions and ends the test moves: waiting tracks, timed and wait-for-end
// stops, loops, fades, pausing around a video and dropped speech.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/MusicStreamPlayer.h"
#include "core/Options.h"
#include "support/TestSupport.h"

namespace {

using plat::stream::SlotCommand;

// A stream that plays only when told to move.
class StepStream final : public MusicStream {
 public:
  StepStream(std::function<void()> done, const std::map<std::string, double>* durations)
      : done_(std::move(done)), durations_(durations) {}
  bool Open(const std::string& hostPath, std::string*) override {
    ++opens;
    status = {};
    status.open = true;
    const std::string name = hostPath.substr(hostPath.find_last_of("/\\") + 1);
    const auto it = durations_->find(name);
    status.duration = it == durations_->end() ? 10.0 : it->second;
    command = SlotCommand::Halt;
    return true;
  }
  void Command(SlotCommand c) override {
    command = c;
    if (c == SlotCommand::Halt) status.position = 0;
  }
  void Seek(double seconds) override {
    status.position = seconds;
    status.ended = false;
  }
  void SetLoop(bool on) override { loop = on; }
  void SetVolume(int hundredthsDb) override { volume = hundredthsDb; }
  plat::stream::SlotStatus Status() const override { return status; }

  // Plays on by `seconds` while running: a looping file wraps and counts a
  // pass; another ends once and calls its completion.
  void Play(double seconds) {
    if (command != SlotCommand::Run || status.ended) return;
    status.position += seconds;
    if (status.position < status.duration) return;
    if (loop) {
      status.position -= status.duration;
      ++status.passes;
      return;
    }
    status.position = status.duration;
    status.ended = true;
    done_();
  }

  plat::stream::SlotStatus status;
  SlotCommand command = SlotCommand::Halt;
  bool loop = false;
  int volume = 0;
  int opens = 0;

 private:
  std::function<void()> done_;
  const std::map<std::string, double>* durations_;
};

class MusicSlots : public sqtest::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    for (const char* name : {"a.mp3", "b.mp3", "short.mp3", "talk1.mp3", "talk2.mp3"})
      sqtest::WriteFile(dir_ / name, "not decoded here");
    savedConfig_ = gConfig;
    gConfig.MusicEnable = 1;
    gConfig.AmbientSoundEnable = 1;
    gConfig.MusicVolume = -1000;
    player_ = std::make_unique<MusicStreamPlayer>([this](int slot) { posted_.push_back(slot); },
                                                  [this](std::function<void()> done) {
                                                    auto s = std::make_unique<StepStream>(std::move(done), &durations_);
                                                    streams_.push_back(s.get());
                                                    return s;
                                                  });
    ASSERT_EQ(streams_.size(), 3u);
  }
  void TearDown() override {
    player_.reset();
    gConfig = savedConfig_;
    TempFolderTest::TearDown();
  }
  StepStream& Stream(int slot) { return *streams_[std::size_t(slot < 0 ? 2 : slot)]; }
  // Frames of dt: the streams play on, then the player steps; a posted end
  // reaches the player as the window message would.
  void Run(float seconds, float dt = 0.1f) {
    for (int i = 0; i < int(seconds / dt + 0.5f); ++i) {
      for (StepStream* s : streams_) s->Play(dt);
      for (int slot : posted_) player_->OnGraphEvent(slot);
      posted_.clear();
      player_->Tick(dt);
    }
  }
  StreamTrack Track(const char* path, bool fade, float fadeTime = 0, float volume = -1000) {
    StreamTrack t = StreamTrack::Fresh();
    t.path = path;
    t.fade = fade;
    t.fadeTime = fadeTime;
    t.volume = volume;
    return t;
  }

  Config savedConfig_;
  std::map<std::string, double> durations_;
  std::vector<StepStream*> streams_;
  std::vector<int> posted_;
  std::unique_ptr<MusicStreamPlayer> player_;
};

// A track stopped with a 0.5 s fade, a new one asked for at once: the new
// one waits in the other slot until the old has paused, then fades in.
TEST_F(MusicSlots, ANewTrackWaitsForTheFadedOneThenFadesIn) {
  ASSERT_EQ(player_->Play(Track("a.mp3", false)), 0);
  EXPECT_EQ(player_->SlotState(0), ssPlaying);
  EXPECT_EQ(Stream(0).command, SlotCommand::Run);
  EXPECT_EQ(Stream(0).volume, -1000);
  ASSERT_EQ(player_->Stop(0.5f, true, false), 0);
  EXPECT_EQ(player_->SlotState(0), ssPausing);
  EXPECT_EQ(player_->CurrentIndex(), 1);
  ASSERT_EQ(player_->Play(Track("b.mp3", true, 0.5f)), 0);
  EXPECT_EQ(player_->SlotState(1), ssWaitForPlay);
  EXPECT_NE(Stream(1).command, SlotCommand::Run);
  Run(0.3f);
  EXPECT_EQ(player_->SlotState(1), ssWaitForPlay) << "the old track still fades";
  EXPECT_LT(player_->SlotVolume(0), -1000) << "fading out";
  Run(0.3f);
  EXPECT_EQ(player_->SlotState(0), ssPaused);
  EXPECT_EQ(Stream(0).command, SlotCommand::Pause);
  Run(0.1f);
  ASSERT_EQ(player_->SlotState(1), ssPlaying);
  EXPECT_EQ(Stream(1).command, SlotCommand::Run);
  const float rising = player_->SlotVolume(1);
  EXPECT_LT(rising, -1000) << "it fades in";
  Run(0.6f);
  // The fade ends once its time is up; its last step was the curve's value a
  // frame before the end (4/5 of the way: 0.97 of the way up in decibels).
  EXPECT_FALSE(player_->SlotTrack(1).fade);
  EXPECT_NEAR(player_->SlotVolume(1), -10000 + 9000 * std::log(1 + 999 * 0.8f) / 6.9077f, 1);
  EXPECT_GT(player_->SlotVolume(1), rising);
}

// A stop that waits for the end lets the old track play out; the waiting
// track starts on its completion, not when the stop time is up.
TEST_F(MusicSlots, AWaitForEndStopStartsTheNextTrackOnTheCompletion) {
  durations_["short.mp3"] = 2.0;
  ASSERT_EQ(player_->Play(Track("short.mp3", false)), 0);
  ASSERT_EQ(player_->Stop(0.2f, false, true), 0);
  EXPECT_FALSE(Stream(0).loop) << "it is to end";
  ASSERT_EQ(player_->Play(Track("b.mp3", false)), 0);
  Run(1.0f);
  EXPECT_EQ(player_->SlotState(0), ssPausing) << "the stop time passed, the track plays on";
  EXPECT_EQ(player_->SlotState(1), ssWaitForPlay);
  Run(1.2f);
  EXPECT_EQ(player_->SlotState(0), ssPaused);
  EXPECT_EQ(player_->SlotState(1), ssPlaying);
}

// A track nobody stops loops from 0, and the manager hears once a pass that
// its end is near, whether the frame saw the last half second or not.
TEST_F(MusicSlots, ATrackNobodyStopsLoopsAndTellsItsEndOncePerPass) {
  durations_["short.mp3"] = 2.0;
  int told = 0;
  player_->onTrackEnding = [&] { ++told; };
  ASSERT_EQ(player_->Play(Track("short.mp3", false)), 0);
  EXPECT_TRUE(Stream(0).loop);
  Run(1.2f);
  EXPECT_EQ(told, 0);
  Run(0.5f);
  EXPECT_EQ(told, 1);
  Run(0.5f);
  EXPECT_EQ(told, 1) << "once for the pass";
  EXPECT_EQ(Stream(0).status.passes, 1);
  Run(2.0f);
  EXPECT_EQ(told, 2);
  // Frames of a whole second jump over the last half second: the wrap tells.
  Run(4.0f, 1.0f);
  EXPECT_EQ(told, 4);
  // A stream that ends all the same (its loop came too late) starts again.
  Stream(0).loop = false;
  Stream(0).Play(10);
  ASSERT_EQ(posted_.size(), 1u);
  player_->OnGraphEvent(0);
  posted_.clear();
  EXPECT_EQ(player_->SlotState(0), ssPlaying);
  EXPECT_DOUBLE_EQ(Stream(0).status.position, 0);
  EXPECT_EQ(Stream(0).command, SlotCommand::Run);
}

// A fade is never longer than the whole seconds left in the track: 3.7 s
// left and a 7.5 s fade give 3 s; with less than a second left the volume
// stays where it is and the fade ends at the next step.
TEST_F(MusicSlots, AFadeIsShortenedToTheWholeSecondsLeft) {
  durations_["a.mp3"] = 10.0;
  struct Case {
    float start, fade, lasts;
  } cases[] = {{6.3f, 7.5f, 3.0f}, {0, 2.0f, 2.0f}, {8.5f, 1.0f, 1.0f}, {9.4f, 4.0f, 0}};
  for (const Case& c : cases) {
    player_->StopAll();
    StreamTrack t = Track("a.mp3", true, c.fade, -500);
    t.position = std::int64_t(double(c.start) * 10000000.0);
    ASSERT_EQ(player_->Play(t), 0) << c.start;
    const int slot = player_->CurrentIndex();
    float seconds = 0, before = -10000;
    bool rises = true;
    while (player_->SlotTrack(slot).fade && seconds < 10) {
      Run(0.05f, 0.05f);
      seconds += 0.05f;
      rises &= player_->SlotVolume(slot) >= before;
      before = player_->SlotVolume(slot);
    }
    EXPECT_NEAR(seconds, std::max(c.lasts, 0.05f), 0.06f) << c.start;
    EXPECT_TRUE(rises) << c.start;
    if (c.lasts > 0) {
      EXPECT_GT(player_->SlotVolume(slot), -700) << c.start << " near the top";
    } else {
      EXPECT_FLOAT_EQ(player_->SlotVolume(slot), -10000) << "unchanged";
    }
  }
}

// Around a video: nothing plays while paused, and resuming runs exactly the
// slots that were playing or fading out.
TEST_F(MusicSlots, PauseAllAndResumeAllKeepEachSlotsState) {
  ASSERT_EQ(player_->Play(Track("a.mp3", false)), 0);
  ASSERT_EQ(player_->Stop(3.0f, true, false), 0);
  ASSERT_EQ(player_->Play(Track("b.mp3", false)), 0);
  ASSERT_EQ(player_->SlotState(0), ssPausing);
  ASSERT_EQ(player_->SlotState(1), ssWaitForPlay);
  player_->PauseAll();
  EXPECT_TRUE(player_->IsPaused());
  for (int slot : {0, 1}) {
    EXPECT_EQ(player_->SlotState(slot), ssPaused);
    EXPECT_EQ(Stream(slot).command, SlotCommand::Pause);
  }
  const int opens = Stream(1).opens;
  EXPECT_EQ(player_->Play(Track("a.mp3", false)), 0);
  EXPECT_EQ(player_->Stop(0, false, false), 0);
  EXPECT_EQ(Stream(1).opens, opens) << "ignored while paused";
  EXPECT_EQ(player_->CurrentIndex(), 1);
  Run(5.0f);
  EXPECT_EQ(player_->SlotState(1), ssPaused) << "no step while paused";
  player_->ResumeAll();
  EXPECT_FALSE(player_->IsPaused());
  EXPECT_EQ(player_->SlotState(0), ssPausing);
  EXPECT_EQ(Stream(0).command, SlotCommand::Run);
  EXPECT_EQ(player_->SlotState(1), ssWaitForPlay);
  EXPECT_EQ(Stream(1).command, SlotCommand::Pause) << "a waiting track is not run by the resume";
  Run(3.5f);
  EXPECT_EQ(player_->SlotState(0), ssPaused);
  EXPECT_EQ(player_->SlotState(1), ssPlaying);
}

// Speech plays at the ambient volume without a fade, to its end; a second
// request while it plays is dropped, one after it plays.
TEST_F(MusicSlots, ASecondSpeechWhileOnePlaysIsDropped) {
  gConfig.AmbientSoundVolume = -300;
  durations_["talk1.mp3"] = 1.0;
  player_->PlaySpeech("talk1.mp3");
  EXPECT_EQ(player_->SlotState(-1), ssPlaying);
  EXPECT_EQ(Stream(-1).volume, -300);
  EXPECT_FALSE(Stream(-1).loop);
  player_->PlaySpeech("talk2.mp3");
  EXPECT_EQ(player_->SlotTrack(-1).path, "talk1.mp3");
  EXPECT_EQ(Stream(-1).opens, 1);
  Stream(-1).Play(1.5);
  ASSERT_EQ(posted_, std::vector<int>{-1});
  player_->OnGraphEvent(-1);
  posted_.clear();
  EXPECT_EQ(player_->SlotState(-1), ssPaused);
  player_->PlaySpeech("talk2.mp3");
  EXPECT_EQ(player_->SlotTrack(-1).path, "talk2.mp3");
  EXPECT_EQ(player_->SlotState(-1), ssPlaying);
  // With the ambient sounds off nothing is spoken.
  gConfig.AmbientSoundEnable = 0;
  Stream(-1).Play(20);
  player_->OnGraphEvent(-1);
  player_->PlaySpeech("talk1.mp3");
  EXPECT_EQ(player_->SlotTrack(-1).path, "talk2.mp3");
}

}  // namespace
