// The tactical HUD on the recording device: one HUD frame (MainHud::Draw with
// the portraits, the message log, the cursor info, the gauges and the quick
// bar, then the overlay flushed) over the DEMO level with every panel filled
// by the demo's HUD scene, beside the same sprites and texts queued straight
// into the overlay (what the HUD's own logic costs on top); draws and state
// changes per frame are counters. And the automatic camera's frame with 200
// queued entries. And the view area of the main mercenary on DEMO and on the
// generated 100k-triangle level, beside a fan of 1,440 sight segments from
// the same eye (its own cone and the full circle). The game runs once per program, headless, paused, at
// 1280 x 1024, in a copy of the build tree's demo folder.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BenchGame.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "Percentiles.h"
#include "app/Entry.h"
#include "app/GameApplication.h"
#include "app/LevelEntry.h"
#include "app/TimeManager.h"
#include "collision/HeadlessWorld.h"
#include "console/Console.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "demo/Builder.h"
#include "level/LevelBaker.h"
#include "level/LevelGen.h"
#include "platform/d3d/RecordingDevice.h"
#include "platform/fs/FileSystem.h"
#include "platform/msgbox/MessageBox.h"
#include "render/Overlay2D.h"
#include "tactical/camera/AutoCamera.h"
#include "tactical/hud/MainHud.h"
#include "tactical/hud/ViewAreaOverlay.h"
#include "ui/UiRender.h"
#include "world/World.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1280, kHeight = 1024;
constexpr float kStep = 1.0f / 60;

