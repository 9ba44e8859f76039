/*
 * Turns damage into flying drops and the drops into stains. SpawnBlood finds the starting point on
 * the actor's mesh, takes count, strength and spread from PlanBlood, and wraps each drop that
 * found a surface in an effect item with the step, draw and free callbacks. A drop that ends
 * normally spawns a spot sprite, whose own free callback leaves the decal. The drops share the
 * pictures in gDropFrames; while these are null, drops still fly but are not drawn.
 */
#include "effects/Blood.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Monster/actors/BodyModels.h"
#include "Monster/actors/ZMonster.h"
#include "collision/CollideTri.h"
#include "collision/CollisionWorld.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "effects/Decals.h"
#include "effects/EffectManager.h"
#include "effects/EffectsHooks.h"
#include "effects/SpriteEffect.h"
#include "models/MeshObject.h"
#include "objects/WorldObject.h"
#include "render/RenderBatch.h"
#include "render/Texture.h"

namespace {

constexpr const char* kBloodFolder = "bmp\\FX\\Blood\\";
constexpr std::uint32_t kDropQuery = 0x1001F;
constexpr float kNoTarget = 1000000.0f;
Texture* gDropFrames[kBloodDropFrames] = {};
bool gBloodLoaded = false;

CollisionWorld* Level() { return CurrentCollisionWorld(); }

}  // namespace

void LoadBloodTextures() {
  // Headless (tools, tests without a device): nothing is drawn.
  if (!TextureCache::IsOpen()) return;
  LoadTextureSequence(gDropFrames, "bmp\\FX\\Blood\\Normal", ".tga", kBloodDropFrames);
  // The spots' frames wait in the cache, so a spot starts without a stall.
  static Texture* spots[kBloodSpotFrames];
  for (const char* s : {"Blood_Spot_1_", "Blood_Spot_2_", "Blood_Wall_1_", "Blood_Wall_2_"})
    LoadTextureSequence(spots, (std::string(kBloodFolder) + s).c_str(), ".tga", kBloodSpotFrames);
  gBloodLoaded = true;
}

void FreeBloodTextures() {
  // Only the pointers are forgotten; the textures themselves are not deleted here.
  for (Texture*& t : gDropFrames) t = nullptr;
  gBloodLoaded = false;
}

// A wound above a quarter of full health sprays on along the shot, narrower the harder it is; a
// lighter one spatters back. With maxHealth 100 the limit is 25: damage 50 gives strength 15 and
// spread 12.5 / 50 = 0.25, damage 10 gives strength 10 * 12 / 25 + 2 = 6.8 and spread 1.
BloodPlan PlanBlood(float damage, float maxHealth, const Vec3& direction, int k) {
  BloodPlan p;
  // Written as a negation so that not-a-number also yields an empty plan.
  if (!(damage > 0) || !std::isfinite(damage)) return p;
  const float quarter = std::max(maxHealth, 1.0f) * 0.25f;
  if (damage > quarter) {
    p.direction = direction;
    p.strength = 15;
    p.spread = std::max(maxHealth, 1.0f) * 0.125f / damage;
  } else {
    p.direction = Vec3(-direction.x, direction.y, -direction.z);
    p.spread = 1;
    p.strength = damage * 12 / quarter + 2;
  }
  if (p.direction.y < 0) p.direction.y = 0;
  // One drop, plus one for each full 5 points of damage up to k: damage 12 with k 3 counts 12 and
  // 7, stops at 2, and gives 3 drops.
  int takes = 0;
  for (float d = damage; d >= 5 && takes < k; d -= 5) ++takes;
  p.drops = takes + 1;
  return p;
}

