// References by id that a save or a sector block names before the object
// they name is read. Every reader that meets such an id records it here with
// the place to fill; after the last section of a level, and again after the
// whole save, one pass fills them in the order they were recorded.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Where the pass looks each kind up: the running game answers, tests and the
// headless checks answer from their own fixtures. A null answer leaves the
// reference unset.
class PendingLookups {
 public:
  virtual ~PendingLookups() = default;
  // "GroundObjects": the level's ground object, else an item carried by a
  // living or dead actor (or in a queued throw) whose ground object has the id.
  virtual void* GroundObject(int id) = 0;
  // "GrenadeID": the ground object of the grenade item that records it; the
  // object's item becomes that item. Null when no grenade records it.
  virtual void* CarriedGrenade(int id) = 0;
  // "Side %i": the actor with the GUMID in that side's list (the index was
  // checked against SideCount), else among the sector's dead actors.
  virtual int SideCount() = 0;
  virtual void* ActorInSide(int side, int gumid) = 0;
  virtual void* DeadActor(int gumid) = 0;
  // "Monster", "MonsterGUMID": the actor, dead included.
  virtual void* Actor(int gumid) = 0;
  // "EffItem": the running effect item with the GEIID, then the suspended one.
  virtual void* EffectItem(int geiid) = 0;
  // "MineID": the level's mine with the object id.
  virtual void* Mine(int id) = 0;
  // "TeamMonster": the actor of the character entry whose actor has the name.
  virtual void* TeamMember(const std::string& name) = 0;
  // The team slot (the reference's id) takes that actor (null: none found).
  virtual void SetTeamSlot(int slot, void* actor) = 0;
  // "Animation": the actor's animation object for the motion, its use count raised.
  virtual void* Animation(int gumid, const std::string& motion) = 0;
  // "UpdateAnimation": the actor puts back its motion controller and bounds.
  virtual void UpdateAnimation(int gumid) = 0;
  // "SetObjectData": the item's ground object (its grenade state names it)
  // takes the item as its own.
  virtual void SetObjectData(void* item) = 0;
  // Behaviour-graph kinds: the node with the id in the executor's main graph,
  // else its second; `inner` also accepts the inner node of kinds 1 to 4.
  virtual void* GraphNode(void* executor, int id, bool inner) = 0;
  // "SectorOwner": the strategic side with that number owns the sector record.
  virtual void SetSectorOwner(void* sectorRecord, int side) = 0;
};

struct PendingRef {
  int id = 0;
  void** slot = nullptr;
  std::string kind;
  void* context = nullptr;  // a graph executor, an item or a sector record
  std::string name;         // "TeamMonster" and "Animation"
};

class PendingRefList {
 public:
  void Add(int id, void** slot, std::string_view kind, void* context = nullptr, std::string_view name = {});
  // Resolves and drops every reference in the order recorded; with
  // deferSectorOwner, "SectorOwner" references stay for the pass at the end
  // of the whole load. Returns how many were resolved to something.
  std::size_t Resolve(PendingLookups& lookups, bool deferSectorOwner);
  // Drops every reference unresolved.
  void Clear() { refs_.clear(); }
  std::size_t Size() const { return refs_.size(); }
  bool Empty() const { return refs_.empty(); }
  const std::vector<PendingRef>& Refs() const { return refs_; }

 private:
  std::vector<PendingRef> refs_;
};

// Resolves one reference; false when it named nothing or its kind is unknown.
bool ResolvePendingRef(const PendingRef& ref, PendingLookups& lookups);
// "Side 3" -> 3; -1 for anything else (the index must be a plain decimal).
int PendingSideIndex(std::string_view kind);

// The one list the game's readers record into while a load runs.
PendingRefList& ThePendingRefs();

// What the passes resolved since the tally was last cleared (a check of a
// save clears it before the load and reads it after).
struct PendingTally {
  std::size_t resolved = 0, unresolved = 0;
};
PendingTally& ThePendingTally();

// A load in progress: the list is empty when it starts and when it ends,
// whatever the load did in between.
class PendingLoadScope {
 public:
  PendingLoadScope();
  ~PendingLoadScope();
  PendingLoadScope(const PendingLoadScope&) = delete;
  PendingLoadScope& operator=(const PendingLoadScope&) = delete;
};
