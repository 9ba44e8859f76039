// The clouds' drawing: each cloud's puffs (camera-facing squares, turned to
// the view here from the corner offsets the cloud keeps) go through one
// dynamic buffer with the smoke's own states, restored afterwards.
#include <vector>

#include "effects/Smoke.h"
#include "platform/d3d/Device.h"
#include "render/DeviceUtil.h"
#include "render/RenderBatch.h"
#include "render/RenderContext.h"
#include "render/Texture.h"

namespace d3d = plat::d3d;

namespace {

// The layout must match ColourTexVertex3D as DrawCloud fills it: position, colour, one texture
// pair. The buffer and SetVertexShader both use this value, so the struct and the flags have to
// change together.
constexpr std::uint32_t kFvf = d3d::D3DFVF_XYZ | d3d::D3DFVF_DIFFUSE | d3d::D3DFVF_TEX1;

struct SmokeDevice {
  d3d::VertexBuffer* buffer = nullptr;
  std::uint32_t saveBlock = 0, drawBlock = 0;
  Texture* texture = nullptr;
  std::vector<ColourTexVertex3D> staging;
  int drawn = 0;
};
SmokeDevice gSmokeDevice;

// Called only between BeginStateBlock and EndStateBlock, so the calls are recorded and nothing
// changes on the device yet. Both blocks are recorded from this one list: a state added here is
// saved and set alike, while one set outside it would not be restored.
void RecordDrawStates(d3d::Device* dev) {
  dev->SetRenderState(d3d::D3DRS_ALPHABLENDENABLE, 1);
  dev->SetRenderState(d3d::D3DRS_SRCBLEND, d3d::D3DBLEND_SRCALPHA);
  dev->SetRenderState(d3d::D3DRS_DESTBLEND, d3d::D3DBLEND_INVSRCALPHA);
  dev->SetRenderState(d3d::D3DRS_ZENABLE, d3d::D3DZB_TRUE);
  // Puffs are tested against the scene's depth but write none, or a nearer puff drawn first would
  // cut holes in those behind it.
  dev->SetRenderState(d3d::D3DRS_ZWRITEENABLE, 0);
  dev->SetRenderState(d3d::D3DRS_CULLMODE, d3d::D3DCULL_NONE);
  dev->SetRenderState(d3d::D3DRS_FILLMODE, d3d::D3DFILL_SOLID);
  dev->SetRenderState(d3d::D3DRS_FOGENABLE, 0);
  dev->SetRenderState(d3d::D3DRS_RANGEFOGENABLE, 0);
  dev->SetRenderState(d3d::D3DRS_ALPHATESTENABLE, 0);
  dev->SetRenderState(d3d::D3DRS_LIGHTING, 0);
  dev->SetRenderState(d3d::D3DRS_ZBIAS, 0);
  dev->SetRenderState(d3d::D3DRS_COLORVERTEX, 1);
  dev->SetTextureStageState(0, d3d::D3DTSS_COLOROP, d3d::D3DTOP_MODULATE);
  dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_MODULATE);
  dev->SetTextureStageState(0, d3d::D3DTSS_MINFILTER, d3d::D3DTEXF_LINEAR);
  dev->SetTextureStageState(0, d3d::D3DTSS_MAGFILTER, d3d::D3DTEXF_LINEAR);
  dev->SetTextureStageState(0, d3d::D3DTSS_TEXTURETRANSFORMFLAGS, 0);
  dev->SetTextureStageState(1, d3d::D3DTSS_COLOROP, d3d::D3DTOP_DISABLE);
  dev->SetTextureStageState(1, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_DISABLE);
  dev->SetTextureStageState(2, d3d::D3DTSS_COLOROP, d3d::D3DTOP_DISABLE);
  dev->SetTextureStageState(2, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_DISABLE);
}

