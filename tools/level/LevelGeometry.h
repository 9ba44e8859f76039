// The one geometry generator of level blocks: every block of a description
// becomes one or more level objects (meshes) whose triangles carry their
// material word, their list types and, by their position in the mesh, their
// face index. The collision baker and the scene's meshes both call it, so a
// triangle's owner and face name the same face in both.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/MathTypes.h"
#include "level/LevelDesc.h"

namespace level {

struct MeshTri {
  Vec3 c[3];                  // wound so that (c1 - c0) x (c2 - c0) points out of the solid
  std::int32_t material = 0;  // material word (see-through bits included)
  std::uint16_t lists = 0;    // bit t: list type t
  int region = 0;             // the planar face region it belongs to
  bool walkable = false;      // marks may stand on it
};

// A planar face of a mesh (a rectangle or a triangle of its blocks).
struct FaceRegion {
  Vec3 normal;
  std::vector<int> tris;
};

struct LevelMesh {
  std::string name;
  int building = 0;
  int block = -1;             // the description block it comes from
  std::vector<MeshTri> tris;  // face index = position
  std::vector<FaceRegion> regions;
  bool tree = false;
  int switchIndex = -1;           // two-state objects: doors and gates in description order
  std::vector<LevelMesh> second;  // the other state (open leaf), when two-state
  bool ladder = false;
  Vec3 ladderEnds[2];
  Vec3 boxMin, boxMax;  // of the triangles
};

// The objects of one block, in the order the level reads them: the block's
// own mesh, then its doors (each with its open state) and panes. Doors and
// gates take switch indices from nextSwitch on.
std::vector<LevelMesh> BuildBlockMeshes(const Block& block, int blockIndex, int& nextSwitch);
// Every object of the level, blocks in description order.
std::vector<LevelMesh> BuildLevelMeshes(const LevelDesc& desc);

// The most faces a mesh can name (the face byte's 255 means none).
inline constexpr int kMaxFacesPerMesh = 255;

}  // namespace level
