// What the core lists need of world objects and actors, and of the screens
// around them, before those subsystems exist. The actor subsystem (and the
// interface and HUD layers) install their functions at start-up; until then
// every hook is an empty default. Values of world-object lists are stored as
// WorldObject* (an actor as its WorldObject base).
#pragma once

class WorldObject;
class SafeList;
struct Vec3;

struct WorldObjectHooks {
  // World objects (actors included).
  void (*destroy)(WorldObject*);  // virtual destructor
  void (*tick)(WorldObject*, float arg);
  void (*step)(WorldObject*, float arg);
  bool (*isVisible)(const WorldObject*);
  int (*id)(const WorldObject*);  // the object's id
  // The object's box in world coordinates; false when it has none.
  bool (*bounds)(const WorldObject*, Vec3& min, Vec3& max);
  // The handler (second entry) of the object's controller record, or null.
  const void* (*handler)(const WorldObject*);
  // Physics on and not yet at rest.
  bool (*needsSettling)(const WorldObject*);
  void (*settle)(WorldObject*);  // runs its physics until it settles
  // Destroys the list's objects flagged removed (the end of the frame).
  void (*purge)(SafeList&);

  // Actors (answers for other objects: not an actor, not out, not dead).
  bool (*isActor)(const WorldObject*);
  bool (*isIncapacitated)(const WorldObject*);  // knocked out or too weak
  bool (*isDead)(const WorldObject*);
  int (*gumid)(const WorldObject*);
  const char* (*name)(const WorldObject*);                 // null when it has none
  void (*update)(WorldObject*, float dt, float scaledDt);  // per-frame step
  void (*updateTransform)(WorldObject*);                   // world matrix from position and angles
  void (*select)(WorldObject*, bool);
  void (*deselect)(WorldObject*);

  // The side pass's neighbours: the open screen, the side table, music and portraits.
  int (*currentScreen)();
  int (*localSideIndex)();
  bool (*isHostileToLocalSide)(int sideIndex);  // attitude 1
  bool (*anyActorSelected)();
  void (*postMusicEvent)(int event);
  float (*scaleX)();
  float (*scaleY)();
  void (*hidePortrait)(WorldObject*);                  // when it has one
  void (*drawPortrait)(WorldObject*);                  // the local side's own button
  void (*showPortraitAt)(WorldObject*, float, float);  // created when missing, placed, shown and drawn

  // After SafeList::Remove (the HUD rebuilds its portrait bar when the list
  // is the local side's).
  void (*listRemoved)(SafeList&);

  static WorldObjectHooks& Get();
  // Back to the empty defaults.
  static void Reset();
};
