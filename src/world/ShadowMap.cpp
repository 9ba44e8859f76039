/*
 * Each frame within its hours, Update rebuilds the caster list, aims an orthographic light camera
 * at the caster nearest the viewer and draws the list into a colour target of light weights and a
 * depth texture. The shadow floor, camera copies, light direction and light matrices have to be
 * set before that drawing, since the casters read them back through gShadowMap for their fade and
 * shadow volume. AnyCasterShadows then tells whether a mesh can be darkened, and BeginReceiver
 * sets up the lookup from camera space. Restore makes the device objects, Release drops them, and
 * a failed start leaves gShadowMap null.
 */
#include "world/ShadowMap.h"
#include <memory>

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "core/Maths.h"
#include "core/Options.h"
#include "models/SceneModel.h"
#include "platform/d3d/Device.h"
#include "render/DeviceUtil.h"
#include "render/RenderContext.h"
#include "render/Texture.h"
#include "world/SkyManager.h"
#include "world/SunModel.h"
#include "world/WorldEnv.h"

namespace d3d = plat::d3d;

ShadowMapRenderer* gShadowMap = nullptr;
float gShadowFloor = 0.5f;

namespace {

// Shared by every renderer, because the functions that make and release them are static. RenderMap
// skips saving and restoring the depth states while the first is 0.
std::uint32_t g_depthBlock = 0, g_stageBlock = 0;

// Scale and weight factor of each pass, largest first. Later passes overwrite earlier ones, which
// leaves pale rings around a full core: a fade of 0.5 is stored as 0.675 at scale 1.12, 0.6 at
// 1.08 and 0.5 at 1.0. In the opposite order the palest pass would cover the rest.
constexpr float kPasses[8][2] = {{1.12f, 1.35f}, {1.11f, 1.3f}, {1.1f, 1.28f},  {1.09f, 1.25f},
                                 {1.08f, 1.2f},  {1.04f, 1.1f}, {1.02f, 1.05f}, {1.0f, 1.0f}};

// The program reads only a three-float position, which has to come first in the vertices of stream
// 0.
const std::uint32_t kCasterDeclaration[] = {d3d::D3DVSD_STREAM(0), d3d::D3DVSD_REG(0, d3d::D3DVSDT_FLOAT3),
                                            d3d::D3DVSD_END()};

// The caster: its position through the matrix in c0..c3, its colour the weight in c4.
const char* const kCasterProgram = R"(
void VertexMain() {
  vec4 p = vec4(v0.xyz, 1.0);
  oPos = vec4(dot(p, c[0]), dot(p, c[1]), dot(p, c[2]), dot(p, c[3]));
  oD0 = c[4];
}
)";

// The receiver: stage 0 the map's weight, stage 1 the depth comparison (1 in
// front of every caster), stage 2 the surface, stage 3 its lightmap. In
// shadow the light is the smaller of lightmap and weight; the lightmap's
// alpha carries its excess.
// The second program also takes the vertex alpha (faded surfaces).
#define SQ_RECEIVER_PROGRAM(ALPHA)                               \
  "vec4 PixelMain() {\n"                                         \
  "  vec4 t0 = Tex0(), t1 = Tex1(), t2 = Tex2(), t3 = Tex3();\n" \
  "  vec4 r0 = mix(t3, t0, step(vec4(0.0), t3 - t0));\n"         \
  "  vec4 r1 = mix(r0, t3, step(vec4(0.0), t1 - vec4(0.5)));\n"  \
  "  vec4 r = clamp(t2 * r1 + vec4(t3.a), 0.0, 1.0);\n"          \
  "  return vec4(r.rgb, " ALPHA                                  \
  ");\n"                                                         \
  "}\n"
const char* const kReceiverPrograms[2] = {SQ_RECEIVER_PROGRAM("t2.a"), SQ_RECEIVER_PROGRAM("t2.a * v0.a")};
#undef SQ_RECEIVER_PROGRAM

// Gives the zero vector for a length of 1e-12 or less instead of dividing by it;
// ComputeLightMatrices tests for that zero to pick another up axis.
Vec3 Normalised(const Vec3& v) {
  const float l = std::sqrt(LengthSq(v));
  return l > 1e-12f ? v * (1.0f / l) : Vec3(0, 0, 0);
}

