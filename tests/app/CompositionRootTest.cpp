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
#include "app/CompositionRoot.h"
#include "app/Hooks.h"
#include "items/ItemHooks.h"
#include "support/TestSupport.h"

namespace {

using CompositionRoot = sqtest::TempFolderTest;

TEST_F(CompositionRoot, InstallsOneWholeTableForEachSeamAndTakesThemAway) {
  ConnectGame();
  // The shell's table waits for subsystems not built yet: the defaults answer.
  EXPECT_TRUE(HookSlot<ShellHooks>::IsDefault());
  EXPECT_EQ(&ActorNeighbours(), &AppActorHooks::Instance());
  EXPECT_EQ(&GetActionHooks(), &AppActionHooks::Instance());
  EXPECT_EQ(&GetItemHooks(), &AppItemHooks::Instance());
  EXPECT_FALSE(HookSlot<GlassHooks>::IsDefault());
  // The game's action table performs the queued kinds (this program asked
  // for no other table first): a walk's legs, a door, a shot.
  for (int kind : {akStep, akDoor, akShot}) EXPECT_NE(GetActionKindHandler(kind), nullptr) << kind;
  DisconnectGame();
  EXPECT_TRUE(HookSlot<ShellHooks>::IsDefault());
  EXPECT_TRUE(HookSlot<ActorHooks>::IsDefault());
  EXPECT_TRUE(HookSlot<ActionHooks>::IsDefault());
  EXPECT_TRUE(HookSlot<ItemHooks>::IsDefault());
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
