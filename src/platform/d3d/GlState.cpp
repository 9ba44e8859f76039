/*
 * Turns Direct3D render, stage and sampler settings into OpenGL calls and sends just what changed.
 * ApplyFixedState builds a complete FixedState from the current device state, compares it with the
 * one last sent and then stores it. ApplyTextures uploads changed textures, binds them and keeps
 * one sampler object per stage up to date. Small switch functions translate the enum values, each
 * with a fallback for unknown ones. The caches fixed_, boundTex_ and samplerKeys_ have to mirror
 * the real OpenGL state, so code that changes such state elsewhere must update or invalidate them.
 */
#include "platform/d3d/GlDevice.h"

#include <algorithm>
#include <cmath>

namespace plat::d3d {

// What the render and stage states ask of OpenGL's fixed stages: blending,
// depth, stencil, culling and the samplers.

namespace {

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

// The two both-source-alpha values set a pair of factors, which one return value cannot express;
// they fall to GL_ONE here and ApplyFixedState replaces them.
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

// OpenGL's plain GL_INCR saturates, so the wrapping Direct3D operations need the _WRAP forms: from
// 255 the first stays at 255, the second goes to 0.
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

}  // namespace

// Splits a colour packed as alpha, red, green, blue from the top byte down into OpenGL's RGBA
// order: 0x80FF4000 gives about 1.0, 0.251, 0.0, 0.502.
void Colour4(D3DCOLOR c, float out[4]) {
  out[0] = ((c >> 16) & 255) / 255.0f;
  out[1] = ((c >> 8) & 255) / 255.0f;
  out[2] = (c & 255) / 255.0f;
  out[3] = (c >> 24) / 255.0f;
}

// A field left out here would let ApplyTextures skip a needed update. Floats are compared by
// value, and a NaN bias would differ from itself each time, which the isfinite check there
// prevents.
bool GlDevice::SamplerKey::operator==(const SamplerKey& o) const {
  return minFilter == o.minFilter && magFilter == o.magFilter && wrapS == o.wrapS && wrapT == o.wrapT &&
         anisotropy == o.anisotropy && lodBias == o.lodBias && minLod == o.minLod && border == o.border &&
         compare == o.compare;
}

// ---------------------------------------------------------------- fixed state

void GlDevice::ApplyFixedState(PrimitiveType) {
  const std::uint32_t* rs = State().rs;
  FixedState f;
  f.valid = true;
  f.blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
  f.blendSrc = GlBlend(rs[D3DRS_SRCBLEND]);
  f.blendDst = GlBlend(rs[D3DRS_DESTBLEND]);
  // These values override both factors, whatever the destination blend says, so they have to come
  // after the plain mapping.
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
  // Without a depth surface the test is off. OpenGL then writes no depth either, so depthMask can
  // keep its value.
  f.depthTest = depth && rs[D3DRS_ZENABLE] != D3DZB_FALSE;
  f.depthFunc = GlCompare(rs[D3DRS_ZFUNC]);
  f.depthMask = rs[D3DRS_ZWRITEENABLE] != 0;
  // Targets are stored with row 0 at the top, so a triangle that is clockwise in Direct3D is
  // counter-clockwise to OpenGL, which by default is its front face. Culling clockwise therefore
  // means GL_FRONT.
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
  // A higher bias has to bring the surface nearer, hence the negative offsets: 3 gives factor -3
  // and units -6.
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

  // An invalid cache forces each setting out once. o refers to fixed_ itself, so the new state may
  // be stored only after all comparisons.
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
    // Factor and units both derive from the bias and are zero together, so testing one is enough.
    // Each polygon mode has its own offset switch, so the three are set alike.
    const bool on = f.offsetUnits != 0.0f;
    for (GLenum cap : {GL_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_LINE, GL_POLYGON_OFFSET_POINT})
      on ? glEnable(cap) : glDisable(cap);
    glPolygonOffset(f.offsetFactor, f.offsetUnits);
  }
  if (all || f.stencil != o.stencil) f.stencil ? glEnable(GL_STENCIL_TEST) : glDisable(GL_STENCIL_TEST);
  if (all || f.stencilFunc != o.stencilFunc || f.stencilRef != o.stencilRef || f.stencilMask != o.stencilMask)
    glStencilFunc(f.stencilFunc, f.stencilRef, f.stencilMask);
  if (all || f.sFail != o.sFail || f.sZFail != o.sZFail || f.sPass != o.sPass) glStencilOp(f.sFail, f.sZFail, f.sPass);
  // The stencil, depth and colour write masks also limit glClear, so a clear that needs other
  // masks must keep fixed_ in step.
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
    // A texture without a GPU object binds 0. The cached name has to match what is really bound,
    // including on unit 0 after an upload.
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
    // With one level or no mip filter, a plain filter is used, which needs just the base level.
    // Otherwise the first word of the OpenGL name filters within a level and the last one between
    // levels.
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
    // Direct3D's level 0 is the largest, so its maximum level is OpenGL's minimum LOD: 2 keeps
    // sampling from using levels 0 and 1.
    k.minLod = static_cast<float>(std::min<std::uint32_t>(ts[D3DTSS_MAXMIPLEVEL], 16));
    k.border = ts[D3DTSS_BORDERCOLOR];
    k.compare = t->IsDepth();
    if (k == samplerKeys_[i]) continue;
    const GLuint s = samplers_[i];
    glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, k.minFilter);
    glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, k.magFilter);
    glSamplerParameteri(s, GL_TEXTURE_WRAP_S, k.wrapS);
    glSamplerParameteri(s, GL_TEXTURE_WRAP_T, k.wrapT);
    // Sent only where anisotropy is supported, since OpenGL rejects the parameter otherwise.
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

}  // namespace plat::d3d