// The result is in the map's own coordinates, -1 to 1 across its width and height, which the
// margins in ComputeFade count on.
Vec3 Project(const Vec3& p, const Matrix4& view, const Matrix4& projection) {
  Vec3 v, out;
  Vec3TransformCoord(v, p, view);
  Vec3TransformCoord(out, v, projection);
  return out;
}

}  // namespace

// At 15:30 the index is 7, so the divisor lies halfway between 5 and 7: a sun height of 0.6 gives
// 0.6 / 6 = 0.1 plus the ambient. Hours outside 8 to 20 take the nearest end of the table.
float ShadowFloorFor(int hour, int minute, float sunHeight, float ambient) {
  const int i = std::clamp(hour - 8, 0, 12);
  const float t0 = kShadowHourDivisors[i], t1 = kShadowHourDivisors[std::min(i + 1, 12)];
  return sunHeight / (t0 + (t1 - t0) * float(minute) / 60.0f) + ambient;
}

// Only the vertical part is changed, so the shadow keeps its compass direction. A sun at (3, 1, 4)
// gives (-3, -1, -4) with a horizontal length of 5; y becomes -5 before normalising. This also
// bounds the length of shadows when the sun is low.
Vec3 ShadowLightDirection(const Vec3& sun) {
  Vec3 l = -1.0f * sun;
  const float horizontal = std::sqrt(l.x * l.x + l.z * l.z);
  if (-l.y < horizontal) l.y = -horizontal;
  return Normalised(l);
}

// ---------------------------------------------------------------------------
// Casters

ModelShadowCaster::ModelShadowCaster(SceneModel* m, const void* ownerObject, ShadowCaster* mainCaster) {
  // Without a main caster this one is its own main. Code elsewhere tests main != this to tell a
  // second model, which borrows its fade and centre from the main one.
  model = m;
  owner = ownerObject;
  main = mainCaster ? mainCaster : this;
}

// Stores the shadow volume that MayShadow tests: the box centre, two axes at right angles to the
// light, and the extents along them. It needs this frame's lightDirection, so Update sets that
// first. Second models are skipped because MayShadow rejects them anyway.
void ModelShadowCaster::Prepare() {
  if (main != this || !model || !gShadowMap) return;
  MatrixGetPosition(model->WorldMatrix(), position);
  boxMax = model->m_BoxMax;
  boxMin = model->m_BoxMin;
  centre = (boxMax + boxMin) * 0.5f;
  half = (boxMax - boxMin) * 0.5f;
  light = gShadowMap->lightDirection;
  // axisA is horizontal and axisB is perpendicular to both it and the light, so together they span
  // the shadow's cross-section.
  axisA = Normalised(Vec3(-light.z, 0, light.x));
  axisB = Normalised(Cross(axisA, light));
  radius = std::sqrt(half.x * half.x + half.z * half.z);
  halfHeight = half.y;
}

