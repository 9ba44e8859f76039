// What picking up, first aid, mines and camera framing ask of the game: the
// controller's modes and cursor, the camera's flight, the placed explosives,
// the quests' dialogue and the reload from the pockets. The game's one table
// of item-use hooks, installed by ConnectGame.
#pragma once
#include "Monster/actions/ItemUseHooks.h"

class AppItemUseHooks : public ItemUseHooks {
 public:
  static AppItemUseHooks& Instance();
  // The actor's behaviour graph (AppGraphHooks.cpp): its state, its resume
  // mark and its graph commands.
  int ActionGraphState(ZMonster* a) override;
  void ResumeActionGraph(ZMonster* a) override;
  void StopActionGraph(ZMonster* a) override;
  bool RunGraphCommand(ZMonster* a, QueuedAction* head) override;
  // A thrown grenade's danger for the computer's units (AppAiHooks.cpp).
  void AddPointWarning(int side, int kind, float seconds, const Vec3& origin, const Vec3& end) override;
  // A scripted unit's task ended: the AI ticks at the next frame.
  void FinishScriptTask(ZMonster* a) override;

  bool PopControllerMode() override;
  void ContextAction(ZMonster* actor, const ContextActionOrder* order) override;
  // An item the player's actor takes or gets back rides the controller's
  // cursor; without a controller it goes into that actor's hands (at its
  // feet when the hands are full).
  void TakeItemOnCursor(ZMonster* actor, Item* item) override;
  void PickUpGroundItem(ZMonster* actor, WorldObject* object) override;
  void DropDraggedItem() override;
  // The placed explosives and their string models.
  WorldObject* PlaceExplosive(Item* item, ZMonster* owner, const Vec3& point, bool silent) override;
  void DetonatePlaced(WorldObject* mine) override;
  void CreateStringModels(WorldObject* mine) override;
  void ShowStringModels(WorldObject* mine) override;
  void ReleaseStringModels(WorldObject* mine) override;
  void DrawLaserSight(const Vec3& from, const Vec3& to, bool red) override;
  // The walk-up of a talk order ends in the quests' dialogue.
  bool StartTalk(ZMonster* speaker, ZMonster* listener) override;
  // Kind 37: the reload from the pockets.
  void AutoReloadBestClip(ZMonster* actor) override;
  void StartCameraFlight(const Vec3& position, const Vec3& angles, const Vec3& lookAt) override;
  // Kind 32: a squad member's walk out of the level (AppStrategic.cpp).
  bool SquadListsEntry(void* entry) override;
  void MarkEntryLeaving(void* entry) override;
  void EntryLeavesSector(void* entry) override;
};
