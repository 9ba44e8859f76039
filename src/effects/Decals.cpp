/*
 * Fills, ages, draws and saves a ring of surface marks. New marks take a slot through Next, which
 * moves the shared cursor, and their axes already hold the scale. Step ages the slots and settles
 * which are visible, so it must run before Draw, which queues them as biased quads. Both return at
 * once while quiet_ is set. Save walks the ring from the cursor, and Load refills it from slot 1
 * so that the reuse order carries on.
 */
#include "effects/Decals.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "collision/CollideTri.h"
#include "collision/CollisionObject.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "effects/EffectManager.h"
#include "models/MeshObject.h"
#include "render/RenderBatch.h"
#include "render/Texture.h"
#include "world/LightManager.h"
#include "world/Materials.h"
#include "world/World.h"

namespace {

constexpr float kImpactScale = 0.05f;
constexpr float kDecalBias = 5.0f;
constexpr float kHoleTexelSize = 0.0375f;

bool TinyTriangle(const CollideTri* t) {
  if (!t || !t->e0 || !t->e1 || !t->e2) return true;
  return Vec3LengthSq(*t->e0) < 0.0625f || Vec3LengthSq(*t->e1) < 0.0625f || Vec3LengthSq(*t->e2) < 0.0625f;
}

}  // namespace

DecalManager* Decals() { return gEffectManager ? gEffectManager->decals.get() : nullptr; }

void SurfaceAxes(const Vec3& n, float angle, Vec3* axisA, Vec3* axisC) {
  Vec3 a;
  // A wall's first axis is horizontal and at right angles to the normal: n = (0, 0, 1) gives a =
  // (1, 0, 0) and c = (0, 1, 0). Near a floor or ceiling this vector shrinks towards zero, so
  // those are handled apart.
  if (std::fabs(n.x) > 0.01f || std::fabs(n.z) > 0.01f) {
    a = Vec3(n.z, 0, -n.x);
  } else {
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    const int i = ax >= ay && ax >= az ? 0 : ay >= az ? 1 : 2;
    const float big = i == 0 ? ax : i == 1 ? ay : az;
    if (std::fabs(big - 1.0f) > 0.01f) {
      const Vec3 unit = i == 0 ? Vec3(1, 0, 0) : i == 1 ? Vec3(0, 1, 0) : Vec3(0, 0, 1);
      a = Cross(unit, n);
    } else if (i == 0) {
      a = Vec3(0, 0, n.x > 0 ? -1.0f : 1.0f);
    } else if (i == 1) {
      a = Vec3(0, 0, -1);
    } else {
      a = Vec3(n.z, 0, 0);
    }
  }
  Vec3 c = Cross(n, a);
  // A zero normal has no plane: no axes rather than NaN ones.
  a = Vec3LengthSq(a) > 0 ? Vec3Normalize(a) : Vec3();
  c = Vec3LengthSq(c) > 0 ? Vec3Normalize(c) : Vec3();
  if (angle != 0 && Vec3LengthSq(n) > 0) {
    Matrix4 turn;
    MatrixRotationAxis(turn, Vec3Normalize(n), angle);
    Vec3TransformNormal(a, a, turn);
    Vec3TransformNormal(c, c, turn);
  }
  *axisA = a;
  *axisC = c;
}

void QueueBiasedQuad(Texture* texture, const Vec3& at, const Vec3& axis1, const Vec3& axis2, float size1, float size2,
                     int colourOp, int alphaOp, std::uint32_t colour, bool noDepthTest, float bias) {
  if (!texture || !Finite(at) || !Finite(axis1) || !Finite(axis2) || !std::isfinite(size1) || !std::isfinite(size2))
    return;
  WorldQuadQueue::AddSpannedBlend(texture, at, axis1, axis2, size1, size2, colourOp, alphaOp, colour, noDepthTest);
  // The queue call takes no bias, so it is written afterwards to the newest quad of the newest
  // run; the checks cover an empty queue.
  auto& runs = WorldQuadQueue::SpannedRuns();
  if (!runs.empty() && !runs.back().quads.empty()) runs.back().quads.back().zBias = bias;
}

Texture* DecalManager::MaterialDecal(int material) {
  if (material < 0 || material >= kMaterialCount) return nullptr;
  const auto& pictures = gMaterialDescs[material].decals;
  std::vector<Texture*> have;
  for (Texture* t : pictures)
    if (t) have.push_back(t);
  if (have.empty()) return nullptr;
  return have[std::size_t(LooksRandomInt(int(have.size())))];
}

// The slot comes back with its old contents, so callers reset it. The cursor names the newest
// slot: it starts at 0, so slot 1 is filled first, and after 149 it wraps to 0.
Decal& DecalManager::Next() {
  quiet_ = false;
  cursor_ = cursor_ >= kDecalSlots - 1 ? 0 : cursor_ + 1;
  return slots_[cursor_];
}

