#include "Monster/actions/Trajectory.h"

#include <cmath>
#include <limits>

#include "collision/CollisionWorld.h"
#include "core/Maths.h"

namespace {

constexpr float kHalfG = 4.905f;
constexpr float kTwoG = 19.62f;
constexpr float kRadians45 = 0.7853982f;
constexpr float kRadians72 = 1.2566371f;
constexpr float kTraceStep = 0.05f;
// The mask and mode of the level a flight meets.
constexpr std::uint32_t kArcFlags = 0x1049F;
constexpr std::uint32_t kArcMode = 2;
// A bot's arc that first touches the level this near the target (horizontally)
// has reached it: a target on the floor is always "hit" by its own arc.
constexpr float kReachedTarget = 0.3f;

float HorizontalDistance(const Vec3& a, const Vec3& b) { return std::hypot(b.x - a.x, b.z - a.z); }

Vec3 PointAt(const Vec3& start, const Vec3& v, float t, float k) {
  return {start.x + v.x * t, start.y + v.y * t - kHalfG * k * t * t, start.z + v.z * t};
}

// A whole step past the top of a flight under plain gravity.
bool IsFalling(const Vec3& v, float t) { return kArcGravity * (t - kTraceStep) > v.y; }

// A bound well above the float error of PointAt's height at time t.
float RoundingSlack(const Vec3& start, const Vec3& v, float t) {
  return 1e-4f * (1 + std::fabs(start.y) + std::fabs(v.y) * t + kHalfG * t * t);
}

}  // namespace

bool PlaneQuery::TestSegment(const Vec3& a, const Vec3& b, Vec3& at) {
  const float da = a.y - y_, db = b.y - y_;
  if ((da > 0 && db > 0) || (da < 0 && db < 0)) return false;
  const float denom = da - db;
  const float t = std::fabs(denom) < 1e-12f ? 0.0f : da / denom;
  at = a + (b - a) * t;
  return true;
}

bool LevelArcQuery::TestSegment(const Vec3& a, const Vec3& b, Vec3& at) {
  CollisionWorld* w = CurrentCollisionWorld();
  if (!w || !w->HasCollision()) return false;
  Vec3 from = a, to = b;
  SegmentHit hit;
  if (!w->TestSegment(from, to, kArcFlags, kArcMode, hit) || hit.m_T >= 1.0f) return false;
  at = hit.m_Point;
  return true;
}

float LaunchSpeedForAngle(float angle, float x, float h) {
  if (!(x > 0)) return -1;
  const float c = (h - x * std::tan(angle)) / (x * x);
  if (!(c < 0)) return -1;
  const float s = std::sqrt(-kHalfG / c) / std::cos(angle);
  return std::isfinite(s) ? s : -1;
}

float RangeForLaunch(float angle, float v, float h, int branch, float k) {
  const float sn = std::sin(angle);
  const float d = v * v * sn * sn - kTwoG * h * k;
  if (d < 0 || !(k > 0)) return -1;
  const float r = v * std::cos(angle) * (v * sn + float(branch) * std::sqrt(d)) / (kArcGravity * k);
  return std::isfinite(r) ? r : -1;
}

