/*
 * Simulates smoke as clusters of puffs and answers whether a line of sight passes through its
 * dense parts. Step drives a cloud: emitters release clusters into fixed slots, the clusters move
 * against wall distances measured once in the constructor, and RebuildDenseSpheres turns crowded
 * grid cells into the spheres that the sight queries use. BuildVertices must run after Step for
 * the puffs' vertices to follow. An effect item owns its cloud and frees it, while the list behind
 * Clouds() merely points at it. A save holds a few figures per cloud, and loading runs the
 * simulation again from them.
 */
#include "effects/Smoke.h"

#include <algorithm>
#include <cmath>

#include "collision/CollisionWorld.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "core/SafeList.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "effects/EffectManager.h"
#include "effects/EffectsHooks.h"
#include "game/GameModes.h"
#include "objects/ObjectLists.h"
#include "objects/WorldObject.h"

namespace {

constexpr float kStartTemperature = 30.175f;
constexpr float kClusterLife = 60.0f;
constexpr float kSizeLimitBase = 9.5f;
constexpr float kCell = 2.0f;
constexpr int kGridX = 20, kGridY = 10, kGridZ = 20;
constexpr float kHalfWidth = 20.0f;  // the box is 40 wide in x and z
constexpr float kFloor = 0.1f;       // the box starts this far above the origin
constexpr float kExtent[3] = {40.0f, 20.0f, 40.0f};
constexpr float kSampleSpacing = 0.5f;
constexpr float kNewEmitterInterval = 1.0f;
// Query flags 0x9F (the level's lists, both faces), mode 0.
constexpr std::uint32_t kPlaneFlags = 0x9F, kPlaneClasses = 0;

std::vector<SmokeCloud*>& Clouds() {
  static std::vector<SmokeCloud*> clouds;
  return clouds;
}

float Rand() { return LooksRandomFloat(); }

float Component(const Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
void SetComponent(Vec3& v, int axis, float f) { (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = f; }

// Samples on an extent: one per half unit, odd, centred on the origin.
int SampleCount(float extent) {
  // An extent of 40 gives 80, made 81, so index 40 lies on the origin and the samples run from -20
  // to +20.
  int n = int(extent / kSampleSpacing);
  return n % 2 == 0 ? n + 1 : n;
}

std::uint8_t AlphaOf(float density) { return std::uint8_t(std::clamp(density, 0.0f, 1.0f) * 255.0f); }

void SetAlpha(SmokeVertex* v, int n, std::uint8_t a) {
  for (int i = 0; i < n; ++i) v[i].colour = (v[i].colour & 0x00FFFFFFu) | std::uint32_t(a) << 24;
}

// Squared distance from c to the segment a..b.
float SegmentDistance2(const Vec3& a, const Vec3& b, const Vec3& c) {
  const Vec3 ab = b - a;
  const float len2 = Vec3LengthSq(ab);
  float t = len2 > 1e-12f ? Dot(c - a, ab) / len2 : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  return Vec3LengthSq(a + ab * t - c);
}

// Clips the segment one axis at a time and keeps the part t0..t1 that is still inside; once t0
// passes t1 nothing is left. From x = 0 to 10 against a box of 2 to 4, the x axis leaves 0.2 to
// 0.4.
bool SegmentCrossesBox(const Vec3& a, const Vec3& b, const Vec3& low, const Vec3& high) {
  float t0 = 0, t1 = 1;
  for (int axis = 0; axis < 3; ++axis) {
    const float s = Component(a, axis), d = Component(b, axis) - s;
    const float lo = Component(low, axis), hi = Component(high, axis);
    if (std::fabs(d) < 1e-9f) {
      if (s < lo || s > hi) return false;
      continue;
    }
    float u0 = (lo - s) / d, u1 = (hi - s) / d;
    if (u0 > u1) std::swap(u0, u1);
    t0 = std::max(t0, u0);
    t1 = std::min(t1, u1);
    if (t0 > t1) return false;
  }
  return true;
}

}  // namespace

SmokeParams& SmokeTuning() {
  static SmokeParams params;
  return params;
}

// ---- planes ----

int SmokePlane::Test(const Vec3& origin, const SmokeCluster& c) const {
  if (negative.empty() || positive.empty()) return 0;
  const Vec3 offset = c.position - origin;
  const float w = Component(offset, axis);
  int index[2];
  for (int k = 0, other = 0; other < 3; ++other) {
    if (other == axis) continue;
    // Samples lie half a unit apart, hence the doubling: an offset of 3.2 gives 6, and with 81
    // samples index 46. A cluster outside the sampled area uses the sample at the edge.
    const float o = Component(offset, other) * 2;
    const int i = std::isfinite(o) ? int(std::clamp(o, -1e6f, 1e6f)) + count[k] / 2 : 0;
    index[k] = std::clamp(i, 0, count[k] - 1);
    ++k;
  }
  const std::size_t at = std::size_t(index[0]) * std::size_t(count[1]) + std::size_t(index[1]);
  // The wall tested is the one the cluster is heading for. Turning the velocity therefore also
  // changes the side, which lets a cluster leave a wall it has just touched.
  const bool toNegative = Component(c.velocity, axis) < 0;
  const float K = toNegative ? negative[at] : positive[at];
  const float s = c.size;
  // The result is 2 when the centre itself is past the wall and 1 when just the cluster's size
  // reaches it. With the wall at 5 and a size of 1, a centre at 4.5 gives 1 and one at 5.5 gives
  // 2.
  if (toNegative ? w < -K : w > K) return 2;
  if (toNegative ? w - s < -K : w + s > K) return 1;
  return 0;
}

// Fills the wall distances from a grid of points per axis, with one segment each way from a point.
// That is 81 x 41 points for x and for z and 81 x 81 for y, about 26,000 segment tests, so it
// belongs in the constructor and not in a step.
void SmokeCloud::MeasurePlanes(bool probeLevel) {
  CollisionWorld* world = probeLevel ? CurrentCollisionWorld() : nullptr;
  const Vec3 base = origin_ + Vec3(0, kFloor, 0);
  for (int axis = 0; axis < 3; ++axis) {
    SmokePlane& p = planes_[axis];
    p.axis = axis;
    int others[2], k = 0;
    for (int o = 0; o < 3; ++o)
      if (o != axis) others[k++] = o;
    p.count[0] = SampleCount(kExtent[others[0]]);
    p.count[1] = SampleCount(kExtent[others[1]]);
    const std::size_t n = std::size_t(p.count[0]) * std::size_t(p.count[1]);
    // Also the distance stored where nothing is hit or no level is probed: 80 along x and z, 40
    // along y.
    const float length = 2 * kExtent[axis];
    p.negative.assign(n, length);
    p.positive.assign(n, length);
    if (!world) continue;
    for (int i = 0; i < p.count[0]; ++i)
      for (int j = 0; j < p.count[1]; ++j) {
        Vec3 point = base;
        SetComponent(point, others[0], Component(base, others[0]) + float(i - p.count[0] / 2) * kSampleSpacing);
        SetComponent(point, others[1], Component(base, others[1]) + float(j - p.count[1] / 2) * kSampleSpacing);
        for (int side = 0; side < 2; ++side) {
          Vec3 from = point, to = point;
          SetComponent(to, axis, Component(point, axis) + (side ? length : -length));
          SegmentHit hit;
          float d = length;
          if (world->TestSegment(from, to, kPlaneFlags, kPlaneClasses, hit))
            d = std::fabs(Component(hit.m_Point, axis) - Component(point, axis));
          (side ? p.positive : p.negative)[std::size_t(i) * std::size_t(p.count[1]) + std::size_t(j)] = d;
        }
      }
  }
}

// ---- the cloud ----

SmokeCloud::SmokeCloud(const Vec3& origin, float emissionTime, float rampTime, int followId, bool probeLevel)
    : origin_(origin),
      followId_(followId),
      emissionTime_(emissionTime),
      rampTime_(rampTime),
      clusters_(kSmokeClusters),
      sizeFactor_(kSmokeClusters, 1.0f),
      particles_(std::size_t(kSmokeClusters) * kSmokeParticles),
      vertices_(std::size_t(kSmokeVertices)),
      grid_(std::size_t(kGridX) * kGridY * kGridZ),
      boxLow_(origin),
      boxHigh_(origin) {
  emitters_.reserve(kSmokeEmitters);
  MeasurePlanes(probeLevel);
  // Two triangles over the picture for each puff; their corners stay put.
  static constexpr float kCorner[6][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, -1}, {-1, 1}, {1, 1}};
  for (std::size_t i = 0; i < vertices_.size(); ++i) {
    const auto& c = kCorner[i % 6];
    vertices_[i].u = c[0] < 0 ? 0.0f : 1.0f;
    vertices_[i].v = c[1] < 0 ? 1.0f : 0.0f;
  }
}

Vec3 SmokeCloud::FollowedPosition(bool* found) const {
  *found = false;
  // The object is looked up by id on each call, not kept as a pointer, so its removal merely ends
  // the following. The origin is then a fallback: StepEmitter ignores it, while Step places a new
  // emitter there.
  if (followId_ < 0 || !LevelLists().ground) return origin_;
  WorldObject* o = FindObjectById(*LevelLists().ground, followId_);
  if (!o || o->m_Removed || !Finite(o->m_Position)) return origin_;
  *found = true;
  return o->m_Position;
}

int SmokeCloud::LiveClusters() const {
  int n = 0;
  for (int i = 0; i < range_; ++i) n += clusters_[std::size_t(i)].live ? 1 : 0;
  return n;
}

void SmokeCloud::Step(float dt) {
  if (!std::isfinite(dt) || dt <= 0) return;
  elapsed_ += dt;
  if (int(emitters_.size()) < kSmokeEmitters) {
    emitterTimer_ -= dt;
    // The timer starts at zero, so the first emitter appears with the first step and the others
    // one smoke second apart. The loop catches up on long steps: a first step of 2.5 adds three.
    while (emitterTimer_ <= 0 && int(emitters_.size()) < kSmokeEmitters) {
      bool found = false;
      SmokeEmitter e;
      e.position = FollowedPosition(&found);
      e.interval = SmokeTuning().clusterRate;
      e.timeLeft = e.totalTime = emissionTime_;
      emitters_.push_back(e);
      emitterTimer_ += kNewEmitterInterval;
    }
  }
  // Emitters go first, so a cluster released now is also stepped now. Spent emitters stay in the
  // list because clusters refer to them by index.
  for (int i = 0; i < int(emitters_.size()); ++i) StepEmitter(i, dt);
  for (int slot = 0; slot < range_; ++slot)
    if (clusters_[std::size_t(slot)].live) StepCluster(slot, dt);
  sphereTimer_ -= dt;
  if (sphereTimer_ < 0) {
    sphereTimer_ = 1;
    RebuildDenseSpheres();
  }
}

void SmokeCloud::StepEmitter(int index, float dt) {
  SmokeEmitter& e = emitters_[std::size_t(index)];
  e.timeLeft -= dt;
  if (e.timeLeft <= 0) return;
  bool found = false;
  const Vec3 followed = FollowedPosition(&found);
  if (found)
    e.position = followed;
  else
    e.position += e.velocity * dt;
  e.directionTimer -= dt;
  if (e.directionTimer <= 0) {
    e.directionTimer = 1 + Rand();
    const float tilt = std::tan(Rand() * 0.9424778f);
    const float turn = Rand() * 6.2831855f;
    // (0, 1, 0) turned about the wind axis (x).
    const Vec3 side(0, std::cos(turn), std::sin(turn));
    e.direction = Vec3Normalize(Vec3(1, 0, 0) + side * tilt);
    if (e.direction.y < 0) e.direction.y = Rand();
  }
  e.emissionTimer -= dt;
  // A long step releases at most a cloud's worth.
  for (int n = 0; e.emissionTimer <= 0 && n < kSmokeClusters; ++n) {
    ReleaseCluster(index);
    // Time owed is carried over, so the rate holds on average whatever the step; the floor makes
    // the timer advance even with a clusterRate of zero.
    e.emissionTimer += std::max(e.interval, 1e-3f);
  }
}

// Takes a freed slot first and extends the range after that, which keeps range_ small. With all
// 600 slots taken it releases nothing, and the caller's timer moves on all the same.
void SmokeCloud::ReleaseCluster(int emitter) {
  int slot = -1;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else if (nextNew_ >= 0) {
    slot = nextNew_;
    range_ = std::max(range_, slot + 1);
    nextNew_ = slot + 1 < kSmokeClusters ? slot + 1 : -1;
  }
  if (slot < 0) return;
  const SmokeParams& t = SmokeTuning();
  const SmokeEmitter& e = emitters_[std::size_t(emitter)];
  SmokeCluster& c = clusters_[std::size_t(slot)];
  c = SmokeCluster{};
  c.live = true;
  c.emitter = emitter;
  c.velocity = e.direction * (t.clusterSpeed * Rand());
  c.growth = (0.4f + 0.6f * Rand()) * t.diffuseVelocity;
  const float a = Rand() * 3.1415927f, b = Rand() * 3.1415927f, r = Rand();
  c.drift = Vec3(std::cos(a), std::sin(a) * std::sin(b), -std::sin(a) * std::cos(b)) * r;
  c.drift.y *= 0.2f * (1 + Rand());
  c.startTemperature = c.temperature = kStartTemperature;
  c.position = e.position;
  c.totalLife = c.lifeLeft = kClusterLife * (0.95f + 0.05f * Rand());
  const float total = e.totalTime > 0 ? e.totalTime : 1.0f;
  // Later clusters are thinner. With a maxDensity of 0.22 a fresh emitter gives about (1 / 1.3 +
  // 0.3) * 0.22 = 0.235, and one about to run out 0.3 * 0.22 = 0.066.
  c.maxDensity = (std::max(e.timeLeft, 0.0f) / (total * 1.3f) + 0.3f) * t.maxDensity;
  c.size = t.clusterSize;
  c.sizeLimit = (0.2f + 0.9f * Rand()) * kSizeLimitBase;
  sizeFactor_[std::size_t(slot)] = 1;
  Vec3* p = &particles_[std::size_t(slot) * kSmokeParticles];
  SmokeVertex* v = &vertices_[std::size_t(slot) * kSmokeParticles * 6];
  const float half = t.clusterSize * 0.5f;
  for (int i = 0; i < kSmokeParticles; ++i) {
    p[i] = c.position + Vec3((Rand() - 1) * half, (Rand() - 1) * half, (Rand() - 1) * half);
    const std::uint32_t alpha = std::uint32_t(float(LooksRandomInt(255)) * c.maxDensity);
    for (int k = 0; k < 6; ++k) v[i * 6 + k].colour = std::min(alpha, 255u) << 24 | 0x00FAFAFAu;
  }
}

// Slots from nextNew_ on are unused, and freeSlots_ holds gaps below it. Freeing the last used
// slot pulls that border back instead of listing a gap, so a slot is not offered twice. With slots
// 0 to 7 used, freeing 7 sets nextNew_ and range_ to 7, while freeing 3 lists it.
void SmokeCloud::FreeSlot(int slot) {
  clusters_[std::size_t(slot)].live = false;
  const int lastUsed = nextNew_ < 0 ? kSmokeClusters - 1 : nextNew_ - 1;
  if (slot == lastUsed) {
    nextNew_ = slot;
    range_ = slot;
  } else {
    freeSlots_.push_back(slot);
  }
}

// Takes one cluster through age and density, then forces, then walls, then growth and movement.
// False means that its slot was freed. Contact with a wall ends the step before the movement, so
// position and size stay as they were.
bool SmokeCloud::StepCluster(int slot, float dt) {
  SmokeCluster& c = clusters_[std::size_t(slot)];
  const SmokeParams& t = SmokeTuning();
  c.lifeLeft -= dt;
  const float speed = Vec3Length(c.velocity);
  if (c.density < 0 || c.lifeLeft < 0) {
    // A cluster still denser than 0.005 when its life runs out gets ten more smoke seconds to fade
    // instead of vanishing at once.
    if (c.density > 0.005f) {
      c.lifeLeft += 10;
    } else {
      FreeSlot(slot);
      return false;
    }
  }
  float target = c.maxDensity;
  if (elapsed_ < rampTime_ && rampTime_ > 0) target *= elapsed_ / rampTime_;
  if (c.lifeLeft > c.totalLife * 0.5f) {
    c.density = (c.totalLife - c.lifeLeft) / c.totalLife * target;
  } else {
    // Density has risen to about half the target by mid-life. From there density / lifeLeft takes
    // it evenly towards zero, and the other term thins fast clusters sooner, more so with a small
    // size limit: a limit of 1.9 gives k = 1.8^1.5, about 2.4.
    const float k = std::pow((kSizeLimitBase - c.sizeLimit) / kSizeLimitBase + 1, 1.5f);
    c.density -= dt * (k * 0.002f * speed + c.density / std::max(c.lifeLeft, 1e-3f));
  }
  c.density = std::clamp(c.density, 0.0f, 1.0f);
  SmokeVertex* v = &vertices_[std::size_t(slot) * kSmokeParticles * 6];
  SetAlpha(v, kSmokeParticles * 6, AlphaOf(c.density));

  if (c.collision == 0) {
    const Vec3 drag = c.velocity * (-0.2f * c.mass * speed);
    const float age = c.totalLife - c.lifeLeft;
    c.temperature =
        age < 2.5f ? c.startTemperature + age / 2.5f * (t.airTemperature - c.startTemperature) : t.airTemperature;
    // With the default figures a new cluster at 30.175 is pushed up by about 83.36 - 82.89 = 0.47.
    // Cooled to the air's 29.99 after 2.5 smoke seconds it gets 83.36 - 83.40, a slight pull down.
    const Vec3 buoyancy(0, (2500.0f / t.airTemperature - 2501.1f / c.temperature) * c.mass, 0);
    const Vec3 centre = emitters_[std::size_t(c.emitter)].position + Vec3(t.sphereDist, 0, 0);
    const float d = Vec3Distance(centre, c.position);
    const Vec3 drift = c.drift * ((1 - d / t.sphereRadius) * (c.lifeLeft / c.totalLife) * t.diffuseCoeff);
    c.velocity += (drag + c.external + buoyancy + drift) * (dt / c.mass);
  }
  for (const SmokePlane& plane : planes_) {
    const int r = plane.Test(origin_ + Vec3(0, kFloor, 0), c);
    // A touch turns the velocity on this axis once. The next step then tests the opposite side
    // and, if that is clear, the cluster moves off. In a gap too narrow on both sides it meets a
    // second contact, is not turned again and hangs there while it fades.
    if (r == 1) {
      if (c.collision == 0) {
        SetComponent(c.velocity, plane.axis, -Component(c.velocity, plane.axis));
        c.drift = Vec3();
      }
      c.collision = 1;
      return true;
    }
    // Past the wall the whole velocity is reversed, not one axis, so the cluster heads back the
    // way it came. Repeated contacts of this kind do not reverse it again.
    if (r == 2) {
      if (c.collision == 0 || c.collision == 1) {
        c.velocity = -c.velocity;
        c.drift = Vec3();
      }
      c.collision = 2;
      return true;
    }
  }
  const auto cell = [](float f) { return std::isfinite(f) ? int(std::clamp(f, -1e6f, 1e6f)) : -1; };
  // Cells count from the low corner of the box: 3 units along x from the origin is (3 + 20) / 2 =
  // 11.5, so cell 11. They are taken before the movement below and may lie outside the grid, which
  // RebuildDenseSpheres checks.
  c.cell[0] = cell((c.position.x - (origin_.x - kHalfWidth)) / kCell);
  c.cell[1] = cell((c.position.y - (origin_.y + kFloor)) / kCell);
  c.cell[2] = cell((c.position.z - (origin_.z - kHalfWidth)) / kCell);
  c.collision = 0;
  const float before = c.size;
  c.size *= 1 + dt * c.growth;
  if (c.size > c.sizeLimit) c.growth -= dt * c.growth * 1.7f;
  const float ratio = before > 0 ? c.size / before : 1.0f;
  sizeFactor_[std::size_t(slot)] *= ratio;
  Vec3* p = &particles_[std::size_t(slot) * kSmokeParticles];
  const Vec3 move = c.velocity * dt;
  // Puffs are spread about the old centre, so this must come before c.position moves.
  for (int i = 0; i < kSmokeParticles; ++i) p[i] = c.position + (p[i] - c.position) * ratio + move;
  c.position += move;
  return true;
}

// Makes the sight spheres anew from clusters that have grown and thickened enough; a cell needs
// two of them to get its sphere. An index handed out before a rebuild can afterwards name another
// sphere or none.
void SmokeCloud::RebuildDenseSpheres() {
  std::fill(grid_.begin(), grid_.end(), std::uint8_t(0));
  spheres_.clear();
  boxLow_ = boxHigh_ = origin_;
  for (int slot = 0; slot < range_ && int(spheres_.size()) < kMaxDenseSpheres; ++slot) {
    const SmokeCluster& c = clusters_[std::size_t(slot)];
    if (!c.live || c.size < 0.09f * c.sizeLimit || c.density < 0.09f * c.maxDensity) continue;
    const int x = c.cell[0], y = c.cell[1], z = c.cell[2];
    if (x < 0 || x >= kGridX || y < 0 || y >= kGridY || z < 0 || z >= kGridZ) continue;
    std::uint8_t& counter = grid_[std::size_t(x * kGridY * kGridZ + y * kGridZ + z)];
    if (counter < 255) ++counter;
    // One sphere a cell: further clusters there would only repeat it.
    if (counter != 2) continue;
    DenseSphere s;
    s.centre = Vec3(origin_.x - kHalfWidth + kCell * float(x), origin_.y + kFloor + kCell * float(y),
                    origin_.z - kHalfWidth + kCell * float(z));
    s.radius2 = kCell * kCell;
    spheres_.push_back(s);
    const Vec3 r(kCell, kCell, kCell);
    boxLow_ = Vec3(std::min(boxLow_.x, s.centre.x - r.x), std::min(boxLow_.y, s.centre.y - r.y),
                   std::min(boxLow_.z, s.centre.z - r.z));
    boxHigh_ = Vec3(std::max(boxHigh_.x, s.centre.x + r.x), std::max(boxHigh_.y, s.centre.y + r.y),
                    std::max(boxHigh_.z, s.centre.z + r.z));
  }
}

bool SmokeCloud::SphereBlocks(int sphere, const Vec3& from, const Vec3& to) const {
  if (sphere < 0 || sphere >= int(spheres_.size())) return false;
  const DenseSphere& s = spheres_[std::size_t(sphere)];
  return SegmentDistance2(from, to, s.centre) < s.radius2;
}

bool SmokeCloud::BlocksSight(const Vec3& from, const Vec3& to, int* sphere) const {
  if (spheres_.empty() || !Finite(from) || !Finite(to)) return false;
  // The box test spares the walk over up to 99 spheres. The first hit in list order is returned,
  // which need not be the one nearest to `from`.
  if (!SegmentCrossesBox(from, to, boxLow_, boxHigh_)) return false;
  for (int i = 0; i < int(spheres_.size()); ++i)
    if (SphereBlocks(i, from, to)) {
      if (sphere) *sphere = i;
      return true;
    }
  return false;
}

void SmokeCloud::BuildVertices() {
  static constexpr float kCorner[6][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, -1}, {-1, 1}, {1, 1}};
  const float base = SmokeTuning().particleSize;
  for (int slot = 0; slot < range_; ++slot) {
    const bool live = clusters_[std::size_t(slot)].live;
    // Dead slots inside the range still count in VertexCount, so their puffs are shrunk to a point
    // and cover nothing.
    const float f = live ? base * sizeFactor_[std::size_t(slot)] : 0.0f;
    const Vec3* p = &particles_[std::size_t(slot) * kSmokeParticles];
    SmokeVertex* v = &vertices_[std::size_t(slot) * kSmokeParticles * 6];
    for (int i = 0; i < kSmokeParticles; ++i)
      for (int k = 0; k < 6; ++k) {
        SmokeVertex& out = v[i * 6 + k];
        out.x = p[i].x, out.y = p[i].y, out.z = p[i].z;
        out.ox = kCorner[k][0] * f;
        out.oy = kCorner[k][1] * f;
      }
  }
}

