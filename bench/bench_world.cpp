// The demo level as the world scene loads and draws it, each beside its
// yardstick in the same run: baking the description into its package and
// loading the package, both beside reading every member of it, the frame's
// visible set with its sort beside testing every object's box and sorting
// with std::sort, and the submission to a recording device. The same for a
// generated level of about 100,000 triangles: 2,000 objects in 20 buildings.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/AppModelHooks.h"
#include "core/Frustum.h"
#include "core/Maths.h"
#include "core/Options.h"
#include "level/LevelBaker.h"
#include "level/LevelDesc.h"
#include "models/MeshObject.h"
#include "models/ModelHooks.h"
#include "packages/PackArchive.h"
#include "platform/d3d/Mesh.h"
#include "platform/d3d/RecordingDevice.h"
#include "platform/fs/FileSystem.h"
#include "render/RenderBatch.h"
#include "render/RenderContext.h"
#include "render/Texture.h"
#include "world/LightManager.h"
#include "world/View.h"
#include "world/World.h"

namespace {

// 20 buildings of 100 objects each on a 5 x 4 grid, about 100,000 triangles:
// the open ground (building 0) with stairs standing on it, and 19 halls, each
// a floor, four walls with two open windows (the portals the scene is seen
// through) and stairs inside. A flight of six steps is 50 triangles.
std::string HundredThousandTriangles() {
  std::mt19937 rng(5);
  auto u = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  char line[240];
  std::string t = "Name \"Generated\"\nDim 256\nLightmapDensity 1\n";
  for (int b = 0; b < 20; ++b) {
    const float cx = -80.0f + 40.0f * float(b % 5), cz = -60.0f + 40.0f * float(b / 5);
    t += "Building " + std::to_string(b) + "\n  Storey 0\n";
    int objects = 0;
    if (b == 0) {
      t += "  Floor Min -100 -100 Max 100 100 Material \"Ground\" NoMarks End\n";
      objects = 1;
    } else {
      std::snprintf(line, sizeof line, "  Floor Min %g %g Max %g %g Height 0.1 Thick 0.1 Material \"Wood\" End\n",
                    cx - 10, cz - 10, cx + 10, cz + 10);
      t += line;
      const float corners[5][2] = {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}, {-10, -10}};
      for (int w = 0; w < 4; ++w) {
        std::snprintf(line, sizeof line,
                      "  Wall From %g %g To %g %g Height 3 Thick 0.25 Material \"Stone\"\n"
                      "    Window 3 4 0.5 2.8 Open\n    Window 13 4 0.5 2.8 Open\n  End\n",
                      cx + corners[w][0], cz + corners[w][1], cx + corners[w + 1][0], cz + corners[w + 1][1]);
        t += line;
      }
      objects = 5;
    }
    for (; objects < 100; ++objects) {
      const float x = cx + u(-9, 5), z = cz + u(-9, 9);
      std::snprintf(line, sizeof line,
                    "  Stairs From %.2f %.2f To %.2f %.2f Width 1 Rise 1.5 Steps 6 Base 0.1 Material \"Wood\" "
                    "NoMarks End\n",
                    x, z, x + 3, z);
      t += line;
    }
    t += "End\n";
  }
  return t;
}

// A level baked into the folder's "Media.pack" as "sqtool level bake" bakes
// it; its member names.
std::vector<std::string> Bake(const level::LevelDesc& desc, const std::filesystem::path& to) {
  std::string error;
  level::BakeOptions options;
  LevelMembers baked;
  if (!level::BakeLevel(desc, options, baked, error) || !level::WriteLevelPackage(baked, to.string(), error))
    std::fprintf(stderr, "bench_world: %s cannot be baked: %s\n", to.string().c_str(), error.c_str());
  std::vector<std::string> names;
  for (const auto& [name, bytes] : baked) names.push_back(name);
  return names;
}

// The demo level and the generated one baked once into a temporary folder that
// becomes the current one, with a recording device as the rendering core's.
// The rendering core without a clock.
struct NoClock : RenderHooks {
  int FrameCounter() override { return -1; }
};

struct Scene {
  std::filesystem::path folder;
  level::LevelDesc demo, generated;
  std::vector<std::string> members, generatedMembers;
  plat::d3d::RecordingDevice* device = nullptr;
  NoClock noClock;

