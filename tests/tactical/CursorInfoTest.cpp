// The cursor info over a shot as the HUD draws it: the burst's rounds, where
// the shot would strike and how likely, the aimed-shot hint, why it would not
// reach, a lamp on the line of fire; the talk order names its partner.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "Monster/ActorFakes.h"
#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/OrderPreview.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/BodyInfo.h"
#include "Monster/actors/ZMonster.h"
#include "items/Item.h"
#include "render/RenderContext.h"
#include "rules/GameComplexity.h"
#include "tactical/hud/HudText.h"
#include "tactical/hud/MainHud.h"
#include "ui/UiTestSupport.h"

namespace {

TEST(HudTexts, ShotLinesByModeZoneAndChance) {
  using Lines = std::vector<std::string>;
  struct Case {
    hud::ShotInfo shot;
    Lines lines;
  };
  const Case cases[] = {
      {{3, 0, -1, false, false}, {"Hit: body"}},
      {{3, 1, 0.456f, false, false}, {"Hit: head", "Chance 46%"}},
      {{3, 4, 0.5f, true, false}, {"Hit: legs", "Chance 50%", "Alt: aimed shot"}},
      {{3, 2, -1, true, true}, {"Hit: right arm", "Alt: aimed shot"}},
      // Outside the target mode the part is not named; a lamp on the line is.
      {{4, 3, 0.5f, false, false}, {}},
      {{4, 0, -1, false, true}, {"Hit: a lamp"}},
      {{3, -1, 0.5f, false, true}, {"No line of fire"}},
      {{4, -2, -1, false, true}, {"Out of range"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hud::ShotLines(c.shot), c.lines) << "mode " << c.shot.mode << " zone " << c.shot.zone;
}

class PreviewHost : public HudHost {
 public:
  const OrderPreview* LastPreview() override { return &preview; }
  OrderPreview preview;
};

class CursorInfoTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    SetHudHost(&host_);
    render_.Define("bmp\\NewController\\Short.sqb", 20, 12);
    render_.Define("bmp\\NewController\\Single.sqb", 20, 12);
    shooter_ = actors_.Make("Hale");
    target_ = actors_.Make("Pike", 1);
    target_->m_Position = {0, 0, 12};
    shooter_->Inventory = actors_.neighbours.CreateDollPocketSet(shooter_);
    rifle_ = actortest::NewItem("Rifle");
    actortest::AsFakeSet(shooter_->Inventory)->pockets[kHandsPocket] = rifle_;
    rifle_->SetRounds(20);
    SetMainSelected(shooter_);
    flag_ = ComplexityFlags[6];
    // A shot at Pike's head: the point beside him, in the target mode.
    OrderPreview& p = host_.preview;
    p.Mode = 3;
    p.Kind = ActionKind::akShot;
    p.Zone = 1;
    p.Object = target_;
    p.Duration = 1.25f;
    p.Colour = 0xFFFF0000u;
    p.HasAim = true;
    p.AimPoint = {0, 1.7f, 12};
    p.AimScreenX = 300, p.AimScreenY = 200, p.CameraDistance = 10;
  }
  void TearDown() override {
    ComplexityFlags[6] = flag_;
    SetMainSelected(nullptr);
    SetHudHost(nullptr);
    UiTest::TearDown();
  }
  std::vector<DrawCall> Drawn() {
    render_.draws.clear();
    MainHud hud;
    render_.draws.clear();
    hud.CursorInfo();
    return render_.Calls("text");
  }

  PreviewHost host_;
  actortest::ActorWorld actors_;
  ZMonster *shooter_ = nullptr, *target_ = nullptr;
  Item* rifle_ = nullptr;
  int flag_ = 0;
};

TEST_F(CursorInfoTest, AShotAtAPartShowsItsChanceUnderTheBurstBesideThePoint) {
  ComplexityFlags[6] = 1;
  shooter_->m_Aim.CursorBurstType = 2;
  const std::vector<DrawCall> t = Drawn();
  ASSERT_EQ(t.size(), 4u);
  EXPECT_TRUE(std::regex_match(t[0].what, std::regex(R"(\d+(-\d+)? rounds)"))) << t[0].what;
  EXPECT_EQ(t[1].what, "Hit: head");
  EXPECT_TRUE(std::regex_match(t[2].what, std::regex(R"(Chance \d+%)"))) << t[2].what;
  EXPECT_NE(t[2].what, "Chance 0%");
  EXPECT_EQ(t[3].what, "1.2 s");
  // Up and right of the point by 0.4 / distance of the screen, every line
  // under the one before and right of the scaled burst picture.
  const float k = 3 * 0.46f * (1 - 0.006f * 10);
  const int x = 300 + int(0.04f * 800) + int(k * 20), y = 200 - int(0.04f * 600);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(t[i].x, float(x)) << i;
    EXPECT_EQ(t[i].y, float(y + i * FakeRenderer::kTextHeight)) << i;
    EXPECT_EQ(t[i].colour, 0xffffffffu) << i;
  }
  // The picture under the texts; the last line right of it, in the preview's colour.
  const std::vector<DrawCall> pictures = render_.Calls("scaled");
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0].y, float(y + 3 * FakeRenderer::kTextHeight));
  EXPECT_EQ(t[3].x, float(x + 40));
  EXPECT_EQ(t[3].colour, 0xFFFF0000u);
}

