// The oriented box of the collision system: the volume a body's box covers
// between two positions (and plain oriented boxes of the same form).
#pragma once
#include "core/MathTypes.h"

struct SweepBox {
  Vec3 startCentre, endCentre;
  Vec3 centre;  // (start centre + end centre) / 2
  Vec3 axis0;   // unit, from the end centre toward the start centre
  Vec3 axis1;   // unit, horizontal, across the sweep
  Vec3 axis2;   // axis0 x axis1
  float half0 = 0, half1 = 0, half2 = 0;
};
