#include "platform/d3d/DeviceCore.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace plat::d3d {

// ---------------------------------------------------------------- logging

namespace {
void DefaultLog(int level, const char* text) {
  if (level >= 5) std::fprintf(stderr, "d3d: %s\n", text);
}
LogHook g_logHook = DefaultLog;
}  // namespace

void SetLogHook(LogHook hook) { g_logHook = hook ? hook : DefaultLog; }

void LogD3D(int level, const char* format, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  g_logHook(level, buf);
}

// ---------------------------------------------------------------- names

namespace {
const char* const kRenderStateNames[D3DRS_COUNT] = {
    "ZENABLE",
    "FILLMODE",
    "SHADEMODE",
    "LINEPATTERN",
    "ZWRITEENABLE",
    "ALPHATESTENABLE",
    "LASTPIXEL",
    "SRCBLEND",
    "DESTBLEND",
    "CULLMODE",
    "ZFUNC",
    "ALPHAREF",
    "ALPHAFUNC",
    "DITHERENABLE",
    "ALPHABLENDENABLE",
    "FOGENABLE",
    "SPECULARENABLE",
    "FOGCOLOR",
    "FOGTABLEMODE",
    "FOGSTART",
    "FOGEND",
    "FOGDENSITY",
    "EDGEANTIALIAS",
    "ZBIAS",
    "RANGEFOGENABLE",
    "STENCILENABLE",
    "STENCILFAIL",
    "STENCILZFAIL",
    "STENCILPASS",
    "STENCILFUNC",
    "STENCILREF",
    "STENCILMASK",
    "STENCILWRITEMASK",
    "TEXTUREFACTOR",
    "WRAP0",
    "WRAP1",
    "WRAP2",
    "WRAP3",
    "WRAP4",
    "WRAP5",
    "WRAP6",
    "WRAP7",
    "CLIPPING",
    "LIGHTING",
    "AMBIENT",
    "FOGVERTEXMODE",
    "COLORVERTEX",
    "LOCALVIEWER",
    "NORMALIZENORMALS",
    "DIFFUSEMATERIALSOURCE",
    "SPECULARMATERIALSOURCE",
    "AMBIENTMATERIALSOURCE",
    "EMISSIVEMATERIALSOURCE",
    "VERTEXBLEND",
    "CLIPPLANEENABLE",
    "SOFTWAREVERTEXPROCESSING",
    "POINTSIZE",
    "POINTSIZE_MIN",
    "POINTSPRITEENABLE",
    "POINTSCALEENABLE",
    "POINTSCALE_A",
    "POINTSCALE_B",
    "POINTSCALE_C",
    "MULTISAMPLEANTIALIAS",
    "MULTISAMPLEMASK",
    "PATCHEDGESTYLE",
    "PATCHSEGMENTS",
    "DEBUGMONITORTOKEN",
    "POINTSIZE_MAX",
    "INDEXEDVERTEXBLENDENABLE",
    "COLORWRITEENABLE",
    "TWEENFACTOR",
    "BLENDOP",
};
const char* const kStageStateNames[D3DTSS_COUNT] = {
    "COLOROP",
    "COLORARG1",
    "COLORARG2",
    "ALPHAOP",
    "ALPHAARG1",
    "ALPHAARG2",
    "BUMPENVMAT00",
    "BUMPENVMAT01",
    "BUMPENVMAT10",
    "BUMPENVMAT11",
    "TEXCOORDINDEX",
    "ADDRESSU",
    "ADDRESSV",
    "BORDERCOLOR",
    "MAGFILTER",
    "MINFILTER",
    "MIPFILTER",
    "MIPMAPLODBIAS",
    "MAXMIPLEVEL",
    "MAXANISOTROPY",
    "BUMPENVLSCALE",
    "BUMPENVLOFFSET",
    "TEXTURETRANSFORMFLAGS",
    "ADDRESSW",
    "COLORARG0",
    "ALPHAARG0",
    "RESULTARG",
};
const char* const kTransformNames[D3DTS_COUNT] = {"WORLD",    "VIEW",     "PROJECTION", "TEXTURE0",
                                                  "TEXTURE1", "TEXTURE2", "TEXTURE3"};

// Render states that belong to the vertex part of the pipeline (for vertex
// and pixel state blocks); a few belong to both.
bool IsVertexRenderState(RenderState s) {
  switch (s) {
    case D3DRS_SHADEMODE:
    case D3DRS_CULLMODE:
    case D3DRS_FOGENABLE:
    case D3DRS_SPECULARENABLE:
    case D3DRS_FOGCOLOR:
    case D3DRS_FOGTABLEMODE:
    case D3DRS_FOGSTART:
    case D3DRS_FOGEND:
    case D3DRS_FOGDENSITY:
    case D3DRS_RANGEFOGENABLE:
    case D3DRS_CLIPPING:
    case D3DRS_LIGHTING:
    case D3DRS_AMBIENT:
    case D3DRS_FOGVERTEXMODE:
    case D3DRS_COLORVERTEX:
    case D3DRS_LOCALVIEWER:
    case D3DRS_NORMALIZENORMALS:
    case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_SPECULARMATERIALSOURCE:
    case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE:
    case D3DRS_VERTEXBLEND:
    case D3DRS_CLIPPLANEENABLE:
    case D3DRS_SOFTWAREVERTEXPROCESSING:
    case D3DRS_POINTSIZE:
    case D3DRS_POINTSIZE_MIN:
    case D3DRS_POINTSPRITEENABLE:
    case D3DRS_POINTSCALEENABLE:
    case D3DRS_POINTSCALE_A:
    case D3DRS_POINTSCALE_B:
    case D3DRS_POINTSCALE_C:
    case D3DRS_MULTISAMPLEANTIALIAS:
    case D3DRS_MULTISAMPLEMASK:
    case D3DRS_PATCHEDGESTYLE:
    case D3DRS_PATCHSEGMENTS:
    case D3DRS_POINTSIZE_MAX:
    case D3DRS_INDEXEDVERTEXBLENDENABLE:
    case D3DRS_TWEENFACTOR:
      return true;
    default:
      return false;
  }
}
bool IsPixelRenderState(RenderState s) {
  switch (s) {
    case D3DRS_SHADEMODE:
    case D3DRS_FOGSTART:
    case D3DRS_FOGEND:
    case D3DRS_FOGDENSITY:
    case D3DRS_FOGTABLEMODE:
      return true;
    default:
      return !IsVertexRenderState(s);
  }
}
bool IsVertexStageState(TextureStageState s) { return s == D3DTSS_TEXCOORDINDEX || s == D3DTSS_TEXTURETRANSFORMFLAGS; }

}  // namespace

const char* RenderStateName(RenderState s) { return s < D3DRS_COUNT ? kRenderStateNames[s] : "?"; }
const char* StageStateName(TextureStageState s) { return s < D3DTSS_COUNT ? kStageStateNames[s] : "?"; }
const char* TransformName(TransformState s) { return s < D3DTS_COUNT ? kTransformNames[s] : "?"; }

std::uint32_t ElementsForPrimitives(PrimitiveType type, std::uint32_t n) {
  std::uint64_t e;
  switch (type) {
    case D3DPT_POINTLIST:
      e = n;
      break;
    case D3DPT_LINELIST:
      e = 2ull * n;
      break;
    case D3DPT_LINESTRIP:
      e = n + 1ull;
      break;
    case D3DPT_TRIANGLELIST:
      e = 3ull * n;
      break;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
      e = n + 2ull;
      break;
    default:
      return 0;
  }
  return e > 0x7FFFFFFFull ? 0 : static_cast<std::uint32_t>(e);
}

// ---------------------------------------------------------------- vertex layouts

std::uint32_t VertexDataSize(VertexDataType type) {
  switch (type) {
    case D3DVSDT_FLOAT1:
      return 4;
    case D3DVSDT_FLOAT2:
      return 8;
    case D3DVSDT_FLOAT3:
      return 12;
    case D3DVSDT_FLOAT4:
      return 16;
    case D3DVSDT_D3DCOLOR:
      return 4;
    case D3DVSDT_UBYTE4:
      return 4;
    case D3DVSDT_SHORT2:
      return 4;
    case D3DVSDT_SHORT4:
      return 8;
  }
  return 0;
}

int FvfTexCoordSize(std::uint32_t fvf, int set) {
  static const int kSizes[4] = {2, 3, 4, 1};
  return kSizes[(fvf >> (16 + 2 * set)) & 3];
}

