// The .x reader on any text after a text header: model files come from packs
// and modders. What it accepts must survive a binary round trip unchanged.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/d3d/Mesh.h"
#include "platform/xfile/XFile.h"

namespace {
// A Mesh object that loads gives a consistent mesh that every operation takes.
void CheckMesh(const plat::xfile::Document& doc) {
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

std::string Objects(const plat::xfile::Document& doc) {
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
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text = (size > 0 && (data[0] & 1)) ? "xof 0303txt 0064\n" : "xof 0302txt 0032\n";
  text.append(reinterpret_cast<const char*>(data), size);
  plat::xfile::Document doc;
  std::string error;
  if (!plat::xfile::Read(text.data(), text.size(), doc, &error)) {
    if (!doc.top.empty() || error.empty()) __builtin_trap();
    return 0;
  }
  const auto bytes = plat::xfile::Write(doc, plat::xfile::WriteOptions{true, doc.doubles, true});
  plat::xfile::Document back;
  if (!plat::xfile::Read(bytes.data(), bytes.size(), back, &error)) __builtin_trap();
  if (Objects(back) != Objects(doc)) __builtin_trap();
  CheckMesh(doc);
  // The text writer's output must at least read again.
  const auto again = plat::xfile::Write(doc, plat::xfile::WriteOptions{false, doc.doubles, true});
  plat::xfile::Document text2;
  if (!plat::xfile::Read(again.data(), again.size(), text2, &error)) __builtin_trap();
  return 0;
}
