/*
 * Throws a burst of short-lived physics bodies from a hit point and draws them as streaks along
 * their velocity. SpawnSparks picks the count by distance, and the Spark constructor sets up the
 * body and its first push. An effect item then owns the spark and calls Step, Draw and Free
 * through plain function pointers; a false from Step ends it. The shared texture gives both the
 * drawn size and the body's bounds, with 32 by 32 taken when none is loaded.
 */
#include "effects/Sparks.h"

#include <cmath>

#include "core/Maths.h"
#include "core/Random.h"
#include "effects/EffectManager.h"
#include "objects/WorldObject.h"
#include "render/RenderBatch.h"
#include "render/Texture.h"

namespace {

Texture* gSparkFrame = nullptr;
constexpr float kAlong = 0.013f, kAcross = 0.00085f;

// A spark dies at its first touch.
bool EndAtContact(WorldObject*) { return false; }

float PictureWidth() { return gSparkFrame ? gSparkFrame->displayWidth : 32.0f; }
float PictureHeight() { return gSparkFrame ? gSparkFrame->displayHeight : 32.0f; }

}  // namespace

void LoadSparkTextures() {
  if (TextureCache::IsOpen()) gSparkFrame = LoadTexture("bmp\\Spark\\Spark0000.bmp", {}, true, -1);
}
void FreeSparkTextures() { gSparkFrame = nullptr; }

// The count falls with distance: at 0 with extra 5 it is 10, at 150 with extra 0 it is int(5 *
// 0.5) = 2. The negated test also turns away a distance that is not a number.
int SparkCount(float distance, int extra) {
  if (!(distance < 240.00002f)) return 0;
  const int n = int(float(5 + extra) * (1 - distance * 0.0033333334f));
  return n > 0 ? n : 0;
}

Spark::Spark(int kind_, float frameRate_, const Vec3& point, const Vec3& shot, const Vec3& normal, float speed,
             float spread, float life_)
    : kind(kind_), frameRate(frameRate_), life(life_) {
  body = std::make_unique<WorldObject>(-1, point, nullptr);
  // The shot mirrored off the surface, widened, thrown higher.
  Vec3 d = shot;
  // Takes away twice the part along the normal: a shot (1, -1, 0) on a floor with normal (0, 1, 0)
  // becomes (1, 1, 0). A zero normal leaves the shot as it came.
  if (Vec3LengthSq(normal) > 0) {
    const Vec3 n = Vec3Normalize(normal);
    d = shot - n * (2 * Dot(shot, n));
  }
  d = Vec3LengthSq(d) > 0 ? Vec3Normalize(d) : Vec3(0, 1, 0);
  d = d + Vec3(spread * (LooksRandomFloat() * 2 - 1), spread * (LooksRandomFloat() * 2 - 1),
               spread * (LooksRandomFloat() * 2 - 1));
  d.y *= 2;
  const Vec3 half(0.5f * kAlong * PictureWidth(), 0.5f * kAcross * PictureHeight(), 0.5f * kAcross * PictureHeight());
  body->m_Bounds.min = -half;
  body->m_Bounds.max = half;
  // Starts the body clear of the surface, since its first contact ends it.
  body->m_Position = point + d * (2 * Vec3Length(half));
  // The item already steps with the frame's real step: a real-time body
  // would divide it by the time scale once more and race in slow motion.
  body->InitPhysics(5.5f, false);
  if (Finite(d)) body->ApplyImpulse(d, speed);
  body->SetCallback(0, &EndAtContact, 0);
}

Spark::~Spark() = default;

bool Spark::Step(void* p, float dt) {
  auto& s = *static_cast<Spark*>(p);
  s.life -= dt;
  if (s.life <= 0 || !s.body) return false;
  WorldObject& b = *s.body;
  b.PhysicsStep(dt);
  if (b.m_Position.y < 0) b.m_Removed = 1;
  if (b.m_Removed) return false;
  return true;
}

void Spark::Draw(void* p) {
  const auto& s = *static_cast<const Spark*>(p);
  if (!s.body) return;
  const WorldObject& b = *s.body;
  if (!gSparkFrame || !(Vec3LengthSq(b.m_Velocity) > 1e-12f) || !Finite(b.m_Position)) return;
  const Vec3 along = Vec3Normalize(b.m_Velocity);
  // Level and at right angles to the flight. For a spark flying straight up or down it has no
  // length, and the second streak is left out rather than normalised from zero.
  const Vec3 across(-along.z, 0, along.x);
  const float w = kAlong * PictureWidth(), h = kAcross * PictureHeight();
  WorldQuadQueue::AddSpanned(gSparkFrame, b.m_Position, along, Vec3(0, 1, 0), w, h, false);
  if (Vec3LengthSq(across) > 1e-12f)
    WorldQuadQueue::AddSpanned(gSparkFrame, b.m_Position, along, Vec3Normalize(across), w, h, false);
}

void Spark::Free(void* p, int) { delete static_cast<Spark*>(p); }

void SpawnSparks(float distance, const Vec3& point, const Vec3& shot, const Vec3& normal) {
  if (!gEffectManager || !Finite(point) || !Finite(shot) || !Finite(normal)) return;
  const int n = SparkCount(distance, LooksRandomInt(6));
  for (int i = 0; i < n; ++i) {
    auto* s = new Spark(0, 1, point, shot, normal, 0.3f, 0.85f, 0.8f + LooksRandomFloat() * 1.22f);
    auto* item = new EffItem(etSpark, s);
    item->onFree = &Spark::Free;
    item->onStep = &Spark::Step;
    item->onDraw = &Spark::Draw;
    item->LinkInto(0);
  }
}
