// The ground window on a scripted level: what is listed within reach, what
// happens to an item taken from the ground and dropped back or freed on the
// cursor, sub-windows of containers, the scroller, and a network game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ActorItems.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "PocketTestSupport.h"
#include "core/LocalStrings.h"
#include "core/SafeList.h"
#include "game/GameModes.h"
#include "inventory/PocketTestHooks.h"
#include "inventory/pockets/PocketAnswers.h"
#include "inventory/pockets/PocketSet.h"
#include "inventory/windows/GroundWindow.h"
#include "items/ItemHooks.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"
#include "support/GameTypeScope.h"
#include "support/SideByteHooks.h"
#include "ui/BasicController.h"
#include "ui/MessageBox.h"
#include "ui/Scroller.h"
#include "ui/TextList.h"
#include "ui/UiHooks.h"

namespace {

using namespace pockettest;

struct LevelHooks : pockettest::DollActorHooks {
  GameTypeScope gameType{GameKind::Campaign};
  SafeList dead;
  SafeList* DeadActors() override { return &dead; }
  void RaiseTutorialEvent(const char*) override {}
  // A selection needs a controller.
  bool HasController() override { return true; }
};

class GroundWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Demo().ok);
    InitActorStatics();
    SetItemHooks(&items_);
    SetActorHooks(&actors_);
    SetLevelObjectLists(&objects_, &ground_, &mines_);
    gMultiPlayer = &mp_;
    local_ = mp_.CreateLocalSide();
    actor_ = new ZMonster(0, {}, "soldier.act", false);
    actor_->BodyInfo.SetHP(100);
    mp_.AddMember(local_, actor_);
    SetUiController(nullptr);
    c_.SetMode(cmUserInterface, nullptr, false);
  }
  void TearDown() override {
    while (c_.Mode() == cmItemOnCursor) {
      if (HeldItem* h = c_.CursorItem()) delete h->item;
      if (!c_.PopMode()) break;
    }
    if (enemy_) {
      mp_.RemoveMember(enemy_->SideIndex, enemy_);
      delete enemy_;
    }
    mp_.RemoveMember(actor_->SideIndex, actor_);
    delete actor_;
    gMultiPlayer = nullptr;
    ground_.DeleteAll([](void* v) { delete static_cast<WorldObject*>(v); });
    actors_.dead.Clear();
    SetLevelObjectLists(nullptr, nullptr, nullptr);
    SetActorHooks(nullptr);
    SetItemHooks(nullptr);
  }
  GroundItem* Lay(const char* key, const Vec3& at) {
    GroundItem* g = DropItemAt(nullptr, NewItem(key), at, true);
    g->TakeFromGround = 1;
    g->m_PhysicsActive = 0;
    return g;
  }
  void AddEnemy() {
    const int side = mp_.AddSide(true);
    mp_.SetAttitude(side, local_, atHostile);
    mp_.SetAttitude(local_, side, atHostile);
    enemy_ = new ZMonster(0, {40, 0, 40}, "soldier.act", false);
    enemy_->BodyInfo.SetHP(100);
    mp_.AddMember(side, enemy_);
  }

  pockettest::ContainerItemHooks items_;
  LevelHooks actors_;
  sqtest::SideByteHooks sides_;
  MultiPlayerManager mp_{&sides_};
  SafeList objects_, ground_, mines_;
  int local_ = 0;
  ZMonster* actor_ = nullptr;
  ZMonster* enemy_ = nullptr;
  BasicController& c_ = GetBasicController();
};

TEST_F(GroundWindows, ReachIsEverythingWithoutEnemiesElseThreeUnits) {
  Lay("Falcon Magazine", {50, 0, 0});
  Lay("Hawkeye Scope", {1, 0, 1});
  {
    GroundWindow w;
    EXPECT_TRUE(w.FillFor(actor_));
    EXPECT_EQ(w.m_Shown.size(), 2u) << "no enemy: the far magazine too";
    EXPECT_EQ(w.m_Known.size(), 2u);
  }
  AddEnemy();
  ASSERT_GT(mp_.CountHostileActors(local_), 0);
  GroundWindow w;
  EXPECT_TRUE(w.FillFor(actor_));
  ASSERT_EQ(w.m_Shown.size(), 1u);
  EXPECT_EQ(w.m_Shown[0]->item->This->Name, "Hawkeye Scope");
}

