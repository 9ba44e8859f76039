/*
 * Carries out the device's drawing, clearing, presenting and read-back in OpenGL 3.3, from the
 * state kept by the device core. Init makes the context and the shared objects first, then starts
 * the core, then creates the back buffer. A draw binds the target, brings buffers and textures up
 * to date, picks a program and issues the call. The members boundFbo_, boundTex_, fixed_ and
 * current_ mirror what OpenGL has set, so code that changes OpenGL directly must correct or
 * invalidate them; ~0u stands for an unknown binding. Pictures are stored top row first, and only
 * presenting turns them over.
 */
#include "platform/d3d/GlDevice.h"

#include <SDL.h>

#include "platform/window/Window.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace plat::d3d {

// ---------------------------------------------------------------- GPU objects

GlTexture::~GlTexture() {
  // Deleting needs the context to be current, so GPU objects have to go before GlDevice's
  // destructor deletes the context. A name of 0 means nothing was created.
  if (name) glDeleteTextures(1, &name);
}
GlRenderbuffer::~GlRenderbuffer() {
  if (name) glDeleteRenderbuffers(1, &name);
}
GlBuffer::~GlBuffer() {
  if (name) glDeleteBuffers(1, &name);
}

namespace {

// internal is how OpenGL stores the picture; format and type describe the bytes handed over. When
// converted is set, the pixels pass through ConvertToBgra8 first. swizzle says what a shader reads
// as red, green, blue and alpha.
struct GlFormat {
  GLenum internal, format, type;
  bool converted;
  GLint swizzle[4];
};

GlFormat GlFormatFor(Format f) {
  const GLint rgba[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
  // The starting value suits D3DFMT_A8R8G8B8, whose bytes in memory are B, G, R, A. It also serves
  // the converted formats, which are uploaded in that same order.
  GlFormat g{GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false, {rgba[0], rgba[1], rgba[2], rgba[3]}};
  switch (f) {
    case D3DFMT_A8R8G8B8:
      break;
    case D3DFMT_X8R8G8B8:
      // The X byte is stored in alpha as it comes, so sampling must read 1 in its place or the
      // picture could turn out transparent.
      g.swizzle[3] = GL_ONE;
      break;
    case D3DFMT_R5G6B5:
      g = {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false, {rgba[0], rgba[1], rgba[2], GL_ONE}};
      break;
    case D3DFMT_A1R5G5B5:
    case D3DFMT_X1R5G5B5:
      // The REV type with BGRA order puts alpha in the top bit and blue in the lowest five, just
      // as the Direct3D texel has them, so no conversion is needed.
      g = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false, {rgba[0], rgba[1], rgba[2], rgba[3]}};
      if (f == D3DFMT_X1R5G5B5) g.swizzle[3] = GL_ONE;
      break;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
      g = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false, {rgba[0], rgba[1], rgba[2], rgba[3]}};
      if (f == D3DFMT_X4R4G4B4) g.swizzle[3] = GL_ONE;
      break;
    case D3DFMT_A8:
      // The single channel is stored as red and read back as alpha, with colour 0, in agreement
      // with DecodeTexel.
      g = {GL_R8, GL_RED, GL_UNSIGNED_BYTE, false, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}};
      break;
    case D3DFMT_PLANAR420:
      // The program converts the planes to colour (texture kind 4).
      g = {GL_R8, GL_RED, GL_UNSIGNED_BYTE, false, {GL_RED, GL_RED, GL_RED, GL_ONE}};
      break;
    case D3DFMT_D24S8:
      // Depth formats leave the swizzle empty; MakeTexture does not apply it to them.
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

// Draws one triangle without any vertex buffer: vertices 0, 1 and 2 land on (-1, -1), (3, -1) and
// (-1, 3), which covers the whole viewport. The v coordinate is 0 at the top, because the back
// buffer's first row is its top row.
const char* kPresentVs =
    "#version 330 core\n"
    "out vec2 uv;\n"
    "void main() {\n"
    "  vec2 p = vec2((gl_VertexID & 1) * 4 - 1, (gl_VertexID & 2) * 2 - 1);\n"
    "  uv = vec2((p.x + 1.0) * 0.5, (1.0 - p.y) * 0.5);\n"
    "  gl_Position = vec4(p, 0.0, 1.0);\n"
    "}\n";
// Passes each colour channel through the 256-entry ramp. The scaling hits entry centres: 0 maps to
// 0.5 / 256 and 1 maps to 255.5 / 256.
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

// A texture level has no object of its own and answers with its texture's name. Other surfaces own
// theirs; the dynamic_cast gives 0 for a depth surface held in a renderbuffer.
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

// ---------------------------------------------------------------- creation

HRESULT CreateGlDevice(const D3DPRESENT_PARAMETERS& params, const D3DCAPS8& caps, const D3DDISPLAYMODE& mode,
                       Device** out) {
  *out = nullptr;
  auto* d = new GlDevice();
  HRESULT hr = d->Init(params, caps, mode);
  if (Failed(hr)) {
    // Init may have stopped at an early step. The destructor returns at once without a context and
    // tests names such as vao_ before it deletes them.
    d->Release();
    return hr;
  }
  *out = d;
  return D3D_OK;
}

HRESULT GlDevice::Init(const D3DPRESENT_PARAMETERS& params, const D3DCAPS8& capsIn, const D3DDISPLAYMODE& mode) {
  window_ = params.hDeviceWindow;
  // These attributes only affect contexts created afterwards, so they must come before
  // SDL_GL_CreateContext.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    LogD3D(5, "CreateDevice: no OpenGL 3.3 core context: %s", SDL_GetError());
    return D3DERR_NOTAVAILABLE;
  }
  SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
  plat::window::KeepSystemLibrariesMapped();
  // The version is 10 * major + minor, so 33 means 3.3. Asking for it needs a current context.
  if (epoxy_gl_version() < 33) {
    LogD3D(5, "CreateDevice: OpenGL %d.%d is too old", epoxy_gl_version() / 10, epoxy_gl_version() % 10);
    return D3DERR_NOTAVAILABLE;
  }
  LogD3D(3, "OpenGL device: %s, %s", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
         reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  // Vsync where the driver offers it; where it does not, Present paces frames
  // to the display itself (see PaceFrame).
  wantVsync_ = params.FullScreen_PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE;
  // A driver may accept the interval and still not apply it, so vsync counts as on only when the
  // value read back is not 0.
  vsync_ = wantVsync_ && SDL_GL_SetSwapInterval(1) == 0 && SDL_GL_GetSwapInterval() != 0;
  if (!wantVsync_) SDL_GL_SetSwapInterval(0);
  if (wantVsync_ && !vsync_) LogD3D(3, "No vsync from the driver: frames are paced to the display rate");
  hasAnisotropy_ = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                   epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
  hasNvxMemoryInfo_ = epoxy_has_gl_extension("GL_NVX_gpu_memory_info");
  hasAtiMemoryInfo_ = epoxy_has_gl_extension("GL_ATI_meminfo");
  // A core profile cannot draw without a vertex array object. It must be bound before the index
  // buffer below, because that binding is stored in it.
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  // Sampler objects override the filter and wrap settings of the texture on their unit. They stay
  // bound one per stage; PresentQuad takes the first two off for its own pass and puts them back.
  glGenSamplers(kMaxTextureStages, samplers_);
  for (int i = 0; i < kMaxTextureStages; ++i) glBindSampler(i, samplers_[i]);
  glEnable(GL_PROGRAM_POINT_SIZE);
  // Sprite coordinate t = 0 at the lowest row, which is the top of our targets.
  glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_LOWER_LEFT);
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);  // flat shading takes the first vertex
  // Targets are stored top row first, which mirrors every triangle: Direct3D's
  // clockwise front faces arrive counter-clockwise.
  glFrontFace(GL_CCW);
  // Rows are packed without padding. With OpenGL's default of 4, a D3DFMT_A8 row of 5 pixels would
  // be read as 8 bytes and the picture would shear.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGenBuffers(1, &streamVbo_);
  glGenBuffers(1, &streamIbo_);
  // Starting sizes of 4 MiB for vertices and 1 MiB for indices; StreamWrite enlarges a buffer when
  // one write does not fit.
  streamVboSize_ = 4u << 20;
  streamIboSize_ = 1u << 20;
  glBindBuffer(GL_ARRAY_BUFFER, streamVbo_);
  glBufferData(GL_ARRAY_BUFFER, streamVboSize_, nullptr, GL_STREAM_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, streamIbo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, streamIboSize_, nullptr, GL_STREAM_DRAW);

  // The core gets a copy of the capabilities, lowered to what this driver can do, so the copy must
  // be finished before InitCore.
  D3DCAPS8 caps = capsIn;
  GLint maxTex = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTex);
  caps.MaxTextureWidth = caps.MaxTextureHeight = std::min<std::uint32_t>(caps.MaxTextureWidth, maxTex);
  if (!hasAnisotropy_) caps.MaxAnisotropy = 1;

  presentProgram_ = CompileProgram(kPresentVs, kPresentFs);
  glGenTextures(1, &gammaTex_);
  glBindTexture(GL_TEXTURE_2D, gammaTex_);
  // Only reserves the 256 x 1 ramp; PresentQuad fills it when gammaDirty_ is set.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // The default filter expects mipmaps, and a texture without them would be incomplete; limiting
  // it to level 0 makes it complete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glBindTexture(GL_TEXTURE_2D, 0);

  HRESULT hr = InitCore(params, caps, mode);
  if (Failed(hr)) return hr;
  // Comes after InitCore, since it needs the core's back buffer surface to give it storage.
  hr = BackendResize();
  if (Failed(hr)) return hr;
  BackendGamma();
  for (std::uint64_t& s : serial_) s = 1;
  return D3D_OK;
}

