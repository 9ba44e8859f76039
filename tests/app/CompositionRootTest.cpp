// The game's hook tables come from the one composition root: one table for
// each seam, whole from the start, and the defaults back after the run.
#include <gtest/gtest.h>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/objects/LevelGlass.h"
#include "app/AppActionHooks.h"
#include "app/AppActorHooks.h"
#include "app/AppItemHooks.h"
#include "app/AppItemUseHooks.h"
#include "app/AppModelHooks.h"
#include "app/AppObjectServices.h"
#include "app/AppSenseHooks.h"
#include "app/AppShellHooks.h"
#include "app/CompositionRoot.h"
#include "items/ItemHooks.h"
#include "support/TestSupport.h"

namespace {

using CompositionRoot = sqtest::TempFolderTest;

TEST_F(CompositionRoot, InstallsOneWholeTableForEachSeamAndTakesThemAway) {
  ConnectGame();
  EXPECT_EQ(&Hooks(), &AppShellHooks::Instance());
  EXPECT_EQ(&ActorNeighbours(), &AppActorHooks::Instance());
  EXPECT_EQ(&GetActionHooks(), &AppActionHooks::Instance());
  EXPECT_EQ(&GetItemHooks(), &AppItemHooks::Instance());
  EXPECT_EQ(&GetItemGridHooks(), &AppItemGridHooks::Instance());
  EXPECT_EQ(&SenseNeighbours(), &AppSenseHooks::Instance());
  EXPECT_EQ(&GetItemUseHooks(), &AppItemUseHooks::Instance());
  EXPECT_EQ(&Services(), &AppObjectServices::Instance());
  EXPECT_EQ(&GetModelHooks(), &AppModelHooks::Instance());
  EXPECT_FALSE(HookSlot<GlassHooks>::IsDefault());
  // The action code performs the queued kinds whatever is installed: a
  // walk's legs, a door, a shot.
  for (int kind : {akStep, akDoor, akShot}) EXPECT_NE(GetActionKindHandler(kind), nullptr) << kind;
  DisconnectGame();
  EXPECT_TRUE(HookSlot<ShellHooks>::IsDefault());
  EXPECT_TRUE(HookSlot<ActorHooks>::IsDefault());
  EXPECT_TRUE(HookSlot<ActionHooks>::IsDefault());
  EXPECT_TRUE(HookSlot<ItemHooks>::IsDefault());
  EXPECT_TRUE(HookSlot<ItemGridHooks>::IsDefault());
  EXPECT_TRUE(HookSlot<SenseHooks>::IsDefault());
  EXPECT_TRUE(HookSlot<ItemUseHooks>::IsDefault());
  EXPECT_TRUE(HookSlot<ObjectServices>::IsDefault());
  EXPECT_TRUE(HookSlot<ModelHooks>::IsDefault());
  EXPECT_TRUE(HookSlot<GlassHooks>::IsDefault());
}

// Tests that run the game install a shell table of their own first: the
// game keeps it, and fills every other seam as always.
TEST_F(CompositionRoot, AShellTableInstalledBeforeTheGameStays) {
  struct Own : ShellHooks {
  } own;
  SetShellHooks(&own);
  ConnectGame();
  EXPECT_EQ(&Hooks(), &own);
  EXPECT_EQ(&ActorNeighbours(), &AppActorHooks::Instance());
  EXPECT_EQ(&GetActionHooks(), &AppActionHooks::Instance());
  DisconnectGame();
  EXPECT_EQ(&Hooks(), &own);
  SetShellHooks(nullptr);
}

}  // namespace