TEST_F(GroundWindows, BodiesStayWhileDownAndGoOutOfReach) {
  AddEnemy();
  ZMonster* body = new ZMonster(0, {1, 0, 0}, "soldier.act", false);
  body->BodyInfo.SetHP(0);
  mp_.AddMember(local_, body);
  GroundWindow w;
  const bool listed = w.FillFor(actor_);
  ASSERT_EQ(body->IsDead() || body->IsIncapacitated(), listed);
  if (listed) {
    EXPECT_EQ(w.m_Shown[0]->kind, gtBody);
    w.Fill();
    EXPECT_EQ(w.m_Shown.size(), 1u) << "still down: stays";
    body->m_Position = {10, 0, 0};
    w.Fill();
    EXPECT_TRUE(w.m_Shown.empty()) << "out of reach: gone";
  }
  mp_.RemoveMember(body->SideIndex, body);
  delete body;
  w.Fill();
  EXPECT_TRUE(w.m_Known.empty());
}

// The object gives its item up while it rides the cursor; dropped back, it
// lies where it lay and is not put down again.
TEST_F(GroundWindows, TakenAndDroppedBackStaysWhereItLay) {
  GroundItem* g = Lay("Falcon Magazine", {1, 0, 1});
  Item* mag = g->m_Item;
  GroundWindow w;
  w.Layout();
  ASSERT_TRUE(w.FillFor(actor_));
  ASSERT_EQ(w.PickTile(w.m_Shown[0]), mag);
  EXPECT_EQ(g->m_Item, nullptr);
  EXPECT_TRUE(g->Hidden);
  EXPECT_TRUE(w.m_Shown.empty());
  w.Fill();
  EXPECT_EQ(w.m_Known.size(), 1u) << "the emptied object stays known";
  ASSERT_TRUE(w.DropHeld(c_));
  EXPECT_NE(c_.Mode(), cmItemOnCursor);
  EXPECT_EQ(g->m_Item, mag);
  EXPECT_FALSE(g->Hidden);
  ASSERT_EQ(w.m_Shown.size(), 1u);
  w.DropRemaining();
  EXPECT_FALSE(g->m_Removed) << "left lying";
  EXPECT_EQ(g->m_Item, mag);
}

// A scope taken from the ground and freed on the cursor (a combination): the
// emptied object leaves at closing without touching it, and a save meanwhile
// writes no reference to it.
TEST_F(GroundWindows, AnItemFreedOnTheCursorLeavesNoDanglingObject) {
  GroundItem* g = Lay("Hawkeye Scope", {1, 0, 1});
  GroundWindow w;
  w.Layout();
  ASSERT_TRUE(w.FillFor(actor_));
  Item* scope = w.PickTile(w.m_Shown[0]);
  ASSERT_NE(scope, nullptr);
  c_.CursorItem()->item = nullptr;
  c_.PopMode();
  delete scope;
  w.Fill();
  w.DropRemaining();
  EXPECT_TRUE(g->m_Removed);
  EXPECT_EQ(g->m_Item, nullptr);
}

TEST_F(GroundWindows, ContainerSubWindowTilesTakeTheLockAndCloseWithTheParent) {
  GroundItem* bag = Lay("Field Backpack", {1, 0, 1});
  ASSERT_NE(bag->m_Item->Stuff, nullptr);
  ASSERT_TRUE(bag->m_Item->Stuff->AutoPlace(NewItem("Falcon Magazine")));
  ASSERT_TRUE(bag->m_Item->Stuff->AutoPlace(NewItem("Hawkeye Scope")));
  bag->TakeFromGround = 0;
  GroundWindow w;
  w.Layout();
  ASSERT_TRUE(w.FillFor(actor_));
  GroundTile* tile = w.m_Shown[0];
  EXPECT_TRUE(tile->locked);
  w.TakeTile(tile);
  ASSERT_NE(tile->sub, nullptr);
  EXPECT_EQ(w.m_OpenTile, tile);
  ASSERT_EQ(tile->sub->m_Shown.size(), 2u);
  for (GroundTile* t : tile->sub->m_Shown) EXPECT_TRUE(t->locked);
  // The bag leaves reach: its tile and sub-window go.
  bag->m_Removed = 1;
  w.Fill();
  EXPECT_TRUE(w.m_Shown.empty());
  EXPECT_EQ(w.m_OpenTile, nullptr);
}

