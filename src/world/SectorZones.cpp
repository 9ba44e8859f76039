/*
 * Keeps square zones per sector and draws their outlines as moving dots, in another colour while a
 * player's actor stands inside. A zone's outline is sampled onto the ground at its first drawing
 * and then kept. StepSectorZones advances each zone's phase, and DrawSectorZones turns that phase
 * into dot positions along the sampled pieces.
 */
#include "world/SectorZones.h"

#include <cmath>
#include <map>

#include "collision/CollisionWorld.h"
#include "core/Maths.h"
#include "game/GameModes.h"
#include "render/RenderBatch.h"
#include "render/RenderContext.h"
#include "world/SceneHooks.h"
#include "world/World.h"
#include "world/WorldTextures.h"

namespace {

constexpr std::uint32_t kGroundFlags = 159;
constexpr float kProbeAbove = 1.5f, kProbeBelow = 50.0f, kDotLift = 0.2f;
constexpr float kCycle = 1.5f;
// Levels span a few hundred units; a longer edge is damaged data.
constexpr float kLongestEdge = 2000.0f;
constexpr float kDotScale = 0.003f;
constexpr float kDotZBias = 7;

std::map<int, std::vector<std::unique_ptr<SectorZone>>>& Zones() {
  static std::map<int, std::vector<std::unique_ptr<SectorZone>>> zones;
  return zones;
}

// The ground under a point, raised a little so the dot is not buried in it.
Vec3 OnGround(CollisionWorld* level, const Vec3& p) {
  // Without collision data or a hit, the point comes back as it is, without the lift.
  if (!level || !level->HasCollision()) return p;
  Vec3 from = p + Vec3(0, kProbeAbove, 0), to = p - Vec3(0, kProbeBelow, 0);
  SegmentHit hit;
  if (!level->TestSegment(from, to, kGroundFlags, 0, hit)) return p;
  return hit.m_Point + Vec3(0, kDotLift, 0);
}

}  // namespace

SectorZone::SectorZone(const Vec3 (&c)[4]) {
  for (int i = 0; i < 4; ++i) corners[i] = c[i];
}

// Sampled once: later changes to the corners or the ground do not show. If no edge gave any
// pieces, the next call tries again.
void SectorZone::BuildOutline(CollisionWorld* level) {
  if (!starts.empty()) return;
  for (int i = 0; i < 4; ++i) SampleEdge(level, corners[i], corners[(i + 1) % 4]);
}

void SectorZone::SampleEdge(CollisionWorld* level, const Vec3& from, const Vec3& to) {
  Vec3 d = to - from;
  const float len = Vec3Length(d);
  // Written as a negated test so that a NaN length is refused as well.
  if (!(len <= kLongestEdge)) return;
  d = len > 0 ? d / len : Vec3();
  // About two pieces per unit and at least one, so the division below is sound. A length of 10
  // gives 21 pieces of roughly 0.48.
  const int n = int(2 * len + 1);
  const float step = len / float(n);
  for (int i = 0; i < n; ++i) {
    starts.push_back(OnGround(level, from + d * (float(i) * step)));
    ends.push_back(OnGround(level, from + d * (float(i + 1) * step)));
  }
}

// Tests the upright rectangle around the corners, ignoring height. A point exactly on the border
// is outside.
bool SectorZone::Holds(const Vec3& p) const {
  float x0 = corners[0].x, x1 = x0, z0 = corners[0].z, z1 = z0;
  for (const Vec3& c : corners) {
    x0 = std::fmin(x0, c.x), x1 = std::fmax(x1, c.x);
    z0 = std::fmin(z0, c.z), z1 = std::fmax(z1, c.z);
  }
  return p.x > x0 && p.x < x1 && p.z > z0 && p.z < z1;
}

void SectorZone::DotPositions(std::vector<Vec3>& out) const {
  // Turns a phase of 0 to 1.5 into 0 to 1. At 0.3 a dot is a fifth of the way from the piece's end
  // to its start; at 1.5 it reaches the start, where the dot of the piece before begins its next
  // run.
  const float b = phase * 0.6666667f;
  for (std::size_t k = 0; k < starts.size() && k < ends.size(); ++k) out.push_back(starts[k] * b + ends[k] * (1 - b));
}

std::unique_ptr<SectorZone> CreateSectorZone(const SectorArea& a) {
  const Vec3& c = a.centre;
  const float h = a.half;
  const Vec3 corners[4] = {
      {c.x - h, c.y, c.z - h}, {c.x - h, c.y, c.z + h}, {c.x + h, c.y, c.z + h}, {c.x + h, c.y, c.z - h}};
  return std::make_unique<SectorZone>(corners);
}

std::vector<std::unique_ptr<SectorZone>>& SectorZonesOf(int sector) { return Zones()[sector]; }

void ClearSectorZones() { Zones().clear(); }

// Searches without creating an entry for an unknown sector, unlike SectorZonesOf. Where zones
// overlap, the first in the list wins, so an actor there lights only that one.
SectorZone* FindSectorZone(const Vec3& p, int sector) {
  auto it = Zones().find(sector);
  if (it == Zones().end()) return nullptr;
  for (const auto& z : it->second)
    if (z->Holds(p)) return z.get();
  return nullptr;
}

void World::DrawSectorZones() {
  SceneHooks& h = SceneNeighbours();
  if (GameType() == GameKind::Tutorial) return;
  if (IsMultiplayerGame()) return h.DrawNetworkZones();
  auto& zones = SectorZonesOf(m_Sector);
  if (zones.empty() || h.RecorderPlaying()) return;
  std::vector<Vec3> actors;
  h.PlayerActorPositions(&actors);
  Texture* blue = LoadWorldTexture("bmp\\fx\\blue.bmp");
  Texture* yellow = LoadWorldTexture("bmp\\fx\\yellow.bmp");
  std::vector<Vec3> dots;
  for (const auto& zone : zones) {
    zone->BuildOutline(this);
    bool occupied = false;
    for (const Vec3& p : actors) occupied |= FindSectorZone(p, m_Sector) == zone.get();
    Texture* texture = occupied ? yellow : blue;
    dots.clear();
    zone->DotPositions(dots);
    for (const Vec3& p : dots) {
      WorldQuadQueue::AddScaled(texture, p, kDotScale, false);
      // The bias goes onto the quad queued just above, so this must directly follow the call and
      // is skipped without a texture.
      if (texture) WorldQuadQueue::FlatRuns().back().quads.back().zBias = kDotZBias;
    }
  }
}

void World::StepSectorZones(float real) {
  if (!std::isfinite(real) || real <= 0) return;
  for (const auto& zone : SectorZonesOf(m_Sector)) {
    zone->phase += real;
    if (zone->phase > kCycle) {
      // Keeps the overshoot so the motion stays even: 1.7 becomes 0.2. An exact multiple such as
      // 3.0 leaves 0 and is set to 1.5, the end of the cycle.
      zone->phase = std::fmod(zone->phase, kCycle);
      if (zone->phase == 0) zone->phase = kCycle;
    }
  }
}
