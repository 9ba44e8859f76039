#include "app/SaveDevCommands.h"

#include <cstdlib>
#include <string>

#include "app/GameApplication.h"
#include "console/Console.h"
#include "core/Options.h"
#include "game/GameModes.h"
#include "save/SaveStores.h"
#include "strategic/StrategicWorld.h"

namespace {

void DevAutoSave(int argc, char** argv) {
  if (argc != 1) return ConsolePrint("Usage: dev_autosave");
  if (!gApp || !gApp->IsGameInProgress()) return ConsolePrintf("%s: no game is in progress.", argv[0]);
  if (!gConfig.ASEnable) return ConsolePrintf("%s: autosaves are off in the options.", argv[0]);
  if (!gApp->MarkAutoSaveDue())
    return ConsolePrintf("%s: the options give autosaves no interval (ASInterval %d).", argv[0], gConfig.ASInterval);
  ConsolePrintf("%s: the autosave is due at the next frame.", argv[0]);
}

// A new game of the tutorial (0) or the campaign (1) from its first sector.
void DevNewGame(int argc, char** argv) {
  const std::string arg = argc == 2 ? argv[1] : "";
  if (arg != "0" && arg != "1") return ConsolePrint("Usage: dev_newgame 0|1   (0 the tutorial, 1 the campaign)");
  if (!gApp) return;
  SetGameType(arg == "0" ? GameKind::Tutorial : GameKind::Campaign);
  gApp->m_NewGameFromSectors = true;
  gApp->StartNewGame();
  ConsolePrintf("%s: a new %s starts.", argv[0], arg == "0" ? "tutorial" : "campaign");
}

// Leaves the level's sector for another (its state stored) or enters it again.
void DevSector(int argc, char** argv) {
  if (argc != 2) return ConsolePrint("Usage: dev_sector N   (a sector index of the world)");
  char* end = nullptr;
  const long n = std::strtol(argv[1], &end, 10);
  const StrategicWorld* world = TheStrategicWorld();
  if (end == argv[1] || *end || n < 0 || n >= kSectorSlots || !world || !world->Sector(int(n)))
    return ConsolePrintf("%s: no sector %s.", argv[0], argv[1]);
  if (!gApp || !gApp->IsGameInProgress()) return ConsolePrintf("%s: no game is in progress.", argv[0]);
  gApp->EnterSector(int(n), false);
  ConsolePrintf("%s: entering sector %ld (%s).", argv[0], n, world->Sector(int(n))->Name.c_str());
}

// What the two stores hold: the sector blocks and the characters' records.
void DevStore(int, char** argv) {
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
