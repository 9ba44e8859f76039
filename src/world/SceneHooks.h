// What the frame's scene asks of the subsystems above the world scene: the
// actors (whose floor the cut-away follows, which are drawn as silhouettes,
// who stands in a sector zone), the game type, and the network game and the
// recorder, which draw zones their own way. The application installs its
// table at start-up; tests install their own.
#pragma once
#include <vector>

#include "core/HookTable.h"
#include "core/MathTypes.h"

class ModelActor;
class SceneModel;

// What the scene reads of one actor.
struct SceneActorFacts {
  Vec3 position;
  // The floor its floor search last found: complex (-1 none), level, building.
  int complex = -1, level = -1, building = 0;
  bool alive = false;
  bool highlighted = false;  // picked a moment ago
  bool playerSide = false;   // on the player's side
  bool hostileBot = false;   // on a computer side hostile to the player's
  SceneModel* secondModel = nullptr;
  // Where the camera looks for it: half way up its box, its head, and when
  // asked for more, its right hand and one more bone.
  Vec3 points[4];
  int pointCount = 0;
};

class SceneHooks : public HookTable {
 public:
  SceneHooks() : HookTable("SceneHooks") {}

  // ---- actors ----
  SQ_HOOK_R(Actors, ModelActor*, MainSelectedActor, (), nullptr)
  // Every actor of the player's side and every hostile actor the player's
  // side sees, except one (the viewer), reads the floor under it again.
  SQ_HOOK(Actors, RefreshFloors, (ModelActor*))
  // False for no actor. With refreshFloor its floor is read again first;
  // with morePoints its right hand and one more bone join the points.
  SQ_HOOK_R(Actors, bool, ActorFacts,
            (ModelActor*, bool /*refreshFloor*/, bool /*morePoints*/, SceneActorFacts* /*out*/), false)
  // Where the living actors of the player's side stand.
  SQ_HOOK(Actors, PlayerActorPositions, (std::vector<Vec3>*))

  // ---- the network game and the recorder ----
  // A network game shows its own zones instead of the sector's.
  SQ_HOOK(Network, DrawNetworkZones, ())
  // A recording plays or is paused: no zones are drawn.
  SQ_HOOK_R(Recorder, bool, RecorderPlaying, (), false)

  // ---- the sound ----
  // Where an unseen enemy was heard: markers drawn after the opaque objects.
  SQ_HOOK(Audio, DrawSoundMarkers, ())
};

inline SceneHooks& SceneNeighbours() { return HookSlot<SceneHooks>::Get(); }