bool LayoutFromFvf(std::uint32_t fvf, VertexLayout* layout) {
  *layout = VertexLayout{};
  std::uint32_t offset = 0;
  auto add = [&](std::uint8_t location, VertexDataType type) {
    VertexElement& e = layout->elements[layout->count++];
    e.stream = 0;
    e.location = location;
    e.offset = static_cast<std::uint16_t>(offset);
    e.type = type;
    offset += VertexDataSize(type);
  };
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ:
      add(0, D3DVSDT_FLOAT3);
      break;
    case D3DFVF_XYZRHW:
      add(0, D3DVSDT_FLOAT4);
      break;
    default:
      return false;  // blend weights or no position
  }
  if (fvf & D3DFVF_NORMAL) add(1, D3DVSDT_FLOAT3);
  if (fvf & D3DFVF_PSIZE) add(8, D3DVSDT_FLOAT1);
  if (fvf & D3DFVF_DIFFUSE) add(2, D3DVSDT_D3DCOLOR);
  if (fvf & D3DFVF_SPECULAR) add(3, D3DVSDT_D3DCOLOR);
  int sets = static_cast<int>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
  if (sets > 8) return false;
  for (int i = 0; i < sets; ++i) {
    int n = FvfTexCoordSize(fvf, i);
    if (i < 4) {
      add(static_cast<std::uint8_t>(4 + i), static_cast<VertexDataType>(D3DVSDT_FLOAT1 + (n - 1)));
    } else {
      offset += 4u * n;  // sets the device has no stage for are skipped
    }
  }
  layout->streamBytes[0] = offset;
  layout->streamMask = 1;
  layout->valid = true;
  return true;
}

std::uint32_t FvfVertexSize(std::uint32_t fvf) {
  VertexLayout l;
  return LayoutFromFvf(fvf, &l) ? l.streamBytes[0] : 0;
}

namespace {
bool LayoutFromDeclaration(const std::uint32_t* tokens, VertexLayout* layout, std::uint32_t* inputMask) {
  *layout = VertexLayout{};
  *inputMask = 0;
  int stream = -1;
  std::uint32_t offset = 0;
  for (int i = 0; i < 64; ++i) {
    std::uint32_t t = tokens[i];
    if (t == D3DVSD_END()) {
      if (stream >= 0) layout->streamBytes[stream] = offset;
      layout->valid = layout->count > 0;
      return layout->valid;
    }
    switch (t >> 28) {
      case 1: {
        if (stream >= 0) layout->streamBytes[stream] = offset;
        stream = static_cast<int>(t & 0xFF);
        if (stream >= kMaxStreams) return false;
        offset = 0;
        layout->streamMask |= 1u << stream;
        break;
      }
      case 2: {
        std::uint32_t reg = t & 0x1F;
        auto type = static_cast<VertexDataType>((t >> 16) & 0xF);
        if (stream < 0 || reg >= 16 || type > D3DVSDT_SHORT4 || layout->count >= 16) return false;
        if (*inputMask & (1u << reg)) return false;
        VertexElement& e = layout->elements[layout->count++];
        e.stream = static_cast<std::uint8_t>(stream);
        e.location = static_cast<std::uint8_t>(reg);
        e.offset = static_cast<std::uint16_t>(offset);
        e.type = type;
        offset += VertexDataSize(type);
        *inputMask |= 1u << reg;
        break;
      }
      case 3:
        if (stream < 0) return false;
        offset += 4 * (t & 0xFF);
        break;
      default:
        return false;
    }
  }
  return false;  // no end token within 64
}
}  // namespace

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

namespace {
bool ValidRect(const RECT& r, std::uint32_t w, std::uint32_t h) {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
         static_cast<std::uint32_t>(r.right) <= w && static_cast<std::uint32_t>(r.bottom) <= h;
}
RECT WholeRect(std::uint32_t w, std::uint32_t h) {
  return RECT{0, 0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)};
}
}  // namespace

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

// ---------------------------------------------------------------- state blocks

StateBlock::StateBlock() { std::memset(&values, 0, sizeof values); }

StateBlock::~StateBlock() {
  for (CoreTexture* t : values.textures)
    if (t) t->Release();
  for (StreamSource& s : values.streams)
    if (s.buffer) s.buffer->Release();
  if (values.indices) values.indices->Release();
}

void StateBlock::SetTexture(int stage, CoreTexture* t) {
  if (t) t->AddRef();
  CoreTexture* old = values.textures[stage];
  values.textures[stage] = t;
  textures.set(stage);
  if (old) old->Release();
}

void StateBlock::SetStream(int stream, CoreVertexBuffer* b, std::uint32_t stride) {
  if (b) b->AddRef();
  CoreVertexBuffer* old = values.streams[stream].buffer;
  values.streams[stream] = StreamSource{b, stride};
  streams.set(stream);
  if (old) old->Release();
}

void StateBlock::SetIndices(CoreIndexBuffer* b, std::uint32_t base) {
  if (b) b->AddRef();
  CoreIndexBuffer* old = values.indices;
  values.indices = b;
  values.baseVertexIndex = base;
  indices = true;
  if (old) old->Release();
}

std::size_t StateBlock::Count() const {
  std::size_t n = rs.count() + textures.count() + transforms.count() + lights.count() + lightEnable.count() +
                  clipPlanes.count() + streams.count() + vsConst.count() + psConst.count() + material + viewport +
                  indices + vertexShader + pixelShader;
  for (const auto& t : tss) n += t.count();
  return n;
}

// ---------------------------------------------------------------- the device

DeviceCore::DeviceCore() {
  std::memset(&state_, 0, sizeof state_);
  for (int i = 0; i < 256; ++i) gamma_.red[i] = gamma_.green[i] = gamma_.blue[i] = static_cast<std::uint16_t>(i * 257);
}

DeviceCore::~DeviceCore() { ShutdownCore(); }

void DeviceCore::ShutdownCore() {
  if (shutDown_) return;
  shutDown_ = true;
  recording_.reset();
  blocks_.clear();
  for (int i = 0; i < kMaxTextureStages; ++i) {
    if (state_.textures[i]) state_.textures[i]->Release();
    state_.textures[i] = nullptr;
  }
  for (StreamSource& s : state_.streams) {
    if (s.buffer) s.buffer->Release();
    s = StreamSource{};
  }
  if (state_.indices) state_.indices->Release();
  state_.indices = nullptr;
  SetTargetRefs(nullptr, nullptr);
  vertexShaders_.clear();
  pixelShaders_.clear();
  // Resources the game still holds outlive the device without their GPU side.
  for (CoreResource* r : resources_) {
    r->device = nullptr;
    r->gpu.reset();
  }
  resources_.clear();
  if (backBuffer_) backBuffer_->gpu.reset();
  if (autoDepth_) autoDepth_->gpu.reset();
}

void DeviceCore::OnFinalRelease() { delete this; }

std::uint64_t DeviceCore::TextureBytes() const {
  std::uint64_t total = 0;
  for (const CoreResource* r : resources_) {
    if (r->pool == D3DPOOL_SYSTEMMEM) continue;
    if (const auto* t = dynamic_cast<const CoreTexture*>(r)) {
      for (const CoreTexture::Level& l : t->levels)
        total += std::uint64_t(RowPitch(t->format, l.width)) * RowCount(t->format, l.height);
    } else if (const auto* s = dynamic_cast<const CoreSurface*>(r)) {
      if (s->kind == CoreSurface::Kind::RenderTarget || s->kind == CoreSurface::Kind::DepthStencil)
        total += std::uint64_t(RowPitch(s->format, s->width)) * RowCount(s->format, s->height);
    }
  }
  return total;
}

std::uint32_t DeviceCore::GetAvailableTextureMem() {
  const std::uint64_t used = TextureBytes();
  const std::uint64_t left = used < kAssumedTextureMemory ? kAssumedTextureMemory - used : 0;
  return static_cast<std::uint32_t>(left & ~((1ull << 20) - 1));
}

void DeviceCore::Trace(const char* format, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  TraceLine(buf);
}

HRESULT DeviceCore::Invalid(const char* call, const char* why) {
  LogD3D(5, "%s: %s", call, why);
  return D3DERR_INVALIDCALL;
}

bool DeviceCore::CheckStage(const char* call, std::uint32_t stage) {
  if (stage < kMaxTextureStages) return true;
  LogD3D(5, "%s: stage %u (the device has stages 0..%d)", call, stage, kMaxTextureStages - 1);
  return false;
}

void DeviceCore::TakeDirtyRects(CoreTexture& t, std::vector<std::pair<std::uint32_t, RECT>>* out) {
  out->clear();
  if (!t.anyDirty) return;
  for (std::uint32_t i = 0; i < t.levels.size(); ++i) {
    CoreTexture::Level& l = t.levels[i];
    if (l.dirty.right == 0) continue;
    out->emplace_back(i, l.dirty);
    l.dirty = RECT{};
  }
  t.anyDirty = false;
}

void DeviceCore::Register(CoreResource* r) {
  r->device = this;
  r->id = nextId_++;
  resources_.insert(r);
}

void DeviceCore::Unregister(CoreResource* r) {
  BackendResourceGone(*r);
  resources_.erase(r);
  r->device = nullptr;
}

void DeviceCore::ForgetTexture(CoreTexture* t) {
  for (CoreTexture*& s : state_.textures)
    if (s == t) s = nullptr;
}

