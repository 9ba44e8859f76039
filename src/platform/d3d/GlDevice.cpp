#include "platform/d3d/GlDevice.h"

#include <SDL.h>

#include "platform/window/Window.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat::d3d {

// ---------------------------------------------------------------- GPU objects

GlTexture::~GlTexture() {
  if (name) glDeleteTextures(1, &name);
}
GlRenderbuffer::~GlRenderbuffer() {
  if (name) glDeleteRenderbuffers(1, &name);
}
GlBuffer::~GlBuffer() {
  if (name) glDeleteBuffers(1, &name);
}

namespace {

struct GlFormat {
  GLenum internal, format, type;
  bool converted;
  GLint swizzle[4];
};

GlFormat GlFormatFor(Format f) {
  const GLint rgba[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
  GlFormat g{GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false, {rgba[0], rgba[1], rgba[2], rgba[3]}};
  switch (f) {
    case D3DFMT_A8R8G8B8:
      break;
    case D3DFMT_X8R8G8B8:
      g.swizzle[3] = GL_ONE;
      break;
    case D3DFMT_R5G6B5:
      g = {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false, {rgba[0], rgba[1], rgba[2], GL_ONE}};
      break;
    case D3DFMT_A1R5G5B5:
    case D3DFMT_X1R5G5B5:
      g = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false, {rgba[0], rgba[1], rgba[2], rgba[3]}};
      if (f == D3DFMT_X1R5G5B5) g.swizzle[3] = GL_ONE;
      break;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
      g = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false, {rgba[0], rgba[1], rgba[2], rgba[3]}};
      if (f == D3DFMT_X4R4G4B4) g.swizzle[3] = GL_ONE;
      break;
    case D3DFMT_A8:
      g = {GL_R8, GL_RED, GL_UNSIGNED_BYTE, false, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}};
      break;
    case D3DFMT_D24S8:
      g = {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, false, {}};
      break;
    case D3DFMT_D24X8:
      g = {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, false, {}};
      break;
    case D3DFMT_D16:
      g = {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, false, {}};
      break;
    default:  // A8R3G3B2, DXT1, DXT2: OpenGL 3.3 has no such format; uploaded converted
      g.converted = true;
      break;
  }
  return g;
}

GLenum GlCompare(std::uint32_t f) {
  switch (f) {
    case D3DCMP_NEVER:
      return GL_NEVER;
    case D3DCMP_LESS:
      return GL_LESS;
    case D3DCMP_EQUAL:
      return GL_EQUAL;
    case D3DCMP_LESSEQUAL:
      return GL_LEQUAL;
    case D3DCMP_GREATER:
      return GL_GREATER;
    case D3DCMP_NOTEQUAL:
      return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL:
      return GL_GEQUAL;
    default:
      return GL_ALWAYS;
  }
}

GLenum GlBlend(std::uint32_t b) {
  switch (b) {
    case D3DBLEND_ZERO:
      return GL_ZERO;
    case D3DBLEND_ONE:
      return GL_ONE;
    case D3DBLEND_SRCCOLOR:
      return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
      return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
      return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
      return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
      return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
      return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
      return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
      return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT:
      return GL_SRC_ALPHA_SATURATE;
    default:
      return GL_ONE;
  }
}

GLenum GlStencilOp(std::uint32_t op) {
  switch (op) {
    case D3DSTENCILOP_ZERO:
      return GL_ZERO;
    case D3DSTENCILOP_REPLACE:
      return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT:
      return GL_INCR;
    case D3DSTENCILOP_DECRSAT:
      return GL_DECR;
    case D3DSTENCILOP_INVERT:
      return GL_INVERT;
    case D3DSTENCILOP_INCR:
      return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR:
      return GL_DECR_WRAP;
    default:
      return GL_KEEP;
  }
}

GLenum GlPrimitive(PrimitiveType t) {
  switch (t) {
    case D3DPT_POINTLIST:
      return GL_POINTS;
    case D3DPT_LINELIST:
      return GL_LINES;
    case D3DPT_LINESTRIP:
      return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP:
      return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN:
      return GL_TRIANGLE_FAN;
    default:
      return GL_TRIANGLES;
  }
}

GLint GlWrap(std::uint32_t a) {
  switch (a) {
    case D3DTADDRESS_MIRROR:
      return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
      return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER:
      return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE:
      return GL_CLAMP_TO_EDGE;
    default:
      return GL_REPEAT;
  }
}

void Colour4(D3DCOLOR c, float out[4]) {
  out[0] = ((c >> 16) & 255) / 255.0f;
  out[1] = ((c >> 8) & 255) / 255.0f;
  out[2] = (c & 255) / 255.0f;
  out[3] = (c >> 24) / 255.0f;
}

// Direct3D row-vector product of two 4 x 4 matrices (a first, then b).
void Mul(const D3DMATRIX& a, const D3DMATRIX& b, float out[16]) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      out[i * 4 + j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
}

// The normal matrix of a row-vector transform: the inverse transposed of its 3 x 3 part.
void NormalMatrix(const float m[16], float out[9]) {
  const float a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
  const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  const float det = a * A + b * B + c * C;
  if (std::fabs(det) < 1e-20f) {
    for (int k = 0; k < 9; ++k) out[k] = (k % 4 == 0) ? 1.0f : 0.0f;
    return;
  }
  const float inv = 1.0f / det;
  // inverse = adj / det; its transpose, in row order.
  out[0] = A * inv, out[1] = B * inv, out[2] = C * inv;
  out[3] = -(b * i - c * h) * inv, out[4] = (a * i - c * g) * inv, out[5] = -(a * h - b * g) * inv;
  out[6] = (b * f - c * e) * inv, out[7] = -(a * f - c * d) * inv, out[8] = (a * e - b * d) * inv;
}

void TransformPoint(const D3DVECTOR& p, const D3DMATRIX& m, float out[3]) {
  for (int j = 0; j < 3; ++j) out[j] = p.x * m.m[0][j] + p.y * m.m[1][j] + p.z * m.m[2][j] + m.m[3][j];
}

void TransformDir(const D3DVECTOR& p, const D3DMATRIX& m, float out[3]) {
  for (int j = 0; j < 3; ++j) out[j] = p.x * m.m[0][j] + p.y * m.m[1][j] + p.z * m.m[2][j];
  const float len = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
  if (len > 0)
    for (int j = 0; j < 3; ++j) out[j] /= len;
}

const char* kPresentVs =
    "#version 330 core\n"
    "out vec2 uv;\n"
    "void main() {\n"
    "  vec2 p = vec2((gl_VertexID & 1) * 4 - 1, (gl_VertexID & 2) * 2 - 1);\n"
    "  uv = vec2((p.x + 1.0) * 0.5, (1.0 - p.y) * 0.5);\n"
    "  gl_Position = vec4(p, 0.0, 1.0);\n"
    "}\n";
const char* kPresentFs =
    "#version 330 core\n"
    "in vec2 uv;\n"
    "uniform sampler2D picture;\n"
    "uniform sampler2D ramp;\n"
    "out vec4 colour;\n"
    "void main() {\n"
    "  vec3 c = texture(picture, uv).rgb;\n"
    "  colour = vec4(texture(ramp, vec2(c.r * 255.0 / 256.0 + 0.5 / 256.0, 0.5)).r,\n"
    "                texture(ramp, vec2(c.g * 255.0 / 256.0 + 0.5 / 256.0, 0.5)).g,\n"
    "                texture(ramp, vec2(c.b * 255.0 / 256.0 + 0.5 / 256.0, 0.5)).b, 1.0);\n"
    "}\n";

GLuint TextureName(const CoreSurface* s) {
  if (!s) return 0;
  if (s->kind == CoreSurface::Kind::TextureLevel) {
    auto* g = static_cast<GlTexture*>(s->texture->gpu.get());
    return g ? g->name : 0;
  }
  auto* g = dynamic_cast<GlTexture*>(s->gpu.get());
  return g ? g->name : 0;
}

}  // namespace

