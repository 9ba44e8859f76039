/*
 * Draws the glass highlight and the lightning flash over meshes, and owns the shader and state
 * blocks these need. MaterialRenderCallback is the entry: it picks the lightning pass for meshes
 * without fade descriptors and the glass highlight for those with them. The highlight compiles its
 * shader on first use and notes which subsets it drew, for the caller to read afterwards.
 * CreateStateBlocks has to run before the highlight can switch and restore stage states.
 * Everything shares file-level state and the device in gRender, so one mesh is handled at a time.
 */
#include "render/MaterialShaders.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "core/Log.h"
#include "core/Maths.h"
#include "core/Options.h"
#include "platform/d3d/Device.h"
#include "platform/fs/FileSystem.h"
#include "render/DeviceUtil.h"
#include "render/RenderContext.h"
#include "render/Texture.h"

namespace d3d = plat::d3d;

namespace {

// The register numbers are the v0 and v8 of the shader source. The entries it doesn't read still
// count, since they set the offsets: position 12, normal 12, colour 4 and the first coordinates 8
// bytes put v8 at byte 36 of a 44-byte vertex.
const std::uint32_t kDeclaration[] = {
    d3d::D3DVSD_STREAM(0),
    d3d::D3DVSD_REG(0, d3d::D3DVSDT_FLOAT3),
    d3d::D3DVSD_REG(6, d3d::D3DVSDT_FLOAT3),
    d3d::D3DVSD_REG(5, d3d::D3DVSDT_D3DCOLOR),
    d3d::D3DVSD_REG(7, d3d::D3DVSDT_FLOAT2),
    d3d::D3DVSD_REG(8, d3d::D3DVSDT_FLOAT2),
    d3d::D3DVSD_END(),
};

// Distance from the camera makes the reflection more opaque; the second
// coordinate set carries the lightmap.
const char* const kGlassSource = R"(
void VertexMain() {
  vec4 position = vec4(v0.xyz, 1.0);
  vec3 toCamera = c[8].xyz - position.xyz;
  float d = dot(toCamera, toCamera);
  vec4 p = vec4(dot(position, c[0]), dot(position, c[1]), dot(position, c[2]), dot(position, c[3]));
  oPos = vec4(dot(p, c[4]), dot(p, c[5]), dot(p, c[6]), dot(p, c[7]));
  vec3 t = vec3(dot(p.xyz, c[0].xyz), dot(p.xyz, c[1].xyz), dot(p.xyz, c[2].xyz));
  oT0 = vec4(t * c[13].xyz, 1.0);
  oT1 = vec4(v8.xy, 0.0, 1.0);
  oD0 = c[10] + d * c[11];
}
)";

MaterialEffectRecord gEffect;
// One byte per subset, 1 where the highlight drew it. It is refilled only when a callback reaches
// the highlight, whereas gDrawnCount is reset on every callback.
std::vector<std::uint8_t> gDrawn;
int gDrawnCount = 0;

std::unique_ptr<VertexShaderHolder> gGlass;
// Set after the compile tries run out, so that later frames return at once; ReleaseGlassShader
// clears it.
bool gGlassGaveUp = false;
float gLightningAngle = 0;

// State block tokens, 0 meaning none. A save block holds the states found before drawing, a draw
// block those the effect wants.
std::uint32_t gGlassSave = 0, gGlassDraw = 0, gMetalSave = 0, gMetalDraw = 0;

// Vertex processing flag for new shaders; -1 means the device has not been asked yet.
int gUsage = -1;

void ShowMessage(const char* text, const char* caption) { GetRenderHooks().ShowMessageBox(text, caption); }

void SetVec(std::uint32_t reg, float x, float y, float z, float w) {
  const float v[4] = {x, y, z, w};
  gRender.device->SetVertexShaderConstant(reg, v, 1);
}