// ---- the effect items ----

namespace {

bool StepSmokeItem(void* data, float dt) {
  // Smoke lives in the tactical view only; elsewhere it waits.
  if (GetEffectsHooks().CurrentGameState() != FrameMode::Tactical) return true;
  // A frame of 0.02 s becomes 0.09 s of smoke time; the emission, ramp and life times are all in
  // this scale.
  static_cast<SmokeCloud*>(data)->Step(dt * kSmokeTimeScale);
  return true;
}

void FreeSmokeItem(void* data, int) {
  auto* cloud = static_cast<SmokeCloud*>(data);
  auto& all = Clouds();
  // Taken off the list before the delete, so the sight queries never meet a pointer to a freed
  // cloud.
  all.erase(std::remove(all.begin(), all.end(), cloud), all.end());
  delete cloud;
}

EffItem* WrapCloud(SmokeCloud* cloud) {
  auto* e = new EffItem(etSmoke, cloud);
  e->pausable = true;
  e->realTime = false;
  e->onStep = &StepSmokeItem;
  e->onFree = &FreeSmokeItem;
  e->LinkInto(0);
  cloud->SetEffectId(e->GEIID);
  Clouds().push_back(cloud);
  return e;
}

}  // namespace

EffItem* StartSmokeCloud(const Vec3& origin, float emissionTime, float rampTime, int followId) {
  if (!gEffectManager || !Finite(origin) || !std::isfinite(emissionTime) || !std::isfinite(rampTime)) return nullptr;
  return WrapCloud(new SmokeCloud(origin, std::max(emissionTime, 0.0f), std::max(rampTime, 0.0f), followId));
}

