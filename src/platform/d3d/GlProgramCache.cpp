/*
 * Picks the GLSL program for a draw and keeps its uniforms in step with the Direct3D state.
 * BuildKey reduces the state to a byte-comparable key, and ChooseProgram looks it up in the cache,
 * builds the program on a miss and binds it. RefreshUniformData turns dirty state into
 * shader-ready arrays and raises the serial of each group it touched. UploadUniforms then compares
 * those serials with the ones stored in the program and sends the groups that differ. It writes to
 * whichever program is bound, so ChooseProgram has to come first.
 */
#include "platform/d3d/GlDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat::d3d {

// The generated programs: the key of the states that shape them, the cache,
// and the uniforms they read.

namespace {

// Direct3D row-vector product of two 4 x 4 matrices (a first, then b).
void Mul(const D3DMATRIX& a, const D3DMATRIX& b, float out[16]) {
  // Row i of the result is row i of a times b, so translations stay in out[12..14]. A world shift
  // of (1,0,0) followed by a view shift of (0,0,5) gives out[12] = 1 and out[14] = 5. The output
  // must not overlap an input, because inputs are still read while it is written.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      out[i * 4 + j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
}

// The normal matrix of a row-vector transform: the inverse transposed of its 3 x 3 part.
void NormalMatrix(const float m[16], float out[9]) {
  // Indices 3, 7 and 11 to 15 are skipped: translation and the fourth column do not affect
  // normals.
  const float a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
  // The cofactors of the first row serve twice, for the determinant and as the first output row.
  const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  const float det = a * A + b * B + c * C;
  // A nearly singular matrix has no usable inverse, so the identity is returned rather than
  // infinities. A uniform scale of 1e-7 has a determinant of 1e-21 and ends up here. Indices 0, 4
  // and 8 are the diagonal.
  if (std::fabs(det) < 1e-20f) {
    for (int k = 0; k < 9; ++k) out[k] = (k % 4 == 0) ? 1.0f : 0.0f;
    return;
  }
  // A scale of (2,1,1) has determinant 2, so out[0] becomes 1 * 0.5 = 0.5: normals shrink along
  // the axis on which positions stretch.
  const float inv = 1.0f / det;
  // inverse = adj / det; its transpose, in row order.
  out[0] = A * inv, out[1] = B * inv, out[2] = C * inv;
  out[3] = -(b * i - c * h) * inv, out[4] = (a * i - c * g) * inv, out[5] = -(a * h - b * g) * inv;
  out[6] = (b * f - c * e) * inv, out[7] = -(a * f - c * d) * inv, out[8] = (a * e - b * d) * inv;
}

// Treats the point as having w = 1, which adds the translation row, and ignores the fourth column,
// so the matrix is expected to be affine.
void TransformPoint(const D3DVECTOR& p, const D3DMATRIX& m, float out[3]) {
  for (int j = 0; j < 3; ++j) out[j] = p.x * m.m[0][j] + p.y * m.m[1][j] + p.z * m.m[2][j] + m.m[3][j];
}

// Leaves out the translation row and scales the result to unit length. A zero vector stays zero
// instead of being divided by its length.
void TransformDir(const D3DVECTOR& p, const D3DMATRIX& m, float out[3]) {
  for (int j = 0; j < 3; ++j) out[j] = p.x * m.m[0][j] + p.y * m.m[1][j] + p.z * m.m[2][j];
  const float len = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
  if (len > 0)
    for (int j = 0; j < 3; ++j) out[j] /= len;
}

}  // namespace

// ---------------------------------------------------------------- programs

