// The end of a campaign without a screen: the score table and the hall of
// fame's file, the outro's reader and frame clock, the credits' reader and
// the slide show's fade.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "menus/EndScreens.h"
#include "menus/HallOfFame.h"

namespace {

// Sets only the two fields the score table varies; the others keep what GameStats starts with.
GameStats Stats(float gameTime, int loads) {
  GameStats s;
  s.GameTime = gameTime;
  s.LoadsCount = loads;
  return s;
}

// The finite rows fit 3,650,000 divided by game time plus loads, with the fraction dropped and a
// ceiling of 1,000,000. So 364 with one load scores like 365 with none, 2 would give 1,825,000 and
// is capped, and 7,300,000 gives a half, which becomes 0. Zero, negative and non-finite times all
// take the ceiling.
TEST(HallOfFameScore, Table) {
  const struct {
    float gameTime;
    int loads;
    int score;
  } cases[] = {{0, 0, 1000000},
               {365, 0, 10000},
               {364, 1, 10000},
               {2, 0, 1000000},
               {3650000, 0, 1},
               {7300000, 0, 0},
               {-10, 0, 1000000},
               {0, -3, 1000000},
               {std::numeric_limits<float>::infinity(), 0, 1000000},
               {std::numeric_limits<float>::quiet_NaN(), 0, 1000000}};
  for (const auto& c : cases) EXPECT_EQ(GameStatsScore(Stats(c.gameTime, c.loads)), c.score) << c.gameTime;
}

// The four entries score 10000, 36500, 10000 and 3650 in the order they are added, so Add has to
// sort them and also settle one tie.
TEST(HallOfFameList, EqualScoresNewerFirstAndTheFileRoundTrip) {
  HallOfFame hof;
  hof.Add(Stats(365, 0), nullptr, 0, "first");
  hof.Add(Stats(100, 0), nullptr, 1, "best");
  hof.Add(Stats(365, 0), nullptr, 2, "second");
  hof.Add(Stats(1000, 0), nullptr, 3, "worst");
  ASSERT_EQ(hof.entries.size(), 4u);
  EXPECT_EQ(hof.entries[0].name, "best");
  EXPECT_EQ(hof.entries[1].name, "second");  // equal score: the newer one first
  EXPECT_EQ(hof.entries[2].name, "first");
  EXPECT_EQ(hof.entries[3].name, "worst");
  hof.LineID = 4;
  std::string text;
  {
    TextWriter w(&text);
    hof.WriteTo(w);
    w.Close();
  }
  // The file carries LineID one higher than the 4 in memory, and the reader below takes the 5 as
  // it stands.
  EXPECT_NE(text.find("LineID  5 "), std::string::npos) << text;
  HallOfFame again;
  TextReader r(text.data(), text.size(), false);
  again.ReadFrom(r, false);
  ASSERT_EQ(again.entries.size(), 4u);
  EXPECT_EQ(again.LineID, 5);
  EXPECT_EQ(again.Number, 4);
  EXPECT_EQ(again.entries[0].name, "best");
  // Read back, the equal scores come out reversed (each read entry goes first among its equals).
  EXPECT_EQ(again.entries[1].name, "first");
  EXPECT_EQ(again.entries[2].name, "second");
}

// The LineID here is ten below the largest 32-bit int and reads back as 0. Number promises 5000
// entries and the text holds 1200, yet the list stops at kMaxEntries; the loop must write at least
// that many for the check to hold.
TEST(HallOfFameList, LineIdWrapsAndReadingStops) {
  std::string text = "HOF.dir Number 5000 LineID 2147483637 ";
  for (int i = 0; i < 1200; ++i)
    text += "ScreenShot " + std::to_string(i) +
            " Name \"n\" GameStats Saves 0 GameTimeDelta 0 RealTimeDelta 0 GameTime 10 RealTime 0 Pauses 0 Money 0 "
            "MembersKilled 0 EnemiesKilled 0 SoldiersKilled 0 CiviliansKilled 0 SlightWounds 0 SeriousWounds 0 "
            "Shots 0 Hits 0 ";
  HallOfFame hof;
  TextReader r(text.data(), text.size(), false);
  hof.ReadFrom(r, false);
  EXPECT_EQ(hof.LineID, 0);
  EXPECT_EQ(int(hof.entries.size()), HallOfFame::kMaxEntries);
  // Fewer entries than Number: reading stops at the end of data.
  const std::string two = "HOF.dir Number 9 LineID 3 ScreenShot 0 Name \"a\" GameStats Saves 1";
  TextReader r2(two.data(), two.size(), false);
  hof.ReadFrom(r2, false);
  // The same list is read into again, so a count of one also shows that the earlier entries are
  // gone. An entry that breaks off after its first key still counts.
  EXPECT_EQ(hof.entries.size(), 1u);
}

TEST(GameStatsFile, OptionalKeysAndBadFloats) {
  const std::string text =
      "Saves 2 GameTimeDelta nan RealTimeDelta -5 GameTime inf RealTime 3600 Pauses 1 Money 9 MembersKilled 1 "
      "EnemiesKilled 2 SoldiersKilled 3 CiviliansKilled 4 SlightWounds 5 SeriousWounds 6 Shots 7 Hits 8";
  TextReader r(text.data(), text.size(), false);
  GameStats s;
  // Set beforehand because the text has no such key: a reader that reset missing fields would lose
  // the 42.
  s.LoadsCount = 42;
  s.Load(r);
  EXPECT_EQ(s.Saves, 2);
  EXPECT_EQ(s.LoadsCount, 42);  // absent: kept
  // The nan, the negative and the infinite value each load as 0, while the ordinary 3600 comes
  // through.
  EXPECT_EQ(s.GameTimeDelta, 0);
  EXPECT_EQ(s.RealTimeDelta, 0);
  EXPECT_EQ(s.GameTime, 0);
  EXPECT_EQ(s.RealTime, 3600);
  EXPECT_EQ(s.Hits, 8);
  EXPECT_TRUE(s.FinishedOn.empty());
}

// Comments take the rest of their line, spaces included. The two sound lines are optional
// independently of each other: one frame has both, one has neither and one has only the mp3.
TEST(OutroFile, FramesAndOptionalSounds) {
  const std::string text =
      "outro\nframe delay 2 picture bmp\\a.jpg\nwav v.wav\nmp3 m.mp3\nComments First words here\nend_frame\n"
      "frame delay 0 picture bmp\\b.jpg\nComments Second\nend_frame\nend_outro\n"
      "outro\nframe delay 1 picture c\nmp3 only.mp3\nComments Third\nend_frame\nend_outro\n";
  TextReader r(text.data(), text.size(), false);
  const std::vector<Outro> outros = ReadOutros(r);
  ASSERT_EQ(outros.size(), 2u);
  ASSERT_EQ(outros[0].size(), 2u);
  EXPECT_EQ(outros[0][0].delay, 2);
  EXPECT_EQ(outros[0][0].picture, "bmp\\a.jpg");
  EXPECT_EQ(outros[0][0].wav, "v.wav");
  EXPECT_EQ(outros[0][0].mp3, "m.mp3");
  EXPECT_EQ(outros[0][0].comments, "First words here");
  EXPECT_TRUE(outros[0][1].wav.empty());
  EXPECT_EQ(outros[1][0].mp3, "only.mp3");
  EXPECT_TRUE(outros[1][0].wav.empty());

  // The frames follow their delays; the last one finishes.
  OutroClock clock(2);
  // The clock adds up the steps: 1.5 stays under the first frame's delay of 2, and 0.6 more makes
  // 2.1, which moves on. Advance returns true when it leaves a frame, even the last one.
  EXPECT_FALSE(clock.Advance(1.5f, outros[0]));
  EXPECT_EQ(clock.Frame(), 0);
  EXPECT_TRUE(clock.Advance(0.6f, outros[0]));
  EXPECT_EQ(clock.Frame(), 1);
  EXPECT_FALSE(clock.Finished());
  EXPECT_TRUE(clock.Advance(0.01f, outros[0]));  // delay 0: the next draw moves on
  EXPECT_TRUE(clock.Finished());
  // Space on the last frame finishes.
  OutroClock keys(2);
  EXPECT_TRUE(keys.Next());
  // Unlike Advance, Next returns false on the step that finishes.
  EXPECT_FALSE(keys.Next());
  EXPECT_TRUE(keys.Finished());
  EXPECT_EQ(OutroNumberOf("0"), 0);
  EXPECT_EQ(OutroNumberOf(" 2 the end"), 2);
  // No leading number gives -1, which keeps such a text apart from outro 0.
  EXPECT_EQ(OutroNumberOf("the end"), -1);
  EXPECT_EQ(OutroNumberOf(""), -1);
}

// Text before any style gets font 0 and colour 0. RGB 255 128 0 becomes ffff8000, with full alpha
// in the top byte. Font 42 falls back to 0 but its colour still applies, and the last line takes
// its font and colour from names given without a style tag.
TEST(CreditsFile, MarkupStylesAndColours) {
  const std::string text =
      "ShotPause 5 Speed 20 Shots 2 \"a.jpg\" \"b.jpg\" Code "
      "<br> \"before any style\" <style> fsLargeFont RGB 255 128 0 <br> \"styled\" "
      "<line> 42 tcRed \"bad font\" 7 <image> \"pic.tga\" 3 fsBold tcGrey <br> \"grey\"";
  CreditsData c;
  TextReader r(text.data(), text.size(), false);
  ReadCredits(r, c);
  EXPECT_FLOAT_EQ(c.shotPause, 5);
  EXPECT_FLOAT_EQ(c.speed, 20);
  ASSERT_EQ(c.shots.size(), 2u);
  ASSERT_EQ(c.elements.size(), 5u);
  EXPECT_EQ(c.elements[0].font, 0);
  EXPECT_EQ(c.elements[0].colour, 0u);
  EXPECT_EQ(c.elements[1].font, 3);
  EXPECT_EQ(c.elements[1].colour, 0xffff8000u);
  EXPECT_EQ(c.elements[2].font, 0);  // outside 0..10
  EXPECT_EQ(c.elements[2].colour, 0xffff0000u);
  EXPECT_TRUE(c.elements[3].image);
  EXPECT_EQ(c.elements[3].text, "pic.tga");
  EXPECT_EQ(c.elements[4].font, 5);
  EXPECT_EQ(c.elements[4].colour, 0xff8c8c8cu);
  // A picture count beyond the data stops there.
  const std::string shortList = "ShotPause 1 Speed nan Shots 999999 \"x\"";
  CreditsData d;
  TextReader r2(shortList.data(), shortList.size(), false);
  ReadCredits(r2, d);
  EXPECT_EQ(d.shots.size(), 1u);
  // A speed that is not a number reads as 0.
  EXPECT_EQ(d.speed, 0);
}

TEST(CreditsFade, ChangesEveryShotPauseAndFadesTheLastSecond) {
  float clock = 0;
  int index = 0;
  // ShotPause 5 in quarter seconds.
  std::vector<float> fades;
  // Entry i is the fade after (i + 1) quarter seconds, so entry 16 stands at 4.25 s, a quarter
  // into the last second of the five. The clock and the index are passed by reference and carry
  // over from step to step.
  for (int i = 0; i < 24; ++i) fades.push_back(StepCreditsFade(clock, index, 3, 5, 0.25f));
  EXPECT_EQ(fades[14], 0);            // 3.75 s
  EXPECT_FLOAT_EQ(fades[16], 0.25f);  // 4.25 s
  EXPECT_FLOAT_EQ(fades[18], 0.75f);  // 4.75 s
  EXPECT_EQ(fades[19], 0);            // 5 s: the next picture
  EXPECT_EQ(index, 1);
  // ShotPause below 1: the fraction stays within 0..1; no pictures: no index change.
  float c2 = 0;
  int i2 = 0;
  // With a pause of 0.5 the last second would begin before the picture does, at -0.5 s, so the
  // bounds are checked on each step. Ten steps of 0.1 span two pauses, and with a count of 0 the
  // index has nowhere to go.
  for (int i = 0; i < 10; ++i) {
    const float f = StepCreditsFade(c2, i2, 0, 0.5f, 0.1f);
    EXPECT_GE(f, 0);
    EXPECT_LE(f, 1);
  }
  EXPECT_EQ(i2, 0);
}

}  // namespace
