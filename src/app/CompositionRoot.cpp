#include "app/CompositionRoot.h"

#include "Monster/actions/GameActionHooks.h"
#include "Monster/actors/ModelServices.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/objects/ObjectLists.h"
#include "app/AppActorHooks.h"
#include "app/AppItemHooks.h"
#include "app/AppSceneHooks.h"
#include "app/AppUiHooks.h"
#include "app/SenseDevCommands.h"
#include "app/WorldHooks.h"
#include "items/ItemHooks.h"
#include "ui/ItemGrid.h"
#include "ui/UiHooks.h"

void ConnectGame() {
  // World objects and actors: the object lists' passes, ground items, the
  // models and physics objects stand on.
  InstallWorldObjectHooks();
  InstallGroundItemHooks();
  static ModelObjectServices objectServices;
  SetObjectServices(&objectServices);
  InstallActorObjectHooks();
  // The world scene reads the clock, the pause and the screen of the shell;
  // the models read the level scene.
  BindWorldEnv();
  // Items reach actors, models and the item grid's pictures.
  SetItemHooks(&AppItemHooks::Instance());
  SetItemGridHooks(&AppItemGridHooks::Instance());
  // Screens and message boxes, actors and their senses reach the game.
  SetUiHooks(&AppUiHooks::Instance());
  SetActorHooks(&AppActorHooks::Instance());
  InstallSenseHooks(true);
  // The scene's cut-away, silhouettes and zones follow the actors.
  InstallSceneHooks(true);
  // The actors' action queues.
  SetActionHooks(&GameActionHooks::Instance());
}

void DisconnectGame() {
  SetActionHooks(nullptr);
  InstallSceneHooks(false);
  InstallSenseHooks(false);
  SetActorHooks(nullptr);
  SetUiHooks(nullptr);
  SetItemGridHooks(nullptr);
  SetItemHooks(nullptr);
  SetObjectServices(nullptr);
}
