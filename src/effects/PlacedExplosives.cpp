/*
 * Puts explosive items into the level's mines list, counts their fuses down, marks them on the
 * ground and sets them off; laser sights are queued here too, independently. The fuse and state
 * live in the item's MineData, and a PlacedDriver, held by an effect item and listed in Drivers(),
 * ties them to the object in the list. Placing or adopting starts the driver, each step advances
 * the fuse, and each draw reads what the step left. Once the object is removed or purged, the
 * driver's next step ends it.
 */
#include "effects/PlacedExplosives.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "core/LocalStrings.h"
#include "core/Maths.h"
#include "core/SafeList.h"
#include "core/SmallBlockPool.h"
#include "effects/DamageDigits.h"
#include "effects/EffectManager.h"
#include "effects/Explosions.h"
#include "effects/TripWires.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"
#include "platform/d3d/D3DTypes.h"
#include "render/RenderBatch.h"
#include "render/Texture.h"

namespace {

constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr std::uint32_t kGreen = 0xFF00FF00u;

namespace d3d = plat::d3d;

constexpr float kMarkerScale = 0.008f;
constexpr float kRingHalfWidth = 0.02f;

// The frame driver of one placed explosive.
struct PlacedDriver {
  Item* item = nullptr;
  // Not owned and possibly already deleted, so StepPlaced looks this address up in the mines list
  // before reading through it.
  WorldObject* object = nullptr;
  // Who placed it, by GUMID (-1 none): he may leave the world before it goes.
  std::int32_t ownerGumid = -1;
  std::vector<Vec3> ring;  // a radius mine's arm ring on the ground
};

int g_markersDrawn = 0;
int g_lasersDrawn = 0;

// Lets DriverOf find a driver by its object and a level clear reach them all. The list does not
// own them: their effect items free them through FreePlaced.
std::vector<PlacedDriver*>& Drivers() {
  static std::vector<PlacedDriver*> drivers;
  return drivers;
}

Texture* MarkerTexture() {
  static TextureSlot marker;
  return marker.Get([] { return LoadTexture("bmp\\FX\\Mine.tga"); });
}

void DrawRing(const std::vector<Vec3>& ring, Texture* t) {
  if (ring.size() < 2) return;
  std::vector<ColourTexVertex3D> strip;
  strip.reserve(ring.size() * 2 + 2);
  // The loop goes one past the end, so the first point comes again and closes the band: 20 points
  // give 21 pairs, the 42 vertices reserved above.
  for (std::size_t i = 0; i <= ring.size(); ++i) {
    const Vec3& p = ring[i % ring.size()];
    const Vec3& next = ring[(i + 1) % ring.size()];
    Vec3 along = next - p;
    along.y = 0;
    if (!(Vec3LengthSq(along) > 1e-12f)) along = Vec3(1, 0, 0);
    along = Vec3Normalize(along);
    // A quarter turn in the ground plane: for a stretch along (1, 0, 0) the side is (0, 0, 0.02),
    // which makes the band 0.04 wide.
    const Vec3 side(-along.z * kRingHalfWidth, 0, along.x * kRingHalfWidth);
    const float u = float(i % 2);
    const Vec3 a = p + side, b = p - side;
    strip.push_back({a.x, a.y, a.z, 0xFFFFFFFFu, u, 0});
    strip.push_back({b.x, b.y, b.z, 0xFFFFFFFFu, u, 1});
  }
  QueueTexturedBatch3D(strip.data(), int(strip.size()), d3d::D3DPT_TRIANGLESTRIP, t, d3d::D3DTOP_MODULATE,
                       d3d::D3DTOP_MODULATE, true, false);
}

void DrawMarker(const PlacedDriver& d, const MineData& s, const MineInfo& def) {
  if (s.State != psCounting && s.State != psArmed) return;
  const int side = gMultiPlayer ? gMultiPlayer->LocalSideIndex() : -1;
  if (def.Hidden && !TripWire::SeenBySide(s.SeeMeInfo, side)) return;
  Texture* t = MarkerTexture();
  if (!t) return;
  ++g_markersDrawn;
  // Type 1 draws its ring, or the plain marker at Pos if it has none, as after a silent placing.
  // Type 2 puts the marker midway between its ends: x = 2 and x = 6 give x = 4.
  switch (def.Type) {
    case 1:
      if (!d.ring.empty()) {
        DrawRing(d.ring, t);
        return;
      }
      break;
    case 2:
      WorldQuadQueue::AddSpannedScaled(t, (s.Pos + s.EndPos) * 0.5f + Vec3(0, 0.02f, 0), Vec3(1, 0, 0), Vec3(0, 0, 1),
                                       kMarkerScale, false);
      return;
    default:
      break;
  }
  WorldQuadQueue::AddSpannedScaled(t, s.Pos + Vec3(0, 0.02f, 0), Vec3(1, 0, 0), Vec3(0, 0, 1), kMarkerScale, false);
}

// The checks go from the bare address inwards: list membership, then the object's removed flag,
// then its item. In another order they could read through a deleted object. Returning false ends
// the effect.
bool StepPlaced(void* p, float dt) {
  auto* d = static_cast<PlacedDriver*>(p);
  // Looked for before it is touched: a purged object is gone from the list.
  SafeList* mines = LevelLists().mines;
  if (!mines || !mines->Contains(d->object)) return false;
  GroundItem* g = AsGroundItem(d->object);
  // The object went (detonated, cleared) or carries another item now.
  if (!g || g->m_Removed || g->m_Item != d->item || !d->item) return false;
  MineData* state = d->item->Mine();
  const MineInfo* def = d->item->This ? d->item->This->Mine() : nullptr;
  if (!state || !def) return false;
  UpdatePlacedExplosive(*state, *def, d->object, dt);
  return true;
}

void DrawPlacedMarker(void* p) {
  const auto* d = static_cast<const PlacedDriver*>(p);
  const MineData* state = d->item ? d->item->Mine() : nullptr;
  const MineInfo* def = d->item && d->item->This ? d->item->This->Mine() : nullptr;
  if (state && def) DrawMarker(*d, *state, *def);
}

void FreePlaced(void* p, int) {
  auto* d = static_cast<PlacedDriver*>(p);
  auto& all = Drivers();
  // Taken off the list first, so that DriverOf and ClearPlacedExplosives cannot meet a freed
  // driver.
  all.erase(std::remove(all.begin(), all.end(), d), all.end());
  PoolDelete(d);
}

PlacedDriver* DriverOf(const WorldObject* object) {
  for (PlacedDriver* d : Drivers())
    if (d->object == object) return d;
  return nullptr;
}

// The effect that counts the fuse down and draws the marker.
PlacedDriver* StartPlacedDriver(Item* item, WorldObject* object, std::int32_t ownerGumid) {
  auto* d = PoolNew<PlacedDriver>();
  d->item = item;
  d->object = object;
  d->ownerGumid = ownerGumid;
  auto* e = new EffItem(etPlacedExplosive, d);
  e->pausable = true;
  e->realTime = false;
  e->onStep = &StepPlaced;
  e->onDraw = &DrawPlacedMarker;
  e->onFree = &FreePlaced;
  e->LinkInto(0);
  Drivers().push_back(d);
  return d;
}

}  // namespace

