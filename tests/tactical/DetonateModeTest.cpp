// A right click in the move mode: the item in hands chooses the next mode,
// a detonator its own. In that mode a click sets off the charges bound to it
// (the preview of the click none), and the mode ends once the detonator
// leaves the hands.
#include <gtest/gtest.h>

#include <vector>

#include "Monster/ActorFakes.h"
#include "Monster/GroundItemTestHooks.h"
#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/ItemUseHooks.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "collision/CollisionWorld.h"
#include "core/SafeList.h"
#include "items/Item.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"
#include "platform/window/Window.h"
#include "tactical/BlockLevel.h"
#include "tactical/controller/Controller.h"
#include "ui/ScreenManager.h"
#include "ui/Window.h"

namespace {

struct PanelHost : stancetest::LevelHost {
  using LevelHost::LevelHost;
  int toggles = 0, hides = 0;
  bool shown = false, sliding = false;
  Control* panel = nullptr;  // a control inside the panel
  void ToggleFirePanel() override {
    ++toggles;
    shown = !shown;
  }
  bool FirePanelShown() override { return shown; }
  bool FirePanelMissedAt(int x, int y) override {
    return shown && !(panel && x >= panel->m_X && x < panel->m_X + panel->m_Width && y >= panel->m_Y &&
                      y < panel->m_Y + panel->m_Height);
  }
  void HideFirePanel() override {
    ++hides;
    shown = false;
  }
  bool HudSliding() override { return sliding; }
  bool takeOn = false;
  bool TakeButtonOn() override { return takeOn; }
  void ClearTakeButton() override { takeOn = false; }
};

struct Detonations : ItemUseHooks {
  std::vector<WorldObject*> fired;
  Detonations() { SetItemUseHooks(this); }
  ~Detonations() override { SetItemUseHooks(nullptr); }
  void DetonatePlaced(WorldObject* mine) override {
    fired.push_back(mine);
    mine->m_Removed = 1;
  }
};

struct GroundHooks : objtest::GroundItemHooks {
  GroundHooks() { SetItemHooks(this); }
  ~GroundHooks() override { SetItemHooks(nullptr); }
};

// A soldier selected on the block level, the tactical screen over the
// point three metres ahead of her, the pointer in its middle.
class DetonateMode : public stancetest::BlockLevel {
 protected:
  void SetUp() override {
    BlockLevel::SetUp();
    SetLevelObjectLists(&objects_, &ground_, &mines_);
    soldier_ = Soldier({8, 0, 4}, 0.3f);
    soldier_->Inventory = actors_.neighbours.CreateDollPocketSet(soldier_);
    SetMainSelected(soldier_);
    screen_.m_Hidden = 0;
    ScreenManager::SetCurrent(&screen_);
    plat::window::SetCursorPos(400, 300);
  }
  void TearDown() override {
    Hold(nullptr);
    SetMainSelected(nullptr);
    ScreenManager::SetCurrent(nullptr);
    DeleteAllObjects(mines_);
    DeleteAllObjects(ground_);
    DeleteAllObjects(objects_);
    SetLevelObjectLists(nullptr, nullptr, nullptr);
    BlockLevel::TearDown();
  }
  // The item goes into her hands (what was there is deleted).
  void Hold(Item* item) {
    Item*& hands = actortest::AsFakeSet(soldier_->Inventory)->pockets[kHandsPocket];
    delete hands;
    hands = item;
  }
  static void RightClick(Controller& c) {
    c.OnRightButton(true);
    c.OnRightButton(false);
    c.HandleInput(InputCode::ButtonRelease);
  }
  GroundItem* LayCharge(float x, int controllerId) {
    GroundItem* g = DropItemInto(nullptr, &mines_, actortest::NewItem("Charge"), {x, 0, 7}, true);
    g->GetItem()->Mine()->ControllerID = controllerId;
    return g;
  }

  GroundHooks groundHooks_;
  SafeList objects_, ground_, mines_;
  ZMonster* soldier_ = nullptr;
  Window screen_;
};

TEST_F(DetonateMode, TheItemInHandsChoosesWhatARightClickEnters) {
  PanelHost host({8, 0, 7});
  Controller c(host);
  c.FollowCursor();
  struct Case {
    const char* item;
    int fireKind;
    int mode;  // kModeMove: nothing was entered, nothing saved
  };
  const Case cases[] = {
      {"Charge", 0, kModePlace},       {"Grenade", 0, kModeThrow}, {"Medkit", 0, kModeMedikitAim},
      {"Detonator", 0, kModeDetonate}, {"Rifle", 0, kModeAim},     {"Rifle", 5, kModeLaunch},
      {"Rifle", 6, kModeMove},         {nullptr, 0, kModeMove},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.item ? k.item : "empty hands");
    SCOPED_TRACE(k.fireKind);
    Hold(k.item ? actortest::NewItem(k.item) : nullptr);
    soldier_->m_Aim.CursorBurstType = k.fireKind;
    c.SetMode(kModeMove, nullptr, false);
    RightClick(c);
    EXPECT_EQ(c.Mode(), k.mode);
    EXPECT_EQ(c.StackDepth(), k.mode == kModeMove ? 0u : 1u);
    // A second right click puts the mode away.
    if (k.mode != kModeMove) {
      RightClick(c);
      EXPECT_EQ(c.Mode(), kModeMove);
    }
    while (c.PopMode()) {
    }
  }
  soldier_->m_Aim.CursorBurstType = 0;
  EXPECT_EQ(host.toggles, 0) << "the fire-trigger panel needs Shift";
  c.Shutdown();
}