float FindLaunchAngle(float v, float h, float x, float& angle, float& bestAngle, int& branch, float k, bool high) {
  branch = 1;
  angle = bestAngle = kRadians45;
  if (!(v > 0) || !(k > 0) || !std::isfinite(h) || !std::isfinite(x) || v * v < 2 * kArcGravity * k * h) return -1;
  auto range = [&](float a, int s) { return RangeForLaunch(a, v, h, s, k); };

  // Scan in 15-degree steps for the first angle that reaches x.
  float greatest = -1, found = 0;
  bool reached = false;
  const int steps = high ? 3 : 8;
  for (int i = 0; i < steps; ++i) {
    const float a = high ? kHighArcLimit - kArcScanStep * float(i) : -kLowArcLimit + kArcScanStep * float(i);
    const float r = range(a, 1);
    if (r > greatest) {
      greatest = r;
      bestAngle = a;
    }
    if (r >= x) {
      found = a;
      reached = true;
      break;
    }
  }
  if (!reached) {
    angle = bestAngle;
    return greatest;
  }

  float closest = found, closestError = std::fabs(range(found, 1) - x);
  float lo, hi, tolerance;
  bool rising;  // the range grows with the angle between lo and hi
  if (high) {
    lo = found;
    hi = kHighArcLimit;
    rising = false;
    tolerance = 0.001f;
  } else {
    tolerance = 1e-8f;
    float r0 = 0;
    if (h >= 0) {
      const float s0 = std::sqrt(kTwoG * k * h) / v;
      if (s0 >= std::sin(kLowArcLimit)) {
        angle = kLowArcLimit;
        return greatest;
      }
      lo = std::asin(s0);
      // Beyond the range at the lowest angle that still climbs to h the
      // flight meets h on its way down; short of it, on its way up.
      // (D is 0 there: the range is taken without the root, which rounding
      // could make negative.)
      r0 = v * std::cos(lo) * v * s0 / (kArcGravity * k);
      branch = x > r0 ? 1 : -1;
    } else {
      lo = -kLowArcLimit;
    }
    hi = branch == 1 ? found : kLowArcLimit;
    rising = branch == 1;
    if (branch == -1) {
      closest = lo;
      closestError = std::fabs(r0 - x);
    }
  }
  for (int i = 0; i < 400 && hi - lo >= tolerance && closestError >= 0.1f; ++i) {
    const float mid = 0.5f * (lo + hi);
    const float r = range(mid, branch);
    const float e = std::fabs(r - x);
    if (r >= 0 && e < closestError) {
      closestError = e;
      closest = mid;
    }
    if ((r < x) == rising) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  angle = closest;
  return greatest;
}

void PullPointToward(const Vec3& origin, Vec3& point, float f) { point = origin + (point - origin) * f; }

Vec3 HorizontalDirection(const Vec3& a, const Vec3& b, const Vec3& heading) {
  float dx = b.x - a.x, dz = b.z - a.z;
  float len = std::hypot(dx, dz);
  if (!(len > 1e-6f) || !std::isfinite(len)) {
    dx = heading.x;
    dz = heading.z;
    len = std::hypot(dx, dz);
    if (!(len > 1e-6f) || !std::isfinite(len)) return {0, 0, 1};
  }
  return {dx / len, 0, dz / len};
}

Vec3 VelocityAlong(const Vec3& dir, float angle, float speed) {
  Vec3 v{dir.x, std::tan(angle), dir.z};
  const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!(len > 0) || !std::isfinite(len)) return {dir.x * speed, 0, dir.z * speed};
  return v * (speed / len);
}

bool ArcHitsLevel(ArcQuery& q, float speed, float angle, const Vec3& start, const Vec3& target, Vec3& hit, float k) {
  const float x = HorizontalDistance(start, target);
  if (!(speed > 0) || !(x > 0)) return false;
  const Vec3 dir = HorizontalDirection(start, target, {0, 0, 1});
  const float t = x / (2 * speed);
  const Vec3 v{dir.x * speed, speed * std::sin(angle), dir.z * speed};
  const Vec3 middle = PointAt(start, v, t, k);
  return q.Hit(start, middle, hit) || q.Hit(middle, target, hit);
}

float TraceArc(ArcQuery& q, const Vec3& start, const Vec3& v, float landingY, bool findLanding, Vec3& out) {
  const int steps = findLanding ? 2000 : 200;  // 100 s, 10 s
  Vec3 prev = start;
  for (int i = 1; i <= steps; ++i) {
    const float t = kTraceStep * float(i);
    const Vec3 p = PointAt(start, v, t, 1);
    if (findLanding) {
      if (p.y <= landingY && prev.y > landingY) {
        const float f = (prev.y - landingY) / (prev.y - p.y);
        out = prev + (p - prev) * f;
        return t - kTraceStep * (1 - f);
      }
      // Past the top and clearly below the landing height, the flight only
      // falls further: a flight that never climbs to it ends here, not after
      // 2,000 steps. The slack is far above the rounding of p.y.
      if (IsFalling(v, t) && p.y < landingY - RoundingSlack(start, v, t)) return -1;
    } else if (q.Hit(prev, p, out)) {
      return t;
    }
    prev = p;
  }
  return -1;
}

