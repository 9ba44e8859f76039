// GLSL for the fixed-function pipeline and the wrappers around the game's
// own programs.
//
// Matrices are uploaded in Direct3D's row order without transposing, so in
// GLSL `M * v` is Direct3D's row-vector product v x M. Clip positions come
// out the Direct3D way and are moved to OpenGL's by SqFix: x and y shift
// half a pixel (Direct3D's pixel centres lie on integer coordinates), y turns
// over (row 0 of every target is the top) and depth 0..1 becomes -w..w.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/d3d/GlDevice.h"

namespace plat::d3d {

// Mixes the key's raw bytes in turn, xor first and multiply after. Padding bytes count too, here
// and in the memcmp of ProgramKeyEq, so a key has to start from zeroed memory or two keys with
// equal fields could differ.
std::size_t ProgramKeyHash::operator()(const ProgramKey& k) const {
  const auto* p = reinterpret_cast<const unsigned char*>(&k);
  std::uint64_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i < sizeof k; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return static_cast<std::size_t>(h);
}

bool ProgramKeyEq::operator()(const ProgramKey& a, const ProgramKey& b) const {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

namespace {

// Appends printf-style text. One call adds at most 511 characters and vsnprintf cuts the rest
// silently, which would leave broken GLSL, so long text has to be split or appended with +=.
void Add(std::string& s, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Add(std::string& s, const char* format, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  s += buf;
}

// Names and types have to match VaryingsIn, or the program does not link. Both vertex builders
// also search this text for the two colour declarations, so spelling and spacing matter.
const char* kVaryingsOut =
    "out vec4 vDiffuse;\n"
    "out vec4 vSpecular;\n"
    "out vec4 vTex0, vTex1, vTex2, vTex3;\n"
    "out float vFog;\n";

std::string VaryingsIn(bool flat) {
  std::string s;
  s += flat ? "flat in vec4 vDiffuse;\nflat in vec4 vSpecular;\n" : "in vec4 vDiffuse;\nin vec4 vSpecular;\n";
  s += "in vec4 vTex0, vTex1, vTex2, vTex3;\nin float vFog;\n";
  return s;
}

// NDC spans 2 across the viewport, so half a pixel is 1 / width: at width 640, x gains 1/640. The
// shift is scaled by c.w so that it still holds after the divide by w.
const char* kFixClip =
    "uniform vec4 uViewport;\n"
    "vec4 SqFix(vec4 c) {\n"
    "  return vec4(c.x + c.w / uViewport.z, -c.y + c.w / uViewport.w, 2.0 * c.z - c.w, c.w);\n"
    "}\n";

// The input vector of a texture transform: missing components are 1 right
// after the last one and 0 beyond, as Direct3D extends them.
std::string Extend(const std::string& v, int dims) {
  // With two components (u, v) becomes (u, v, 1, 0), so a 2D translation is read from the matrix's
  // third row. Counts other than 1 to 3 pass the vector unchanged.
  switch (dims) {
    case 1:
      return "vec4(" + v + ".x, 1.0, 0.0, 0.0)";
    case 2:
      return "vec4(" + v + ".xy, 1.0, 0.0)";
    case 3:
      return "vec4(" + v + ".xyz, 1.0)";
    default:
      return v;
  }
}

// Writes the vertex program for the fixed-function pipeline. Options are settled while the text is
// built, so whatever changes the text has to be part of the key. Position comes first, since
// lighting, fog, point scaling and generated coordinates read the view-space P and N declared with
// it.
std::string VertexFixed(const ProgramKey& k) {
  std::string s = "#version 330 core\n";
  s += "layout(location = 0) in vec4 aPos;\n";
  if (k.hasNormal) s += "layout(location = 1) in vec3 aNormal;\n";
  if (k.hasDiffuse) s += "layout(location = 2) in vec4 aDiffuse;\n";
  if (k.hasSpecular) s += "layout(location = 3) in vec4 aSpecular;\n";
  for (int i = 0; i < k.texSets && i < 4; ++i) Add(s, "layout(location = %d) in vec4 aTex%d;\n", 4 + i, i);
  if (k.hasPsize) s += "layout(location = 8) in float aPSize;\n";
  s += kVaryingsOut;
  if (k.flat) {
    // Flat colours must be declared flat in both stages.
    s.replace(s.find("out vec4 vDiffuse;"), 18, "flat out vec4 vDiffuse;");
    // 18 and 19 are the exact lengths of the searched declarations. If kVaryingsOut no longer held
    // them, find would return npos and replace would throw.
    s.replace(s.find("out vec4 vSpecular;"), 19, "flat out vec4 vSpecular;");
  }
  s += kFixClip;
  s += "uniform mat4 uWorldView;\n"
       "uniform mat4 uProj;\n"
       "uniform mat4 uWorld;\n"
       "uniform mat3 uNormalMat;\n"
       "uniform mat4 uTexMat[4];\n"
       "uniform vec2 uDepthRange;\n"
       "uniform vec4 uFog;\n"
       "uniform vec4 uPoint;\n"
       "uniform vec4 uPointScale;\n"
       "uniform vec4 uClipPlanes[6];\n";
  if (k.lighting) {
    s += "uniform vec4 uLightPos[8];\n"
         "uniform vec4 uLightDir[8];\n"
         "uniform vec4 uLightDiffuse[8];\n"
         "uniform vec4 uLightSpecular[8];\n"
         "uniform vec4 uLightAmbient[8];\n"
         "uniform vec4 uLightAtt[8];\n"
         "uniform vec4 uLightSpot[8];\n"
         "uniform vec4 uMatDiffuse;\n"
         "uniform vec4 uMatAmbient;\n"
         "uniform vec4 uMatSpecular;\n"
         "uniform vec4 uMatEmissive;\n"
         "uniform float uMatPower;\n"
         "uniform vec4 uGlobalAmbient;\n";
  }
  s += "void main() {\n";
  s += k.hasDiffuse ? "  vec4 inDiffuse = aDiffuse;\n" : "  vec4 inDiffuse = vec4(1.0);\n";
  s += k.hasSpecular ? "  vec4 inSpecular = aSpecular;\n" : "  vec4 inSpecular = vec4(0.0);\n";
  s += k.hasPsize ? "  float pointSize = aPSize;\n" : "  float pointSize = uPoint.x;\n";
  // These vertices skip lighting and fog, and SqFix too: y already counts rows from the top and
  // the half pixel is added directly, so x = 0 in a 640-wide viewport at 0 gives 1/640 - 1. Depth
  // is mapped back out of the depth range because glDepthRange applies it again. Multiplying by w
  // lets OpenGL's divide restore ndc while the varyings keep their perspective.
  if (k.rhw) {
    // Pre-transformed: x, y in target pixels, z the depth, w = 1 / w.
    s += "  float w = aPos.w != 0.0 ? 1.0 / aPos.w : 1.0;\n"
         "  vec2 ndc = (aPos.xy + 0.5 - uViewport.xy) / uViewport.zw * 2.0 - 1.0;\n"
         "  float z = (aPos.z - uDepthRange.x) / max(uDepthRange.y - uDepthRange.x, 1e-7) * 2.0 - 1.0;\n"
         "  gl_Position = vec4(ndc * w, z * w, w);\n"
         "  vec3 P = vec3(0.0);\n"
         "  vec3 N = vec3(0.0);\n"
         "  vDiffuse = inDiffuse;\n"
         "  vSpecular = inSpecular;\n"
         "  vFog = 1.0;\n";
  } else {
    s += "  vec4 pc = uWorldView * vec4(aPos.xyz, 1.0);\n"
         "  vec3 P = pc.xyz;\n"
         "  gl_Position = SqFix(uProj * pc);\n";
    s += k.hasNormal ? "  vec3 N = uNormalMat * aNormal;\n" : "  vec3 N = vec3(0.0);\n";
    if (k.normalize && k.hasNormal) s += "  if (dot(N, N) > 0.0) N = normalize(N);\n";
    // Planes are tested against the world-space position. Bit i writes gl_ClipDistance[i], the
    // same index ApplyFixedState enables; an enabled distance that is not written is undefined.
    if (k.clipMask) {
      s += "  vec4 pw = uWorld * vec4(aPos.xyz, 1.0);\n";
      for (int i = 0; i < kMaxClipPlanes; ++i)
        if (k.clipMask & (1u << i)) Add(s, "  gl_ClipDistance[%d] = dot(uClipPlanes[%d], pw);\n", i, i);
    }
    if (k.lighting) {
      // Source 0 takes the material uniform without reaching the table; 1 and 2 take the vertex
      // colours. A larger value would read past the end.
      static const char* kSrc[3] = {"", "inDiffuse", "inSpecular"};
      Add(s, "  vec4 mDiffuse = %s;\n", k.diffuseSrc ? kSrc[k.diffuseSrc] : "uMatDiffuse");
      Add(s, "  vec4 mAmbient = %s;\n", k.ambientSrc ? kSrc[k.ambientSrc] : "uMatAmbient");
      Add(s, "  vec4 mSpecular = %s;\n", k.specularSrc ? kSrc[k.specularSrc] : "uMatSpecular");
      Add(s, "  vec4 mEmissive = %s;\n", k.emissiveSrc ? kSrc[k.emissiveSrc] : "uMatEmissive");
      s += "  vec3 amb = vec3(0.0), dif = vec3(0.0), spe = vec3(0.0);\n";
      s += k.localViewer ? "  vec3 V = normalize(-P);\n" : "  vec3 V = vec3(0.0, 0.0, -1.0);\n";
      // An empty slot emits nothing, but the others keep their number, so a lone light in slot 3
      // still reads index 3 of the uniform arrays. Each light's own GLSL block lets L, att and nl
      // be declared anew.
      for (int i = 0; i < kMaxLights; ++i) {
        const int type = k.lightTypes[i];
        if (!type) continue;
        s += "  {\n    vec3 L; float att = 1.0;\n";
        if (type == D3DLIGHT_DIRECTIONAL) {
          Add(s, "    L = -uLightDir[%d].xyz;\n", i);
        } else {
          // uLightAtt holds the constant, linear and quadratic factors in x, y, z and the range in
          // w. Factors 1, 0, 0.25 at a distance of 2 make den 2 and att 0.5. Beyond the range the
          // light is off.
          Add(s,
              "    vec3 d = uLightPos[%d].xyz - P;\n"
              "    float dist = length(d);\n"
              "    L = dist > 0.0 ? d / dist : vec3(0.0, 0.0, -1.0);\n"
              "    if (dist > uLightAtt[%d].w) att = 0.0;\n"
              "    else {\n"
              "      float den = uLightAtt[%d].x + uLightAtt[%d].y * dist + uLightAtt[%d].z * dist * dist;\n"
              "      att = den > 0.0 ? 1.0 / den : 1.0;\n"
              "    }\n",
              i, i, i, i, i);
          // rho is the cosine between the beam and the direction to the vertex, so larger means
          // nearer the axis. With x = 0.9, y = 0.7 and rho = 0.8, f is 0.5, and a falloff of 2
          // leaves a quarter of the light.
          if (type == D3DLIGHT_SPOT) {
            // Theta and Phi are full cone angles; uLightSpot holds their half cosines.
            Add(s,
                "    float rho = dot(-L, uLightDir[%d].xyz);\n"
                "    if (rho <= uLightSpot[%d].y) att = 0.0;\n"
                "    else if (rho < uLightSpot[%d].x) {\n"
                "      float f = (rho - uLightSpot[%d].y) / max(uLightSpot[%d].x - uLightSpot[%d].y, 1e-6);\n"
                "      att *= uLightSpot[%d].z == 1.0 ? f : pow(f, uLightSpot[%d].z);\n"
                "    }\n",
                i, i, i, i, i, i, i, i);
          }
        }
        Add(s,
            "    amb += att * uLightAmbient[%d].rgb;\n"
            "    float nl = max(dot(N, L), 0.0);\n"
            "    dif += att * nl * uLightDiffuse[%d].rgb;\n",
            i, i);
        if (k.specularEnable)
          Add(s,
              "    if (nl > 0.0) spe += att * pow(max(dot(N, normalize(L + V)), 0.0), uMatPower) * "
              "uLightSpecular[%d].rgb;\n",
              i);
        s += "  }\n";
      }
      s += "  vDiffuse = clamp(vec4(mEmissive.rgb + mAmbient.rgb * (uGlobalAmbient.rgb + amb) + mDiffuse.rgb * dif,"
           " mDiffuse.a), 0.0, 1.0);\n"
           "  vSpecular = clamp(vec4(mSpecular.rgb * spe, mSpecular.a), 0.0, 1.0);\n";
    } else {
      s += "  vDiffuse = inDiffuse;\n  vSpecular = inSpecular;\n";
    }
    if (k.fogMode) {
      s += k.rangeFog ? "  float fd = length(P);\n" : "  float fd = abs(P.z);\n";
      switch (k.fogMode) {
        case D3DFOG_EXP:
          s += "  vFog = exp(-uFog.z * fd);\n";
          break;
        case D3DFOG_EXP2:
          s += "  vFog = exp(-(uFog.z * fd) * (uFog.z * fd));\n";
          break;
        // vFog is the share of unfogged colour. For linear fog, an end uFog.y of 100 and a slope
        // uFog.w of 0.02 give (100 - 75) * 0.02 = 0.5 at distance 75. A slope of 0 or less makes a
        // hard step at the end.
        default:
          s += "  vFog = uFog.w > 0.0 ? (uFog.y - fd) * uFog.w : (fd <= uFog.y ? 1.0 : 0.0);\n";
          break;
      }
      s += "  vFog = clamp(vFog, 0.0, 1.0);\n";
    } else {
      s += "  vFog = 1.0;\n";
    }
    // Points shrink with distance from the eye: scale factors 0, 0, 1 at a distance of 10 make the
    // root 0.1. The 1e-12 floor keeps a zero sum from being divided by.
    if (k.pointScale)
      s += "  float de = length(P);\n"
           "  pointSize = uPoint.w * pointSize * sqrt(1.0 / max(uPointScale.x + uPointScale.y * de +"
           " uPointScale.z * de * de, 1e-12));\n";
  }
  // uPoint.y and uPoint.z are the size limits. clamp is undefined when the minimum exceeds the
  // maximum, so then just the minimum is applied.
  s += "  gl_PointSize = max(uPoint.z >= uPoint.y ? clamp(pointSize, uPoint.y, uPoint.z) : max(pointSize, uPoint.y),"
       " 1.0);\n";
  // Texture coordinates per stage.
  for (int i = 0; i < kMaxTextureStages; ++i) {
    const StageKey& st = k.stages[i];
    std::string src;
    int dims = 2;
    // Sources 0 to 7 name a vertex coordinate set, 8 the normal, 9 the position and higher ones
    // the reflection vector. A set the vertex lacks reads as (0, 0, 0, 1), so the text does not
    // name an undeclared attribute.
    if (st.coordSource < 8) {
      if (st.coordSource < k.texSets && st.coordSource < 4) {
        src = "aTex" + std::to_string(st.coordSource);
        dims = st.coordDims ? st.coordDims : 2;
      } else {
        src = "vec4(0.0, 0.0, 0.0, 1.0)";
        dims = 4;
      }
    } else if (k.rhw) {
      src = "vec4(0.0, 0.0, 0.0, 1.0)";
      dims = 4;
    } else if (st.coordSource == 8) {
      src = "vec4(N, 1.0)";
      dims = 3;
    } else if (st.coordSource == 9) {
      src = "vec4(P, 1.0)";
      dims = 3;
    } else {
      src = "vec4(reflect(normalize(P), N), 1.0)";
      dims = 3;
    }
    if (st.ttfCount)
      Add(s, "  vTex%d = uTexMat[%d] * %s;\n", i, i, Extend(src, dims).c_str());
    else
      Add(s, "  vTex%d = %s;\n", i, src.c_str());
  }
  s += "}\n";
  return s;
}

// Wraps a program's own GLSL, which has to define VertexMain. That reads v0 to v15 and c[] and
// writes the o globals; main copies these to the varyings the fixed-function program also fills,
// so the fragment side need not know which ran.
std::string VertexCustom(const ProgramKey& k, const VertexShaderProgram& vs) {
  std::string s = "#version 330 core\n";
  for (int r = 0; r < 16; ++r) {
    if (vs.inputMask & (1u << r))
      Add(s, "layout(location = %d) in vec4 v%d;\n", r, r);
    else
      Add(s, "const vec4 v%d = vec4(0.0, 0.0, 0.0, 1.0);\n", r);
  }
  s += kVaryingsOut;
  if (k.flat) {
    s.replace(s.find("out vec4 vDiffuse;"), 18, "flat out vec4 vDiffuse;");
    s.replace(s.find("out vec4 vSpecular;"), 19, "flat out vec4 vSpecular;");
  }
  s += kFixClip;
  s += "uniform vec4 sqVsConst[96];\n"
       "uniform vec4 uClipPlanes[6];\n"
       "uniform vec4 uPoint;\n"
       "#define c sqVsConst\n"
       "vec4 oPos = vec4(0.0, 0.0, 0.0, 1.0);\n"
       "vec4 oD0 = vec4(1.0);\n"
       "vec4 oD1 = vec4(0.0);\n"
       "vec4 oT0 = vec4(0.0, 0.0, 0.0, 1.0), oT1 = vec4(0.0, 0.0, 0.0, 1.0), oT2 = vec4(0.0, 0.0, 0.0, 1.0),"
       " oT3 = vec4(0.0, 0.0, 0.0, 1.0);\n"
       "float oFog = 1.0;\n"
       "float oPts = -1.0;\n"
       "#line 1\n";
  s += vs.glsl;
  s += "\n#undef c\n"
       "void main() {\n"
       "  VertexMain();\n"
       "  gl_Position = SqFix(oPos);\n"
       "  vDiffuse = clamp(oD0, 0.0, 1.0);\n"
       "  vSpecular = clamp(oD1, 0.0, 1.0);\n"
       "  vTex0 = oT0; vTex1 = oT1; vTex2 = oT2; vTex3 = oT3;\n"
       "  vFog = clamp(oFog, 0.0, 1.0);\n"
       "  gl_PointSize = max(oPts >= 0.0 ? oPts : uPoint.x, 1.0);\n";
  // Here the planes are tested against oPos in Direct3D's clip space, before SqFix, not in world
  // space as in VertexFixed, so uClipPlanes has to be filled to match.
  for (int i = 0; i < kMaxClipPlanes; ++i)
    if (k.clipMask & (1u << i)) Add(s, "  gl_ClipDistance[%d] = dot(uClipPlanes[%d], oPos);\n", i, i);
  s += "}\n";
  return s;
}

// Sampling functions of the four stages (TexN, TexCoordN).
std::string StageFunctions(const ProgramKey& k) {
  std::string s;
  bool planar = false;
  // The helper is emitted once, however many stages need it. As an example, a 64 x 96 texture
  // holds a 64 x 64 picture: uv (0.5, 0.5) reads luma at (32, 32), U at (16, 80) and V at (48,
  // 80).
  for (const StageKey& st : k.stages) planar = planar || st.texKind == 4;
  if (planar)
    // A planar 4:2:0 picture: luma in the top two thirds of the rows, the
    // chroma rows below (U left, V right). Each plane is sampled inside its
    // own rows and columns, so filtering never mixes planes; limited-range
    // BT.601 to colour, as the video decoder's own conversion.
    s += "vec4 SqPlanar420(sampler2D s, vec2 uv) {\n"
         "  vec2 size = vec2(textureSize(s, 0));\n"
         "  float lumaRows = size.y * 2.0 / 3.0;\n"
         "  vec2 luma = vec2(uv.x * size.x, clamp(uv.y * lumaRows, 0.5, lumaRows - 0.5));\n"
         "  vec2 half_ = vec2(size.x * 0.5, size.y - lumaRows);\n"
         "  vec2 c = clamp(uv * half_, vec2(0.5), half_ - 0.5) + vec2(0.0, lumaRows);\n"
         "  float y = texture(s, luma / size).r;\n"
         "  float u = texture(s, c / size).r - 0.5019608;\n"
         "  float v = texture(s, (c + vec2(half_.x, 0.0)) / size).r - 0.5019608;\n"
         "  y = 1.1643836 * (y - 0.0627451);\n"
         "  return vec4(clamp(vec3(y + 1.5960268 * v, y - 0.3917623 * u - 0.8129676 * v, y + 2.0172321 * u),"
         " 0.0, 1.0), 1.0);\n"
         "}\n";
  for (int i = 0; i < kMaxTextureStages; ++i) {
    const StageKey& st = k.stages[i];
    // Kinds 2 and 3 are depth textures. Their shadow samplers need the compare mode that
    // ApplyTextures sets on the sampler object; without it the result is undefined.
    if (st.texKind == 2 || st.texKind == 3)
      Add(s, "uniform sampler2DShadow s%d;\n", i);
    else
      Add(s, "uniform sampler2D s%d;\n", i);
    if (k.pointSprite)
      Add(s, "vec4 TexCoord%d() { return vec4(gl_PointCoord, 0.0, 1.0); }\n", i);
    else
      Add(s, "vec4 TexCoord%d() { return vTex%d; }\n", i, i);
    Add(s, "vec4 Tex%d() {\n  vec4 t = TexCoord%d();\n", i, i);
    const int n = st.ttfCount;
    std::string uv = "t.xy", ref = "t.z";
    // The divisor is the last component the transform yields: a count of 3 with t = (2, 4, 2)
    // makes uv (1, 2). Counts above 4 would run past kComp.
    if (st.projected && n >= 2 && !k.pointSprite) {
      static const char* kComp[5] = {"", "x", "y", "z", "w"};
      Add(s, "  float q = t.%s;\n  if (q == 0.0) q = 1.0;\n", kComp[n]);
      uv = "(t.xy / q)";
      ref = "(t.z / q)";
    }
    switch (st.texKind) {
      case 0:
        s += "  return vec4(1.0);\n";
        break;  // no texture reads as opaque white
      case 1:
        Add(s, "  return texture(s%d, %s);\n", i, uv.c_str());
        break;
      case 4:
        Add(s, "  return SqPlanar420(s%d, %s);\n", i, uv.c_str());
        break;
      // ApplyTextures sets the comparison to less-or-equal, so the result is 1 where the
      // coordinate is not behind the stored depth and 0 where it is, copied to all four channels.
      default:
        // Depth textures compare the coordinate's z, given in the depth
        // format's integer steps, with the stored depth.
        Add(s, "  return vec4(texture(s%d, vec3(%s, %s / %s)));\n", i, uv.c_str(), ref.c_str(),
            st.texKind == 2 ? "16777215.0" : "65535.0");
        break;
    }
    s += "}\n";
  }
  return s;
}

// Turns one stage argument into GLSL that names the locals of main. Alpha is replicated first and
// complemented after, so stage 1's texture with both modifiers gives (1.0 - vec4(tex1.a)).
std::string Arg(std::uint8_t a, int stage) {
  std::string v;
  switch (a & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE:
      v = "diffuse";
      break;
    case D3DTA_CURRENT:
      v = "current";
      break;
    case D3DTA_TEXTURE:
      v = "tex" + std::to_string(stage);
      break;
    case D3DTA_TFACTOR:
      v = "uTFactor";
      break;
    case D3DTA_SPECULAR:
      v = "specular";
      break;
    case D3DTA_TEMP:
      v = "temp";
      break;
    default:
      v = "current";
      break;
  }
  if (a & D3DTA_ALPHAREPLICATE) v = "vec4(" + v + ".a)";
  if (a & D3DTA_COMPLEMENT) v = "(1.0 - " + v + ")";
  return v;
}

// Returns a vec4 expression. Arguments are pasted as text, sometimes more than once, so they have
// to be free of side effects and bracketed where needed. Results may leave 0..1, as the caller
// clamps them.
std::string Op(std::uint8_t op, const std::string& a0, const std::string& a1, const std::string& a2, int stage) {
  const std::string tex = "tex" + std::to_string(stage);
  switch (op) {
    case D3DTOP_SELECTARG1:
      return a1;
    case D3DTOP_SELECTARG2:
      return a2;
    case D3DTOP_MODULATE:
      return "(" + a1 + " * " + a2 + ")";
    case D3DTOP_MODULATE2X:
      return "(" + a1 + " * " + a2 + " * 2.0)";
    case D3DTOP_MODULATE4X:
      return "(" + a1 + " * " + a2 + " * 4.0)";
    case D3DTOP_ADD:
      return "(" + a1 + " + " + a2 + ")";
    case D3DTOP_ADDSIGNED:
      return "(" + a1 + " + " + a2 + " - 0.5)";
    case D3DTOP_ADDSIGNED2X:
      return "((" + a1 + " + " + a2 + " - 0.5) * 2.0)";
    case D3DTOP_SUBTRACT:
      return "(" + a1 + " - " + a2 + ")";
    case D3DTOP_ADDSMOOTH:
      return "(" + a1 + " + " + a2 + " - " + a1 + " * " + a2 + ")";
    // mix returns its second argument at weight 1, so the blends weight a1 by the alpha and a2 by
    // the rest.
    case D3DTOP_BLENDDIFFUSEALPHA:
      return "mix(" + a2 + ", " + a1 + ", diffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA:
      return "mix(" + a2 + ", " + a1 + ", " + tex + ".a)";
    case D3DTOP_BLENDFACTORALPHA:
      return "mix(" + a2 + ", " + a1 + ", uTFactor.a)";
    case D3DTOP_BLENDCURRENTALPHA:
      return "mix(" + a2 + ", " + a1 + ", current.a)";
    case D3DTOP_BLENDTEXTUREALPHAPM:
      return "(" + a1 + " + " + a2 + " * (1.0 - " + tex + ".a))";
    case D3DTOP_MODULATEALPHA_ADDCOLOR:
      return "vec4(" + a1 + ".rgb + " + a1 + ".a * " + a2 + ".rgb, " + a1 + ".a)";
    case D3DTOP_MODULATECOLOR_ADDALPHA:
      return "vec4(" + a1 + ".rgb * " + a2 + ".rgb + " + a1 + ".a, " + a1 + ".a)";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
      return "vec4((1.0 - " + a1 + ".a) * " + a2 + ".rgb + " + a1 + ".rgb, " + a1 + ".a)";
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
      return "vec4((1.0 - " + a1 + ".rgb) * " + a2 + ".rgb + " + a1 + ".a, " + a1 + ".a)";
    // Colours 0..1 stand for vectors of -0.5..0.5 and the factor 4 restores unit scale: 1.0
    // against 1.0 in one channel, with 0.5 elsewhere, gives 0.5 * 0.5 * 4 = 1.
    case D3DTOP_DOTPRODUCT3:
      return "vec4(clamp(dot(" + a1 + ".rgb - 0.5, " + a2 + ".rgb - 0.5) * 4.0, 0.0, 1.0))";
    case D3DTOP_MULTIPLYADD:
      return "(" + a0 + " + " + a1 + " * " + a2 + ")";
    case D3DTOP_LERP:
      return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
    case D3DTOP_PREMODULATE:
      return a1;
    default:
      return "current";  // bump mapping is not offered: the stage passes through
  }
}

// Decides whether a stage samples its texture or takes white instead. The two texture-alpha blends
// read the texture without naming it as an argument, so they are checked first.
bool UsesTexture(const StageKey& st) {
  auto is = [](std::uint8_t a) { return (a & D3DTA_SELECTMASK) == D3DTA_TEXTURE; };
  if (st.colorOp == D3DTOP_BLENDTEXTUREALPHA || st.colorOp == D3DTOP_BLENDTEXTUREALPHAPM ||
      st.alphaOp == D3DTOP_BLENDTEXTUREALPHA || st.alphaOp == D3DTOP_BLENDTEXTUREALPHAPM)
    return true;
  return is(st.colorArg0) || is(st.colorArg1) || is(st.colorArg2) ||
         (st.alphaOp != D3DTOP_DISABLE && (is(st.alphaArg0) || is(st.alphaArg1) || is(st.alphaArg2)));
}

const char* CompareExpr(std::uint8_t func) {
  switch (func) {
    case D3DCMP_NEVER:
      return "false";
    case D3DCMP_LESS:
      return "a < uAlphaRef";
    case D3DCMP_EQUAL:
      return "a == uAlphaRef";
    case D3DCMP_LESSEQUAL:
      return "a <= uAlphaRef";
    case D3DCMP_GREATER:
      return "a > uAlphaRef";
    case D3DCMP_NOTEQUAL:
      return "a != uAlphaRef";
    case D3DCMP_GREATEREQUAL:
      return "a >= uAlphaRef";
    default:
      return "true";
  }
}

// Fog and the alpha test close every pixel program.
std::string FinishPixel(const ProgramKey& k, const char* colour) {
  std::string s;
  if (k.fog) Add(s, "  %s.rgb = mix(uFogColor.rgb, %s.rgb, vFog);\n", colour, colour);
  // An alphaFunc of 0 means no test. Rounding to whole steps makes the equality tests exact: alpha
  // 0.5 gives floor(127.5 + 0.5) = 128.
  if (k.alphaFunc) {
    // The test compares the 8-bit alpha with the reference 0..255.
    Add(s, "  { float a = floor(clamp(%s.a, 0.0, 1.0) * 255.0 + 0.5);\n    if (!(%s)) discard; }\n", colour,
        CompareExpr(k.alphaFunc));
  }
  Add(s, "  fragColour = %s;\n", colour);
  return s;
}

}  // namespace

std::string BuildVertexShader(const ProgramKey& key, const VertexShaderProgram* vs) {
  return vs ? VertexCustom(key, *vs) : VertexFixed(key);
}

// Both kinds of pixel program share the declarations, the texture functions and FinishPixel. The
// functions precede the program's own text because GLSL wants them declared before use; that text
// has to define PixelMain.
std::string BuildFragmentShader(const ProgramKey& k, const PixelShaderProgram* ps) {
  std::string s = "#version 330 core\n";
  s += VaryingsIn(k.flat);
  s += "uniform vec4 uTFactor;\n"
       "uniform vec4 uFogColor;\n"
       "uniform float uAlphaRef;\n"
       "out vec4 fragColour;\n";
  s += StageFunctions(k);
  if (ps) {
    s += "uniform vec4 sqPsConst[8];\n"
         "vec4 v0, v1;\n"
         "#define c sqPsConst\n"
         "#line 1\n";
    s += ps->glsl;
    s += "\n#undef c\n"
         "void main() {\n"
         "  v0 = vDiffuse;\n"
         "  v1 = vSpecular;\n"
         "  vec4 result = PixelMain();\n";
    s += FinishPixel(k, "result");
    s += "}\n";
    return s;
  }
  s += "void main() {\n"
       "  vec4 diffuse = vDiffuse;\n"
       "  vec4 specular = vSpecular;\n"
       "  vec4 current = diffuse;\n"
       "  vec4 temp = vec4(0.0);\n";
  for (int i = 0; i < k.numStages; ++i) {
    const StageKey& st = k.stages[i];
    // The temporary string lives until the end of the whole statement, so the pointer from c_str
    // stays valid while Add runs.
    Add(s, "  {\n    vec4 tex%d = %s;\n", i,
        UsesTexture(st) ? ("Tex" + std::to_string(i) + "()").c_str() : "vec4(1.0)");
    const std::string c = Op(st.colorOp, Arg(st.colorArg0, i), Arg(st.colorArg1, i), Arg(st.colorArg2, i), i);
    std::string a;
    if (st.colorOp == D3DTOP_DOTPRODUCT3)
      a = c;  // the dot product goes to alpha as well
    else if (st.alphaOp == D3DTOP_DISABLE)
      a = "current";
    else
      a = Op(st.alphaOp, Arg(st.alphaArg0, i), Arg(st.alphaArg1, i), Arg(st.alphaArg2, i), i);
    // Clamping at each stage matters to the next one: 0.8 + 0.5 arrives there as 1.0, not 1.3.
    Add(s, "    vec4 r = clamp(vec4((%s).rgb, (%s).a), 0.0, 1.0);\n", c.c_str(), a.c_str());
    Add(s, "    %s = r;\n  }\n", st.resultTemp ? "temp" : "current");
  }
  if (k.specularEnable) s += "  current.rgb = clamp(current.rgb + specular.rgb, 0.0, 1.0);\n";
  s += FinishPixel(k, "current");
  s += "}\n";
  return s;
}

namespace {
// Returns a shader the caller has to delete, or 0 with nothing left to free. The log is written
// just on failure, cut to fit the buffer.
GLuint Compile(GLenum stage, const std::string& source, std::string* log) {
  GLuint sh = glCreateShader(stage);
  const char* src = source.c_str();
  glShaderSource(sh, 1, &src, nullptr);
  glCompileShader(sh);
  GLint ok = 0;
  glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buf[2048] = {};
    glGetShaderInfoLog(sh, sizeof buf - 1, nullptr, buf);
    if (log) *log = buf;
    glDeleteShader(sh);
    return 0;
  }
  return sh;
}
}  // namespace

bool CheckShaderCompiles(GLenum stage, const std::string& source, std::string* log) {
  GLuint sh = Compile(stage, source, log);
  if (!sh) return false;
  glDeleteShader(sh);
  return true;
}

// Returns a linked program that the caller owns, or 0 after logging the reason. Both texts should
// come from the same key, so that their varyings agree.
GLuint CompileProgram(const std::string& vertex, const std::string& fragment) {
  std::string log;
  GLuint vs = Compile(GL_VERTEX_SHADER, vertex, &log);
  if (!vs) {
    LogD3D(5, "vertex program does not compile: %s", log.c_str());
    return 0;
  }
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, &log);
  if (!fs) {
    LogD3D(5, "pixel program does not compile: %s", log.c_str());
    glDeleteShader(vs);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // While attached, the shaders are only marked for deletion; OpenGL frees them along with the
  // program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char buf[2048] = {};
    glGetProgramInfoLog(p, sizeof buf - 1, nullptr, buf);
    LogD3D(5, "program does not link: %s", buf);
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

GlProgram::~GlProgram() {
  if (program) glDeleteProgram(program);
}

}  // namespace plat::d3d
