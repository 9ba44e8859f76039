// The item on the tactical controller's cursor: taking it saves the mode it
// interrupts, a press on a control meanwhile keeps it, a locked mode refuses
// it, and an item nobody placed when its mode ends is not lost.
#include <gtest/gtest.h>

#include "items/Item.h"
#include "items/ItemHooks.h"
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

}  // namespace