WorldObject* PlaceExplosive(Item* item, ZMonster* owner, const Vec3& position, bool silent) {
  const MineInfo* def = item && item->This ? item->This->Mine() : nullptr;
  MineData* state = item ? item->Mine() : nullptr;
  SafeList* mines = LevelLists().mines;
  if (!def || !state || !mines) return nullptr;
  GroundItem* ground = DropItemInto(owner, mines, item, position + Vec3(0, 0.1f, 0), false);
  if (!ground) return nullptr;
  state->State = psCounting;
  state->Pos = position;
  state->Object = ground;
  state->ObjectId = ground->m_Id;
  // A negative or non-finite fuse time becomes 0. Arming waits for the time to fall below zero, so
  // such an explosive arms on its first step with a positive dt.
  state->ActivationTimeLeft = std::isfinite(def->ActivationTime) && def->ActivationTime > 0 ? def->ActivationTime : 0;
  state->TextTime = 0;
  // Told every time, a silent (loaded) placing too: only the ring waits for a loud one.
  const std::string text = FormatLocal(943, "The explosive is set: %d s", int(state->ActivationTimeLeft));
  ActorNeighbours().HudMessage(text.c_str(), kRed);
  if (gEffectManager) {
    PlacedDriver* d = StartPlacedDriver(item, ground, owner ? owner->GUMID : -1);
    if (!silent && def->Type == 1) d->ring = BuildArmRing(position, def->ArmRadius);
  }
  return ground;
}

