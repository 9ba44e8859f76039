// The explosives in the running game: the actions arm what they throw, the
// items end their fuse effects and name them in saves, the actors read the
// blast figures of a weapon. Installed over the plain tables by
// ConnectEffects.
#pragma once
#include "Monster/actions/GameActionHooks.h"
#include "app/AppItemHooks.h"

class AppExplosiveActionHooks : public GameActionHooks {
 public:
  static AppExplosiveActionHooks& Instance();
  void ArmExplosive(Item* item, ZMonster* owner) override;
  // The watchers of a placed explosive.
  void TripWireAddWatched(WorldObject* wire, ZMonster* actor, int side) override;
  void TripWireNotice(WorldObject* wire, ZMonster* actor) override;
  void TripWireRemoveWatched(WorldObject* wire, ZMonster* actor) override;
  // The per-frame test of a placed explosive.
  void TripWireTest(WorldObject* trap, float dt) override;
  // The actions' only table above the plain one, so the HUD's last phrase
  // (a provoked bystander's curse) is filled here too.
  void ShowLastPhrase(ZMonster* actor, const char* text, float seconds) override;
  // The body skin for the worn armour and vest (app/ActorVest.cpp).
  int VestVariant(const ZMonster* actor) override;
  // The interface sounds the actions raise (a newly seen enemy).
  void PlayUi(const char* sound) override;
};

class AppExplosiveItemHooks : public AppItemHooks {
 public:
  static AppExplosiveItemHooks& Instance();
  // Marks the effect done: the manager ends it after its walk.
  void EndEffect(void* effect) override;
  // The effect's GEIID, -1 for none.
  int EffectId(const void* effect) override;
  // A loaded mine goes back into the world keeping its loaded fuse.
  WorldObject* PlaceExplosive(Item* item, const Vec3* position) override;
  // A fresh explosive state: the trap test forgets what it kept of the last
  // state at its place.
  void RegisterReleasedExplosive(Item* mine) override;
};

void ConnectExplosives();
void DisconnectExplosives();
