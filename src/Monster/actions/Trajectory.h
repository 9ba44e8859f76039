// Throw and launch flights: plain ballistic arcs under 9.81 (times a
// gravity factor for launchers), solved and traced against whatever segment
// query the caller hands in, so the same code serves the game, the tool and
// the tests. Nothing here knows actors or items.
#pragma once
#include <cstdint>

#include "core/MathTypes.h"

inline constexpr float kArcGravity = 9.81f;
// Scan and bisection limits of the angle search.
inline constexpr float kLowArcLimit = 1.0367256f;   // 59.4 degrees
inline constexpr float kHighArcLimit = 1.3194689f;  // 75.6 degrees
inline constexpr float kArcScanStep = 0.2617994f;   // 15 degrees
inline constexpr float kNoApexWanted = 1000000.0f;
// The apex height above the hand a player's throw takes when none is given.
inline constexpr float kDefaultApex = 0.3f;
// The apex a player's throw aims for: the wanted one, or the default when
// none (or nonsense) is given.
inline float ThrowApexOrDefault(float wanted) { return wanted >= 0 && wanted < kNoApexWanted ? wanted : kDefaultApex; }

// The level as a flight sees it: the first hit on a segment.
class ArcQuery {
 public:
  virtual ~ArcQuery() = default;
  // True with the hit point when something lies on a..b.
  bool Hit(const Vec3& a, const Vec3& b, Vec3& at) {
    ++tests;
    return TestSegment(a, b, at);
  }
  std::int64_t tests = 0;

 protected:
  virtual bool TestSegment(const Vec3& a, const Vec3& b, Vec3& at) = 0;
};

// An empty world: no segment hits anything.
class OpenAirQuery : public ArcQuery {
 protected:
  bool TestSegment(const Vec3&, const Vec3&, Vec3&) override { return false; }
};

// A horizontal floor at height y (a plane of infinite extent).
class PlaneQuery : public ArcQuery {
 public:
  explicit PlaneQuery(float y) : y_(y) {}

 protected:
  bool TestSegment(const Vec3& a, const Vec3& b, Vec3& at) override;

 private:
  float y_;
};

// The current collision world of the game, with the flight's mask.
class LevelArcQuery : public ArcQuery {
 protected:
  bool TestSegment(const Vec3& a, const Vec3& b, Vec3& at) override;
};

// Speed that carries a flight at `angle` over horizontal distance x to a
// height difference h; -1 when no speed does.
float LaunchSpeedForAngle(float angle, float x, float h);
// Horizontal range at `angle` and speed v where the flight passes height h,
// on the falling (+1) or rising (-1) branch; -1 when it never gets there.
float RangeForLaunch(float angle, float v, float h, int branch, float k);
// The angle that reaches x (low or high arc) in `angle`, the angle of the
// greatest range in `bestAngle`, the branch used; returns the greatest
// range seen, -1 when the speed cannot even climb to h.
float FindLaunchAngle(float v, float h, float x, float& angle, float& bestAngle, int& branch, float k, bool high);
// point = origin + f (point - origin).
void PullPointToward(const Vec3& origin, Vec3& point, float f);
// Tests the arc as two chords over a middle point; a hit replaces `hit`.
bool ArcHitsLevel(ArcQuery& q, float speed, float angle, const Vec3& start, const Vec3& target, Vec3& hit, float k);
// Steps a flight in 0.05 s: landing mode stops where it comes down through
// landingY (100 s limit), obstacle mode at the first chord that hits
// (10 s limit). The time, or -1 past the limit.
float TraceArc(ArcQuery& q, const Vec3& start, const Vec3& velocity, float landingY, bool findLanding, Vec3& out);
float TraceArcToObstacle(ArcQuery& q, const Vec3& start, const Vec3& velocity, Vec3& out);

// The unit horizontal direction from a to b; `heading`'s (or +z) when the
// two lie on one vertical.
Vec3 HorizontalDirection(const Vec3& a, const Vec3& b, const Vec3& heading);
// The direction with its vertical part set to tan(angle), normalised, times speed.
Vec3 VelocityAlong(const Vec3& horizontalDir, float angle, float speed);

// Top throw speed for a mass (weight units) and the thrower's strength speed.
float ThrowTopSpeed(float strengthSpeed, float weight);

// What the player's throw cursor asks and gets back.
struct ThrowRange {
  Vec3 apex;                         // out: relative to the release height
  float wantedApex = kNoApexWanted;  // in
};

struct ArcSolution {
  Vec3 velocity;
  float angle = 0;
  float speed = 0;  // the chosen speed (a throw) or v (a launch)
  Vec3 target;      // where the flight was aimed, after pulls and hits
  int branch = 1;
};

// A throw from `release` at `target` with at most `topSpeed`: with a range
// record the player's apex rules, without it the bot's clear-arc search.
// False for a speed of 0 or less or a point that is not finite.
bool SolveThrow(ArcQuery& q, const Vec3& release, const Vec3& target, const Vec3& heading, float topSpeed,
                ThrowRange* range, ArcSolution& out);
// A launch at speed v under gravity factor k (high arc for a snap shot).
// out.target is the target pulled to the reach and cut by the level.
bool SolveLaunch(ArcQuery& q, const Vec3& release, const Vec3& target, const Vec3& heading, float v, float k, bool high,
                 ArcSolution& out);

// A launcher's scatter: the spread fraction for the heavy-weapons skill and
// the cursor's aiming type (1 snap, 2 rough, else aimed), with the share of
// the aim time that type takes.
float LaunchSpread(int heavyWeapons, int aimKind, float* aimTimeFactor);
// The unit direction of a turn by 2 pi r1 about the vertical, then by
// 2 pi r2 about the side axis.
Vec3 ScatterDirection(float r1, float r2);
// A grenade's scatter (skill THR; 0 for a bot side's thrower).
float ThrowSpread(int throwing, bool botSide);
