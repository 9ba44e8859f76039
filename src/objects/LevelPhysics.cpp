/*
 * Answers what the physics step asks about a level: which triangle a box touches, where, what that
 * triangle is like, and which bodies stand in a grid cell. Bodies and shots that meet glass both
 * go through BreakPane, and the damage is held either by the scene's glass or by a tally per mesh
 * kept here. That tally and the set of broken panes belong to one level and are emptied when
 * Glass() finds another. What counts as glass rests on material marks that ReadFragileMaterials
 * has to set beforehand. The box against box test needs no level.
 */
#include "objects/LevelPhysics.h"

#include <algorithm>
#include <cmath>

#include "collision/CollideTri.h"
#include "collision/CollisionObject.h"
#include "collision/CollisionWorld.h"
#include "collision/Portal.h"
#include "collision/SweepBox.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/TextReader.h"
#include "models/MeshObject.h"
#include "models/SceneModel.h"
#include "objects/ObjectServices.h"
#include "objects/WorldObject.h"

LevelPhysics::~LevelPhysics() {
  // Another level may have been installed since, and that one must stay; the pointer is cleared
  // only while it still names this object.
  if (m_Installed && CurrentPhysicsLevel() == this) SetPhysicsLevel(nullptr);
}

void LevelPhysics::Install() {
  SetPhysicsLevel(this);
  m_Installed = true;
}

CollisionWorld* LevelPhysics::Level() const { return m_Fixed ? m_Fixed : CurrentCollisionWorld(); }

const CollideTri* LevelPhysics::FirstHit(const SweepBox& box) {
  // The physics step asks without list 9 and without scene-object models.
  CollisionWorld* w = Level();
  return w ? w->SweepFirstHit(box, false, false) : nullptr;
}

Vec3 LevelPhysics::ContactPoint(const SweepBox& box, const CollideTri* triangle) {
  Vec3 point;
  if (triangle) box.ContactTriangle(*triangle, point);
  return point;
}

TriangleFacts LevelPhysics::Facts(const CollideTri* triangle) {
  TriangleFacts f;
  if (!triangle) return f;
  // Normal and corners are pointers that may be null; a fact without its source keeps its default.
  if (triangle->normal) f.normal = *triangle->normal;
  if (triangle->c0 && triangle->c1 && triangle->c2)
    f.lowestY = std::fmin(triangle->c0->y, std::fmin(triangle->c1->y, triangle->c2->y));
  // -1 stands for no material and passes unchanged, since the mask would turn it into 0x0FFFFFFF.
  // Other words lose their top four bits: 0x30000005 gives 5.
  f.material = triangle->material == -1 ? -1 : int(std::uint32_t(triangle->material) & 0x0FFFFFFFu);
  // A level mesh marked PASSABLE (a hedge, a bead curtain) lets bodies through.
  const auto* mesh = dynamic_cast<const MeshObject*>(triangle->owner);
  f.passable = mesh && mesh->passable;
  return f;
}

const CollisionObject* LevelPhysics::PaneOf(const CollideTri* triangle) const {
  if (!triangle || !triangle->owner) return nullptr;
  // No material counts as material 0, which is no glass.
  const std::int32_t word = triangle->material == -1 ? 0 : triangle->material;
  return IsMaterialFragile(word) ? triangle->owner : nullptr;
}

// Follows the level first, so that damage from an earlier one is dropped before it is read. The
// scene's glass serves only when it reports the very level worked on here; with a fixed world and
// a scene on another level, the tally answers.
LevelGlass& LevelPhysics::Glass() {
  FollowLevel();
  LevelGlass* scene = CurrentLevelGlass();
  return scene && scene->Level() == Level() ? *scene : m_PaneGlass;
}

bool LevelPhysics::IsBroken(const CollideTri* triangle) {
  return PaneOf(triangle) && Glass().IsTriangleBroken(triangle);
}

