// The pockets of an actor in a network match. Message 48: a change of a
// pocket others see goes out once per change of an actor played here, never
// while it plans orders; a received one repeats the change, and a damaged
// or unauthorised one changes nothing. A busy actor keeps his kit.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/ItemActions.h"
#include "Monster/actors/ActorItems.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/OrderPlanning.h"
#include "MultiPlayer/GameMessage.h"
#include "MultiPlayer/Loopback.h"
#include "MultiPlayer/Manager.h"
#include "PocketTestSupport.h"
#include "game/GameModes.h"
#include "inventory/PocketTestHooks.h"
#include "inventory/pockets/DollQuickBar.h"
#include "inventory/pockets/ItemMoved.h"
#include "inventory/pockets/PocketAnswers.h"
#include "inventory/pockets/PocketSet.h"
#include "items/ItemHooks.h"
#include "support/GameTypeScope.h"
#include "support/SoldiersOnSides.h"
#include "ui/BasicController.h"

namespace {

using namespace pockettest;

// A network match: the body doll from the pockets, game type 3.
struct MatchHooks : pockettest::DollActorHooks {
  GameTypeScope gameType{GameKind::Multiplayer};
  // A controller exists only for the tests that select an actor.
  bool controller = false;
  bool HasController() override { return controller; }
  std::vector<std::string> events;
  void RaiseQuestEvent(const char* text) override { events.emplace_back(text ? text : ""); }
};

class ActorPockets : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Demo().ok);
    InitActorStatics();
    SetItemHooks(&items_);
    SetActorHooks(&actors_);
    auto loop = std::make_unique<LoopbackTransport>(0);
    wire_ = loop.get();
    // The demo folder (the current one) holds the soldier's model.
    soldier_.emplace(7, std::move(loop), NetworkRole::Server);
    soldier_->manager.m_MatchPhase = 2;
    actor_ = soldier_->actor;
    ASSERT_NE(actor_->Inventory, nullptr);
  }
  void TearDown() override {
    soldier_.reset();
    SetActorHooks(nullptr);
    SetItemHooks(nullptr);
  }
  int Sent() const {
    int n = 0;
    for (const auto& s : wire_->sent) n += s.message.type == WireType(GameMessageKind::kItemMoved);
    return n;
  }
  PocketData* Hands() { return actor_->Inventory->FindPocket(ptHands); }

  pockettest::ContainerItemHooks items_;
  MatchHooks actors_;
  std::optional<sqtest::SoldierOnLocalSide> soldier_;
  LoopbackTransport* wire_ = nullptr;
  ZMonster* actor_ = nullptr;
};

TEST_F(ActorPockets, OncePerChangeOthersSeeNeverWhilePlanning) {
  Item* rifle = NewItem("Falcon AR");
  ASSERT_EQ(Hands()->PlaceItem(rifle, 0, 0, false), rifle);
  EXPECT_EQ(Sent(), 1);
  // A leg pocket is nobody else's business.
  PocketData* leg = actor_->Inventory->FindPocket(ptLegLeft);
  ASSERT_NE(leg, nullptr);
  Item* magazine = NewItem("Falcon Magazine");
  ASSERT_EQ(leg->PlaceItem(magazine, 0, 0, false), magazine);
  EXPECT_EQ(Sent(), 1);
  // Planning changes only the rehearsal.
  actor_->m_Queue.m_PlanningState = 1;
  ASSERT_EQ(Hands()->RemoveItem(rifle), rifle);
  EXPECT_EQ(Sent(), 1);
  actor_->m_Queue.m_PlanningState = 0;
  ASSERT_EQ(Hands()->PlaceItem(rifle, 0, 0, false), rifle);
  EXPECT_EQ(Sent(), 2);
  ASSERT_EQ(Hands()->RemoveItem(rifle), rifle);
  EXPECT_EQ(Sent(), 3);
  delete rifle;
  // Outside a running match nothing goes.
  soldier_->manager.m_MatchPhase = 1;
  Item* second = NewItem("Falcon AR");
  ASSERT_EQ(Hands()->PlaceItem(second, 0, 0, false), second);
  EXPECT_EQ(Sent(), 3);
}

