// The game's seams come from the one composition root: every table,
// interface and setter in its list is filled by ConnectGame (or, waiting for
// a subsystem not built yet, left at its logged defaults), every entry of
// every table is answered by the table in use unless it waits for a
// subsystem still to come, and the defaults are back after DisconnectGame.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ActorHooks.h"
#include "MultiPlayer/Recorder.h"
#include "app/AppActionHooks.h"
#include "app/AppActorHooks.h"
#include "app/AppItemHooks.h"
#include "app/AppItemUseHooks.h"
#include "app/AppModelHooks.h"
#include "app/AppObjectServices.h"
#include "app/AppRecorder.h"
#include "app/AppSenseHooks.h"
#include "app/CompositionRoot.h"
#include "app/Hooks.h"
#include "game/RecorderState.h"
#include "objects/LevelGlass.h"
#include "support/TestSupport.h"

namespace {

using CompositionRoot = sqtest::TempFolderTest;

TEST_F(CompositionRoot, FillsEverySeamOfItsListAndTakesThemAway) {
  for (const Seam& s : kSeams) ASSERT_TRUE(IsSeamFilledByGame(s.name).has_value()) << s.name << " is not known";
  EXPECT_FALSE(IsSeamFilledByGame("NoSuchSeam").has_value());
  for (const Seam& s : kSeams) EXPECT_FALSE(*IsSeamFilledByGame(s.name)) << s.name << " filled before the game";
  ConnectGame();
  for (const Seam& s : kSeams)
    EXPECT_EQ(*IsSeamFilledByGame(s.name), s.filled)
        << s.name << (s.filled ? " stands at its default" : " waits, yet the game filled it");
  EXPECT_EQ(&ActorNeighbours(), &AppActorHooks::Instance());
  EXPECT_EQ(&GetActionHooks(), &AppActionHooks::Instance());
  EXPECT_EQ(&GetItemHooks(), &AppItemHooks::Instance());
  EXPECT_EQ(&GetItemGridHooks(), &AppItemGridHooks::Instance());
  EXPECT_EQ(&SenseNeighbours(), &AppSenseHooks::Instance());
  EXPECT_EQ(&GetItemUseHooks(), &AppItemUseHooks::Instance());
  EXPECT_EQ(&Services(), &AppObjectServices::Instance());
  EXPECT_EQ(&GetModelHooks(), &AppModelHooks::Instance());
  EXPECT_FALSE(HookSlot<GlassHooks>::IsDefault());
  // The actors and effects read the recorder's own state.
  EXPECT_EQ(RecorderStateSourceInUse(), &GameRecorderState());
  EXPECT_EQ(RecorderStateNow(), TheRecorder().GetState());
  // The action code performs the queued kinds whatever is installed: a
  // walk's legs, a door, a shot.
  for (ActionKind kind : {ActionKind::akStep, ActionKind::akDoor, ActionKind::akShot})
    EXPECT_NE(GetActionKindHandler(kind), nullptr) << KindNumber(kind);
  DisconnectGame();
  for (const Seam& s : kSeams) EXPECT_FALSE(*IsSeamFilledByGame(s.name)) << s.name << " stays filled after the game";
  EXPECT_EQ(RecorderStateNow(), 0) << "no recorder: idle";
}

// Every entry of every hook table: once the game is connected, the table in
// use answers each entry of a built subsystem itself. A table the game
// leaves at its defaults holds only entries that wait for a subsystem still
// to come; every table installed through a slot is one of the listed seams.
TEST_F(CompositionRoot, NoTableInUseAnswersABuiltSubsystemWithItsDefault) {
  ConnectGame();
  const std::vector<InstalledHookTable> tables = InstalledHookTables();
  const std::vector<HookEntry> entries = HookEntries();
  auto listed = [](std::string_view table) -> const Seam* {
    for (const Seam& s : kSeams)
      if (s.name == table) return &s;
    return nullptr;
  };
  // Every table of the game is made before any test runs.
  EXPECT_GE(tables.size(), 21u);
  for (const InstalledHookTable& t : tables) {
    const Seam* seam = listed(t.table);
    ASSERT_NE(seam, nullptr) << t.table << " is installed through a slot but not in the seam list";
    EXPECT_EQ(!t.isDefault(), seam->filled) << t.table;
  }
  int walked = 0;
  for (const HookEntry& e : entries) {
    const InstalledHookTable* table = nullptr;
    for (const InstalledHookTable& t : tables)
      if (std::string_view(t.table) == e.table) table = &t;
    // The script host's defaults stand for a host the game replaces whole.
    if (!table) {
      EXPECT_NE(listed(e.table), nullptr) << e.table << "." << e.name << " belongs to no listed seam";
      continue;
    }
    ASSERT_GE(e.slot, 0) << e.table << "." << e.name << ": this build cannot tell who answers";
    ++walked;
    if (!LeavesEntryToDefault(table->installed(), e)) continue;
    EXPECT_FALSE(IsBuiltSubsystem(e.waitsFor))
        << e.table << "." << e.name << " answers its default, yet " << SubsystemName(e.waitsFor) << " is built";
  }
  // Every entry of the game's tables was walked (none may wait now but the
  // tactical AI's).
  EXPECT_GE(walked, 500);
  DisconnectGame();
}

// The subsystems not built yet are the ones whose hooks may answer their
// defaults in the running game.
TEST_F(CompositionRoot, TheGameIsBuiltWithoutTheSubsystemsStillToCome) {
  EXPECT_FALSE(IsBuiltSubsystem(Subsystem::TacticalAi));
  for (Subsystem s :
       {Subsystem::Strategic,  Subsystem::Shell,     Subsystem::Rendering, Subsystem::Models,  Subsystem::WorldScene,
        Subsystem::Collision,  Subsystem::Items,     Subsystem::Actors,    Subsystem::Actions, Subsystem::Interface,
        Subsystem::Controller, Subsystem::Inventory, Subsystem::Effects,   Subsystem::Audio,   Subsystem::Quests,
        Subsystem::Console,    Subsystem::Saves,     Subsystem::Menus,     Subsystem::Trade,   Subsystem::Recorder,
        Subsystem::Network})
    EXPECT_TRUE(IsBuiltSubsystem(s)) << SubsystemName(s);
}

// Connecting twice fills the same seams (a tool's command inside a game
// connection connects again).
TEST_F(CompositionRoot, ConnectingAgainChangesNothing) {
  ConnectGame();
  ConnectGame();
  for (const Seam& s : kSeams) EXPECT_EQ(*IsSeamFilledByGame(s.name), s.filled) << s.name;
  DisconnectGame();
  for (const Seam& s : kSeams) EXPECT_FALSE(*IsSeamFilledByGame(s.name)) << s.name;
}

// Tests that run the game install a shell table of their own: the game
// leaves it (in place of its own), and fills every other seam as always.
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