bool AdoptLoadedExplosive(WorldObject* mine) {
  GroundItem* g = AsGroundItem(mine);
  Item* item = g ? g->m_Item : nullptr;
  const MineInfo* def = item && item->This ? item->This->Mine() : nullptr;
  MineData* s = item ? item->Mine() : nullptr;
  if (!def || !s || !gEffectManager) return false;
  // An object that already has a driver keeps it; a second one would run the same fuse down twice
  // as fast.
  if (DriverOf(mine)) return true;
  s->Object = mine;
  s->ObjectId = mine->m_Id;
  // A damaged save counts down from nothing rather than forever.
  s->ActivationTimeLeft = std::isfinite(s->ActivationTimeLeft) ? std::max(s->ActivationTimeLeft, 0.0f) : 0.0f;
  if (!std::isfinite(s->TextTime)) s->TextTime = 0;
  PlacedDriver* d = StartPlacedDriver(item, mine, -1);
  if (def->Type == 1) d->ring = BuildArmRing(s->Pos, def->ArmRadius);
  return true;
}

void UpdatePlacedExplosive(MineData& s, const MineInfo&, WorldObject* object, float dt) {
  if (s.State != psCounting) return;
  s.ActivationTimeLeft -= dt;
  s.TextTime += dt;
  if (s.ActivationTimeLeft < 0) {
    s.ActivationTimeLeft = 0;
    s.State = psArmed;
    ActorNeighbours().HudMessage(GetLocalString(942, "The explosive is armed"), kRed);
    return;
  }
  // With a 5 s fuse and steps of 0.25 s, this passes on every fifth step: 3.75, 2.5 and 1.25 s are
  // left and the labels read 3, 2 and 1, since the cast drops the fraction. Step 20 leaves exactly
  // 0, which gives no label, and step 21 goes below zero and arms.
  if (s.TextTime > 1) {
    s.TextTime = 0;
    if (s.ActivationTimeLeft >= 1 && object) {
      char label[24];
      std::snprintf(label, sizeof label, "%d s", int(s.ActivationTimeLeft));
      ShowDamageDigits(label, object->m_Position + Vec3(0, 0.5f, 0), kGreen);
    }
  }
}

void DetonatePlaced(WorldObject* mine) {
  GroundItem* g = AsGroundItem(mine);
  if (!g) return;
  MineData* s = g->m_Item ? g->m_Item->Mine() : nullptr;
  if (s && s->Grenade && LevelLists().ground) {
    // A trip wire sets off the grenade tied to it.
    Item* grenade = s->Grenade;
    // The wire lets go of the grenade first, so the item does not hang on both the wire and the
    // new ground object.
    s->Grenade = nullptr;
    if (GroundItem* tied = DropItemInto(nullptr, LevelLists().ground, grenade, g->m_Position, false))
      DetonateExplosive(tied);
  } else {
    DetonateExplosive(mine);
  }
  mine->m_Removed = 1;
}

WorldObject* PlaceAndDetonate(Item* item, const Vec3& position) {
  WorldObject* o = PlaceExplosive(item, nullptr, position, false);
  if (o) DetonatePlaced(o);
  return o;
}

void ClearPlacedExplosives() {
  // A driver must not compare a deleted object's address with a new one.
  for (PlacedDriver* d : Drivers()) {
    // The drivers are not freed here, as their effect items still point to them. DrawPlacedMarker
    // copes with the null item until the next step.
    d->object = nullptr;
    d->item = nullptr;
  }
  SafeList* mines = LevelLists().mines;
  if (!mines) return;
  for (SafeListIter it(*mines); it.Next();)
    if (WorldObject* o = it.As<WorldObject>()) o->m_Removed = 1;
  PurgeRemovedObjects(*mines);
}

