// Noise: a noisy actor is heard by the computer sides (their AI plans) and
// by the player's own mercenaries, who mark where an unseen enemy was heard.
// The markers turn in place for 3 seconds, or until the enemy is seen.
#pragma once
#include <vector>

#include "core/MathTypes.h"

class WorldObject;
class ZMonster;

struct HeardMarker {
  Vec3 position;
  Matrix4 world;  // turned about the vertical by the angle, at the position
  float timeLeft = 3;
  float angle = 0;
  int actor = -1;  // GUMID of the noisy actor
  void Rotate(float delta);
};

// Whether a member at `distance` hears a noise of `range` (the noise radius
// times its hearing): surely within half the range, then with a chance
// falling to 0 at the range; `draw` is a random number in [0,1).
bool HearsNoise(float distance, float range, float draw);

// The markers of the level, newest first.
const std::vector<HeardMarker>& HeardMarkers();
// Every frame: the markers age by game time, turn by real time, and go when
// their time ran out or their actor is shown.
void StepHeardMarkers(float gameDt, float realDt);
void ClearHeardMarkers();
// A new marker of the actor at the head of the list (a noise heard, or an
// enemy nobody has seen for long).
void AddHeardMarker(const ZMonster& actor);
// The actor leaves the level: its markers go.
void DropHeardMarkers(const ZMonster& actor);
// Draws every marker in the world pass after the opaque objects: an amber
// double cone over the spot, turning with its marker (mesh made here).
void DrawHeardMarkers();