float TraceArcToObstacle(ArcQuery& q, const Vec3& start, const Vec3& v, Vec3& out) {
  return TraceArc(q, start, v, 0, false, out);
}

float ThrowTopSpeed(float strengthSpeed, float weight) {
  const float m = std::fmax(500.0f, std::isfinite(weight) ? weight : 500.0f);
  return std::sqrt(500.0f / m) * strengthSpeed;
}

namespace {

// The target, moved 0.01 ahead on the heading when it lies on the release
// point's vertical; x its horizontal distance.
Vec3 UsableTarget(const Vec3& release, const Vec3& target, const Vec3& dir, float& x) {
  x = HorizontalDistance(release, target);
  if (x >= 0.01f) return target;
  x = 0.01f;
  return {release.x + dir.x * 0.01f, target.y, release.z + dir.z * 0.01f};
}

float HorizontalSpeed(const Vec3& v) { return std::hypot(v.x, v.z); }

bool SolvePlayerThrow(ArcQuery& q, const Vec3& release, const Vec3& dir, const Vec3& target, float x, float top,
                      ThrowRange& range, ArcSolution& out) {
  const float h = target.y - release.y;
  const float wanted = ThrowApexOrDefault(range.wantedApex);

  // The flattest 15-degree step that gets there within the top speed.
  float baseAngle = kRadians45, baseSpeed = top;
  for (int i = 0; float(i) * kArcScanStep < kRadians72; ++i) {
    const float a = float(i) * kArcScanStep;
    const float s = LaunchSpeedForAngle(a, x, h);
    if (s > 0 && s < top) {
      baseAngle = a;
      baseSpeed = s;
      break;
    }
  }
  const Vec3 base = VelocityAlong(dir, baseAngle, baseSpeed);
  const float q0 = HorizontalSpeed(base);

  // Climb to the wanted apex, then stretch the flight to land at x; lower
  // the climb until the stretched speed is within reach.
  const float vyTop = std::sin(kRadians72) * top;
  const float vyWanted = std::fmin(std::sqrt(kTwoG * wanted), vyTop);
  Vec3 remembered = base, chosen;
  float bestStretch = std::numeric_limits<float>::infinity();
  bool done = false;
  // Lowering the climb only helps a climb too steep for the top speed; one
  // too flat for the distance is raised instead (else a far throw at the
  // default apex would always fall short).
  float vy = vyWanted;
  for (int pass = 0; pass < 2 && !done; ++pass, vy = vyWanted + 0.05f) {
    while (!done && vy >= 0 && vy <= vyTop + 1e-4f) {
      const Vec3 v{dir.x * q0, vy, dir.z * q0};
      const float u = Vec3Length(v);
      Vec3 end;
      const bool landing = vy * vy + kTwoG * h >= 0;
      const float t = TraceArc(q, release, v, release.y + h, landing, end);
      const float reach = HorizontalDistance(release, end);
      if (t >= 0 && reach >= 0.01f) {
        const float s = x / reach;
        if (u <= top && s < bestStretch) {
          bestStretch = s;
          remembered = v;
        }
        const Vec3 stretched{v.x * s, vy, v.z * s};
        if (Vec3Length(stretched) <= top) {
          chosen = stretched;
          done = true;
          break;
        }
      }
      vy += pass == 0 ? -0.05f : 0.05f;
    }
  }
  if (!done) chosen = remembered;

  const float tApex = chosen.y > 0 ? chosen.y / kArcGravity : 0;
  range.apex = PointAt(release, chosen, tApex, 1);
  range.apex.y -= release.y;
  out.velocity = chosen;
  out.speed = Vec3Length(chosen);
  out.angle = std::atan2(chosen.y, HorizontalSpeed(chosen));
  out.target = target;
  return true;
}

bool SolveBotThrow(ArcQuery& q, const Vec3& release, const Vec3& dir, Vec3 target, float x, float top,
                   ArcSolution& out) {
  const float h = target.y - release.y;
  for (int i = 0; float(i) * kArcScanStep < kRadians72; ++i) {
    const float a = float(i) * kArcScanStep;
    const float s = LaunchSpeedForAngle(a, x, h);
    if (!(s > 0 && s < top)) continue;
    const Vec3 v = VelocityAlong(dir, a, s);
    Vec3 hit;
    if (TraceArcToObstacle(q, release, v, hit) < 0 || HorizontalDistance(release, hit) >= x - kReachedTarget) {
      out.velocity = v;
      out.speed = s;
      out.angle = a;
      out.target = target;
      return true;
    }
  }
  float angle, best;
  int branch;
  if (FindLaunchAngle(top, h, x, angle, best, branch, 1, false) < 0) {
    angle = kRadians45;
    branch = 1;
  }
  const float r = RangeForLaunch(angle, top, h, branch, 1);
  if (r > 0 && r < x) PullPointToward(release, target, r / x);
  const Vec3 v = VelocityAlong(dir, angle, top);
  Vec3 hit;
  if (TraceArcToObstacle(q, release, v, hit) >= 0) target = hit;
  out.velocity = v;
  out.speed = top;
  out.angle = angle;
  out.branch = branch;
  out.target = target;
  return true;
}

}  // namespace