const std::vector<Vec3>* ArmRingOf(const WorldObject* mine) {
  // The pointer leads into the driver and is valid only while that lives. Kinds without a ring
  // give an empty vector, not null.
  const PlacedDriver* d = DriverOf(mine);
  return d ? &d->ring : nullptr;
}

// ---- laser sights ----

void DrawLaserSight(const Vec3& from, const Vec3& to, bool red) {
  static Texture* beam = nullptr;
  static Texture* spot = nullptr;
  static int colour = -1;
  static unsigned generation = 0;  // the cache's life the two came from
  // One colour's pair is held at a time, so a change of colour loads again. A new cache generation
  // does too, because the old pointers belong to the previous one.
  if (colour != int(red) || generation != TextureCache::Generation()) {
    colour = int(red);
    generation = TextureCache::Generation();
    beam = LoadTexture(red ? "bmp\\red_laser2.tga" : "bmp\\green_laser2.tga", {}, true, -1);
    spot = LoadTexture(red ? "bmp\\red_spot.tga" : "bmp\\green_spot.tga", {}, true, -1);
  }
  float w = 0;
  if (!LaserBeamWidth(from, to, &w)) return;
  ++g_lasersDrawn;
  const float half = w * 0.5f;
  // A green beam in red would modulate to black.
  const std::uint32_t c = red ? 0xFFFF0000u : 0xFF00FF00u;
  // The band stands upright, its edges moved only in height: 0.002 each way at the muzzle,
  // matching the 0.004 LaserBeamWidth starts from, and half the computed width at the far end.
  const ColourTexVertex3D band[4] = {
      {from.x, from.y + 0.002f, from.z, c, 0, 0},
      {from.x, from.y - 0.002f, from.z, c, 0, 1},
      {to.x, to.y + half, to.z, c, 1, 0},
      {to.x, to.y - half, to.z, c, 1, 1},
  };
  if (beam)
    QueueTexturedBatch3D(band, 4, d3d::D3DPT_TRIANGLESTRIP, beam, d3d::D3DTOP_MODULATE, d3d::D3DTOP_MODULATE, true,
                         false);
  // The spot lies across the beam: its side is "up" turned a quarter about it.
  const Vec3 dir = Vec3Normalize(to - from);
  Vec3 side = Cross(dir, Vec3(0, 1, 0));
  // A vertical beam is parallel to the up axis and its cross product vanishes, so X serves as the
  // side.
  if (!(Vec3LengthSq(side) > 1e-12f)) side = Vec3(1, 0, 0);
  side = Vec3Normalize(side) * half;
  const Vec3 up = Vec3Normalize(Cross(side, dir)) * half;
  const Vec3 p0 = to - side + up, p1 = to - side - up, p2 = to + side + up, p3 = to + side - up;
  const ColourTexVertex3D quad[4] = {
      {p0.x, p0.y, p0.z, c, 0, 0},
      {p1.x, p1.y, p1.z, c, 0, 1},
      {p2.x, p2.y, p2.z, c, 1, 0},
      {p3.x, p3.y, p3.z, c, 1, 1},
  };
  if (spot)
    QueueTexturedBatch3D(quad, 4, d3d::D3DPT_TRIANGLESTRIP, spot, d3d::D3DTOP_MODULATE, d3d::D3DTOP_MODULATE, true,
                         false);
}

bool LaserBeamWidth(const Vec3& from, const Vec3& to, float* width) {
  const float d = Vec3Distance(from, to);
  // On false the width is left unwritten. At 100 units it comes to about 0.0105 + 0.004 = 0.0145.
  if (!std::isfinite(d) || !(d > 1e-6f)) return false;
  *width = d * std::sin(0.00010471976f) + 0.004f;
  return true;
}

int PlacedMarkersDrawn() { return g_markersDrawn; }
int LaserSightsDrawn() { return g_lasersDrawn; }
