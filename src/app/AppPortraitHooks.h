// What the HUD's portrait buttons read of the actors.
#pragma once
#include "ui/LinkButton.h"

class AppPortraitHooks : public PortraitHooks {
 public:
  static AppPortraitHooks& Instance();

  // The actor's entry of the character list (AppStrategic.cpp).
  void* RosterRecord(WorldObject* actor) override;
  int SideIndex(WorldObject* actor) override;
  bool IsSelected(WorldObject* actor) override;
  // The normal face, or the selected one.
  Texture* Face(WorldObject* actor, bool selected) override;
  bool IsDead(WorldObject* actor) override;
  bool IsIncapacitated(WorldObject* actor) override;
  float PH(WorldObject* actor) override;
  const char* Name(WorldObject* actor) override;
  int Id(WorldObject* actor) override;
  void DrawHealthBar(WorldObject* actor, float x, float y, float fx, float fy) override;
  bool Position(WorldObject* actor, Vec3* out) override;
  bool HasLineOfFire(WorldObject* from, WorldObject* to) override;
  bool CanSee(WorldObject* from, WorldObject* to) override;
  bool KnowsOf(int side, WorldObject* actor) override;
  WorldObject* SeenBy(int side, WorldObject* enemy) override;
  // The actor's action queue (AppHudHooks.cpp).
  Queue QueueOf(WorldObject* actor) override;
  // Orders planned in hard pause, and the frame's idle check (AppHudHooks.cpp).
  int PendingActions(WorldObject* actor) override;
  bool IsMarkedIdle(WorldObject* actor) override;
  // The automatic camera's icons beside the portrait (AppAutoCamera.cpp).
  void DrawEventIcons(WorldObject* actor, int x, int y) override;
  bool EventIconAt(WorldObject* actor, int x, int y) override;
  // The actor the controller's mode is about: a hostile one's distance on
  // his portrait shows it (AppHudHooks.cpp).
  WorldObject* CurrentTarget() override;
  int TargetHighlight() override;
};