// A throw needs its arc: with one the grenade is thrown where it ends; with
// none (the pointer meets no level) the click queues nothing and leaves what
// she was doing queued.
TEST_F(DetonateMode, AThrowWithoutAnArcQueuesNothing) {
  PanelHost host({8, 0, 7});
  Controller c(host);
  c.FollowCursor();
  Hold(actortest::NewItem("Grenade"));
  c.SetMode(kModeMove, nullptr, false);
  RightClick(c);
  ASSERT_EQ(c.Mode(), kModeThrow);
  auto count = [&](ActionKind kind) {
    int n = 0;
    for (const QueuedAction* q = soldier_->m_Queue.Actions; q; q = q->next) n += q->WType == kind;
    return n;
  };
  MakeQueuedAction(soldier_, ActionKind::akWait, soldier_->m_Position, soldier_->m_Position, 5.0f);
  ASSERT_EQ(count(ActionKind::akWait), 1);
  CollisionWorld* level = CurrentCollisionWorld();
  SetCurrentCollisionWorld(nullptr);
  c.ForgetPick();
  EXPECT_FALSE(c.OrderThrow());
  EXPECT_EQ(count(ActionKind::akThrow), 0) << "a throw without an arc";
  EXPECT_EQ(count(ActionKind::akWait), 1) << "the wait was cleared for nothing";
  EXPECT_EQ(c.Mode(), kModeThrow);
  SetCurrentCollisionWorld(level);
  c.ForgetPick();
  ASSERT_TRUE(c.OrderThrow()) << "no arc over the block level";
  EXPECT_EQ(count(ActionKind::akThrow), 1);
  soldier_->m_Queue.ClearActions(true);
  c.Shutdown();
}

TEST_F(DetonateMode, AClickFiresTheBoundChargesThePreviewNoneAndPuttingItAwayLeaves) {
  Detonations detonations;
  Item* detonator = actortest::NewItem("Detonator");
  ASSERT_NE(detonator->Usage(), nullptr);
  detonator->Usage()->GUID = 41;
  Hold(detonator);
  GroundItem* own = LayCharge(10, 41);
  LayCharge(12, 42);
  LayCharge(14, -1);
  PanelHost host({8, 0, 7});
  Controller c(host);
  c.FollowCursor();
  c.SetMode(kModeMove, nullptr, false);
  RightClick(c);
  ASSERT_EQ(c.Mode(), kModeDetonate);

  // What a click would do, asked while the pointer rests: nothing goes off.
  OrderPreview record;
  c.PreviewOrder(&record, false);
  EXPECT_TRUE(detonations.fired.empty()) << "the preview set a charge off";
  EXPECT_EQ(record.Mode, kModeDetonate);
  EXPECT_EQ(c.Mode(), kModeDetonate);

  // A frame with the detonator in hands keeps the mode; the click fires its own charge alone.
  c.HandleMouse(false);
  ASSERT_EQ(c.Mode(), kModeDetonate);
  EXPECT_EQ(c.HandleInput(InputCode::LeftClick), 1);
  ASSERT_EQ(detonations.fired.size(), 1u);
  EXPECT_EQ(detonations.fired[0], own);
  EXPECT_EQ(c.Mode(), kModeDetonate) << "the detonator stays ready";

  // Put away: the next frame goes back to the move mode.
  actortest::AsFakeSet(soldier_->Inventory)->pockets[kHandsPocket] = nullptr;
  c.HandleMouse(false);
  EXPECT_EQ(c.Mode(), kModeMove);
  EXPECT_EQ(c.StackDepth(), 0u);
  // Entered with nothing saved, it still ends.
  Hold(detonator);
  c.SetMode(kModeDetonate, nullptr, false);
  actortest::AsFakeSet(soldier_->Inventory)->pockets[kHandsPocket] = nullptr;
  c.HandleMouse(false);
  EXPECT_EQ(c.Mode(), kModeMove);
  delete detonator;
  c.Shutdown();
}

}  // namespace

