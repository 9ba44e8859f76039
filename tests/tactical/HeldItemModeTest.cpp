// The item on the tactical controller's cursor: taking it saves the mode it
// interrupts, a press on a control meanwhile keeps it, a locked mode refuses
// it, and an item nobody placed when its mode ends is not lost.
#include <gtest/gtest.h>

#include <optional>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/OrderPlanning.h"
#include "items/Item.h"
#include "items/ItemHooks.h"
#include "objects/GroundItem.h"
#include "tactical/NoGameHost.h"
#include "tactical/controller/Controller.h"
#include "ui/Control.h"

namespace {

TEST(HeldItemMode, TakingSavesTheModeAndAControlPressKeepsTheItem) {
  NoGameHost host;
  Controller c(host);
  c.SetMode(kModeMove, nullptr, false);
  EXPECT_EQ(c.CursorItem(), nullptr);
  auto* item = new Item(0, 0, nullptr, nullptr, 0);
  Control source;
  c.TakeItem(item, &source);
  ASSERT_EQ(c.Mode(), kModeItemOnCursor);
  ASSERT_NE(c.CursorItem(), nullptr);
  EXPECT_EQ(c.CursorItem()->item, item);
  EXPECT_EQ(c.CursorItem()->source, &source);
  c.CentreHeldItem();
  // A press on a control saves the held mode; the pop brings it back whole.
  c.Push(kModeControl);
  EXPECT_EQ(c.CursorItem(), nullptr);
  ASSERT_TRUE(c.PopMode());
  ASSERT_NE(c.CursorItem(), nullptr);
  EXPECT_EQ(c.CursorItem()->item, item);
  // Placed somewhere: the cursor lets it go and the move mode comes back.
  c.CursorItem()->item = nullptr;
  ASSERT_TRUE(c.PopMode());
  EXPECT_EQ(c.Mode(), kModeMove);
  delete item;
}

// Without a main actor to give it back to, an unplaced item ends with its mode
// (the sanitizer build sees a leak otherwise); a locked mode takes none.
TEST(HeldItemMode, AnUnplacedItemIsNotLeftBehind) {
  NoGameHost host;
  Controller c(host);
  c.TakeItem(new Item(0, 0, nullptr, nullptr, 0), nullptr);
  ASSERT_EQ(c.Mode(), kModeItemOnCursor);
  c.SetMode(kModeMove, nullptr, false);
  EXPECT_EQ(c.CursorItem(), nullptr);
  c.LockMode(kModeMove);
  const std::size_t depth = c.StackDepth();
  c.TakeItem(new Item(0, 0, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(c.Mode(), kModeMove);
  EXPECT_EQ(c.StackDepth(), depth) << "nothing saved for a refused item";
  c.TakeItem(nullptr, nullptr);
  EXPECT_EQ(c.Mode(), kModeMove);
}

// An item freed while it rides the cursor, saved under a control press as
// well, leaves both places: the pop brings back an empty cursor, never the
// freed item (the sanitizer build sees a use after free otherwise).
TEST(HeldItemMode, AFreedItemLeavesTheCursorAndTheSavedModes) {
  NoGameHost host;
  Controller c(host);
  struct CursorHooks : ItemHooks {
    Controller* c = nullptr;
    bool IsCursorItem(const Item* item) override { return c->HoldsItem(item); }
    void ForgetCursorItem(const Item* item) override { c->ForgetItem(item); }
  } hooks;
  hooks.c = &c;
  SetItemHooks(&hooks);
  c.SetMode(kModeMove, nullptr, false);
  auto* item = new Item(0, 0, nullptr, nullptr, 0);
  c.TakeItem(item, nullptr);
  c.Push(kModeControl);
  EXPECT_TRUE(c.HoldsItem(item));
  delete item;
  EXPECT_FALSE(c.HoldsItem(item));
  ASSERT_TRUE(c.PopMode());
  ASSERT_NE(c.CursorItem(), nullptr);
  EXPECT_EQ(c.CursorItem()->item, nullptr);
  c.SetMode(kModeMove, nullptr, false);
  SetItemHooks(nullptr);
}

// Picked up while a queued order goes on with it (a put-down of it, a move
// back into a pocket): the order keeps it as the actor's pending use and the
// cursor stays free; otherwise, or while planning, it rides the cursor.
TEST(HeldItemMode, APickUpAQueuedOrderUsesBecomesThePendingUse) {
  struct Case {
    const char* name;
    std::optional<ActionKind> kind;  // queued node
    bool take;
    bool planning;
    bool pending;
  } cases[] = {
      {"nothing queued", {}, false, false, false},
      {"its put-down", ActionKind::akPutDown, false, false, true},
      {"a move into a pocket", ActionKind::akPocketTransfer, false, false, true},
      {"a take out of a pocket", ActionKind::akPocketTransfer, true, false, false},
      {"its put-down, planning", ActionKind::akPutDown, false, true, false},
  };
  // Only a game with a controller has a main actor.
  struct Selection : ActorHooks {
    bool HasController() override { return true; }
  } selection;
  SetActorHooks(&selection);
  for (const Case& k : cases) {
    NoGameHost host;
    Controller c(host);
    c.SetMode(kModeOwnActor, nullptr, false);
    ZMonster actor(7, {0, 0, 0}, "none.act", true);
    actor.m_Queue.m_PlanningState = k.planning ? 1 : 0;
    SetMainSelected(&actor);
    auto* item = new Item(0, 0, nullptr, nullptr, 0);
    auto* ground = new GroundItem(Vec3(), nullptr, item, true);
    if (k.kind) {
      QueuedAction* node = NewQueuedAction(*k.kind);
      ASSERT_NE(node, nullptr);
      if (k.kind == ActionKind::akPutDown) {
        auto* order = NewPayload<PutDownOrder>();
        order->ItemId = item->m_Id;
        order->Owner = node;
        node->Options = OwnedWord(order);
      } else {
        auto* move = NewPayload<PocketTransfer>();
        move->Take = k.take ? 1 : 0;
        node->Options = OwnedWord(move);
      }
      actor.m_Queue.Actions = node;
    }
    c.PickUpToCursor(&actor, ground);
    EXPECT_EQ(ground->GetItem(), nullptr) << k.name << ": off the ground";
    const auto* use = static_cast<const PendingUse*>(actor.m_Queue.m_PendingUse);
    if (k.pending) {
      EXPECT_EQ(c.Mode(), kModeMove) << k.name;
      EXPECT_EQ(c.CursorItem(), nullptr) << k.name;
      ASSERT_NE(use, nullptr) << k.name;
      EXPECT_EQ(use->item, item) << k.name;
    } else {
      EXPECT_EQ(c.Mode(), kModeItemOnCursor) << k.name;
      ASSERT_NE(c.CursorItem(), nullptr) << k.name;
      EXPECT_EQ(c.CursorItem()->item, item) << k.name;
      EXPECT_TRUE(use == nullptr || use->item == nullptr) << k.name;
      c.CursorItem()->item = nullptr;
    }
    FreeActionList(&actor.m_Queue.Actions);
    actor.m_Queue.m_PlanningState = 0;
    SetMainSelected(nullptr);
    delete item;
    delete ground;
  }
  SetActorHooks(nullptr);
}

}  // namespace