// The texts sit 0.4 / distance of the screen off the aim point: a point at
// the camera (distance 0 or nearly) is taken at 0.1, so the offset stays
// finite and the texts stay on the screen.
TEST_F(CursorInfoTest, AnAimPointAtTheCameraKeepsTheTextsOnTheScreen) {
  ComplexityFlags[6] = 1;
  shooter_->m_Aim.CursorBurstType = 2;
  auto where = [&](float distance) {
    host_.preview.CameraDistance = distance;
    const std::vector<DrawCall> t = Drawn();
    EXPECT_FALSE(t.empty()) << distance;
    return t.empty() ? std::pair<float, float>{-1, -1} : std::pair<float, float>{t[0].x, t[0].y};
  };
  const std::pair<float, float> floor = where(0.1f);
  for (const float d : {0.0f, 0.05f, 0.0999f, -3.0f}) EXPECT_EQ(where(d), floor) << "distance " << d;
  EXPECT_GE(floor.first, 0.0f);
  EXPECT_LT(floor.first, 800.0f + 100.0f) << "the texts start off the screen";
  EXPECT_GE(floor.second, 0.0f);
  EXPECT_NE(where(10.0f), floor) << "the distance moves the texts";
}

TEST_F(CursorInfoTest, TheChanceNeedsTheRuleAndATargetAndAltAsksForTheAimedShot) {
  ComplexityFlags[6] = 0;
  host_.preview.Alt = true;
  std::vector<DrawCall> t = Drawn();
  ASSERT_EQ(t.size(), 3u) << "single shots show no burst";
  EXPECT_EQ(t[0].what, "Hit: head");
  EXPECT_EQ(t[1].what, "Alt: aimed shot");
  ComplexityFlags[6] = 1;
  host_.preview.Object = nullptr;
  t = Drawn();
  ASSERT_EQ(t.size(), 3u) << "a chance without a target";
}

TEST_F(CursorInfoTest, BlockedFarAndUnfireableShots) {
  ComplexityFlags[6] = 1;
  host_.preview.Zone = kShotBlocked;
  std::vector<DrawCall> t = Drawn();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].what, "No line of fire");
  host_.preview.Zone = kShotOutOfRange;
  t = Drawn();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].what, "Out of range");
  // An empty weapon on the HUD cannot fire: nothing at all.
  rifle_->SetRounds(0);
  EXPECT_TRUE(Drawn().empty());
}

TEST_F(CursorInfoTest, TheTalkOrderNamesItsPartnerWithoutATime) {
  OrderPreview& p = host_.preview;
  p.Mode = 21;
  p.Kind = ActionKind::akTalk;
  p.Member = target_;
  p.Colour = 0xFFFFFF00u;
  const std::vector<DrawCall> t = Drawn();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[1].what, "Pike");
  EXPECT_EQ(t[1].y, t[0].y + float(render_.GetTextHeight(t[0].what.c_str(), 6))) << "under the order's name";
}

}  // namespace