void GlDevice::BuildKey(ProgramKey* k, PrimitiveType type) {
  // Fields skipped further down keep this zero, so states that have no influence in the current
  // mode cannot split the cache into several equal programs.
  std::memset(k, 0, sizeof *k);
  const DeviceState& st = State();
  const std::uint32_t* rs = st.rs;
  // Bit 0 set marks the value as a program handle; otherwise the same value is the vertex format
  // code itself.
  const bool custom = (st.vertexShader & 1) != 0;
  const std::uint32_t fvf = custom ? 0 : st.vertexShader;
  k->vertexProgram = custom ? st.vertexShader : 0;
  k->pixelProgram = st.pixelShader;
  k->flat = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
  k->clipMask = static_cast<std::uint8_t>(rs[D3DRS_CLIPPLANEENABLE] & ((1u << kMaxClipPlanes) - 1));
  k->pointSprite = rs[D3DRS_POINTSPRITEENABLE] && type == D3DPT_POINTLIST;
  // A test that always passes shares alphaFunc 0 with a disabled test. The clamp starts at 1, so
  // an enabled test with an invalid function of 0 is not mistaken for no test. The reference value
  // is a uniform and stays out of the key.
  if (rs[D3DRS_ALPHATESTENABLE] && rs[D3DRS_ALPHAFUNC] != D3DCMP_ALWAYS)
    k->alphaFunc = static_cast<std::uint8_t>(std::clamp<std::uint32_t>(rs[D3DRS_ALPHAFUNC], 1, 8));
  const bool fog =
      rs[D3DRS_FOGENABLE] && (rs[D3DRS_FOGVERTEXMODE] != D3DFOG_NONE || rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE);
  k->specularEnable = rs[D3DRS_SPECULARENABLE] != 0;
  // With a vertex program the vertex format, lighting and fog mode fields remain zero, so changing
  // those states does not build another variant.
  if (custom) {
    k->fog = fog;
  } else {
    k->rhw = (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
    k->hasNormal = (fvf & D3DFVF_NORMAL) != 0;
    k->hasDiffuse = (fvf & D3DFVF_DIFFUSE) != 0;
    k->hasSpecular = (fvf & D3DFVF_SPECULAR) != 0;
    k->hasPsize = (fvf & D3DFVF_PSIZE) != 0;
    k->texSets = static_cast<std::uint8_t>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    // Pretransformed vertices skip this block and keep fog, point scale and lighting at 0.
    if (!k->rhw) {
      k->fog = fog;
      // The table mode wins over the vertex mode when both are set. The upper bound keeps an
      // out-of-range value at D3DFOG_LINEAR.
      if (fog)
        k->fogMode = static_cast<std::uint8_t>(std::min<std::uint32_t>(
            rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? rs[D3DRS_FOGTABLEMODE] : rs[D3DRS_FOGVERTEXMODE], D3DFOG_LINEAR));
      k->rangeFog = fog && rs[D3DRS_RANGEFOGENABLE] != 0;
      k->pointScale = rs[D3DRS_POINTSCALEENABLE] != 0;
      k->lighting = rs[D3DRS_LIGHTING] != 0;
      if (k->lighting) {
        // The slot number is kept rather than packing the enabled lights, so lightTypes[i] matches
        // element i of the light uniform arrays. Type 0 means the light is off.
        for (int i = 0; i < kMaxLights; ++i)
          k->lightTypes[i] = st.lightEnabled[i] ? static_cast<std::uint8_t>(st.lights[i].Type) : 0;
        const bool cv = rs[D3DRS_COLORVERTEX] != 0;
        // Falls back to the material when vertex colours are disabled or the format lacks the
        // requested one. D3DMCS_COLOR2 without a specular colour in the vertex gives 0. It reads
        // hasDiffuse and hasSpecular, which must be set before this point.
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
  // The first disabled stage ends the chain, even if later ones are set up: modulate, disable,
  // modulate counts as 1.
  int stages = 0;
  if (!k->pixelProgram)
    while (stages < kMaxTextureStages && st.tss[stages][D3DTSS_COLOROP] != D3DTOP_DISABLE) ++stages;
  k->numStages = static_cast<std::uint8_t>(stages);
  for (int i = 0; i < kMaxTextureStages; ++i) {
    // A pixel program leaves numStages at 0 but still needs the texture kind and coordinate setup
    // of all stages, so the loop goes on in that case.
    if (!k->pixelProgram && i >= stages) break;
    StageKey& s = k->stages[i];
    const std::uint32_t* ts = st.tss[i];
    if (const CoreTexture* t = st.textures[i])
      s.texKind = t->IsDepth() ? (t->format == D3DFMT_D16 ? 3 : 2) : t->format == D3DFMT_PLANAR420 ? 4 : 1;
    const std::uint32_t tci = ts[D3DTSS_TEXCOORDINDEX];
    const std::uint32_t ttf = ts[D3DTSS_TEXTURETRANSFORMFLAGS];
    // The low byte is the count and the projected flag lies above it: D3DTTFF_COUNT3 |
    // D3DTTFF_PROJECTED is 259, which gives ttfCount 3 and projected 1.
    s.ttfCount = static_cast<std::uint8_t>(std::min<std::uint32_t>(ttf & 0xFF, 4));
    s.projected = (ttf & D3DTTFF_PROJECTED) != 0;
    if (!custom) {
      // The high half selects a generated coordinate and the low half a vertex set. 0x00020000,
      // camera-space position, has gen 2 and becomes 7 + 2 = 9; a plain 1 has gen 0 and stays set
      // 1.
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

// Returns false when the program for this state failed to build. The failure is cached too, so the
// same key is not compiled again on later draws.
bool GlDevice::ChooseProgram(PrimitiveType type) {
  ProgramKey k;
  BuildKey(&k, type);
  DeviceStats& stats = MutableStats();
  ++stats.programLookups;
  // Nothing is bound on this path. It holds only while the program of current_ is still the one in
  // use, so code that binds another must restore it or reset current_.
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
      // glUniform1i writes to the program in use, so the new one must be bound before its samplers
      // are set.
      glUseProgram(g);
      // Gives -1 for a name the linked program does not use, which UploadUniforms takes as a
      // reason to skip it.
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
      // Sampler s0 reads unit 0, s1 unit 1 and so on. Uniform values belong to the program, so
      // setting them once after linking is enough.
      for (int i = 0; i < kMaxTextureStages; ++i) {
        const std::string n = "s" + std::to_string(i);
        GLint l = loc(n.c_str());
        if (l >= 0) glUniform1i(l, i);
      }
    }
    // Stored even when program is 0. The map owns the object, and current_ is a plain pointer to
    // it that must not outlive the entry.
    it = programs_.emplace(k, std::move(p)).first;
  }
  current_ = it->second.get();
  currentKey_ = k;
  if (current_->program) glUseProgram(current_->program);
  return current_->program != 0;
}

// Makes no OpenGL calls: the results wait in members until a program that lacks them is used, so
// one refresh serves several programs.
void GlDevice::RefreshUniformData(std::uint64_t dirty) {
  const DeviceState& st = State();
  if (dirty & (kDirtyWorld | kDirtyView | kDirtyProjection)) {
    Mul(st.transforms[D3DTS_WORLD], st.transforms[D3DTS_VIEW], worldView_);
    std::memcpy(proj_, &st.transforms[D3DTS_PROJECTION], 64);
    std::memcpy(world_, &st.transforms[D3DTS_WORLD], 64);
    // Must follow the product above, since it reads the new worldView_.
    NormalMatrix(worldView_, normalMat_);
    ++serial_[kUTransform];
  }
  if (dirty & kDirtyTextureTransforms) {
    for (int i = 0; i < kMaxTextureStages; ++i) std::memcpy(texMat_[i], &st.transforms[D3DTS_TEXTURE0 + i], 64);
    ++serial_[kUTexMat];
  }
  // Positions and directions are stored in camera space, so a changed view matrix outdates them
  // even if no light was touched.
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
      // Theta and Phi are full cone angles, hence the halves. A Phi of 90 degrees is stored as
      // cos(45 degrees), about 0.707.
      lightSpot_[i][0] = std::cos(l.Theta * 0.5f);
      lightSpot_[i][1] = std::cos(l.Phi * 0.5f);
      lightSpot_[i][2] = l.Falloff;
      lightSpot_[i][3] = 0;
    }
    ++serial_[kULights];
  }
  // The material is not copied; UploadUniforms reads it straight from the state, so raising the
  // serial is enough. The shader constants below work the same way.
  if (dirty & kDirtyMaterial) ++serial_[kUMaterial];
  // Viewport changes count here as well because point_[3] holds the viewport height.
  if (dirty & (kDirtyRenderStates | kDirtyViewport | kDirtyRenderTarget)) {
    const std::uint32_t* rs = st.rs;
    // Direct3D passes float render states as the bit pattern of a 32-bit integer, so they are
    // reinterpreted rather than converted.
    const float start = BitsFloat(rs[D3DRS_FOGSTART]), end = BitsFloat(rs[D3DRS_FOGEND]);
    fog_[0] = start;
    fog_[1] = end;
    fog_[2] = BitsFloat(rs[D3DRS_FOGDENSITY]);
    // The reciprocal of the fog span: start 10 and end 60 give 0.02. An empty span gives 0 instead
    // of a division by zero.
    fog_[3] = end != start ? 1.0f / (end - start) : 0.0f;
    Colour4(rs[D3DRS_FOGCOLOR], fogColour_);
    Colour4(rs[D3DRS_TEXTUREFACTOR], tfactor_);
    Colour4(rs[D3DRS_AMBIENT], ambient_);
    // Stays on the 0 to 255 scale, unlike the colours, and keeps the low byte only: 0x180 becomes
    // 128.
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

// Expects p to be the bound program. Each program remembers the serial it last received, so one
// left unused for a while catches up in a single upload: with the serial at 7 and uploaded at 5,
// the current values are sent once.
void GlDevice::UploadUniforms(GlProgram& p) {
  const DeviceState& st = State();
  if (p.uploaded[kUTransform] != serial_[kUTransform]) {
    // No transpose is requested. OpenGL takes the first four floats as a column where Direct3D has
    // a row, so matrix times column vector in GLSL equals Direct3D's row vector times matrix.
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
    // Passing the address of r sends four floats, relying on r, g, b and a lying next to each
    // other.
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
  // The whole constant array is sent after a change to any register, as the serial does not tell
  // which one it was.
  if (p.uploaded[kUVsConst] != serial_[kUVsConst]) {
    if (p.vsConst >= 0) glUniform4fv(p.vsConst, kMaxVertexShaderConstants, &st.vsConst[0][0]);
    p.uploaded[kUVsConst] = serial_[kUVsConst];
  }
  if (p.uploaded[kUPsConst] != serial_[kUPsConst]) {
    if (p.psConst >= 0) glUniform4fv(p.psConst, kMaxPixelShaderConstants, &st.psConst[0][0]);
    p.uploaded[kUPsConst] = serial_[kUPsConst];
  }
}

}  // namespace plat::d3d