// A put-down runs on every machine (its order goes to all): letting go of
// the item is told by nothing else. An item-moved message besides it races
// the others' own put-down; whichever comes first, the other finds no item
// (the rifle missing from their ground, or the message refused).
TEST_F(ActorPockets, APutDownLetsGoWithoutTellingThePockets) {
  Item* rifle = NewItem("Falcon AR");
  ASSERT_EQ(Hands()->PlaceItem(rifle, 0, 0, false), rifle);
  const int before = Sent();
  PutDownOrder order;
  order.ItemId = rifle->m_Id;
  order.ArmedId = 60004;
  // With no level loaded the ground item is listed nowhere: the test owns it.
  std::unique_ptr<WorldObject> lying(actor_->m_Queue.ReleaseItem(actor_->m_Position, order));
  ASSERT_NE(lying, nullptr);
  EXPECT_EQ(lying->m_Id, 60004);
  EXPECT_EQ(actor_->BodyInfo.GetItemInHands(), nullptr);
  EXPECT_EQ(Sent(), before);
  // The pockets speak again afterwards.
  Item* second = NewItem("Falcon AR");
  ASSERT_EQ(Hands()->PlaceItem(second, 0, 0, false), second);
  EXPECT_EQ(Sent(), before + 1);
}

// Orders planned in hard pause replay the take later: the main selected
// actor's queue gets the leg pocket's cell with the taken flag, so a planned
// leg pocket to vest move replays as planned, not as "the hands item into
// the vest". Without planning nothing is queued.
TEST_F(ActorPockets, APlannedTakeIsRecordedWithItsCell) {
  PocketData* leg = actor_->Inventory->FindPocket(ptLegLeft);
  ASSERT_NE(leg, nullptr);
  auto transfers = [&]() {
    std::vector<PocketTransfer> out;
    for (const QueuedAction* q = actor_->m_Queue.Actions; q; q = q->next)
      if (const auto* t = q->WType == ActionKind::akPocketTransfer ? q->Options.AsRecord<PocketTransfer>() : nullptr)
        out.push_back(*t);
    return out;
  };
  actors_.controller = true;
  SetMainSelected(actor_);
  ASSERT_EQ(MainSelected(), actor_);
  for (bool planning : {false, true}) {
    Item* magazine = NewItem("Falcon Magazine");
    ASSERT_EQ(leg->PlaceItem(magazine, 0, 0, false), magazine);
    actor_->m_Queue.m_PlanningState = planning ? 1 : 0;
    ASSERT_TRUE(leg->Take(magazine)) << planning;
    actor_->m_Queue.m_PlanningState = 0;
    const std::vector<PocketTransfer> queued = transfers();
    if (!planning) {
      EXPECT_TRUE(queued.empty());
    } else {
      ASSERT_EQ(queued.size(), 1u);
      EXPECT_EQ(queued[0].Take, 1);
      EXPECT_EQ(queued[0].SetKind, pkMonster);
      EXPECT_EQ(queued[0].PocketId, ptLegLeft);
      EXPECT_EQ(queued[0].X, 0);
      EXPECT_EQ(queued[0].Y, 0);
    }
    delete magazine;
  }
  FreeActionList(&actor_->m_Queue.Actions);
  // A take from a worn vest's pocket names the vest's set.
  Item* vest = NewItem("Assault Vest");
  PocketData* pin = actor_->Inventory->FindPocket(ptVestPin);
  ASSERT_NE(pin, nullptr);
  ASSERT_EQ(pin->PlaceItem(vest, 0, 0, false), vest);
  PocketData* main = actor_->Inventory->FindPocket(ptVestPocketMain);
  ASSERT_NE(main, nullptr);
  Item* magazine = NewItem("Falcon Magazine");
  ASSERT_EQ(main->PlaceItem(magazine, 1, 0, false), magazine);
  actor_->m_Queue.m_PlanningState = 1;
  ASSERT_TRUE(main->Take(magazine));
  actor_->m_Queue.m_PlanningState = 0;
  const std::vector<PocketTransfer> fromVest = transfers();
  ASSERT_EQ(fromVest.size(), 1u);
  EXPECT_EQ(fromVest[0].SetKind, pkVest);
  EXPECT_EQ(fromVest[0].PocketId, ptVestPocketMain);
  EXPECT_EQ(fromVest[0].X, 1);
  delete magazine;
  ASSERT_EQ(pin->RemoveItem(vest), vest);
  delete vest;
  FreeActionList(&actor_->m_Queue.Actions);
  SetMainSelected(nullptr);
}

