// The device: draws per second for frames of a few thousand small batches
// with state changes between them (the shape of the overlay, batches and
// world quads), and how often the generated-program cache answers.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Percentiles.h"
#include "platform/d3d/Device.h"
#include "platform/d3d/RecordingDevice.h"

using namespace plat::d3d;

namespace {

struct Vertex {
  float x, y, z, rhw;
  D3DCOLOR c;
  float u, v;
};
constexpr std::uint32_t kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr int kBatches = 3000;

// A new device on the one hidden window, so that each run starts with an
// empty program cache.
Device* OpenGlDevice() {
  static SDL_Window* window = nullptr;
  if (!window) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return nullptr;
    window = SDL_CreateWindow("bench", 0, 0, 640, 480, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) return nullptr;
  }
  Direct3D* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  if (!d3d) return nullptr;
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = 640;
  pp.BackBufferHeight = 480;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.hDeviceWindow = window;
  pp.Windowed = true;
  pp.EnableAutoDepthStencil = true;
  pp.AutoDepthStencilFormat = D3DFMT_D24S8;
  pp.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  Device* device = nullptr;
  if (Failed(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, 0, &pp, &device))) device = nullptr;
  d3d->Release();
  return device;
}

// One frame: kBatches quads of 8 x 8 pixels, switching texture, stage
// operations, blending and z state the way the 2D and 3D queues do.
void DrawFrame(Device* dev, std::vector<Texture*>& textures, VertexBuffer* dynamic) {
  static const std::uint32_t kOps[4] = {D3DTOP_SELECTARG1, D3DTOP_MODULATE, D3DTOP_SELECTARG2, D3DTOP_ADD};
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  dev->BeginScene();
  dev->SetVertexShader(kFvf);
  for (int i = 0; i < kBatches; ++i) {
    const float x = static_cast<float>((i * 8) % 632), y = static_cast<float>((i / 79) * 8 % 472);
    const D3DCOLOR c = 0xFF000000u | (i * 2654435761u >> 8);
    const Vertex v[4] = {{x - 0.5f, y + 7.5f, 0.5f, 1, c, 0, 1},
                         {x - 0.5f, y - 0.5f, 0.5f, 1, c, 0, 0},
                         {x + 7.5f, y + 7.5f, 0.5f, 1, c, 1, 1},
                         {x + 7.5f, y - 0.5f, 0.5f, 1, c, 1, 0}};
    dev->SetTexture(0, textures[i % textures.size()]);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, kOps[(i / 3) % 4]);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, (i / 7) & 1);
    dev->SetRenderState(D3DRS_ZWRITEENABLE, (i / 11) & 1);
    if (dynamic && (i & 1)) {
      void* p = nullptr;
      dynamic->Lock(0, sizeof v, &p, D3DLOCK_DISCARD);
      std::memcpy(p, v, sizeof v);
      dynamic->Unlock();
      dev->SetStreamSource(0, dynamic, sizeof(Vertex));
      dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    } else {
      dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Vertex));
    }
  }
  dev->EndScene();
}

void RunFrames(benchmark::State& state, Device* dev, bool present) {
  std::vector<Texture*> textures;
  for (int t = 0; t < 8; ++t) {
    Texture* tex = nullptr;
    dev->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex);
    D3DLOCKED_RECT lr;
    tex->LockRect(0, &lr, nullptr, 0);
    std::memset(lr.pBits, 0x40 * (t % 4) + 0x3F, 16 * lr.Pitch);
    tex->UnlockRect(0);
    textures.push_back(tex);
  }
  VertexBuffer* dynamic = nullptr;
  dev->CreateVertexBuffer(4 * sizeof(Vertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, kFvf, D3DPOOL_DEFAULT, &dynamic);
  // Warm-up until the program cache is full: our programs are built in the
  // first frame, but Mesa's software renderer compiles its own variants of
  // them over the next few, so a few more frames follow.
  dev->ResetStats();
  std::uint64_t built = ~0ull;
  for (int i = 0; i < 200 && dev->GetStats().programsBuilt != built; ++i) {
    built = dev->GetStats().programsBuilt;
    DrawFrame(dev, textures, dynamic);
  }
  for (int i = 0; i < 12; ++i) DrawFrame(dev, textures, dynamic);
  const std::uint64_t drawsBefore = dev->GetStats().draws;
  for (auto _ : state) {
    DrawFrame(dev, textures, dynamic);
    if (present) dev->Present(nullptr, nullptr, nullptr, nullptr);
  }
  // Reading a pixel waits for the GPU to finish the frames.
  std::uint8_t px[3];
  dev->ReadBackBuffer24(0, 0, 1, 1, true, px);
  const DeviceStats& s = dev->GetStats();
  state.counters["draws/s"] =
      benchmark::Counter(static_cast<double>(s.draws - drawsBefore), benchmark::Counter::kIsRate);
  // Over every frame drawn, the first included.
  state.counters["programs built"] = static_cast<double>(s.programsBuilt);
  state.counters["cache hit %"] =
      s.programLookups ? 100.0 * static_cast<double>(s.programHits) / static_cast<double>(s.programLookups) : 100.0;
  dev->SetTexture(0, nullptr);
  dev->SetStreamSource(0, nullptr, 0);
  dynamic->Release();
  for (Texture* t : textures) t->Release();
}

void BM_OpenGlBatches(benchmark::State& state) {
  Device* dev = OpenGlDevice();
  if (!dev) {
    state.SkipWithError("no OpenGL device");
    return;
  }
  RunFrames(state, dev, true);
  dev->Release();
}
BENCHMARK(BM_OpenGlBatches)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench::MinTime(2.0));

// The state machine and its checks alone, without a GPU.
void BM_RecordingBatches(benchmark::State& state) {
  RecordingDevice* dev = CreateRecordingDevice(640, 480);
  dev->keepCalls = false;
  dev->keepDraws = false;
  dev->tracing = false;
  RunFrames(state, dev, false);
  dev->Release();
}
BENCHMARK(BM_RecordingBatches)->Unit(benchmark::kMillisecond)->MinTime(bench::MinTime(1.0));

}  // namespace