// The per-frame walk meets known objects in last frame's order: one gone
// from the list before the others, one that stopped lying there, one taken
// onto the cursor (hidden and empty) and a new one at the end are all told.
TEST_F(GroundWindows, TheWalkTellsObjectsThatCameAndWent) {
  GroundItem* gone = Lay("Falcon Magazine", {1, 0, 1});
  GroundItem* moving = Lay("Hawkeye Scope", {1, 0, 1});
  GroundItem* taken = Lay("Kestrel P9", {1, 0, 1});
  Item* pistol = taken->m_Item;
  GroundWindow w;
  w.Layout();
  ASSERT_TRUE(w.FillFor(actor_));
  w.Fill();
  ASSERT_EQ(w.m_Known.size(), 3u);
  GroundTile* tile = nullptr;
  for (GroundTile* t : w.m_Shown)
    if (t->item == pistol) tile = t;
  ASSERT_EQ(w.PickTile(tile), pistol);
  ASSERT_TRUE(ground_.Remove(gone));
  delete gone;
  moving->m_PhysicsActive = 1;
  GroundItem* fresh = Lay("Falcon Magazine", {1, 0, 1});
  w.Fill();
  ASSERT_EQ(w.m_Shown.size(), 1u);
  EXPECT_EQ(w.m_Shown[0]->item, fresh->m_Item);
  EXPECT_EQ(w.m_Known.size(), 2u) << "the fresh one, and the taken one waiting";
  // Let go back into the window, the pistol lies where it lay.
  ASSERT_TRUE(w.DropHeld(c_));
  EXPECT_EQ(taken->m_Item, pistol);
  w.Fill();
  EXPECT_EQ(w.m_Shown.size(), 2u);
  EXPECT_EQ(w.m_Known.size(), 2u);
  // A ground object that goes outside the walk leaves no stale order behind.
  w.RemoveGroundItem(fresh);
  w.Fill();
  EXPECT_EQ(w.m_Known.size(), 2u) << "the magazine's object is new to the walk again";
}

// While an item is held over a tile a marker of that tile's height stands
// before it; let go on the marker, the item goes before that tile.
TEST_F(GroundWindows, AnItemLetGoOnTheMarkerGoesBeforeItsTile) {
  Lay("Falcon Magazine", {1, 0, 1});
  Lay("Kestrel P9", {1, 0, 1});
  GroundWindow w;
  w.Layout();
  w.m_Panel->m_Width = 160, w.m_Panel->m_Height = 420;  // the plate at 800 x 600
  ASSERT_TRUE(w.FillFor(actor_));
  ASSERT_EQ(w.m_Shown.size(), 2u);
  GroundTile* first = w.m_Shown[0];
  GroundTile* second = w.m_Shown[1];
  const int x = w.m_Panel->m_X + w.m_LeftMargin + 5, top = w.m_Panel->m_Y + w.m_TopMargin;
  Item* held = NewItem("Hawkeye Scope");
  c_.TakeItem(held, nullptr);
  c_.SetCursor(x, top + first->height + second->height / 2);
  w.Draw(0);
  ASSERT_NE(w.m_Marker, nullptr);
  ASSERT_EQ(w.m_Shown.size(), 3u);
  EXPECT_EQ(w.m_Shown[1], w.m_Marker);
  EXPECT_EQ(w.m_Marker->height, second->height);
  EXPECT_EQ(w.TileAt(x, top + first->height + 1, true), second) << "the marker stands for the tile after it";
  c_.SetCursor(x, top + first->height + 1);
  ASSERT_TRUE(w.DropHeld(c_));
  w.Draw(0);
  EXPECT_EQ(w.m_Marker, nullptr) << "no item held: no marker";
  ASSERT_EQ(w.m_Shown.size(), 3u);
  EXPECT_EQ(w.m_Shown[0], first);
  EXPECT_EQ(w.m_Shown[1]->item, held);
  EXPECT_EQ(w.m_Shown[2], second);
  w.m_Shown[1]->item = nullptr;
  delete held;
}

