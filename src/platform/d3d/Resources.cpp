#include "platform/d3d/DeviceCore.h"

#include <algorithm>
#include <cstring>

namespace plat::d3d {

// ---------------------------------------------------------------- reference counting

std::uint32_t Unknown::Release() {
  if (refs_ == 0) {
    LogD3D(5, "Release of an object that has no references left");
    return 0;
  }
  if (--refs_ == 0) {
    OnFinalRelease();
    return 0;
  }
  return refs_;
}

CoreResource::~CoreResource() = default;

// ---------------------------------------------------------------- surfaces

std::uint32_t CoreSurface::AddRef() {
  if (kind == Kind::TextureLevel) return texture->AddRef();
  return Unknown::AddRef();
}

std::uint32_t CoreSurface::Release() {
  if (kind == Kind::TextureLevel) return texture->Release();
  return Unknown::Release();
}

void CoreSurface::OnFinalRelease() {
  if (implicit) return;  // the device owns the back buffer and its depth
  if (device) device->Unregister(this);
  delete this;
}

HRESULT CoreSurface::GetDesc(D3DSURFACE_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = D3DSURFACE_DESC{};
  desc->Format = format;
  desc->Type = D3DRTYPE_SURFACE;
  desc->Usage = usage;
  desc->Pool = pool;
  desc->Width = width;
  desc->Height = height;
  desc->Size = RowPitch(format, width) * RowCount(format, height);
  return D3D_OK;
}

bool ValidRect(const RECT& r, std::uint32_t w, std::uint32_t h) {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
         static_cast<std::uint32_t>(r.right) <= w && static_cast<std::uint32_t>(r.bottom) <= h;
}
RECT WholeRect(std::uint32_t w, std::uint32_t h) {
  return RECT{0, 0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)};
}

HRESULT CoreSurface::LockRect(D3DLOCKED_RECT* out, const RECT* rect, std::uint32_t flags) {
  if (kind == Kind::TextureLevel) return texture->LockRect(level, out, rect, flags);
  if (!out || locked) {
    LogD3D(5, "LockRect: %s", locked ? "surface is locked already" : "no output");
    return D3DERR_INVALIDCALL;
  }
  RECT r = rect ? *rect : WholeRect(width, height);
  if (!ValidRect(r, width, height)) {
    LogD3D(5, "LockRect: rectangle (%d,%d)-(%d,%d) outside the %ux%u surface", r.left, r.top, r.right, r.bottom, width,
           height);
    return D3DERR_INVALIDCALL;
  }
  const FormatInfo fi = GetFormatInfo(format);
  if (kind == Kind::Image) {
    if (fi.compressed && ((r.left | r.top) & 3)) return D3DERR_INVALIDCALL;
    std::uint32_t row = fi.compressed ? r.top / 4 : r.top;
    std::uint32_t col = fi.compressed ? (r.left / 4) * fi.bytes : r.left * fi.bytes;
    out->pBits = data.data() + row * pitch + col;
    out->Pitch = static_cast<std::int32_t>(pitch);
  } else if (kind == Kind::BackBuffer || (kind == Kind::RenderTarget && lockable)) {
    // Read the rectangle back from the GPU into a copy in the surface's format.
    if (!device) return D3DERR_INVALIDCALL;
    std::uint32_t w = r.right - r.left, h = r.bottom - r.top;
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(w) * h * 4);
    if (!device->BackendReadSurface(*this, r, bgra.data(), w * 4)) return D3DERR_INVALIDCALL;
    pitch = RowPitch(format, w);
    data.assign(static_cast<std::size_t>(pitch) * h, 0);
    if (!ConvertFromBgra8(format, bgra.data(), w * 4, w, h, data.data(), pitch)) return D3DERR_INVALIDCALL;
    out->pBits = data.data();
    out->Pitch = static_cast<std::int32_t>(pitch);
  } else {
    LogD3D(5, "LockRect: this surface (%s) cannot be locked", FormatName(format));
    return D3DERR_INVALIDCALL;
  }
  locked = true;
  lockRect = r;
  lockFlags_ = flags;
  return D3D_OK;
}

