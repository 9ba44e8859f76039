/*
 * Turns glass hits into damage, breakage and splinters, and saves and restores that state. At
 * level load Prepare gathers an object's fragile triangles from the collision grid into records
 * and gives its mesh one extra subset with a broken picture. A hit reaches HitAll, which spreads
 * the damage over the records, moves broken faces to that subset, takes their triangles out of the
 * grid, and then may open portals and throw splinters. WorldGlass leads from a struck triangle to
 * its object by the triangle's owner.
 */
#include "world/Fragile.h"

#include <algorithm>
#include <cmath>

#include "collision/CollideTri.h"
#include "collision/Portal.h"
#include "core/Maths.h"
#include "core/Options.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "models/MeshObject.h"
#include "objects/Shivers.h"
#include "platform/d3d/Mesh.h"
#include "world/LightSource.h"
#include "world/Materials.h"
#include "world/World.h"
#include "world/WorldEnv.h"
#include "world/WorldTextures.h"

namespace {

// Prepare copies these pointers into the meshes, so the pictures must be loaded before a level is
// prepared; otherwise the broken subset gets a null texture.
Texture* g_brokenTransparent[3] = {};
Texture* g_brokenOpaque = nullptr;
// Exclusive bound: 149 is the highest id kept, both when a decal is attached and when a list is
// loaded.
constexpr int kMaxDecalId = 150;

// Subset 0 is also the answer for a missing mesh, a bad face or a failed lock, so callers cannot
// tell these from a real 0.
int FaceSubset(const MeshObject& m, int face) {
  if (!m.mesh || face < 0 || std::uint32_t(face) >= m.mesh->GetNumFaces()) return 0;
  std::uint32_t* attr = nullptr;
  if (plat::d3d::Failed(m.mesh->LockAttributeBuffer(0, &attr)) || !attr) return 0;
  const int s = int(attr[face]);
  m.mesh->UnlockAttributeBuffer();
  return s;
}

}  // namespace

void LoadBrokenWindowTextures() {
  // Which materials are glass, for bodies and shots before any level is entered.
  LoadGlassMaterials();
  g_brokenTransparent[0] = LoadWorldTexture("bmp\\FX\\Glass\\BrokenWindow1.tga");
  g_brokenTransparent[1] = LoadWorldTexture("bmp\\FX\\Glass\\BrokenWindow2.tga");
  g_brokenTransparent[2] = LoadWorldTexture("bmp\\FX\\Glass\\BrokenWindow3.tga");
  g_brokenOpaque = LoadWorldTexture("bmp\\FX\\Glass\\BrokenWindow_Op.tga");
}

void ForgetBrokenWindowTextures() {
  for (Texture*& t : g_brokenTransparent) t = nullptr;
  g_brokenOpaque = nullptr;
}

FragileObject* FindFragileObject(const std::vector<FragileObject*>& list, const MeshObject* mesh) {
  for (FragileObject* f : list)
    if (f->object == mesh) return f;
  return nullptr;
}

// A face of -1, which callers pass for a record without a triangle, is turned away here.
void FragileObject::SetFaceSubset(int face, int subset) {
  MeshObject& m = *object;
  if (!m.mesh || face < 0 || std::uint32_t(face) >= m.mesh->GetNumFaces()) return;
  std::uint32_t* attr = nullptr;
  if (plat::d3d::Failed(m.mesh->LockAttributeBuffer(0, &attr)) || !attr) return;
  attr[face] = std::uint32_t(subset);
  m.mesh->UnlockAttributeBuffer();
  // Faces no longer run in subset order: draw by scanning the ids.
  m.mesh->SetAttributeTable(nullptr, 0);
}

