// Order markers: what an actor of the squad is about to do, shown in the
// world. Footprints along its planned walk, a mark where the walk ends, an
// arrow where it will turn, and one sign over its head (aiming, firing,
// reloading, changing pose, waiting, stunned). Worked out as a list first
// (tests and tools read it) and then queued as world quads.
#pragma once
#include <vector>

#include "core/MathTypes.h"

class ZMonster;
class Texture;
struct QueuedAction;

enum MarkerPicture : int {
  mpPath,
  mpEndPath,
  mpTurnArrow,
  mpTarget,
  mpWait,
  mpSnapAim,
  mpRoughAim,
  mpAim,
  mpAimOpt,
  mpFires,
  mpReload,
  mpPickup,
  mpStand,
  mpSit,
  mpShock,
  kMarkerPictureCount
};
// The picture's name under "bmp\NewController\" (no extension).
const char* MarkerPictureName(int picture);

struct OrderMarker {
  enum Shape { kGround, kTurned, kHead };
  int picture = mpPath;
  Shape shape = kGround;
  Vec3 position;
  // kGround: the leg's direction (the picture's up); kTurned: the angles.
  Vec3 direction;
  // kHead: the camera-distance scale.
  float scale = 1;
};

// What the queue's state shows. `playback`: nothing but the walk is shown;
// `signs`: the head signs (all but the stun sign) are on.
struct MarkerView {
  bool playback = false;
  bool signs = false;
  float cameraDistance = 20;
};
void CollectOrderMarkers(ZMonster& actor, const MarkerView& view, std::vector<OrderMarker>& out);

// From the node to the end of the list: no walking step follows; no shot.
bool HasNoMoveAfter(const QueuedAction* node);
bool HasNoShotAfter(const QueuedAction* node);

// The head signs' switch (off at start; the stun sign shows regardless).
bool ActionSignsShown();
void ShowActionSigns(bool on);
// Whether markers are drawn at all (on by default).
bool OrderMarkersShown();
void ShowOrderMarkers(bool on);

// Queues the actor's markers for this frame's world quads: living actors of
// the local side and, in multiplayer, of its allies.
void DrawOrderMarkers(ZMonster& actor);
// The picture, loaded once (null when missing: logged once).
Texture* MarkerTexture(int picture);