GlDevice::~GlDevice() {
  if (!context_) return;
  // Another context may be current by now, and the deletions below must reach this one. Everything
  // that owns OpenGL objects goes first, the core's resources among them, and the context goes
  // last.
  SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
  plat::window::KeepSystemLibrariesMapped();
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
  // Both extensions report in kilobytes with the free amount first, so kb[0] serves for either.
  // With no extension, or a reading of 0 or less, the core's own figure is returned and
  // memoryMeasured_ stays false.
  GLint kb[4] = {};
  memoryMeasured_ = false;
  if (hasNvxMemoryInfo_) {
    glGetIntegerv(GL_GPU_MEMORY_INFO_CURRENT_AVAILABLE_VIDMEM_NVX, kb);
  } else if (hasAtiMemoryInfo_) {
    glGetIntegerv(GL_TEXTURE_FREE_MEMORY_ATI, kb);  // total free, largest block, auxiliary free, largest
  } else {
    return DeviceCore::GetAvailableTextureMem();
  }
  if (kb[0] <= 0) return DeviceCore::GetAvailableTextureMem();
  memoryMeasured_ = true;
  // The answer is a 32-bit count of bytes, in whole megabytes.
  const std::uint64_t bytes = std::min<std::uint64_t>(std::uint64_t(kb[0]) * 1024u, 0xFFF00000u);
  // Clears the low 20 bits to round down to a whole megabyte. A card with 8 GiB free has been
  // limited to 0xFFF00000 above, 4095 MiB, since the full count would not fit in 32 bits.
  return static_cast<std::uint32_t>(bytes & ~((1ull << 20) - 1));
}