HRESULT DeviceCore::InitCore(const D3DPRESENT_PARAMETERS& params, const D3DCAPS8& caps, const D3DDISPLAYMODE& mode) {
  params_ = params;
  caps_ = caps;
  mode_ = mode;
  HRESULT hr = MakeImplicitSurfaces();
  if (Failed(hr)) return hr;
  ResetStateToDeviceDefaults();
  return D3D_OK;
}

HRESULT DeviceCore::MakeImplicitSurfaces() {
  if (params_.BackBufferWidth == 0 || params_.BackBufferHeight == 0 || params_.BackBufferWidth > 16384 ||
      params_.BackBufferHeight > 16384)
    return Invalid("CreateDevice", "back-buffer size out of range");
  if (params_.BackBufferFormat == D3DFMT_UNKNOWN) params_.BackBufferFormat = D3DFMT_X8R8G8B8;
  if (params_.BackBufferFormat != D3DFMT_X8R8G8B8 && params_.BackBufferFormat != D3DFMT_A8R8G8B8 &&
      params_.BackBufferFormat != D3DFMT_R5G6B5)
    return Invalid("CreateDevice", "back-buffer format not offered");
  if (params_.BackBufferCount == 0) params_.BackBufferCount = 1;
  if (!backBuffer_) {
    backBuffer_ = std::make_unique<CoreSurface>();
    backBuffer_->kind = CoreSurface::Kind::BackBuffer;
    backBuffer_->implicit = true;
    backBuffer_->pool = D3DPOOL_DEFAULT;
    backBuffer_->usage = D3DUSAGE_RENDERTARGET;
    backBuffer_->device = this;
    backBuffer_->lockable = true;
  }
  backBuffer_->format = params_.BackBufferFormat;
  backBuffer_->width = params_.BackBufferWidth;
  backBuffer_->height = params_.BackBufferHeight;
  if (params_.EnableAutoDepthStencil) {
    if (!IsDepthFormat(params_.AutoDepthStencilFormat))
      return Invalid("CreateDevice", "automatic depth-stencil format not offered");
    if (!autoDepth_) {
      autoDepth_ = std::make_unique<CoreSurface>();
      autoDepth_->kind = CoreSurface::Kind::AutoDepth;
      autoDepth_->implicit = true;
      autoDepth_->pool = D3DPOOL_DEFAULT;
      autoDepth_->usage = D3DUSAGE_DEPTHSTENCIL;
      autoDepth_->device = this;
    }
    autoDepth_->format = params_.AutoDepthStencilFormat;
    autoDepth_->width = params_.BackBufferWidth;
    autoDepth_->height = params_.BackBufferHeight;
  } else {
    autoDepth_.reset();
  }
  return D3D_OK;
}

void DeviceCore::SetTargetRefs(CoreSurface* target, CoreSurface* depth) {
  if (target) target->AddRef();
  if (depth) depth->AddRef();
  CoreSurface* oldT = target_;
  CoreSurface* oldD = depth_;
  target_ = target;
  depth_ = depth;
  if (oldT) oldT->Release();
  if (oldD) oldD->Release();
  dirty_ |= kDirtyRenderTarget;
}