// Config.sqc at the bench's screen size.
bool SizeConfig() {
  std::ifstream in("Config.sqc", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string config = ss.str();
  for (auto [key, value] : {std::pair{"ScreenSizeX", kWidth}, std::pair{"ScreenSizeY", kHeight}}) {
    const auto at = config.find(key);
    if (at == std::string::npos) return false;
    const auto end = config.find('\n', at);
    config.replace(at, end == std::string::npos ? std::string::npos : end - at,
                   std::string(key) + "  " + std::to_string(value) + " \r");
  }
  std::ofstream("Config.sqc", std::ios::binary) << config;
  return true;
}

// What the HUD asks the renderer to draw, passed on to the overlay.
class CapturingRenderer : public UiRenderer {
 public:
  struct Call {
    int kind;  // 0 sprite, 1 rect, 2 scaled, 3 angle, 4 rect angle, 5 text
    Texture* t;
    SpriteRect r;
    float x, y, a, b;
    std::string text;
    std::uint32_t colour;
    int font;
  };
  std::vector<Call> calls;

  void DrawSprite(Texture* t, float x, float y) override {
    calls.push_back({0, t, {}, x, y, 0, 0, {}, 0, 0});
    UiRenderer::DrawSprite(t, x, y);
  }
  void DrawSpriteRect(Texture* t, const SpriteRect& r, float x, float y) override {
    calls.push_back({1, t, r, x, y, 0, 0, {}, 0, 0});
    UiRenderer::DrawSpriteRect(t, r, x, y);
  }
  void DrawSpriteScaled(Texture* t, float x, float y, float sx, float sy) override {
    calls.push_back({2, t, {}, x, y, sx, sy, {}, 0, 0});
    UiRenderer::DrawSpriteScaled(t, x, y, sx, sy);
  }
  void DrawSpriteAngle(Texture* t, float x, float y, float angle) override {
    calls.push_back({3, t, {}, x, y, angle, 0, {}, 0, 0});
    UiRenderer::DrawSpriteAngle(t, x, y, angle);
  }
  void DrawSpriteRectAngle(Texture* t, const SpriteRect& r, float x, float y, float angle) override {
    calls.push_back({4, t, r, x, y, angle, 0, {}, 0, 0});
    UiRenderer::DrawSpriteRectAngle(t, r, x, y, angle);
  }
  void DrawText2D(int x, int y, const char* text, std::uint32_t colour, int font) override {
    calls.push_back({5, nullptr, {}, float(x), float(y), 0, 0, text ? text : "", colour, font});
    UiRenderer::DrawText2D(x, y, text, colour, font);
  }
};

TexRect ToTex(const SpriteRect& r) { return {r.left, r.right, r.top, r.bottom}; }

void Replay(const std::vector<CapturingRenderer::Call>& calls) {
  for (const CapturingRenderer::Call& c : calls) {
    switch (c.kind) {
      case 0:
        DrawSprite(c.t, c.x, c.y);
        break;
      case 1:
        DrawSpriteRect(c.t, ToTex(c.r), c.x, c.y);
        break;
      case 2:
        DrawSpriteScaled(c.t, c.x, c.y, c.a, c.b);
        break;
      case 3:
        DrawSpriteRotatedUnscaled(c.t, c.x, c.y, c.a);
        break;
      case 4:
        DrawSpriteRectRotated(c.t, ToTex(c.r), c.x, c.y, c.a);
        break;
      default:
        DrawText2D(int(c.x), int(c.y), c.text.c_str(), c.colour, c.font);
        break;
    }
  }
}

// The game in DEMO with the HUD scene, paused; `error` set when it did not
// come up.
struct Game : bench::BenchGame {
  plat::d3d::RecordingDevice* device = nullptr;

  Game()
      : BenchGame("hud", {"--level", "DEMO", "--time", "12:00", "--seed", "1", "--exec", "Demo\\HudScene"}, kStep,
                  [](std::string& why) {
                    if (!SizeConfig()) why = "Config.sqc has no screen size";
                    return why.empty();
                  }) {
    if (!error.empty()) return;
    device = dynamic_cast<plat::d3d::RecordingDevice*>(app->GetDevice());
    if (device) device->keepCalls = device->keepDraws = device->tracing = false;
    Frames(90);
    if (gConsole && gConsole->IsOpen()) gConsole->Close();
    if (MainHud* h = MainHud::Instance(); h && !app->m_Pauser.IsPaused()) h->ClickPauseControl(false);
    Frames(40);
    if (!device || !MainHud::Instance() || !MainSelected()) error = "no HUD over the level on the recording device";
  }
};

Game& TheGame() {
  static Game game;
  return game;
}

// Draws and state changes of one frame of `frame` on the recording device.
template <class F>
void CountFrame(benchmark::State& state, plat::d3d::RecordingDevice* d, F&& frame) {
  d->keepCalls = true;
  d->tracing = true;
  d->ClearLog();
  d->ResetStats();
  frame();
  state.counters["draws/frame"] = double(d->GetStats().draws);
  state.counters["state changes/frame"] =
      double(d->CountCalls("ApplyStateBlock") + d->CountCalls("SetTexture") + d->CountCalls("SetVertexShader"));
  d->keepCalls = false;
  d->keepDraws = false;
  d->tracing = false;
  d->ClearLog();
}

void BM_HudFrame(benchmark::State& state) {
  Game& g = TheGame();
  if (!g.error.empty()) return state.SkipWithError(g.error.c_str());
  MainHud* hud = MainHud::Instance();
  g.device->BeginScene();
  auto frame = [&] {
    hud->Draw(0);
    FlushOverlay();
  };
  CountFrame(state, g.device, frame);
  for (auto _ : state) frame();
  g.device->EndScene();
}
BENCHMARK(BM_HudFrame)->Unit(benchmark::kMicrosecond);

// The same sprites and texts as one HUD frame, queued without the HUD.
void BM_HudFrameSpritesOnly(benchmark::State& state) {
  Game& g = TheGame();
  if (!g.error.empty()) return state.SkipWithError(g.error.c_str());
  CapturingRenderer capture;
  SetUiRenderer(&capture);
  g.device->BeginScene();
  MainHud::Instance()->Draw(0);
  FlushOverlay();
  SetUiRenderer(nullptr);
  auto frame = [&] {
    Replay(capture.calls);
    FlushOverlay();
  };
  CountFrame(state, g.device, frame);
  for (auto _ : state) frame();
  g.device->EndScene();
  state.counters["sprites+texts/frame"] = double(capture.calls.size());
}
BENCHMARK(BM_HudFrameSpritesOnly)->Unit(benchmark::kMicrosecond);

// The automatic camera's frame over 200 entries of the demo's actors: every
// event but OutOfActions (which stays while its man idles) for 2 to 8 game
// seconds, each with an icon; no host, so nothing is selected or flown to.
// Entries that end are posted again within the frame: the queue stays at 200.
void BM_AutoCameraTick200(benchmark::State& state) {
  Game& g = TheGame();
  if (!g.error.empty()) return state.SkipWithError(g.error.c_str());
  std::vector<ZMonster*> actors;
  for (int i = 0; ZMonster* a = LiveActor(i); ++i) actors.push_back(a);
  if (actors.size() < 2) return state.SkipWithError("the demo has fewer than two actors");
  int flags[ceEventCount] = {};
  for (int e = 1; e < ceEventCount; ++e) flags[e] = cfDrawShortcut | cfSelect | cfMoveCamera;
  AutoCamera cam(flags);
  int posted = 0;
  auto post = [&] {
    const int e = ceIsExploded + posted % (ceEventCount - ceIsExploded);
    ZMonster* a = actors[std::size_t(posted) % actors.size()];
    ZMonster* o = actors[std::size_t(posted + 1) % actors.size()];
    cam.QueueEvent(float(posted % 3) * 0.5f, 0, e, a, o, 2.0f + float(posted % 7), nullptr);
    ++posted;
  };
  while (cam.Queue().size() < 200) post();
  const int start = posted;
  for (auto _ : state) {
    cam.Tick(kStep, kStep);
    while (cam.Queue().size() < 200) post();
  }
  state.counters["reposted/frame"] = double(posted - start) / double(state.iterations());
}
BENCHMARK(BM_AutoCameraTick200)->Unit(benchmark::kMicrosecond);

}  // namespace