// Between Begin and End the calls are recorded, not applied. Stage 0 yields sky * (1 - vertex
// alpha) + vertex colour, so at alpha 0.6 the sky counts for 0.4. Stage 1 multiplies that by the
// lightmap's colour and adds its alpha.
void RecordGlass(d3d::Device* dev, std::uint32_t* token) {
  dev->BeginStateBlock();
  dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_ADD);
  dev->SetTextureStageState(0, d3d::D3DTSS_COLOROP, d3d::D3DTOP_MODULATEINVALPHA_ADDCOLOR);
  dev->SetTextureStageState(0, d3d::D3DTSS_COLORARG1, d3d::D3DTA_DIFFUSE);
  dev->SetTextureStageState(0, d3d::D3DTSS_COLORARG2, d3d::D3DTA_TEXTURE);
  dev->SetTextureStageState(0, d3d::D3DTSS_MAGFILTER, d3d::D3DTEXF_ANISOTROPIC);
  dev->SetTextureStageState(0, d3d::D3DTSS_MINFILTER, d3d::D3DTEXF_ANISOTROPIC);
  dev->SetTextureStageState(1, d3d::D3DTSS_COLOROP, d3d::D3DTOP_MODULATECOLOR_ADDALPHA);
  dev->SetTextureStageState(1, d3d::D3DTSS_COLORARG1, d3d::D3DTA_TEXTURE);
  dev->SetTextureStageState(1, d3d::D3DTSS_COLORARG2, d3d::D3DTA_CURRENT);
  dev->SetTextureStageState(1, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_DISABLE);
  dev->SetTextureStageState(2, d3d::D3DTSS_COLOROP, d3d::D3DTOP_DISABLE);
  dev->EndStateBlock(token);
}

// Unlike the glass, stage 0 passes its texture through with no vertex colour; stage 1 combines as
// for the glass.
void RecordMetal(d3d::Device* dev, std::uint32_t* token) {
  dev->BeginStateBlock();
  dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_DISABLE);
  dev->SetTextureStageState(0, d3d::D3DTSS_COLOROP, d3d::D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, d3d::D3DTSS_COLORARG1, d3d::D3DTA_TEXTURE);
  dev->SetTextureStageState(0, d3d::D3DTSS_MAGFILTER, d3d::D3DTEXF_ANISOTROPIC);
  dev->SetTextureStageState(0, d3d::D3DTSS_MINFILTER, d3d::D3DTEXF_ANISOTROPIC);
  dev->SetTextureStageState(1, d3d::D3DTSS_COLOROP, d3d::D3DTOP_MODULATECOLOR_ADDALPHA);
  dev->SetTextureStageState(1, d3d::D3DTSS_COLORARG1, d3d::D3DTA_TEXTURE);
  dev->SetTextureStageState(1, d3d::D3DTSS_COLORARG2, d3d::D3DTA_CURRENT);
  dev->SetTextureStageState(2, d3d::D3DTSS_COLOROP, d3d::D3DTOP_DISABLE);
  dev->SetTextureStageState(3, d3d::D3DTSS_COLOROP, d3d::D3DTOP_DISABLE);
  dev->EndStateBlock(token);
}

// Normals pointing away from the centre, for glass that has none.
void PrepareRadialNormals(MaterialMesh* mesh) {
  if (mesh->HasNormals()) return;
  if (!mesh->CloneWithNormals(true)) return;
  const Vec3 centre = mesh->CentrePoint();
  for (int i = 0; i < mesh->VertexCount(); ++i) {
    Vec3 n = mesh->VertexPosition(i) - centre;
    const float len = Vec3Length(n);
    // A vertex exactly at the centre has no direction, so it gets straight up instead of a
    // division by zero.
    mesh->SetVertexNormal(i, len > 0 ? n / len : Vec3(0, 1, 0));
  }
}

void EnsureNormals(MaterialMesh* mesh) {
  // Normals are computed only when they were just added, so a mesh that brings its own keeps them.
  if (mesh->HasNormals()) return;
  if (mesh->CloneWithNormals(false)) mesh->ComputeNormals();
}