// ---------------------------------------------------------------- resources

namespace {
// Allocates every level without contents. The new texture stays bound to unit 0, so callers must
// record it in boundTex_[0].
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
  // Tells OpenGL how many levels exist. A chain shorter than the full one would otherwise make the
  // texture incomplete under mipmap filters.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels) - 1);
  if (!IsDepthFormat(f)) glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, g.swizzle);
  for (std::uint32_t i = 0; i < levels; ++i) {
    // A planar picture's chroma rows lie below its luma rows.
    const std::uint32_t rows = GetFormatInfo(f).planar ? RowCount(f, h) : h;
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), static_cast<GLint>(t->internalFormat), static_cast<GLsizei>(w),
                 static_cast<GLsizei>(rows), 0, t->format, t->type, nullptr);
    // Sides halve down to 1 and stay there: 16 x 4 is followed by 8 x 2, 4 x 1 and 2 x 1.
    w = std::max(1u, w / 2);
    h = std::max(1u, h / 2);
  }
  return t;
}
}  // namespace

HRESULT GlDevice::BackendCreateTexture(CoreTexture& t) {
  // Clears errors left by earlier calls, so that the check further down reports only this
  // creation.
  while (glGetError() != GL_NO_ERROR) {
  }
  auto g = MakeTexture(t.format, t.width, t.height, static_cast<std::uint32_t>(t.levels.size()));
  boundTex_[0] = g->name;
  const GLenum err = glGetError();
  // Handed over before the error is examined, so a failed texture still has an owner that deletes
  // its name.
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
    // Depth surfaces are renderbuffers, which can be attached to a framebuffer but not sampled;
    // for them TextureName gives 0.
    auto rb = std::make_unique<GlRenderbuffer>();
    glGenRenderbuffers(1, &rb->name);
    glBindRenderbuffer(GL_RENDERBUFFER, rb->name);
    glRenderbufferStorage(GL_RENDERBUFFER, GlFormatFor(s.format).internal, static_cast<GLsizei>(s.width),
                          static_cast<GLsizei>(s.height));
    s.gpu = std::move(rb);
  } else {
    auto t = MakeTexture(s.format, s.width, s.height, 1);
    boundTex_[0] = t->name;
    // Assigning deletes any object the surface had before. BackendResize relies on this when it
    // calls again for the same surface.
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
    // The keys of fbos_ are plain pointers. An entry left behind could be found again by a new
    // surface at the same address and would draw into a deleted attachment.
    if (s == &r) return true;
    return s->kind == CoreSurface::Kind::TextureLevel && static_cast<CoreResource*>(s->texture) == &r;
  };
  for (auto it = fbos_.begin(); it != fbos_.end();) {
    if (uses(it->first.first) || uses(it->first.second)) {
      // OpenGL may hand out a deleted name again, so a remembered copy could match a different
      // framebuffer and BindTarget would skip a bind it needs.
      if (boundFbo_ == it->second) boundFbo_ = ~0u;
      glDeleteFramebuffers(1, &it->second);
      it = fbos_.erase(it);
    } else {
      ++it;
    }
  }
  // Deleting a texture unbinds it in the current context, and the cache follows with 0. The name
  // has to be read before the reset below destroys the object.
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
    // These surfaces keep their addresses but are about to get new GPU objects, so framebuffers
    // made for the old ones must not be found again.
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