bool SolveThrow(ArcQuery& q, const Vec3& release, const Vec3& target, const Vec3& heading, float topSpeed,
                ThrowRange* range, ArcSolution& out) {
  if (!(topSpeed > 0) || !std::isfinite(topSpeed) || !Finite(release) || !Finite(target)) return false;
  const Vec3 dir = HorizontalDirection(release, target, heading);
  float x;
  const Vec3 t = UsableTarget(release, target, dir, x);
  return range ? SolvePlayerThrow(q, release, dir, t, x, topSpeed, *range, out)
               : SolveBotThrow(q, release, dir, t, x, topSpeed, out);
}

bool SolveLaunch(ArcQuery& q, const Vec3& release, const Vec3& target, const Vec3& heading, float v, float k, bool high,
                 ArcSolution& out) {
  if (!(v > 0) || !std::isfinite(v) || !(k > 0) || !Finite(release) || !Finite(target)) return false;
  const Vec3 dir = HorizontalDirection(release, target, heading);
  float x;
  Vec3 t = UsableTarget(release, target, dir, x);
  const float h = t.y - release.y;
  float angle, best;
  int branch;
  if (FindLaunchAngle(v, h, x, angle, best, branch, k, high) < 0) {
    angle = kRadians45;
    branch = 1;
  }
  const float r = RangeForLaunch(angle, v, h, branch, k);
  if (r > 0) PullPointToward(release, t, r / x);
  Vec3 hit;
  if (ArcHitsLevel(q, v, angle, release, t, hit, k)) t = hit;
  out.velocity = VelocityAlong(dir, angle, v);
  out.speed = v;
  out.angle = angle;
  out.branch = branch;
  out.target = t;
  return true;
}

float LaunchSpread(int hwp, int aimKind, float* aimTimeFactor) {
  float spread = std::fmin(0.25f, std::fmax(0.01f, float(100 - hwp) * 0.0024f + 0.01f));
  float factor = 1.0f;
  if (aimKind == 1) {
    spread *= 1.5f;
    factor = 0.5f;
  } else if (aimKind == 2) {
    spread *= 1.3f;
    factor = 0.7f;
  } else if (aimKind == 4) {
    factor = 1.2f;  // an optic takes its time
  }
  if (aimTimeFactor) *aimTimeFactor = factor;
  return std::fmin(spread, 0.6f);
}

Vec3 ScatterDirection(float r1, float r2) {
  const float yaw = 6.2831855f * r1, pitch = 6.2831855f * r2;
  return {std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
}

float ThrowSpread(int thr, bool botSide) {
  if (botSide) return 0;
  return std::fmin(0.25f, std::fmax(0.05f, float(100 - thr) * 0.002f + 0.05f));
}