void DeviceCore::ResetStateToDeviceDefaults() {
  for (int i = 0; i < kMaxTextureStages; ++i) {
    if (state_.textures[i]) state_.textures[i]->Release();
  }
  for (StreamSource& s : state_.streams)
    if (s.buffer) s.buffer->Release();
  if (state_.indices) state_.indices->Release();
  std::memset(&state_, 0, sizeof state_);
  std::uint32_t* rs = state_.rs;
  rs[D3DRS_ZENABLE] = params_.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
  rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
  rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
  rs[D3DRS_ZWRITEENABLE] = 1;
  rs[D3DRS_LASTPIXEL] = 1;
  rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  rs[D3DRS_CULLMODE] = D3DCULL_CCW;
  rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_FOGEND] = FloatBits(1.0f);
  rs[D3DRS_FOGDENSITY] = FloatBits(1.0f);
  rs[D3DRS_STENCILFAIL] = rs[D3DRS_STENCILZFAIL] = rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
  rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_STENCILMASK] = rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
  rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
  rs[D3DRS_CLIPPING] = 1;
  rs[D3DRS_LIGHTING] = 1;
  rs[D3DRS_COLORVERTEX] = 1;
  rs[D3DRS_LOCALVIEWER] = 1;
  rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
  rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
  rs[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
  rs[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
  rs[D3DRS_POINTSIZE] = FloatBits(1.0f);
  rs[D3DRS_POINTSCALE_A] = FloatBits(1.0f);
  rs[D3DRS_MULTISAMPLEANTIALIAS] = 1;
  rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFFu;
  rs[D3DRS_PATCHSEGMENTS] = FloatBits(1.0f);
  rs[D3DRS_POINTSIZE_MAX] = FloatBits(64.0f);
  rs[D3DRS_COLORWRITEENABLE] = 15;
  rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
  for (int s = 0; s < kMaxTextureStages; ++s) {
    std::uint32_t* t = state_.tss[s];
    t[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    t[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    t[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    t[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    t[D3DTSS_TEXCOORDINDEX] = static_cast<std::uint32_t>(s);
    t[D3DTSS_ADDRESSU] = t[D3DTSS_ADDRESSV] = t[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
    t[D3DTSS_MAGFILTER] = t[D3DTSS_MINFILTER] = D3DTEXF_POINT;
    t[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
    t[D3DTSS_MAXANISOTROPY] = 1;
    t[D3DTSS_COLORARG0] = t[D3DTSS_ALPHAARG0] = t[D3DTSS_RESULTARG] = D3DTA_CURRENT;
  }
  for (D3DMATRIX& m : state_.transforms) m = IdentityMatrix();
  for (D3DLIGHT8& l : state_.lights) {
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Diffuse = {1, 1, 1, 0};
    l.Direction = {0, 0, 1};
  }
  state_.viewport = D3DVIEWPORT8{0, 0, params_.BackBufferWidth, params_.BackBufferHeight, 0.0f, 1.0f};
  SetTargetRefs(backBuffer_.get(), autoDepth_.get());
  dirty_ = kDirtyAll;
}

// ---------------------------------------------------------------- life of the device

HRESULT DeviceCore::TestCooperativeLevel() {
  if (lostPolls_ > 0) {
    --lostPolls_;
    return D3DERR_DEVICELOST;
  }
  if (needsReset_) return D3DERR_DEVICENOTRESET;
  return D3D_OK;
}

void DeviceCore::SimulateDeviceLoss(int lostPolls) {
  lostPolls_ = std::max(lostPolls, 0);
  needsReset_ = true;
  inScene_ = false;
  if (tracing) Trace("SimulateDeviceLoss %d", lostPolls);
}

void DeviceCore::SimulateResetFailures(int count) { resetFailures_ = std::max(count, 0); }

std::uint32_t DeviceCore::AnyDefaultPoolResources(std::string* names) const {
  std::uint32_t n = 0;
  for (CoreResource* r : resources_) {
    if (r->implicit || r->pool != D3DPOOL_DEFAULT) continue;
    ++n;
    if (names && names->size() < 200) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%s#%llu", names->empty() ? "" : " ", static_cast<unsigned long long>(r->id));
      *names += buf;
    }
  }
  return n;
}

HRESULT DeviceCore::Reset(D3DPRESENT_PARAMETERS* params) {
  if (tracing) Trace("Reset");
  if (!params) return Invalid("Reset", "no parameters");
  if (lostPolls_ > 0) return D3DERR_DEVICELOST;
  std::string names;
  if (std::uint32_t n = AnyDefaultPoolResources(&names)) {
    LogD3D(5, "Reset: %u default-pool resources are still alive (%s); release them before the reset", n, names.c_str());
    return D3DERR_INVALIDCALL;
  }
  if (resetFailures_ > 0) {
    --resetFailures_;
    needsReset_ = true;
    LogD3D(4, "Reset: failed (simulated)");
    return D3DERR_NOTAVAILABLE;
  }
  if (!blocks_.empty()) LogD3D(3, "Reset: %u state blocks survive the reset", static_cast<unsigned>(blocks_.size()));
  D3DPRESENT_PARAMETERS old = params_;
  params_ = *params;
  if (params_.hDeviceWindow == nullptr) params_.hDeviceWindow = old.hDeviceWindow;
  recording_.reset();
  HRESULT hr = MakeImplicitSurfaces();
  if (Succeeded(hr)) hr = BackendResize();
  if (Failed(hr)) {
    params_ = old;
    MakeImplicitSurfaces();
    BackendResize();
    needsReset_ = true;
    return hr;
  }
  *params = params_;
  ResetStateToDeviceDefaults();
  needsReset_ = false;
  inScene_ = false;
  return D3D_OK;
}

HRESULT DeviceCore::Present(const RECT*, const RECT*, WindowHandle, const void*) {
  if (tracing) Trace("Present");
  if (IsLost()) return D3DERR_DEVICELOST;
  if (inScene_) LogD3D(4, "Present inside BeginScene/EndScene");
  return BackendPresent();
}

HRESULT DeviceCore::GetDeviceCaps(D3DCAPS8* caps) {
  if (!caps) return D3DERR_INVALIDCALL;
  *caps = caps_;
  return D3D_OK;
}

HRESULT DeviceCore::GetDisplayMode(D3DDISPLAYMODE* mode) {
  if (!mode) return D3DERR_INVALIDCALL;
  *mode = mode_;
  mode->Width = params_.BackBufferWidth;
  mode->Height = params_.BackBufferHeight;
  return D3D_OK;
}

HRESULT DeviceCore::ResourceManagerDiscardBytes(std::uint32_t bytes) {
  if (tracing) Trace("ResourceManagerDiscardBytes %u", bytes);
  return D3D_OK;
}

HRESULT DeviceCore::BeginScene() {
  if (tracing) Trace("BeginScene");
  if (inScene_) return Invalid("BeginScene", "a scene is open already");
  inScene_ = true;
  BackendBeginScene();
  return D3D_OK;
}

HRESULT DeviceCore::EndScene() {
  if (tracing) Trace("EndScene");
  if (!inScene_) return Invalid("EndScene", "no scene is open");
  inScene_ = false;
  BackendEndScene();
  return D3D_OK;
}

HRESULT DeviceCore::Clear(std::uint32_t count, const D3DRECT* rects, std::uint32_t flags, D3DCOLOR colour, float z,
                          std::uint32_t stencil) {
  if (tracing) Trace("Clear %u flags %u colour %08X z %g stencil %u", count, flags, colour, z, stencil);
  if (count > 0 && !rects) return Invalid("Clear", "rectangle count without rectangles");
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depth_)
    return Invalid("Clear", "depth or stencil cleared without a depth surface");
  if (IsLost()) return D3D_OK;
  BackendClear(count, rects, flags, colour, std::clamp(z, 0.0f, 1.0f), stencil);
  return D3D_OK;
}

HRESULT DeviceCore::SetViewport(const D3DVIEWPORT8* vp) {
  if (!vp) return Invalid("SetViewport", "no viewport");
  if (tracing) Trace("SetViewport %u %u %u %u %g %g", vp->X, vp->Y, vp->Width, vp->Height, vp->MinZ, vp->MaxZ);
  const CoreSurface* t = target_;
  if (vp->Width == 0 || vp->Height == 0 ||
      (t && (static_cast<std::uint64_t>(vp->X) + vp->Width > t->width ||
             static_cast<std::uint64_t>(vp->Y) + vp->Height > t->height)))
    return Invalid("SetViewport", "viewport outside the render target");
  if (!(vp->MinZ >= 0.0f && vp->MaxZ <= 1.0f && vp->MinZ <= vp->MaxZ))
    return Invalid("SetViewport", "depth range outside 0..1");
  if (recording_) {
    recording_->viewport = true;
    recording_->values.viewport = *vp;
    return D3D_OK;
  }
  state_.viewport = *vp;
  dirty_ |= kDirtyViewport;
  return D3D_OK;
}

HRESULT DeviceCore::GetViewport(D3DVIEWPORT8* vp) {
  if (!vp) return D3DERR_INVALIDCALL;
  *vp = state_.viewport;
  return D3D_OK;
}

void DeviceCore::SetGammaRamp(std::uint32_t, const D3DGAMMARAMP* ramp) {
  if (!ramp) return;
  if (tracing) Trace("SetGammaRamp");
  gamma_ = *ramp;
  BackendGamma();
}

void DeviceCore::GetGammaRamp(D3DGAMMARAMP* ramp) {
  if (ramp) *ramp = gamma_;
}

bool DeviceCore::GammaIsIdentity() const {
  for (int i = 0; i < 256; ++i) {
    const int want = i * 257;
    if (std::abs(gamma_.red[i] - want) > 256 || std::abs(gamma_.green[i] - want) > 256 ||
        std::abs(gamma_.blue[i] - want) > 256)
      return false;
  }
  return true;
}

// ---------------------------------------------------------------- surfaces and targets

HRESULT DeviceCore::GetBackBuffer(std::uint32_t index, BackBufferType, Surface** surface) {
  if (!surface || index != 0 || !backBuffer_) return Invalid("GetBackBuffer", "only back buffer 0 exists");
  backBuffer_->AddRef();
  *surface = backBuffer_.get();
  return D3D_OK;
}

HRESULT DeviceCore::GetDepthStencilSurface(Surface** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = depth_;
  if (!depth_) return D3DERR_NOTAVAILABLE;
  depth_->AddRef();
  return D3D_OK;
}

HRESULT DeviceCore::GetRenderTarget(Surface** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = target_;
  if (target_) target_->AddRef();
  return D3D_OK;
}

HRESULT DeviceCore::SetRenderTarget(Surface* target, Surface* depth) {
  auto* t = static_cast<CoreSurface*>(target);
  auto* d = static_cast<CoreSurface*>(depth);
  if (tracing) Trace("SetRenderTarget %p %p", static_cast<void*>(t), static_cast<void*>(d));
  if (!t) t = target_;
  const bool colourOk = t && (t->kind == CoreSurface::Kind::BackBuffer || t->kind == CoreSurface::Kind::RenderTarget ||
                              (t->kind == CoreSurface::Kind::TextureLevel && t->texture->IsRenderTarget()));
  if (!colourOk) return Invalid("SetRenderTarget", "the colour surface is not a render target");
  if (d) {
    const bool depthOk = d->kind == CoreSurface::Kind::AutoDepth || d->kind == CoreSurface::Kind::DepthStencil ||
                         (d->kind == CoreSurface::Kind::TextureLevel && d->texture->IsDepth());
    if (!depthOk) return Invalid("SetRenderTarget", "the depth surface is not a depth-stencil surface");
    if (d->width < t->width || d->height < t->height)
      return Invalid("SetRenderTarget", "the depth surface is smaller than the render target");
  }
  SetTargetRefs(t, d);
  state_.viewport = D3DVIEWPORT8{0, 0, t->width, t->height, 0.0f, 1.0f};
  dirty_ |= kDirtyViewport;
  return D3D_OK;
}

HRESULT DeviceCore::CopyRects(Surface* source, const RECT* rects, std::uint32_t count, Surface* dest,
                              const POINT* points) {
  auto* s = static_cast<CoreSurface*>(source);
  auto* d = static_cast<CoreSurface*>(dest);
  if (tracing) Trace("CopyRects %u", count);
  if (!s || !d || s == d) return Invalid("CopyRects", "two different surfaces are needed");
  if (count > 0 && !rects) return Invalid("CopyRects", "rectangle count without rectangles");
  if (s->IsDepth() || d->IsDepth() || GetFormatInfo(s->format).compressed || GetFormatInfo(d->format).compressed)
    return Invalid("CopyRects", "depth and compressed surfaces are not copied");
  const std::uint32_t n = count ? count : 1;
  for (std::uint32_t i = 0; i < n; ++i) {
    RECT r = count ? rects[i] : WholeRect(s->width, s->height);
    POINT p = points ? points[i] : POINT{r.left, r.top};
    if (!ValidRect(r, s->width, s->height)) return Invalid("CopyRects", "source rectangle outside the surface");
    const std::uint32_t w = r.right - r.left, h = r.bottom - r.top;
    RECT dr{p.x, p.y, p.x + static_cast<std::int32_t>(w), p.y + static_cast<std::int32_t>(h)};
    if (!ValidRect(dr, d->width, d->height)) return Invalid("CopyRects", "destination outside the surface");
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(w) * h * 4);
    // Read the source.
    if (s->kind == CoreSurface::Kind::Image || (s->kind == CoreSurface::Kind::TextureLevel && s->texture->lockable)) {
      const std::vector<std::uint8_t>& src =
          s->kind == CoreSurface::Kind::Image ? s->data : s->texture->levels[s->level].data;
      const std::uint32_t pitch = s->kind == CoreSurface::Kind::Image ? s->pitch : s->texture->levels[s->level].pitch;
      const std::uint32_t bpp = GetFormatInfo(s->format).bytes;
      ConvertToBgra8(s->format, src.data() + r.top * pitch + r.left * bpp, pitch, w, h, bgra.data(), w * 4);
    } else if (!BackendReadSurface(*s, r, bgra.data(), w * 4)) {
      return Invalid("CopyRects", "the source cannot be read");
    }
    // Write the destination.
    if (d->kind == CoreSurface::Kind::Image || (d->kind == CoreSurface::Kind::TextureLevel && d->texture->lockable)) {
      std::vector<std::uint8_t>& dst =
          d->kind == CoreSurface::Kind::Image ? d->data : d->texture->levels[d->level].data;
      const std::uint32_t pitch = d->kind == CoreSurface::Kind::Image ? d->pitch : d->texture->levels[d->level].pitch;
      const std::uint32_t bpp = GetFormatInfo(d->format).bytes;
      ConvertFromBgra8(d->format, bgra.data(), w * 4, w, h, dst.data() + dr.top * pitch + dr.left * bpp, pitch);
      if (d->kind == CoreSurface::Kind::TextureLevel) d->texture->MarkDirty(d->level, dr);
    } else if (!BackendWriteSurface(*d, dr, bgra.data(), w * 4)) {
      return Invalid("CopyRects", "the destination cannot be written");
    }
  }
  return D3D_OK;
}

HRESULT DeviceCore::ReadBackBuffer24(int x, int y, int width, int height, bool rgbTopDown, std::uint8_t* out) {
  if (!out || !backBuffer_) return D3DERR_INVALIDCALL;
  RECT r{x, y, x + width, y + height};
  if (width <= 0 || height <= 0 || !ValidRect(r, backBuffer_->width, backBuffer_->height))
    return Invalid("ReadBackBuffer24", "rectangle outside the back buffer");
  std::vector<std::uint8_t> bgra(static_cast<std::size_t>(width) * height * 4);
  if (!BackendReadSurface(*backBuffer_, r, bgra.data(), width * 4)) return D3DERR_INVALIDCALL;
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* s = bgra.data() + static_cast<std::size_t>(row) * width * 4;
    std::uint8_t* d = out + static_cast<std::size_t>(rgbTopDown ? row : height - 1 - row) * width * 3;
    for (int i = 0; i < width; ++i, s += 4, d += 3) {
      if (rgbTopDown) {
        d[0] = s[2], d[1] = s[1], d[2] = s[0];
      } else {
        d[0] = s[0], d[1] = s[1], d[2] = s[2];
      }
    }
  }
  return D3D_OK;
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
  if (!fi.valid || fi.depth || fi.compressed || format == D3DFMT_A8 || format == D3DFMT_A8R3G3B2 || multiSample != 0 ||
      width == 0 || height == 0 || width > 16384 || height > 16384)
    return Invalid("CreateRenderTarget", "format, size or multisampling not offered");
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
  if (!fi.valid || fi.depth || width == 0 || height == 0 || width > 16384 || height > 16384)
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

// ---------------------------------------------------------------- states

HRESULT DeviceCore::SetRenderState(RenderState s, std::uint32_t value) {
  if (s >= D3DRS_COUNT) return Invalid("SetRenderState", "unknown state");
  if (tracing) Trace("SetRenderState %s %u", kRenderStateNames[s], value);
  if (recording_) {
    recording_->rs.set(s);
    recording_->values.rs[s] = value;
    return D3D_OK;
  }
  if (state_.rs[s] != value) {
    state_.rs[s] = value;
    dirty_ |= kDirtyRenderStates;
  }
  return D3D_OK;
}

HRESULT DeviceCore::GetRenderState(RenderState s, std::uint32_t* value) {
  if (s >= D3DRS_COUNT || !value) return D3DERR_INVALIDCALL;
  *value = state_.rs[s];
  return D3D_OK;
}

HRESULT DeviceCore::SetTextureStageState(std::uint32_t stage, TextureStageState type, std::uint32_t value) {
  if (!CheckStage("SetTextureStageState", stage) || type >= D3DTSS_COUNT) return D3DERR_INVALIDCALL;
  if (tracing) Trace("SetTextureStageState %u %s %u", stage, kStageStateNames[type], value);
  if (recording_) {
    recording_->tss[stage].set(type);
    recording_->values.tss[stage][type] = value;
    return D3D_OK;
  }
  if (state_.tss[stage][type] != value) {
    state_.tss[stage][type] = value;
    dirty_ |= kDirtyStageStates;
  }
  return D3D_OK;
}

HRESULT DeviceCore::GetTextureStageState(std::uint32_t stage, TextureStageState type, std::uint32_t* value) {
  if (stage >= kMaxTextureStages || type >= D3DTSS_COUNT || !value) return D3DERR_INVALIDCALL;
  *value = state_.tss[stage][type];
  return D3D_OK;
}

HRESULT DeviceCore::SetTexture(std::uint32_t stage, Texture* texture) {
  if (!CheckStage("SetTexture", stage)) return D3DERR_INVALIDCALL;
  auto* t = static_cast<CoreTexture*>(texture);
  if (tracing) Trace("SetTexture %u %p", stage, static_cast<void*>(t));
  if (t && t->device != this) return Invalid("SetTexture", "the texture belongs to no device or another one");
  if (recording_) {
    recording_->SetTexture(static_cast<int>(stage), t);
    return D3D_OK;
  }
  if (state_.textures[stage] == t) return D3D_OK;
  if (t) t->AddRef();
  CoreTexture* old = state_.textures[stage];
  state_.textures[stage] = t;
  dirty_ |= kDirtyTextures;
  if (old) old->Release();
  return D3D_OK;
}

HRESULT DeviceCore::GetTexture(std::uint32_t stage, Texture** texture) {
  if (stage >= kMaxTextureStages || !texture) return D3DERR_INVALIDCALL;
  *texture = state_.textures[stage];
  if (*texture) (*texture)->AddRef();
  return D3D_OK;
}

HRESULT DeviceCore::SetTransform(TransformState s, const D3DMATRIX* m) {
  if (s >= D3DTS_COUNT || !m) return Invalid("SetTransform", "unknown transform or no matrix");
  if (tracing) Trace("SetTransform %s", kTransformNames[s]);
  if (recording_) {
    recording_->transforms.set(s);
    recording_->values.transforms[s] = *m;
    return D3D_OK;
  }
  state_.transforms[s] = *m;
  dirty_ |= s == D3DTS_WORLD        ? kDirtyWorld
            : s == D3DTS_VIEW       ? kDirtyView
            : s == D3DTS_PROJECTION ? kDirtyProjection
                                    : kDirtyTextureTransforms;
  return D3D_OK;
}

HRESULT DeviceCore::GetTransform(TransformState s, D3DMATRIX* m) {
  if (s >= D3DTS_COUNT || !m) return D3DERR_INVALIDCALL;
  *m = state_.transforms[s];
  return D3D_OK;
}

HRESULT DeviceCore::SetLight(std::uint32_t index, const D3DLIGHT8* light) {
  if (index >= kMaxLights || !light) return Invalid("SetLight", "light index out of range or no light");
  if (tracing) Trace("SetLight %u type %u", index, light->Type);
  if (light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL) return Invalid("SetLight", "light type");
  if (recording_) {
    recording_->lights.set(index);
    recording_->values.lights[index] = *light;
    return D3D_OK;
  }
  state_.lights[index] = *light;
  dirty_ |= kDirtyLights;
  return D3D_OK;
}

HRESULT DeviceCore::GetLight(std::uint32_t index, D3DLIGHT8* light) {
  if (index >= kMaxLights || !light) return D3DERR_INVALIDCALL;
  *light = state_.lights[index];
  return D3D_OK;
}

HRESULT DeviceCore::LightEnable(std::uint32_t index, bool enable) {
  if (index >= kMaxLights) return Invalid("LightEnable", "light index out of range");
  if (tracing) Trace("LightEnable %u %d", index, enable ? 1 : 0);
  if (recording_) {
    recording_->lightEnable.set(index);
    recording_->values.lightEnabled[index] = enable;
    return D3D_OK;
  }
  if (state_.lightEnabled[index] != enable) {
    state_.lightEnabled[index] = enable;
    dirty_ |= kDirtyLights;
  }
  return D3D_OK;
}

HRESULT DeviceCore::GetLightEnable(std::uint32_t index, bool* enable) {
  if (index >= kMaxLights || !enable) return D3DERR_INVALIDCALL;
  *enable = state_.lightEnabled[index];
  return D3D_OK;
}

HRESULT DeviceCore::SetMaterial(const D3DMATERIAL8* material) {
  if (!material) return Invalid("SetMaterial", "no material");
  if (tracing) Trace("SetMaterial");
  if (recording_) {
    recording_->material = true;
    recording_->values.material = *material;
    return D3D_OK;
  }
  state_.material = *material;
  dirty_ |= kDirtyMaterial;
  return D3D_OK;
}

HRESULT DeviceCore::GetMaterial(D3DMATERIAL8* material) {
  if (!material) return D3DERR_INVALIDCALL;
  *material = state_.material;
  return D3D_OK;
}

HRESULT DeviceCore::SetClipPlane(std::uint32_t index, const float* plane) {
  if (index >= kMaxClipPlanes || !plane) return Invalid("SetClipPlane", "plane index out of range or no plane");
  if (tracing) Trace("SetClipPlane %u %g %g %g %g", index, plane[0], plane[1], plane[2], plane[3]);
  if (recording_) {
    recording_->clipPlanes.set(index);
    std::memcpy(recording_->values.clipPlanes[index], plane, 16);
    return D3D_OK;
  }
  std::memcpy(state_.clipPlanes[index], plane, 16);
  dirty_ |= kDirtyClipPlanes;
  return D3D_OK;
}

HRESULT DeviceCore::GetClipPlane(std::uint32_t index, float* plane) {
  if (index >= kMaxClipPlanes || !plane) return D3DERR_INVALIDCALL;
  std::memcpy(plane, state_.clipPlanes[index], 16);
  return D3D_OK;
}

// ---------------------------------------------------------------- state blocks

HRESULT DeviceCore::BeginStateBlock() {
  if (tracing) Trace("BeginStateBlock");
  if (recording_) return Invalid("BeginStateBlock", "a block is being recorded already");
  recording_ = std::make_unique<StateBlock>();
  return D3D_OK;
}

HRESULT DeviceCore::EndStateBlock(std::uint32_t* token) {
  if (tracing) Trace("EndStateBlock");
  if (!token) return D3DERR_INVALIDCALL;
  *token = 0;
  if (!recording_) return Invalid("EndStateBlock", "no block is being recorded");
  const std::uint32_t t = nextBlock_++;
  blocks_[t] = std::move(recording_);
  *token = t;
  return D3D_OK;
}

void DeviceCore::FillBlock(StateBlock& b, StateBlockType type) {
  const bool all = type == D3DSBT_ALL;
  const bool pixel = all || type == D3DSBT_PIXELSTATE;
  const bool vertex = all || type == D3DSBT_VERTEXSTATE;
  for (int s = 0; s < static_cast<int>(D3DRS_COUNT); ++s) {
    auto rs = static_cast<RenderState>(s);
    if ((pixel && IsPixelRenderState(rs)) || (vertex && IsVertexRenderState(rs))) b.rs.set(s);
  }
  for (int st = 0; st < kMaxTextureStages; ++st)
    for (int s = 0; s < static_cast<int>(D3DTSS_COUNT); ++s) {
      const bool v = IsVertexStageState(static_cast<TextureStageState>(s));
      if ((pixel && !v) || (vertex && v)) b.tss[st].set(s);
    }
  if (pixel) {
    b.pixelShader = true;
    b.psConst.set();
  }
  if (vertex) {
    b.lights.set();
    b.lightEnable.set();
    b.vertexShader = true;
    b.vsConst.set();
  }
  if (all) {
    b.textures.set();
    b.transforms.set();
    b.material = true;
    b.viewport = true;
    b.clipPlanes.set();
    b.streams.set();
    b.indices = true;
  }
}

void DeviceCore::CaptureInto(StateBlock& b) {
  DeviceState& v = b.values;
  for (int s = 0; s < static_cast<int>(D3DRS_COUNT); ++s)
    if (b.rs[s]) v.rs[s] = state_.rs[s];
  for (int st = 0; st < kMaxTextureStages; ++st) {
    for (int s = 0; s < static_cast<int>(D3DTSS_COUNT); ++s)
      if (b.tss[st][s]) v.tss[st][s] = state_.tss[st][s];
    if (b.textures[st]) b.SetTexture(st, state_.textures[st]);
  }
  for (int s = 0; s < static_cast<int>(D3DTS_COUNT); ++s)
    if (b.transforms[s]) v.transforms[s] = state_.transforms[s];
  for (int i = 0; i < kMaxLights; ++i) {
    if (b.lights[i]) v.lights[i] = state_.lights[i];
    if (b.lightEnable[i]) v.lightEnabled[i] = state_.lightEnabled[i];
  }
  if (b.material) v.material = state_.material;
  if (b.viewport) v.viewport = state_.viewport;
  for (int i = 0; i < kMaxClipPlanes; ++i)
    if (b.clipPlanes[i]) std::memcpy(v.clipPlanes[i], state_.clipPlanes[i], 16);
  for (int i = 0; i < kMaxStreams; ++i)
    if (b.streams[i]) b.SetStream(i, state_.streams[i].buffer, state_.streams[i].stride);
  if (b.indices) b.SetIndices(state_.indices, state_.baseVertexIndex);
  if (b.vertexShader) v.vertexShader = state_.vertexShader;
  if (b.pixelShader) v.pixelShader = state_.pixelShader;
  for (int i = 0; i < kMaxVertexShaderConstants; ++i)
    if (b.vsConst[i]) std::memcpy(v.vsConst[i], state_.vsConst[i], 16);
  for (int i = 0; i < kMaxPixelShaderConstants; ++i)
    if (b.psConst[i]) std::memcpy(v.psConst[i], state_.psConst[i], 16);
}

void DeviceCore::ApplyBlock(const StateBlock& b) {
  const DeviceState& v = b.values;
  for (int s = 0; s < static_cast<int>(D3DRS_COUNT); ++s)
    if (b.rs[s]) SetRenderState(static_cast<RenderState>(s), v.rs[s]);
  for (std::uint32_t st = 0; st < kMaxTextureStages; ++st) {
    for (int s = 0; s < static_cast<int>(D3DTSS_COUNT); ++s)
      if (b.tss[st][s]) SetTextureStageState(st, static_cast<TextureStageState>(s), v.tss[st][s]);
    if (b.textures[st]) SetTexture(st, v.textures[st]);
  }
  for (int s = 0; s < static_cast<int>(D3DTS_COUNT); ++s)
    if (b.transforms[s]) SetTransform(static_cast<TransformState>(s), &v.transforms[s]);
  for (std::uint32_t i = 0; i < kMaxLights; ++i) {
    if (b.lights[i]) SetLight(i, &v.lights[i]);
    if (b.lightEnable[i]) LightEnable(i, v.lightEnabled[i]);
  }
  if (b.material) SetMaterial(&v.material);
  if (b.viewport) {
    // A viewport larger than the current target (a block captured on another
    // target) is cut to the target rather than refused.
    D3DVIEWPORT8 vp = v.viewport;
    if (target_) {
      vp.X = std::min(vp.X, target_->width - 1);
      vp.Y = std::min(vp.Y, target_->height - 1);
      vp.Width = std::min(vp.Width, target_->width - vp.X);
      vp.Height = std::min(vp.Height, target_->height - vp.Y);
    }
    SetViewport(&vp);
  }
  for (std::uint32_t i = 0; i < kMaxClipPlanes; ++i)
    if (b.clipPlanes[i]) SetClipPlane(i, v.clipPlanes[i]);
  for (std::uint32_t i = 0; i < kMaxStreams; ++i)
    if (b.streams[i]) SetStreamSource(i, v.streams[i].buffer, v.streams[i].stride);
  if (b.indices) SetIndices(v.indices, v.baseVertexIndex);
  if (b.vertexShader) SetVertexShader(v.vertexShader);
  if (b.pixelShader) SetPixelShader(v.pixelShader);
  for (std::uint32_t i = 0; i < kMaxVertexShaderConstants; ++i)
    if (b.vsConst[i]) SetVertexShaderConstant(i, v.vsConst[i], 1);
  for (std::uint32_t i = 0; i < kMaxPixelShaderConstants; ++i)
    if (b.psConst[i]) SetPixelShaderConstant(i, v.psConst[i], 1);
}

HRESULT DeviceCore::CreateStateBlock(StateBlockType type, std::uint32_t* token) {
  if (tracing) Trace("CreateStateBlock %u", type);
  if (!token) return D3DERR_INVALIDCALL;
  *token = 0;
  if (type < D3DSBT_ALL || type > D3DSBT_VERTEXSTATE) return Invalid("CreateStateBlock", "unknown block type");
  if (recording_) return Invalid("CreateStateBlock", "a block is being recorded");
  auto b = std::make_unique<StateBlock>();
  FillBlock(*b, type);
  CaptureInto(*b);
  const std::uint32_t t = nextBlock_++;
  blocks_[t] = std::move(b);
  *token = t;
  return D3D_OK;
}

HRESULT DeviceCore::ApplyStateBlock(std::uint32_t token) {
  if (tracing) Trace("ApplyStateBlock %u", token);
  auto it = blocks_.find(token);
  if (it == blocks_.end()) {
    LogD3D(5, "ApplyStateBlock: no block %u", token);
    return D3DERR_INVALIDCALL;
  }
  const bool was = tracing;
  tracing = false;  // the block's own Set calls are not logged one by one
  ApplyBlock(*it->second);
  tracing = was;
  return D3D_OK;
}

HRESULT DeviceCore::CaptureStateBlock(std::uint32_t token) {
  if (tracing) Trace("CaptureStateBlock %u", token);
  auto it = blocks_.find(token);
  if (it == blocks_.end()) {
    LogD3D(5, "CaptureStateBlock: no block %u", token);
    return D3DERR_INVALIDCALL;
  }
  if (recording_) return Invalid("CaptureStateBlock", "a block is being recorded");
  CaptureInto(*it->second);
  return D3D_OK;
}

HRESULT DeviceCore::DeleteStateBlock(std::uint32_t token) {
  if (tracing) Trace("DeleteStateBlock %u", token);
  if (blocks_.erase(token) == 0) {
    LogD3D(5, "DeleteStateBlock: no block %u", token);
    return D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}

const StateBlock* DeviceCore::FindStateBlock(std::uint32_t token) const {
  auto it = blocks_.find(token);
  return it == blocks_.end() ? nullptr : it->second.get();
}

// ---------------------------------------------------------------- geometry

HRESULT DeviceCore::SetStreamSource(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t stride) {
  if (stream >= kMaxStreams) return Invalid("SetStreamSource", "stream out of range");
  auto* b = static_cast<CoreVertexBuffer*>(buffer);
  if (tracing) Trace("SetStreamSource %u %p %u", stream, static_cast<void*>(b), stride);
  if (b && b->device != this) return Invalid("SetStreamSource", "the buffer belongs to no device or another one");
  if (recording_) {
    recording_->SetStream(static_cast<int>(stream), b, stride);
    return D3D_OK;
  }
  StreamSource& s = state_.streams[stream];
  if (s.buffer == b && s.stride == stride) return D3D_OK;
  if (b) b->AddRef();
  CoreVertexBuffer* old = s.buffer;
  s = StreamSource{b, stride};
  dirty_ |= kDirtyStreams;
  if (old) old->Release();
  return D3D_OK;
}

HRESULT DeviceCore::SetIndices(IndexBuffer* buffer, std::uint32_t baseVertexIndex) {
  auto* b = static_cast<CoreIndexBuffer*>(buffer);
  if (tracing) Trace("SetIndices %p %u", static_cast<void*>(b), baseVertexIndex);
  if (b && b->device != this) return Invalid("SetIndices", "the buffer belongs to no device or another one");
  if (recording_) {
    recording_->SetIndices(b, baseVertexIndex);
    return D3D_OK;
  }
  if (b) b->AddRef();
  CoreIndexBuffer* old = state_.indices;
  state_.indices = b;
  state_.baseVertexIndex = baseVertexIndex;
  dirty_ |= kDirtyStreams;
  if (old) old->Release();
  return D3D_OK;
}

HRESULT DeviceCore::SetVertexShader(std::uint32_t handle) {
  if (tracing) Trace("SetVertexShader %u", handle);
  if ((handle & 1) && !vertexShaders_.count(handle)) return Invalid("SetVertexShader", "unknown program handle");
  if (recording_) {
    recording_->vertexShader = true;
    recording_->values.vertexShader = handle;
    return D3D_OK;
  }
  if (state_.vertexShader != handle) {
    state_.vertexShader = handle;
    dirty_ |= kDirtyVertexShader;
  }
  return D3D_OK;
}

HRESULT DeviceCore::GetVertexShader(std::uint32_t* handle) {
  if (!handle) return D3DERR_INVALIDCALL;
  *handle = state_.vertexShader;
  return D3D_OK;
}

const VertexLayout* DeviceCore::CurrentLayout(const char* call) {
  const std::uint32_t vs = state_.vertexShader;
  if (vs & 1) {
    auto it = vertexShaders_.find(vs);
    if (it == vertexShaders_.end()) {
      LogD3D(5, "%s: the vertex program %u is gone", call, vs);
      return nullptr;
    }
    return &it->second->layout;
  }
  auto it = fvfLayouts_.find(vs);
  if (it == fvfLayouts_.end()) {
    VertexLayout l;
    LayoutFromFvf(vs, &l);
    it = fvfLayouts_.emplace(vs, l).first;
  }
  if (!it->second.valid) {
    LogD3D(5, "%s: vertex format %#x is not drawn by this device", call, vs);
    return nullptr;
  }
  return &it->second;
}

bool DeviceCore::CheckStreams(const char* call, const VertexLayout& layout, std::uint64_t lastVertex) {
  for (int s = 0; s < kMaxStreams; ++s) {
    if (!(layout.streamMask & (1u << s))) continue;
    const StreamSource& src = state_.streams[s];
    if (!src.buffer || src.stride == 0) {
      LogD3D(5, "%s: stream %d has no vertex buffer", call, s);
      return false;
    }
    if (src.buffer->locked) {
      LogD3D(5, "%s: the vertex buffer of stream %d is locked", call, s);
      return false;
    }
    if (lastVertex * src.stride + layout.streamBytes[s] > src.buffer->data.size()) {
      LogD3D(5, "%s: vertex %llu lies beyond the %u-byte buffer of stream %d", call,
             static_cast<unsigned long long>(lastVertex), static_cast<unsigned>(src.buffer->data.size()), s);
      return false;
    }
  }
  return true;
}

HRESULT DeviceCore::CheckAndDraw(DrawCall& call) {
  const char* name = call.user ? (call.indexed ? "DrawIndexedPrimitiveUP" : "DrawPrimitiveUP")
                               : (call.indexed ? "DrawIndexedPrimitive" : "DrawPrimitive");
  if (tracing)
    Trace("%s type %u count %u start %u min %u num %u", name, call.type, call.primitiveCount,
          call.indexed ? call.startIndex : call.startVertex, call.minIndex, call.numVertices);
  if (call.type < D3DPT_POINTLIST || call.type > D3DPT_TRIANGLEFAN) return Invalid(name, "unknown primitive type");
  if (call.primitiveCount == 0) return D3D_OK;
  call.elementCount = ElementsForPrimitives(call.type, call.primitiveCount);
  if (call.elementCount == 0 || call.elementCount > (16u << 20)) {
    ++stats_.refusedDraws;
    return Invalid(name, "too many primitives");
  }
  if (!inScene_) {
    ++stats_.refusedDraws;
    return Invalid(name, "drawing outside BeginScene/EndScene");
  }
  if (IsLost()) return D3D_OK;
  if ((state_.pixelShader != 0) && !pixelShaders_.count(state_.pixelShader)) {
    ++stats_.refusedDraws;
    return Invalid(name, "the pixel program is gone");
  }
  const VertexLayout* layout = CurrentLayout(name);
  if (!layout) {
    ++stats_.refusedDraws;
    return D3DERR_INVALIDCALL;
  }
  call.layout = layout;
  if (call.user) {
    if (layout->streamMask != 1 || call.userStride < layout->streamBytes[0]) {
      ++stats_.refusedDraws;
      return Invalid(name, "the stride is smaller than the vertex or the layout needs more than one stream");
    }
    std::uint64_t vertices;
    if (call.indexed) {
      // Every index must name one of the vertices the caller promised.
      const std::uint64_t end = static_cast<std::uint64_t>(call.minIndex) + call.numVertices;
      for (std::uint32_t i = 0; i < call.elementCount; ++i) {
        std::uint32_t v = call.userIndexFormat == D3DFMT_INDEX32
                              ? static_cast<const std::uint32_t*>(call.userIndices)[i]
                              : static_cast<const std::uint16_t*>(call.userIndices)[i];
        if (v < call.minIndex || v >= end) {
          ++stats_.refusedDraws;
          LogD3D(5, "%s: index %u outside the vertex range %u..%llu", name, v, call.minIndex,
                 static_cast<unsigned long long>(end));
          return D3DERR_INVALIDCALL;
        }
      }
      vertices = end;
    } else {
      vertices = call.elementCount;
    }
    const std::uint64_t bytes = (vertices - 1) * call.userStride + layout->streamBytes[0];
    if (bytes > 0xFFFFFFFFull) {
      ++stats_.refusedDraws;
      return Invalid(name, "vertex data too large");
    }
    call.userVertexBytes = static_cast<std::uint32_t>(bytes);
  } else if (call.indexed) {
    CoreIndexBuffer* ib = state_.indices;
    if (!ib) {
      ++stats_.refusedDraws;
      return Invalid(name, "no index buffer");
    }
    if (ib->locked) {
      ++stats_.refusedDraws;
      return Invalid(name, "the index buffer is locked");
    }
    const std::uint64_t count = ib->data.size() / ib->IndexSize();
    if (static_cast<std::uint64_t>(call.startIndex) + call.elementCount > count) {
      ++stats_.refusedDraws;
      LogD3D(5, "%s: indices %u..%u of a buffer of %llu", name, call.startIndex, call.startIndex + call.elementCount,
             static_cast<unsigned long long>(count));
      return D3DERR_INVALIDCALL;
    }
    call.baseVertex = state_.baseVertexIndex;
    std::uint64_t maxIndex = ib->MaxIndex();
    if (!CheckStreams(name, *layout, call.baseVertex + maxIndex)) {
      // The whole buffer reaches further than the streams: look at the drawn range only.
      maxIndex = 0;
      for (std::uint32_t i = 0; i < call.elementCount; ++i) {
        const std::size_t at = (static_cast<std::size_t>(call.startIndex) + i) * ib->IndexSize();
        std::uint32_t v;
        if (ib->IndexSize() == 4)
          std::memcpy(&v, &ib->data[at], 4);
        else
          v = ib->data[at] | (ib->data[at + 1] << 8);
        maxIndex = std::max<std::uint64_t>(maxIndex, v);
      }
      if (!CheckStreams(name, *layout, call.baseVertex + maxIndex)) {
        ++stats_.refusedDraws;
        return D3DERR_INVALIDCALL;
      }
    }
  } else {
    if (!CheckStreams(name, *layout, static_cast<std::uint64_t>(call.startVertex) + call.elementCount - 1)) {
      ++stats_.refusedDraws;
      return D3DERR_INVALIDCALL;
    }
  }
  ++stats_.draws;
  stats_.primitives += call.primitiveCount;
  BackendDraw(call);
  return D3D_OK;
}

HRESULT DeviceCore::DrawPrimitive(PrimitiveType type, std::uint32_t startVertex, std::uint32_t primitiveCount) {
  DrawCall c;
  c.type = type;
  c.primitiveCount = primitiveCount;
  c.startVertex = startVertex;
  return CheckAndDraw(c);
}

HRESULT DeviceCore::DrawIndexedPrimitive(PrimitiveType type, std::uint32_t minIndex, std::uint32_t numVertices,
                                         std::uint32_t startIndex, std::uint32_t primitiveCount) {
  DrawCall c;
  c.type = type;
  c.primitiveCount = primitiveCount;
  c.indexed = true;
  c.minIndex = minIndex;
  c.numVertices = numVertices;
  c.startIndex = startIndex;
  return CheckAndDraw(c);
}

HRESULT DeviceCore::DrawPrimitiveUP(PrimitiveType type, std::uint32_t primitiveCount, const void* vertices,
                                    std::uint32_t stride) {
  if (!vertices && primitiveCount) return Invalid("DrawPrimitiveUP", "no vertices");
  DrawCall c;
  c.type = type;
  c.primitiveCount = primitiveCount;
  c.user = true;
  c.userVertices = static_cast<const std::uint8_t*>(vertices);
  c.userStride = stride;
  return CheckAndDraw(c);
}

HRESULT DeviceCore::DrawIndexedPrimitiveUP(PrimitiveType type, std::uint32_t minIndex, std::uint32_t numVertices,
                                           std::uint32_t primitiveCount, const void* indices, Format indexFormat,
                                           const void* vertices, std::uint32_t stride) {
  if ((!vertices || !indices) && primitiveCount) return Invalid("DrawIndexedPrimitiveUP", "no vertices or indices");
  if (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32)
    return Invalid("DrawIndexedPrimitiveUP", "index format");
  if (numVertices == 0 && primitiveCount) return Invalid("DrawIndexedPrimitiveUP", "no vertex range");
  DrawCall c;
  c.type = type;
  c.primitiveCount = primitiveCount;
  c.user = true;
  c.indexed = true;
  c.minIndex = minIndex;
  c.numVertices = numVertices;
  c.userVertices = static_cast<const std::uint8_t*>(vertices);
  c.userStride = stride;
  c.userIndices = indices;
  c.userIndexFormat = indexFormat;
  return CheckAndDraw(c);
}

// ---------------------------------------------------------------- shader programs

HRESULT DeviceCore::CreateVertexShader(const std::uint32_t* declaration, const char* glsl, std::uint32_t* handle,
                                       std::uint32_t) {
  if (tracing) Trace("CreateVertexShader");
  if (!declaration || !glsl || !handle) return Invalid("CreateVertexShader", "missing declaration, source or handle");
  *handle = 0;
  auto p = std::make_unique<VertexShaderProgram>();
  if (!LayoutFromDeclaration(declaration, &p->layout, &p->inputMask))
    return Invalid("CreateVertexShader", "malformed vertex declaration");
  p->glsl = glsl;
  HRESULT hr = BackendCreateVertexShader(*p);
  if (Failed(hr)) return hr;
  const std::uint32_t h = (nextShader_++ << 1) | 1;
  vertexShaders_[h] = std::move(p);
  *handle = h;
  return D3D_OK;
}

HRESULT DeviceCore::DeleteVertexShader(std::uint32_t handle) {
  if (tracing) Trace("DeleteVertexShader %u", handle);
  if (vertexShaders_.erase(handle) == 0) return Invalid("DeleteVertexShader", "unknown handle");
  if (state_.vertexShader == handle) {
    state_.vertexShader = 0;
    dirty_ |= kDirtyVertexShader;
  }
  return D3D_OK;
}

HRESULT DeviceCore::SetVertexShaderConstant(std::uint32_t reg, const void* data, std::uint32_t count) {
  if (!data || static_cast<std::uint64_t>(reg) + count > kMaxVertexShaderConstants)
    return Invalid("SetVertexShaderConstant", "registers out of range");
  if (tracing) Trace("SetVertexShaderConstant %u %u", reg, count);
  if (recording_) {
    for (std::uint32_t i = 0; i < count; ++i) recording_->vsConst.set(reg + i);
    std::memcpy(recording_->values.vsConst[reg], data, 16u * count);
    return D3D_OK;
  }
  std::memcpy(state_.vsConst[reg], data, 16u * count);
  dirty_ |= kDirtyVsConst;
  return D3D_OK;
}

HRESULT DeviceCore::GetVertexShaderConstant(std::uint32_t reg, void* data, std::uint32_t count) {
  if (!data || static_cast<std::uint64_t>(reg) + count > kMaxVertexShaderConstants) return D3DERR_INVALIDCALL;
  std::memcpy(data, state_.vsConst[reg], 16u * count);
  return D3D_OK;
}

HRESULT DeviceCore::CreatePixelShader(const char* glsl, std::uint32_t* handle) {
  if (tracing) Trace("CreatePixelShader");
  if (!glsl || !handle) return Invalid("CreatePixelShader", "missing source or handle");
  *handle = 0;
  auto p = std::make_unique<PixelShaderProgram>();
  p->glsl = glsl;
  HRESULT hr = BackendCreatePixelShader(*p);
  if (Failed(hr)) return hr;
  const std::uint32_t h = nextShader_++;
  pixelShaders_[h] = std::move(p);
  *handle = h;
  return D3D_OK;
}

HRESULT DeviceCore::DeletePixelShader(std::uint32_t handle) {
  if (tracing) Trace("DeletePixelShader %u", handle);
  if (pixelShaders_.erase(handle) == 0) return Invalid("DeletePixelShader", "unknown handle");
  if (state_.pixelShader == handle) {
    state_.pixelShader = 0;
    dirty_ |= kDirtyPixelShader;
  }
  return D3D_OK;
}

HRESULT DeviceCore::SetPixelShader(std::uint32_t handle) {
  if (tracing) Trace("SetPixelShader %u", handle);
  if (handle && !pixelShaders_.count(handle)) return Invalid("SetPixelShader", "unknown handle");
  if (recording_) {
    recording_->pixelShader = true;
    recording_->values.pixelShader = handle;
    return D3D_OK;
  }
  if (state_.pixelShader != handle) {
    state_.pixelShader = handle;
    dirty_ |= kDirtyPixelShader;
  }
  return D3D_OK;
}

HRESULT DeviceCore::GetPixelShader(std::uint32_t* handle) {
  if (!handle) return D3DERR_INVALIDCALL;
  *handle = state_.pixelShader;
  return D3D_OK;
}

HRESULT DeviceCore::SetPixelShaderConstant(std::uint32_t reg, const void* data, std::uint32_t count) {
  if (!data || static_cast<std::uint64_t>(reg) + count > kMaxPixelShaderConstants)
    return Invalid("SetPixelShaderConstant", "registers out of range");
  if (tracing) Trace("SetPixelShaderConstant %u %u", reg, count);
  if (recording_) {
    for (std::uint32_t i = 0; i < count; ++i) recording_->psConst.set(reg + i);
    std::memcpy(recording_->values.psConst[reg], data, 16u * count);
    return D3D_OK;
  }
  std::memcpy(state_.psConst[reg], data, 16u * count);
  dirty_ |= kDirtyPsConst;
  return D3D_OK;
}

HRESULT DeviceCore::GetPixelShaderConstant(std::uint32_t reg, void* data, std::uint32_t count) {
  if (!data || static_cast<std::uint64_t>(reg) + count > kMaxPixelShaderConstants) return D3DERR_INVALIDCALL;
  std::memcpy(data, state_.psConst[reg], 16u * count);
  return D3D_OK;
}

const VertexShaderProgram* DeviceCore::FindVertexShader(std::uint32_t handle) const {
  auto it = vertexShaders_.find(handle);
  return it == vertexShaders_.end() ? nullptr : it->second.get();
}
VertexShaderProgram* DeviceCore::FindVertexShader(std::uint32_t handle) {
  auto it = vertexShaders_.find(handle);
  return it == vertexShaders_.end() ? nullptr : it->second.get();
}
const PixelShaderProgram* DeviceCore::FindPixelShader(std::uint32_t handle) const {
  auto it = pixelShaders_.find(handle);
  return it == pixelShaders_.end() ? nullptr : it->second.get();
}
PixelShaderProgram* DeviceCore::FindPixelShader(std::uint32_t handle) {
  auto it = pixelShaders_.find(handle);
  return it == pixelShaders_.end() ? nullptr : it->second.get();
}

}  // namespace plat::d3d
