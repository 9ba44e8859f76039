// The portraits of "./run --level DEMO" as the frame's side pass leaves them:
// the squad's are the HUD's, a drawn raider gets a button in the enemy column
// at the right edge while Hale is selected (on the enemy frame once in
// sight), a dead one's is hidden, a fallen member leaves the squad's bar;
// and the controller keeps the copy of Hale's position.
#include <string>
#include <vector>

#include "E2eGame.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "core/SafeList.h"
#include "tactical/controller/Controller.h"
#include "tactical/hud/HudPortraits.h"
#include "tactical/hud/MainHud.h"
#include "ui/LinkButton.h"
#include "ui/UiRender.h"

namespace {

using namespace e2e;

bool Shown(const LinkButton* b) { return b && !b->IsHidden(); }

// Where each enemy of the column stands: the seen hostile actors of every
// side, in side and list order, from the top of the right column down.
struct Slot {
  ZMonster* actor;
  int x, y;
};
std::vector<Slot> EnemyColumn() {
  std::vector<Slot> out;
  const float sx = UiScaleX(), sy = UiScaleY();
  int row = 0;
  for (int s = 0; s < gMultiPlayer->SideCount(); ++s) {
    if (s == gMultiPlayer->LocalSideIndex() || !gMultiPlayer->IsHostileToLocal(s)) continue;
    for (SafeListIter it(gMultiPlayer->Side(s)->m_Members); it.Next();) {
      ZMonster* a = AsActor(it.As<WorldObject>());
      if (!a || a->IsDead() || !a->IsVisible()) continue;
      out.push_back({a, int(750 * sx), int((390 - 27 * row++) * sy)});
    }
  }
  return out;
}

const Line kPortraitLines[] = {
    // The demo's raiders are drawn (their side is no computer side), so the
    // column lists them from the start, each on the grey frame of an enemy
    // out of sight.
    {"AtTheStartTheSquadAndTheDrawnRaidersHavePortraits",
     [](Game& g) {
       g.Frames(2);
       MainHud* hud = MainHud::Instance();
       ASSERT_NE(hud, nullptr);
       for (const char* name : {"Hale", "Quist", "Venn", "Brandt"}) {
         ZMonster* a = Actor(name);
         ASSERT_NE(a, nullptr) << name;
         EXPECT_TRUE(Shown(hud->LinkOf(a))) << name;
         EXPECT_EQ(hud::EnemyPortrait(a), nullptr) << name << " is no enemy";
       }
       const std::vector<Slot> column = EnemyColumn();
       ASSERT_FALSE(column.empty());
       for (const Slot& s : column) {
         const LinkButton* b = hud::EnemyPortrait(s.actor);
         ASSERT_TRUE(Shown(b)) << s.actor->Name;
         EXPECT_EQ(b->m_X, s.x) << s.actor->Name;
         EXPECT_EQ(b->m_Y, s.y) << s.actor->Name;
       }
     }},

    {"ARaiderInSightStandsInTheRightColumn",
     [](Game& g) {
       ASSERT_EQ(MainSelected(), Actor("Hale"));
       g.Say("dev_place \"Raider Hask\" 2 0 -6");
       g.Say("dev_place \"Raider Pike\" -3 0 -5");
       g.Seconds(2);
       ZMonster* hask = Actor("Raider Hask");
       ASSERT_NE(hask, nullptr);
       ASSERT_TRUE(hask->IsVisible()) << "Hask stands in the yard in sight of the squad";
       const std::vector<Slot> column = EnemyColumn();
       for (const Slot& s : column) {
         const LinkButton* b = hud::EnemyPortrait(s.actor);
         ASSERT_TRUE(Shown(b)) << s.actor->Name;
         EXPECT_EQ(b->m_Actor, s.actor);
         EXPECT_EQ(b->m_X, s.x) << s.actor->Name;
         EXPECT_EQ(b->m_Y, s.y) << s.actor->Name;
       }
       ASSERT_TRUE(Shown(hud::EnemyPortrait(hask)));
       // Hale has him in sight: the frame of an enemy in sight.
       ASSERT_TRUE(Actor("Hale")->m_Perception.CanSee(hask, false));
       EXPECT_EQ(hud::EnemyPortrait(hask)->m_Normal, UiRender().LoadBmpTexture("Main\\EnemyFrame.sqb", "HUD\\"));
     }},

    {"ADeadRaidersButtonIsHidden",
     [](Game& g) {
       ZMonster* hask = Actor("Raider Hask");
       ASSERT_NE(hask, nullptr);
       ASSERT_TRUE(Shown(hud::EnemyPortrait(hask)));
       g.Say("dev_kill \"Raider Hask\"");
       g.Frames(3);
       ASSERT_TRUE(hask->IsDead());
       EXPECT_FALSE(Shown(hud::EnemyPortrait(hask)));
       // The column closes up: the seen ones left keep their places from the top.
       for (const Slot& s : EnemyColumn()) {
         ASSERT_TRUE(Shown(hud::EnemyPortrait(s.actor))) << s.actor->Name;
         EXPECT_EQ(hud::EnemyPortrait(s.actor)->m_Y, s.y) << s.actor->Name;
       }
     }},

    {"AFallenMembersPortraitLeavesTheBar",
     [](Game& g) {
       ZMonster* brandt = Actor("Brandt");
       ASSERT_NE(brandt, nullptr);
       MainHud* hud = MainHud::Instance();
       const std::size_t before = hud->Links().size();
       g.Say("dev_kill Brandt");
       g.Frames(3);
       ASSERT_TRUE(brandt->IsDead());
       EXPECT_EQ(hud->LinkOf(brandt), nullptr);
       ASSERT_EQ(hud->Links().size(), before - 1);
       // The bar closes up: numbers and rows without a gap.
       const float sy = UiScaleY();
       float y = float(int(15 * sy));
       for (std::size_t i = 0; i < hud->Links().size(); ++i) {
         const LinkButton* l = hud->Links()[i];
         EXPECT_TRUE(Shown(l));
         EXPECT_EQ(l->m_Digit, i + 1);
         EXPECT_EQ(l->m_Y, int(y)) << "portrait " << i + 1;
         y = float(int(y + 69 * sy));
       }
     }},

    {"TheControllerKeepsHalesPosition",
     [](Game& g) {
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       ASSERT_EQ(MainSelected(), hale);
       ASSERT_NE(TheController(), nullptr);
       g.Say("dev_place Hale 4 0 -10");
       g.Frames(1);
       EXPECT_EQ(TheController()->SelectedPosition(), hale->m_Position);
       EXPECT_NEAR(TheController()->SelectedPosition().x, 4.0f, 0.01f);
     }},

    {"ThePortraitAndPositionHooksAreFilled",
     [](Game& g) {
       const std::string out = Joined(g.Say("dev_hooks"));
       for (const char* hook : {"HidePortrait", "DrawPortrait", "ShowPortraitAt"})
         for (const char* before : {"| ", "CONNECTED "})
           EXPECT_EQ(out.find(before + std::string(hook) + ":"), std::string::npos) << hook << " answers its default";
     }},
};

}  // namespace

SQ_E2E_LINES(PortraitLines, kPortraitLines, "--level", "DEMO");
