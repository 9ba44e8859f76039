// Reading DirectX .x data: the text and binary forms of one mesh (a 150 x 150
// quad grid with normals, texture coordinates and a material list, 45,000
// triangles), parsed alone and made into a mesh, beside Assimp's X importer
// reading the same bytes from memory.
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <assimp/Importer.hpp>
#include <string>
#include <vector>

#include "platform/d3d/Mesh.h"
#include "platform/xfile/XFile.h"

namespace xf = plat::xfile;

namespace {

class Fill {
 public:
  Fill(xf::Document& doc, const char* type) : o_(doc.NewObject(doc.FindTemplate(type))) {}
  Fill& Member() {
    o_->memberStart.push_back(std::uint32_t(o_->values.size()));
    return *this;
  }
  Fill& Dword(std::uint32_t v) { return Put(xf::Value::kInt, xf::Prim::kDword, double(v)); }
  Fill& Float(float v) { return Put(xf::Value::kFloat, xf::Prim::kFloat, double(v)); }
  Fill& String(const std::string& s) {
    xf::Value v;
    v.kind = xf::Value::kString;
    v.prim = xf::Prim::kString;
    v.str = std::uint32_t(o_->strings.size());
    o_->strings.push_back(s);
    o_->values.push_back(v);
    return *this;
  }
  xf::DataObject* Done() {
    Member();
    return o_;
  }

 private:
  Fill& Put(xf::Value::Kind kind, xf::Prim prim, double n) {
    xf::Value v;
    v.kind = kind;
    v.prim = prim;
    v.number = n;
    o_->values.push_back(v);
    return *this;
  }
  xf::DataObject* o_;
};

void Nest(xf::DataObject* parent, xf::DataObject* child) {
  parent->children.push_back(xf::Child{child, false, {}, {}});
}

// The grid mesh as a document.
xf::Document GridDocument(int n) {
  xf::Document doc;
  const int side = n + 1;
  const std::uint32_t vertices = std::uint32_t(side * side), faces = std::uint32_t(n * n);
  Fill mesh(doc, "Mesh");
  mesh.Member().Dword(vertices).Member();
  for (int z = 0; z < side; ++z)
    for (int x = 0; x < side; ++x)
      mesh.Float(float(x) * 0.1f).Float(0.01f * float((x * 7 + z * 3) % 11)).Float(float(z) * 0.1f);
  mesh.Member().Dword(faces).Member();
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) {
      const std::uint32_t a = std::uint32_t(z * side + x);
      mesh.Dword(4).Dword(a).Dword(a + std::uint32_t(side)).Dword(a + std::uint32_t(side) + 1).Dword(a + 1);
    }
  xf::DataObject* m = mesh.Done();
  doc.top.push_back(m);
  Fill normals(doc, "MeshNormals");
  normals.Member().Dword(vertices).Member();
  for (std::uint32_t i = 0; i < vertices; ++i) normals.Float(0).Float(1).Float(0);
  normals.Member().Dword(faces).Member();
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) {
      const std::uint32_t a = std::uint32_t(z * side + x);
      normals.Dword(4).Dword(a).Dword(a + std::uint32_t(side)).Dword(a + std::uint32_t(side) + 1).Dword(a + 1);
    }
  Nest(m, normals.Done());
  Fill uv(doc, "MeshTextureCoords");
  uv.Member().Dword(vertices).Member();
  for (int z = 0; z < side; ++z)
    for (int x = 0; x < side; ++x) uv.Float(float(x) / float(n)).Float(float(z) / float(n));
  Nest(m, uv.Done());
  Fill list(doc, "MeshMaterialList");
  list.Member().Dword(1).Member().Dword(1).Member().Dword(0);
  xf::DataObject* l = list.Done();
  Fill mat(doc, "Material");
  mat.Member().Float(1).Float(1).Float(1).Float(1).Member().Float(8).Member().Float(0).Float(0).Float(0).Member();
  mat.Float(0).Float(0).Float(0);
  xf::DataObject* mo = mat.Done();
  Fill tex(doc, "TextureFilename");
  tex.Member().String("ground.tga");
  Nest(mo, tex.Done());
  Nest(l, mo);
  Nest(m, l);
  return doc;
}

const std::vector<std::uint8_t>& Bytes(bool binary) {
  static const std::vector<std::uint8_t> text = xf::Write(GridDocument(150), xf::WriteOptions{false, false, true});
  static const std::vector<std::uint8_t> bin = xf::Write(GridDocument(150), xf::WriteOptions{true, false, true});
  return binary ? bin : text;
}

void BM_XParse(benchmark::State& state) {
  const auto& bytes = Bytes(state.range(0) != 0);
  for (auto _ : state) {
    xf::Document doc;
    if (!xf::Read(bytes.data(), bytes.size(), doc)) state.SkipWithError("not read");
    benchmark::DoNotOptimize(doc.top.size());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
  state.SetLabel(state.range(0) ? "binary" : "text");
}
BENCHMARK(BM_XParse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Parse and make the mesh: what loading a model costs.
void BM_XMesh(benchmark::State& state) {
  const auto& bytes = Bytes(state.range(0) != 0);
  for (auto _ : state) {
    xf::Document doc;
    xf::Read(bytes.data(), bytes.size(), doc);
    plat::d3d::LoadedXMesh x;
    if (!plat::d3d::LoadMeshFromXof(*plat::d3d::FirstTopLevelMesh(doc), plat::d3d::D3DXMESH_SYSTEMMEM, nullptr, false,
                                    &x, nullptr))
      state.SkipWithError("no mesh");
    benchmark::DoNotOptimize(x.mesh);
    x.Release();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
  state.SetLabel(state.range(0) ? "binary" : "text");
}
BENCHMARK(BM_XMesh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The yardstick: Assimp's X importer on the same bytes, triangulating as we do.
void BM_AssimpX(benchmark::State& state) {
  const auto& bytes = Bytes(state.range(0) != 0);
  for (auto _ : state) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFileFromMemory(bytes.data(), bytes.size(), aiProcess_Triangulate, "x");
    if (!scene || scene->mNumMeshes == 0) state.SkipWithError(importer.GetErrorString());
    benchmark::DoNotOptimize(scene);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
  state.SetLabel(state.range(0) ? "binary" : "text");
}
BENCHMARK(BM_AssimpX)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