  Scene() {
    folder = std::filesystem::temp_directory_path() / "sq_bench_world";
    std::filesystem::create_directories(folder / "Media.pack");
    std::string error;
    level::ReadLevelDesc(SQ_SOURCE_DIR "/data/levels/DEMO/level.txt", demo, error);
    members = Bake(demo, folder / "Media.pack" / "DEMO");
    const std::string text = HundredThousandTriangles();
    if (!level::ParseLevelDesc({text.begin(), text.end()}, "generated.txt", generated, error))
      std::fprintf(stderr, "bench_world: the generated level is refused: %s\n", error.c_str());
    generatedMembers = Bake(generated, folder / "Media.pack" / "GEN100K");
    plat::fs::ChangeFolder(folder.string());
    plat::fs::InvalidateCache();
    gConfig.SetDefaults();
    device = plat::d3d::CreateRecordingDevice(800, 600);
    gRender.device = device;
    // No clock: textures note no frame, as before any game runs.
    SetRenderHooks(&noClock);
    gRender.screenWidth = 800;
    gRender.screenHeight = 600;
    MatrixPerspectiveFovLH(gRender.projection, 0.7853982f, 800.0f / 600.0f, 0.3f, 2000.0f);
    TextureCache::Init();
    CreateBatchStateBlocks();
    // The models find the level scene as they do in the game.
    SetModelHooks(&AppModelHooks::Instance());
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

// The whole load: members read, meshes built, the grid filled.
void BM_Load(benchmark::State& state, const char* package) {
  TheScene();
  for (auto _ : state) {
    World* w = World::Load(std::string("Media.pack\\") + package, -1);
    benchmark::DoNotOptimize(w);
    SetCurrentWorld(nullptr);
    delete w;
  }
}
BENCHMARK_CAPTURE(BM_Load, demo, "DEMO")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Load, generated_100k, "GEN100K")->Unit(benchmark::kMillisecond);

// The whole bake of the description (every core) and the writing of its
// package; the stages' seconds as counters.
void BM_Bake(benchmark::State& state, const char* package) {
  Scene& s = TheScene();
  const level::LevelDesc& desc = std::string(package) == "DEMO" ? s.demo : s.generated;
  const std::string out = (s.folder / "Media.pack" / (std::string("BAKED_") + package)).string();
  level::BakeReport report;
  for (auto _ : state) {
    LevelMembers baked;
    std::string error;
    if (!level::BakeLevel(desc, {}, baked, error, &report) || !level::WriteLevelPackage(baked, out, error))
      state.SkipWithError(error.c_str());
  }
  for (int i = 0; i < level::kBakeStages; ++i) state.counters[level::BakeStageName(i)] = report.seconds[i];
}
BENCHMARK_CAPTURE(BM_Bake, demo, "DEMO")->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_CAPTURE(BM_Bake, generated_100k, "GEN100K")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Yardstick: opening the package and reading every member, nothing built.
void BM_ReadEveryMember(benchmark::State& state, const char* package) {
  Scene& s = TheScene();
  const std::vector<std::string>& members = std::string(package) == "DEMO" ? s.members : s.generatedMembers;
  std::vector<std::uint8_t> bytes;
  for (auto _ : state) {
    PackArchive p;
    p.Open(std::string("Media.pack\\") + package);
    std::size_t total = 0;
    for (const std::string& m : members)
      if (p.ReadEntry(m, bytes)) total += bytes.size();
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK_CAPTURE(BM_ReadEveryMember, demo, "DEMO")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadEveryMember, generated_100k, "GEN100K")->Unit(benchmark::kMillisecond);

// A level loaded once and made the current one (the grid hooks use it).
World* Loaded(const char* package) {
  static World* demo = nullptr;
  static World* generated = nullptr;
  TheScene();
  const bool isDemo = std::string(package) == "DEMO";
  World*& w = isDemo ? demo : generated;
  if (!w) w = World::Load(std::string("Media.pack\\") + package, -1);
  SetCurrentWorld(w);
  if (!isDemo) {
    // Over the generated buildings from their south-west corner.
    const Vec3 eye(-100, 25, -80), at(0, 0, 0);
    MatrixLookAtLH(gRender.view, eye, at, Vec3(0, 1, 0));
    gRender.cameraPosition = eye;
  } else {
    LookFromTheGate();
  }
  return w;
}

void Counters(benchmark::State& state, const World* w) {
  std::size_t triangles = 0;
  for (const MeshObject* m : w->m_Objects)
    if (m->mesh) triangles += m->mesh->GetNumFaces();
  state.counters["objects"] = double(w->m_Objects.size());
  state.counters["triangles"] = double(triangles);
}

void BM_VisibleSetAndSort(benchmark::State& state, const char* package) {
  World* w = Loaded(package);
  for (auto _ : state) w->BuildVisibleSet();
  Counters(state, w);
}
BENCHMARK_CAPTURE(BM_VisibleSetAndSort, demo, "DEMO")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_VisibleSetAndSort, generated_100k, "GEN100K")->Unit(benchmark::kMicrosecond);

// Yardstick: every object's box against the view volume, then std::sort by distance.
void BM_EveryBoxAndStdSort(benchmark::State& state, const char* package) {
  World* w = Loaded(package);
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
  state.counters["visible"] = double(visible.size());
}
BENCHMARK_CAPTURE(BM_EveryBoxAndStdSort, demo, "DEMO")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EveryBoxAndStdSort, generated_100k, "GEN100K")->Unit(benchmark::kMicrosecond);

// The whole frame of the scene: visible set, sort and every draw submitted.
void BM_RenderToRecordingDevice(benchmark::State& state, const char* package) {
  World* w = Loaded(package);
  Scene& s = TheScene();
  s.device->BeginScene();  // draws outside a scene are refused, and the frame would measure nothing
  for (auto _ : state) {
    s.device->ClearLog();
    w->Render();
  }
  s.device->EndScene();
  Counters(state, w);
  state.counters["draws"] = double(w->LastOpaque().size() + w->LastTransparent().size() + w->LastTrees().size());
}
BENCHMARK_CAPTURE(BM_RenderToRecordingDevice, demo, "DEMO")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RenderToRecordingDevice, generated_100k, "GEN100K")->Unit(benchmark::kMicrosecond);

}  // namespace