// A separation test: one axis that parts the shadow volume from the mesh's box is enough to answer
// false. A caster left undrawn this frame, for instance because it lies too near the map's edge,
// cannot shadow anything, which the comparison of lastFrame catches.
bool ModelShadowCaster::MayShadow(const MeshObject& mesh) {
  if (!gShadowMap || lastFrame != gShadowMap->frame || main != this) return false;
  const Vec3 m = (mesh.m_BoxMax + mesh.m_BoxMin) * 0.5f;
  const Vec3 mh = (mesh.m_BoxMax - mesh.m_BoxMin) * 0.5f;
  const Vec3 k = centre;
  // The prism of the shadow against the mesh's box, axis by axis.
  Vec3 prism[8];
  // Taken relative to the mesh's centre, so its box becomes plus or minus mh on each axis.
  const Vec3 base = k - m;
  prism[0] = base + axisA * radius;
  prism[1] = base - axisA * radius;
  prism[2] = base + axisB * halfHeight;
  prism[3] = base - axisB * halfHeight;
  // The volume ends 10 units down the light; meshes wholly beyond that are not treated as
  // shadowed.
  for (int i = 0; i < 4; ++i) prism[i + 4] = prism[i] + light * 10.0f;
  const float hs[3] = {mh.x, mh.y, mh.z};
  for (int axis = 0; axis < 3; ++axis) {
    bool allAbove = true, allBelow = true;
    for (const Vec3& p : prism) {
      const float c = axis == 0 ? p.x : axis == 1 ? p.y : p.z;
      allAbove &= c >= hs[axis];
      allBelow &= c <= -hs[axis];
    }
    if (allAbove || allBelow) return false;
  }
  // The mesh's corners relative to the caster, along each horizontal axis.
  Vec3 corners[8];
  for (int i = 0; i < 8; ++i)
    corners[i] = Vec3(i & 1 ? mesh.m_BoxMax.x : mesh.m_BoxMin.x, i & 2 ? mesh.m_BoxMax.y : mesh.m_BoxMin.y,
                      i & 4 ? mesh.m_BoxMax.z : mesh.m_BoxMin.z) -
                 k;
  // True when all corners lie on the same side of the strip of the given half-width around the
  // light's axis through the caster.
  auto apart = [&](const Vec3& axis, float extent) {
    bool inside = false, allPlus = true, allMinus = true;
    for (const Vec3& c : corners) {
      const float d = Dot(c, axis);
      inside |= std::fabs(d) < extent;
      allPlus &= d > extent;
      allMinus &= d <= -extent;
    }
    return !inside && (allPlus || allMinus);
  };
  if (apart(axisA, radius) || apart(axisB, halfHeight)) return false;
  // A mesh whose corners all lie on the sun's side of the caster's centre cannot receive its
  // shadow.
  bool sunSide = true;
  for (const Vec3& c : corners) sunSide &= Dot(c, light) < 0;
  return !sunSide;
}

// The distance is squared, and doubled for objects without an owner, so that owned ones win the
// focus of the map more easily: a world object 5 units away counts 50 and loses to an owned one at
// 7 units, which counts 49.
float ModelShadowCaster::DistanceToCamera() {
  if (!model || !gShadowMap) return 1e30f;
  Vec3 p;
  MatrixGetPosition(model->WorldMatrix(), p);
  const float d = LengthSq(p - gShadowMap->cameraPosition);
  return owner ? d : 2.0f * d;
}

// Computes the light weight of the shadow, where 1 means no darkening. False means the caster is
// not drawn. A second model asks its main one, so both parts of an actor fade and vanish together.
bool ModelShadowCaster::ComputeFade() {
  if (main != this) {
    const bool r = main->ComputeFade();
    fade = main->fade;
    return r;
  }
  fade = 1.0f;
  if (!model || !gShadowMap) return false;
  Vec3 base;
  MatrixGetPosition(model->WorldMatrix(), base);
  const Vec3 top = base + Vec3(0, model->m_BoxMax.y - model->m_BoxMin.y, 0);
  const Vec3 a = Project(base, gShadowMap->lightView, gShadowMap->lightProjection);
  Vec3 b = Project(top, gShadowMap->lightView, gShadowMap->lightProjection);
  auto inside = [](const Vec3& p) { return std::fabs(p.x) <= 0.9f && std::fabs(p.y) <= 0.9f; };
  // Foot and head both have to lie within 0.9 of the map's middle, which keeps the silhouette away
  // from the border texels that clamped lookups repeat.
  if (!inside(a) || !inside(b)) return false;
  b.y -= 0.2f;
  // The smallest distance of either point from the 0.9 limit drives the fade, so a shadow thins
  // out before its caster is dropped at the edge.
  float x = 1e30f;
  for (float c : {a.x, a.y, b.x, b.y}) x = std::min(x, 0.9f - std::fabs(c));
  // With a floor of 0.5, a margin of 0 gives 1, no shadow; 0.3 gives about 0.82; 0.9 gives about
  // 0.51.
  fade = gShadowFloor + std::exp(-kShadowFalloff * x * x) * (1.0f - gShadowFloor);
  return true;
}

