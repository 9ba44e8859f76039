// What the .x fuzz targets check of a document they read: it writes and
// reads back unchanged, and a Mesh in it loads into a consistent mesh.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d/Mesh.h"
#include "platform/xfile/XFile.h"

namespace xfuzz {
// A Mesh object that loads gives a consistent mesh that every operation takes.
inline void CheckMesh(const plat::xfile::Document& doc) {
  using namespace plat::d3d;
  const plat::xfile::DataObject* object = FirstTopLevelMesh(doc);
  if (!object) return;
  LoadedXMesh x;
  std::string error;
  if (!LoadMeshFromXof(*object, D3DXMESH_SYSTEMMEM, nullptr, true, &x, &error)) {
    if (x.mesh || error.empty()) __builtin_trap();
    return;
  }
  Mesh* m = x.mesh;
  for (std::uint32_t f = 0; f < m->GetNumFaces(); ++f)
    for (int k = 0; k < 3; ++k)
      if (m->Index(f, k) >= m->GetNumVertices()) __builtin_trap();
  if (x.skinMesh) {
    std::vector<D3DMATRIX> bones(x.skinMesh->Skin().NumBones(), IdentityMatrix());
    Mesh* drawn = nullptr;
    if (Failed(x.skinMesh->GenerateSkinnedMesh(0, 0, x.adjacency.data(), nullptr, nullptr, &drawn))) __builtin_trap();
    if (Failed(x.skinMesh->UpdateSkinnedMesh(bones.data(), bones.size(), drawn))) __builtin_trap();
    drawn->Release();
  }
  m->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE, x.adjacency.data(), nullptr,
                     nullptr, nullptr);
  for (const AttributeRange& r : m->AttributeTable())
    for (std::uint32_t f = r.FaceStart; f < r.FaceStart + r.FaceCount; ++f)
      for (int k = 0; k < 3; ++k)
        if (m->Index(f, k) < r.VertexStart || m->Index(f, k) >= r.VertexStart + r.VertexCount) __builtin_trap();
  bool hit = false;
  Intersect(m, D3DVECTOR{0, 0, -10}, D3DVECTOR{0, 0, 1}, &hit, nullptr, nullptr, nullptr, nullptr);
  x.Release();
}

inline std::string Objects(const plat::xfile::Document& doc) {
  const std::string dump = plat::xfile::Dump(doc, 64);
  std::string out;
  std::size_t pos = dump.find('\n') + 1;
  while (pos < dump.size()) {
    const std::size_t end = dump.find('\n', pos);
    const std::string line = dump.substr(pos, end - pos);
    if (line.rfind("template ", 0) != 0) out += line + "\n";
    pos = end + 1;
  }
  return out;
}
}  // namespace xfuzz