Decal* DecalManager::AddDecal(int type, float timeToLive, float scale, CollideTri* triangle, const Vec3& centre,
                              const Vec3& axis1, const Vec3& axis2, int material, Texture* texture) {
  // Refused before Next, so a rejected triangle does not cost the oldest decal its slot.
  if (TinyTriangle(triangle)) return nullptr;
  Decal& d = Next();
  d = Decal();
  d.texture = texture ? texture : MaterialDecal(material);
  d.timeToLive = timeToLive;
  d.type = type;
  d.triangle = triangle;
  d.right = axis1 * scale;
  d.up = axis2 * scale;
  d.vertex = centre;
  d.visible = true;
  return &d;
}

Decal* DecalManager::AddImpactDecal(const ImpactRecord& r) {
  // A shot that passes a lamp puts it out.
  if (World* w = CurrentWorld(); w && gLightManager) {
    const Vec3 seg = r.point - r.shotStart;
    const float len2 = Vec3LengthSq(seg);
    for (int i = 0; i < w->m_Lights.Count(); ++i) {
      LightSource* s = w->m_Lights.At(i);
      if (!s || s->IsGroupSlotFree()) continue;
      // Clamped below, so a lamp behind the start or past the hit is measured from that end. A
      // shot from (0, 0, 0) to (10, 0, 0) and a lamp at (4, 0.1, 0) give t = 40 / 100 = 0.4 and a
      // squared distance of 0.01, under 0.04 (0.2 squared), so the lamp goes out.
      float t = len2 > 0 ? Dot(s->Position - r.shotStart, seg) / len2 : 0.0f;
      t = std::clamp(t, 0.0f, 1.0f);
      const Vec3 nearest = r.shotStart + seg * t;
      if (Vec3LengthSq(s->Position - nearest) < 0.04f) gLightManager->RemoveLight(s, true);
    }
  }
  return PlaceImpactDecal(r);
}

Decal* DecalManager::PlaceImpactDecal(const ImpactRecord& r) {
  if (!Finite(r.point) || !Finite(r.normal)) return nullptr;
  Decal& d = Next();
  d = Decal();
  d.texture = r.texture ? r.texture : MaterialDecal(r.material);
  d.timeToLive = r.timeToLive;
  d.triangle = r.triangle;
  d.type = std::clamp(r.kind, 0, 3);
  Vec3 a, c;
  SurfaceAxes(r.normal, 0, &a, &c);
  d.right = a * kImpactScale;
  d.up = c * kImpactScale;
  d.vertex = r.point;
  d.visible = true;
  return &d;
}

int DecalManager::AddHitMark(CollideTri* triangle, const Vec3& point, const Vec3& direction, int material) {
  if (!triangle) return -1;
  ImpactRecord r;
  r.triangle = triangle;
  r.point = point;
  r.material = material;
  // The face the shot came from; a triangle without a normal takes the shot's.
  r.normal = triangle->normal ? *triangle->normal : -direction;
  if (Dot(r.normal, direction) > 0) r.normal = -r.normal;
  // Next has just moved the cursor to this decal; the id holds until the ring reuses the slot.
  return PlaceImpactDecal(r) ? cursor_ : -1;
}

namespace {

MeshObject* MeshOf(const CollideTri* t) { return t ? dynamic_cast<MeshObject*>(t->owner) : nullptr; }

}  // namespace

void DecalManager::RefreshVisibility() {
  for (Decal& d : slots_) {
    if (!d.Alive()) continue;
    // Switching objects show and hide theirs through ToggleFor.
    if (MeshObject* m = MeshOf(d.triangle); m && m->twoStateIndex == -1) d.visible = !m->m_Hidden;
  }
}

void DecalManager::Step(float dt) {
  if (quiet_) return;
  RefreshVisibility();
  bool quiet = true;
  for (Decal& d : slots_) {
    if (d.visible) {
      if (d.timeToLive != -1.0f) {
        const float left = d.timeToLive - dt;
        // A countdown that lands on exactly -1 would turn the decal permanent, so that result is
        // not stored: 0.5 left with a dt of 1.5 stays 0.5 and waits for a later step. Hidden
        // decals do not age.
        if (left != -1.0f) d.timeToLive = left;
      }
      if (!d.Alive() || !d.texture) d.visible = false;
    }
    // A hidden but living decal keeps the steps running, since its mesh may be shown again.
    quiet = quiet && !d.visible && !d.Alive();
  }
  quiet_ = quiet;
}

void DecalManager::Draw() const {
  if (quiet_) return;
  for (const Decal& d : slots_) {
    if (!d.visible || !d.texture) continue;
    // A hole's texture 64 wide is queued at 64 * 0.0375 = 2.4, on axes that PlaceImpactDecal made
    // 0.05 long. Blood takes the texture's size unchanged, so its axes alone carry the scale.
    const float k = d.type == kDecalBlood ? 1.0f : kHoleTexelSize;
    QueueBiasedQuad(d.texture, d.vertex, d.right, d.up, d.texture->displayWidth * k, d.texture->displayHeight * k,
                    d.colourOp, d.alphaOp, d.colour, false, kDecalBias);
  }
}