// Expects the texture to be bound to the active unit, as UploadTexture arranges. Data goes out in
// one of three ways: whole planar pictures, converted pixels, or a rectangle taken straight from
// the CPU copy.
void GlDevice::UploadRect(CoreTexture& t, std::uint32_t level, const RECT& r) {
  auto* g = static_cast<GlTexture*>(t.gpu.get());
  const CoreTexture::Level& l = t.levels[level];
  const std::uint32_t w = r.right - r.left, h = r.bottom - r.top;
  // A planar pixel is one byte, so the pitch in bytes is also the row length in pixels that OpenGL
  // asks for.
  if (GetFormatInfo(t.format).planar) {
    // The chroma rows of any changed luma go too: the whole picture.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(l.pitch));
    glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, 0, static_cast<GLsizei>(l.width),
                    static_cast<GLsizei>(RowCount(t.format, l.height)), g->format, g->type, l.data.data());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  } else if (g->converted) {
    const FormatInfo fi = GetFormatInfo(t.format);
    // Compressed data is addressed by block, so left and top must be multiples of 4. For DXT1 a
    // corner at (8, 4) is block row 1, byte column 2 * 8 = 16.
    const std::uint32_t row = fi.compressed ? r.top / 4 : r.top;
    const std::uint32_t col = fi.compressed ? (r.left / 4) * fi.bytes : r.left * fi.bytes;
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(w) * h * 4);
    ConvertToBgra8(t.format, l.data.data() + row * l.pitch + col, l.pitch, w, h, bgra.data(), w * 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), r.left, r.top, static_cast<GLsizei>(w),
                    static_cast<GLsizei>(h), GL_BGRA, GL_UNSIGNED_BYTE, bgra.data());
  } else {
    const std::uint32_t bpp = GetFormatInfo(t.format).bytes;
    // The row length lets OpenGL step over the rest of each row when the rectangle is narrower
    // than the level. It counts pixels: a pitch of 128 bytes at 2 bytes each is 64.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(l.pitch / bpp));
    glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), r.left, r.top, static_cast<GLsizei>(w),
                    static_cast<GLsizei>(h), g->format, g->type, l.data.data() + r.top * l.pitch + r.left * bpp);
    // Uploads that do not set a row length, such as the gamma ramp's, count on tightly packed
    // rows, so it goes back to 0.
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

