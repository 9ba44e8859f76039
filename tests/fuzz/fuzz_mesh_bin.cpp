// Level mesh bodies (".bin" members of level packages) on any bytes; the
// first byte picks the fade argument. A body that is taken must write back
// and read again the same. Textures are not fetched (no game folder).
#include <cstddef>
#include <cstdint>

#include "models/MeshObject.h"
#include "platform/d3d/Mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool fade = data[0] & 1;
  MeshObject m;
  if (!m.ParseBin(data + 1, size - 1, fade, false)) {
    if (m.HasGeometry() || m.subsetCount != 0) __builtin_trap();
    return 0;
  }
  for (MeshObject* o = &m; o; o = o->secondState.get()) {
    const plat::d3d::Mesh* mesh = o->mesh;
    if (!mesh) __builtin_trap();
    for (std::uint32_t f = 0; f < mesh->GetNumFaces(); ++f) {
      if (mesh->AttributeData()[f] >= o->subsetCount) __builtin_trap();
      for (int k = 0; k < 3; ++k)
        if (mesh->Index(f, k) >= mesh->GetNumVertices()) __builtin_trap();
    }
    for (const FadeDescriptor& d : o->fade)
      if (std::int64_t(d.firstVertex) + d.vertexCount > std::int64_t(mesh->GetNumVertices())) __builtin_trap();
    o->ComputeFade();
  }
  const auto bytes = m.WriteBin();
  MeshObject again;
  if (!again.ParseBin(bytes.data(), bytes.size(), fade, false)) __builtin_trap();
  if (again.WriteBin() != bytes) __builtin_trap();
  return 0;
}