// The doll's night-vision button switches the Face item's own on flag, and
// the actor sees by it; without goggles it does nothing.
TEST_F(ActorPockets, NightVisionSwitchesTheGogglesOnFlag) {
  auto* doll = static_cast<DollPocketSet*>(actor_->Inventory);
  Control* button = doll->m_Buttons[DollPocketSet::kNightVision];
  ASSERT_NE(button, nullptr);
  actors_.controller = true;
  SetMainSelected(actor_);
  ASSERT_EQ(MainSelected(), actor_);
  DollNightVisionRelease(button);
  EXPECT_EQ(actor_->m_Perception.NightVision, 0) << "no goggles";
  Item* goggles = NewItem("Night Vision Goggles");
  PocketData* face = actor_->Inventory->FindPocket(ptFace);
  ASSERT_EQ(face->PlaceItem(goggles, 0, 0, false), goggles);
  ASSERT_NE(goggles->Usage(), nullptr);
  const bool before = goggles->Usage()->Enabled;
  DollNightVisionRelease(button);
  EXPECT_NE(goggles->Usage()->Enabled, before);
  EXPECT_EQ(actor_->m_Perception.NightVision != 0, goggles->Usage()->Enabled);
  DollNightVisionRelease(button);
  EXPECT_EQ(goggles->Usage()->Enabled, before);
  EXPECT_EQ(actor_->m_Perception.NightVision != 0, before);
  SetMainSelected(nullptr);
}

// A launcher put into the hands in its firing form: the lying man sits up
// first (a pose change at the head of his queue), stops running and raises
// it; another weapon, or the launcher in its carrying form, changes nothing.
TEST_F(ActorPockets, ALauncherInItsFiringFormSitsALyingManUp) {
  Item* tube = NewItem("Falcon AR");
  auto* info = const_cast<WeaponInfo*>(tube->WeaponInfoOf());
  ASSERT_NE(info, nullptr);
  const int before = info->Class;
  info->Class = wcLauncher;  // the demo has no launcher of its own
  // Rested: a stunned man lying down cannot sit up, and his raise is dropped.
  actor_->BodyInfo.InitPH = actor_->BodyInfo.PH = 100;
  for (int alt : {0, 1}) {
    FreeActionList(&actor_->m_Queue.Actions);
    actor_->CurrentPose = 0;
    actor_->m_CurWalkType = 2;
    tube->AltMode = std::uint8_t(alt);
    ASSERT_EQ(Hands()->PlaceItem(tube, 0, 0, false), tube) << alt;
    // He sits up first, then the weapon comes up.
    const QueuedAction* head = actor_->m_Queue.Actions;
    const PoseChange* sit = head && head->WType == ActionKind::akPose ? head->Options.AsRecord<PoseChange>() : nullptr;
    bool raised = false;
    for (const QueuedAction* a = head; a; a = a->next) raised |= a->WType == ActionKind::akPrepareFire;
    EXPECT_EQ(raised, alt != 0) << "the weapon comes up only in the firing form";
    if (alt) {
      ASSERT_NE(sit, nullptr);
      EXPECT_EQ(sit->Pose, 1);
      // Off the run, then the raise puts him into the creeping walk.
      EXPECT_EQ(actor_->m_CurWalkType, 6);
    } else {
      EXPECT_EQ(sit, nullptr);
      EXPECT_EQ(actor_->m_CurWalkType, 2);
    }
    ASSERT_EQ(Hands()->RemoveItem(tube), tube);
  }
  info->Class = before;
  FreeActionList(&actor_->m_Queue.Actions);
  delete tube;
}

TEST_F(ActorPockets, AReceivedChangeIsRepeatedAndNotSentBack) {
  Item* rifle = NewItem("Falcon AR");
  ASSERT_EQ(Hands()->PlaceItem(rifle, 0, 0, false), rifle);
  ASSERT_EQ(Sent(), 1);
  const std::vector<std::uint8_t> put = wire_->sent.back().message.payload;
  ASSERT_EQ(Hands()->RemoveItem(rifle), rifle);
  const std::vector<std::uint8_t> taken = wire_->sent.back().message.payload;
  delete rifle;
  const int before = Sent();
  MessageSender local;
  local.local = true;
  ASSERT_TRUE(ApplyItemMovedPayload(put.data(), put.size(), local));
  ASSERT_NE(Hands()->m_Items, nullptr);
  EXPECT_EQ(Hands()->m_Items->This->Name, "Falcon AR");
  // Again over the item now there: the old one goes, the new one stays.
  ASSERT_TRUE(ApplyItemMovedPayload(put.data(), put.size(), local));
  ASSERT_NE(Hands()->m_Items, nullptr);
  EXPECT_EQ(Hands()->m_Items->next, nullptr);
  ASSERT_TRUE(ApplyItemMovedPayload(taken.data(), taken.size(), local));
  EXPECT_EQ(Hands()->m_Items, nullptr);
  EXPECT_EQ(Sent(), before);

  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    MessageSender sender;
  };
  std::vector<std::uint8_t> longer = taken, badFlag = put, noActor = put, noPocket = put, cut = put;
  longer.push_back(0);
  badFlag[7] = 2;
  noActor[0] ^= 0x55;
  noPocket[4] = 200;
  cut.resize(cut.size() - 3);
  const std::vector<Case> cases = {
      {"nothing to take", taken, local},
      {"one byte too many", longer, local},
      {"a presence flag of 2", badFlag, local},
      {"an unknown actor", noActor, local},
      {"no such pocket", noPocket, local},
      {"the item cut short", cut, local},
      {"a player of another side", put, MessageSender{false, 5, false}},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(ApplyItemMovedPayload(c.bytes.data(), c.bytes.size(), c.sender)) << c.what;
    EXPECT_EQ(Hands()->m_Items, nullptr) << c.what;
  }
}

