// Reading DirectX .x data: the text and binary forms of one mesh (a 150 x 150
// grid of 45,000 triangles with normals, texture coordinates and a material
// list, written as the demo builder writes meshes), parsed alone and made
// into a mesh, beside Assimp's X importer reading the same bytes from memory;
// the paired rows run Assimp's and ours by turns in one benchmark and print
// the ratio of their times (ours / Assimp's: the goal is at most 1).
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <assimp/Importer.hpp>
#include <string>
#include <vector>

#include "Paired.h"
#include "demo/XMeshWriter.h"
#include "platform/d3d/Mesh.h"
#include "platform/xfile/XFile.h"

namespace xf = plat::xfile;

namespace {

// The grid mesh as the demo builder writes meshes.
std::vector<std::uint8_t> GridFile(int n, bool binary) {
  demo::XMesh m;
  m.name = "grid";
  const int side = n + 1;
  for (int z = 0; z < side; ++z)
    for (int x = 0; x < side; ++x) {
      m.positions.push_back({float(x) * 0.1f, 0.01f * float((x * 7 + z * 3) % 11), float(z) * 0.1f});
      m.normals.push_back({0, 1, 0});
      m.uvs.push_back({float(x) / float(n), float(z) / float(n)});
    }
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) {
      const std::uint32_t a = std::uint32_t(z * side + x), s = std::uint32_t(side);
      m.faces.push_back({a, a + s, a + s + 1});
      m.faces.push_back({a, a + s + 1, a + 1});
    }
  demo::XMeshMaterial mat;
  mat.texture = "ground.tga";
  m.materials.push_back(mat);
  return demo::WriteXMesh(m, binary);
}

const std::vector<std::uint8_t>& Bytes(bool binary) {
  static const std::vector<std::uint8_t> text = GridFile(150, false);
  static const std::vector<std::uint8_t> bin = GridFile(150, true);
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

// Reading the bytes into a mesh, ours (parse and mesh) and Assimp's, by turns.
bool OursToMesh(const std::vector<std::uint8_t>& bytes) {
  xf::Document doc;
  xf::Read(bytes.data(), bytes.size(), doc);
  const xf::DataObject* top = plat::d3d::FirstTopLevelMesh(doc);
  plat::d3d::LoadedXMesh x;
  const bool ok = top && plat::d3d::LoadMeshFromXof(*top, plat::d3d::D3DXMESH_SYSTEMMEM, nullptr, false, &x, nullptr);
  x.Release();
  return ok;
}
bool AssimpToScene(const std::vector<std::uint8_t>& bytes) {
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFileFromMemory(bytes.data(), bytes.size(), aiProcess_Triangulate, "x");
  return scene && scene->mNumMeshes > 0;
}

void BM_XPaired(benchmark::State& state) {
  const auto& bytes = Bytes(state.range(0) != 0);
  bench::Paired paired;
  bool ok = true;
  paired.Add("assimp", [&](std::size_t) { ok &= AssimpToScene(bytes); });
  paired.Add("ours", [&](std::size_t) { ok &= OursToMesh(bytes); });
  std::size_t round = 0;
  for (auto _ : state) paired.Round(round++, 1);
  if (!ok) state.SkipWithError("not read");
  paired.Report(state);
  state.SetLabel(state.range(0) ? "binary" : "text");
}
BENCHMARK(BM_XPaired)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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