void DecalManager::ToggleFor(const void* object) {
  // Without this, a null object would match each mesh whose m_OtherState is null.
  if (!object) return;
  for (Decal& d : slots_) {
    MeshObject* m = MeshOf(d.triangle);
    if (!m) continue;
    if (m == object || m->m_OtherState == object) {
      d.visible = !d.visible;
      if (d.visible) quiet_ = false;
    }
  }
}

// Clears the pointer so that it cannot dangle; from then on the decal no longer follows its mesh's
// visibility and is saved without a TriUID.
void DecalManager::ForgetTriangle(const CollideTri* triangle) {
  if (!triangle) return;
  for (Decal& d : slots_)
    if (d.triangle == triangle) d.triangle = nullptr;
}

int DecalManager::LiveCount() const {
  int n = 0;
  for (const Decal& d : slots_)
    if (d.visible && d.Alive()) ++n;
  return n;
}

void DecalManager::Save(TextWriter& w) const {
  // Oldest first from the slot after the cursor; the newest 149 are kept.
  std::vector<const Decal*> live;
  for (int k = 1; k <= kDecalSlots; ++k) {
    // With the cursor at 3 this visits slots 4 to 149, then 0 to 3.
    const Decal& d = slots_[(cursor_ + k) % kDecalSlots];
    if (d.visible && d.Alive()) live.push_back(&d);
  }
  // Load fills from slot 1 and refuses a count of 150, so a full ring gives up its oldest decal
  // here.
  if (live.size() > std::size_t(kDecalSlots - 1)) live.erase(live.begin(), live.end() - (kDecalSlots - 1));
  w.WriteKey("Current");
  w.WriteInt(int(live.size()));
  for (const Decal* d : live) {
    w.WriteKey("TimeToLive");
    w.WriteFloat(d->timeToLive);
    w.WriteKey("Right");
    w.WriteVector(d->right);
    w.WriteKey("Up");
    w.WriteVector(d->up);
    w.WriteKey("vertex");
    w.WriteVector(d->vertex);
    w.WriteKey("Angles");
    w.WriteVector(d->angles);
    w.WriteKey("Visible");
    w.WriteInt(d->visible ? 1 : 0);
    w.WriteKey("type");
    w.WriteInt(d->type);
    w.WriteKey("Map");
    w.WriteQuoted(d->texture ? d->texture->Key() : std::string("(NULL)"));
    if (d->triangle) {
      w.WriteKey("TriUID");
      w.WriteInt(d->triangle->uid);
    }
  }
}

bool DecalManager::Load(TextReader& r) {
  for (Decal& d : slots_) d = Decal();
  cursor_ = 0;
  quiet_ = false;
  if (!r.IsKeyword("Current", true)) {
    LogMessage(4, "Effects: the decals have no \"Current\"; none loaded");
    return false;
  }
  const int n = r.ReadInt();
  if (n < 0 || n >= kDecalSlots) {
    LogMessage(4, "Effects: %d decals (at most %d); none loaded", n, kDecalSlots - 1);
    return false;
  }
  World* world = CurrentWorld();
  for (int i = 1; i <= n; ++i) {
    Decal& d = slots_[i];
    auto key = [&](const char* k) {
      if (r.IsKeyword(k, true)) return true;
      LogMessage(4, "Effects: decal %d lacks \"%s\"; the decals are dropped", i, k);
      return false;
    };
    if (!key("TimeToLive")) break;
    d.timeToLive = r.ReadFloat();
    if (!key("Right")) break;
    r.ReadVector(&d.right);
    if (!key("Up")) break;
    r.ReadVector(&d.up);
    if (!key("vertex")) break;
    r.ReadVector(&d.vertex);
    if (!key("Angles")) break;
    r.ReadVector(&d.angles);
    if (!key("Visible")) break;
    d.visible = r.ReadBool();
    if (!key("type")) break;
    d.type = r.ReadInt();
    if (!key("Map")) break;
    const std::string map = r.ReadQuoted();
    d.texture = map == "(NULL)" ? nullptr : TextureCache::Find(map);
    if (r.IsKeyword("TriUID", true)) {
      const int uid = r.ReadInt();
      d.triangle = world ? world->FindTriangleByUID(uid) : nullptr;
    }
    // Counts the decals read so far and doubles as the ring position, so the next mark goes after
    // the newest. A missing key breaks out before this line: with n = 5 and decal 3 lacking "Up",
    // cursor_ stays 2 and the test after the loop empties the slots.
    cursor_ = i;
    if (!std::isfinite(d.timeToLive) || !Finite(d.right) || !Finite(d.up) || !Finite(d.vertex) || !Finite(d.angles)) {
      LogMessage(4, "Effects: decal %d holds a value that is not a number; it is dropped", i);
      // Only this decal goes: cursor_ already counts it, so the rest of the block can still load.
      d = Decal();
      continue;
    }
    if (!d.texture) d.visible = false;
    if (r.Failed()) break;
  }
  if (cursor_ != n) {
    for (Decal& d : slots_) d = Decal();
    cursor_ = 0;
    return false;
  }
  return true;
}
