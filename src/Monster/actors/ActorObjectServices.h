// What world objects ask of the actors: a GUMID, whether a fall animation
// still runs, whether the main selected actor plans orders, what the local
// side sees of a point, and whether a thrown knife sticks in an actor. The
// game and the tools install it (the shell adds the clock's time scale).
#pragma once
#include "Monster/objects/ObjectServices.h"

class ActorObjectServices : public ObjectServices {
 public:
  bool IsFallAnimationOver(WorldObject* actor) override;
  int ActorGumid(const ZMonster* actor) override;
  bool IsMainSelectedPlanning() override;
  int LocalSideSees(const Vec3& point, float range) override;
  bool KnifeMeetsActor(WorldObject* knife, WorldObject* actor) override;
};