bool GlDevice::SamplerKey::operator==(const SamplerKey& o) const {
  return minFilter == o.minFilter && magFilter == o.magFilter && wrapS == o.wrapS && wrapT == o.wrapT &&
         anisotropy == o.anisotropy && lodBias == o.lodBias && minLod == o.minLod && border == o.border &&
         compare == o.compare;
}

// ---------------------------------------------------------------- creation

HRESULT CreateGlDevice(const D3DPRESENT_PARAMETERS& params, const D3DCAPS8& caps, const D3DDISPLAYMODE& mode,
                       Device** out) {
  *out = nullptr;
  auto* d = new GlDevice();
  HRESULT hr = d->Init(params, caps, mode);
  if (Failed(hr)) {
    d->Release();
    return hr;
  }
  *out = d;
  return D3D_OK;
}

HRESULT GlDevice::Init(const D3DPRESENT_PARAMETERS& params, const D3DCAPS8& capsIn, const D3DDISPLAYMODE& mode) {
  window_ = params.hDeviceWindow;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    LogD3D(5, "CreateDevice: no OpenGL 3.3 core context: %s", SDL_GetError());
    return D3DERR_NOTAVAILABLE;
  }
  SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
  if (epoxy_gl_version() < 33) {
    LogD3D(5, "CreateDevice: OpenGL %d.%d is too old", epoxy_gl_version() / 10, epoxy_gl_version() % 10);
    return D3DERR_NOTAVAILABLE;
  }
  LogD3D(3, "OpenGL device: %s, %s", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
         reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  SDL_GL_SetSwapInterval(params.FullScreen_PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
  hasAnisotropy_ = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                   epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
  hasNvxMemoryInfo_ = epoxy_has_gl_extension("GL_NVX_gpu_memory_info");
  hasAtiMemoryInfo_ = epoxy_has_gl_extension("GL_ATI_meminfo");
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenSamplers(kMaxTextureStages, samplers_);
  for (int i = 0; i < kMaxTextureStages; ++i) glBindSampler(i, samplers_[i]);
  glEnable(GL_PROGRAM_POINT_SIZE);
  // Sprite coordinate t = 0 at the lowest row, which is the top of our targets.
  glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_LOWER_LEFT);
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);  // flat shading takes the first vertex
  // Targets are stored top row first, which mirrors every triangle: Direct3D's
  // clockwise front faces arrive counter-clockwise.
  glFrontFace(GL_CCW);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGenBuffers(1, &streamVbo_);
  glGenBuffers(1, &streamIbo_);
  streamVboSize_ = 4u << 20;
  streamIboSize_ = 1u << 20;
  glBindBuffer(GL_ARRAY_BUFFER, streamVbo_);
  glBufferData(GL_ARRAY_BUFFER, streamVboSize_, nullptr, GL_STREAM_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, streamIbo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, streamIboSize_, nullptr, GL_STREAM_DRAW);

  D3DCAPS8 caps = capsIn;
  GLint maxTex = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTex);
  caps.MaxTextureWidth = caps.MaxTextureHeight = std::min<std::uint32_t>(caps.MaxTextureWidth, maxTex);
  if (!hasAnisotropy_) caps.MaxAnisotropy = 1;

  presentProgram_ = CompileProgram(kPresentVs, kPresentFs);
  glGenTextures(1, &gammaTex_);
  glBindTexture(GL_TEXTURE_2D, gammaTex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glBindTexture(GL_TEXTURE_2D, 0);

  HRESULT hr = InitCore(params, caps, mode);
  if (Failed(hr)) return hr;
  hr = BackendResize();
  if (Failed(hr)) return hr;
  BackendGamma();
  for (std::uint64_t& s : serial_) s = 1;
  return D3D_OK;
}

GlDevice::~GlDevice() {
  if (!context_) return;
  SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
  ShutdownCore();
  programs_.clear();
  for (auto& [k, fbo] : fbos_) glDeleteFramebuffers(1, &fbo);
  fbos_.clear();
  if (vao_) glDeleteVertexArrays(1, &vao_);
  glDeleteSamplers(kMaxTextureStages, samplers_);
  if (streamVbo_) glDeleteBuffers(1, &streamVbo_);
  if (streamIbo_) glDeleteBuffers(1, &streamIbo_);
  if (presentProgram_) glDeleteProgram(presentProgram_);
  if (gammaTex_) glDeleteTextures(1, &gammaTex_);
  SDL_GL_MakeCurrent(window_, nullptr);
  SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
}

std::uint32_t GlDevice::GetAvailableTextureMem() {
  GLint kb[4] = {};
  if (hasNvxMemoryInfo_) {
    glGetIntegerv(GL_GPU_MEMORY_INFO_CURRENT_AVAILABLE_VIDMEM_NVX, kb);
  } else if (hasAtiMemoryInfo_) {
    glGetIntegerv(GL_TEXTURE_FREE_MEMORY_ATI, kb);  // total free, largest block, auxiliary free, largest
  } else {
    return DeviceCore::GetAvailableTextureMem();
  }
  if (kb[0] <= 0) return DeviceCore::GetAvailableTextureMem();
  // The answer is a 32-bit count of bytes, in whole megabytes.
  const std::uint64_t bytes = std::min<std::uint64_t>(std::uint64_t(kb[0]) * 1024u, 0xFFF00000u);
  return static_cast<std::uint32_t>(bytes & ~((1ull << 20) - 1));
}

// ---------------------------------------------------------------- resources

namespace {
std::unique_ptr<GlTexture> MakeTexture(Format f, std::uint32_t w, std::uint32_t h, std::uint32_t levels) {
  auto t = std::make_unique<GlTexture>();
  const GlFormat g = GlFormatFor(f);
  t->internalFormat = g.internal;
  t->format = g.converted ? GL_BGRA : g.format;
  t->type = g.converted ? GL_UNSIGNED_BYTE : g.type;
  t->converted = g.converted;
  glGenTextures(1, &t->name);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, t->name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels) - 1);
  if (!IsDepthFormat(f)) glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, g.swizzle);
  for (std::uint32_t i = 0; i < levels; ++i) {
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), static_cast<GLint>(t->internalFormat), static_cast<GLsizei>(w),
                 static_cast<GLsizei>(h), 0, t->format, t->type, nullptr);
    w = std::max(1u, w / 2);
    h = std::max(1u, h / 2);
  }
  return t;
}
}  // namespace

HRESULT GlDevice::BackendCreateTexture(CoreTexture& t) {
  while (glGetError() != GL_NO_ERROR) {
  }
  auto g = MakeTexture(t.format, t.width, t.height, static_cast<std::uint32_t>(t.levels.size()));
  boundTex_[0] = g->name;
  const GLenum err = glGetError();
  t.gpu = std::move(g);
  if (err != GL_NO_ERROR) {
    LogD3D(5, "CreateTexture: OpenGL error %#x for %ux%u %s", err, t.width, t.height, FormatName(t.format));
    return err == GL_OUT_OF_MEMORY ? D3DERR_OUTOFVIDEOMEMORY : D3DERR_INVALIDCALL;
  }
  if (t.lockable) {
    // The CPU copy starts cleared; give the GPU the same picture.
    for (std::uint32_t i = 0; i < t.levels.size(); ++i)
      t.MarkDirty(
          i, RECT{0, 0, static_cast<std::int32_t>(t.levels[i].width), static_cast<std::int32_t>(t.levels[i].height)});
  }
  return D3D_OK;
}

