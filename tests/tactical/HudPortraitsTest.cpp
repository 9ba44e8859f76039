// The portraits of the frame's side pass: a seen enemy's button is made once,
// kept in the actor, placed where the pass says and drawn there; a dead or
// unseen one's is hidden; a member of the squad never gets one.
#include <gtest/gtest.h>

#include <algorithm>

#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "game/GameModes.h"
#include "tactical/hud/HudPortraits.h"
#include "tactical/hud/MainHud.h"
#include "ui/LinkButton.h"
#include "ui/ScreenManager.h"
#include "ui/UiTestSupport.h"

namespace {

class SidePortraits : public PortraitHooks {
 public:
  int SideIndex(WorldObject* a) override { return static_cast<ZMonster*>(a)->SideIndex; }
  bool Position(WorldObject* a, Vec3* out) override {
    *out = static_cast<ZMonster*>(a)->m_Position;
    return true;
  }
};

class HudPortraitsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    gMultiPlayer = &manager_;
    enemySide_ = manager_.AddSide(true);
    manager_.SetAttitude(manager_.LocalSideIndex(), enemySide_, atHostile);
    SetPortraitHooks(&portraits_);
    render_.Define("bmp\\HUD\\Main\\GreyEnemyFrame.sqb", 60, 25);
    render_.Define("bmp\\HUD\\Main\\EnemyFrame.sqb", 60, 25);
    ScreenManager::Open(ScreenId::MainHud);
    hale_ = Make(manager_.LocalSideIndex(), {0, 0, 0});
    raider_ = Make(enemySide_, {3, 0, 4});
    hooks_.mainSelected = hale_;
  }
  void TearDown() override {
    hooks_.mainSelected = nullptr;
    // Out of the sides first: a release walks the other actors of the sides.
    for (ZMonster* a : actors_) manager_.RemoveMember(a->SideIndex, a);
    // As the game's release does: a button keyed by a freed actor would be
    // found again by the next actor made at the same address.
    for (ZMonster* a : actors_) hud::ForgetPortrait(a);
    for (ZMonster* a : actors_) delete a;
    SetPortraitHooks(nullptr);
    gMultiPlayer = nullptr;
    UiTest::TearDown();
  }
  ZMonster* Make(int side, const Vec3& at) {
    auto* a = new ZMonster(int(actors_.size()), at, "none.act", true);
    a->SideIndex = std::uint8_t(side);
    manager_.AddMember(side, a);
    actors_.push_back(a);
    return a;
  }
  bool DrewText(const std::string& text) const {
    const std::vector<std::string> t = render_.Texts();
    return std::find(t.begin(), t.end(), text) != t.end();
  }

  MultiPlayerManager manager_;
  int enemySide_ = -1;
  SidePortraits portraits_;
  std::vector<ZMonster*> actors_;
  ZMonster* hale_ = nullptr;
  ZMonster* raider_ = nullptr;
};

TEST_F(HudPortraitsTest, ASeenEnemysButtonIsMadeOnceAndFollowsTheColumn) {
  EXPECT_EQ(hud::EnemyPortrait(raider_), nullptr);
  hud::ShowPortraitAt(raider_, 750, 390);
  LinkButton* b = hud::EnemyPortrait(raider_);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->m_Actor, raider_);
  EXPECT_EQ(b->m_X, 750);
  EXPECT_EQ(b->m_Y, 390);
  EXPECT_FALSE(b->IsHidden());
  EXPECT_EQ(b->m_Width, 60) << "the frame gives the size from the first draw";
  EXPECT_TRUE(DrewText(" 5.0 m")) << "the distance to the main selected actor";

  // The next frame finds another place (pixels, cut to whole ones); the button stays.
  render_.draws.clear();
  hud::ShowPortraitAt(raider_, 687.9f, 363.6f);
  EXPECT_EQ(hud::EnemyPortrait(raider_), b);
  EXPECT_EQ(b->m_X, 687);
  EXPECT_EQ(b->m_Y, 363);
  EXPECT_TRUE(DrewText(" 5.0 m"));

  // Dead or out of sight: hidden, and no longer drawn by anyone.
  hud::HidePortrait(raider_);
  EXPECT_TRUE(b->IsHidden());
  render_.draws.clear();
  b->Draw(0);
  EXPECT_TRUE(render_.draws.empty());
}

// (The HUD's own portraits of living members are the game's: see the e2e lines.)
TEST_F(HudPortraitsTest, AMemberGetsNoEnemyButton) {
  hud::DrawPortrait(hale_);  // no HUD: nothing to do, nothing made
  EXPECT_EQ(hud::EnemyPortrait(hale_), nullptr);
  MainHud hud;
  hud::DrawPortrait(hale_);
  EXPECT_EQ(hud::EnemyPortrait(hale_), nullptr);

  // An enemy who came over to the squad leaves the enemy column.
  hud::ShowPortraitAt(raider_, 750, 390);
  manager_.RemoveMember(enemySide_, raider_);
  manager_.AddMember(manager_.LocalSideIndex(), raider_);
  raider_->SideIndex = std::uint8_t(manager_.LocalSideIndex());
  hud::DrawPortrait(raider_);
  ASSERT_NE(hud::EnemyPortrait(raider_), nullptr);
  EXPECT_TRUE(hud::EnemyPortrait(raider_)->IsHidden());
}

}  // namespace
