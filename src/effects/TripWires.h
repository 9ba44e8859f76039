// What a placed explosive knows of the actors that may find it: the watchers
// (who is looking for it, how long each needs to notice it, who has), the
// time an actor needs to notice it, and the arm ring of a radius mine on the
// ground.
#pragma once
#include <vector>

#include "core/MathTypes.h"

struct MineData;
struct MineInfo;
struct MineSeen;
class WorldObject;
class ZMonster;

// Never noticed.
inline constexpr float kNeverNoticed = 1000000.0f;

// The terms the notice time works from.
struct NoticeInputs {
  int aimKind = 0;         // 2 rough, 3 aimed, 4 through an optic, others
  float perception = 0;    // the actor's eyesight, 0..100
  bool hasOptic = false;   // aim kind 4 with a scope on the weapon
  bool wideOptic = false;  // a collimator (or an optic flagged so)
  float opticAngle = 0;    // degrees
  float opticLight = 0;    // how much the optic's view darkens with the light
  float light = 1;         // at the explosive, 0..1
  bool lit = false;        // the actor carries a light that is on
  float distance = 0;      // to the explosive
  float angle = 0;         // between the actor's view and the explosive, radians
  int explosiveKind = 0;   // 0 point, 1 radius, 2 trip wire, 3 other
  float camouflage = 0;    // the placer's sapper skill at placing, 0..100
  float ownFactor = 1;
};
// Every term of the reckoning, for the tools: p the perception share, g the
// optic's light factor, the kind's range factor and base, the camouflage's
// multiplier (2 - camouflage / 100); `why` says where it stopped.
enum NoticeEnd : int { neTimed, neOutsideView, neLitAtOnce, neBeyondRange };
struct NoticeTerms {
  float p = 0, g = 0;
  float halfAngle = 0, innerAngle = 0, range = 0, effectiveRange = 0;
  float kindFactor = 1, base = 0, camouflage = 2;
  float m = 0, o = 0, v = 0, a = 0;
  float time = kNeverNoticed;
  int why = neTimed;
};
NoticeTerms ComputeNoticeTime(const NoticeInputs& in);
// The actor's seconds to notice the placed explosive (kNeverNoticed when it
// cannot).
float NoticeTime(const MineData& state, const MineInfo& def, ZMonster* actor);

// The watchers of a placed explosive (each names its actor by GUMID).
namespace TripWire {
void AddWatched(std::vector<MineSeen>& list, const MineData& state, const MineInfo& def, ZMonster* actor);
void RemoveWatched(std::vector<MineSeen>& list, const ZMonster* actor);
// The actor noticed it: its own watcher is marked seen, the others of its
// side go (one of a side is enough); other sides' stay.
void MarkNoticed(std::vector<MineSeen>& list, const ZMonster* actor);
MineSeen* FindWatcher(std::vector<MineSeen>& list, const ZMonster* actor);
MineSeen* FindWatcherForSide(std::vector<MineSeen>& list, const ZMonster* actor);
// One of the side has seen it.
bool SeenBySide(const std::vector<MineSeen>& list, int side);
}  // namespace TripWire

// The ground point under `point` raised by `lift` (the point itself when
// nothing is below).
Vec3 GroundPointBelow(const Vec3& point, float lift);
// Whether the explosive at `at` can be reached from the ground at `point`,
// or from eye height there; `point` becomes the ground point when so.
bool HasFreeLine(const Vec3& at, Vec3& point);
// A radius mine's ring: the ground points round it at its arm radius that
// have a free line to it.
std::vector<Vec3> BuildArmRing(const Vec3& at, float radius);