EffItem* StartSmokeGrenade(WorldObject* grenade, float smokeParameter) {
  if (!grenade) return nullptr;
  return StartSmokeCloud(grenade->m_Position, kSmokeTimeScale * smokeParameter, 1.0f, grenade->m_Id);
}

const std::vector<SmokeCloud*>& SmokeClouds() { return Clouds(); }

SmokeCloud* SmokeCloudOf(const EffItem* item) {
  // The step function is compared as well as the type, so data is cast just for items set up as
  // WrapCloud does it.
  if (!item || item->type != etSmoke || item->onStep != &StepSmokeItem) return nullptr;
  return static_cast<SmokeCloud*>(item->data);
}

SmokeCloud* FindSmokeCloud(int geiid) {
  if (!gEffectManager || Clouds().empty()) return nullptr;
  const EffItem* e = gEffectManager->FindByGEIID(geiid);
  return e && !e->IsDone() ? SmokeCloudOf(e) : nullptr;
}

bool SmokeSphereBlocks(int effect, int puff, const Vec3& from, const Vec3& to) {
  const SmokeCloud* c = FindSmokeCloud(effect);
  return c && c->SphereBlocks(puff, from, to);
}

bool FindSmokeSphere(const Vec3& from, const Vec3& to, int* effect, int* puff) {
  if (!gEffectManager || Clouds().empty()) return false;
  for (SmokeCloud* c : Clouds()) {
    int sphere = -1;
    if (!c->BlocksSight(from, to, &sphere)) continue;
    const int id = c->EffectId();
    if (id < 0) continue;
    if (effect) *effect = id;
    if (puff) *puff = sphere;
    return true;
  }
  return false;
}

