// The controller's world sprites: 32 pictures with their sizes, loaded once
// at game set-up, and the arc ribbon of a throw.
#pragma once
#include <vector>

#include "core/MathTypes.h"

class Texture;

enum ControllerSpriteIndex : int {
  csYellowArrow = 0,
  csEndPath2 = 1,
  csPath = 2,
  csAimPoint = 3,
  csReadyAim = 5,
  csReadySnap = 6,
  csReadyThrow = 7,
  csAimOptic = 8,
  csAimAimed = 9,
  csAimRough = 10,
  csAimSnap = 11,
  csThrow = 12,
  csTarget = 14,
  csPlace = 15,
  csHandSelect = 24,
  csHand = 25,
  csShock = 27,
  csDisabled = 28,
  csNoAmmo = 29,
  csSpotRed = 30,
  csSpotGreen = 31,
  kControllerSpriteCount = 32,
};

struct ControllerSprite {
  Texture* texture = nullptr;  // null before loading and without a device
  float size = 0;              // the picture's size; sprites get size x 0.0375
};

void LoadControllerSprites();
void FreeControllerSprites();
// The table's entry (an empty one outside 0..31).
const ControllerSprite& GetControllerSprite(int index);
bool ControllerSpritesLoaded();

// The ribbon's two vertices per point: u 0 and 1 across, v crawling along
// the path with the clock. Fills `out` (x, y, z, u, v per vertex); empty
// for fewer than two points.
struct RibbonVertex {
  float x, y, z, u, v;
};
void BuildTrajectoryRibbon(const std::vector<Vec3>& points, float clock, std::vector<RibbonVertex>* out);
// The ribbon's clock runs with real time (the simulation's step).
void StepTrajectoryRibbon(float realTimeStep);
float TrajectoryRibbonClock();
// Queues the ribbon along the points for the world pass at the clock's
// time; drawing never moves the clock.
void DrawTrajectoryRibbon(const std::vector<Vec3>& points);