// Returns the name of the GPU copy, current with the CPU data and bound to target. The copy is
// made on first use, and later calls send only the bytes from dirtyBegin up to, but not including,
// dirtyEnd.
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
    // The whole buffer has just been sent, so changes noted before this point are already
    // included.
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
  // Framebuffers are kept per pair of colour and depth surface, and either may be null. A found
  // one is returned without being bound, while a new one is left bound and noted in boundFbo_, so
  // callers must bind or compare for themselves.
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
    // D3DFMT_D24S8 holds stencil as well and needs the combined attachment; attached as depth
    // alone, its stencil would be missing.
    const GLenum attach = depth->format == D3DFMT_D24S8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
    if (depth->kind == CoreSurface::Kind::TextureLevel) {
      glFramebufferTexture2D(GL_FRAMEBUFFER, attach, GL_TEXTURE_2D, TextureName(depth), 0);
    } else if (auto* rb = dynamic_cast<GlRenderbuffer*>(depth->gpu.get())) {
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, attach, GL_RENDERBUFFER, rb->name);
    }
  }
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  boundFbo_ = fbo;
  // A failed pair is not stored, so the next use tries again. With boundFbo_ at 0, BindTarget has
  // nothing to bind and its callers see the 0 and skip their work.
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
    // OpenGL applies the write masks to clears, while a Direct3D clear ignores the game's write
    // settings, so each mask is opened first.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & D3DCLEAR_ZBUFFER) {
    glClearDepth(z);
    glDepthMask(GL_TRUE);
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  // Depth formats other than D24S8 have no stencil bits here, and the request is dropped for them.
  if ((flags & D3DCLEAR_STENCIL) && CurrentDepth() && CurrentDepth()->format == D3DFMT_D24S8) {
    glClearStencil(static_cast<GLint>(stencil & 255));
    glStencilMask(0xFF);
    bits |= GL_STENCIL_BUFFER_BIT;
  }
  // glClear ignores the viewport but obeys the scissor, which is therefore used to confine the
  // clear.
  glEnable(GL_SCISSOR_TEST);
  // Without rectangles the loop runs once and clears the whole viewport.
  const std::uint32_t n = count ? count : 1;
  for (std::uint32_t i = 0; i < n; ++i) {
    // 64-bit sums keep X + Width from wrapping. Each rectangle is cut to the viewport: with the
    // viewport at 100 to 300, one from 250 to 400 clears 250 to 300, and one lying outside is
    // skipped.
    std::int64_t x1 = vp.X, y1 = vp.Y, x2 = static_cast<std::int64_t>(vp.X) + vp.Width,
                 y2 = static_cast<std::int64_t>(vp.Y) + vp.Height;
    if (count) {
      x1 = std::max<std::int64_t>(x1, rects[i].x1);
      y1 = std::max<std::int64_t>(y1, rects[i].y1);
      x2 = std::min<std::int64_t>(x2, rects[i].x2);
      y2 = std::min<std::int64_t>(y2, rects[i].y2);
    }
    if (x2 <= x1 || y2 <= y1) continue;
    // No vertical flip is needed, because row 0 of a target is its top row.
    glScissor(static_cast<GLint>(x1), static_cast<GLint>(y1), static_cast<GLsizei>(x2 - x1),
              static_cast<GLsizei>(y2 - y1));
    glClear(bits);
  }
  glDisable(GL_SCISSOR_TEST);
  fixed_.valid = false;  // the masks changed
}

