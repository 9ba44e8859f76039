// The ground window over the demo level: Hale's doll open, the window docked
// beside it listing what Demo\Inventory laid at his feet (a body, a locked
// toolkit, a pistol, a scope, a magazine, a backpack; Rey lies dead there
// in the raider's place), and the backpack's
// sub-window with its title, held against a golden picture.
#include "DemoShotRun.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "app/AppHudHooks.h"
#include "game/GameModes.h"
#include "inventory/windows/GroundWindow.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "tactical/hud/MainHud.h"

namespace {

class GroundWindowRun : public apptest::DemoShotRunOf<ShellHooks, 800, 600> {
 protected:
  void Started() override { ShowHudOnTacticalScreen(true); }
  void TearDown() override {
    ShowHudOnTacticalScreen(false);
    DemoShotRunOf::TearDown();
  }
};

TEST_F(GroundWindowRun, DockedBesideTheDollWithTheBagOpen) {
  GameApplication* app = StartInDemo(12, GameKind::Skirmish);
  ASSERT_NE(app, nullptr);
  ZMonster* hale = FindMonsterByName("Hale");
  ASSERT_NE(hale, nullptr);
  SelectOnly(hale);
  // Paused first: nothing moves between runs.
  ASSERT_TRUE(MainHud::Instance()->ClickPauseControl(false));
  // Without the raiders Rey stands in for the dead one.
  sqtest::Say("dev_exec Demo\\Inventory");
  sqtest::Say("dev_body Rey near Hale");
  RunFrames(app, 10);
  sqtest::Say("dev_inv Hale");
  sqtest::Say("dev_ground");
  GroundWindow* w = TheGroundWindow();
  ASSERT_NE(w, nullptr);
  GroundTile* bag = nullptr;
  for (GroundTile* t : w->m_Shown)
    if (t->item && t->item->This->Name == "Field Backpack") bag = t;
  ASSERT_NE(bag, nullptr);
  int bodies = 0;
  for (GroundTile* t : w->m_Shown) bodies += t->kind == gtBody;
  EXPECT_EQ(bodies, 1);
  w->TakeTile(bag);
  ASSERT_NE(bag->sub, nullptr);
  sqtest::Say("dev_camera 0 13 -9 0 -50");
  ASSERT_TRUE(CloseConsole(app));
  RunFrames(app, 2);
  EXPECT_EQ(CompareShot("ground_window", 400), "");
  CloseGroundWindow();
  ShutDownGame(app);
}

}  // namespace