// Draws one caster for the current pass. RenderMap has to set passScale and passWeight beforehand,
// and passWorld and the weight constant have to be ready before the model draws. Visibility is
// judged by the main model, also for a second one.
void ModelShadowCaster::RenderToMap() {
  if (!gShadowMap || !ComputeFade() || !main->model || !main->model->IsVisible()) return;
  lastFrame = gShadowMap->frame;
  gShadowMap->casterWorld = model->WorldMatrix();
  gShadowMap->SetPassWeight(fade);
  // Enlarged about the caster's own centre.
  const Vec3 c = (main->model->m_BoxMax + main->model->m_BoxMin) * 0.5f;
  // Moves the centre to the origin, scales and moves back. With the centre at x = 10 and a scale
  // of 1.12, a point at 11 goes to 11.12, while plain scaling would push the whole caster away
  // from its place. Both models of an actor use the main one's centre and so stay aligned.
  Matrix4 to, back, tmp;
  MatrixTranslation(to, -c.x, -c.y, -c.z);
  MatrixTranslation(back, c.x, c.y, c.z);
  MatrixMultiply(tmp, to, gShadowMap->passScale);
  MatrixMultiply(gShadowMap->passWorld, tmp, back);
  model->RenderShadowCaster();
}

// ---------------------------------------------------------------------------
// Renderer

namespace {
// Owns the renderer; gShadowMap is the plain pointer to it that other code tests for null.
std::unique_ptr<ShadowMapRenderer> gShadowMapOwned;
}  // namespace

ShadowMapRenderer::~ShadowMapRenderer() {
  ReleaseCasters();
  Release();
}

// The pointer is published before Init and withdrawn if that fails, so a non-null gShadowMap after
// this call means a working map.
void ShadowMapRenderer::Create() {
  Destroy();
  gShadowMapOwned = std::make_unique<ShadowMapRenderer>();
  gShadowMap = gShadowMapOwned.get();
  if (!gShadowMap->Init()) Destroy();
}

void ShadowMapRenderer::Destroy() {
  gShadowMapOwned.reset();
  gShadowMap = nullptr;
}

// The size is written even when the answer is false. The device needs pixel shader 1.3, more than
// two blend stages and textures at least that large.
bool ShadowMapRenderer::ChooseMapSize(int detail, int* size) {
  const int s = ShadowMapSizeFor(detail);
  if (size) *size = s;
  d3d::D3DCAPS8 caps{};
  if (!gRender.device || d3d::Failed(gRender.device->GetDeviceCaps(&caps))) return false;
  return caps.PixelShaderVersion >= d3d::D3DPS_VERSION(1, 3) && caps.MaxTextureBlendStages > 2 &&
         caps.MaxTextureWidth >= std::uint32_t(s) && caps.MaxTextureHeight >= std::uint32_t(s);
}

bool ShadowMapRenderer::Init() {
  int size = 0;
  if (gConfig.ShadowDetails <= 0 || !ChooseMapSize(gConfig.ShadowDetails, &size)) return false;
  // Has to come before the matrix below, whose half-texel offset uses the width that CreateTargets
  // settles on.
  if (!Restore()) return false;
  // Projected light coordinates to texels, half a texel in, depth in 24-bit steps.
  const float offset = 0.5f / float(width) + 0.5f;
  // For a 1024 map, x = -1 lands at 0.5 - 0.5 + 0.5/1024, the centre of the first texel. The y
  // factor is negative because texture rows run downwards. The -0.2 brings the compared depth a
  // fifth of a step nearer the light.
  textureAdjust = Matrix4::Identity();
  textureAdjust.m[0][0] = 0.5f;
  textureAdjust.m[1][1] = -0.5f;
  textureAdjust.m[2][2] = 16777216.0f;
  textureAdjust.m[3][0] = offset;
  textureAdjust.m[3][1] = offset;
  textureAdjust.m[3][2] = -0.2f;
  textureAdjust.m[3][3] = 1.0f;
  return true;
}