HRESULT CoreSurface::UnlockRect() {
  if (kind == Kind::TextureLevel) return texture->UnlockRect(level);
  if (!locked) return D3DERR_INVALIDCALL;
  locked = false;
  if (kind != Kind::Image) {
    if (!(lockFlags_ & D3DLOCK_READONLY) && device) {
      std::uint32_t w = lockRect.right - lockRect.left, h = lockRect.bottom - lockRect.top;
      std::vector<std::uint8_t> bgra(static_cast<std::size_t>(w) * h * 4);
      ConvertToBgra8(format, data.data(), pitch, w, h, bgra.data(), w * 4);
      device->BackendWriteSurface(*this, lockRect, bgra.data(), w * 4);
    }
    data.clear();
    data.shrink_to_fit();
  }
  return D3D_OK;
}

// ---------------------------------------------------------------- textures

void CoreTexture::MarkDirty(std::uint32_t level, const RECT& r) {
  Level& l = levels[level];
  if (l.dirty.right == 0) {
    l.dirty = r;
  } else {
    l.dirty.left = std::min(l.dirty.left, r.left);
    l.dirty.top = std::min(l.dirty.top, r.top);
    l.dirty.right = std::max(l.dirty.right, r.right);
    l.dirty.bottom = std::max(l.dirty.bottom, r.bottom);
  }
  anyDirty = true;
}

void CoreTexture::OnFinalRelease() {
  if (device) device->Unregister(this);
  delete this;
}

HRESULT CoreTexture::GetLevelDesc(std::uint32_t level, D3DSURFACE_DESC* desc) {
  if (level >= levels.size() || !desc) return D3DERR_INVALIDCALL;
  *desc = D3DSURFACE_DESC{};
  desc->Format = format;
  desc->Type = D3DRTYPE_SURFACE;
  desc->Usage = usage;
  desc->Pool = pool;
  desc->Width = levels[level].width;
  desc->Height = levels[level].height;
  desc->Size = RowPitch(format, desc->Width) * RowCount(format, desc->Height);
  return D3D_OK;
}

HRESULT CoreTexture::GetSurfaceLevel(std::uint32_t level, Surface** out) {
  if (level >= levels.size() || !out) return D3DERR_INVALIDCALL;
  Level& l = levels[level];
  if (!l.surface) {
    l.surface = std::make_unique<CoreSurface>();
    CoreSurface& s = *l.surface;
    s.kind = CoreSurface::Kind::TextureLevel;
    s.texture = this;
    s.level = level;
    s.format = format;
    s.width = l.width;
    s.height = l.height;
    s.pool = pool;
    s.usage = usage;
    s.device = nullptr;  // not registered: it lives and dies with the texture
  }
  AddRef();
  *out = l.surface.get();
  return D3D_OK;
}

HRESULT CoreTexture::LockRect(std::uint32_t level, D3DLOCKED_RECT* out, const RECT* rect, std::uint32_t flags) {
  if (level >= levels.size() || !out) {
    LogD3D(5, "LockRect: level %u of a %u-level texture", level, static_cast<unsigned>(levels.size()));
    return D3DERR_INVALIDCALL;
  }
  if (!lockable) {
    LogD3D(5, "LockRect: a %s texture in the default pool cannot be locked",
           IsRenderTarget() ? "render-target" : (IsDepth() ? "depth" : "static"));
    return D3DERR_INVALIDCALL;
  }
  Level& l = levels[level];
  if (l.locked) {
    LogD3D(5, "LockRect: level %u is locked already", level);
    return D3DERR_INVALIDCALL;
  }
  RECT r = rect ? *rect : WholeRect(l.width, l.height);
  const FormatInfo fi = GetFormatInfo(format);
  if (!ValidRect(r, l.width, l.height) || (fi.compressed && ((r.left | r.top) & 3))) {
    LogD3D(5, "LockRect: rectangle (%d,%d)-(%d,%d) does not fit level %u (%ux%u)", r.left, r.top, r.right, r.bottom,
           level, l.width, l.height);
    return D3DERR_INVALIDCALL;
  }
  std::uint32_t row = fi.compressed ? r.top / 4 : r.top;
  std::uint32_t col = fi.compressed ? (r.left / 4) * fi.bytes : r.left * fi.bytes;
  out->pBits = l.data.data() + row * l.pitch + col;
  out->Pitch = static_cast<std::int32_t>(l.pitch);
  l.locked = true;
  l.lockRect = r;
  if (!(flags & D3DLOCK_READONLY)) {
    // Compressed formats upload whole blocks.
    if (fi.compressed) {
      r.right = std::min<std::int32_t>((r.right + 3) & ~3, l.width);
      r.bottom = std::min<std::int32_t>((r.bottom + 3) & ~3, l.height);
    }
    MarkDirty(level, r);
  }
  return D3D_OK;
}

