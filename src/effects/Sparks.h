// The burst of sparks where a bullet strikes: tiny bodies thrown off the
// surface in the mirrored shot direction, drawn as crossed streaks along
// their flight until their short life ends, they touch something or they
// drop below the ground plane.
#pragma once
#include <memory>

#include "core/MathTypes.h"

class WorldObject;

struct Spark {
  int kind = 0;
  float frameRate = 1;
  int frame = 0;
  float frameClock = 0;
  float life = 0;
  std::unique_ptr<WorldObject> body;

  Spark(int kind, float frameRate, const Vec3& point, const Vec3& shotDirection, const Vec3& normal, float speed,
        float spread, float life);
  ~Spark();
  Spark(const Spark&) = delete;
  Spark& operator=(const Spark&) = delete;

  static bool Step(void* spark, float dt);
  static void Draw(void* spark);
  static void Free(void* spark, int reason);
};

// How many sparks a hit at that distance throws, with `extra` drawn from 0..5.
int SparkCount(float distance, int extra);
void SpawnSparks(float distance, const Vec3& point, const Vec3& shotDirection, const Vec3& normal);
void LoadSparkTextures();
void FreeSparkTextures();
