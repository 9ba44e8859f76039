#include "app/SaveDevCommands.h"

#include "app/GameApplication.h"
#include "console/Console.h"
#include "core/Options.h"

namespace {

void DevAutoSave(int argc, char** argv) {
  if (argc != 1) return ConsolePrint("Usage: dev_autosave");
  if (!gApp || !gApp->IsGameInProgress()) return ConsolePrintf("%s: no game is in progress.", argv[0]);
  if (!gConfig.ASEnable) return ConsolePrintf("%s: autosaves are off in the options.", argv[0]);
  if (!gApp->MarkAutoSaveDue())
    return ConsolePrintf("%s: the options give autosaves no interval (ASInterval %d).", argv[0], gConfig.ASInterval);
  ConsolePrintf("%s: the autosave is due at the next frame.", argv[0]);
}

}  // namespace

void RegisterSaveDevCommands(Console& console) { console.RegisterCommand(DevAutoSave, "dev_autosave", true); }
