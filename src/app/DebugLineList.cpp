/*
 * Collects coloured 3D segments in memory, then copies them into one vertex buffer and draws them
 * over the scene in a single call. Create makes the global list, AddLine fills it and Draw empties
 * it again, even when it could not draw, so a line that should stay visible has to be added before
 * each Draw. Without a device or buffer the list still takes lines, but they are dropped at Draw.
 */
#include "app/DebugLineList.h"
#include <memory>

#include <cstring>

#include "app/AppControllerHooks.h"
#include "app/GameApplication.h"
#include "app/Hooks.h"
#include "platform/d3d/Device.h"

namespace d3d = plat::d3d;

DebugLineList* gDebugLines = nullptr;

namespace {
std::unique_ptr<DebugLineList> gDebugLinesOwned;
}  // namespace

void DebugLineList::Create() {
  if (gDebugLines) return;
  gDebugLinesOwned = std::make_unique<DebugLineList>();
  gDebugLines = gDebugLinesOwned.get();
  d3d::Device* dev = gApp ? gApp->GetDevice() : nullptr;
  if (dev && d3d::Failed(dev->CreateVertexBuffer(kBufferBytes, 0, d3d::D3DFVF_XYZ | d3d::D3DFVF_DIFFUSE,
                                                 d3d::D3DPOOL_DEFAULT, &gDebugLines->m_Buffer)))
    gDebugLines->m_Buffer = nullptr;
}

void DebugLineList::Destroy() {
  if (!gDebugLines) return;
  // The list has no destructor that releases the buffer, so this must come before the reset.
  if (gDebugLines->m_Buffer) gDebugLines->m_Buffer->Release();
  gDebugLinesOwned.reset();
  gDebugLines = nullptr;
}

void DebugLineList::AddLine(const Vec3& start, const Vec3& end, std::uint32_t colour) {
  // Refused lines are counted too, so RequestCount can exceed StoredCount. The 1023rd line is
  // stored and the 1024th is not; 1023 lines of two 16-byte vertices take 32736 bytes, which fits
  // the 32768 of the buffer.
  if (++m_Requested >= kMaxLines + 1) return;
  m_Lines.push_back({start, end, colour});
}

void DebugLineList::Clear() {
  m_Lines.clear();
  m_Requested = 0;
}

void DebugLineList::Draw() {
  d3d::Device* dev = gApp ? gApp->GetDevice() : nullptr;
  if (m_Lines.empty() || !dev || !m_Buffer) {
    Clear();
    return;
  }
  void* data = nullptr;
  if (d3d::Failed(m_Buffer->Lock(0, 0, &data, 0)) || !data) {
    Clear();
    return;
  }
  auto* out = static_cast<std::uint8_t*>(data);
  // Writes one vertex as position (12 bytes) and colour (4 bytes); this must match the vertex
  // format and the stride of 16 set below.
  auto put = [&out](const Vec3& p, std::uint32_t colour) {
    std::memcpy(out, &p.x, 4);
    std::memcpy(out + 4, &p.y, 4);
    std::memcpy(out + 8, &p.z, 4);
    std::memcpy(out + 12, &colour, 4);
    out += 16;
  };
  // With the depth test off, what is drawn last ends on top: here that is the oldest line.
  for (auto it = m_Lines.rbegin(); it != m_Lines.rend(); ++it) {
    put(it->start, it->colour);
    put(it->end, it->colour);
  }
  m_Buffer->Unlock();

  dev->SetRenderState(d3d::D3DRS_ZENABLE, d3d::D3DZB_FALSE);
  dev->SetTexture(0, nullptr);
  // The lines carry their colour in the vertices.
  dev->SetTextureStageState(0, d3d::D3DTSS_COLOROP, d3d::D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, d3d::D3DTSS_COLORARG1, d3d::D3DTA_DIFFUSE);
  dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAARG1, d3d::D3DTA_DIFFUSE);
  dev->SetTextureStageState(1, d3d::D3DTSS_COLOROP, d3d::D3DTOP_DISABLE);
  dev->SetTextureStageState(1, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_DISABLE);
  Matrix4 view;
  if (controller_shell::GetViewMatrix(&view)) dev->SetTransform(d3d::D3DTS_VIEW, &view);
  dev->SetTransform(d3d::D3DTS_PROJECTION, &gApp->m_Projection);
  dev->SetStreamSource(0, m_Buffer, 16);
  dev->SetVertexShader(d3d::D3DFVF_XYZ | d3d::D3DFVF_DIFFUSE);
  dev->DrawPrimitive(d3d::D3DPT_LINELIST, 0, static_cast<std::uint32_t>(m_Lines.size()));
  dev->SetRenderState(d3d::D3DRS_ZENABLE, d3d::D3DZB_TRUE);
  Clear();
}
