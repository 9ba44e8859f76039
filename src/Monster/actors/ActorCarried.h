// What moves between the actor and the world (ActorItems.cpp): items thrown
// out, dropped from the hands or given by scripts, the throwing knives that
// hit it and stay stuck in it, and the ground items it runs to or suspects.
#pragma once
#include <memory>

#include "core/MathTypes.h"
#include "core/SafeList.h"

class GroundItem;
class Item;
class WorldObject;
class ZMonster;
struct KnifeHitRecord;
struct ItemPlace;
struct LaunchRecord;

class ActorCarried {
 public:
  explicit ActorCarried(ZMonster& actor) : m_Actor(actor) {}
  ActorCarried(const ActorCarried&) = delete;
  ActorCarried& operator=(const ActorCarried&) = delete;

  // Throws an item out (from a matrix, else the box centre; with a launch
  // record, else a random toss). The ground object, or null on a network
  // client and during playback (the caller keeps the item then). `place` is
  // where the item was carried before it was taken out: the peers' copies
  // of the actor throw the item they hold there. A new item (`newItem`: one
  // the actor never carried) goes to the peers whole.
  WorldObject* ThrowItemOut(Item* item, const Matrix4* from, const LaunchRecord* record,
                            const ItemPlace* place = nullptr, bool newItem = false);
  // The world side of a throw (also a received throw message).
  WorldObject* ThrowItemOutAt(Item* item, int objectId, const LaunchRecord& record);
  // The item in hands leaves the inventory and is thrown out from the hand.
  WorldObject* DropItemFromHands(const LaunchRecord* record);
  // A client asks the server; otherwise DropItemFromHands.
  void DropHandsItem();
  // A new item of the named definition forced into the hands (scripts); null
  // for a name no definition has.
  Item* GiveNewItem(const char* itemName);
  // A flying knife meets the actor: true for a hit that does not stick.
  bool TryStickKnife(WorldObject* knife, const Vec3& velocity, KnifeHitRecord& record);
  void ApplyKnifeHit(const KnifeHitRecord& record);
  void StickKnife(WorldObject* knife, const Vec3& point);
  // Every stuck knife follows its bone (the animation step).
  void UpdateKnives();
  // Takes a knife out: its wound bleeds again, the object goes, its item comes back.
  Item* RemoveKnife(WorldObject* knife);
  int KnifeCount() const;
  // The nearest ground item with a burning fuse; the actor is sent to it.
  WorldObject* FindNearestGroundItem();
  void SuspectTrap(WorldObject* tripWire, bool add);
  // The ground object of a carried item by its id; null when none carries it.
  WorldObject* FindItemObjectById(int id);
  // The ground item goes into the hands (or, with the hands full, the first
  // pocket that takes it): false when nothing takes it, and it stays where
  // it lies. An armed explosive keeps its hidden ground object.
  bool TakeGroundItem(GroundItem& ground);

  // ---- state ----
  // Set while a change of the pockets is already told by a message of its
  // own (a take, a throw): the pockets then send no item-moved message, which
  // would reach the other machines before (or instead of) the whole story.
  bool PocketsQuiet = false;
  // The knives stuck in the actor (StuckKnife records).
  std::unique_ptr<PtrList> Knives;

 private:
  ZMonster& m_Actor;
};

// Keeps an actor's pockets quiet (ActorCarried::PocketsQuiet) for a scope.
class QuietPockets {
 public:
  explicit QuietPockets(ActorCarried& carried) : m_Carried(carried), m_Was(carried.PocketsQuiet) {
    carried.PocketsQuiet = true;
  }
  ~QuietPockets() { m_Carried.PocketsQuiet = m_Was; }
  QuietPockets(const QuietPockets&) = delete;
  QuietPockets& operator=(const QuietPockets&) = delete;

 private:
  ActorCarried& m_Carried;
  bool m_Was;
};