HRESULT CoreTexture::UnlockRect(std::uint32_t level) {
  if (level >= levels.size() || !levels[level].locked) return D3DERR_INVALIDCALL;
  levels[level].locked = false;
  if (device) device->BackendUnlockTexture(*this, level);
  return D3D_OK;
}

HRESULT CoreTexture::AddDirtyRect(const RECT* rect) {
  if (levels.empty()) return D3DERR_INVALIDCALL;
  RECT r = rect ? *rect : WholeRect(width, height);
  if (!ValidRect(r, width, height)) return D3DERR_INVALIDCALL;
  MarkDirty(0, r);
  return D3D_OK;
}

// ---------------------------------------------------------------- buffers

HRESULT CoreBuffer::LockBytes(const char* what, std::uint32_t offset, std::uint32_t size, void** out,
                              std::uint32_t flags) {
  if (!out) return D3DERR_INVALIDCALL;
  if (locked) {
    LogD3D(5, "Lock: the %s is locked already", what);
    return D3DERR_INVALIDCALL;
  }
  const std::uint64_t total = data.size();
  if (size == 0) size = offset <= total ? static_cast<std::uint32_t>(total - offset) : 0;
  if (static_cast<std::uint64_t>(offset) + size > total) {
    LogD3D(5, "Lock: bytes %u..%u of a %u-byte %s", offset, offset + size, static_cast<unsigned>(total), what);
    return D3DERR_INVALIDCALL;
  }
  *out = data.data() + offset;
  locked = true;
  lockOffset = offset;
  lockSize = size;
  lockFlags = flags;
  return D3D_OK;
}

HRESULT CoreBuffer::UnlockBytes(const char* what) {
  if (!locked) {
    LogD3D(5, "Unlock: the %s is not locked", what);
    return D3DERR_INVALIDCALL;
  }
  locked = false;
  if (!(lockFlags & D3DLOCK_READONLY) && lockSize > 0) {
    if (lockFlags & D3DLOCK_DISCARD) {
      dirtyDiscard = true;
      dirtyBegin = lockOffset;
      dirtyEnd = lockOffset + lockSize;
    } else if (dirtyEnd == 0) {
      dirtyBegin = lockOffset;
      dirtyEnd = lockOffset + lockSize;
    } else {
      dirtyBegin = std::min(dirtyBegin, lockOffset);
      dirtyEnd = std::max(dirtyEnd, lockOffset + lockSize);
    }
    ++version;
  }
  return D3D_OK;
}

void CoreVertexBuffer::OnFinalRelease() {
  if (device) device->Unregister(this);
  delete this;
}

HRESULT CoreVertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  desc->Format = D3DFMT_UNKNOWN;
  desc->Type = D3DRTYPE_VERTEXBUFFER;
  desc->Usage = usage;
  desc->Pool = pool;
  desc->Size = static_cast<std::uint32_t>(data.size());
  desc->FVF = fvf;
  return D3D_OK;
}

void CoreIndexBuffer::OnFinalRelease() {
  if (device) device->Unregister(this);
  delete this;
}

HRESULT CoreIndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  desc->Format = format;
  desc->Type = D3DRTYPE_INDEXBUFFER;
  desc->Usage = usage;
  desc->Pool = pool;
  desc->Size = static_cast<std::uint32_t>(data.size());
  return D3D_OK;
}