HRESULT GlDevice::BackendCreateSurface(CoreSurface& s) {
  while (glGetError() != GL_NO_ERROR) {
  }
  if (s.IsDepth()) {
    auto rb = std::make_unique<GlRenderbuffer>();
    glGenRenderbuffers(1, &rb->name);
    glBindRenderbuffer(GL_RENDERBUFFER, rb->name);
    glRenderbufferStorage(GL_RENDERBUFFER, GlFormatFor(s.format).internal, static_cast<GLsizei>(s.width),
                          static_cast<GLsizei>(s.height));
    s.gpu = std::move(rb);
  } else {
    auto t = MakeTexture(s.format, s.width, s.height, 1);
    boundTex_[0] = t->name;
    s.gpu = std::move(t);
  }
  const GLenum err = glGetError();
  if (err != GL_NO_ERROR) {
    LogD3D(5, "surface %ux%u %s: OpenGL error %#x", s.width, s.height, FormatName(s.format), err);
    return err == GL_OUT_OF_MEMORY ? D3DERR_OUTOFVIDEOMEMORY : D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}

void GlDevice::BackendResourceGone(CoreResource& r) {
  // Framebuffers that use the resource go with it.
  auto uses = [&](const CoreSurface* s) {
    if (!s) return false;
    if (s == &r) return true;
    return s->kind == CoreSurface::Kind::TextureLevel && static_cast<CoreResource*>(s->texture) == &r;
  };
  for (auto it = fbos_.begin(); it != fbos_.end();) {
    if (uses(it->first.first) || uses(it->first.second)) {
      if (boundFbo_ == it->second) boundFbo_ = ~0u;
      glDeleteFramebuffers(1, &it->second);
      it = fbos_.erase(it);
    } else {
      ++it;
    }
  }
  if (auto* g = dynamic_cast<GlTexture*>(r.gpu.get()))
    for (GLuint& b : boundTex_)
      if (b == g->name) b = 0;
  r.gpu.reset();
}

HRESULT GlDevice::BackendResize() {
  CoreSurface* bb = BackBufferSurface();
  // Mouse positions are given in back-buffer pixels.
  if (window_ == plat::window::GetSdlWindow())
    plat::window::SetBackBufferSize(static_cast<int>(bb->width), static_cast<int>(bb->height));
  for (auto it = fbos_.begin(); it != fbos_.end();) {
    const CoreSurface* c = it->first.first;
    const CoreSurface* d = it->first.second;
    if (c == bb || (d && d->kind == CoreSurface::Kind::AutoDepth)) {
      glDeleteFramebuffers(1, &it->second);
      it = fbos_.erase(it);
    } else {
      ++it;
    }
  }
  boundFbo_ = ~0u;
  HRESULT hr = BackendCreateSurface(*bb);
  if (Failed(hr)) return hr;
  if (CoreSurface* d = AutoDepthSurface()) {
    hr = BackendCreateSurface(*d);
    if (Failed(hr)) return hr;
  }
  fixed_.valid = false;
  return D3D_OK;
}

void GlDevice::UploadRect(CoreTexture& t, std::uint32_t level, const RECT& r) {
  auto* g = static_cast<GlTexture*>(t.gpu.get());
  const CoreTexture::Level& l = t.levels[level];
  const std::uint32_t w = r.right - r.left, h = r.bottom - r.top;
  if (g->converted) {
    const FormatInfo fi = GetFormatInfo(t.format);
    const std::uint32_t row = fi.compressed ? r.top / 4 : r.top;
    const std::uint32_t col = fi.compressed ? (r.left / 4) * fi.bytes : r.left * fi.bytes;
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(w) * h * 4);
    ConvertToBgra8(t.format, l.data.data() + row * l.pitch + col, l.pitch, w, h, bgra.data(), w * 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), r.left, r.top, static_cast<GLsizei>(w),
                    static_cast<GLsizei>(h), GL_BGRA, GL_UNSIGNED_BYTE, bgra.data());
  } else {
    const std::uint32_t bpp = GetFormatInfo(t.format).bytes;
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(l.pitch / bpp));
    glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), r.left, r.top, static_cast<GLsizei>(w),
                    static_cast<GLsizei>(h), g->format, g->type, l.data.data() + r.top * l.pitch + r.left * bpp);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  }
  ++MutableStats().textureUploads;
}

void GlDevice::UploadTexture(CoreTexture& t) {
  std::vector<std::pair<std::uint32_t, RECT>> rects;
  TakeDirtyRects(t, &rects);
  if (rects.empty() || !t.gpu || !t.lockable) return;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, static_cast<GlTexture*>(t.gpu.get())->name);
  boundTex_[0] = static_cast<GlTexture*>(t.gpu.get())->name;
  for (auto& [level, r] : rects) UploadRect(t, level, r);
}

GLuint GlDevice::BufferFor(CoreBuffer& b, GLenum target) {
  auto* g = static_cast<GlBuffer*>(b.gpu.get());
  if (!g) {
    auto nb = std::make_unique<GlBuffer>();
    glGenBuffers(1, &nb->name);
    glBindBuffer(target, nb->name);
    nb->size = static_cast<std::uint32_t>(b.data.size());
    glBufferData(target, nb->size, b.data.data(), (b.usage & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    g = nb.get();
    b.gpu = std::move(nb);
    b.dirtyBegin = b.dirtyEnd = 0;
    b.dirtyDiscard = false;
    return g->name;
  }
  glBindBuffer(target, g->name);
  if (b.dirtyEnd > b.dirtyBegin) {
    // A discarding lock replaces the buffer: give OpenGL fresh storage so the
    // copy does not wait for draws still reading the old one.
    if (b.dirtyDiscard) glBufferData(target, g->size, nullptr, GL_DYNAMIC_DRAW);
    glBufferSubData(target, b.dirtyBegin, b.dirtyEnd - b.dirtyBegin, b.data.data() + b.dirtyBegin);
  }
  b.dirtyBegin = b.dirtyEnd = 0;
  b.dirtyDiscard = false;
  return g->name;
}

// ---------------------------------------------------------------- targets

GLuint GlDevice::FramebufferFor(CoreSurface* colour, CoreSurface* depth) {
  auto key = std::make_pair(static_cast<const CoreSurface*>(colour), static_cast<const CoreSurface*>(depth));
  auto it = fbos_.find(key);
  if (it != fbos_.end()) return it->second;
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  if (colour) {
    const GLint level = colour->kind == CoreSurface::Kind::TextureLevel ? static_cast<GLint>(colour->level) : 0;
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, TextureName(colour), level);
  }
  if (depth) {
    const GLenum attach = depth->format == D3DFMT_D24S8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
    if (depth->kind == CoreSurface::Kind::TextureLevel) {
      glFramebufferTexture2D(GL_FRAMEBUFFER, attach, GL_TEXTURE_2D, TextureName(depth), 0);
    } else if (auto* rb = dynamic_cast<GlRenderbuffer*>(depth->gpu.get())) {
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, attach, GL_RENDERBUFFER, rb->name);
    }
  }
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  boundFbo_ = fbo;
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    LogD3D(5, "render target cannot be drawn to (framebuffer status %#x)", status);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    boundFbo_ = 0;
    return 0;
  }
  fbos_[key] = fbo;
  return fbo;
}

void GlDevice::BindTarget() {
  GLuint fbo = FramebufferFor(CurrentTarget(), CurrentDepth());
  if (fbo != boundFbo_) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    boundFbo_ = fbo;
  }
}

// ---------------------------------------------------------------- clear