// ---- the view area ----

namespace {

// Only the shape: values that cost nothing.
class NoValues final : public ViewAreaValues {
 public:
  float Value(const Vec3&, float* k) override {
    *k = 2;
    return 1;
  }
};

HeadlessWorld& Generated100k() {
  static LevelMembers members;
  static std::unique_ptr<HeadlessWorld> world = [] {
    const std::string text = level::GenerateLevelDesc(bench::Smoke() ? 5000 : 100000, 17);
    level::LevelDesc desc;
    std::string error;
    level::ParseLevelDesc({text.begin(), text.end()}, "gen.txt", desc, error);
    // Only queried: the collision members, no lighting.
    level::BakeOptions options;
    options.lighting = false;
    level::BakeLevel(desc, options, members, error);
    auto w = std::make_unique<HeadlessWorld>();
    w->Load(members);
    return w;
  }();
  return *world;
}

// Hale's sight cone in DEMO (eye, angles, half-angle as the overlay takes them).
ViewAreaInputs DemoEye(float half) {
  ViewAreaInputs in = hud::ViewAreaInputsOf(*MainSelected(), true);
  if (half > 0) in.halfAngle = half;
  return in;
}

void ComputeOn(benchmark::State& state, CollisionWorld& world, const ViewAreaInputs& in, ViewAreaValues& values) {
  ViewArea area;
  for (auto _ : state) {
    area.Compute(in, world, values);
    benchmark::DoNotOptimize(area.triangles.data());
  }
  state.counters["spans"] = double(area.spans.size());
  state.counters["vertices"] = double(area.vertexCount);
}

// The same eye's fan of 1,440 sight segments across the cone, each as long
// as the level is wide.
void FanOn(benchmark::State& state, CollisionWorld& world, const ViewAreaInputs& in) {
  constexpr int kRays = 1440;
  constexpr std::uint32_t kSightFlags = 0x1049F;
  const Vec3 forward = HeadingDirection(in.angles.y), right{std::cos(in.angles.y), 0, std::sin(in.angles.y)};
  const float reach = world.m_Extent * 2.83f;
  int hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (int i = 0; i < kRays; ++i) {
      const float t = -in.halfAngle + 2 * in.halfAngle * (float(i) + 0.5f) / kRays;
      Vec3 from = in.eye, to = in.eye + (forward * std::cos(t) + right * std::sin(t)) * reach;
      SegmentHit hit;
      hits += world.TestSegment(from, to, kSightFlags, 0, hit) && hit.m_T < 1.0f;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["rays hit"] = double(hits);
}

// Args: half-angle in hundredths of a radian (0: the actor's own), level (0 DEMO, 1 the 100k level).
CollisionWorld* LevelFor(benchmark::State& state, Game& g) {
  if (state.range(1) == 1) return &Generated100k();
  (void)g;
  return CurrentWorld();
}

void BM_ViewAreaShape(benchmark::State& state) {
  Game& g = TheGame();
  if (!g.error.empty()) return state.SkipWithError(g.error.c_str());
  NoValues values;
  ComputeOn(state, *LevelFor(state, g), DemoEye(float(state.range(0)) * 0.01f), values);
}
BENCHMARK(BM_ViewAreaShape)->Args({0, 0})->Args({314, 0})->Args({0, 1})->Args({314, 1})->Unit(benchmark::kMicrosecond);

// The whole computation as the overlay runs it: the actor's sight values at every ring point.
void BM_ViewAreaSightValues(benchmark::State& state) {
  Game& g = TheGame();
  if (!g.error.empty()) return state.SkipWithError(g.error.c_str());
  World* w = CurrentWorld();
  const ViewAreaInputs in = DemoEye(float(state.range(0)) * 0.01f);
  std::unique_ptr<ViewAreaValues> values = hud::ActorViewAreaValues(*MainSelected(), in, true, w->m_Extent);
  ComputeOn(state, *w, in, *values);
}
BENCHMARK(BM_ViewAreaSightValues)->Args({0, 0})->Unit(benchmark::kMicrosecond);

void BM_ViewAreaRayFan1440(benchmark::State& state) {
  Game& g = TheGame();
  if (!g.error.empty()) return state.SkipWithError(g.error.c_str());
  FanOn(state, *LevelFor(state, g), DemoEye(float(state.range(0)) * 0.01f));
}
BENCHMARK(BM_ViewAreaRayFan1440)
    ->Args({0, 0})
    ->Args({314, 0})
    ->Args({0, 1})
    ->Args({314, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
