// Glass and everything else of a FRAGILE material: hits gather damage on
// every glass triangle of the object; a triangle at 0.7 breaks, shows the
// broken-glass subset, leaves the collision grid and may open the portals
// behind it.
#pragma once
#include <cstdint>
#include <vector>

#include "core/MathTypes.h"
#include "objects/LevelGlass.h"

class MeshObject;
class Texture;
class TextReader;
class TextWriter;
class World;
struct CollideTri;

struct FragileTriangle {
  CollideTri* tri = nullptr;
  int initialSubset = 0;
  float saved = 0;
  float damage = 0;
  bool broken = false;
  Texture* initialTexture = nullptr;
  std::vector<int> decals;  // ids below 150
};

class FragileObject {
 public:
  explicit FragileObject(MeshObject* mesh) : object(mesh) {}

  // At level load: its glass triangles and the broken subset of its mesh.
  void Prepare(World& world);
  void CollectTriangles(World& world);
  void Clear();
  // Whole again (keep: only what broke since the snapshot); the triangles it
  // took out of the grid go back.
  void Reset(World* world, bool keep);
  void SnapshotDamage();
  // An explosion at point (blastPower > 0): the splinters are pushed by the
  // blast rather than thrown out along the pane.
  bool HitAt(const Vec3& point, const Vec3* direction, float blastPower = 0);
  bool Hit(float strength, const Vec3& point, const Vec3* direction);
  bool HitAll(float strength, const Vec3* blastCentre = nullptr, float blastPower = 0);
  bool IsTriangleBroken(const CollideTri* tri) const;
  void AttachDecal(int decal, CollideTri* tri);
  int BrokenCount() const;
  // The portals nearest to the glass open (the building behind shows through).
  void OpenNearestPortals(World& world);

  MeshObject* object = nullptr;
  std::uint8_t change = 0;
  std::vector<FragileTriangle> records;  // front = the last collected
  std::vector<int> effectIds;

 private:
  bool HitRecords(float amount, World* world);
  void SetFaceSubset(int face, int subset);
};

FragileObject* FindFragileObject(const std::vector<FragileObject*>& list, const MeshObject* mesh);
void SaveFragileObjects(const std::vector<FragileObject*>& list, TextWriter& w);
void LoadFragileObjects(const std::vector<FragileObject*>& list, TextReader& r);
// The four broken-window pictures, once at start-up.
void LoadBrokenWindowTextures();
// Before the texture cache is freed (tools).
void ForgetBrokenWindowTextures();

// The level's fragile objects as the glass that bodies and shots meet.
class WorldGlass : public LevelGlass {
 public:
  explicit WorldGlass(World& world) : m_World(world) {}
  const CollisionWorld* Level() const override;
  bool HasPane(const CollideTri* triangle) override { return ObjectOf(triangle) != nullptr; }
  bool IsTriangleBroken(const CollideTri* triangle) override;
  void Hit(const CollideTri* triangle, float strength, const GlassContact& contact) override;
  void AttachDecal(const CollideTri* triangle, int decal) override;
  // The fragile object whose mesh owns the triangle, or null.
  FragileObject* ObjectOf(const CollideTri* triangle) const;

 private:
  World& m_World;
};