// Needs gDrawn already sized to the mesh's subset count, because the loop writes to it by subset
// index.
void DrawGlassHighlight(MaterialMesh* mesh, d3d::Texture* lightmap) {
  d3d::Device* dev = gRender.device;
  if (!dev || gGlassGaveUp) return;
  if (!gGlass) {
    gGlass = std::make_unique<VertexShaderHolder>();
    gGlass->SetSource(kGlassSource, kDeclaration);
    if (!CompileShaderOrWarn(*gGlass)) {
      // The highlight stays off rather than asking again every frame.
      gGlassGaveUp = true;
      gConfig.Highlights = 0;
      gGlass.reset();
      return;
    }
  }
  GetRenderHooks().UpdateViewMatrix();
  Matrix4 t;
  // The shader multiplies by taking a dot product with each register, so every register must hold
  // a matrix column, and the transpose provides that. The view goes to c0 to c3 and the projection
  // to c4 to c7.
  MatrixTranspose(t, gRender.view);
  dev->SetVertexShaderConstant(0, t.m, 4);
  MatrixTranspose(t, gRender.projection);
  dev->SetVertexShaderConstant(4, t.m, 4);
  SetVec(8, gRender.cameraPosition.x, gRender.cameraPosition.y, gRender.cameraPosition.z, 1);
  // c10 is the base colour and c11 the growth per squared distance. At 20 units the square is 400,
  // so alpha is 0.2 + 0.4 = 0.6; it reaches 1 at a square of 800, about 28 units.
  SetVec(10, 0.5f, 0.5f, 0.6f, 0.2f);
  SetVec(11, 0, 0, 0, 0.001f);
  SetVec(13, -0.05f, 0.05f, 1.0f, 1.0f);
  SetVec(12, 0.0001f, 0.0001f, 0.0001f, 0.0001f);
  // Through the cache each time: a hash look-up, and never a handle the cache has let go.
  Texture* environment = LoadBmpTexture("sky.tga", "FX\\");
  // The declaration expects a normal between position and colour, so the mesh must have them
  // before it is drawn.
  PrepareRadialNormals(mesh);
  dev->SetTexture(0, environment->GetDeviceTexture());
  dev->SetTexture(1, lightmap);
  // Capture has to come before apply, or the glass states would be saved as the ones to restore.
  // The blocks cover stage states only, so the two textures set above are not put back.
  if (gGlassSave) dev->CaptureStateBlock(gGlassSave);
  if (gGlassDraw) dev->ApplyStateBlock(gGlassDraw);
  const int broken = mesh->BrokenSubset();
  for (int s = 0; s < mesh->SubsetCount(); ++s) {
    // Only subsets with one of the top four bits set in their word are glass to this pass, and the
    // broken subset is skipped.
    if (s == broken || !(mesh->SubsetWord(s) & 0xF0000000u)) continue;
    mesh->DrawSubsetWithShader(s, gGlass->Handle());
    gDrawn[std::size_t(s)] = 1;
    ++gDrawnCount;
  }
  if (gGlassSave) dev->ApplyStateBlock(gGlassSave);
}