TEST_F(ActorPockets, TakingWaitsForAMomentTheActorMayUseHisKit) {
  PocketData* leg = actor_->Inventory->FindPocket(ptLegLeft);
  Item* magazine = NewItem("Falcon Magazine");
  ASSERT_EQ(leg->PlaceItem(magazine, 0, 0, false), magazine);
  // Half way up a ladder: nothing leaves the pockets.
  QueuedAction* climb = NewQueuedAction(ActionKind::akLadderClimb);
  climb->Time = climb->InitTime = 1;
  climb->Breakable = 0;
  actor_->m_Queue.Actions = climb;
  EXPECT_FALSE(leg->Take(magazine));
  EXPECT_TRUE(leg->Contains(magazine));
  // Nor does anything go in, nor does a pinned container come off.
  BasicController& cursor = GetBasicController();
  cursor.SetMode(cmUserInterface, nullptr, false);
  Item* grenade = NewItem("Defensive Hand Grenade M61");
  cursor.TakeItem(grenade, nullptr);
  PocketData* other = actor_->Inventory->FindPocket(ptLegRight);
  EXPECT_FALSE(other->DropAtCell(&cursor, 0, 0, nullptr, false, false));
  EXPECT_EQ(cursor.Mode(), cmItemOnCursor);
  Item* vest = NewItem("Assault Vest");
  PocketData* vestPin = actor_->Inventory->FindPocket(ptVestPin);
  ASSERT_EQ(vestPin->PlaceItem(vest, 0, 0, false), vest);
  EXPECT_FALSE(vestPin->Take(vest));
  // Down again: it goes in, and the move costs him the pocket's time.
  FreeActionList(&actor_->m_Queue.Actions);
  EXPECT_TRUE(other->DropAtCell(&cursor, 0, 0, nullptr, false, false));
  EXPECT_EQ(cursor.Mode(), cmUserInterface);
  ASSERT_NE(actor_->m_Queue.Actions, nullptr);
  EXPECT_EQ(actor_->m_Queue.Actions->WType, ActionKind::akInventory);
  climb = NewQueuedAction(ActionKind::akLadderClimb);
  climb->Time = climb->InitTime = 1;
  climb->Breakable = 0;
  climb->next = actor_->m_Queue.Actions;
  actor_->m_Queue.Actions = climb;
  // Planning works on a copy: anything goes.
  actor_->m_Queue.m_PlanningState = 1;
  EXPECT_TRUE(leg->Take(magazine));
  actor_->m_Queue.m_PlanningState = 0;
  FreeActionList(&actor_->m_Queue.Actions);
  delete magazine;
}

