#include "platform/d3d/RecordingDevice.h"

#include <algorithm>
#include <cstring>

namespace plat::d3d {

std::size_t RecordingDevice::CountCalls(const std::string& prefix) const {
  return static_cast<std::size_t>(std::count_if(
      calls.begin(), calls.end(), [&](const std::string& c) { return c.compare(0, prefix.size(), prefix) == 0; }));
}

void RecordingDevice::TraceLine(const std::string& line) {
  if (keepCalls) calls.push_back(line);
}

std::vector<std::uint8_t>& RecordingDevice::Picture(CoreSurface* s) {
  CpuPicture& c = pictures_[s];
  const std::size_t bytes = static_cast<std::size_t>(s->width) * s->height * 4;
  if (c.bytes.size() != bytes) c.bytes.assign(bytes, 0);
  if (c.solid) {
    // One row filled, then copied down.
    const std::size_t row = static_cast<std::size_t>(s->width) * 4;
    for (std::size_t x = 0; x < row && x < bytes; x += 4) std::memcpy(&c.bytes[x], c.colour, 4);
    for (std::size_t at = row; row && at < bytes; at += row) std::memcpy(&c.bytes[at], c.bytes.data(), row);
    c.solid = false;
  }
  return c.bytes;
}

void RecordingDevice::BackendClear(std::uint32_t count, const D3DRECT* rects, std::uint32_t flags, D3DCOLOR colour,
                                   float, std::uint32_t) {
  CoreSurface* t = CurrentTarget();
  if (!(flags & D3DCLEAR_TARGET) || !t) return;
  const D3DVIEWPORT8& vp = State().viewport;
  const std::uint8_t px[4] = {static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
                              static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 24)};
  if (count == 0 && vp.X == 0 && vp.Y == 0 && vp.Width >= t->width && vp.Height >= t->height) {
    CpuPicture& c = pictures_[t];
    c.solid = true;
    std::memcpy(c.colour, px, 4);
    return;
  }
  std::vector<std::uint8_t>& p = Picture(t);
  const std::uint32_t n = count ? count : 1;
  for (std::uint32_t i = 0; i < n; ++i) {
    std::int64_t x1 = vp.X, y1 = vp.Y, x2 = static_cast<std::int64_t>(vp.X) + vp.Width,
                 y2 = static_cast<std::int64_t>(vp.Y) + vp.Height;
    if (count) {
      x1 = std::max<std::int64_t>(x1, rects[i].x1);
      y1 = std::max<std::int64_t>(y1, rects[i].y1);
      x2 = std::min<std::int64_t>(x2, rects[i].x2);
      y2 = std::min<std::int64_t>(y2, rects[i].y2);
    }
    x2 = std::min<std::int64_t>(x2, t->width);
    y2 = std::min<std::int64_t>(y2, t->height);
    if (x1 >= x2 || y1 >= y2) continue;
    // One row filled, then copied down: a full-size clear is a few memcpys.
    const std::size_t rowBytes = static_cast<std::size_t>(x2 - x1) * 4;
    std::uint8_t* first = &p[static_cast<std::size_t>(y1 * t->width + x1) * 4];
    for (std::size_t x = 0; x < rowBytes; x += 4) std::memcpy(first + x, px, 4);
    for (std::int64_t y = y1 + 1; y < y2; ++y)
      std::memcpy(&p[static_cast<std::size_t>(y * t->width + x1) * 4], first, rowBytes);
  }
}

