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

// The throw's wanted apex after the pointer moved from previousY to y with
// Shift held: 0.005 a pixel upward, never below 0 nor above 30. An apex not
// set yet starts from the one a throw takes by default.
float RaisedThrowApex(float apex, int previousY, int y);
