// The physics step's view of a loaded level: the first triangle a body's box
// touches through the collision grid, the contact point on it, its facts,
// the glass panes that break when a body flies into them, and the bodies
// whose models are linked into the grid cells. The game installs one over
// its level; tools and tests install one over a level loaded without its
// scene.
#pragma once
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Monster/objects/PhysicsLevel.h"

class CollisionObject;
class CollisionWorld;

class LevelPhysics : public PhysicsLevel {
 public:
  // A pane that broke: the triangle hit and the body that broke it (null for
  // a shot or a blast).
  using PaneBrokenHook = void (*)(const CollideTri* triangle, WorldObject* by, void* data);
  // Whether a level mesh lets bodies through (a hedge).
  using PassableTest = bool (*)(const CollisionObject* mesh);

  // The force a pane takes before it breaks (mass x 3 of the body).
  static constexpr float kPaneStrength = 0.1f;

  explicit LevelPhysics(CollisionWorld& world);
  ~LevelPhysics() override;
  LevelPhysics(const LevelPhysics&) = delete;
  LevelPhysics& operator=(const LevelPhysics&) = delete;

  // Makes this the level of the physics step (and forgets it on destruction).
  void Install();

  const CollideTri* FirstHit(const SweepBox& box) override;
  Vec3 ContactPoint(const SweepBox& box, const CollideTri* triangle) override;
  TriangleFacts Facts(const CollideTri* triangle) override;
  bool IsBroken(const CollideTri* triangle) override;
  bool BreakOnImpact(const CollideTri* triangle, WorldObject* object, const Vec3& point, float speed) override;
  bool Extent(float& extent, float& cellSize) override;
  void BodiesInCell(int x, int z, std::vector<DynamicBody>& out) override;
  bool BoxContact(const SweepBox& moving, const SweepBox& other, Vec3& point, Vec3& normal) override;

  // ---- glass ----
  // The pane of a triangle: its owner mesh when the material is fragile.
  const CollisionObject* PaneOf(const CollideTri* triangle) const;
  // Tries to break the pane of the triangle with a force; true when it was
  // broken already or breaks now. Nothing breaks while the main selected
  // actor plans orders.
  bool BreakPane(const CollideTri* triangle, float force, WorldObject* by);
  int BrokenPaneCount() const { return int(m_Broken.size()); }
  // The level's glass was made whole again (a new visit): every pane breaks anew.
  void MendPanes() { m_Broken.clear(); }
  void SetPaneBrokenHook(PaneBrokenHook hook, void* data) {
    m_PaneBroken = hook;
    m_PaneBrokenData = data;
  }
  void SetPassableTest(PassableTest test) { m_Passable = test; }

  // ---- bodies linked into the grid ----
  // The world object (or actor) a grid-linked model belongs to.
  void SetOwner(const CollisionObject* model, WorldObject* object, bool isActor);
  void ForgetOwner(const CollisionObject* model);

  CollisionWorld& World() { return m_World; }

 private:
  CollisionWorld& m_World;
  std::unordered_set<const CollisionObject*> m_Broken;
  std::unordered_map<const CollisionObject*, DynamicBody> m_Owners;
  PaneBrokenHook m_PaneBroken = nullptr;
  void* m_PaneBrokenData = nullptr;
  PassableTest m_Passable = nullptr;
  bool m_Installed = false;
};

// The box of another body against a moving box: the moving box's six faces
// as twelve triangles, tried in turn; the first one that touches gives the
// contact point and its outward face normal.
bool BoxAgainstBox(const SweepBox& moving, const SweepBox& other, Vec3& point, Vec3& normal);

// Marks the materials of a material description text ("INI\matdesc": one
// "Material NAME ..." block per material number, in order) that carry
// FRAGILE; the others are cleared. Returns the number of materials read.
int ReadFragileMaterials(std::string_view text);
// The same from the game folder's "INI\matdesc"; -1 when it cannot be read.
int LoadFragileMaterials();