// A member knocked out within reach is listed, gone once he is up again,
// and kept once he dies.
TEST_F(GroundWindows, AKnockedOutMemberIsListedUntilHeGetsUp) {
  auto* mate = new ZMonster(0, {1, 0, 0}, "soldier.act", false);
  mate->BodyInfo.SetHP(100);
  mate->BodyInfo.SetPHAll(100);
  mp_.AddMember(local_, mate);
  actor_->BodyInfo.SetPHAll(100);
  GroundWindow w;
  w.Layout();
  EXPECT_FALSE(w.FillFor(actor_)) << "standing: not listed";
  const auto bodies = [&w] {
    int n = 0;
    for (const GroundTile* t : w.m_Shown) n += t->kind == gtBody;
    return n;
  };
  struct Step {
    const char* what;
    float hp, ph;
    int listed;
  };
  const Step steps[] = {
      {"knocked out", 100, -100, 1},
      {"up again", 100, 50, 0},
      {"knocked out again", 100, -100, 1},
      {"dead", 0, -100, 1},
  };
  for (const Step& step : steps) {
    mate->BodyInfo.HP = step.hp;
    mate->BodyInfo.PH = step.ph;
    w.Fill();
    EXPECT_EQ(bodies(), step.listed) << step.what;
  }
  mp_.RemoveMember(mate->SideIndex, mate);
  w.Fill();
  EXPECT_EQ(bodies(), 0) << "gone from every list";
  delete mate;
}

// The context menu's open and close entries act only on a tile still shown.
TEST_F(GroundWindows, MenuEntriesOpenAndCloseAShownTileOnly) {
  GroundItem* bag = Lay("Field Backpack", {1, 0, 1});
  ASSERT_NE(bag->m_Item->Stuff, nullptr);
  GroundWindow w;
  w.Layout();
  ASSERT_TRUE(w.FillFor(actor_));
  GroundTile* tile = w.m_Shown[0];
  EXPECT_TRUE(w.RunTileEntry(tile, false));
  GroundWindow* sub = tile->sub;
  ASSERT_NE(sub, nullptr);
  EXPECT_TRUE(w.RunTileEntry(tile, false));
  EXPECT_EQ(tile->sub, sub) << "an open one stays as it is";
  EXPECT_TRUE(w.RunTileEntry(tile, true));
  EXPECT_EQ(tile->sub, nullptr);
  EXPECT_EQ(w.m_OpenTile, nullptr);
  GroundTile stranger;
  EXPECT_FALSE(w.RunTileEntry(&stranger, false));
  EXPECT_FALSE(w.RunTileEntry(nullptr, true));
}