// ---------------------------------------------------------------- drawing

std::uintptr_t GlDevice::StreamWrite(GLuint* buffer, GLenum target, std::uint32_t* cursor, std::uint32_t* capacity,
                                     const void* data, std::uint32_t bytes) {
  // Appends data to a streaming buffer and returns its byte offset there. The buffer stays bound,
  // and the offset becomes the base of the attributes or the index pointer.
  glBindBuffer(target, *buffer);
  // Rounds up to a multiple of 16, so a cursor at 37 writes at 48.
  std::uint32_t at = (*cursor + 15u) & ~15u;
  // Added in 64 bits so that a very large size cannot wrap and seem to fit. Only a write larger
  // than the entire buffer enlarges it: with 4 MiB, a 5 MiB write gives 8 MiB and a 10 MiB write
  // gives 10.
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
    // Mapping can fail; this slower path still delivers the data at the same offset.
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
    // Vertices passed in by the caller lie in one streamed block. Otherwise each element names its
    // stream, whose GPU buffer must exist already; BackendDraw sees to that through BufferFor.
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
    // glVertexAttribPointer records whichever buffer is bound at the time of the call, so the bind
    // has to come first for each element.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const void* ptr = reinterpret_cast<const void*>(base + e.offset);
    switch (e.type) {
      case D3DVSDT_FLOAT1:
      case D3DVSDT_FLOAT2:
      case D3DVSDT_FLOAT3:
      case D3DVSDT_FLOAT4:
        // Relies on the four float types having consecutive values: D3DVSDT_FLOAT3 gives 2 + 1 = 3
        // components.
        glVertexAttribPointer(e.location, static_cast<GLint>(e.type - D3DVSDT_FLOAT1 + 1), GL_FLOAT, GL_FALSE, stride,
                              ptr);
        break;
      case D3DVSDT_D3DCOLOR:
        // The stored order is B, G, R, A; GL_BGRA swaps it to red first, and the bytes are scaled
        // to 0..1.
        glVertexAttribPointer(e.location, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, ptr);
        break;
      case D3DVSDT_UBYTE4:
        // Not scaled, so the shader sees whole values from 0 to 255.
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
  // Only differences from the previous draw are switched: going from locations 0, 1, 2 to 0 and 2
  // disables just location 1.
  for (GLuint loc = 0; loc < 16; ++loc) {
    const bool on = (used >> loc) & 1;
    const bool was = (enabledAttribs_ >> loc) & 1;
    if (on && !was) glEnableVertexAttribArray(loc);
    if (!on && was) {
      glDisableVertexAttribArray(loc);
      // A location without an array reads a constant, which drawing with the array enabled may
      // have left undefined, so it is set to (0, 0, 0, 1) again.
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
  // Added to the old value rather than assigned: the dirty bits are already taken, and if this
  // draw ends early the next one must still choose a new program.
  keyDirty_ |= (dirty & keyBits) != 0;
  BindTarget();
  if (!boundFbo_) return;
  // Buffers first (BufferFor binds them), then textures, fixed state and program.
  if (!call.user) {
    // Brings up to date only the streams the layout reads, and creates the GPU buffers that
    // SetupAttributes looks up later.
    for (int s = 0; s < kMaxStreams; ++s)
      if (call.layout->streamMask & (1u << s)) BufferFor(*State().streams[s].buffer, GL_ARRAY_BUFFER);
  }
  ApplyTextures();
  ApplyFixedState(call.type);
  const bool points = call.type == D3DPT_POINTLIST;
  // Points are part of the choice, so changing between points and other primitives picks again
  // even when no state changed. A null current_, as PresentQuad leaves it, also forces a choice.
  if (keyDirty_ || points != currentPoints_ || !current_) {
    currentPoints_ = points;
    keyDirty_ = false;
    if (!ChooseProgram(call.type)) {
      // keyDirty_ is already cleared here, so the null pointer is what makes the next draw try
      // again.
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
      // Index size sets the number of bytes copied: 36 indices of 16 bits are 72 bytes.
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
    // Uploads pending index changes and leaves the buffer bound for the draw below.
    BufferFor(*ib, GL_ELEMENT_ARRAY_BUFFER);
    const std::uint32_t isz = ib->IndexSize();
    // OpenGL takes the start as a byte offset, so start index 100 with 16-bit indices becomes 200.
    // The base vertex is added to each index as it is read.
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
  // SDL returns 0 on success. If the window system refuses the ramp, BackendPresent applies it in
  // a shader instead, unless it is the identity.
  hardwareGamma_ = window_ && SDL_SetWindowGammaRamp(window_, g.red, g.green, g.blue) == 0;
  gammaDirty_ = true;
}

void GlDevice::PresentQuad(const RECT& dst, int drawableH) {
  // The ramp texture is refreshed here and not in BackendGamma, so it costs nothing while this
  // path is unused.
  if (gammaDirty_) {
    const D3DGAMMARAMP& g = Gamma();
    std::uint8_t lut[256 * 4];
    for (int i = 0; i < 256; ++i) {
      // Ramp entries have 16 bits and the texture 8, so the high byte is kept: 0xABCD becomes
      // 0xAB.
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
  // A bound sampler would override the texture's own filters, so it must go for the settings below
  // to count.
  glBindSampler(0, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, gammaTex_);
  glBindSampler(1, 0);
  // Each lookup should return one exact ramp entry, not a mix of neighbours.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_STENCIL_TEST);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  // OpenGL measures from the bottom of the window: with a height of 1080 and dst.bottom at 1050,
  // the viewport starts at 30.
  glViewport(dst.left, drawableH - dst.bottom, dst.right - dst.left, dst.bottom - dst.top);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  // Gives the first two stages their samplers back. The texture bindings and the program were
  // changed behind the caches, so those are marked unknown for the next draw.
  glBindSampler(0, samplers_[0]);
  glBindSampler(1, samplers_[1]);
  boundTex_[0] = boundTex_[1] = ~0u;
  current_ = nullptr;
}

// A swap that does not wait for the display (no vsync, or a hidden or
// minimised window, whose swaps return at once) would let an idle menu spin
// a core; such frames wait for the display's next refresh instead. Headless
// drivers have no display to wait for.
void GlDevice::PaceFrame() {
  if (plat::window::DrawsWithoutDisplay()) return;
  const bool hidden = (SDL_GetWindowFlags(window_) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0;
  // A visible window needs no wait here if the swap already waited for the display or the game
  // asked for no waiting.
  if (!hidden && (vsync_ || !wantVsync_)) return;
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  int rate = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0;
  // An unknown or implausible rate falls back to 60, which also keeps the division below from
  // dividing by 0.
  if (rate <= 0 || rate > 1000) rate = 60;
  const auto period = std::chrono::nanoseconds(1000000000 / rate);
  const auto now = std::chrono::steady_clock::now();
  // At 60 Hz the period is about 16.7 ms. A frame due at 100 ms and ready at 90 sleeps, and the
  // next is due at 116.7; one ready at 130 goes on at once, and the next is due at 146.7.
  if (nextFrame_ > now) std::this_thread::sleep_until(nextFrame_);
  // Keep the cadence; a late frame starts it again from now.
  nextFrame_ = std::max(nextFrame_, now) + period;
}

HRESULT GlDevice::BackendPresent() {
  CoreSurface* bb = BackBufferSurface();
  int dw = 0, dh = 0;
  // The game's window: the size the server really gave it, whatever SDL believes.
  if (window_ == plat::window::GetSdlWindow())
    plat::window::GetDrawableSize(&dw, &dh);
  else
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
  // Without a usable size the back buffer's own is taken, so the scale stays above 0.
  if (dw <= 0 || dh <= 0) {
    dw = static_cast<int>(bb->width);
    dh = static_cast<int>(bb->height);
  }
  // The back buffer keeps its aspect inside the window, centred, with bars;
  // in the game's window exactly where the window layer maps the mouse.
  const double scale = std::min(static_cast<double>(dw) / bb->width, static_cast<double>(dh) / bb->height);
  // The smaller ratio wins: 800 x 600 in 1920 x 1080 scales by 1.8 to 1440 x 1080, which leaves
  // bars of 240 on the left and right.
  int w = std::max(1, static_cast<int>(bb->width * scale + 0.5));
  int h = std::max(1, static_cast<int>(bb->height * scale + 0.5));
  RECT dst{(dw - w) / 2, (dh - h) / 2, (dw - w) / 2 + w, (dh - h) / 2 + h};
  if (window_ == plat::window::GetSdlWindow()) {
    const plat::window::PixelRect r = plat::window::GetPresentRect();
    if (r.width > 0 && r.height > 0) {
      dst = RECT{r.x, r.y, r.x + r.width, r.y + r.height};
      // Kept in step with dst, since the blit compares them with the back buffer to decide whether
      // it needs smoothing.
      w = r.width;
      h = r.height;
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // Scissor and colour mask would both limit the clear, and the bars must be black across the
  // whole window.
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // The shader pass is needed only for a ramp that changes something and that the window system
  // did not take; otherwise a plain copy will do.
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
  PaceFrame();
  // The window's framebuffer was bound and masks were changed behind the caches, so the next draw
  // must set its target and state again.
  boundFbo_ = ~0u;
  fixed_.valid = false;
  return D3D_OK;
}

bool GlDevice::BackendReadSurface(CoreSurface& s, const RECT& r, std::uint8_t* out, std::uint32_t pitch) {
  if (s.IsDepth()) return false;
  const GLuint fbo = FramebufferFor(&s, nullptr);
  if (!fbo) return false;
  // After a present the frame may still be drawn by the driver's own threads
  // (Mesa's software rasteriser): a read must see it finished.
  glFinish();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  // Lets rows land pitch bytes apart in the caller's memory. The length counts 4-byte pixels, so
  // pitch should be a multiple of 4.
  glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(pitch / 4));
  // Rows come out top first without a flip, because targets are stored that way.
  glReadPixels(r.left, r.top, r.right - r.left, r.bottom - r.top, GL_BGRA, GL_UNSIGNED_BYTE, out);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  // Making or binding the framebuffer for reading may have replaced the draw target, so BindTarget
  // has to bind it anew.
  boundFbo_ = ~0u;
  return true;
}

bool GlDevice::BackendWriteSurface(CoreSurface& s, const RECT& r, const std::uint8_t* bgra, std::uint32_t pitch) {
  const GLuint name = TextureName(&s);
  if (!name || s.IsDepth()) return false;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, name);
  // Recorded because the bind above replaces whatever unit 0 had for drawing.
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
  // A trial key with everything else zero. It serves only to find out whether the game's program
  // translates and compiles; the result is not kept, and programs for drawing are chosen in
  // BackendDraw.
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
  // What will be bound at draw time is not known yet, so the trial gives each stage texture kind 1
  // in place of 0.
  for (StageKey& s : k.stages) s.texKind = 1;
  std::string log;
  if (!CheckShaderCompiles(GL_FRAGMENT_SHADER, BuildFragmentShader(k, &p), &log)) {
    LogD3D(5, "CreatePixelShader: %s", log.c_str());
    return D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}

}  // namespace plat::d3d
