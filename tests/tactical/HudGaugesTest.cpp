// The HUD's figures and texts that follow from numbers: the burst's rounds
// and their spread, the pose slider's positions, the game-speed text, the
// concealment indicator, the adrenaline colour, the action names, the skill
// notes, and last phrases queueing one after another.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actors/SkillInfo.h"
#include "Monster/actors/ZMonster.h"
#include "core/LocalStrings.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "render/RenderContext.h"
#include "support/TestSupport.h"
#include "tactical/hud/FireTrigger.h"
#include "tactical/hud/HudText.h"
#include "tactical/hud/LastPhrase.h"
#include "tactical/hud/MainHud.h"
#include "tactical/hud/SkillNotes.h"
#include "ui/ScreenManager.h"
#include "ui/UiTestSupport.h"

namespace {

// The text is the burst size n widened by its spread on both sides: n = 5 with a spread of 2 reads
// "3-7 rounds". With no spread it is a single number, and 1 takes the singular. An n of 0 stands
// for the whole magazine (7 of 7), and an n above the magazine is cut to it (40 becomes 30).
TEST(HudTexts, TheBurstsRoundsAndTheGameSpeed) {
  struct Case {
    int n, rounds, experience;
    const char* text;
  };
  // Experience 106 gives no spread below the magazine; 0 gives 2 at n = 5.
  const Case cases[] = {
      {5, 30, 106, "5 rounds"}, {21, 30, 106, "21 rounds"}, {1, 30, 106, "1 round"},  {5, 30, 0, "3-7 rounds"},
      {0, 7, 0, "7 rounds"},    {30, 30, 0, "30 rounds"},   {40, 30, 0, "30 rounds"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hud::BurstText(c.n, c.rounds, c.experience), c.text) << c.n << " of " << c.rounds;
  EXPECT_EQ(hud::GameSpeedText(2.0f), "Speed x2.0");
  // Below normal speed the text shows the divisor, not the factor: 0.5 is 1 / 2.0, hence "/2.0".
  EXPECT_EQ(hud::GameSpeedText(0.5f), "Speed /2.0");
  EXPECT_EQ(hud::GameSpeedText(1.0f), "Normal speed");
}

TEST(HudFigures, SpreadShrinksWithExperienceAndVanishesAtAFullMagazine) {
  EXPECT_EQ(FireTriggerSpread(5, 30, 0), 2);
  EXPECT_EQ(FireTriggerSpread(20, 30, 0), 5);
  EXPECT_EQ(FireTriggerSpread(20, 30, 50), 3);
  // Experience is 0 here too, so the zero comes from the burst filling the magazine; 20 of 30 with
  // the same experience still spreads by 5.
  EXPECT_EQ(FireTriggerSpread(30, 30, 0), 0);
  EXPECT_EQ(FireTriggerSpread(10, 30, 1000), 0) << "never below 0";
}

TEST(HudFigures, PoseSliderPositionsOfEveryGait) {
  // Indexed by gait. A -1 means the slider has no position for that pair: gait 5 has none
  // standing, yet gives 0 sitting, the position pose 0 has for all eight gaits.
  const int sit[8] = {1, 2, 2, 1, 1, 0, 1, 2}, stand[8] = {3, 4, 5, 3, 3, -1, 3, 4};
  for (int w = 0; w < 8; ++w) {
    EXPECT_EQ(MainHud::PosePosition(0, w), 0);
    EXPECT_EQ(MainHud::PosePosition(1, w), sit[w]) << "sit, walk " << w;
    EXPECT_EQ(MainHud::PosePosition(2, w), stand[w]) << "stand, walk " << w;
  }
  // A gait outside the table gets the same answers as gait 5, and an unknown pose gets -1 whatever
  // the gait.
  EXPECT_EQ(MainHud::PosePosition(1, 9), 0);
  EXPECT_EQ(MainHud::PosePosition(2, 9), -1);
  EXPECT_EQ(MainHud::PosePosition(3, 0), -1);
}

TEST(HudFigures, ConcealmentAndAdrenaline) {
  // The indicator's y falls as the value rises: 65 pixels between 0 and 1.
  EXPECT_EQ(hud::ConcealmentY(0, 1.0f), 526);
  EXPECT_EQ(hud::ConcealmentY(1, 1.0f), 461);
  EXPECT_EQ(hud::AdrenalineColour(0, 0, 0), 0xffffffffu);
  EXPECT_EQ(hud::AdrenalineColour(6, 0, 0), 0xffff0000u);
  // The arguments are level, elapsed and length. 0.2 of 1.0 lies within the first 30 % of the
  // flash, so blue replaces the red of level 6.
  EXPECT_EQ(hud::AdrenalineColour(6, 0.2f, 1.0f), 0xff0000ffu) << "the flash's first part is blue";
  EXPECT_EQ(hud::AdrenalineColour(6, 1.0f, 1.0f), 0xffff0000u) << "back to the curve at its end";
}

// The curve is drawn from the actor's block: slot 0 the level, slots 5 and 6
// the calming a medikit started (elapsed, length).
TEST(HudFigures, CurveColourFollowsAMedikitsCalming) {
  struct Case {
    float level, elapsed, length;
    std::uint32_t colour;
    const char* why;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The blend row traced: 30 % of a length of 6 is 1.8, which leaves 4.2 for the way back; 3.9 is
  // 2.1 into it, exactly half, so red and blue each come to 0x7f.
  const Case cases[] = {
      {6, 0, 0, 0xffff0000u, "no calming: red at the top"},
      {6, 1.0f, 6.0f, 0xff0000ffu, "first 30 % of the calming: blue"},
      {-6, -2.0f, 6.0f, 0xff0000ffu, "a second kit starts below zero: still blue"},
      {6, 3.9f, 6.0f, 0xff7f007fu, "half way back: red and blue blend"},
      {0, 7.0f, 6.0f, 0xffffffffu, "after its end the curve's own colour"},
      {nan, nan, nan, 0xffffffffu, "damaged numbers draw white"},
  };
  for (const Case& c : cases) {
    const std::array<float, 7> block = {c.level, 0, 0, 0, 0, c.elapsed, c.length};
    EXPECT_EQ(hud::AdrenalineCurveColour(block), c.colour) << c.why;
  }
}

TEST(HudFigures, ActionNames) {
  struct Case {
    int kind, id;
  };
  // Pairs of action kind and name id; -1 marks a kind without a name of its own.
  const Case cases[] = {{1, 2},   {3, 4},  {4, -1},  {6, 5},   {8, 7},   {20, 19}, {23, 22},
                        {27, 24}, {28, 0}, {29, 25}, {32, 27}, {35, 28}, {38, 29}, {41, -1}};
  for (const Case& c : cases) EXPECT_EQ(hud::ActionNameId(c.kind), c.id) << c.kind;
  // A ladder climb is named by its direction, which the kind alone cannot tell, so this overload
  // takes the whole node and looks at the height of its destination.
  QueuedAction up;
  up.WType = ActionKind::akLadderClimb;
  up.Destination = Vec3(0, 3, 0);
  EXPECT_EQ(hud::ActionNameId(up), 918);
  up.Destination = Vec3(0, -3, 0);
  EXPECT_EQ(hud::ActionNameId(up), 919);
}

class SkillNotes : public ::testing::Test {
 protected:
  void SetUp() override {
    actor_ = new ZMonster(7, {0, 0, 0}, "none.act", true);
    // Initial and current value start equal, so the rise is 0 until a test changes the current
    // one.
    actor_->SkillInfo.InitialValues[skShooting] = 40;
    actor_->SkillInfo.values[skShooting] = 40;
  }
  void TearDown() override {
    delete actor_;
    notes_.Clear();
  }
  ZMonster* actor_ = nullptr;
  SkillHighlighter notes_;
};

TEST_F(SkillNotes, ARiseIsLitForItsPeriod) {
  int rise = -1;
  EXPECT_FALSE(notes_.Check(actor_, skShooting, 12, true, &rise, 0, 0)) << "no rise yet";
  EXPECT_EQ(rise, 0);
  actor_->SkillInfo.values[skShooting] = 42;
  // This call notes the rise at real time 100 and game time 5; the reported rise is 42 - 40 = 2.
  // The checks below measure the period of 12 from these two times.
  EXPECT_TRUE(notes_.Check(actor_, skShooting, 12, true, &rise, 100, 5));
  EXPECT_EQ(rise, 2);
  EXPECT_TRUE(notes_.Check(actor_, skShooting, 12, true, nullptr, 111, 6));
  // 112 - 100 is the full 12, so the end of the period is exclusive. The note must outlast this
  // failed check, because the next one asks by game time, where only 6 - 5 = 1 has passed.
  EXPECT_FALSE(notes_.Check(actor_, skShooting, 12, true, nullptr, 112, 6)) << "the period is over";
  EXPECT_TRUE(notes_.Check(actor_, skShooting, 12, false, nullptr, 112, 6)) << "game time still within";
  actor_->SkillInfo.values[skShooting] = 43;
  EXPECT_TRUE(notes_.Check(actor_, skShooting, 12, true, nullptr, 200, 9)) << "a new rise lights it again";
  // A null actor or a skill number out of range is answered with false.
  EXPECT_FALSE(notes_.Check(nullptr, skShooting, 12, true, nullptr, 0, 0));
  EXPECT_FALSE(notes_.Check(actor_, 99, 12, true, nullptr, 0, 0));
}

TEST_F(SkillNotes, SaveAndLoadReverseTheOrder) {
  notes_.Add(1, skShooting, 41, 1.5f, 2.5f);
  notes_.Add(2, skThrowing, 30, 3.0f, 4.0f);
  const auto path = (std::filesystem::temp_directory_path() / "sq_skill_notes.txt").string();
  {
    // The inner scope ends the writer before the file is read back.
    TextWriter w(path, false);
    notes_.Save(w);
    ASSERT_TRUE(w.Close());
  }
  SkillHighlighter back;
  const std::string saved = sqtest::ReadFile(path);
  TextReader r(saved.data(), saved.size(), false);
  ASSERT_TRUE(back.Load(r));
  ASSERT_EQ(back.Count(), 2u);
  // After the round trip the note added first is at index 0 and the second at index 1.
  EXPECT_EQ(back.Notes()[0].actor, 1);
  EXPECT_EQ(back.Notes()[1].skill, skThrowing);
  EXPECT_FLOAT_EQ(back.Notes()[1].gameTime, 4.0f);
  // Another block first: nothing read, the list empty.
  const std::string other = "Something 1 2 3";
  TextReader bad(other.data(), other.size(), false);
  EXPECT_FALSE(back.Load(bad));
  EXPECT_EQ(back.Count(), 0u);
  std::filesystem::remove(path);
}

TEST_F(SkillNotes, ANoteOfNoSkillIsDropped) {
  // Skill 400 is out of range. Its record is skipped without failing the load, and the record
  // after it is still read in full.
  const std::string text =
      "SkillHighlighter MonsterId 3 Skill 400 Value 1 RealTime 1 GameTime 1 "
      "MonsterId 4 Skill 13 Value 2 RealTime 1 GameTime 1 SkillHighlighter_end";
  TextReader r(text.data(), text.size(), false);
  EXPECT_TRUE(notes_.Load(r));
  ASSERT_EQ(notes_.Count(), 1u);
  EXPECT_EQ(notes_.Notes()[0].actor, 4);
}

class LastPhrases : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The two frames differ only in height, so a panel's m_Height of 96 shows that it took the
    // tall one.
    render_.Define("bmp\\HUD\\Main\\LastPhrase.sqb", 190, 60);
    render_.Define("bmp\\HUD\\Main\\LastPhraseBig.sqb", 190, 96);
  }
};

TEST_F(LastPhrases, PhrasesSaidTogetherFollowOneAnother) {
  Window screen;
  screen.m_Hidden = 0;
  ScreenManager::SetCurrent(&screen);
  LastPhrasePanel* first = ShowLastPhrase(nullptr, "Moving up", 2.0f, 0xffffffffu, "Hale");
  LastPhrasePanel* second = ShowLastPhrase(nullptr, "Covering", 3.0f, 0xffffffffu, nullptr);
  LastPhrasePanel* third = ShowLastPhrase(nullptr, std::string(60, 'a').c_str(), 1.0f, 0xffffffffu, nullptr);
  ASSERT_TRUE(first && second && third);
  EXPECT_FALSE(first->IsHidden());
  EXPECT_TRUE(second->IsHidden());
  // Each delay is the sum of the durations queued ahead: 2 for the second phrase, 2 + 3 = 5 for
  // the third.
  EXPECT_FLOAT_EQ(second->m_Delay, 2.0f);
  EXPECT_FLOAT_EQ(third->m_Delay, 5.0f) << "the third waits for the second as well";
  EXPECT_EQ(third->m_Height, 96) << "a long phrase takes the tall frame";
  // 21 steps of 0.1 make 2.1 seconds: just past the first phrase's 2, with a step to spare for
  // rounding, and well short of the third's delay of 5.
  for (int i = 0; i < 21; ++i) screen.Draw(0.1f);
  EXPECT_TRUE(first->IsHidden());
  EXPECT_FALSE(second->IsHidden());
  EXPECT_TRUE(third->IsHidden());
  // Without a text no panel is made.
  EXPECT_EQ(ShowLastPhrase(nullptr, nullptr, 1.0f, 0, nullptr), nullptr);
  // The screen is a local of this test, so it must stop being the current one before it is
  // destroyed.
  ScreenManager::SetCurrent(nullptr);
}

}  // namespace
