/*
 * Handles console commands that start autosaves, new games and sector changes by hand and list
 * what the save stores hold. The first three test their arguments and the state of the application
 * before they change anything, while the store listing only reads. RegisterSaveDevCommands binds
 * the handlers to their console names.
 */
#include "app/SaveDevCommands.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "console/Console.h"
#include "core/Options.h"
#include "game/GameModes.h"
#include "menus/NewGameStart.h"
#include "save/SaveStores.h"
#include "strategic/StrategicWorld.h"
#include "ui/ScreenManager.h"

namespace {

// Nothing is saved in this call: MarkAutoSaveDue only makes the save due, and a false return is
// reported as a missing interval. The tests run from argument count to running game to option, and
// the first that fails is the one printed.
void DevAutoSave(int argc, char** argv) {
  if (argc != 1) return ConsolePrint("Usage: dev_autosave");
  if (!gApp || !gApp->IsGameInProgress()) return ConsolePrintf("%s: no game is in progress.", argv[0]);
  if (!gConfig.ASEnable) return ConsolePrintf("%s: autosaves are off in the options.", argv[0]);
  if (!gApp->MarkAutoSaveDue())
    return ConsolePrintf("%s: the options give autosaves no interval (ASInterval %d).", argv[0], gConfig.ASInterval);
  ConsolePrintf("%s: the autosave is due at the next frame.", argv[0]);
}

// A new game of the tutorial (0) or the campaign (1) from its first sector;
// "hero" makes the campaign's hero first on the selection screen (the
// campaign's own start passes it by); "hero N [NAME]" skips the screen:
// prepared character N under NAME takes the questionnaire, as the screen's
// Test button starts it.
void DevNewGame(int argc, char** argv) {
  const std::string arg = argc >= 2 ? argv[1] : "";
  // argc counts the command itself, so "dev_newgame hero 2 Ann" gives 4. A fifth word makes hero
  // false, and the line below then prints the usage.
  const bool hero = arg == "hero" && argc <= 4;
  if (!hero && (argc != 2 || (arg != "0" && arg != "1")))
    return ConsolePrint(
        "Usage: dev_newgame 0|1|hero [N [NAME]]   (0 the tutorial, 1 the campaign, hero: through the questionnaire)");
  if (!gApp) return;
  if (hero && argc == 2) {
    SetGameType(GameKind::Campaign);
    ClearChosenCharacter();
    ScreenManager::Open(ScreenId::CharSelect);
    return ConsolePrintf("%s: the selection screen: click a soldier, type a name, Test.", argv[0]);
  }
  if (hero) {
    const std::vector<PreparedCharacter> prepared = LoadPreparedCharacters();
    char* end = nullptr;
    const long n = argc >= 3 ? std::strtol(argv[2], &end, 10) : 0;
    // No digits leave end at argv[2], and trailing text such as the x of "2x" leaves *end
    // non-zero; both are refused. A number too large for long comes back from strtol as LONG_MAX
    // and fails the range test, which must pass before n indexes the vector.
    if ((argc >= 3 && (end == argv[2] || *end)) || n < 0 || n >= long(prepared.size()))
      return ConsolePrintf("%s: no prepared character %s (INI\\Test\\Characters.ini holds %zu).", argv[0],
                           argc >= 3 ? argv[2] : "0", prepared.size());
    const PreparedCharacter& c = prepared[std::size_t(n)];
    const std::string name = argc == 4 ? argv[3] : c.name;
    // A prepared character's own name passes through this test too. size() counts bytes, so a
    // letter stored in two bytes takes two of the 20.
    if (name.empty() || name.size() > 20 || name.find_first_of("\"\\") != std::string::npos)
      return ConsolePrintf("%s: a hero's name has 1 to 20 characters, no quote or backslash.", argv[0]);
    SetGameType(GameKind::Campaign);
    StartWithQuestionnaire(c, name, -1);
    return ConsolePrintf("%s: %s, called %s, takes the questionnaire.", argv[0], c.name.c_str(), name.c_str());
  }
  SetGameType(arg == "0" ? GameKind::Tutorial : GameKind::Campaign);
  gApp->StartNewGame();
  ConsolePrintf("%s: a new %s starts.", argv[0], arg == "0" ? "tutorial" : "campaign");
}

// Leaves the level's sector for another (its state stored) or enters it again.
void DevSector(int argc, char** argv) {
  if (argc != 2) return ConsolePrint("Usage: dev_sector N   (a sector index of the world)");
  char* end = nullptr;
  const long n = std::strtol(argv[1], &end, 10);
  const StrategicWorld* world = TheStrategicWorld();
  // The null test on world must stay ahead of Sector(), and the range test ahead of the cast to
  // int.
  if (end == argv[1] || *end || n < 0 || n >= kSectorSlots || !world || !world->Sector(int(n)))
    return ConsolePrintf("%s: no sector %s.", argv[0], argv[1]);
  if (!gApp || !gApp->IsGameInProgress()) return ConsolePrintf("%s: no game is in progress.", argv[0]);
  gApp->EnterSector(int(n), false);
  ConsolePrintf("%s: entering sector %ld (%s).", argv[0], n, world->Sector(int(n))->Name.c_str());
}

// What the two stores hold: the sector blocks and the characters' records.
void DevStore(int, char** argv) {
  // Only the distance from begin to end is printed, never the stored bytes.
  for (const SectorBlock& b : SectorBlocks(ReadStore(kSectorStorePath)))
    ConsolePrintf("%s: sector block %s (sector %d), %zu bytes.", argv[0], b.worldName.c_str(), b.sectorId,
                  b.end - b.begin);
  for (const StoreRecord& r : StoreRecords(ReadStore(kActorStorePath)))
    ConsolePrintf("%s: character record GUMID %d, %zu bytes.", argv[0], r.gumid, r.end - r.begin);
}

}  // namespace

void RegisterSaveDevCommands(Console& console) {
  console.RegisterCommand(DevAutoSave, "dev_autosave", true);
  console.RegisterCommand(DevNewGame, "dev_newgame", true);
  console.RegisterCommand(DevSector, "dev_sector", true);
  console.RegisterCommand(DevStore, "dev_store", true);
}