void GlDevice::BackendClear(std::uint32_t count, const D3DRECT* rects, std::uint32_t flags, D3DCOLOR colour, float z,
                            std::uint32_t stencil) {
  BindTarget();
  if (!boundFbo_) return;
  const D3DVIEWPORT8& vp = State().viewport;
  GLbitfield bits = 0;
  if (flags & D3DCLEAR_TARGET) {
    float c[4];
    Colour4(colour, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & D3DCLEAR_ZBUFFER) {
    glClearDepth(z);
    glDepthMask(GL_TRUE);
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  if ((flags & D3DCLEAR_STENCIL) && CurrentDepth() && CurrentDepth()->format == D3DFMT_D24S8) {
    glClearStencil(static_cast<GLint>(stencil & 255));
    glStencilMask(0xFF);
    bits |= GL_STENCIL_BUFFER_BIT;
  }
  glEnable(GL_SCISSOR_TEST);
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
    if (x2 <= x1 || y2 <= y1) continue;
    glScissor(static_cast<GLint>(x1), static_cast<GLint>(y1), static_cast<GLsizei>(x2 - x1),
              static_cast<GLsizei>(y2 - y1));
    glClear(bits);
  }
  glDisable(GL_SCISSOR_TEST);
  fixed_.valid = false;  // the masks changed
}

// ---------------------------------------------------------------- fixed state

void GlDevice::ApplyFixedState(PrimitiveType) {
  const std::uint32_t* rs = State().rs;
  FixedState f;
  f.valid = true;
  f.blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
  f.blendSrc = GlBlend(rs[D3DRS_SRCBLEND]);
  f.blendDst = GlBlend(rs[D3DRS_DESTBLEND]);
  if (rs[D3DRS_SRCBLEND] == 12) f.blendSrc = GL_SRC_ALPHA, f.blendDst = GL_ONE_MINUS_SRC_ALPHA;  // both-source-alpha
  if (rs[D3DRS_SRCBLEND] == 13) f.blendSrc = GL_ONE_MINUS_SRC_ALPHA, f.blendDst = GL_SRC_ALPHA;  // and inverted
  switch (rs[D3DRS_BLENDOP]) {
    case D3DBLENDOP_SUBTRACT:
      f.blendEq = GL_FUNC_SUBTRACT;
      break;
    case D3DBLENDOP_REVSUBTRACT:
      f.blendEq = GL_FUNC_REVERSE_SUBTRACT;
      break;
    case D3DBLENDOP_MIN:
      f.blendEq = GL_MIN;
      break;
    case D3DBLENDOP_MAX:
      f.blendEq = GL_MAX;
      break;
    default:
      f.blendEq = GL_FUNC_ADD;
      break;
  }
  const CoreSurface* depth = CurrentDepth();
  f.depthTest = depth && rs[D3DRS_ZENABLE] != D3DZB_FALSE;
  f.depthFunc = GlCompare(rs[D3DRS_ZFUNC]);
  f.depthMask = rs[D3DRS_ZWRITEENABLE] != 0;
  switch (rs[D3DRS_CULLMODE]) {
    case D3DCULL_CW:
      f.cull = GL_FRONT;
      break;
    case D3DCULL_CCW:
      f.cull = GL_BACK;
      break;
    default:
      f.cull = 0;
      break;
  }
  f.polygonMode = rs[D3DRS_FILLMODE] == D3DFILL_POINT       ? GL_POINT
                  : rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                                            : GL_FILL;
  const float bias = static_cast<float>(std::min<std::uint32_t>(rs[D3DRS_ZBIAS], 16));
  f.offsetFactor = -bias;
  f.offsetUnits = -2.0f * bias;
  f.stencil = depth && depth->format == D3DFMT_D24S8 && rs[D3DRS_STENCILENABLE] != 0;
  f.stencilFunc = GlCompare(rs[D3DRS_STENCILFUNC]);
  f.stencilRef = static_cast<GLint>(rs[D3DRS_STENCILREF] & 255);
  f.stencilMask = rs[D3DRS_STENCILMASK];
  f.stencilWriteMask = rs[D3DRS_STENCILWRITEMASK];
  f.sFail = GlStencilOp(rs[D3DRS_STENCILFAIL]);
  f.sZFail = GlStencilOp(rs[D3DRS_STENCILZFAIL]);
  f.sPass = GlStencilOp(rs[D3DRS_STENCILPASS]);
  f.colourMask = rs[D3DRS_COLORWRITEENABLE] & 15;
  f.clipMask = rs[D3DRS_CLIPPLANEENABLE] & ((1u << kMaxClipPlanes) - 1);
  const D3DVIEWPORT8& vp = State().viewport;
  f.vp[0] = static_cast<GLint>(vp.X);
  f.vp[1] = static_cast<GLint>(vp.Y);
  f.vp[2] = static_cast<GLint>(vp.Width);
  f.vp[3] = static_cast<GLint>(vp.Height);
  f.depthRange[0] = vp.MinZ;
  f.depthRange[1] = vp.MaxZ;

  const bool all = !fixed_.valid;
  FixedState& o = fixed_;
  if (all || f.blend != o.blend) f.blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
  if (all || f.blendSrc != o.blendSrc || f.blendDst != o.blendDst) glBlendFunc(f.blendSrc, f.blendDst);
  if (all || f.blendEq != o.blendEq) glBlendEquation(f.blendEq);
  if (all || f.depthTest != o.depthTest) f.depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
  if (all || f.depthFunc != o.depthFunc) glDepthFunc(f.depthFunc);
  if (all || f.depthMask != o.depthMask) glDepthMask(f.depthMask ? GL_TRUE : GL_FALSE);
  if (all || f.cull != o.cull) {
    if (f.cull) {
      glEnable(GL_CULL_FACE);
      glCullFace(static_cast<GLenum>(f.cull));
    } else {
      glDisable(GL_CULL_FACE);
    }
  }
  if (all || f.polygonMode != o.polygonMode) glPolygonMode(GL_FRONT_AND_BACK, f.polygonMode);
  if (all || f.offsetFactor != o.offsetFactor || f.offsetUnits != o.offsetUnits) {
    const bool on = f.offsetUnits != 0.0f;
    for (GLenum cap : {GL_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_LINE, GL_POLYGON_OFFSET_POINT})
      on ? glEnable(cap) : glDisable(cap);
    glPolygonOffset(f.offsetFactor, f.offsetUnits);
  }
  if (all || f.stencil != o.stencil) f.stencil ? glEnable(GL_STENCIL_TEST) : glDisable(GL_STENCIL_TEST);
  if (all || f.stencilFunc != o.stencilFunc || f.stencilRef != o.stencilRef || f.stencilMask != o.stencilMask)
    glStencilFunc(f.stencilFunc, f.stencilRef, f.stencilMask);
  if (all || f.sFail != o.sFail || f.sZFail != o.sZFail || f.sPass != o.sPass) glStencilOp(f.sFail, f.sZFail, f.sPass);
  if (all || f.stencilWriteMask != o.stencilWriteMask) glStencilMask(f.stencilWriteMask);
  if (all || f.colourMask != o.colourMask)
    glColorMask((f.colourMask & 1) != 0, (f.colourMask & 2) != 0, (f.colourMask & 4) != 0, (f.colourMask & 8) != 0);
  if (all || f.clipMask != o.clipMask)
    for (int i = 0; i < kMaxClipPlanes; ++i)
      (f.clipMask & (1u << i)) ? glEnable(GL_CLIP_DISTANCE0 + i) : glDisable(GL_CLIP_DISTANCE0 + i);
  if (all || std::memcmp(f.vp, o.vp, sizeof f.vp) != 0) glViewport(f.vp[0], f.vp[1], f.vp[2], f.vp[3]);
  if (all || f.depthRange[0] != o.depthRange[0] || f.depthRange[1] != o.depthRange[1])
    glDepthRange(f.depthRange[0], f.depthRange[1]);
  fixed_ = f;
}

void GlDevice::ApplyTextures() {
  const DeviceState& st = State();
  // Uploads bind on unit 0, so all of them go before the stages are bound.
  for (CoreTexture* t : st.textures)
    if (t && t->gpu && t->anyDirty) UploadTexture(*t);
  for (int i = 0; i < kMaxTextureStages; ++i) {
    CoreTexture* t = st.textures[i];
    const GLuint name = t && t->gpu ? static_cast<GlTexture*>(t->gpu.get())->name : 0;
    if (boundTex_[i] != name) {
      glActiveTexture(GL_TEXTURE0 + i);
      glBindTexture(GL_TEXTURE_2D, name);
      boundTex_[i] = name;
    }
    if (!t) continue;
    const std::uint32_t* ts = st.tss[i];
    SamplerKey k;
    const std::uint32_t minF = ts[D3DTSS_MINFILTER], magF = ts[D3DTSS_MAGFILTER], mipF = ts[D3DTSS_MIPFILTER];
    const bool minLinear = minF >= D3DTEXF_LINEAR;
    if (mipF == D3DTEXF_NONE || t->levels.size() == 1)
      k.minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
    else if (mipF == D3DTEXF_POINT)
      k.minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else
      k.minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    k.magFilter = magF >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST;
    k.wrapS = GlWrap(ts[D3DTSS_ADDRESSU]);
    k.wrapT = GlWrap(ts[D3DTSS_ADDRESSV]);
    k.anisotropy = (minF == D3DTEXF_ANISOTROPIC || magF == D3DTEXF_ANISOTROPIC) && hasAnisotropy_
                       ? static_cast<float>(std::clamp<std::uint32_t>(ts[D3DTSS_MAXANISOTROPY], 1, 16))
                       : 1.0f;
    k.lodBias = BitsFloat(ts[D3DTSS_MIPMAPLODBIAS]);
    if (!std::isfinite(k.lodBias)) k.lodBias = 0;
    k.minLod = static_cast<float>(std::min<std::uint32_t>(ts[D3DTSS_MAXMIPLEVEL], 16));
    k.border = ts[D3DTSS_BORDERCOLOR];
    k.compare = t->IsDepth();
    if (k == samplerKeys_[i]) continue;
    const GLuint s = samplers_[i];
    glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, k.minFilter);
    glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, k.magFilter);
    glSamplerParameteri(s, GL_TEXTURE_WRAP_S, k.wrapS);
    glSamplerParameteri(s, GL_TEXTURE_WRAP_T, k.wrapT);
    if (hasAnisotropy_) glSamplerParameterf(s, 0x84FE /* max anisotropy */, k.anisotropy);
    glSamplerParameterf(s, GL_TEXTURE_LOD_BIAS, k.lodBias);
    glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, k.minLod);
    float border[4];
    Colour4(k.border, border);
    glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, border);
    glSamplerParameteri(s, GL_TEXTURE_COMPARE_MODE, k.compare ? GL_COMPARE_REF_TO_TEXTURE : GL_NONE);
    glSamplerParameteri(s, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    samplerKeys_[i] = k;
  }
}

