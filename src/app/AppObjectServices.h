// What world objects ask of the game above their library: the clock's time
// scale, the actors (a GUMID, a fall animation still running, order
// planning, what the local side sees, a thrown knife's test), impact sounds
// and the effects that short-lived and armed objects need. The game's one
// table of object services, installed by ConnectGame; the tools that move
// world objects install it too.
#pragma once
#include "objects/ObjectServices.h"

class AppObjectServices : public ObjectServices {
 public:
  static AppObjectServices& Instance();

  float TimeScale() override;
  // The actors.
  bool IsFallAnimationOver(WorldObject* actor) override;
  int ActorGumid(const ZMonster* actor) override;
  bool IsMainSelectedPlanning() override;
  // The server tells everybody where a flying object is (message 43).
  void SendObjectState(WorldObject* object) override;
  int LocalSideSees(const Vec3& point, float range) override;
  bool KnifeMeetsActor(WorldObject* knife, WorldObject* actor) override;
  // Impact sounds.
  bool HasImpactSounds(int collisionClass) override;
  void PlayImpactSound(int collisionClass, int material, const Vec3& at, float nearDist, float farDist) override;
  // The effects of armed and short-lived objects.
  ContactCallback ExplosiveContactCallback() override;
  EffItem* NewTransientEffect(WorldObject* object) override;
  void EndTransientEffect(EffItem* item) override;
  // The ground window.
  void GroundItemGone(GroundItem* ground) override;
  // The save reader's references, filled once every section is read.
  void RegisterPendingRef(int savedId, void** slot, const char* kind) override;
};
