// One mesh part of an actor model with its three levels of detail: the
// drawable mesh, the skin (skinned parts) and the face adjacency of each
// level, the material slot of each subset, and where the part rides (a link
// bone, a look-at bone) and when it shows (equipment kind and value).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/MathTypes.h"

namespace plat::d3d {
class Mesh;
class SkinMesh;
class Device;
}  // namespace plat::d3d
class PackArchive;
class Texture;

// The largest texture side of an actor's texture size sets (0 full size).
inline constexpr int kActorTextureSizeLimits[3] = {-1, 128, 32};

struct ActMeshLevel {
  plat::d3d::Mesh* mesh = nullptr;      // drawable (skinned parts: updated by skinning)
  plat::d3d::SkinMesh* skin = nullptr;  // skinned parts: the bind-pose mesh and its weights
  std::vector<std::uint32_t> adjacency;
  bool Empty() const { return mesh == nullptr; }
};

class ActMesh {
 public:
  ActMesh() = default;
  virtual ~ActMesh();
  ActMesh(const ActMesh&) = delete;
  ActMesh& operator=(const ActMesh&) = delete;

  // The level to draw: its own, else level 0.
  const ActMeshLevel& Level(int level) const;
  int SubsetCount() const { return int(subsetMaterial.size()); }

  ActMeshLevel levels[3];
  std::vector<std::uint16_t> subsetMaterial;  // per subset (attribute id): slot in the model's material table
  bool skinned = true;
  int link = -1;
  int lookAt = -1;
  Vec3 axis, src, dst;
  int equipmentKind = 0;
  int equipmentValue = 0;
  // Texture swaps (from -> to) by name, and their textures per size set.
  std::vector<std::pair<std::string, std::string>> swaps;
  mutable std::vector<Texture*> swapFrom[3], swapTo[3];
};