// ---------------------------------------------------------------- programs

void GlDevice::BuildKey(ProgramKey* k, PrimitiveType type) {
  std::memset(k, 0, sizeof *k);
  const DeviceState& st = State();
  const std::uint32_t* rs = st.rs;
  const bool custom = (st.vertexShader & 1) != 0;
  const std::uint32_t fvf = custom ? 0 : st.vertexShader;
  k->vertexProgram = custom ? st.vertexShader : 0;
  k->pixelProgram = st.pixelShader;
  k->flat = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
  k->clipMask = static_cast<std::uint8_t>(rs[D3DRS_CLIPPLANEENABLE] & ((1u << kMaxClipPlanes) - 1));
  k->pointSprite = rs[D3DRS_POINTSPRITEENABLE] && type == D3DPT_POINTLIST;
  if (rs[D3DRS_ALPHATESTENABLE] && rs[D3DRS_ALPHAFUNC] != D3DCMP_ALWAYS)
    k->alphaFunc = static_cast<std::uint8_t>(std::clamp<std::uint32_t>(rs[D3DRS_ALPHAFUNC], 1, 8));
  const bool fog =
      rs[D3DRS_FOGENABLE] && (rs[D3DRS_FOGVERTEXMODE] != D3DFOG_NONE || rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE);
  k->specularEnable = rs[D3DRS_SPECULARENABLE] != 0;
  if (custom) {
    k->fog = fog;
  } else {
    k->rhw = (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
    k->hasNormal = (fvf & D3DFVF_NORMAL) != 0;
    k->hasDiffuse = (fvf & D3DFVF_DIFFUSE) != 0;
    k->hasSpecular = (fvf & D3DFVF_SPECULAR) != 0;
    k->hasPsize = (fvf & D3DFVF_PSIZE) != 0;
    k->texSets = static_cast<std::uint8_t>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    if (!k->rhw) {
      k->fog = fog;
      if (fog)
        k->fogMode = static_cast<std::uint8_t>(std::min<std::uint32_t>(
            rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? rs[D3DRS_FOGTABLEMODE] : rs[D3DRS_FOGVERTEXMODE], D3DFOG_LINEAR));
      k->rangeFog = fog && rs[D3DRS_RANGEFOGENABLE] != 0;
      k->pointScale = rs[D3DRS_POINTSCALEENABLE] != 0;
      k->lighting = rs[D3DRS_LIGHTING] != 0;
      if (k->lighting) {
        for (int i = 0; i < kMaxLights; ++i)
          k->lightTypes[i] = st.lightEnabled[i] ? static_cast<std::uint8_t>(st.lights[i].Type) : 0;
        const bool cv = rs[D3DRS_COLORVERTEX] != 0;
        auto src = [&](std::uint32_t s) -> std::uint8_t {
          if (!cv) return 0;
          if (s == D3DMCS_COLOR1 && k->hasDiffuse) return 1;
          if (s == D3DMCS_COLOR2 && k->hasSpecular) return 2;
          return 0;
        };
        k->diffuseSrc = src(rs[D3DRS_DIFFUSEMATERIALSOURCE]);
        k->ambientSrc = src(rs[D3DRS_AMBIENTMATERIALSOURCE]);
        k->specularSrc = src(rs[D3DRS_SPECULARMATERIALSOURCE]);
        k->emissiveSrc = src(rs[D3DRS_EMISSIVEMATERIALSOURCE]);
        k->localViewer = rs[D3DRS_LOCALVIEWER] != 0;
        k->normalize = rs[D3DRS_NORMALIZENORMALS] != 0;
      }
    }
  }
  int stages = 0;
  if (!k->pixelProgram)
    while (stages < kMaxTextureStages && st.tss[stages][D3DTSS_COLOROP] != D3DTOP_DISABLE) ++stages;
  k->numStages = static_cast<std::uint8_t>(stages);
  for (int i = 0; i < kMaxTextureStages; ++i) {
    if (!k->pixelProgram && i >= stages) break;
    StageKey& s = k->stages[i];
    const std::uint32_t* ts = st.tss[i];
    if (const CoreTexture* t = st.textures[i]) s.texKind = t->IsDepth() ? (t->format == D3DFMT_D16 ? 3 : 2) : 1;
    const std::uint32_t tci = ts[D3DTSS_TEXCOORDINDEX];
    const std::uint32_t ttf = ts[D3DTSS_TEXTURETRANSFORMFLAGS];
    s.ttfCount = static_cast<std::uint8_t>(std::min<std::uint32_t>(ttf & 0xFF, 4));
    s.projected = (ttf & D3DTTFF_PROJECTED) != 0;
    if (!custom) {
      const std::uint32_t gen = tci >> 16;
      const std::uint32_t set = std::min<std::uint32_t>(tci & 0xFFFF, 7);
      s.coordSource = static_cast<std::uint8_t>(gen ? 7 + std::min<std::uint32_t>(gen, 3) : set);
      s.coordDims = static_cast<std::uint8_t>(set < k->texSets && set < 4 ? FvfTexCoordSize(fvf, set) : 4);
    }
    if (!k->pixelProgram) {
      s.colorOp = static_cast<std::uint8_t>(ts[D3DTSS_COLOROP]);
      s.colorArg0 = static_cast<std::uint8_t>(ts[D3DTSS_COLORARG0]);
      s.colorArg1 = static_cast<std::uint8_t>(ts[D3DTSS_COLORARG1]);
      s.colorArg2 = static_cast<std::uint8_t>(ts[D3DTSS_COLORARG2]);
      s.alphaOp = static_cast<std::uint8_t>(ts[D3DTSS_ALPHAOP]);
      s.alphaArg0 = static_cast<std::uint8_t>(ts[D3DTSS_ALPHAARG0]);
      s.alphaArg1 = static_cast<std::uint8_t>(ts[D3DTSS_ALPHAARG1]);
      s.alphaArg2 = static_cast<std::uint8_t>(ts[D3DTSS_ALPHAARG2]);
      s.resultTemp = ts[D3DTSS_RESULTARG] == D3DTA_TEMP;
    }
  }
}

bool GlDevice::ChooseProgram(PrimitiveType type) {
  ProgramKey k;
  BuildKey(&k, type);
  DeviceStats& stats = MutableStats();
  ++stats.programLookups;
  if (current_ && ProgramKeyEq()(k, currentKey_)) {
    ++stats.programHits;
    return current_->program != 0;
  }
  auto it = programs_.find(k);
  if (it != programs_.end()) {
    ++stats.programHits;
  } else {
    auto p = std::make_unique<GlProgram>();
    const VertexShaderProgram* vs = k.vertexProgram ? FindVertexShader(k.vertexProgram) : nullptr;
    const PixelShaderProgram* ps = k.pixelProgram ? FindPixelShader(k.pixelProgram) : nullptr;
    p->program = CompileProgram(BuildVertexShader(k, vs), BuildFragmentShader(k, ps));
    ++stats.programsBuilt;
    if (p->program) {
      const GLuint g = p->program;
      glUseProgram(g);
      auto loc = [&](const char* n) { return glGetUniformLocation(g, n); };
      p->worldView = loc("uWorldView");
      p->proj = loc("uProj");
      p->world = loc("uWorld");
      p->normalMat = loc("uNormalMat");
      p->texMat = loc("uTexMat");
      p->lightPos = loc("uLightPos");
      p->lightDir = loc("uLightDir");
      p->lightDiffuse = loc("uLightDiffuse");
      p->lightSpecular = loc("uLightSpecular");
      p->lightAmbient = loc("uLightAmbient");
      p->lightAtt = loc("uLightAtt");
      p->lightSpot = loc("uLightSpot");
      p->matDiffuse = loc("uMatDiffuse");
      p->matAmbient = loc("uMatAmbient");
      p->matSpecular = loc("uMatSpecular");
      p->matEmissive = loc("uMatEmissive");
      p->matPower = loc("uMatPower");
      p->globalAmbient = loc("uGlobalAmbient");
      p->fog = loc("uFog");
      p->viewport = loc("uViewport");
      p->depthRange = loc("uDepthRange");
      p->point = loc("uPoint");
      p->pointScale = loc("uPointScale");
      p->clipPlanes = loc("uClipPlanes");
      p->tfactor = loc("uTFactor");
      p->fogColour = loc("uFogColor");
      p->alphaRef = loc("uAlphaRef");
      p->vsConst = loc("sqVsConst");
      p->psConst = loc("sqPsConst");
      for (int i = 0; i < kMaxTextureStages; ++i) {
        const std::string n = "s" + std::to_string(i);
        GLint l = loc(n.c_str());
        if (l >= 0) glUniform1i(l, i);
      }
    }
    it = programs_.emplace(k, std::move(p)).first;
  }
  current_ = it->second.get();
  currentKey_ = k;
  if (current_->program) glUseProgram(current_->program);
  return current_->program != 0;
}

void GlDevice::RefreshUniformData(std::uint64_t dirty) {
  const DeviceState& st = State();
  if (dirty & (kDirtyWorld | kDirtyView | kDirtyProjection)) {
    Mul(st.transforms[D3DTS_WORLD], st.transforms[D3DTS_VIEW], worldView_);
    std::memcpy(proj_, &st.transforms[D3DTS_PROJECTION], 64);
    std::memcpy(world_, &st.transforms[D3DTS_WORLD], 64);
    NormalMatrix(worldView_, normalMat_);
    ++serial_[kUTransform];
  }
  if (dirty & kDirtyTextureTransforms) {
    for (int i = 0; i < kMaxTextureStages; ++i) std::memcpy(texMat_[i], &st.transforms[D3DTS_TEXTURE0 + i], 64);
    ++serial_[kUTexMat];
  }
  if (dirty & (kDirtyLights | kDirtyView)) {
    const D3DMATRIX& view = st.transforms[D3DTS_VIEW];
    for (int i = 0; i < kMaxLights; ++i) {
      const D3DLIGHT8& l = st.lights[i];
      TransformPoint(l.Position, view, lightPos_[i]);
      lightPos_[i][3] = 1;
      TransformDir(l.Direction, view, lightDir_[i]);
      lightDir_[i][3] = 0;
      std::memcpy(lightDiffuse_[i], &l.Diffuse, 16);
      std::memcpy(lightSpecular_[i], &l.Specular, 16);
      std::memcpy(lightAmbient_[i], &l.Ambient, 16);
      lightAtt_[i][0] = l.Attenuation0;
      lightAtt_[i][1] = l.Attenuation1;
      lightAtt_[i][2] = l.Attenuation2;
      lightAtt_[i][3] = l.Range;
      lightSpot_[i][0] = std::cos(l.Theta * 0.5f);
      lightSpot_[i][1] = std::cos(l.Phi * 0.5f);
      lightSpot_[i][2] = l.Falloff;
      lightSpot_[i][3] = 0;
    }
    ++serial_[kULights];
  }
  if (dirty & kDirtyMaterial) ++serial_[kUMaterial];
  if (dirty & (kDirtyRenderStates | kDirtyViewport | kDirtyRenderTarget)) {
    const std::uint32_t* rs = st.rs;
    const float start = BitsFloat(rs[D3DRS_FOGSTART]), end = BitsFloat(rs[D3DRS_FOGEND]);
    fog_[0] = start;
    fog_[1] = end;
    fog_[2] = BitsFloat(rs[D3DRS_FOGDENSITY]);
    fog_[3] = end != start ? 1.0f / (end - start) : 0.0f;
    Colour4(rs[D3DRS_FOGCOLOR], fogColour_);
    Colour4(rs[D3DRS_TEXTUREFACTOR], tfactor_);
    Colour4(rs[D3DRS_AMBIENT], ambient_);
    alphaRef_ = static_cast<float>(rs[D3DRS_ALPHAREF] & 255);
    point_[0] = BitsFloat(rs[D3DRS_POINTSIZE]);
    point_[1] = BitsFloat(rs[D3DRS_POINTSIZE_MIN]);
    point_[2] = BitsFloat(rs[D3DRS_POINTSIZE_MAX]);
    point_[3] = static_cast<float>(st.viewport.Height);
    pointScale_[0] = BitsFloat(rs[D3DRS_POINTSCALE_A]);
    pointScale_[1] = BitsFloat(rs[D3DRS_POINTSCALE_B]);
    pointScale_[2] = BitsFloat(rs[D3DRS_POINTSCALE_C]);
    pointScale_[3] = 0;
    ++serial_[kUStates];
  }
  if (dirty & (kDirtyViewport | kDirtyRenderTarget)) {
    viewportU_[0] = static_cast<float>(st.viewport.X);
    viewportU_[1] = static_cast<float>(st.viewport.Y);
    viewportU_[2] = static_cast<float>(st.viewport.Width);
    viewportU_[3] = static_cast<float>(st.viewport.Height);
    depthRange_[0] = st.viewport.MinZ;
    depthRange_[1] = st.viewport.MaxZ;
    ++serial_[kUViewport];
  }
  if (dirty & kDirtyClipPlanes) {
    std::memcpy(clip_, st.clipPlanes, sizeof clip_);
    ++serial_[kUClip];
  }
  if (dirty & kDirtyVsConst) ++serial_[kUVsConst];
  if (dirty & kDirtyPsConst) ++serial_[kUPsConst];
}

void GlDevice::UploadUniforms(GlProgram& p) {
  const DeviceState& st = State();
  if (p.uploaded[kUTransform] != serial_[kUTransform]) {
    if (p.worldView >= 0) glUniformMatrix4fv(p.worldView, 1, GL_FALSE, worldView_);
    if (p.proj >= 0) glUniformMatrix4fv(p.proj, 1, GL_FALSE, proj_);
    if (p.world >= 0) glUniformMatrix4fv(p.world, 1, GL_FALSE, world_);
    if (p.normalMat >= 0) glUniformMatrix3fv(p.normalMat, 1, GL_FALSE, normalMat_);
    p.uploaded[kUTransform] = serial_[kUTransform];
  }
  if (p.uploaded[kUTexMat] != serial_[kUTexMat]) {
    if (p.texMat >= 0) glUniformMatrix4fv(p.texMat, kMaxTextureStages, GL_FALSE, &texMat_[0][0]);
    p.uploaded[kUTexMat] = serial_[kUTexMat];
  }
  if (p.uploaded[kULights] != serial_[kULights]) {
    if (p.lightPos >= 0) glUniform4fv(p.lightPos, kMaxLights, &lightPos_[0][0]);
    if (p.lightDir >= 0) glUniform4fv(p.lightDir, kMaxLights, &lightDir_[0][0]);
    if (p.lightDiffuse >= 0) glUniform4fv(p.lightDiffuse, kMaxLights, &lightDiffuse_[0][0]);
    if (p.lightSpecular >= 0) glUniform4fv(p.lightSpecular, kMaxLights, &lightSpecular_[0][0]);
    if (p.lightAmbient >= 0) glUniform4fv(p.lightAmbient, kMaxLights, &lightAmbient_[0][0]);
    if (p.lightAtt >= 0) glUniform4fv(p.lightAtt, kMaxLights, &lightAtt_[0][0]);
    if (p.lightSpot >= 0) glUniform4fv(p.lightSpot, kMaxLights, &lightSpot_[0][0]);
    p.uploaded[kULights] = serial_[kULights];
  }
  if (p.uploaded[kUMaterial] != serial_[kUMaterial]) {
    const D3DMATERIAL8& m = st.material;
    if (p.matDiffuse >= 0) glUniform4fv(p.matDiffuse, 1, &m.Diffuse.r);
    if (p.matAmbient >= 0) glUniform4fv(p.matAmbient, 1, &m.Ambient.r);
    if (p.matSpecular >= 0) glUniform4fv(p.matSpecular, 1, &m.Specular.r);
    if (p.matEmissive >= 0) glUniform4fv(p.matEmissive, 1, &m.Emissive.r);
    if (p.matPower >= 0) glUniform1f(p.matPower, m.Power);
    p.uploaded[kUMaterial] = serial_[kUMaterial];
  }
  if (p.uploaded[kUStates] != serial_[kUStates]) {
    if (p.fog >= 0) glUniform4fv(p.fog, 1, fog_);
    if (p.fogColour >= 0) glUniform4fv(p.fogColour, 1, fogColour_);
    if (p.tfactor >= 0) glUniform4fv(p.tfactor, 1, tfactor_);
    if (p.globalAmbient >= 0) glUniform4fv(p.globalAmbient, 1, ambient_);
    if (p.alphaRef >= 0) glUniform1f(p.alphaRef, alphaRef_);
    if (p.point >= 0) glUniform4fv(p.point, 1, point_);
    if (p.pointScale >= 0) glUniform4fv(p.pointScale, 1, pointScale_);
    p.uploaded[kUStates] = serial_[kUStates];
  }
  if (p.uploaded[kUViewport] != serial_[kUViewport]) {
    if (p.viewport >= 0) glUniform4fv(p.viewport, 1, viewportU_);
    if (p.depthRange >= 0) glUniform2fv(p.depthRange, 1, depthRange_);
    p.uploaded[kUViewport] = serial_[kUViewport];
  }
  if (p.uploaded[kUClip] != serial_[kUClip]) {
    if (p.clipPlanes >= 0) glUniform4fv(p.clipPlanes, kMaxClipPlanes, &clip_[0][0]);
    p.uploaded[kUClip] = serial_[kUClip];
  }
  if (p.uploaded[kUVsConst] != serial_[kUVsConst]) {
    if (p.vsConst >= 0) glUniform4fv(p.vsConst, kMaxVertexShaderConstants, &st.vsConst[0][0]);
    p.uploaded[kUVsConst] = serial_[kUVsConst];
  }
  if (p.uploaded[kUPsConst] != serial_[kUPsConst]) {
    if (p.psConst >= 0) glUniform4fv(p.psConst, kMaxPixelShaderConstants, &st.psConst[0][0]);
    p.uploaded[kUPsConst] = serial_[kUPsConst];
  }
}

// ---------------------------------------------------------------- drawing

std::uintptr_t GlDevice::StreamWrite(GLuint* buffer, GLenum target, std::uint32_t* cursor, std::uint32_t* capacity,
                                     const void* data, std::uint32_t bytes) {
  glBindBuffer(target, *buffer);
  std::uint32_t at = (*cursor + 15u) & ~15u;
  if (static_cast<std::uint64_t>(at) + bytes > *capacity) {
    if (bytes > *capacity) *capacity = std::max(bytes, *capacity * 2);
    glBufferData(target, *capacity, nullptr, GL_STREAM_DRAW);  // fresh storage, no wait for earlier draws
    at = 0;
  }
  // Written without waiting: earlier draws only read the space before the cursor.
  void* p = glMapBufferRange(target, at, bytes, GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
  if (p) {
    std::memcpy(p, data, bytes);
    glUnmapBuffer(target);
  } else {
    glBufferSubData(target, at, bytes, data);
  }
  *cursor = at + bytes;
  return at;
}

void GlDevice::SetupAttributes(const DrawCall& call, GLuint userBuffer, std::uintptr_t userOffset) {
  const VertexLayout& l = *call.layout;
  std::uint32_t used = 0;
  for (int i = 0; i < l.count; ++i) {
    const VertexElement& e = l.elements[i];
    GLuint buffer;
    std::uintptr_t base;
    GLsizei stride;
    if (call.user) {
      buffer = userBuffer;
      base = userOffset;
      stride = static_cast<GLsizei>(call.userStride);
    } else {
      const StreamSource& s = State().streams[e.stream];
      buffer = static_cast<GlBuffer*>(s.buffer->gpu.get())->name;
      base = 0;
      stride = static_cast<GLsizei>(s.stride);
    }
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const void* ptr = reinterpret_cast<const void*>(base + e.offset);
    switch (e.type) {
      case D3DVSDT_FLOAT1:
      case D3DVSDT_FLOAT2:
      case D3DVSDT_FLOAT3:
      case D3DVSDT_FLOAT4:
        glVertexAttribPointer(e.location, static_cast<GLint>(e.type - D3DVSDT_FLOAT1 + 1), GL_FLOAT, GL_FALSE, stride,
                              ptr);
        break;
      case D3DVSDT_D3DCOLOR:
        glVertexAttribPointer(e.location, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, ptr);
        break;
      case D3DVSDT_UBYTE4:
        glVertexAttribPointer(e.location, 4, GL_UNSIGNED_BYTE, GL_FALSE, stride, ptr);
        break;
      case D3DVSDT_SHORT2:
        glVertexAttribPointer(e.location, 2, GL_SHORT, GL_FALSE, stride, ptr);
        break;
      case D3DVSDT_SHORT4:
        glVertexAttribPointer(e.location, 4, GL_SHORT, GL_FALSE, stride, ptr);
        break;
    }
    used |= 1u << e.location;
  }
  for (GLuint loc = 0; loc < 16; ++loc) {
    const bool on = (used >> loc) & 1;
    const bool was = (enabledAttribs_ >> loc) & 1;
    if (on && !was) glEnableVertexAttribArray(loc);
    if (!on && was) {
      glDisableVertexAttribArray(loc);
      glVertexAttrib4f(loc, 0.0f, 0.0f, 0.0f, 1.0f);
    }
  }
  enabledAttribs_ = used;
}

void GlDevice::BackendDraw(const DrawCall& call) {
  const std::uint64_t keyBits =
      kDirtyRenderStates | kDirtyStageStates | kDirtyTextures | kDirtyVertexShader | kDirtyPixelShader | kDirtyLights;
  const std::uint64_t dirty = TakeDirty();
  RefreshUniformData(dirty);
  keyDirty_ |= (dirty & keyBits) != 0;
  BindTarget();
  if (!boundFbo_) return;
  // Buffers first (BufferFor binds them), then textures, fixed state and program.
  if (!call.user) {
    for (int s = 0; s < kMaxStreams; ++s)
      if (call.layout->streamMask & (1u << s)) BufferFor(*State().streams[s].buffer, GL_ARRAY_BUFFER);
  }
  ApplyTextures();
  ApplyFixedState(call.type);
  const bool points = call.type == D3DPT_POINTLIST;
  if (keyDirty_ || points != currentPoints_ || !current_) {
    currentPoints_ = points;
    keyDirty_ = false;
    if (!ChooseProgram(call.type)) {
      current_ = nullptr;
      return;
    }
  } else if (!current_->program) {
    return;
  }
  UploadUniforms(*current_);
  const GLenum mode = GlPrimitive(call.type);
  const GLsizei count = static_cast<GLsizei>(call.elementCount);
  if (call.user) {
    const std::uintptr_t vOffset = StreamWrite(&streamVbo_, GL_ARRAY_BUFFER, &streamVboCursor_, &streamVboSize_,
                                               call.userVertices, call.userVertexBytes);
    SetupAttributes(call, streamVbo_, vOffset);
    if (call.indexed) {
      const std::uint32_t isz = call.userIndexFormat == D3DFMT_INDEX32 ? 4 : 2;
      const std::uintptr_t iOffset = StreamWrite(&streamIbo_, GL_ELEMENT_ARRAY_BUFFER, &streamIboCursor_,
                                                 &streamIboSize_, call.userIndices, call.elementCount * isz);
      glDrawElements(mode, count, isz == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                     reinterpret_cast<const void*>(iOffset));
    } else {
      glDrawArrays(mode, 0, count);
    }
    return;
  }
  SetupAttributes(call, 0, 0);
  if (call.indexed) {
    CoreIndexBuffer* ib = State().indices;
    BufferFor(*ib, GL_ELEMENT_ARRAY_BUFFER);
    const std::uint32_t isz = ib->IndexSize();
    glDrawElementsBaseVertex(mode, count, isz == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(static_cast<std::uintptr_t>(call.startIndex) * isz),
                             static_cast<GLint>(call.baseVertex));
  } else {
    glDrawArrays(mode, static_cast<GLint>(call.startVertex), count);
  }
}

// ---------------------------------------------------------------- present, gamma, read-back

void GlDevice::BackendGamma() {
  const D3DGAMMARAMP& g = Gamma();
  hardwareGamma_ = window_ && SDL_SetWindowGammaRamp(window_, g.red, g.green, g.blue) == 0;
  gammaDirty_ = true;
}

void GlDevice::PresentQuad(const RECT& dst, int drawableH) {
  if (gammaDirty_) {
    const D3DGAMMARAMP& g = Gamma();
    std::uint8_t lut[256 * 4];
    for (int i = 0; i < 256; ++i) {
      lut[i * 4 + 0] = static_cast<std::uint8_t>(g.red[i] >> 8);
      lut[i * 4 + 1] = static_cast<std::uint8_t>(g.green[i] >> 8);
      lut[i * 4 + 2] = static_cast<std::uint8_t>(g.blue[i] >> 8);
      lut[i * 4 + 3] = 255;
    }
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, gammaTex_);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 1, GL_RGBA, GL_UNSIGNED_BYTE, lut);
    gammaDirty_ = false;
  }
  glUseProgram(presentProgram_);
  glUniform1i(glGetUniformLocation(presentProgram_, "picture"), 0);
  glUniform1i(glGetUniformLocation(presentProgram_, "ramp"), 1);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, TextureName(BackBufferSurface()));
  glBindSampler(0, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, gammaTex_);
  glBindSampler(1, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_STENCIL_TEST);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glViewport(dst.left, drawableH - dst.bottom, dst.right - dst.left, dst.bottom - dst.top);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindSampler(0, samplers_[0]);
  glBindSampler(1, samplers_[1]);
  boundTex_[0] = boundTex_[1] = ~0u;
  current_ = nullptr;
}

