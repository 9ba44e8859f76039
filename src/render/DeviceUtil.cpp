/*
 * Creates, fills and frees vertex buffers and state blocks on the device held in gRender,
 * reporting failure by a null or false result.
 */
#include "render/DeviceUtil.h"

#include <cstring>

#include "platform/d3d/Device.h"
#include "render/RenderContext.h"

namespace d3d = plat::d3d;

namespace {
d3d::VertexBuffer* Make(std::uint32_t bytes, std::uint32_t usage, std::uint32_t fvf) {
  d3d::VertexBuffer* vb = nullptr;
  // A size of zero is refused here, before the device is asked.
  if (!gRender.device || bytes == 0 ||
      d3d::Failed(gRender.device->CreateVertexBuffer(bytes, usage, fvf, d3d::D3DPOOL_DEFAULT, &vb)))
    return nullptr;
  return vb;
}
}  // namespace

d3d::VertexBuffer* MakeBuffer(std::uint32_t bytes, std::uint32_t fvf) {
  return Make(bytes, d3d::D3DUSAGE_DYNAMIC | d3d::D3DUSAGE_WRITEONLY, fvf);
}

d3d::VertexBuffer* MakeStaticBuffer(std::uint32_t bytes, std::uint32_t fvf) {
  return Make(bytes, d3d::D3DUSAGE_WRITEONLY, fvf);
}

void ReleaseBuffer(d3d::VertexBuffer*& vb) {
  if (vb) vb->Release();
  // Clearing the caller's own pointer makes a second release do nothing.
  vb = nullptr;
}

void DeleteBlock(std::uint32_t& token) {
  if (token && gRender.device) gRender.device->DeleteStateBlock(token);
  // The token is forgotten even without a device, so it can't later be used on another one.
  token = 0;
}

bool FillBuffer(d3d::VertexBuffer* vb, const void* data, std::size_t bytes) {
  void* p = nullptr;
  if (!vb || d3d::Failed(vb->Lock(0, std::uint32_t(bytes), &p, d3d::D3DLOCK_DISCARD)) || !p) return false;
  std::memcpy(p, data, bytes);
  vb->Unlock();
  return true;
}