std::uint32_t CoreIndexBuffer::MaxIndex() {
  if (maxVersion_ != version) {
    std::uint32_t m = 0;
    if (format == D3DFMT_INDEX32) {
      for (std::size_t i = 0; i + 4 <= data.size(); i += 4) {
        std::uint32_t v;
        std::memcpy(&v, &data[i], 4);
        m = std::max(m, v);
      }
    } else {
      for (std::size_t i = 0; i + 2 <= data.size(); i += 2)
        m = std::max<std::uint32_t>(m, data[i] | (data[i + 1] << 8));
    }
    max_ = m;
    maxVersion_ = version;
  }
  return max_;
}

// ---------------------------------------------------------------- resources

HRESULT DeviceCore::CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                                  Format format, Pool pool, Texture** out) {
  if (tracing)
    Trace("CreateTexture %ux%u levels %u usage %u format %s pool %u", width, height, levels, usage, FormatName(format),
          pool);
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (width == 0 || height == 0 || width > caps_.MaxTextureWidth || height > caps_.MaxTextureHeight)
    return Invalid("CreateTexture", "size out of range");
  const FormatInfo fi = GetFormatInfo(format);
  if (!fi.valid) {
    LogD3D(4, "CreateTexture: format %u is not offered", static_cast<unsigned>(format));
    return D3DERR_INVALIDCALL;
  }
  const bool rt = usage & D3DUSAGE_RENDERTARGET;
  const bool ds = usage & D3DUSAGE_DEPTHSTENCIL;
  if (fi.depth != ds) return Invalid("CreateTexture", "depth formats need depth-stencil usage and the reverse");
  if ((rt || ds) && pool != D3DPOOL_DEFAULT) return Invalid("CreateTexture", "targets live in the default pool");
  if (rt && (fi.compressed || format == D3DFMT_A8 || format == D3DFMT_A8R3G3B2))
    return Invalid("CreateTexture", "format cannot be rendered to");
  if (rt && ds) return Invalid("CreateTexture", "render-target and depth usage together");
  if ((rt || ds) && RefuseTarget("CreateTexture")) return D3DERR_OUTOFVIDEOMEMORY;
  if (fi.planar) {
    if (rt || (width | height) & 1)
      return Invalid("CreateTexture", "planar pictures have even sizes and are not targets");
    if (levels > 1) return Invalid("CreateTexture", "planar pictures have one level");
    levels = 1;
  }
  if (pool > D3DPOOL_SYSTEMMEM) return Invalid("CreateTexture", "unknown pool");
  std::uint32_t full = 1;
  for (std::uint32_t w = width, h = height; w > 1 || h > 1; w = std::max(1u, w / 2), h = std::max(1u, h / 2)) ++full;
  if (levels == 0) levels = full;
  if (levels > full) return Invalid("CreateTexture", "more mip levels than the size allows");
  if ((rt || ds) && levels != 1) levels = 1;  // targets have one level
  auto* t = new CoreTexture();
  t->format = format;
  t->width = width;
  t->height = height;
  t->usage = usage;
  t->pool = pool;
  t->lockable = !rt && !ds && (pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC));
  t->levels.resize(levels);
  std::uint32_t w = width, h = height;
  for (std::uint32_t i = 0; i < levels; ++i) {
    CoreTexture::Level& l = t->levels[i];
    l.width = w;
    l.height = h;
    l.pitch = RowPitch(format, w);
    if (t->lockable) l.data.assign(static_cast<std::size_t>(l.pitch) * RowCount(format, h), 0);
    w = std::max(1u, w / 2);
    h = std::max(1u, h / 2);
  }
  Register(t);
  HRESULT hr = BackendCreateTexture(*t);
  if (Failed(hr)) {
    t->Release();
    return hr;
  }
  *out = t;
  return D3D_OK;
}

HRESULT DeviceCore::CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, Pool pool,
                                       VertexBuffer** out) {
  if (tracing) Trace("CreateVertexBuffer %u usage %u fvf %u pool %u", length, usage, fvf, pool);
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (length == 0 || length > (256u << 20)) return Invalid("CreateVertexBuffer", "length out of range");
  if (pool > D3DPOOL_SYSTEMMEM) return Invalid("CreateVertexBuffer", "unknown pool");
  auto* b = new CoreVertexBuffer();
  b->data.assign(length, 0);
  b->usage = usage;
  b->pool = pool;
  b->fvf = fvf;
  Register(b);
  *out = b;
  return D3D_OK;
}

