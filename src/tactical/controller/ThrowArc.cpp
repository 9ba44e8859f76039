/*
 * Steps a throw's flight under gravity into a list of points, testing each segment against the
 * level before keeping it, and turns vertical pointer movement into a bounded apex. Neither
 * function keeps state between calls.
 */
#include "tactical/controller/ThrowArc.h"

#include <algorithm>
#include <cmath>

#include "Monster/actions/Trajectory.h"
#include "core/Maths.h"

std::vector<Vec3> BuildTrajectory(ArcQuery& level, const Vec3& start, Vec3 velocity, const Vec3* target,
                                  float gravityFactor) {
  std::vector<Vec3> out;
  if (!Finite(start) || !Finite(velocity) || !std::isfinite(gravityFactor) || (target && !Finite(*target))) return out;
  const float speedSq = velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z;
  const float dt = speedSq > 10000.0f ? 0.005f : 0.05f;
  const Vec3 a(0, gravityFactor * -9.81f, 0);
  out.push_back(start);
  Vec3 p = start;
  for (int i = 0; i < 999; ++i) {
    // The half dt squared term is exact under constant acceleration, so dt sets how finely the arc
    // is cut, not its shape.
    Vec3 next = p + velocity * dt + a * (dt * dt * 0.5f);
    velocity = velocity + a * dt;
    Vec3 hit;
    if (level.Hit(p, next, hit)) {
      out.push_back(hit + Vec3(0, 0.02f, 0));
      return out;
    }
    if (target) {
      // Negative once next lies beyond the target on the ground plane: start 0, target 10, next 11
      // gives 10 * -1.
      const float dot = (target->x - start.x) * (target->x - next.x) + (target->z - start.z) * (target->z - next.z);
      if (dot < 0) {
        out.push_back(*target);
        return out;
      }
    }
    out.push_back(next);
    p = next;
  }
  return out;
}

float RaisedThrowApex(float apex, int previousY, int y) {
  // Higher than this the fastest throw cannot climb anyway.
  constexpr float kHighestApex = 30.0f;
  const float raised = ThrowApexOrDefault(apex) + float(previousY - y) * 0.005f;
  return std::clamp(raised, 0.0f, kHighestApex);
}