// Steps the detail down until a colour target can be made, and leaves the lower value in gConfig,
// where it also governs later extents and sizes. A size limit reported as 0 is ignored.
bool ShadowMapRenderer::CreateTargets() {
  d3d::Device* dev = gRender.device;
  if (!dev) return false;
  d3d::D3DCAPS8 caps{};
  dev->GetDeviceCaps(&caps);
  while (gConfig.ShadowDetails >= 1) {
    int size = ShadowMapSizeFor(gConfig.ShadowDetails);
    if (caps.MaxTextureWidth) size = std::min<int>(size, int(caps.MaxTextureWidth));
    if (caps.MaxTextureHeight) size = std::min<int>(size, int(caps.MaxTextureHeight));
    if (d3d::Succeeded(dev->CreateTexture(std::uint32_t(size), std::uint32_t(size), 1, d3d::D3DUSAGE_RENDERTARGET,
                                          d3d::D3DFMT_A8R8G8B8, d3d::D3DPOOL_DEFAULT, &colourTarget)) &&
        colourTarget) {
      // A failure here still returns true; Restore checks for the missing depth texture and gives
      // up.
      if (d3d::Failed(dev->CreateTexture(std::uint32_t(size), std::uint32_t(size), 1, d3d::D3DUSAGE_DEPTHSTENCIL,
                                         d3d::D3DFMT_D24S8, d3d::D3DPOOL_DEFAULT, &depthTexture)))
        depthTexture = nullptr;
      width = height = size;
      return true;
    }
    colourTarget = nullptr;
    --gConfig.ShadowDetails;
  }
  return false;
}

// May leave some programs created when it fails; Restore then calls Release, which deletes those
// with a non-zero handle.
bool ShadowMapRenderer::CreateShaders() {
  d3d::Device* dev = gRender.device;
  if (d3d::Failed(dev->CreateVertexShader(kCasterDeclaration, kCasterProgram, &vertexShader, 0))) return false;
  for (int i = 0; i < 2; ++i)
    if (d3d::Failed(dev->CreatePixelShader(kReceiverPrograms[i], &pixelShaders[i]))) return false;
  return true;
}

// Clears every handle it drops, so it can be called repeatedly and on a renderer that was only
// partly built. The targets are in the default pool, which Direct3D requires to be released before
// a device reset.
void ShadowMapRenderer::Release() {
  d3d::Device* dev = gRender.device;
  delete wrapper;
  wrapper = nullptr;
  if (colourTarget) colourTarget->Release();
  if (depthTexture) depthTexture->Release();
  colourTarget = depthTexture = nullptr;
  if (dev) {
    if (vertexShader) dev->DeleteVertexShader(vertexShader);
    for (std::uint32_t p : pixelShaders)
      if (p) dev->DeletePixelShader(p);
  }
  vertexShader = pixelShaders[0] = pixelShaders[1] = 0;
}

// Starts by releasing, so a second call replaces the objects instead of leaking them. On failure
// nothing stays allocated.
bool ShadowMapRenderer::Restore() {
  Release();
  // Only the depth-texture form: without one there are no shadows.
  if (!CreateTargets() || !depthTexture || !CreateShaders()) {
    LogMessage(4, "Sun shadows are off: the device gives no shadow map with a depth texture");
    Release();
    return false;
  }
  wrapper = Texture::WrapDeviceTexture(colourTarget);
  return true;
}

// Recording fixes which states a block covers. The values given for the depth block do not matter,
// as RenderMap captures the current ones into it before drawing.
void ShadowMapRenderer::CreateStateBlocks() {
  d3d::Device* dev = gRender.device;
  if (!dev) return;
  ReleaseStateBlocks();
  dev->BeginStateBlock();
  dev->SetRenderState(d3d::D3DRS_ZENABLE, d3d::D3DZB_TRUE);
  dev->SetRenderState(d3d::D3DRS_ZWRITEENABLE, 1);
  dev->SetRenderState(d3d::D3DRS_ZFUNC, d3d::D3DCMP_ALWAYS);
  dev->EndStateBlock(&g_depthBlock);
  dev->BeginStateBlock();
  dev->SetTextureStageState(0, d3d::D3DTSS_COLOROP, d3d::D3DTOP_SELECTARG2);
  dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_DISABLE);
  dev->EndStateBlock(&g_stageBlock);
}