// Safe to repeat as far as the records go: a triangle already recorded is skipped, which also
// covers one listed in several cells or lists.
void FragileObject::CollectTriangles(World& world) {
  if (!world.HasCollision()) return;
  MeshObject& m = *object;
  const float margin = CollisionWorld::kPlacementMargin;
  const int x0 = world.CellOf(m.m_BoxMin.x - margin), x1 = world.CellOf(m.m_BoxMax.x + margin);
  const int z0 = world.CellOf(m.m_BoxMin.z - margin), z1 = world.CellOf(m.m_BoxMax.z + margin);
  // This order, with 10 before 9, decides the order of the records. Saved games hold records by
  // position only, so changing it would give saved damage to the wrong triangles.
  static constexpr int kLists[] = {0, 1, 2, 3, 4, 5, 6, 10, 9};
  for (int x = x0; x <= x1; ++x)
    for (int z = z0; z <= z1; ++z)
      for (int l : kLists) {
        const CollisionWorld::TriList& list = world.m_Grid[x][z].lists[l];
        for (int i = 0; i < list.count; ++i) {
          CollideTri* t = list.slots[i];
          if (!t || t->owner != object) continue;
          if (std::any_of(records.begin(), records.end(), [t](const FragileTriangle& r) { return r.tri == t; }))
            continue;
          // Material -1 counts as 0; otherwise the top four bits are masked off, so 0x30000005
          // gives 5 and the id cannot be negative.
          const std::int32_t id = t->material == -1 ? 0 : t->material & 0x0FFFFFFF;
          if (id >= kMaterialCount || !gMaterialDescs[id].fragile) continue;
          FragileTriangle r;
          r.tri = t;
          // Subset and texture are noted while the face is whole: Reset puts the subset back and
          // the splinters take the texture.
          r.initialSubset = FaceSubset(m, t->face);
          r.initialTexture = m.SubsetTexture(r.initialSubset, 0);
          records.insert(records.begin(), r);
        }
      }
}

// Every run that finds subsets appends another one, so it belongs once to each loaded mesh.
void FragileObject::Prepare(World& world) {
  CollectTriangles(world);
  MeshObject& m = *object;
  // Without this the unsigned last index below would wrap round.
  if (m.subsetCount == 0) return;
  // With 3 subsets, last is 2, n is 4 and the broken subset becomes number 3.
  const std::uint32_t last = m.subsetCount - 1, n = m.subsetCount + 1;
  // The new subset starts as a copy of the last one; an array too short to reach the last subset
  // is left as it is.
  auto grow = [&](auto& v) {
    if (v.size() > last) v.push_back(v[last]);
  };
  grow(m.materials);
  grow(m.alternateMaterials);
  grow(m.subsetWords);
  grow(m.texturePaths);
  grow(m.maskPaths);
  if (!m.fade.empty()) grow(m.fade);
  // Textures lie set after set, so a wider set shifts all later ones and the array must be
  // rebuilt. Going from 3 to 4 subsets, set 1 subset 2 moves from index 5 to 6, and the broken
  // picture of set 1 lands at 7.
  std::vector<Texture*> textures(std::size_t(m.textureSetCount) * n, nullptr);
  for (int set = 0; set < m.textureSetCount; ++set) {
    for (std::uint32_t s = 0; s < m.subsetCount; ++s) {
      const std::size_t from = std::size_t(set) * m.subsetCount + s;
      if (from < m.textures.size()) textures[std::size_t(set) * n + s] = m.textures[from];
    }
    // Drawn only for looks: the program's generator must not move.
    textures[std::size_t(set) * n + last + 1] =
        gConfig.TransparentBrokenWindows ? g_brokenTransparent[LooksRandomInt(3)] : g_brokenOpaque;
  }
  m.textures = std::move(textures);
  m.subsetCount = n;
  m.brokenSubset = int(n - 1);
}

void FragileObject::Clear() {
  records.clear();
  effectIds.clear();
}

int FragileObject::BrokenCount() const {
  int n = 0;
  for (const FragileTriangle& r : records) n += r.broken;
  return n;
}