// A drop is charged once, for the pocket it goes into, whether the item is
// placed or swapped with the one in the way (which then rides the cursor);
// a key item dropped raises its quest event once for each drop.
TEST_F(ActorPockets, ADropIsChargedOnceAndAKeyItemIsToldOnce) {
  BasicController& cursor = GetBasicController();
  cursor.SetMode(cmUserInterface, nullptr, false);
  PocketData* left = actor_->Inventory->FindPocket(ptLegLeft);
  PocketData* right = actor_->Inventory->FindPocket(ptLegRight);
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  auto charges = [&]() {
    int n = 0;
    for (const QueuedAction* q = actor_->m_Queue.Actions; q; q = q->next) n += q->WType == ActionKind::akInventory;
    return n;
  };
  const std::vector<std::string> told = {"Player has in inventory key item Depot Key"};
  Item* key = NewItem("Depot Key");
  ASSERT_NE(key, nullptr);
  for (int drop = 0; drop < 2; ++drop) {
    FreeActionList(&actor_->m_Queue.Actions);
    actors_.events.clear();
    cursor.TakeItem(key, (drop == 0 ? left : right)->m_Widget);
    PocketData* into = drop == 0 ? right : left;
    // Let go over the pocket, as the controller's drop does; or at a cell.
    if (drop == 0)
      ASSERT_TRUE(into->DropHeld());
    else
      ASSERT_TRUE(into->DropAtCell(&cursor, 0, 0, nullptr, false, false));
    EXPECT_TRUE(into->Contains(key));
    EXPECT_EQ(charges(), 1) << drop;
    EXPECT_EQ(actors_.events, told) << drop;
    ASSERT_EQ(into->RemoveItem(key), key);
  }
  // A weapon onto the hands that hold another: the two change places.
  FreeActionList(&actor_->m_Queue.Actions);
  actors_.events.clear();
  Item* rifle = NewItem("Falcon AR");
  Item* sniper = NewItem("Longbow SR");
  ASSERT_EQ(Hands()->PlaceItem(rifle, 0, 0, false), rifle);
  FreeActionList(&actor_->m_Queue.Actions);
  cursor.TakeItem(sniper, left->m_Widget);
  ASSERT_TRUE(Hands()->DropAtCell(&cursor, 0, 0, nullptr, false, false));
  EXPECT_EQ(Hands()->m_Items, sniper);
  ASSERT_NE(cursor.CursorItem(), nullptr);
  EXPECT_EQ(cursor.CursorItem()->item, rifle);
  EXPECT_EQ(charges(), 1);
  EXPECT_TRUE(actors_.events.empty()) << "no key item";
  cursor.SetMode(cmUserInterface, nullptr, false);
  FreeActionList(&actor_->m_Queue.Actions);
  delete rifle;
  delete key;
}

// A planned move from a leg pocket into the vest replays as planned: the
// take leaves the magazine pending and the put drops that magazine at the
// planned cell; the rifle in the hands stays there.
TEST_F(ActorPockets, APlannedLegToVestMoveReplaysAsPlanned) {
  InstallDeferredActionHandlers();
  Item* vest = NewItem("Assault Vest");
  ASSERT_EQ(actor_->Inventory->FindPocket(ptVestPin)->PlaceItem(vest, 0, 0, false), vest);
  PocketData* leg = actor_->Inventory->FindPocket(ptLegLeft);
  PocketData* main = actor_->Inventory->FindPocket(ptVestPocketMain);
  ASSERT_NE(main, nullptr);
  Item* magazine = NewItem("Falcon Magazine");
  Item* rifle = NewItem("Falcon AR");
  ASSERT_EQ(leg->PlaceItem(magazine, 0, 0, false), magazine);
  ASSERT_EQ(Hands()->PlaceItem(rifle, 0, 0, false), rifle);
  FreeActionList(&actor_->m_Queue.Actions);
  auto transfer = [&](bool take, int type, int x) {
    QueuedAction* n = NewQueuedAction(ActionKind::akPocketTransfer);
    auto* t = NewPayload<PocketTransfer>();
    t->X = x;
    t->Take = take ? 1 : 0;
    t->PocketId = type;
    n->Options = OwnedWord(t);
    return n;
  };
  actor_->m_Queue.Actions = transfer(true, ptLegLeft, 0);
  actor_->m_Queue.Actions->next = transfer(false, ptVestPocketMain, 1);
  for (int step = 0;
       step < 2 && actor_->m_Queue.Actions && actor_->m_Queue.Actions->WType == ActionKind::akPocketTransfer; ++step) {
    QueuedAction* head = actor_->m_Queue.Actions;
    EXPECT_FALSE(GetActionKindHandler(head->WType)(*actor_, *head, 0, false)) << step;
  }
  // Both nodes ran; the drop charged the move (an inventory action).
  ASSERT_NE(actor_->m_Queue.Actions, nullptr);
  EXPECT_EQ(actor_->m_Queue.Actions->WType, ActionKind::akInventory);
  EXPECT_EQ(actor_->m_Queue.Actions->next, nullptr);
  EXPECT_EQ(actor_->m_Queue.m_PendingUse == nullptr || !static_cast<PendingUse*>(actor_->m_Queue.m_PendingUse)->item,
            true);
  FreeActionList(&actor_->m_Queue.Actions);
  EXPECT_FALSE(leg->Contains(magazine));
  ASSERT_TRUE(main->Contains(magazine)) << "the magazine went into the vest";
  EXPECT_EQ(magazine->CellX, 1);
  EXPECT_EQ(Hands()->m_Items, rifle) << "the hands keep the rifle";
  EXPECT_FALSE(main->Contains(rifle));
  ASSERT_EQ(Hands()->RemoveItem(rifle), rifle);
  delete rifle;
}

}  // namespace