void ShadowMapRenderer::ReleaseStateBlocks() {
  DeleteBlock(g_depthBlock);
  DeleteBlock(g_stageBlock);
}

std::uint32_t ShadowMapRenderer::StageBlock() { return g_stageBlock; }

void ShadowMapRenderer::ReleaseCasters() {
  while (casters) {
    ShadowCaster* next = casters->next;
    delete casters;
    casters = next;
  }
}

// Rebuilds the list, which owns its casters but not their models. Each is put at the head, so a
// second model precedes its main one; that works because it calls the main caster's ComputeFade
// itself. New casters start with lastFrame at -1 and cast nothing until drawn.
void ShadowMapRenderer::CollectCasters() {
  ReleaseCasters();
  std::vector<ShadowCasterSource> sources;
  GetWorldEnv().ShadowCasters(sources, depthTexture ? gConfig.ShadowDetails : 0);
  for (const ShadowCasterSource& s : sources) {
    if (!s.model) continue;
    auto* first = new ModelShadowCaster(s.model, s.owner, nullptr);
    first->next = casters;
    casters = first;
    if (s.second) {
      auto* second = new ModelShadowCaster(s.second, s.owner, first);
      second->next = casters;
      casters = second;
    }
  }
}

// Builds the light's view and projection from the caster list, so it has to follow CollectCasters
// and precede any ComputeFade.
void ShadowMapRenderer::ComputeLightMatrices() {
  const Vec3& L = lightDirection;
  // The nearest caster sets the map's extent and stands at its middle: round
  // the camera's own place, where nothing casts, every shadow in view would
  // lie near the edge and fade to nothing.
  float nearest = 1e30f;
  const ShadowCaster* focus = nullptr;
  for (ShadowCaster* c = casters; c; c = c->next) {
    const float d = c->DistanceToCamera();
    if (d < nearest) nearest = d, focus = c;
  }
  if (!focus) nearest = 100.0f;
  Vec3 middle = cameraPosition;
  if (focus && focus->model) MatrixGetPosition(focus->model->WorldMatrix(), middle);
  // The eye stands 20 units towards the sun, which keeps geometry above the caster in front of the
  // near plane at 0.
  const Vec3 eye = middle - L * 20.0f;
  // The camera's forward axis in world space, flattened.
  Vec3 f(cameraView.m[0][2], 0, cameraView.m[2][2]);
  // Taking out the part along the light leaves an up axis square to it that follows the camera's
  // heading, so the map turns with the view.
  Vec3 up = Normalised(f - L * Dot(L, f));
  if (LengthSq(up) == 0) up = Normalised(Vec3(0, 0, 1) - L * L.z);  // looking straight down
  const Vec3 right = Normalised(Cross(L, up));
  // The origin is moved one unit against up, so the focus lands at (0, 1, 20) in light space, just
  // above the map's middle.
  const Vec3 d = eye - up;
  lightView = Matrix4::Identity();
  const Vec3 cols[3] = {right, up, L};
  for (int c = 0; c < 3; ++c) {
    lightView.m[0][c] = cols[c].x;
    lightView.m[1][c] = cols[c].y;
    lightView.m[2][c] = cols[c].z;
    lightView.m[3][c] = -Dot(d, cols[c]);
  }
  // nearest is squared, hence the root. An owned caster 10 units away gives a width of 35 units,
  // or 65 at detail 3, where the map has twice the texels per side.
  const float extent = std::sqrt(nearest) * (gConfig.ShadowDetails >= 3 ? 6.0f : 3.0f) + 5.0f;
  MatrixOrthoLH(lightProjection, extent, extent, 0.0f, 300.0f);
}

