// Search and update passes over lists of world objects (a side's actors, a
// level's object lists). The objects are reached through WorldObjectHooks.
#pragma once

class SafeList;
class PtrList;
class WorldObject;
struct Vec3;
struct BoundBox;

struct ObjectList {
  // Music event posted when an enemy comes into view.
  static constexpr int kEnemyEncounteredEvent = 10;

  static int CountAlive(SafeList& list);
  static void UpdateActors(SafeList& list, float dt, float scaledDt);
  // The per-frame pass of one side (sides in index order; side 0 restarts the
  // portrait column).
  static void UpdateSide(SafeList& list, float tickArg, int sideIndex);
  static WorldObject* FindAtPoint(SafeList& list, const Vec3& point);
  static WorldObject* FindAtPoint(const PtrList& list, const Vec3& point);
  static WorldObject* FindOverlapping(SafeList& list, const BoundBox& box, const WorldObject* skip);
  static WorldObject* FindOverlapping(const PtrList& list, const BoundBox& box, const WorldObject* skip);
  static WorldObject* FindIntersecting(const PtrList& list, const WorldObject* object);
  static void ForEachActor(SafeList& list);  // deselects every actor
  static void SelectByHandler(SafeList& list, const void* handler);
  static WorldObject* FindByHandler(SafeList& list, const void* handler);
  static WorldObject* FindByHandler2(const PtrList& list, const void* handler);
  static WorldObject* FindByName(SafeList& list, const char* name);
  static WorldObject* FindById(const PtrList& list, int id);
  // The actor with that GUMID; none for -1.
  static WorldObject* FindByIdSafe(SafeList& list, int id);
  static void SettleAll(SafeList& list);
  static void TickAll(SafeList& list, float arg);
  static void StepAll(SafeList& list, float arg);

  // Column state of the side pass, in design units (for tests).
  static float PortraitX();
  static float PortraitY();
};