// Returns true only if this hit broke something. Damage adds up: with the limit at 0.7, a first
// hit of 0.4 leaves the glass whole and a second brings it to 0.8 and breaks it.
bool FragileObject::HitRecords(float amount, World* world) {
  bool any = false;
  for (FragileTriangle& r : records) {
    if (r.broken) continue;
    r.damage += amount;
    if (r.damage < kGlassBreaks) continue;
    r.broken = true;
    SetFaceSubset(r.tri ? r.tri->face : -1, object->brokenSubset);
    r.decals.clear();
    if (world) object->UnregisterTriangle(world, r.tri);
    any = true;
  }
  return any;
}

void FragileObject::OpenNearestPortals(World& world) {
  const Vec3 c = (object->m_BoxMin + object->m_BoxMax) * 0.5f;
  std::vector<PortalPlane*> candidates;
  float best = 0.5f;
  // The object's own group comes first, then group 0; the break below stops group 0 being walked
  // twice.
  for (int b : {object->m_Group, 0}) {
    if (b < 0 || std::size_t(b) >= world.m_Groups.size() || !world.m_Groups[std::size_t(b)]) continue;
    for (PortalPlane* p = world.m_Groups[std::size_t(b)]->portals; p; p = p->next) {
      const float d = LengthSq(p->centre - c);
      if (!(d < 0.5f)) continue;
      if (d < 0.7f * best) {
        candidates.clear();
        best = d;
        candidates.push_back(p);
      } else if (d <= 1.3f * best) {
        candidates.push_back(p);
        best = std::min(best, d);
      }
    }
    if (b == 0) break;
  }
  for (PortalPlane* p : candidates) {
    // Only a portal that was still closed is listed, and once, so the list does not name portals
    // that were open beforehand.
    if (!p->open &&
        std::find(world.m_OpenedPortals.begin(), world.m_OpenedPortals.end(), p) == world.m_OpenedPortals.end())
      world.m_OpenedPortals.push_back(p);
    p->open = 1;
  }
}

bool FragileObject::Hit(float strength, const Vec3& /*point*/, const Vec3* /*direction*/) { return HitAll(strength); }

// The result is true on every path and does not tell whether anything broke.
bool FragileObject::HitAll(float strength, const Vec3* blastCentre, float blastPower) {
  World* world = CurrentWorld();
  if (!HitRecords(strength, world)) return true;
  // While planning, the damage and breakage stand, but no portals open and no splinters fly.
  if (GetWorldEnv().Planning()) return true;
  if (gConfig.TransparentBrokenWindows && world) {
    object->fade.clear();
    OpenNearestPortals(*world);
  }
  // The splinters fly out of the pane along its normal, textured like it, or
  // the blast that broke it pushes them.
  if (records.empty()) return true;
  if (blastCentre && blastPower > 0)
    SpawnShiversInBox(object, records.front().tri, *blastCentre, blastPower, records.front().initialTexture, false);
  else
    SpawnShiversFromTriangle(records.front().tri, records.front().initialTexture, false);
  return true;
}

bool FragileObject::HitAt(const Vec3& point, const Vec3* direction, float blastPower) {
  const Vec3 c = (object->m_BoxMin + object->m_BoxMax) * 0.5f;
  // Strength is 2 at the centre of the box and fades to 0 at 8 units; at 6 units it is 0.5, too
  // little to break fresh glass at once.
  const float strength = std::max(0.0f, 2.0f - Vec3Distance(point, c) * 0.25f);
  if (blastPower > 0) return HitAll(strength, &point, blastPower);
  return Hit(strength, point, direction);
}

bool FragileObject::IsTriangleBroken(const CollideTri* tri) const {
  for (const FragileTriangle& r : records)
    if (r.tri == tri) return r.broken;
  return false;
}

void FragileObject::AttachDecal(int decal, CollideTri* tri) {
  if (decal < 0 || decal >= kMaxDecalId) return;
  for (FragileTriangle& r : records)
    if (r.tri == tri) r.decals.insert(r.decals.begin(), decal);
}

void FragileObject::SnapshotDamage() {
  for (FragileTriangle& r : records) r.saved = r.damage;
}

