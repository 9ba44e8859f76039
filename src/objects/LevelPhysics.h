// The physics step's view of a loaded level: the first triangle a body's box
// touches through the collision grid, the contact point on it, its facts
// (a passable mesh lets bodies through), the glass that bodies flying into
// it and shots break, and the bodies whose models are linked into the grid
// cells. The game installs one at set-up that works on whichever level is
// current; tools and tests install one over a level loaded without its
// scene.
#pragma once
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "objects/LevelGlass.h"
#include "objects/PhysicsLevel.h"

class CollisionObject;
class CollisionWorld;

class LevelPhysics : public PhysicsLevel {
 public:
  // A pane that broke: the triangle hit and the body that broke it (null for
  // a shot or a blast).
  using PaneBrokenHook = void (*)(const CollideTri* triangle, WorldObject* by, void* data);

  // The strength of a shot against glass.
  static constexpr float kShotStrength = 0.7f;

  // Without a world the physics works on the current level, whichever it is
  // (the game's); with one, on that level alone (tools and tests).
  LevelPhysics() = default;
  explicit LevelPhysics(CollisionWorld& world) : m_Fixed(&world) {}
  ~LevelPhysics() override;
  LevelPhysics(const LevelPhysics&) = delete;
  LevelPhysics& operator=(const LevelPhysics&) = delete;

  // Makes this the level of the physics step (and forgets it on destruction).
  void Install();

  const CollideTri* FirstHit(const SweepBox& box) override;
  Vec3 ContactPoint(const SweepBox& box, const CollideTri* triangle) override;
  TriangleFacts Facts(const CollideTri* triangle) override;
  bool IsBroken(const CollideTri* triangle) override;
  // A body flying into glass hits it with 3 x its mass.
  bool BreakOnImpact(const CollideTri* triangle, WorldObject* object, const Vec3& point, float speed) override;
  bool Extent(float& extent, float& cellSize) override;
  void BodiesInCell(int x, int z, std::vector<DynamicBody>& out) override;
  bool BoxContact(const SweepBox& moving, const SweepBox& other, Vec3& point, Vec3& normal) override;

  // The level worked on now; null without one.
  CollisionWorld* Level() const;

  // ---- glass ----
  // The pane of a triangle: its owner mesh when the material is fragile.
  const CollisionObject* PaneOf(const CollideTri* triangle) const;
  // Hits the glass of the triangle with a strength; true when the triangle
  // was broken already or breaks now, false when it is no glass of a pane.
  bool BreakPane(const CollideTri* triangle, float strength, const GlassContact& contact);
  bool BreakPane(const CollideTri* triangle, float strength, WorldObject* by) {
    GlassContact c;
    c.by = by;
    return BreakPane(triangle, strength, c);
  }
  // A shot that meets a triangle: true when it passes glass that is broken
  // or breaks now; otherwise the glass keeps the shot's hit mark.
  bool BulletHitsGlass(const CollideTri* triangle, const ShotLine& shot);
  // The panes this physics saw break.
  int BrokenPaneCount() const { return int(m_Broken.size()); }
  // The level's glass was made whole again (a new visit): every pane breaks anew.
  void MendPanes();
  void SetPaneBrokenHook(PaneBrokenHook hook, void* data) {
    m_PaneBroken = hook;
    m_PaneBrokenData = data;
  }
  // The glass in use: the scene's glass of the level when it has one, else
  // the damage of each pane kept here.
  LevelGlass& Glass();

 private:
  // The panes of a level without its scene: each pane gathers the damage of
  // its hits and breaks whole. Nothing breaks while orders are planned (no
  // snapshot would mend it).
  class PaneGlass : public LevelGlass {
   public:
    explicit PaneGlass(const LevelPhysics& physics) : m_Physics(physics) {}
    const CollisionWorld* Level() const override { return m_Physics.Level(); }
    bool HasPane(const CollideTri* triangle) override;
    bool IsTriangleBroken(const CollideTri* triangle) override;
    void Hit(const CollideTri* triangle, float strength, const GlassContact& contact) override;
    void AttachDecal(const CollideTri*, int) override {}
    void Mend() { m_Damage.clear(); }

   private:
    const LevelPhysics& m_Physics;
    std::unordered_map<const CollisionObject*, float> m_Damage;
  };
  // The panes seen broken belong to one level: another level starts whole.
  void FollowLevel();

  CollisionWorld* m_Fixed = nullptr;
  const CollisionWorld* m_PanesLevel = nullptr;
  PaneGlass m_PaneGlass{*this};
  std::unordered_set<const CollisionObject*> m_Broken;
  PaneBrokenHook m_PaneBroken = nullptr;
  void* m_PaneBrokenData = nullptr;
  bool m_Installed = false;
};

// The shot test on the current physics level: false without one.
bool BulletHitsGlass(const CollideTri* triangle, const ShotLine& shot);

// The box of another body against a moving box: the moving box's six faces
// as twelve triangles, tried in turn; the first one that touches gives the
// contact point and its outward face normal. Boxes whose bounds along the
// world's axes are apart are refused at once (the same answer, sooner).
bool BoxAgainstBox(const SweepBox& moving, const SweepBox& other, Vec3& point, Vec3& normal);
// The face test alone, without the bounds in front.
bool BoxFacesAgainstBox(const SweepBox& moving, const SweepBox& other, Vec3& point, Vec3& normal);

// Marks the materials of a material description text ("INI\matdesc": one
// "Material NAME ..." block per material number, in order) that carry
// FRAGILE; the others are cleared. Returns the number of materials read.
int ReadFragileMaterials(std::string_view text);
// The same from the game folder's "INI\matdesc"; -1 when it cannot be read.
int LoadFragileMaterials();