// Runs the whole pass for one frame. Outside the hours it returns with active false and frame
// unchanged, leaving the old map and list alone.
void ShadowMapRenderer::Update(bool sceneOpen) {
  ClockReading clock;
  if (!GetWorldEnv().Clock(&clock) || !gSkyManager) return;
  active = false;
  if (clock.hour < 8 || clock.hour > 19) return;
  ++frame;
  Vec3 sunDir, moonDir;
  float sunColour[3], moonColour[4], ambient = 0;
  bool sunOn = false, moonOn = false;
  // Only the ambient value is used here, for the floor; the light's direction comes from the sky
  // manager instead.
  ComputeSunState(float(clock.hour * 3600 + clock.minute * 60) + clock.seconds, &sunDir, &moonDir, sunColour,
                  moonColour, &ambient, &sunOn, &moonOn);
  gShadowFloor = ShadowFloorFor(clock.hour, clock.minute, gSkyManager->SunHeight(), ambient);
  active = true;
  cameraView = gRender.view;
  cameraPosition = gRender.cameraPosition;
  lightDirection = ShadowLightDirection(gSkyManager->SunPosition());
  CollectCasters();
  for (ShadowCaster* c = casters; c; c = c->next) c->Prepare();
  ComputeLightMatrices();
  RenderMap(sceneOpen);
}

// Draws all casters and then puts back the render target, depth states and camera transforms. With
// an empty list it leaves the map untouched, and AnyCasterShadows is then false for every mesh.
void ShadowMapRenderer::RenderMap(bool sceneOpen) {
  d3d::Device* dev = gRender.device;
  if (!dev || !colourTarget || !casters) return;
  d3d::Surface *savedTarget = nullptr, *savedDepth = nullptr, *target = nullptr, *depth = nullptr;
  dev->GetRenderTarget(&savedTarget);
  dev->GetDepthStencilSurface(&savedDepth);
  colourTarget->GetSurfaceLevel(0, &target);
  if (depthTexture) depthTexture->GetSurfaceLevel(0, &depth);
  dev->SetRenderTarget(target, depth);
  dev->SetTransform(d3d::D3DTS_PROJECTION, &lightProjection);
  dev->SetTransform(d3d::D3DTS_VIEW, &lightView);
  // White is a weight of 1 and depth 1 is the far plane, so texels no caster covers leave the
  // surface lit. The clear follows SetRenderTarget because it acts on the bound target.
  dev->Clear(0, nullptr, d3d::D3DCLEAR_TARGET | (depth ? d3d::D3DCLEAR_ZBUFFER : 0), 0x00FFFFFFu, 1.0f, 0);
  if (!sceneOpen) dev->BeginScene();
  if (g_depthBlock) dev->CaptureStateBlock(g_depthBlock);
  if (depth) {
    dev->SetRenderState(d3d::D3DRS_ZENABLE, d3d::D3DZB_TRUE);
    dev->SetRenderState(d3d::D3DRS_ZWRITEENABLE, 1);
    // Every fragment has to pass so that a later, smaller pass replaces the weight and depth of a
    // larger one, whichever is nearer the sun.
    dev->SetRenderState(d3d::D3DRS_ZFUNC, d3d::D3DCMP_ALWAYS);
  } else {
    dev->SetRenderState(d3d::D3DRS_ZENABLE, d3d::D3DZB_FALSE);
  }
  // All casters finish one pass before the next begins; otherwise the pale rim of one could cover
  // the finished core of its neighbour.
  for (const auto& pass : kPasses) {
    for (ShadowCaster* c = casters; c; c = c->next) {
      passWorld = Matrix4::Identity();
      passWeight = pass[1];
      MatrixScaling(passScale, pass[0], pass[0], pass[0]);
      c->RenderToMap();
    }
  }
  if (g_depthBlock) dev->ApplyStateBlock(g_depthBlock);
  if (!sceneOpen) dev->EndScene();
  dev->SetRenderTarget(savedTarget, savedDepth);
  // The Get calls each added a reference, which has to be given back or the surfaces would outlive
  // a device reset.
  for (d3d::Surface* s : {savedTarget, savedDepth, target, depth})
    if (s) s->Release();
  dev->SetTransform(d3d::D3DTS_PROJECTION, &gRender.projection);
  dev->SetTransform(d3d::D3DTS_VIEW, &cameraView);
}