// With keep, a record saved at 0.3 and broken since is mended and returns to 0.3, while one saved
// at 0.8 stays broken. The snapshot is used up, so another must be taken before the next reset
// that is to keep older breaks.
void FragileObject::Reset(World* world, bool keep) {
  for (FragileTriangle& r : records) {
    if (!keep || (r.saved < kGlassBreaks && r.broken)) {
      if (r.broken) SetFaceSubset(r.tri ? r.tri->face : -1, r.initialSubset);
      r.broken = false;
    }
    r.damage = r.saved;
    r.saved = 0;
  }
  if (world) {
    FreeGridNodeList(world, &object->TakenSingleTrianglesList());
    change = 0;
  }
  if (!keep) effectIds.clear();
}

// Neither counts nor object names are written, so loading needs the same objects and records in
// the same order.
void SaveFragileObjects(const std::vector<FragileObject*>& list, TextWriter& w) {
  for (const FragileObject* f : list) {
    for (const FragileTriangle& r : f->records) {
      w.WriteFloat(r.damage);
      w.WriteByte(r.broken ? 1 : 0);
      WriteIdList(r.decals, w);
    }
    WriteIdList(f->effectIds, w);
  }
}

void LoadFragileObjects(const std::vector<FragileObject*>& list, TextReader& r) {
  World* world = CurrentWorld();
  for (FragileObject* f : list) {
    for (FragileTriangle& t : f->records) {
      r.ReadFloatTo(&t.damage);
      // A NaN would fail the less-than test in HitRecords and break the glass at the next hit,
      // however weak.
      if (!std::isfinite(t.damage)) t.damage = 0;
      bool broken = false;
      r.ReadBoolTo(&broken);
      ReadIdList(t.decals, r);
      t.decals.erase(
          std::remove_if(t.decals.begin(), t.decals.end(), [](int id) { return id < 0 || id >= kMaxDecalId; }),
          t.decals.end());
      // A triangle already broken has left the grid before, so only a new break takes it out.
      if (broken && !t.broken && world) f->object->UnregisterTriangle(world, t.tri);
      t.broken = broken;
    }
    for (FragileTriangle& t : f->records)
      if (t.broken && t.tri) {
        std::uint32_t* attr = nullptr;
        MeshObject& m = *f->object;
        if (m.mesh && plat::d3d::Succeeded(m.mesh->LockAttributeBuffer(0, &attr)) && attr &&
            std::uint32_t(t.tri->face) < m.mesh->GetNumFaces()) {
          attr[t.tri->face] = std::uint32_t(m.brokenSubset);
          m.mesh->UnlockAttributeBuffer();
          m.mesh->SetAttributeTable(nullptr, 0);
        }
      }
    ReadIdList(f->effectIds, r);
    if (gConfig.TransparentBrokenWindows && world) f->OpenNearestPortals(*world);
  }
}

// ---- the glass that bodies and shots meet ----

const CollisionWorld* WorldGlass::Level() const { return &m_World; }

// Searches the level's whole fragile list at each call; a triangle without an owner has no pane.
FragileObject* WorldGlass::ObjectOf(const CollideTri* triangle) const {
  if (!triangle || !triangle->owner) return nullptr;
  for (FragileObject* f : m_World.m_Fragile)
    if (static_cast<const CollisionObject*>(f->object) == triangle->owner) return f;
  return nullptr;
}

bool WorldGlass::IsTriangleBroken(const CollideTri* triangle) {
  const FragileObject* f = ObjectOf(triangle);
  return f && f->IsTriangleBroken(triangle);
}

void WorldGlass::Hit(const CollideTri* triangle, float strength, const GlassContact&) {
  if (FragileObject* f = ObjectOf(triangle)) f->HitAll(strength);
}

void WorldGlass::AttachDecal(const CollideTri* triangle, int decal) {
  // The cast only satisfies the parameter type: AttachDecal compares the pointer and does not
  // write through it.
  if (FragileObject* f = ObjectOf(triangle)) f->AttachDecal(decal, const_cast<CollideTri*>(triangle));
}
