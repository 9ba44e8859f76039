// Static models for the mesh and scene-model tests: small .x meshes, ".bin"
// bodies, and model hooks that record what the scene is told.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "collision/CollisionWorld.h"
#include "models/ModelHooks.h"

namespace modeltest {

// A box from `lo` to `hi` (12 triangles) as a text .x Mesh. Its material list
// names `texture` (empty: an untextured material); `withList` false leaves
// the list out; `frame` puts the mesh inside a Frame.
std::string BoxX(const std::string& texture, float lo = -0.5f, float hi = 0.5f, bool withList = true,
                 bool frame = false);
// Two subsets: faces 0..5 of material 0 (`texture0`), faces 6..11 of material 1.
std::string TwoMaterialBoxX(const std::string& texture0, const std::string& texture1);

// The scene as the models see it: one opaque level pointer, a collision grid
// (cell size 1) and a record of what the models asked.
class RecordingModelHooks : public ModelHooks {
 public:
  RecordingModelHooks();
  ~RecordingModelHooks() override;
  World* level = nullptr;  // an opaque token; null: no level
  CollisionWorld grid;
  std::vector<SceneModel*> added, removed, placed;
  std::vector<std::pair<SceneModel*, SceneModel*>> ordered;
  bool pickUpAllowed = true;
  bool highlightGroundItems = false;
  std::vector<CollideTri*> removedTriangles;

  World* CurrentWorld() override { return level; }
  CollisionWorld* CollisionOf(World*) override { return &grid; }
  void AddDynamicObject(World*, SceneModel* m) override { added.push_back(m); }
  void RemoveDynamicObject(World*, SceneModel* m) override { removed.push_back(m); }
  void PlaceObjectInGrid(World*, SceneModel* m, GridRecord&) override { placed.push_back(m); }
  void OrderAfter(World*, SceneModel* child, SceneModel* parent) override { ordered.emplace_back(child, parent); }
  void TriangleRemoved(CollideTri* t) override { removedTriangles.push_back(t); }
  bool GroundItemCheckPickUp(GroundItem*) override { return pickUpAllowed; }
  bool HighlightGroundItems() override { return highlightGroundItems; }
  // A triangle owned by `owner` in list 4 of cell (32, 32) (world x, z in 0..1).
  CollideTri* AddTriangle(const CollisionObject* owner);
  int TrianglesInCell() const;

 private:
  std::vector<Vec3> storage_;
};

// Installs the hooks for the lifetime of the object.
struct ScopedModelHooks {
  explicit ScopedModelHooks(ModelHooks* h) { SetModelHooks(h); }
  ~ScopedModelHooks() { SetModelHooks(nullptr); }
};

}  // namespace modeltest
