// Triangle meshes written as DirectX .x data (text or binary): one top-level
// Mesh with its normals, texture coordinates, material list (materials with
// texture file names) and, for skinned meshes, the skin header and one
// SkinWeights block per bone (offsets are identities: skin vertices are
// bind-pose positions, docs/models.md).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/MathTypes.h"

namespace demo {

struct XMeshMaterial {
  float r = 1, g = 1, b = 1, a = 1;
  float power = 0;
  Vec3 specular;
  Vec3 emissive;
  std::string texture;  // file name; empty: none
};

struct XSkinBone {
  std::string name;  // the skeleton bone
  std::vector<std::uint32_t> vertices;
  std::vector<float> weights;
};

struct XMesh {
  std::string name;
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;  // one per position
  std::vector<Point2> uvs;    // one per position, or none
  std::vector<std::array<std::uint32_t, 3>> faces;
  std::vector<std::uint32_t> faceMaterials;  // one per face, or none (material 0)
  std::vector<XMeshMaterial> materials;      // none: the mesh has no material list
  std::vector<XSkinBone> skin;               // none: a rigid mesh
};

std::vector<std::uint8_t> WriteXMesh(const XMesh& mesh, bool binary);

}  // namespace demo
