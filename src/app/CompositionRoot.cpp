#include "app/CompositionRoot.h"

#include "Monster/actions/ActionMessages.h"
#include "Monster/objects/LevelGlass.h"
#include "app/AppActionHooks.h"
#include "app/AppActorHooks.h"
#include "app/AppAudio.h"
#include "app/AppConsoleHost.h"
#include "app/AppControllerHooks.h"
#include "app/AppEffectsHooks.h"
#include "app/AppHudHooks.h"
#include "app/AppItemHooks.h"
#include "app/AppItemUseHooks.h"
#include "app/AppMenus.h"
#include "app/AppModelHooks.h"
#include "app/AppMultiPlayerHooks.h"
#include "app/AppObjectServices.h"
#include "app/AppPocketHooks.h"
#include "app/AppPortraitHooks.h"
#include "app/AppQuestHooks.h"
#include "app/AppSceneHooks.h"
#include "app/AppSenseHooks.h"
#include "app/AppShellHooks.h"
#include "app/AppUiHooks.h"
#include "app/ShotMessages.h"
#include "app/TimeManager.h"
#include "app/WorldServices.h"
#include "effects/Decals.h"
#include "effects/Explosions.h"
#include "effects/TransientObjects.h"
#include "items/ItemHooks.h"
#include "quest/QuestState.h"
#include "ui/ItemGrid.h"
#include "ui/UiHooks.h"

namespace {

// A shot that a pane withstood leaves its hole there.
class AppGlassHooks : public GlassHooks {
 public:
  int CreateHitMark(const CollideTri* triangle, const Vec3& point, const Vec3& direction, int material) override {
    DecalManager* decals = Decals();
    // The decal keeps the level's triangle; the glass only reads it.
    return decals ? decals->AddHitMark(const_cast<CollideTri*>(triangle), point, direction, material) : -1;
  }
};

}  // namespace

// Each hook table of the game is one class, installed here once; the
// subsystems' Connect functions do their other set-up and never install a
// table (so no order among them leaves an entry at its default).
void ConnectGame() {
  // The shell's entries of every built subsystem. A test that runs the game
  // with a table of its own installed it first and keeps it; the tactical
  // screen then stays bare unless the test asks for the HUD.
  const bool gameShell = HookSlot<ShellHooks>::IsDefault();
  if (gameShell) SetShellHooks(&AppShellHooks::Instance());
  // World objects and actors: what world objects ask of the actors and the
  // clock.
  SetObjectServices(&AppObjectServices::Instance());
  // The world scene reads the clock, the pause and the screen of the shell
  // and the actors it moves and follows; the models read the level scene;
  // the physics step of world objects works on the current level.
  ConnectWorldServices();
  SetModelHooks(&AppModelHooks::Instance());
  static AppGlassHooks glass;
  HookSlot<GlassHooks>::Set(&glass);
  // Items reach actors, models and the item grid's pictures.
  SetItemHooks(&AppItemHooks::Instance());
  SetItemGridHooks(&AppItemGridHooks::Instance());
  // Pockets: containers' own sets, the body doll, the containment rules.
  ConnectPockets();
  // The side table puts actors on sides and keeps the pause record's slots.
  SetMultiPlayerHooks(&AppMultiPlayerHooks::Instance());
  // Screens and message boxes, actors and their senses reach the game.
  SetUiHooks(&AppUiHooks::Instance());
  SetPortraitHooks(&AppPortraitHooks::Instance());
  SetActorHooks(&AppActorHooks::Instance());
  SetSenseHooks(&AppSenseHooks::Instance());
  // The scene's cut-away, silhouettes and zones follow the actors.
  InstallSceneHooks(true);
  // The actors' action queues.
  SetActionHooks(&AppActionHooks::Instance());
  // Received actor messages reach the action code.
  InstallActionMessageRoutes();
  ConnectCombatMessages();
  // The console asks the game through its host.
  SetConsoleHost(&AppConsoleHost::Instance());
  // The effect manager, its timers and bullets.
  ConnectEffects();
  // Picking up, first aid, mines and framing reach the controller and camera.
  SetItemUseHooks(&AppItemUseHooks::Instance());
  // The tactical screen's HUD.
  ConnectHud();
  if (gameShell) ShowHudOnTacticalScreen(true);
  // Sound: what the sound code asks of the game.
  ConnectAudio();
  // Quests: events, groups, sides, key places and the script host; their key
  // of the options file.
  ConnectQuests();
  LendQuestConfigKeys();
  // The front end: the menus' screens and their hooks.
  ConnectMenus();
}

void DisconnectGame() {
  DisconnectMenus();
  DisconnectQuests();
  DisconnectAudio();
  DisconnectHud();
  SetItemUseHooks(nullptr);
  DisconnectEffects();
  SetConsoleHost(nullptr);
  DisconnectCombatMessages();
  RemoveActionMessageRoutes();
  SetActionHooks(nullptr);
  InstallSceneHooks(false);
  SetSenseHooks(nullptr);
  SetActorHooks(nullptr);
  SetPortraitHooks(nullptr);
  SetUiHooks(nullptr);
  SetMultiPlayerHooks(nullptr);
  DisconnectPockets();
  SetItemGridHooks(nullptr);
  SetItemHooks(nullptr);
  SetObjectServices(nullptr);
  HookSlot<GlassHooks>::Set(nullptr);
  SetModelHooks(nullptr);
  DisconnectWorldServices();
  // A test's own table stays for the test to take away.
  if (&Hooks() == &AppShellHooks::Instance()) SetShellHooks(nullptr);
}