BloodDrop::BloodDrop(int kind_, float frameRate_, float time, const Vec3& start, const Vec3& direction, float strength,
                     float spread, bool* failed)
    : kind(kind_), frameRate(frameRate_), timeLeft(time) {
  *failed = true;
  // Strength 15, the most PlanBlood gives, makes size 0.0054 and alpha 0.75.
  size = strength * 0.0018f * 0.2f;
  alpha = std::min(1.0f, strength * 0.05f);
  body = std::make_unique<WorldObject>(-1, start, nullptr);
  Texture* first = gDropFrames[0];
  const float w = first ? first->displayWidth * 0.5f * size : 0.01f,
              h = first ? first->displayHeight * 0.5f * size : 0.01f;
  body->m_Bounds.min = Vec3(-w, -h, -h);
  body->m_Bounds.max = Vec3(w, h, h);
  body->InitPhysics(0.5f, false);
  // A zero direction cannot be normalized, so the drop goes straight up.
  Vec3 launch = Vec3LengthSq(direction) > 0 ? Vec3Normalize(direction) : Vec3(0, 1, 0);
  launch = launch + Vec3(spread * (LooksRandomFloat() * 2 - 1), spread * (LooksRandomFloat() * 2 - 1),
                         spread * (LooksRandomFloat() * 2 - 1));
  if (!Finite(launch)) return;
  body->ApplyImpulse(launch, strength * 0.003f);
  CollisionWorld* level = Level();
  if (!level) return;
  // The surface is looked for once, on a straight line along the launch velocity. The spot later
  // appears at this point, wherever the body has flown by then.
  Vec3 from = body->m_Position, to = body->m_Position + body->m_Velocity * 20.0f;
  SegmentHit hit;
  if (!level->TestSegment(from, to, kDropQuery, 0xFFFFFFFFu, hit) || !hit.m_Tri) return;
  targetPoint = hit.m_Point;
  targetNormal = hit.m_Normal;
  targetTriangle = hit.m_Tri;
  // Far surfaces take only drops aimed at an object with an id of its own
  // (a door, not a plain level mesh).
  const auto* mesh = dynamic_cast<const MeshObject*>(hit.m_Tri->owner);
  if (Vec3Distance(targetPoint, start) > 2.0f && !(mesh && mesh->twoStateIndex != -1)) return;
  *failed = false;
}

BloodDrop::~BloodDrop() { DestroyBody(); }

void BloodDrop::DestroyBody() { body.reset(); }

bool BloodDrop::Step(void* p, float dt) {
  auto& d = *static_cast<BloodDrop*>(p);
  EffectsHooks& h = GetEffectsHooks();
  if (d.body && !h.IsGamePaused()) d.body->PhysicsStep(dt);
  // The drop fades in real time, paused or not.
  const float real = gEffectManager ? gEffectManager->lastRealDt : dt;
  d.timeLeft -= real;
  if (d.timeLeft <= 0) return false;
  // Dividing by the time still left brings alpha towards zero as the life ends; the check above
  // keeps the divisor positive. From alpha 0.75 and 2.4 seconds, a step of 0.1 gives 0.75 - 0.1 *
  // 0.75 / 2.3, about 0.717.
  d.alpha -= real * d.alpha / d.timeLeft;
  if (d.alpha <= 0) return false;
  // The last frame is held. A step advances one frame at most, and time beyond the frame's length
  // is dropped.
  if (d.frame < kBloodDropFrames - 1) {
    d.frameClock += dt;
    if (d.frameClock > 1 / d.frameRate) {
      d.frameClock = 0;
      ++d.frame;
    }
  }
  return true;
}

void BloodDrop::Draw(void* p) {
  const auto& d = *static_cast<const BloodDrop*>(p);
  Texture* t = gDropFrames[d.frame];
  if (t && d.body && Finite(d.body->m_Position)) {
    const std::uint32_t a = std::uint32_t(std::clamp(d.alpha, 0.0f, 1.0f) * 255.0f);
    WorldQuadQueue::AddFlatEx(t, d.body->m_Position, t->displayWidth * d.size, t->displayHeight * d.size, 2, 4,
                              a << 24 | 0xFFFFFFu, false);
  }
}