// With the fire-trigger panel shown, a press beside it only closes it: no
// order, no aim mode, and its release is no click; a right click on a HUD
// control closes it too. While the HUD slides in, input waits.
TEST_F(DetonateMode, AShownFireTriggerPanelTakesThePressBesideIt) {
  Hold(actortest::NewItem("Rifle"));
  PanelHost host({8, 0, 7});
  Controller c(host);
  c.FollowCursor();
  c.SetMode(kModeMove, nullptr, false);

  host.shown = true;
  RightClick(c);
  EXPECT_EQ(host.hides, 1);
  EXPECT_EQ(c.Mode(), kModeMove) << "the press that closed the panel aimed";
  RightClick(c);
  EXPECT_EQ(c.Mode(), kModeAim) << "the next right click is a plain one";
  while (c.PopMode()) {
  }
  c.SetMode(kModeMove, nullptr, false);

  host.shown = true;
  c.OnLeftButton(true);
  c.OnLeftButton(false);
  EXPECT_EQ(c.HandleInput(InputCode::LeftClick), 1);
  EXPECT_EQ(host.hides, 2);
  EXPECT_EQ(soldier_->m_Queue.Actions, nullptr) << "the click that closed the panel walked";

  // A control beside the pointer's place on the HUD: the press lands on it
  // (no hide), its release closes the panel and runs nothing.
  static int releases;
  releases = 0;
  Control button;
  button.m_X = 380, button.m_Y = 280, button.m_Width = button.m_Height = 40;
  button.m_OnPress = [](Control* b) { b->m_Held = true; };
  button.m_OnRelease = [](Control*) { ++releases; };
  AppendControl(screen_.m_Controls, &button, false);
  host.shown = true;
  c.HandleInput(InputCode::ButtonRelease);
  c.OnLeftButton(true);
  EXPECT_EQ(host.hides, 2) << "a press on a control closed the panel";
  c.OnLeftButton(false);
  c.HandleInput(InputCode::LeftClick);
  EXPECT_EQ(host.hides, 3);
  EXPECT_EQ(releases, 0);
  // A right click on it while the panel shows: the panel toggles shut.
  host.shown = true;
  c.HandleInput(InputCode::ButtonRelease);
  ASSERT_EQ(c.Mode(), kModeControl);
  RightClick(c);
  EXPECT_FALSE(host.shown);
  EXPECT_NE(c.Mode(), kModeMenu);
  // Inside the panel a click is the panel's own.
  host.shown = true;
  host.panel = &button;
  c.OnLeftButton(true);
  c.OnLeftButton(false);
  c.HandleInput(InputCode::LeftClick);
  EXPECT_TRUE(host.shown);
  EXPECT_EQ(releases, 1);
  RemoveControl(screen_.m_Controls, &button, true);  // the button is not owned: only its link goes
  host.panel = nullptr;

  // A right click while the pick-up button is held: a panel beside the
  // pointer closes first, the next one lets go of the button; neither aims.
  host.shown = true;
  host.takeOn = true;
  while (c.PopMode()) {
  }
  c.SetMode(kModeMove, nullptr, false);
  EXPECT_EQ(c.HandleInput(InputCode::RightClick), 1);
  EXPECT_EQ(host.hides, 4);
  EXPECT_TRUE(host.takeOn) << "the press that closed the panel let go of the button";
  EXPECT_EQ(c.HandleInput(InputCode::RightClick), 1);
  EXPECT_FALSE(host.takeOn);
  EXPECT_EQ(host.hides, 4);
  EXPECT_EQ(c.Mode(), kModeMove);

  host.shown = false;
  host.sliding = true;
  while (c.PopMode()) {
  }
  c.SetMode(kModeMove, nullptr, false);
  c.OnLeftButton(true);
  c.OnLeftButton(false);
  EXPECT_EQ(c.HandleInput(InputCode::LeftClick), 0);
  EXPECT_EQ(soldier_->m_Queue.Actions, nullptr) << "a click walked while the HUD slid in";
  c.Shutdown();
}

// A press in the move mode frames once the pointer has gone more than eight
// scaled pixels; eight keeps the move mode.
TEST_F(DetonateMode, DraggingMoreThanEightPixelsFrames) {
  PanelHost host({8, 0, 7});
  Controller c(host);
  const float sx = float(plat::window::BackBufferWidth()) / 800.0f;
  const int eight = int(8 * sx);
  for (const int by : {eight, eight + 1}) {
    SCOPED_TRACE(by);
    c.SetMode(kModeMove, nullptr, false);
    plat::window::SetCursorPos(400, 300);
    c.FollowCursor();
    c.OnLeftButton(true);
    plat::window::SetCursorPos(400 + by, 300);
    c.FollowCursor();
    c.HandleInput(InputCode::ButtonRelease);
    EXPECT_EQ(c.Mode(), by > 8 * sx ? kModeFrame : kModeMove);
    c.OnLeftButton(false);
    while (c.PopMode()) {
    }
  }
  c.Shutdown();
}