// What the player dropped into the window is put down round him when it
// closes: in shown order, only the first after what he is busy with, his
// turns to each spot left out; an item taken out again is not put down; a
// knocked-out owner's queue is cleared every frame, so his go down at once.
TEST_F(GroundWindows, DroppedItemsArePutDownAtClosing) {
  struct Case {
    const char* what;
    int dropped;
    int takenBack;  // the dropped item taken out again, -1 none
    bool knockedOut;
    bool busy;               // a wait queued before closing
    std::vector<int> queue;  // afterwards: the dropped items put down, -1 the wait
    int lying;               // dropped items on the ground at once
  };
  const Case cases[] = {
      {"three dropped: three puts in shown order", 3, -1, false, false, {2, 1, 0}, 0},
      {"busy: only the first goes after the wait", 3, -1, false, true, {1, 0, -1, 2}, 0},
      {"dropped, then taken again: not put down", 3, 1, false, false, {2, 0}, 0},
      {"knocked out: both down at once", 2, -1, true, false, {}, 2},
  };
  const char* const keys[] = {"Falcon Magazine", "Hawkeye Scope", "Kestrel P9"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    actor_->BodyInfo.SetPHAll(100);
    if (c.knockedOut) actor_->BodyInfo.PH = -100;
    ASSERT_EQ(actor_->IsIncapacitated(), c.knockedOut);
    std::vector<Item*> items;
    {
      GroundWindow w;
      w.Layout();
      w.FillFor(actor_);
      for (int i = 0; i < c.dropped; ++i) {
        items.push_back(NewItem(keys[i]));
        c_.TakeItem(items.back(), nullptr);
        ASSERT_TRUE(w.DropHeld(c_));
      }
      if (c.takenBack >= 0) {
        GroundTile* tile = nullptr;
        for (GroundTile* t : w.m_Shown)
          if (t->item == items[std::size_t(c.takenBack)]) tile = t;
        ASSERT_NE(tile, nullptr);
        ASSERT_EQ(w.PickTile(tile), items[std::size_t(c.takenBack)]);
        c_.CursorItem()->item = nullptr;
        c_.PopMode();
      }
      if (c.busy) {
        QueuedAction* wait = NewQueuedAction(ActionKind::akWait);
        wait->Time = wait->InitTime = 5;
        actor_->m_Queue.QueueActions(wait);
      }
      w.DropRemaining();
    }
    std::vector<int> queue;
    for (const QueuedAction* n = actor_->m_Queue.Actions; n; n = n->next) {
      EXPECT_NE(n->WType, ActionKind::akTurn) << "a turn was left in the queue";
      if (n->WType == ActionKind::akWait) queue.push_back(-1);
      if (const PutDownOrder* put = n->WType == ActionKind::akPutDown ? n->Options.AsRecord<PutDownOrder>() : nullptr) {
        auto named = [put](const Item* i) { return i->m_Id == put->ItemId; };
        queue.push_back(int(std::find_if(items.begin(), items.end(), named) - items.begin()));
      }
    }
    EXPECT_EQ(queue, c.queue);
    int lying = 0;
    for (Item* i : items)
      if (GroundItem* g = FindGroundItemByItem(ground_, i)) {
        ++lying;
        EXPECT_LE(std::sqrt(LengthSq(g->m_Position - actor_->m_Position)), 2.0f) << "not round him";
      }
    EXPECT_EQ(lying, c.lying);
    // The puts do not own their items; those lying go with the ground list.
    actor_->m_Queue.ClearActions(true);
    for (Item* i : items)
      if (!FindGroundItemByItem(ground_, i)) delete i;
  }
}

// The window docks at the open doll's right edge, and a sub-window at its
// parent's, every frame until the player first drags the panel.
TEST_F(GroundWindows, DocksBesideTheDollUntilTheFirstDrag) {
  Lay("Field Backpack", {1, 0, 1});
  PocketSet* doll = actor_->Inventory;
  ASSERT_NE(doll, nullptr);
  ASSERT_NE(doll->m_MainPanel, nullptr);
  doll->m_AltLayout = false;
  SetMainSelected(actor_);
  GroundWindow w;
  w.Layout();
  ASSERT_TRUE(w.FillFor(actor_));
  w.TakeTile(w.m_Shown[0]);
  GroundWindow* sub = w.m_Shown[0]->sub;
  ASSERT_NE(sub, nullptr);
  const Control& dollPanel = *doll->m_MainPanel;
  doll->MoveTo(200, 50);
  w.Fill();
  EXPECT_EQ(w.m_Panel->m_X, dollPanel.m_X + dollPanel.m_Width);
  EXPECT_EQ(w.m_Panel->m_Y, dollPanel.m_Y);
  EXPECT_EQ(sub->m_Panel->m_X, w.m_Panel->m_X + w.m_Panel->m_Width);
  // Pressed off the tiles, the panel is dragged; let go elsewhere, it stays.
  w.PressAt(w.m_Panel->m_X + 1, w.m_Panel->m_Y + 1);
  ASSERT_EQ(c_.Mode(), cmInventoryDrag);
  w.m_Panel->m_X = 500;
  w.Fill();
  c_.PopMode();
  doll->MoveTo(100, 80);
  w.Fill();
  EXPECT_EQ(w.m_Panel->m_X, 500) << "snapped back to the doll";
  EXPECT_EQ(sub->m_Panel->m_X, 500 + w.m_Panel->m_Width) << "the sub-window still follows its parent";
  SetMainSelected(nullptr);
}

