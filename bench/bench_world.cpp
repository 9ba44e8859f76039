// The demo level as the world scene loads and draws it, each beside its
// yardstick in the same run: loading the package beside reading every member
// of it, the frame's visible set with its sort beside testing every object's
// box and sorting with std::sort, and the submission to a recording device.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Frustum.h"
#include "core/Maths.h"
#include "core/Options.h"
#include "level/LevelBaker.h"
#include "level/LevelDesc.h"
#include "models/MeshObject.h"
#include "packages/PackArchive.h"
#include "platform/d3d/RecordingDevice.h"
#include "platform/fs/FileSystem.h"
#include "render/RenderBatch.h"
#include "render/RenderContext.h"
#include "render/Texture.h"
#include "world/LightManager.h"
#include "world/View.h"
#include "world/World.h"

namespace {

// The demo level baked once into a temporary folder that becomes the current
// one, with a recording device as the rendering core's.
struct Scene {
  std::filesystem::path folder;
  std::vector<std::string> members;
  plat::d3d::RecordingDevice* device = nullptr;

  Scene() {
    folder = std::filesystem::temp_directory_path() / "sq_bench_world";
    std::filesystem::create_directories(folder / "Media.pack");
    level::LevelDesc desc;
    std::string error;
    level::ReadLevelDesc(SQ_SOURCE_DIR "/data/levels/DEMO/level.txt", desc, error);
    level::BakeOptions options;
    options.lightingOptions.sunRays = 1;
    LevelMembers baked;
    level::BakeLevel(desc, options, baked, error);
    level::WriteLevelPackage(baked, (folder / "Media.pack" / "DEMO").string(), error);
    for (const auto& [name, bytes] : baked) members.push_back(name);
    plat::fs::ChangeFolder(folder.string());
    plat::fs::InvalidateCache();
    gConfig.SetDefaults();
    device = plat::d3d::CreateRecordingDevice(800, 600);
    gRender.device = device;
    gRender.screenWidth = 800;
    gRender.screenHeight = 600;
    MatrixPerspectiveFovLH(gRender.projection, 0.7853982f, 800.0f / 600.0f, 0.3f, 2000.0f);
    TextureCache::Init();
    CreateBatchStateBlocks();
    gLightManager = new LightManager;
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void LookFromTheGate() {
  const Vec3 eye(0, 1.7f, -38), at(0, 1.5f, 0);
  MatrixLookAtLH(gRender.view, eye, at, Vec3(0, 1, 0));
  gRender.cameraPosition = eye;
}

void BM_LoadDemo(benchmark::State& state) {
  TheScene();
  for (auto _ : state) {
    World* w = World::Load("Media.pack\\DEMO", -1);
    benchmark::DoNotOptimize(w);
    SetCurrentWorld(nullptr);
    delete w;
  }
}
BENCHMARK(BM_LoadDemo)->Unit(benchmark::kMillisecond);

// Yardstick: opening the package and reading every member, nothing built.
void BM_ReadEveryMember(benchmark::State& state) {
  Scene& s = TheScene();
  std::vector<std::uint8_t> bytes;
  for (auto _ : state) {
    PackArchive p;
    p.Open("Media.pack\\DEMO");
    std::size_t total = 0;
    for (const std::string& m : s.members)
      if (p.ReadEntry(m, bytes)) total += bytes.size();
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_ReadEveryMember)->Unit(benchmark::kMillisecond);

World* LoadedDemo() {
  static World* w = [] {
    TheScene();
    World* loaded = World::Load("Media.pack\\DEMO", -1);
    SetCurrentWorld(loaded);
    return loaded;
  }();
  return w;
}

void BM_VisibleSetAndSort(benchmark::State& state) {
  World* w = LoadedDemo();
  LookFromTheGate();
  for (auto _ : state) w->BuildVisibleSet();
  state.counters["objects"] = double(w->m_Objects.size());
}
BENCHMARK(BM_VisibleSetAndSort)->Unit(benchmark::kMicrosecond);

// Yardstick: every object's box against the view volume, then std::sort by distance.
void BM_EveryBoxAndStdSort(benchmark::State& state) {
  World* w = LoadedDemo();
  LookFromTheGate();
  Frustum f;
  std::vector<std::pair<float, MeshObject*>> visible;
  for (auto _ : state) {
    CameraFrustum(1000.0f, f);
    visible.clear();
    for (MeshObject* m : w->m_Objects)
      if (m->IsInFrustum(&f)) visible.emplace_back(Vec3Length((m->m_BoxMin + m->m_BoxMax) * 0.5f - f.eye), m);
    std::sort(visible.begin(), visible.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    benchmark::DoNotOptimize(visible.data());
  }
}
BENCHMARK(BM_EveryBoxAndStdSort)->Unit(benchmark::kMicrosecond);

// The whole frame of the scene: visible set, sort and every draw submitted.
void BM_RenderToRecordingDevice(benchmark::State& state) {
  World* w = LoadedDemo();
  LookFromTheGate();
  Scene& s = TheScene();
  s.device->BeginScene();  // draws outside a scene are refused, and the frame would measure nothing
  for (auto _ : state) {
    s.device->ClearLog();
    w->Render();
  }
  s.device->EndScene();
  state.counters["draws"] = double(w->LastOpaque().size() + w->LastTransparent().size() + w->LastTrees().size());
}
BENCHMARK(BM_RenderToRecordingDevice)->Unit(benchmark::kMicrosecond);

}  // namespace
