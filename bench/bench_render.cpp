// The rendering core on the recording device: an overlay frame with
// thousands of sprites and texts (draws and state changes per frame are
// reported as counters), texture cache look-ups, and JPEG decoding of a
// screenshot-sized picture.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/Options.h"
#include "packages/PackWriter.h"
#include "platform/d3d/RecordingDevice.h"
#include "platform/fs/FileSystem.h"
#include "render/FontSet.h"
#include "render/Overlay2D.h"
#include "render/Picture.h"
#include "render/RenderBatch.h"
#include "render/RenderContext.h"
#include "render/Texture.h"
#include "render/TextureFont.h"

namespace {

void Quiet(const char*, std::uint32_t) {}

// A temporary game folder with a few pictures and a font set, and the
// recording device (calls and draws not kept) as the core's device.
// The rendering core without a clock.
struct NoClock : RenderHooks {
  int FrameCounter() override { return -1; }
};

struct Scene {
  std::filesystem::path old, dir;
  plat::d3d::RecordingDevice* device = nullptr;
  NoClock noClock;
  std::vector<Texture*> textures;

  Scene() {
    SetLogConsoleHook(Quiet);
    old = std::filesystem::current_path();
    dir = std::filesystem::temp_directory_path() / ("sq_bench_render_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "bmp");
    std::filesystem::current_path(dir);
    plat::fs::InvalidateCache();
    device = plat::d3d::CreateRecordingDevice(1024, 768);
    device->keepCalls = false;
    device->keepDraws = false;
    // Formatting trace lines would be most of the time measured.
    device->tracing = false;
    gRender.device = device;
    gRender.screenWidth = 1024;
    // No clock: textures note no frame, as before any game runs.
    SetRenderHooks(&noClock);
    gConfig.TextureFormat = fmtA8R8G8B8;
    device->BeginScene();
    for (int i = 0; i < 8; ++i) {
      Picture p;
      p.width = p.height = 64;
      p.pixels.assign(64 * 64, 0xFF000000u | std::uint32_t(i * 0x203040));
      std::vector<std::uint8_t> bmp;
      WriteBmp(p, bmp);
      const std::string name = "bmp\\ui" + std::to_string(i) + ".bmp";
      plat::fs::WriteAtomic(name, bmp.data(), bmp.size());
      textures.push_back(LoadTexture(name, {}, true));
    }
    // A font set of plain cells: enough for measuring and drawing.
    std::vector<std::uint8_t> set;
    for (int f = 0; f < kFontCount; ++f) {
      FontImage img;
      img.width = img.height = 256;
      img.cellWidth.fill(9);
      img.cellHeight.fill(14);
      img.kind.assign(256 * 256, 2);
      img.intensity.assign(256 * 256, 0);
      WriteFontImage(img, set);
    }
    PackWriter pack("Fonts");
    pack.Add("Fonts_1024.fnt", set.data(), set.size());
    pack.Finish();
    CreateSpriteStateBlock();
    CreateBatchStateBlocks();
    TextureFont::RestoreShared();
    LoadFonts();
  }
  ~Scene() {
    FreeFonts();
    TextureFont::InvalidateShared();
    ReleaseSpriteStateBlock();
    ReleaseBatchStateBlocks();
    TextureCache::Free();
    device->EndScene();
    device->Release();
    gRender = RenderContext{};
    SetRenderHooks(nullptr);
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
    SetLogConsoleHook(nullptr);
  }
};

// A HUD-like frame: panels built from runs of one picture, icons switching
// pictures, and texts between them.
void QueueFrame(Scene& s, int sprites, int texts) {
  int textEvery = texts ? sprites / texts : sprites + 1;
  for (int i = 0; i < sprites; ++i) {
    Texture* t = s.textures[std::size_t((i / 6) % 8)];
    DrawSprite(t, float(i % 1000), float((i * 7) % 700));
    if (textEvery && i % textEvery == 0) DrawText2D(i % 900, (i * 13) % 700, "Ammo 30/30", 0xFFFFFFFFu, i % 11);
  }
}

void BM_OverlayFlush(benchmark::State& state) {
  Scene s;
  const int sprites = int(state.range(0)), texts = int(state.range(1));
  // One frame with calls kept, for the counters.
  s.device->keepCalls = true;
  s.device->tracing = true;
  s.device->ClearLog();
  s.device->ResetStats();
  QueueFrame(s, sprites, texts);
  FlushOverlay();
  const double changes = double(s.device->CountCalls("ApplyStateBlock") + s.device->CountCalls("SetTexture") +
                                s.device->CountCalls("SetVertexShader"));
  const double draws = double(s.device->GetStats().draws);
  s.device->keepCalls = false;
  s.device->tracing = false;
  s.device->ClearLog();
  for (auto _ : state) {
    QueueFrame(s, sprites, texts);
    FlushOverlay();
  }
  state.counters["draws/frame"] = draws;
  state.counters["state changes/frame"] = changes;
  state.SetItemsProcessed(state.iterations() * (sprites + texts));
}
BENCHMARK(BM_OverlayFlush)->Args({2000, 0})->Args({2000, 200})->Args({5000, 1000})->Unit(benchmark::kMicrosecond);

void BM_TextureCacheLookup(benchmark::State& state) {
  Scene s;
  // 2000 cached requests of one picture (each size limit is its own key).
  const int n = 2000;
  for (int i = 0; i < n; ++i) LoadTexture("bmp\\ui0.bmp", {}, false, 64 + i);
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(LoadTexture("bmp\\ui0.bmp", {}, false, 64 + (i % n)));
    i += 7;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextureCacheLookup);

void BM_JpegDecodeScreenshot(benchmark::State& state) {
  const int w = 1024, h = 768;
  std::vector<std::uint8_t> rows(std::size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &rows[(std::size_t(y) * w + x) * 3];
      p[0] = std::uint8_t(x ^ y);
      p[1] = std::uint8_t(y / 3);
      p[2] = std::uint8_t((x * y) >> 8);
    }
  std::vector<std::uint8_t> jpeg, bmp;
  EncodeJpeg(rows.data(), w, h, 100, jpeg);
  for (auto _ : state) {
    JpegToBmpImage(jpeg.data(), jpeg.size(), bmp);
    benchmark::DoNotOptimize(bmp.data());
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(w) * h * 3);
}
BENCHMARK(BM_JpegDecodeScreenshot)->Unit(benchmark::kMillisecond);

}  // namespace
