// The running game's answers to the save reader's pending references: where
// each kind of id is looked up once every section is read.
#pragma once
#include "save/PendingRefs.h"

class SafeList;

class GamePendingLookups : public PendingLookups {
 public:
  void* GroundObject(int id) override;
  void* CarriedGrenade(int id) override;
  int SideCount() override;
  void* ActorInSide(int side, int gumid) override;
  void* DeadActor(int gumid) override;
  void* Actor(int gumid) override;
  void* EffectItem(int geiid) override;
  void* Mine(int id) override;
  void* TeamMember(const std::string& name) override;
  void SetTeamSlot(int slot, void* actor) override;
  void* Animation(int gumid, const std::string& motion) override;
  void UpdateAnimation(int gumid) override;
  void SetObjectData(void* item) override;
  void* GraphNode(void* executor, int id, bool inner) override;
  void SetSectorOwner(void* sectorRecord, int side) override;
};

// The pass over the game's list (level or whole load): resolves, then drops
// the ground-list slots of grenades found nowhere.
void ResolveGamePendingRefs(bool deferSectorOwner);
// Removes the empty slots a "GrenadeID" left in a ground-object list.
int DropEmptyGroundSlots(SafeList& list);