HRESULT GlDevice::BackendPresent() {
  CoreSurface* bb = BackBufferSurface();
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(window_, &dw, &dh);
  if (dw <= 0 || dh <= 0) {
    dw = static_cast<int>(bb->width);
    dh = static_cast<int>(bb->height);
  }
  // The back buffer keeps its aspect inside the window, centred, with bars;
  // in the game's window exactly where the window layer maps the mouse.
  const double scale = std::min(static_cast<double>(dw) / bb->width, static_cast<double>(dh) / bb->height);
  int w = std::max(1, static_cast<int>(bb->width * scale + 0.5));
  int h = std::max(1, static_cast<int>(bb->height * scale + 0.5));
  RECT dst{(dw - w) / 2, (dh - h) / 2, (dw - w) / 2 + w, (dh - h) / 2 + h};
  if (window_ == plat::window::GetSdlWindow()) {
    const plat::window::PixelRect r = plat::window::GetPresentRect();
    if (r.width > 0 && r.height > 0) {
      dst = RECT{r.x, r.y, r.x + r.width, r.y + r.height};
      w = r.width;
      h = r.height;
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  if (!hardwareGamma_ && !GammaIsIdentity()) {
    PresentQuad(dst, dh);
  } else {
    const GLuint src = FramebufferFor(bb, nullptr);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, src);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Row 0 of the back buffer is the top: it goes to the window's top.
    glBlitFramebuffer(0, 0, static_cast<GLint>(bb->width), static_cast<GLint>(bb->height), dst.left, dh - dst.top,
                      dst.right, dh - dst.bottom, GL_COLOR_BUFFER_BIT,
                      (w == static_cast<int>(bb->width) && h == static_cast<int>(bb->height)) ? GL_NEAREST : GL_LINEAR);
  }
  SDL_GL_SwapWindow(window_);
  boundFbo_ = ~0u;
  fixed_.valid = false;
  return D3D_OK;
}

bool GlDevice::BackendReadSurface(CoreSurface& s, const RECT& r, std::uint8_t* out, std::uint32_t pitch) {
  if (s.IsDepth()) return false;
  const GLuint fbo = FramebufferFor(&s, nullptr);
  if (!fbo) return false;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(pitch / 4));
  glReadPixels(r.left, r.top, r.right - r.left, r.bottom - r.top, GL_BGRA, GL_UNSIGNED_BYTE, out);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  boundFbo_ = ~0u;
  return true;
}