// A body's sub-window lists its kit and, on top, what is stuck in it
// (kind 2); taking that pulls it out of the body.
TEST_F(GroundWindows, ABodyShowsItsKitAndTheKnivesStuckInIt) {
  auto* body = new ZMonster(0, {1, 0, 0}, "soldier.act", false);
  body->BodyInfo.SetHP(0);
  ASSERT_TRUE(body->IsDead());
  actors_.dead.PushBack(static_cast<WorldObject*>(body));
  ASSERT_NE(body->Inventory, nullptr);
  ASSERT_TRUE(body->Inventory->AutoPlace(NewItem("Falcon Magazine")));
  // The demo has no knife: any item stuck in the body stands for one.
  GroundItem* stuck = Lay("Kestrel P9", {1, 1, 0});
  Item* blade = stuck->m_Item;
  body->m_Carried.StickKnife(stuck, body->m_Position);
  ASSERT_EQ(body->m_Carried.KnifeCount(), 1);
  {
    GroundWindow w;
    w.Layout();
    ASSERT_TRUE(w.FillFor(actor_));
    ASSERT_EQ(w.m_Shown.size(), 1u) << "a stuck knife is no ground item";
    ASSERT_EQ(w.m_Shown[0]->kind, gtBody);
    w.TakeTile(w.m_Shown[0]);
    GroundWindow* sub = w.m_Shown[0]->sub;
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(sub->m_Shown.size(), 2u);
    EXPECT_EQ(sub->m_Shown[0]->kind, gtKnife);
    EXPECT_EQ(sub->m_Shown[0]->item, blade);
    EXPECT_EQ(sub->m_Shown[1]->kind, gtItem);
    EXPECT_EQ(sub->PickTile(sub->m_Shown[0]), blade);
    EXPECT_EQ(body->m_Carried.KnifeCount(), 0);
    EXPECT_EQ(sub->m_Shown.size(), 1u);
  }
  actors_.dead.Clear();
  delete body;
}

TEST_F(GroundWindows, ScrollerHiddenWhileTheTilesFit) {
  Lay("Falcon Magazine", {1, 0, 1});
  GroundWindow w;
  w.Layout();
  w.m_Panel->m_Height = 420;  // the plate's height at 800 x 600
  ASSERT_TRUE(w.FillFor(actor_));
  EXPECT_TRUE(w.m_Scroller->IsHidden());
  for (int i = 0; i < 20; ++i) Lay("Falcon Magazine", {1, 0, 1});
  w.Fill();
  EXPECT_FALSE(w.m_Scroller->IsHidden()) << "21 tiles overflow the column";
  EXPECT_GT(w.m_Scroller->m_Max, 0.0f);
  EXPECT_EQ(w.m_ScrollOffset, 0);
}

TEST_F(GroundWindows, NothingInANetworkGame) {
  Lay("Falcon Magazine", {1, 0, 1});
  SetGameType(GameKind::Multiplayer);
  GroundWindow w;
  EXPECT_FALSE(w.FillFor(actor_));
  OpenGroundWindow(actor_);
  EXPECT_FALSE(IsGroundWindowOpen());
}

// A locked tile is refused with the box that says so (string 496): nothing
// rides the cursor and the tile stays listed.
TEST_F(GroundWindows, ALockedTileIsRefusedWithItsBox) {
  struct BoxHooks : UiHooks {
    std::vector<std::string> boxes;
    bool IsAppRunning() override { return true; }
    bool IsAppActive() override { return true; }
    bool CheckDevice() override { return true; }
    void FrameStep() override {
      MessageBoxWindow* box = MessageBoxWindow::Running();
      if (!box) return;
      boxes.push_back(box->Text() && box->Text()->Count() > 0 ? box->Text()->EntryText(0) : "");
      MessageBoxWindow::AnswerRunning(mbOk);
    }
  } ui;
  SetUiHooks(&ui);
  GroundItem* magazine = Lay("Falcon Magazine", {1, 0, 1});
  magazine->TakeFromGround = 0;
  GroundWindow w;
  w.Layout();
  ASSERT_TRUE(w.FillFor(actor_));
  ASSERT_EQ(w.m_Shown.size(), 1u);
  GroundTile* tile = w.m_Shown[0];
  ASSERT_TRUE(tile->locked);
  EXPECT_EQ(w.PickTile(tile), nullptr);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0], GetLocalString(496, "That item cannot be taken."));
  EXPECT_EQ(c_.Mode(), cmUserInterface);
  EXPECT_EQ(w.m_Shown.size(), 1u);
  EXPECT_EQ(magazine->m_Item, tile->item) << "it still lies in its ground object";
  SetUiHooks(nullptr);
}

}  // namespace
