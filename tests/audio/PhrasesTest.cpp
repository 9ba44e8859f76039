/*
 * Checks which voice phrases are spoken and when, and which environment sounds are drawn. The
 * phrase fixture reads a small table, queues phrases by name for an actor and ticks the manager.
 * Whatever is spoken arrives as a quest event in the stub's list, in order. Time is the stub's own
 * clock, which moves only when a test moves it, so valid times and pauses can be checked exactly.
 * The environment tests use the same stub for daylight and make their own sound source.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "audio/AudioServices.h"
#include "audio/Phrases.h"
#include "audio/SoundTables.h"

namespace {

// Stands in for the game: a clock, the daylight flags, one living actor and a record of the events
// raised.
class PhraseGame : public AudioServices {
 public:
  float now = 100;
  bool sunUp = true, night = false;
  std::vector<std::string> events;
  float RealTime() override { return now; }
  bool IsSunUp() override { return sunUp; }
  bool IsNight() override { return night; }
  bool ActorName(int gumid, std::string* name) override {
    // Actor 7 is the only one that exists. Any other number is a speaker who is gone.
    if (gumid != 7) return false;
    *name = "Rey";
    return true;
  }
  // The event is the phrase name with the actor's name straight after it, as in "Close Call Rey".
  // The blank between them is the one that ends the name in the table.
  void RaiseQuestEvent(const char* name) override { events.push_back(name); }
};

// Phrases: 0 confirms (level 1), 1 sees an enemy (level 0), 2 close call
// (level 2, depends on itself), 3 wounded (level 1, depends on nothing).
const char kTable[] = R"(// voice phrases
PhraseInfo
NumberOfPhrases 5
NumberOfLevels 3
Phrase 0 "Confirms Order " Level = 1 ValidTime = 4 MinTime = 2 MinRelax = 0 DepPhrases
Phrase 1 "PC sees an enemy " Level = 0 ValidTime = 10 MinTime = 3 MinRelax = 0 DepPhrases 99
Phrase 2 "Close Call " Level = 2 ValidTime = 30 MinTime = 0 MinRelax = 20 DepPhrases 2
Phrase 3 "Slightly Wounded " Level = 1 ValidTime = 30 MinTime = 0 MinRelax = 0 DepPhrases
Phrase 9 "Out of the table " Level = 0 ValidTime = 1 MinTime = 1 MinRelax = 1 DepPhrases
Phrase 4 "No level " Level = 5 ValidTime = 1 MinTime = 1 MinRelax = 1 DepPhrases
end_PhraseInfo
CommonMinRelax 1
)";

class PhrasesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAudioServices(&game);
    // The size leaves out the terminating null of the array.
    phrases.Read(kTable, sizeof kTable - 1);
  }
  void TearDown() override { SetAudioServices(nullptr); }
  // Frames of 0.1 s for that many seconds.
  void Run(float seconds) {
    // The tick comes before the clock moves, so Run(0.1f) is a single tick at the present time,
    // and whatever was just queued is looked at without delay.
    for (int i = 0; i < int(seconds * 10 + 0.5f); ++i) {
      phrases.Tick();
      game.now += 0.1f;
    }
  }
  void Say(const char* name, int actor = 7) { phrases.Queue(phrases.Find(name), actor); }
  PhraseGame game;
  PhraseManager phrases;
};

TEST_F(PhrasesTest, TheTableIsReadAndBadEntriesLeftOut) {
  // The count is the declared NumberOfPhrases, not the number of Phrase lines. Valid indexes are 0
  // to 4, so phrase 9 is left out.
  EXPECT_EQ(phrases.PhraseCount(), 5);
  EXPECT_EQ(phrases.LevelCount(), 3);
  EXPECT_FLOAT_EQ(phrases.CommonMinRelax(), 1.0f);
  EXPECT_EQ(phrases.Info(2).level, 2);
  EXPECT_FLOAT_EQ(phrases.Info(2).minRelax, 20.0f);
  // One flag per phrase of the table: "DepPhrases 2" sets the flag at index 2.
  EXPECT_EQ(phrases.Info(2).dependent, (std::vector<std::uint8_t>{0, 0, 1, 0, 0}));
  EXPECT_EQ(phrases.Info(1).dependent, std::vector<std::uint8_t>(5, 0));  // 99 refused
  // Case does not matter to Find, but the whole name does, including its closing blank. Phrase 4
  // is found in spite of its bad level, which is caught when it is queued.
  const struct {
    const char* name;
    int index;
  } finds[] = {{"Confirms Order ", 0},    {"CONFIRMS order ", 0}, {"Confirms Order", -1},
               {"Out of the table ", -1}, {"No level ", 4},       {"", -1}};
  for (const auto& f : finds) EXPECT_EQ(phrases.Find(f.name), f.index) << f.name;
  // A level outside the table is never queued.
  Say("No level ");
  EXPECT_EQ(phrases.Queued(), 0);
  // The two indexes just outside the table of five are ignored.
  phrases.Queue(-1, 7);
  phrases.Queue(5, 7);
  EXPECT_EQ(phrases.Queued(), 0);
  // Counts that are too large or negative leave the table empty, as does text without the section.
  for (const char* bad : {"PhraseInfo NumberOfPhrases 5000 NumberOfLevels 3 end_PhraseInfo",
                          "PhraseInfo NumberOfPhrases 3 NumberOfLevels 65 end_PhraseInfo",
                          "PhraseInfo NumberOfPhrases -1 NumberOfLevels 2", "nothing here", ""}) {
    PhraseManager p;
    p.Read(bad, std::string(bad).size());
    EXPECT_EQ(p.PhraseCount(), 0) << bad;
  }
}

TEST_F(PhrasesTest, TheHigherLevelSpeaksFirstAndTheOtherWaitsOrExpires) {
  // A lower level number goes first: the enemy phrase has level 0 and is spoken before the order
  // of level 1, although the order was queued earlier.
  Say("Confirms Order ");
  Say("PC sees an enemy ");
  Run(0.1f);
  ASSERT_EQ(game.events, (std::vector<std::string>{"PC sees an enemy Rey"}));
  // The enemy phrase's 3 s pass before anything else: the order (valid 4 s) is still there.
  Run(3.5f);
  EXPECT_EQ(game.events.back(), "Confirms Order Rey");
  // Again, but the order's valid time (4 s) runs out while nothing is spoken.
  game.events.clear();
  Say("PC sees an enemy ");
  Run(0.1f);
  Say("Confirms Order ");
  // The clock jumps without a tick, so the order gets no chance to be spoken. At the next tick it
  // is 4.5 s old, past its 4 s, and is dropped.
  game.now += 4.5f;
  Run(4.0f);
  EXPECT_EQ(game.events, (std::vector<std::string>{"PC sees an enemy Rey"}));
  EXPECT_EQ(phrases.Queued(), 0);
}

TEST_F(PhrasesTest, RelaxTimesDropOrDelay) {
  // Depending on itself: a second close call within 20 s is dropped.
  Say("Close Call ");
  Run(0.1f);
  // Queued 0.1 s after the first, far inside the 20 s. The empty queue afterwards shows that it
  // was dropped and is not still waiting.
  Say("Close Call ");
  Run(5.0f);
  EXPECT_EQ(game.events, (std::vector<std::string>{"Close Call Rey"}));
  EXPECT_EQ(phrases.Queued(), 0);
  // Without a dependency a phrase repeats once the common pause has passed;
  // blocked only by that pause it waits rather than being dropped.
  game.events.clear();
  Say("Slightly Wounded ");
  Say("Slightly Wounded ");
  // The first is spoken at once. The second waits for CommonMinRelax of 1 s, so it is still queued
  // after 0.5 s and has been spoken by 1.5 s.
  Run(0.5f);
  EXPECT_EQ(game.events.size(), 1u);
  EXPECT_EQ(phrases.Queued(), 1);
  Run(1.0f);
  EXPECT_EQ(game.events.size(), 2u);
}

TEST_F(PhrasesTest, AGoneSpeakerSaysNothing) {
  // ActorName fails for actor 8, so the phrase leaves the queue without an event.
  Say("Slightly Wounded ", 8);
  Run(0.1f);
  EXPECT_TRUE(game.events.empty());
  EXPECT_EQ(phrases.Queued(), 0);
  // Nothing was spoken, so the next phrase does not wait.
  Say("Slightly Wounded ");
  Run(0.1f);
  EXPECT_EQ(game.events.size(), 1u);
  Say("Close Call ");
  phrases.ClearQueues();
  // Two seconds are longer than the common pause of 1 s, so waiting cannot explain the silence:
  // the queue was really emptied.
  Run(2.0f);
  EXPECT_EQ(game.events.size(), 1u);
}

TEST_F(PhrasesTest, DogsRiseWithShotsAndCalmDown) {
  EnvironmentSounds env;
  env.OnShot();
  EXPECT_FLOAT_EQ(env.DogLevel(), 0.405f);
  // Each shot adds less as the level rises: one gives 0.405, yet 21 together stay below 0.9.
  for (int i = 0; i < 20; ++i) env.OnShot();
  EXPECT_GT(env.DogLevel(), 0.8f);  // heavy shooting: nearly every bark chance
  EXPECT_LT(env.DogLevel(), 0.9f);
  env.Decay(1.0f);
  EXPECT_LT(env.DogLevel(), 0.9f);
  env.Decay(1000.0f);
  // An exact comparison: after a long calm the level is zero itself, not a small remainder or a
  // negative number.
  EXPECT_EQ(env.DogLevel(), 0.0f);
}

TEST_F(PhrasesTest, EnvironmentSoundsFollowTheTimeOfDay) {
  // Fills the number into the pattern for each value from first to last, both included.
  auto names = [](int first, int last, const char* pattern) {
    std::set<std::string> out;
    for (int i = first; i <= last; ++i) {
      char n[64];
      std::snprintf(n, sizeof n, pattern, i);
      out.insert(n);
    }
    return out;
  };
  // Takes the first set by value, so the caller's set is not changed by the insertion.
  auto join = [](std::set<std::string> a, const std::set<std::string>& b) {
    a.insert(b.begin(), b.end());
    return a;
  };
  const struct {
    const char* when;
    bool sunUp, night;
    std::set<std::string> expected;
  } cases[] = {
      {"day", true, false,
       join(join(names(1, 1, "Environment\\Bugs\\%d.wav"), names(1, 3, "Environment\\Day\\bird%d.wav")),
            join(names(1, 5, "Environment\\Day\\dog%d.wav"), {""}))},
      {"night", false, true, join(names(2, 2, "Environment\\Bugs\\%d.wav"), names(1, 9, "Environment\\Night\\%d.wav"))},
      {"dusk", false, false, join(names(3, 4, "Environment\\Bugs\\%d.wav"), names(1, 9, "Environment\\Night\\%d.wav"))},
  };
  SeedSoundRandom(99);
  for (const auto& c : cases) {
    game.sunUp = c.sunUp;
    game.night = c.night;
    EnvironmentSounds env;
    std::set<std::string> seen;
    // With ten or eleven possible results, 5000 draws leave practically no chance of missing one.
    // Comparing whole sets then catches both a name that is absent and one that belongs to another
    // time of day.
    for (int i = 0; i < 5000; ++i) seen.insert(env.Play());
    EXPECT_EQ(seen, c.expected) << c.when;
  }
}

}  // namespace
