#include "app/CompositionRoot.h"

#include "Monster/actors/ActorObjectServices.h"
#include "app/AppActorHooks.h"
#include "app/AppItemHooks.h"
#include "app/AppSceneHooks.h"
#include "app/AppUiHooks.h"
#include "app/SenseDevCommands.h"
#include "app/TimeManager.h"
#include "app/WorldHooks.h"
#include "items/ItemHooks.h"
#include "ui/ItemGrid.h"
#include "ui/UiHooks.h"

namespace {

// The world objects' services: the actors' answers and the clock's time scale.
class AppObjectServices : public ActorObjectServices {
 public:
  float TimeScale() override { return gTimeManager ? gTimeManager->Velocity() : 1.0f; }
};

}  // namespace

void ConnectGame() {
  // World objects and actors: ground items as the scene sees them, and what
  // world objects ask of the actors and the clock.
  InstallGroundItemHooks();
  static AppObjectServices objectServices;
  SetObjectServices(&objectServices);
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
}

void DisconnectGame() {
  InstallSceneHooks(false);
  InstallSenseHooks(false);
  SetActorHooks(nullptr);
  SetUiHooks(nullptr);
  SetItemGridHooks(nullptr);
  SetItemHooks(nullptr);
  SetObjectServices(nullptr);
}