HRESULT DeviceCore::CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, Format format, Pool pool,
                                      IndexBuffer** out) {
  if (tracing) Trace("CreateIndexBuffer %u usage %u format %s pool %u", length, usage, FormatName(format), pool);
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (length == 0 || length > (256u << 20)) return Invalid("CreateIndexBuffer", "length out of range");
  if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) return Invalid("CreateIndexBuffer", "index format");
  if (pool > D3DPOOL_SYSTEMMEM) return Invalid("CreateIndexBuffer", "unknown pool");
  auto* b = new CoreIndexBuffer();
  b->data.assign(length, 0);
  b->usage = usage;
  b->pool = pool;
  b->format = format;
  Register(b);
  *out = b;
  return D3D_OK;
}

HRESULT DeviceCore::CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height, Format format,
                                              std::uint32_t multiSample, Surface** out) {
  if (tracing) Trace("CreateDepthStencilSurface %ux%u %s", width, height, FormatName(format));
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (!IsDepthFormat(format)) {
    LogD3D(4, "CreateDepthStencilSurface: format %s is not offered", FormatName(format));
    return D3DERR_INVALIDCALL;
  }
  if (width == 0 || height == 0 || width > 16384 || height > 16384 || multiSample != 0)
    return Invalid("CreateDepthStencilSurface", "size or multisampling out of range");
  if (RefuseTarget("CreateDepthStencilSurface")) return D3DERR_OUTOFVIDEOMEMORY;
  auto* s = new CoreSurface();
  s->kind = CoreSurface::Kind::DepthStencil;
  s->format = format;
  s->width = width;
  s->height = height;
  s->pool = D3DPOOL_DEFAULT;
  s->usage = D3DUSAGE_DEPTHSTENCIL;
  Register(s);
  HRESULT hr = BackendCreateSurface(*s);
  if (Failed(hr)) {
    s->Release();
    return hr;
  }
  *out = s;
  return D3D_OK;
}

HRESULT DeviceCore::CreateRenderTarget(std::uint32_t width, std::uint32_t height, Format format,
                                       std::uint32_t multiSample, bool lockable, Surface** out) {
  if (tracing) Trace("CreateRenderTarget %ux%u %s", width, height, FormatName(format));
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  const FormatInfo fi = GetFormatInfo(format);
  if (!fi.valid || fi.depth || fi.compressed || fi.planar || format == D3DFMT_A8 || format == D3DFMT_A8R3G3B2 ||
      multiSample != 0 || width == 0 || height == 0 || width > 16384 || height > 16384)
    return Invalid("CreateRenderTarget", "format, size or multisampling not offered");
  if (RefuseTarget("CreateRenderTarget")) return D3DERR_OUTOFVIDEOMEMORY;
  auto* s = new CoreSurface();
  s->kind = CoreSurface::Kind::RenderTarget;
  s->format = format;
  s->width = width;
  s->height = height;
  s->pool = D3DPOOL_DEFAULT;
  s->usage = D3DUSAGE_RENDERTARGET;
  s->lockable = lockable;
  Register(s);
  HRESULT hr = BackendCreateSurface(*s);
  if (Failed(hr)) {
    s->Release();
    return hr;
  }
  *out = s;
  return D3D_OK;
}

HRESULT DeviceCore::CreateImageSurface(std::uint32_t width, std::uint32_t height, Format format, Surface** out) {
  if (tracing) Trace("CreateImageSurface %ux%u %s", width, height, FormatName(format));
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  const FormatInfo fi = GetFormatInfo(format);
  if (!fi.valid || fi.depth || fi.planar || width == 0 || height == 0 || width > 16384 || height > 16384)
    return Invalid("CreateImageSurface", "format or size not offered");
  auto* s = new CoreSurface();
  s->kind = CoreSurface::Kind::Image;
  s->format = format;
  s->width = width;
  s->height = height;
  s->pool = D3DPOOL_SYSTEMMEM;
  s->lockable = true;
  s->pitch = RowPitch(format, width);
  s->data.assign(static_cast<std::size_t>(s->pitch) * RowCount(format, height), 0);
  Register(s);
  *out = s;
  return D3D_OK;
}

}  // namespace plat::d3d
