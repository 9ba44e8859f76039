#include "sqtool/ShotObjects.h"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <vector>

#include "app/CommandFiles.h"
#include "app/DevCommands.h"
#include "console/Console.h"
#include "core/LocalStrings.h"
#include "core/SafeList.h"
#include "items/ItemDefs.h"
#include "items/ItemHooks.h"
#include "items/ItemTables.h"
#include "models/ModelRef.h"
#include "objects/LevelPhysics.h"
#include "objects/ObjectList.h"
#include "objects/ObjectLists.h"
#include "objects/WorldObject.h"
#include "world/Fragile.h"
#include "world/SceneObject.h"
#include "world/World.h"

namespace sqtool {

struct ShotObjects::State {
  SafeList objects, ground, mines;
};

ShotObjects::ShotObjects() : state_(std::make_unique<State>()) {}

ShotObjects::~ShotObjects() {
  // The scene objects the commands spawned go while their level still stands.
  DestroyAllSceneObjects();
  DeleteAllObjects(state_->objects);
  DeleteAllObjects(state_->ground);
  DeleteAllObjects(state_->mines);
  // Run opened the model packs: their cache holds every model given back.
  CloseModelPacks();
  SetLevelObjectLists(nullptr, nullptr, nullptr);
  if (gConsole) DestroyConsole();
  FreeItemDefs();
}

bool ShotObjects::Run(const std::string& file, std::ostream& out, std::ostream& err) {
  game_ = std::make_unique<GameConnection>();
  SetLevelObjectLists(&state_->objects, &state_->ground, &state_->mines);
  OpenModelPacks();
  // The item names of the folder's language, as the game reads them.
  LoadLocalStrings();
  LoadItemTables();
  BuildItemDefs();
  // The command file's console knows the developer commands alone, not
  // every command of the shell.
  const ConsoleCommandRegistrar shellCommands = ConsoleExtraCommandsInUse();
  SetConsoleExtraCommands(nullptr);
  CreateConsole();
  SetConsoleExtraCommands(shellCommands);
  if (!gConsole) return err << "no console for the command file\n", false;
  RegisterDeveloperCommands(*gConsole);
  const std::uint64_t before = gConsole->LinesAdded();
  const bool ran = RunCommandFile(file);
  // The picture shows where everything came to rest, settled as after a
  // journey; splinters of a broken pane join the short-lived objects.
  ObjectList::SettleAll(state_->ground);
  ObjectList::SettleAll(state_->mines);
  ObjectList::SettleAll(state_->objects);
  int resting = 0, moving = 0;
  for (SafeList* list : {&state_->ground, &state_->mines, &state_->objects})
    for (SafeListNode* n = list->Head(); n; n = n->next)
      if (const auto* o = static_cast<const WorldObject*>(n->value)) ++(o->m_PhysicsActive ? moving : resting);
  const auto* physics = dynamic_cast<const LevelPhysics*>(CurrentPhysicsLevel());
  // The level's own glass of those panes shows broken.
  int glass = 0;
  if (const World* w = CurrentWorld())
    for (const FragileObject* f : w->m_Fragile) glass += f->BrokenCount() > 0;
  out << "objects at rest: " << resting << ", still moving: " << moving
      << ", panes broken: " << (physics ? physics->BrokenPaneCount() : 0) << ", level glass broken: " << glass << "\n";
  // The output keeps its newest lines only: what the file printed, as far as it is kept.
  const std::vector<ConsoleLine> lines = gConsole->Lines();
  const std::size_t added = std::size_t(std::min<std::uint64_t>(gConsole->LinesAdded() - before, lines.size()));
  for (std::size_t i = lines.size() - added; i < lines.size(); ++i) out << lines[i].text << "\n";
  if (!ran) err << "the command file " << file << " cannot be run\n";
  return ran;
}

}  // namespace sqtool