// ---- saving ----

namespace {

constexpr float kLoadSlice = 0.075f;      // smoke seconds a loading step
constexpr float kLongestSmoke = 2700.0f;  // ten minutes of game time
// Clusters outlive their emitters by a minute or two; beyond that a loaded
// cloud is only counted on.
constexpr float kAfterglow = 200.0f;

}  // namespace

// LoadSmokeBlock reads by position, so both must keep this order. The clusters are not saved: a
// loaded cloud is run again with fresh random numbers and its puffs will differ.
void SaveSmokeBlock(TextWriter& w, const void* data) {
  const auto* c = static_cast<const SmokeCloud*>(data);
  w.WriteInt(c->FollowId());
  w.WriteVector(c->Origin());
  w.WriteFloat(c->Elapsed());
  w.WriteFloat(c->EmissionTime());
  w.WriteFloat(c->RampTime());
}

EffItem* LoadSmokeBlock(TextReader& r) {
  // A block cut short reads as missing, not as zeros.
  bool cut = r.AtEnd();
  const int follow = cut ? -1 : r.ReadInt();
  Vec3 origin;
  cut = cut || r.AtEnd();
  if (!cut) r.ReadVector(&origin);
  float figures[3] = {};
  for (float& f : figures) {
    cut = cut || r.AtEnd();
    if (!cut) f = r.ReadFloat();
  }
  const float elapsed = figures[0], emission = figures[1], ramp = figures[2];
  const auto sane = [](float f) { return std::isfinite(f) && f >= 0 && f <= kLongestSmoke; };
  // Elapsed has no upper limit, unlike the other two, since a cloud goes on counting after its
  // smoke is gone and the replay below is capped.
  const bool old = std::isfinite(elapsed) && elapsed >= 0;
  if (cut || r.Failed() || !Finite(origin) || std::fabs(origin.x) > 1e6f || std::fabs(origin.y) > 1e6f ||
      std::fabs(origin.z) > 1e6f || !old || !sane(emission) || !sane(ramp)) {
    LogMessage(4, "Effects: a saved smoke cloud is damaged; it is dropped");
    return nullptr;
  }
  EffItem* e = StartSmokeCloud(origin, emission, ramp, follow < 0 ? -1 : follow);
  SmokeCloud* c = SmokeCloudOf(e);
  if (!c) return nullptr;
  // In small steps as it ran: one long step would fling its clusters away.
  const float run = std::min(elapsed, emission + kAfterglow);
  // With an elapsed time of 1000 and an emission time of 90, 290 is replayed in about 3,870 steps,
  // and the other 710 is added below without simulating it.
  for (float done = 0; done < run;) {
    const float dt = std::min(kLoadSlice, run - done);
    c->Step(dt);
    done += dt;
  }
  c->AddElapsed(elapsed - run);
  return e;
}