void DrawLightningPass(MaterialMesh* mesh, Texture* const* textures, bool fromHook) {
  d3d::Device* dev = gRender.device;
  if (!dev) return;
  mesh->PrepareForDraw();
  Texture* lightning = LoadBmpTexture("Lightning.tga", "FX\\");
  EnsureNormals(mesh);
  d3d::Texture* picture = lightning->GetDeviceTexture();
  dev->SetTexture(0, picture);
  dev->SetTexture(1, picture);
  dev->SetTextureStageState(0, d3d::D3DTSS_COLOROP, d3d::D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, d3d::D3DTSS_COLORARG1, d3d::D3DTA_TEXTURE);
  dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_DISABLE);
  // From the hook the flash is added to the mesh's own texture; otherwise stage 1 shows the flash
  // alone.
  dev->SetTextureStageState(1, d3d::D3DTSS_COLOROP, fromHook ? d3d::D3DTOP_ADD : d3d::D3DTOP_SELECTARG1);
  dev->SetTextureStageState(1, d3d::D3DTSS_COLORARG1, d3d::D3DTA_TEXTURE);
  dev->SetTextureStageState(1, d3d::D3DTSS_COLORARG2, d3d::D3DTA_CURRENT);
  dev->SetTextureStageState(2, d3d::D3DTSS_COLOROP, d3d::D3DTOP_DISABLE);
  Matrix4 m = Matrix4::Identity();
  // The flash is mapped from the camera-space position, halved and with y flipped, and row 3
  // shifts it around a circle as the angle grows. At angle 0 a point at (2, 1) gets u = 1 + 0 = 1
  // and v = -0.5 + 1 = 0.5.
  m.m[0][0] = 0.5f;
  m.m[1][1] = -0.5f;
  m.m[3][0] = std::sin(gLightningAngle);
  m.m[3][1] = std::cos(gLightningAngle);
  dev->SetTransform(d3d::D3DTS_TEXTURE1, &m);
  dev->SetTextureStageState(1, d3d::D3DTSS_TEXTURETRANSFORMFLAGS, d3d::D3DTTFF_COUNT2);
  dev->SetTextureStageState(1, d3d::D3DTSS_TEXCOORDINDEX, d3d::D3DTSS_TCI_CAMERASPACEPOSITION);
  for (int s = 0; s < mesh->SubsetCount(); ++s) {
    // Each mesh shows its own textures under the flash.
    Texture* own = textures ? textures[s] : nullptr;
    // This replaces the flash on stage 0, while stage 1 keeps it for all subsets. A subset without
    // a texture gets null, so it can't inherit the previous one's.
    dev->SetTexture(0, own ? own->GetDeviceTexture() : nullptr);
    mesh->DrawSubset(s);
  }
  // No state block is used here, so stage 1 is put back by hand. Otherwise later draws would go on
  // taking their second coordinates from the camera-space position.
  dev->SetTransform(d3d::D3DTS_TEXTURE1, &gRender.identity);
  dev->SetTextureStageState(1, d3d::D3DTSS_TEXTURETRANSFORMFLAGS, d3d::D3DTTFF_DISABLE);
  dev->SetTextureStageState(1, d3d::D3DTSS_TEXCOORDINDEX, 1);
  dev->SetTextureStageState(1, d3d::D3DTSS_COLOROP, d3d::D3DTOP_DISABLE);
  dev->SetTextureStageState(1, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_DISABLE);
}

}  // namespace

void SetLightningFlash(const MaterialEffectRecord& record) { gEffect = record; }
// Only the active mark is cleared; the record's other fields stay until the next flash is set.
void ClearLightningFlash() { gEffect.active = 0; }

const char* GlassShaderSource() { return kGlassSource; }

// Returns true only on the lightning branch. After a glass highlight it returns false, and the
// subsets already drawn are found through HighlightDrawnSubsets.
bool MaterialRenderCallback(MaterialMesh* mesh, d3d::Texture* lightmapTexture, Texture* const* textures) {
  gDrawnCount = 0;
  if (!mesh) return false;
  if (!mesh->HasFadeDescriptors()) {
    if (gEffect.active && gEffect.kind == kLightningEffect) {
      DrawLightningPass(mesh, textures, true);
      return true;
    }
    return false;
  }
  if (!gConfig.Highlights || mesh->HasRemovedTriangles()) {
    // Normals, such as those an earlier highlight added, are taken off before the fade is
    // computed.
    if (mesh->HasNormals()) mesh->StripNormals();
    mesh->ComputeFade();
    return false;
  }
  // The marks must be sized and zeroed before the highlight runs; a negative subset count is
  // treated as none.
  gDrawn.assign(std::size_t(std::max(0, mesh->SubsetCount())), 0);
  DrawGlassHighlight(mesh, lightmapTexture);
  return false;
}

const std::vector<std::uint8_t>& HighlightDrawnSubsets() { return gDrawn; }
int HighlightDrawnCount() { return gDrawnCount; }

// ---------------------------------------------------------------------------

VertexShaderHolder::~VertexShaderHolder() { Release(); }