bool GlDevice::BackendWriteSurface(CoreSurface& s, const RECT& r, const std::uint8_t* bgra, std::uint32_t pitch) {
  const GLuint name = TextureName(&s);
  if (!name || s.IsDepth()) return false;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, name);
  boundTex_[0] = name;
  glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pitch / 4));
  glTexSubImage2D(GL_TEXTURE_2D, s.kind == CoreSurface::Kind::TextureLevel ? static_cast<GLint>(s.level) : 0, r.left,
                  r.top, r.right - r.left, r.bottom - r.top, GL_BGRA, GL_UNSIGNED_BYTE, bgra);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  return true;
}

// ---------------------------------------------------------------- the game's programs

HRESULT GlDevice::BackendCreateVertexShader(VertexShaderProgram& p) {
  ProgramKey k;
  std::memset(&k, 0, sizeof k);
  k.vertexProgram = 1;
  std::string log;
  if (!CheckShaderCompiles(GL_VERTEX_SHADER, BuildVertexShader(k, &p), &log)) {
    LogD3D(5, "CreateVertexShader: %s", log.c_str());
    return D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}

HRESULT GlDevice::BackendCreatePixelShader(PixelShaderProgram& p) {
  ProgramKey k;
  std::memset(&k, 0, sizeof k);
  for (StageKey& s : k.stages) s.texKind = 1;
  std::string log;
  if (!CheckShaderCompiles(GL_FRAGMENT_SHADER, BuildFragmentShader(k, &p), &log)) {
    LogD3D(5, "CreatePixelShader: %s", log.c_str());
    return D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}

}  // namespace plat::d3d