bool LevelPhysics::BreakPane(const CollideTri* triangle, float strength, const GlassContact& contact) {
  const CollisionObject* pane = PaneOf(triangle);
  if (!pane) return false;
  LevelGlass& glass = Glass();
  if (!glass.HasPane(triangle)) return false;
  // Returning before the hit keeps a broken pane from calling the hook a second time.
  if (glass.IsTriangleBroken(triangle)) return true;
  glass.Hit(triangle, strength, contact);
  if (!glass.IsTriangleBroken(triangle)) return false;
  // The set holds owner meshes, so two triangles of one mesh count as one pane.
  m_Broken.insert(pane);
  if (m_PaneBroken) m_PaneBroken(triangle, contact.by, m_PaneBrokenData);
  return true;
}

bool LevelPhysics::BreakOnImpact(const CollideTri* triangle, WorldObject* object, const Vec3& point, float speed) {
  GlassContact c;
  c.by = object;
  c.point = point;
  c.speed = speed;
  if (object) {
    const float v = std::sqrt(LengthSq(object->m_Velocity));
    // At rest the direction keeps its default, as dividing by zero would spoil it. A velocity of
    // (3, 0, 4) has v = 5 and gives (0.6, 0, 0.8).
    if (v > 0) c.direction = object->m_Velocity / v;
  }
  return BreakPane(triangle, object ? object->m_Mass * 3 : 0, c);
}

bool LevelPhysics::BulletHitsGlass(const CollideTri* triangle, const ShotLine& shot) {
  GlassContact c;
  // The fraction is of the shot's length: length 20 and fraction 0.25 put the point 5 units from
  // the start.
  c.point = shot.start + shot.direction * (shot.length * shot.hitFraction);
  c.direction = shot.direction;
  if (BreakPane(triangle, kShotStrength, c)) return true;
  // BreakPane also returns false for what is no glass, so both conditions are asked again; only a
  // pane that held gets a mark.
  if (!PaneOf(triangle) || !Glass().HasPane(triangle)) return false;
  const int material = int(std::uint32_t(triangle->material) & 0x0FFFFFFFu);
  const int decal = GlassNeighbours().CreateHitMark(triangle, c.point, shot.direction, material);
  if (decal >= 0) Glass().AttachDecal(triangle, decal);
  return false;
}

void LevelPhysics::MendPanes() {
  m_Broken.clear();
  m_PaneGlass.Mend();
}

// The panes seen broken belong to one level: another level starts whole.
void LevelPhysics::FollowLevel() {
  const CollisionWorld* level = Level();
  if (level == m_PanesLevel) return;
  MendPanes();
  m_PanesLevel = level;
}

// The material is not asked here, because BreakPane has already been through PaneOf.
bool LevelPhysics::PaneGlass::HasPane(const CollideTri* triangle) { return triangle && triangle->owner; }

bool LevelPhysics::PaneGlass::IsTriangleBroken(const CollideTri* triangle) {
  if (!triangle) return false;
  // Damage is keyed by owner, so all triangles of a mesh break together. find() keeps a mere
  // question from adding an entry.
  auto it = m_Damage.find(triangle->owner);
  return it != m_Damage.end() && it->second >= kGlassBreaks;
}

void LevelPhysics::PaneGlass::Hit(const CollideTri* triangle, float strength, const GlassContact&) {
  // The negated test also refuses a NaN strength, which would stay in the sum and keep the pane
  // from ever reaching kGlassBreaks.
  if (!triangle || !triangle->owner || !(strength > 0) || Services().IsMainSelectedPlanning()) return;
  m_Damage[triangle->owner] += strength;
}

bool BulletHitsGlass(const CollideTri* triangle, const ShotLine& shot) {
  auto* level = dynamic_cast<LevelPhysics*>(CurrentPhysicsLevel());
  return level && level->BulletHitsGlass(triangle, shot);
}

namespace {
// Borrowed, not owned: Glass() calls through it, so it must be reset before the glass it names is
// destroyed.
LevelGlass* g_glass = nullptr;
}  // namespace

LevelGlass* CurrentLevelGlass() { return g_glass; }
void SetCurrentLevelGlass(LevelGlass* glass) { g_glass = glass; }

bool LevelPhysics::Extent(float& extent, float& cellSize) {
  CollisionWorld* w = Level();
  if (!w || !w->HasCollision()) return false;
  extent = w->m_Extent;
  cellSize = w->m_CellSize;
  return true;
}