void DrawCloud(d3d::Device* dev, SmokeCloud& cloud, bool paused, const Vec3& right, const Vec3& up) {
  // Paused, the last frame's puffs are drawn again.
  if (!paused) cloud.BuildVertices();
  const int n = cloud.VertexCount();
  if (n <= 0) return;
  auto& out = gSmokeDevice.staging;
  out.resize(std::size_t(n));
  const SmokeVertex* v = cloud.Vertices();
  for (int i = 0; i < n; ++i) {
    // ox and oy are lengths along the camera's axes: with right (1, 0, 0) and up (0, 1, 0), a
    // point at (5, 2, 9) with offsets -1 and 1 lands at (4, 3, 9).
    const Vec3 p = Vec3(v[i].x, v[i].y, v[i].z) + right * v[i].ox + up * v[i].oy;
    out[std::size_t(i)] = {p.x, p.y, p.z, v[i].colour, v[i].u, v[i].v};
  }
  if (!FillBuffer(gSmokeDevice.buffer, out.data(), out.size() * sizeof(ColourTexVertex3D))) return;
  dev->SetStreamSource(0, gSmokeDevice.buffer, sizeof(ColourTexVertex3D));
  dev->DrawPrimitive(d3d::D3DPT_TRIANGLELIST, 0, std::uint32_t(n / 3));
  // A running total over the frames, raised only for clouds that got as far as DrawPrimitive.
  ++gSmokeDevice.drawn;
}

}  // namespace

void LoadSmokeTexture() { gSmokeDevice.texture = LoadTexture("BMP\\FX\\Smoke2.tga"); }

// Releases first, so a second call does not leave the earlier blocks and buffer behind. Two blocks
// are made from the same list because each capture overwrites saveBlock with the device's current
// values, while drawBlock must keep the recorded ones.
void CreateSmokeDeviceObjects() {
  ReleaseSmokeDeviceObjects();
  d3d::Device* dev = gRender.device;
  if (!dev) return;
  dev->BeginStateBlock();
  RecordDrawStates(dev);
  dev->EndStateBlock(&gSmokeDevice.saveBlock);
  dev->BeginStateBlock();
  RecordDrawStates(dev);
  dev->EndStateBlock(&gSmokeDevice.drawBlock);
  gSmokeDevice.buffer = MakeBuffer(std::uint32_t(kSmokeVertices) * sizeof(ColourTexVertex3D), kFvf);
}

void ReleaseSmokeDeviceObjects() {
  DeleteBlock(gSmokeDevice.saveBlock);
  DeleteBlock(gSmokeDevice.drawBlock);
  ReleaseBuffer(gSmokeDevice.buffer);
}

void DrawAllSmoke(bool paused) {
  d3d::Device* dev = gRender.device;
  if (!dev || !gSmokeDevice.buffer || SmokeClouds().empty()) return;
  // The first two columns of the view matrix are the camera's right and up in world space.
  const Vec3 right = Column(gRender.view, 0), up = Column(gRender.view, 1);
  // The capture must come before drawBlock is applied, or the smoke's own states would be saved.
  // It takes in only the states RecordDrawStates lists, not the transforms, vertex shader, texture
  // or stream set later.
  dev->CaptureStateBlock(gSmokeDevice.saveBlock);
  dev->ApplyStateBlock(gSmokeDevice.drawBlock);
  // The camera's own matrices: the frame's overlays may have left others.
  dev->SetTransform(d3d::D3DTS_WORLD, &gRender.identity);
  dev->SetTransform(d3d::D3DTS_VIEW, &gRender.view);
  dev->SetTransform(d3d::D3DTS_PROJECTION, &gRender.projection);
  dev->SetVertexShader(kFvf);
  dev->SetTexture(0, gSmokeDevice.texture ? gSmokeDevice.texture->GetDeviceTexture() : nullptr);
  for (SmokeCloud* c : SmokeClouds()) DrawCloud(dev, *c, paused, right, up);
  dev->ApplyStateBlock(gSmokeDevice.saveBlock);
}

int SmokeCloudsDrawn() { return gSmokeDevice.drawn; }
