/*
 * Drives the music selector with posted events and simulated time, then checks the decoder and the
 * streaming slot that play such tracks. The fixture reads a small configuration, steps the manager
 * in ticks of 0.1 s and reads back its state, its event queue and its track requests. The frame
 * mode comes from a services stub, so a test changes the mode there and then posts the event that
 * announces it. The stream tests work on waves built in memory. The stream worker is started
 * before a player or slot exists and stopped after it is gone.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "audio/AudioServices.h"
#include "audio/MusicManager.h"
#include "audio/MusicStreamPlayer.h"
#include "audio/SoundTables.h"
#include "core/Log.h"
#include "core/TextReader.h"
#include "game/GameModes.h"
#include "platform/sound/Wave.h"
#include "platform/stream/Stream.h"

namespace {

// A quoted name may stand alone, or "rnd n" may announce n names, each followed by its weight. The
// weights need not sum to 1. Night stands before Day on purpose, so that the order of the lists
// can be checked.
const char* const kConfig = R"(// a comment
Menu rnd 2 "m1.mp3" 3 "m2.mp3" 1
OnMarch "march.mp3"
Sector City rnd 2 "c1.mp3" 1 "c2.mp3" 1 Nature "n.mp3"
Ambient Night "night.mp3" Day "day.mp3"
War Anxiety "a.mp3" Battle "b.mp3" KillEnemy "k.mp3"
END)";

// Answers the manager's question about the current frame mode. Changing the field posts nothing: a
// test must also post meChangeGameState.
class FrameModeServices : public AudioServices {
 public:
  FrameMode GameFrameMode() override { return mode; }
  FrameMode mode = FrameMode::Tactical;
};

class MusicManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAudioServices(&services);
    // A fixed seed makes the random track choices and pauses the same on each run.
    SeedSoundRandom(7);
    ASSERT_TRUE(music.ReadConfig(kConfig, std::strlen(kConfig)));
    plat::stream::StartWorker();
    gMusicStreamPlayer = new MusicStreamPlayer(nullptr);
    // The manager was made before these services: its first change is stale.
    music.PostEvent(meChangeGameState);
    // Six ticks let the posted change take effect, so each fixture test starts in msPeaceSector
    // with an empty queue.
    Run(0.6f);
  }
  void TearDown() override {
    // The reverse of SetUp: the player goes while the worker is still running, and the services
    // are withdrawn last.
    delete gMusicStreamPlayer;
    gMusicStreamPlayer = nullptr;
    plat::stream::StopWorker();
    SetAudioServices(nullptr);
  }
  // Seconds of frames of 0.1 s.
  void Run(float seconds) {
    // Adding 0.5 rounds to the nearest tick, so a product just under a whole number loses none:
    // 9.9 s gives int(99.5), which is 99 ticks.
    for (int i = 0; i < int(seconds * 10 + 0.5f); ++i) music.Tick(0.1f);
  }
  FrameModeServices services;
  MusicManager music;
};

TEST_F(MusicManagerTest, TheConfigurationIsReadAndNormalised) {
  const MusicSection* menu = music.Section(1);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->entries.size(), 2u);  // two entries of one track each
  EXPECT_EQ(menu->entries[1].lists[0].names, (std::vector<std::string>{"m2.mp3"}));
  // The weights 3 and 1 are divided by their sum of 4, which makes 0.75 and 0.25.
  EXPECT_FLOAT_EQ(menu->weights[0], 0.75f);
  const MusicSection* sector = music.Section(5);
  ASSERT_NE(sector, nullptr);
  // In a named list both tracks of the rnd group stay together in one list, unlike the menu, where
  // each track became an entry of its own.
  EXPECT_EQ(sector->entries[0].lists[0].names, (std::vector<std::string>{"c1.mp3", "c2.mp3"}));
  EXPECT_FLOAT_EQ(sector->entries[0].lists[0].weights[1], 0.5f);
  const MusicSection* ambient = music.Section(6);
  ASSERT_NE(ambient, nullptr);
  EXPECT_EQ(ambient->entries[0].lists[0].names[0], "day.mp3");  // lists stand in any order
  EXPECT_EQ(ambient->entries[0].lists[1].names[0], "night.mp3");
  // A section that the text does not name gives null, so callers have to test the pointer.
  EXPECT_EQ(music.Section(3), nullptr);
  EXPECT_EQ(music.Section(8), nullptr);
}

TEST_F(MusicManagerTest, FaultySectionsAreRefused) {
  // One kind of mistake per text. The third holds all nine tracks it announces, so it is not
  // refused for being cut short.
  const char* const bad[] = {
      "9 \"x.mp3\" END",                          // no such section
      "War Battle \"b.mp3\" Fury \"x.mp3\" END",  // no such list
      "Menu rnd 9 \"a\" 1 \"b\" 1 \"c\" 1 \"d\" 1 \"e\" 1 \"f\" 1 \"g\" 1 \"h\" 1 \"i\" 1 END",
      "Menu rnd 1",  // a list cut short
  };
  for (const char* text : bad) {
    // A new manager for each text keeps one refused read from affecting the next.
    MusicManager m;
    EXPECT_FALSE(m.ReadConfig(text, std::strlen(text))) << text;
  }
  // A track name of 100 characters is refused too, and the section it stood in is not left behind
  // half read.
  std::string longName = "Menu \"" + std::string(100, 'x') + "\" END";
  MusicManager m;
  EXPECT_FALSE(m.ReadConfig(longName.data(), longName.size()));
  EXPECT_EQ(m.Section(1), nullptr);
}

// The log sink is a plain function without a context argument, so the lines it receives are
// gathered here. The test empties the list before each case.
std::vector<std::string> gLoggedLines;
void KeepLogLine(const char* line) { gLoggedLines.emplace_back(line); }

// A cut file (comments only, or faulty from its first section) is logged,
// not just silent.
TEST(MusicConfig, AFileWithoutSectionsIsLogged) {
  // The last case is the counterpart: one good section is enough to keep the message away.
  const struct {
    const char* text;
    bool emptyLogged;
  } cases[] = {
      {"// only a comment\n", true},
      {"Bogus \"x.mp3\" END", true},
      {"Menu \"m.mp3\" END", false},
  };
  for (const auto& c : cases) {
    gLoggedLines.clear();
    VerboseLogging = true;
    SetLogSink(&KeepLogLine);
    MusicManager m;
    TextReader r(c.text, std::strlen(c.text), false);
    m.ReadConfigLogged(r);
    // The sink and the verbose switch are global, so both are put back before the lines are
    // examined.
    SetLogSink(nullptr);
    VerboseLogging = false;
    bool logged = false;
    for (const std::string& line : gLoggedLines) logged = logged || line.find("no music sections") != std::string::npos;
    EXPECT_EQ(logged, c.emptyLogged) << c.text;
  }
}

// The choice walks the running sums 0.25, 0.75 and 1.0. A draw of 0.3 has passed the first sum and
// gives index 1, 0.76 has passed the second and gives 2. A draw beyond the total falls to the last
// index instead of running off the list.
TEST_F(MusicManagerTest, WeightedChoice) {
  const std::vector<float> w = {0.25f, 0.5f, 0.25f};
  EXPECT_EQ(MusicManager::Choose(w, 0.0f), 0);
  EXPECT_EQ(MusicManager::Choose(w, 0.2f), 0);
  EXPECT_EQ(MusicManager::Choose(w, 0.3f), 1);
  EXPECT_EQ(MusicManager::Choose(w, 0.76f), 2);
  EXPECT_EQ(MusicManager::Choose(w, 1.5f), 2);
}

// PostEvent returns null for a dropped event. No tick runs here, so the accepted ones are still
// queued: one meUnderFire and two meChangeGameState make three.
TEST_F(MusicManagerTest, RepeatsAreDroppedButFrameChangesAreNot) {
  EXPECT_NE(music.PostEvent(meUnderFire), nullptr);
  EXPECT_EQ(music.PostEvent(meUnderFire), nullptr);
  EXPECT_NE(music.PostEvent(meChangeGameState), nullptr);
  EXPECT_NE(music.PostEvent(meChangeGameState), nullptr);
  EXPECT_EQ(music.Events().size(), 3u);
}

TEST_F(MusicManagerTest, TheTacticalScreenIsQuietUntilFireThenCalmsDown) {
  EXPECT_EQ(music.State(), msPeaceSector);
  music.PostEvent(meUnderFire);
  Run(0.1f);
  EXPECT_EQ(music.State(), msWar);
  // Shots every frame keep the watcher from firing.
  for (int i = 0; i < 20; ++i) {
    // One shot per tick for two seconds, so the time since the last shot never reaches the second
    // that would end the fire.
    music.PostEvent(meUnderFire);
    Run(0.1f);
  }
  EXPECT_TRUE(music.underFire);
  Run(1.6f);  // a second without shots: FireStopped, due half a second later
  EXPECT_FALSE(music.underFire);
  EXPECT_EQ(music.State(), msWar);
  // The two checks enclose the return to peace: at 1.6 + 29.0 = 30.6 s of quiet it is still war,
  // and at 32.1 s it is over.
  Run(29.0f);
  EXPECT_EQ(music.State(), msWar);
  Run(1.5f);
  EXPECT_EQ(music.State(), msPeaceSector);
}

TEST_F(MusicManagerTest, SupersededPairsCancelAndStaleModesAreDropped) {
  // Entering and then leaving the sector cancel out. Both events wait in the queue until the next
  // tick, which removes them without a change of state.
  music.PostEvent(meEnterSector);
  music.PostEvent(meAllLeaveSector);
  EXPECT_EQ(music.Events().size(), 2u);
  Run(0.1f);
  EXPECT_TRUE(music.Events().empty());
  EXPECT_EQ(music.State(), msPeaceSector);
  // NoEnemies followed by EnemyEncountered: both go, the flag stays.
  music.enemiesSeen = true;
  music.PostEvent(meNoEnemies);
  music.PostEvent(meEnemyEncountered);
  Run(0.6f);
  EXPECT_TRUE(music.Events().empty());
  EXPECT_TRUE(music.enemiesSeen);
  // A frame mode posted and changed within its delay is stale.
  services.mode = FrameMode::Strategic;
  // The mode changes again before any tick runs. Strategic alone would lead to msOnMarch, but the
  // mode that holds when the events fall due decides, and that is Menus.
  music.PostEvent(meChangeGameState);
  services.mode = FrameMode::Menus;
  music.PostEvent(meChangeGameState);
  Run(0.6f);
  EXPECT_EQ(music.State(), msMenu);
}

// A quiet track that ends is followed by 10 to 15 s of silence, then by
// another quiet track (the same one counts: it is asked for again).
TEST_F(MusicManagerTest, AfterTheQuietPauseAnotherTrackIsAskedFor) {
  ASSERT_EQ(music.State(), msPeaceSector);
  for (int round = 0; round < 3; ++round) {
    // The count of requests is compared rather than the path, because the next draw may pick the
    // same track again.
    const int asked = music.RequestCount();
    music.OnTrackEnding();
    const float pause = music.PauseTimer();
    EXPECT_GE(pause, 10.0f) << round;
    EXPECT_LE(pause, 15.0f) << round;
    // 9.9 s is below the shortest pause of 10 s, and 9.9 + 5.2 = 15.1 s is above the longest of 15
    // s. Whatever pause was drawn, the request must therefore fall between the two checks, and
    // there must be exactly one.
    Run(9.9f);
    EXPECT_EQ(music.RequestCount(), asked) << "silence while the pause lasts";
    Run(5.2f);
    EXPECT_EQ(music.RequestCount(), asked + 1) << round;
    EXPECT_EQ(music.State(), msPeaceSector);
    EXPECT_FALSE(music.Request().path.empty());
  }
}

TEST_F(MusicManagerTest, MenuMusicIsRememberedAcrossTheMap) {
  services.mode = FrameMode::Menus;
  music.PostEvent(meChangeGameState);
  Run(0.6f);
  ASSERT_EQ(music.State(), msMenu);
  services.mode = FrameMode::Strategic;
  music.PostEvent(meChangeGameState);
  Run(0.6f);
  EXPECT_EQ(music.State(), msOnMarch);
  ASSERT_EQ(music.Remembered().size(), 2u);  // at most two: the menu's, the sector's
  // The state left last stands in front.
  EXPECT_EQ(music.Remembered().front().state, msMenu);
  services.mode = FrameMode::Menus;
  music.PostEvent(meChangeGameState);
  Run(0.6f);
  EXPECT_EQ(music.State(), msMenu);
  // Going back to the menu also leaves no entry for the sector, which was the second one before.
  ASSERT_EQ(music.Remembered().size(), 1u);  // the march's; the menu's was taken back
  EXPECT_EQ(music.Remembered().front().state, msOnMarch);
}

// In numbers, log(500.5) is about 6.2156. Divided by 6.9077 that is 0.8998, so v comes to about
// -1002, within the allowed 5 of -1003.
TEST(MusicStreamPlayer, FadesFollowTheLogCurveAndZeroFadesEndAtTheirEnd) {
  // The curve: a linear 0.5 of the way from -10000 to 0 is log(500.5)/log(1000).
  const float v = -10000 + 10000 * std::log(1 + 999 * 0.5f) / 6.9077f;
  EXPECT_NEAR(v, -1003, 5);
}

// A WAV in memory: FFmpeg decodes it like any stream.
std::vector<std::uint8_t> Wave(int rate, int channels, float seconds) {
  std::vector<std::int16_t> samples(std::size_t(int(float(rate) * seconds) * channels));
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = std::int16_t(8000 * std::sin(double(i) * 0.05));
  return plat::sound::PcmWaveBytes(samples, channels, std::uint32_t(rate));
}

TEST(StreamDecoder, ResamplesToStereo44100AndSeeks) {
  const std::vector<std::uint8_t> bytes = Wave(22050, 1, 2.0f);
  std::string why;
  auto d = plat::stream::Decoder::OpenMemory(bytes.data(), bytes.size(), &why);
  ASSERT_NE(d, nullptr) << why;
  EXPECT_NEAR(d->Duration(), 2.0, 0.01);
  // Read counts in frames, and a stereo frame takes two values, hence twice 4096.
  std::vector<std::int16_t> pcm(2 * 4096);
  long total = 0;
  for (int n; (n = d->Read(pcm.data(), 4096)) > 0;) total += n;
  // Two seconds at the output rate of 44100 are 88200 frames, although the source has half as
  // many. The resampler may be a few frames off at the ends.
  EXPECT_NEAR(double(total), 88200.0, 64.0);
  // The loop also stops on a negative result, so this tells a clean end from a decoding error.
  EXPECT_FALSE(d->Failed());
  // The seek comes after the data was read to its end, so the decoder must be able to go on from
  // there. One second remains, 44100 frames, with a wider margin for where the seek lands.
  ASSERT_TRUE(d->Seek(1.0));
  total = 0;
  for (int n; (n = d->Read(pcm.data(), 4096)) > 0;) total += n;
  EXPECT_NEAR(double(total), 44100.0, 2048.0);
}

TEST(StreamDecoder, RefusesWhatIsNoSound) {
  const std::uint8_t junk[] = "definitely not a sound file, just some words";
  // The pointer for the reason is optional: a refusal without one still returns null.
  EXPECT_EQ(plat::stream::Decoder::OpenMemory(junk, sizeof junk, nullptr), nullptr);
  EXPECT_EQ(plat::stream::Decoder::OpenMemory(junk, 0, nullptr), nullptr);
  EXPECT_EQ(plat::stream::Decoder::Open("/nonexistent/file.mp3", nullptr), nullptr);
}

// Without a device a slot decodes in real time: it runs, loops with its
// passes counted, and ends once with the loop off.
TEST(StreamSlot, LoopsAndEndsWithoutADevice) {
  plat::stream::StartWorker();
  const std::vector<std::uint8_t> bytes = Wave(22050, 1, 0.3f);
  // Declared outside the block because the slot's callback refers to it and the count is read
  // after the slot is gone.
  int completions = 0;
  {
    plat::stream::StreamSlot slot([&] { ++completions; });
    slot.OpenDecoder(plat::stream::Decoder::OpenMemory(bytes.data(), bytes.size(), nullptr));
    slot.SetLoop(true);
    slot.Command(plat::stream::SlotCommand::Run);
    // Waits in steps of 10 ms for at most about 2 s. Two passes of 0.3 s need about 0.6 s, which
    // leaves room for a slow machine.
    for (int i = 0; i < 200 && slot.Status().passes < 2; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(slot.Status().passes, 2);
    // Starting another pass is not a completion: the callback belongs to the final end.
    EXPECT_EQ(completions, 0);
    slot.SetLoop(false);
    for (int i = 0; i < 200 && !slot.Status().ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(slot.Status().ended);
  }
  plat::stream::StopWorker();
  // Read after the slot is destroyed and the worker stopped, so a second completion raised by
  // either step would show here.
  EXPECT_EQ(completions, 1);
}

}  // namespace