// Replaces the source and drops any compiled handle, so Compile has to be called again before
// drawing.
void VertexShaderHolder::SetSource(const std::string& glsl, const std::uint32_t* declaration) {
  Release();
  declaration_.clear();
  // Copied up to and including the end token (a bounded walk).
  for (int i = 0; declaration && i < 64; ++i) {
    declaration_.push_back(declaration[i]);
    if (declaration[i] == d3d::D3DVSD_END()) break;
  }
  // A null declaration, or one with no end token among its first 64 entries, still gets one, so
  // the device never reads past the vector.
  if (declaration_.empty() || declaration_.back() != d3d::D3DVSD_END()) declaration_.push_back(d3d::D3DVSD_END());
  source_ = glsl;
}

bool VertexShaderHolder::Compile() {
  d3d::Device* dev = gRender.device;
  if (!dev) return false;
  if (gUsage < 0) {
    d3d::D3DCAPS8 caps{};
    dev->GetDeviceCaps(&caps);
    // The low word holds the shader version: 1.1 is 0x0101, or 257, and passes, while a device
    // without vertex shaders reports 0 and gets software processing.
    gUsage = (caps.VertexShaderVersion & 0xFFFF) > 63 ? 0 : int(d3d::D3DUSAGE_SOFTWAREPROCESSING);
  }
  const std::string& text = source_;
  // Release drops the handle but keeps source and declaration, so `text` stays valid and Compile
  // can be repeated.
  Release();
  std::uint32_t h = 0;
  if (d3d::Failed(dev->CreateVertexShader(declaration_.data(), text.c_str(), &h, std::uint32_t(gUsage))) || !h)
    return false;
  handle_ = h;
  return true;
}

void VertexShaderHolder::Release() {
  if (handle_ && gRender.device) gRender.device->DeleteVertexShader(handle_);
  handle_ = 0;
}

void VertexShaderHolder::SetConstants(std::uint32_t reg, const void* data, std::uint32_t count) {
  if (gRender.device) gRender.device->SetVertexShaderConstant(reg, data, count);
}

// Each failed try shows a message box, and the log line is written only once all tries are used
// up.
bool CompileShaderOrWarn(VertexShaderHolder& holder) {
  for (int attempt = 0; attempt < kShaderCompileTries; ++attempt) {
    if (holder.Compile()) return true;
    ShowMessage("Shader Compilation Error:", "Error");
  }
  LogMessage(5, "A built-in shader does not compile; giving up after %d tries", kShaderCompileTries);
  return false;
}

// Call this while the old device is still bound: the holder's destructor needs it to delete the
// shader.
void ReleaseGlassShader() {
  gGlass.reset();
  gGlassGaveUp = false;  // a new device may compile it
}

void MaterialShaders::CreateStateBlocks() {
  // Freeing the old blocks first keeps a repeated call from losing their tokens.
  Release();
  d3d::Device* dev = gRender.device;
  if (!dev) return;
  // Save and draw blocks are recorded from the same list on purpose: capturing refreshes exactly
  // the states a block contains, so the save block covers all that the draw block changes.
  RecordGlass(dev, &gGlassSave);
  RecordGlass(dev, &gGlassDraw);
  RecordMetal(dev, &gMetalSave);
  RecordMetal(dev, &gMetalDraw);
}

// The tokens become 0, which the highlight checks before using them.
void MaterialShaders::Release() {
  DeleteBlock(gGlassSave);
  DeleteBlock(gGlassDraw);
  DeleteBlock(gMetalSave);
  DeleteBlock(gMetalDraw);
}

float MaterialShaders::LightningAngle() { return gLightningAngle; }

void MaterialShaders::StepLightning(float real) {
  // A NaN or infinite step would leave the angle NaN for good, so it is dropped along with zero
  // and negative ones.
  if (!std::isfinite(real) || real <= 0) return;
  // One turn every 4 pi seconds; kept within a turn so that it never loses precision.
  gLightningAngle = std::fmod(gLightningAngle + 0.5f * real, 2.0f * float(M_PI));
}
