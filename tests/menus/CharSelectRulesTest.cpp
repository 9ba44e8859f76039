// The hero's selection screen: which soldier a picked stencil mark names,
// the wheel's camera distance, the loading line, which controls are usable,
// and the preview's soldiers staying out of the game's actors.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "menus/CharSelectScreen.h"
#include "ui/UiTestSupport.h"

namespace {

TEST(CharSelectRules, AStencilMarkNamesOnlyAShownSoldier) {
  const struct {
    int mark, count, model;
  } cases[] = {
      {0, 6, -1},                 // the background
      {1, 6, 0},   {6, 6, 5},     // the first and the last
      {7, 6, -1},  {255, 6, -1},  // no soldier wears these
      {-1, 6, -1},                // a failed read
      {4, 3, -1},  {3, 3, 2},     // a short file shows three
      {1, 0, -1},                 // nothing loaded
  };
  for (const auto& c : cases)
    EXPECT_EQ(PreviewModelOfMark(c.mark, c.count), c.model) << "mark " << c.mark << " of " << c.count;
}

TEST(CharSelectRules, TheWheelMovesTheCameraWithinOneToSix) {
  const struct {
    float distance, delta, after;
  } cases[] = {
      {5, 1, 4.9f},        // a notch forward comes nearer
      {5, -1, 5.1f},       // back goes away
      {5, 0.5f, 4.95f},    // the up arrow's half notch
      {1.05f, 1, 1.05f},   // past the nearest: not applied at all
      {5.95f, -1, 5.95f},  // past the farthest
      {1.1f, 1, 1.0f},     // onto the limit is fine
      {5, 50, 5},          // a big step leaves it
  };
  for (const auto& c : cases)
    EXPECT_NEAR(WheelCameraDistance(c.distance, c.delta), c.after, 1e-5f) << c.distance << " by " << c.delta;
}

// The halo's four reads through the linear filter, spread back over the
// texels they mix, are the seven-tap blur: 0.1, 0.15, 0.2, 0.25, 0.2, 0.15,
// 0.1 at -3..3, the centre counted once.
TEST(CharSelectRules, TheMergedHaloTapsAreTheSevenTapBlur) {
  const HaloBlurTaps taps = MergedHaloTaps();
  float spread[8] = {};  // texels -3..4
  for (int t = 0; t < 4; ++t) {
    const float o = taps.offset[t], below = std::floor(o), f = o - below;
    const int k = int(below) + 3;
    ASSERT_GE(k, 0);
    ASSERT_LT(k, 7);
    spread[k] += taps.weight[t] * (1 - f);
    spread[k + 1] += taps.weight[t] * f;
  }
  const float* w = ModelPreviewRenderer::kTapWeights;
  const float expected[8] = {w[3], w[2], w[1], w[0], w[1], w[2], w[3], 0};
  for (int k = 0; k < 8; ++k) EXPECT_NEAR(spread[k], expected[k], 1e-6f) << "texel " << k - 3;
}

TEST(CharSelectRules, TheLoadingLineGainsADotPerSoldier) {
  EXPECT_EQ(PreviewLoadingText("Loading ", 0), "Loading [      ]");
  EXPECT_EQ(PreviewLoadingText("Loading ", 1), "Loading [.     ]");
  EXPECT_EQ(PreviewLoadingText("", 6), "[......]");
  EXPECT_EQ(PreviewLoadingText("", 9), "[......]");
}

TEST(CharSelectRules, TestNeedsASoldierAndANameStartAlsoTheFastStart) {
  const struct {
    int selected;
    const char* name;
    bool fast, test, start, nameBox;
  } cases[] = {
      {-1, "", true, false, false, false}, {-1, "Sam", true, false, false, false},
      {2, "", true, false, false, true},   {2, "Sam", false, true, false, true},
      {2, "Sam", true, true, true, true},  {0, nullptr, true, false, false, true},
  };
  for (const auto& c : cases) {
    const CharSelectControls on = CharSelectControlStates(c.selected, c.name, c.fast);
    EXPECT_EQ(on.test, c.test) << c.selected << " " << (c.name ? c.name : "null") << " " << c.fast;
    EXPECT_EQ(on.start, c.start) << c.selected << " " << (c.name ? c.name : "null") << " " << c.fast;
    EXPECT_EQ(on.name, c.nameBox) << c.selected;
  }
}

class PreviewActorTest : public UiTest {};

// A preview soldier is no actor of the game: no look-up finds it, it takes
// no id, and once gone the next actor gets the id it would have had.
TEST_F(PreviewActorTest, StaysOutOfTheActorListAndUsesNoId) {
  PreparedCharacter c;
  c.name = "Mara Quist";
  c.actorFile = "none.act";
  const int listed = LiveActorCount(), nextId = NextGUMID;
  std::unique_ptr<ZMonster> preview = CreatePreviewActor(4, c, nullptr);
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(LiveActorCount(), listed);
  EXPECT_EQ(NextGUMID, nextId);
  EXPECT_EQ(FindActorByGUMID(preview->GUMID), nullptr);
  EXPECT_EQ(std::string(preview->Name), "Mara Quist");
  EXPECT_FLOAT_EQ(preview->m_Position.x, 1.5f);
  EXPECT_FLOAT_EQ(preview->m_Position.z, 0.5f);
  EXPECT_FLOAT_EQ(preview->BodyInfo.PH, 100);
  EXPECT_FLOAT_EQ(preview->BodyInfo.HP, 100);
  // A cap below the stamina drains it and the soldier collapses on the stand.
  EXPECT_GE(preview->BodyInfo.MaxPH, preview->BodyInfo.PH);
  // Actors made after it are listed again.
  auto* listedActor = new ZMonster(7, Vec3(), "none.act", true);
  EXPECT_EQ(LiveActorCount(), listed + 1);
  EXPECT_EQ(listedActor->GUMID, nextId);
  delete listedActor;
  preview.reset();
  EXPECT_EQ(LiveActorCount(), listed);
}

// A click on the soldier already chosen, or on one still walking, chooses
// nobody new: only a standing, unchosen soldier of the row is taken.
TEST_F(PreviewActorTest, OnlyAStandingUnchosenSoldierCanBeChosen) {
  std::vector<std::unique_ptr<ZMonster>> models;
  for (int n = 0; n < 3; ++n) {
    PreparedCharacter c;
    c.name = "Soldier " + std::to_string(n);
    c.actorFile = "none.act";
    models.push_back(CreatePreviewActor(n, c, nullptr));
    ASSERT_EQ(models.back()->QueuedActionCount(), 0) << n;
  }
  models[2]->m_Queue.TurnTo(Vec3(4, 0, 4), 0, false);
  ASSERT_GT(models[2]->QueuedActionCount(), 0) << "soldier 2 walks";
  const struct {
    const char* name;
    bool ready;
    int index, selected;
    bool choosable;
  } cases[] = {
      {"a standing soldier, nobody chosen", true, 0, -1, true},
      {"another standing soldier", true, 1, 0, true},
      {"the chosen one, standing, again", true, 0, 0, false},
      {"the chosen one after he walked up", true, 1, 1, false},
      {"a walking soldier", true, 2, 0, false},
      {"a walking soldier, nobody chosen", true, 2, -1, false},
      {"while the stage loads", false, 0, -1, false},
      {"no soldier there", true, 3, -1, false},
      {"no mark", true, -1, 0, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PreviewSoldierChoosable(c.ready, c.index, c.selected, models), c.choosable) << c.name;
  models[2]->m_Queue.ClearActions(true);
  EXPECT_TRUE(PreviewSoldierChoosable(true, 2, 0, models)) << "once he stands he can be chosen";
}

}  // namespace
