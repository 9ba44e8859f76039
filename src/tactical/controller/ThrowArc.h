// The arc of a throw as the cursor shows it: points of the flight in small
// time steps, cut where it meets the level or passes the target.
#pragma once
#include <vector>

#include "core/MathTypes.h"

class ArcQuery;

// Steps of 0.05 s (0.005 s above a speed of 100); at most 999. A hit ends
// the list 0.02 above the hit point; passing the target ends it at the
// target itself.
std::vector<Vec3> BuildTrajectory(ArcQuery& level, const Vec3& start, Vec3 velocity, const Vec3* target,
                                  float gravityFactor);