// Appends without clearing out or looking for duplicates, so a caller can gather several cells in
// one vector. Cells beyond the grid add nothing.
void LevelPhysics::BodiesInCell(int x, int z, std::vector<DynamicBody>& out) {
  CollisionWorld* w = Level();
  if (!w || !w->HasCollision() || x < 0 || z < 0 || x >= CollisionWorld::kGrid || z >= CollisionWorld::kGrid) return;
  for (const ModelDistNode* n = w->m_Grid[x][z].models; n; n = n->next) {
    // The model knows the world object it belongs to, whenever that was made.
    const auto* model = dynamic_cast<const SceneModel*>(n->object);
    if (!model || !model->body) continue;
    // An actor's model counts only while it is marked collidable.
    const bool actor = model->IsSkinned();
    if (actor && !model->m_Collidable) continue;
    out.push_back(DynamicBody{model->body, actor});
  }
}

bool LevelPhysics::BoxContact(const SweepBox& moving, const SweepBox& other, Vec3& point, Vec3& normal) {
  return BoxAgainstBox(moving, other, point, normal);
}

namespace {

// The boxes apart along one of their six face axes by more than kBoxesApart. The
// reach of a box along an axis is exact for any three axes (unit or not,
// square or not), so the test holds for bodies whose turning has skewed them.
bool ApartAlongFaceAxes(const SweepBox& a, const SweepBox& b) {
  const Vec3 A[3] = {a.axis0, a.axis1, a.axis2}, B[3] = {b.axis0, b.axis1, b.axis2};
  const float ha[3] = {a.half0, a.half1, a.half2}, hb[3] = {b.half0, b.half1, b.half2};
  // Absolute dot products: GA and GB set each box's axes against themselves, R those of a against
  // those of b. For square unit axes GA is the identity; skew shows in its other terms.
  float GA[3][3], GB[3][3], R[3][3];
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) {
      GA[i][k] = std::fabs(Dot(A[i], A[k]));
      GB[i][k] = std::fabs(Dot(B[i], B[k]));
      R[i][k] = std::fabs(Dot(A[i], B[k]));
    }
  const Vec3 t = b.centre - a.centre;
  // Written so that a NaN never counts as apart.
  const auto apart = [](float along, float ra, float rb, float len2) {
    // Lengths here are scaled by the axis, which is not normalised. With an axis of length 2,
    // reaches of 2 and 1 and centres 5 apart, the gap is 10 - 4 - 2 = 4, for a true gap of 2;
    // hence the squared axis length in the comparison. Without gap > 0, squaring would make an
    // overlap look like a gap.
    const float gap = std::fabs(along) - ra - rb;
    return gap > 0 && gap * gap > kBoxesApart * kBoxesApart * len2;
  };
  for (int i = 0; i < 3; ++i) {
    const float ra = ha[0] * GA[i][0] + ha[1] * GA[i][1] + ha[2] * GA[i][2];
    const float rb = hb[0] * R[i][0] + hb[1] * R[i][1] + hb[2] * R[i][2];
    if (apart(Dot(t, A[i]), ra, rb, GA[i][i])) return true;
  }
  for (int j = 0; j < 3; ++j) {
    const float ra = ha[0] * R[0][j] + ha[1] * R[1][j] + ha[2] * R[2][j];
    const float rb = hb[0] * GB[j][0] + hb[1] * GB[j][1] + hb[2] * GB[j][2];
    if (apart(Dot(t, B[j]), ra, rb, GB[j][j])) return true;
  }
  // Directions across two edges are not tried, so false means only that the boxes may touch; the
  // face test decides.
  return false;
}

}  // namespace

bool BoxAgainstBox(const SweepBox& moving, const SweepBox& other, Vec3& point, Vec3& normal) {
  // The world's axes first (the physics step asks them before it calls),
  // then the boxes' own, for bodies that lie close but turned.
  if (ReachesApart(moving.centre, BoxReach(moving), other.centre, BoxReach(other))) return false;
  if (ApartAlongFaceAxes(moving, other)) return false;
  return BoxFacesAgainstBox(moving, other, point, normal);
}