void RecordingDevice::BackendDraw(const DrawCall& call) {
  // Textures the draw uses are "uploaded" now, like the GPU back end does.
  std::vector<std::pair<std::uint32_t, RECT>> rects;
  for (CoreTexture* t : State().textures) {
    if (!t || !t->anyDirty) continue;
    TakeDirtyRects(*t, &rects);
    for (auto& [level, r] : rects) uploads.push_back(RecordedUpload{t, level, r});
    MutableStats().textureUploads += rects.size();
  }
  for (const StreamSource& s : State().streams)
    if (s.buffer) s.buffer->dirtyBegin = s.buffer->dirtyEnd = 0, s.buffer->dirtyDiscard = false;
  if (!keepDraws) return;
  RecordedDraw d;
  d.call = call;
  d.call.userVertices = nullptr;
  d.call.userIndices = nullptr;
  d.call.layout = nullptr;
  std::memcpy(&d.state, &State(), sizeof d.state);
  d.target = CurrentTarget();
  d.depth = CurrentDepth();
  std::uint64_t lastVertex = 0;
  if (call.indexed) {
    for (std::uint32_t i = 0; i < call.elementCount; ++i) {
      std::uint32_t v;
      if (call.user) {
        v = call.userIndexFormat == D3DFMT_INDEX32 ? static_cast<const std::uint32_t*>(call.userIndices)[i]
                                                   : static_cast<const std::uint16_t*>(call.userIndices)[i];
      } else {
        const CoreIndexBuffer* ib = State().indices;
        const std::size_t at = (static_cast<std::size_t>(call.startIndex) + i) * ib->IndexSize();
        if (ib->IndexSize() == 4)
          std::memcpy(&v, &ib->data[at], 4);
        else
          v = ib->data[at] | (ib->data[at + 1] << 8);
      }
      d.indices.push_back(v);
      lastVertex = std::max<std::uint64_t>(lastVertex, v + static_cast<std::uint64_t>(call.baseVertex));
    }
  } else {
    lastVertex = static_cast<std::uint64_t>(call.startVertex) + call.elementCount - 1;
  }
  if (call.user) {
    d.stride = call.userStride;
    d.vertices.assign(call.userVertices, call.userVertices + call.userVertexBytes);
  } else if (const StreamSource& s = State().streams[0]; s.buffer) {
    d.stride = s.stride;
    const std::uint64_t first = call.indexed ? call.baseVertex : call.startVertex;
    const std::uint64_t begin = first * s.stride;
    const std::uint64_t end = std::min<std::uint64_t>((lastVertex + 1) * s.stride, s.buffer->data.size());
    if (begin < end) d.vertices.assign(s.buffer->data.begin() + begin, s.buffer->data.begin() + end);
  }
  draws.push_back(std::move(d));
}

bool RecordingDevice::BackendReadSurface(CoreSurface& s, const RECT& r, std::uint8_t* out, std::uint32_t pitch) {
  std::vector<std::uint8_t>& p = Picture(&s);
  for (std::int32_t y = r.top; y < r.bottom; ++y)
    std::memcpy(out + static_cast<std::size_t>(y - r.top) * pitch,
                &p[(static_cast<std::size_t>(y) * s.width + r.left) * 4],
                static_cast<std::size_t>(r.right - r.left) * 4);
  return true;
}

bool RecordingDevice::BackendWriteSurface(CoreSurface& s, const RECT& r, const std::uint8_t* bgra,
                                          std::uint32_t pitch) {
  std::vector<std::uint8_t>& p = Picture(&s);
  for (std::int32_t y = r.top; y < r.bottom; ++y)
    std::memcpy(&p[(static_cast<std::size_t>(y) * s.width + r.left) * 4],
                bgra + static_cast<std::size_t>(y - r.top) * pitch, static_cast<std::size_t>(r.right - r.left) * 4);
  return true;
}

void RecordingDevice::BackendResourceGone(CoreResource& r) {
  if (auto* t = dynamic_cast<CoreTexture*>(&r)) {
    for (auto& l : t->levels)
      if (l.surface) pictures_.erase(l.surface.get());
    uploads.erase(
        std::remove_if(uploads.begin(), uploads.end(), [&](const RecordedUpload& u) { return u.texture == t; }),
        uploads.end());
  } else if (auto* s = dynamic_cast<CoreSurface*>(&r)) {
    pictures_.erase(s);
  }
}

HRESULT RecordingDevice::BackendResize() {
  pictures_.erase(BackBufferSurface());
  return D3D_OK;
}

HRESULT CreateRecordingDevice(const D3DPRESENT_PARAMETERS& params, Device** out) {
  auto* d = new RecordingDevice();
  d->tracing = true;
  D3DDISPLAYMODE mode{params.BackBufferWidth, params.BackBufferHeight, 60, D3DFMT_X8R8G8B8};
  HRESULT hr = d->InitCore(params, HalCaps(), mode);
  if (Failed(hr)) {
    d->Release();
    return hr;
  }
  *out = d;
  return D3D_OK;
}

RecordingDevice* CreateRecordingDevice(std::uint32_t width, std::uint32_t height, bool autoDepth) {
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = width;
  p.BackBufferHeight = height;
  p.BackBufferFormat = D3DFMT_X8R8G8B8;
  p.BackBufferCount = 1;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.Windowed = true;
  p.EnableAutoDepthStencil = autoDepth;
  p.AutoDepthStencilFormat = D3DFMT_D24S8;
  p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  Device* d = nullptr;
  if (Failed(CreateRecordingDevice(p, &d))) return nullptr;
  return static_cast<RecordingDevice*>(d);
}

}  // namespace plat::d3d