// Applies the enlargement after the model's world matrix, so passWorld works in world space. The
// transpose puts the columns of the product into c0 to c3, where the program takes dot products
// with them.
void ShadowMapRenderer::SetCasterTransform(const Matrix4* modelWorld) {
  d3d::Device* dev = gRender.device;
  if (!dev || !modelWorld) return;
  Matrix4 a, b, c, t;
  MatrixMultiply(a, *modelWorld, passWorld);
  MatrixMultiply(b, a, lightView);
  MatrixMultiply(c, b, lightProjection);
  MatrixTranspose(t, c);
  dev->SetVertexShaderConstant(0, &t, 4);
}

// Products above 1 are stored as white: a fade of 0.9 in the first pass gives 1.215, so a faint
// shadow loses its outer rings.
void ShadowMapRenderer::SetPassWeight(float w) {
  if (!gRender.device) return;
  const float v[4] = {w * passWeight, w * passWeight, w * passWeight, 1.0f};
  gRender.device->SetVertexShaderConstant(4, v, 1);
}

// Takes camera-space positions back to the world, into the light's view and on to texels. It uses
// the view copied in Update, so receivers have to be drawn with that same camera. Textures and the
// pixel program are not set here.
void ShadowMapRenderer::BeginReceiver() {
  d3d::Device* dev = gRender.device;
  if (!dev) return;
  Matrix4 inverseView, a, b, transform;
  if (!MatrixInverse(inverseView, nullptr, cameraView)) inverseView = Matrix4::Identity();
  MatrixMultiply(a, inverseView, lightView);
  MatrixMultiply(b, a, lightProjection);
  MatrixMultiply(transform, b, textureAdjust);
  const int projected = depthTexture ? 2 : 1;
  for (int stage = 0; stage < projected; ++stage) {
    dev->SetTransform(d3d::TransformState(d3d::D3DTS_TEXTURE0 + stage), &transform);
    dev->SetTextureStageState(std::uint32_t(stage), d3d::D3DTSS_TEXTURETRANSFORMFLAGS,
                              d3d::D3DTTFF_COUNT4 | d3d::D3DTTFF_PROJECTED);
    dev->SetTextureStageState(std::uint32_t(stage), d3d::D3DTSS_TEXCOORDINDEX, d3d::D3DTSS_TCI_CAMERASPACEPOSITION);
    dev->SetTextureStageState(std::uint32_t(stage), d3d::D3DTSS_ADDRESSU, d3d::D3DTADDRESS_CLAMP);
    dev->SetTextureStageState(std::uint32_t(stage), d3d::D3DTSS_ADDRESSV, d3d::D3DTADDRESS_CLAMP);
  }
  // The two stages after the projected ones take the mesh's own coordinate sets, 0 for the surface
  // and 1 for the lightmap.
  dev->SetTextureStageState(std::uint32_t(projected), d3d::D3DTSS_TEXCOORDINDEX, 0);
  dev->SetTextureStageState(std::uint32_t(projected + 1), d3d::D3DTSS_TEXCOORDINDEX, 1);
}

// Returns the four stages to plain wrapped coordinates. Without this, later draws would still
// project their textures from camera space. Stage 0 keeps its texture.
void ShadowMapRenderer::EndReceiver() {
  d3d::Device* dev = gRender.device;
  if (!dev) return;
  dev->SetPixelShader(0);
  for (std::uint32_t stage = 0; stage < 4; ++stage) {
    dev->SetTextureStageState(stage, d3d::D3DTSS_TEXTURETRANSFORMFLAGS, d3d::D3DTTFF_DISABLE);
    dev->SetTextureStageState(stage, d3d::D3DTSS_TEXCOORDINDEX, stage);
    dev->SetTextureStageState(stage, d3d::D3DTSS_ADDRESSU, d3d::D3DTADDRESS_WRAP);
    dev->SetTextureStageState(stage, d3d::D3DTSS_ADDRESSV, d3d::D3DTADDRESS_WRAP);
    if (stage > 0) dev->SetTexture(stage, nullptr);
  }
}

// Relies on Update having run this frame, because MayShadow compares frame numbers.
bool ShadowMapRenderer::AnyCasterShadows(const MeshObject& mesh) const {
  for (ShadowCaster* c = casters; c; c = c->next)
    if (c->MayShadow(mesh)) return true;
  return false;
}
