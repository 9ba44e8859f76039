// Blood of a wound: drops fly out as small physics bodies; a drop aimed at a
// surface leaves a spot there that spreads for a second and then stays as a
// permanent decal.
#pragma once
#include <cstdint>
#include <memory>

#include "core/MathTypes.h"

class Texture;
class WorldObject;
class ZMonster;
struct CollideTri;

inline constexpr int kBloodDropFrames = 11;
inline constexpr int kBloodSpotFrames = 6;

struct BloodDrop {
  int kind = 0;
  float frameRate = 6;
  int frame = 0;
  float frameClock = 0;
  float timeLeft = 2.4f;
  float size = 0;
  float alpha = 0;
  std::unique_ptr<WorldObject> body;
  Vec3 targetPoint{0, 1000000.0f, 0};  // y 1,000,000: no surface found
  Vec3 targetNormal;
  CollideTri* targetTriangle = nullptr;

  // Launches the body; `failed` when no surface lies ahead (or too far).
  BloodDrop(int kind, float frameRate, float time, const Vec3& start, const Vec3& direction, float strength,
            float spread, bool* failed);
  ~BloodDrop();
  BloodDrop(const BloodDrop&) = delete;
  BloodDrop& operator=(const BloodDrop&) = delete;
  void DestroyBody();

  static bool Step(void* drop, float dt);
  static void Draw(void* drop);
  // Reason 0 with a surface found: the spot.
  static void Free(void* drop, int reason);
};

// How a wound bleeds (the drops' count, strength and spread).
struct BloodPlan {
  int drops = 0;
  float strength = 0, spread = 0;
  Vec3 direction;
};
// With k drawn from 1..3 (RandomInt); no drops for damage 0 or less.
BloodPlan PlanBlood(float damage, float maxHealth, const Vec3& direction, int k);

// Drops for a wound at `point`; the actor's mesh is where they start.
void SpawnBlood(float damage, const Vec3& point, const Vec3& direction, ZMonster* actor);
inline void SplashBlood(float damage, const Vec3& point, const Vec3& direction, ZMonster* actor) {
  SpawnBlood(damage, point, direction, actor);
}
// The free callback of a spot's sprite: reason 0 makes the stain.
void FreeBloodSpot(void* sprite, int reason);

void LoadBloodTextures();
void FreeBloodTextures();