bool BoxFacesAgainstBox(const SweepBox& moving, const SweepBox& other, Vec3& point, Vec3& normal) {
  Vec3 k[8];
  moving.Corners(k);
  const Vec3* axes[3] = {&moving.axis0, &moving.axis1, &moving.axis2};
  // Each face: the axis it faces along, its sign and its four corners in order
  // around it. Corner index = 4 (axis0 +) + 2 (axis1 +) + (axis2 +).
  static const int kFaces[6][6] = {{0, -1, 0, 1, 3, 2}, {0, 1, 4, 5, 7, 6},  {1, -1, 0, 1, 5, 4},
                                   {1, 1, 2, 3, 7, 6},  {2, -1, 0, 2, 6, 4}, {2, 1, 1, 3, 7, 5}};
  // The faces that look toward the other box are tried first, so that the
  // normal is the one a body meeting it head-on would bounce from.
  const Vec3 toOther = other.centre - moving.centre;
  int order[6] = {0, 1, 2, 3, 4, 5};
  float facing[6];
  for (int i = 0; i < 6; ++i) facing[i] = Dot(*axes[kFaces[i][0]], toOther) * float(kFaces[i][1]);
  // With unit axes and the other box 5 along axis0 and 1 along axis1, facing is -5, 5, -1, 1, 0, 0
  // and the order becomes 1, 3, 4, 5, 2, 0. The stable sort keeps equal faces in table order.
  std::stable_sort(order, order + 6, [&](int a, int b) { return facing[a] > facing[b]; });
  for (int fi : order) {
    const int* f = kFaces[fi];
    // Opposite faces list their corners the same way round (0, 1, 3, 2 and 4, 5, 7, 6), so the
    // triangle's own normal cannot tell outward from inward; axis and sign can.
    Vec3 out = *axes[f[0]] * float(f[1]);
    const Vec3* q[4] = {&k[f[2]], &k[f[3]], &k[f[4]], &k[f[5]]};
    // Both halves share the diagonal from the first corner: face 0 gives corners 0, 1, 3 and then
    // 0, 3, 2.
    for (int half = 0; half < 2; ++half) {
      const Vec3* a = q[0];
      const Vec3* b = q[half == 0 ? 1 : 2];
      const Vec3* c = q[half == 0 ? 2 : 3];
      Vec3 e0, e1, e2, n;
      CollideTri tri;
      tri.Init();
      tri.Build(a, b, c, &e0, &e1, &e2, &n);
      // A box with a zero half size has faces without area, which have no normal to test with.
      if (!(tri.normalLength > 0)) continue;
      if (!other.TestTriangle(tri)) continue;
      other.ContactTriangle(tri, point);
      const float l = std::sqrt(LengthSq(out));
      normal = l > 0 ? out / l : Vec3(0, 1, 0);
      return true;
    }
  }
  return false;
}

int ReadFragileMaterials(std::string_view text) {
  ClearFragileMaterials();
  // Starts below zero so that the first block becomes material 0, and a FRAGILE ahead of any block
  // is ignored. "Material A FRAGILE Material B" marks 0 and returns 2.
  int material = -1;
  std::size_t i = 0;
  auto word = [&](std::string_view& w) {
    for (;;) {
      while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
      // Comments are seen only where a word would start; after one, the blanks are skipped anew,
      // as another comment may follow.
      if (i + 1 < text.size() && text[i] == '/' && text[i + 1] == '/') {
        while (i < text.size() && text[i] != '\n') ++i;
        continue;
      }
      break;
    }
    if (i >= text.size()) return false;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\n') ++i;
    w = text.substr(start, i - start);
    return true;
  };
  std::string_view w;
  while (word(w)) {
    if (w == "Material") {
      ++material;
    } else if (w == "FRAGILE" && material >= 0) {
      SetMaterialFragile(material, true);
    }
  }
  return material + 1;
}

int LoadFragileMaterials() {
  TextReader r;
  if (!r.Open("INI\\matdesc", true)) {
    LogMessage(4, "The material table INI\\matdesc cannot be read; no glass breaks");
    return -1;
  }
  const auto data = r.WholeFileData();
  return ReadFragileMaterials(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}