void BloodDrop::Free(void* p, int reason) {
  auto* d = static_cast<BloodDrop*>(p);
  // Any other reason, or a level already gone, just deletes the drop without a spot.
  if (reason == kFreeEnded && d->body && Level() && d->targetPoint.y != kNoTarget) {
    const Vec3 n = d->targetNormal;
    Vec3 at = d->targetPoint + n * 0.02f;
    const int r = LooksRandomInt(2);
    std::string picture = kBloodFolder;
    float angle = 0;
    const float s = d->size * 0.4f;
    // Surfaces tilted less than 60 degrees from level get a floor spot at a random angle; walls
    // and ceilings get the wall picture upright.
    if (n.y > 0.5f) {
      picture += r == 1 ? "Blood_Spot_1_" : "Blood_Spot_2_";
      angle = LooksRandomFloat() * 2 * kPi;
    } else {
      picture += r == 1 ? "Blood_Wall_1_" : "Blood_Wall_2_";
      // Hangs below the hit point on a wall.
      const Vec3 down = Cross(n, Vec3(n.z, 0, -n.x));
      // Despite its name the vector points up along the wall: normal (1, 0, 0) gives (0, 1, 0), so
      // subtracting it lowers the spot. A level ceiling gives zero and leaves the point alone.
      if (Vec3LengthSq(down) > 0) at = at - Vec3Normalize(down) * (s * 32 * 0.5f);
    }
    EffItem* spot = SpawnSurfaceSprite(at, picture.c_str(), nullptr, ".tga", kBloodSpotFrames, 0,
                                       LooksRandomFloat() * 2 * s, 1.0f / 6, 0, n, angle, sfEnd, false);
    if (spot) {
      spot->realTime = true;
      spot->pausable = true;
      spot->onFree = &FreeBloodSpot;
      // FreeBloodSpot passes this triangle on to the decal.
      static_cast<SpriteEffect*>(spot->data)->decal = d->targetTriangle;
    }
  }
  delete d;
}

void FreeBloodSpot(void* p, int reason) {
  auto* s = static_cast<SpriteEffect*>(p);
  // The decal takes over the sprite's last frame and its placement, so it must be added before the
  // sprite is freed below.
  if (reason == kFreeEnded && s->textures && s->frameCount > 0)
    if (DecalManager* decals = Decals())
      decals->AddDecal(kDecalBlood, -1.0f, s->widthFactor, s->decal, s->position, s->axisA, s->axisC, 0,
                       s->textures[s->frameCount - 1]);
  SpriteEffect::Free(p, reason);
}

void SpawnBlood(float damage, const Vec3& point, const Vec3& direction, ZMonster* actor) {
  if (!gEffectManager || !(damage > 0) || !Finite(point) || !Finite(direction)) return;
  Vec3 start = point;
  if (actor && actor->m_Model && Vec3LengthSq(direction) > 0) {
    float distance = 0;
    // When the ray misses the mesh, the drops start at the given point.
    if (RayHitsModel(actor->m_Model, point, Vec3Normalize(direction), &distance))
      start = point + Vec3Normalize(direction) * distance;
  }
  const float maxHealth = actor ? actor->BodyInfo.InitHP : 100.0f;
  const BloodPlan plan = PlanBlood(damage, maxHealth, direction, 1 + LooksRandomInt(3));
  for (int i = 0; i < plan.drops; ++i) {
    bool failed = true;
    auto* drop = new BloodDrop(0, 6, 2.4f, start, plan.direction, plan.strength, plan.spread, &failed);
    // A failed drop is not replaced, so fewer drops than planned may appear.
    if (failed) {
      delete drop;
      continue;
    }
    // From here the item's free callback deletes the drop.
    auto* item = new EffItem(etBloodDrop, drop);
    item->onFree = &BloodDrop::Free;
    item->onStep = &BloodDrop::Step;
    item->onDraw = &BloodDrop::Draw;
    item->pausable = true;
    item->realTime = false;
    item->LinkInto(0);
  }
}
