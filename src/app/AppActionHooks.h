// What the actions and the actor code ask of the game above their library:
// the explosives they arm and watch, the HUD's last phrase, the body skin of
// the worn vest, interface sounds, the automatic camera. The game's one
// table of action hooks, installed by ConnectGame; its entries are defined
// with the subsystem they reach (the file named at each group).
#pragma once
#include "Monster/actions/ActionHooks.h"

class AppActionHooks : public ActionHooks {
 public:
  static AppActionHooks& Instance();
  // The tactical AI (AppAiHooks.cpp): the graph of the group's plan, the
  // actor's danger channel, its role in the group.
  NavGraph* GetGroupPlanArea(const ZMonster* a) override;
  // The actor's role in its group (0 without a group or unit record).
  int GroupUnitValue(const ZMonster* a) override;
  void AddGlobalWarning(int kind, int side, const Vec3& at, const Vec3& point, const Vec3& destination,
                        float seconds) override;
  // The behaviour graph (AppGraphHooks.cpp): an event of the dispatcher,
  // offered at the actor's next tick.
  int BehaviourEvent(ZMonster* a, int kind) override;

  // The explosives (AppExplosiveHooks.cpp): a thrown one armed, the watchers
  // of a placed one and its per-frame test.
  void ArmExplosive(Item* item, ZMonster* owner) override;
  void TripWireAddWatched(WorldObject* wire, ZMonster* actor, int side) override;
  void TripWireNotice(WorldObject* wire, ZMonster* actor) override;
  void TripWireRemoveWatched(WorldObject* wire, ZMonster* actor) override;
  void TripWireTest(WorldObject* trap, float dt) override;

  // The HUD's last phrase (a provoked bystander's curse).
  void ShowLastPhrase(ZMonster* actor, const char* text, float seconds) override;
  // The body skin for the worn armour and vest (ActorVest.cpp).
  int VestVariant(const ZMonster* actor) override;
  // The worn equipment a body model's part asks for (ActorVest.cpp).
  bool TestAnimCondition(const ZMonster* actor, int kind, int index) override;
  // The interface sounds the actions raise (a newly seen enemy).
  void PlayUi(const char* sound) override;
  // A sound of one of the event lists, drawn by weight (AppAudio.cpp).
  const char* PickEventSound(int list) override;
  // The automatic camera's flags, queue and posts (AppAutoCamera.cpp).
  int AutoCameraFlags(int event) override;
  void AutoCameraQueueEvent(float delay, float wait, int event, ZMonster* actor, ZMonster* other, float duration,
                            const Vec3* pos) override;
  bool AutoCameraHasEvent(int event, const ZMonster* watcher) override;
  // The scripts' hit rule (AppQuestHooks.cpp).
  int ScriptHitRule() override;
  // The controller's lock (AppControllerHooks.cpp).
  bool ControllerInputLocked() override;
};
