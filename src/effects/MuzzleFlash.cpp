/*
 * Draws the flash at a weapon's muzzle as a small mesh blended into a large one by a vertex
 * program, for a tenth of a second per shot. WeaponFireFx owns the mesh pairs and the renderer; a
 * flash only borrows them, so it must be detached before they are freed. CreateShotEffect ties a
 * flash to an effect item, whose steps move it with the weapon, advance its blend and set its
 * alpha. Rendering happens separately, through the list of effect meshes. WeaponFireFx has to
 * exist before a shot, or no flash is made.
 */
#include "effects/MuzzleFlash.h"
#include <memory>

#include <cmath>
#include <string>
#include <vector>

#include "Monster/actors/BodyModels.h"
#include "Monster/actors/ZMonster.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "core/SmallBlockPool.h"
#include "effects/EffectManager.h"
#include "items/ItemTables.h"
#include "models/ModelRef.h"
#include "packages/PackArchive.h"
#include "platform/d3d/Mesh.h"
#include "render/RenderContext.h"
#include "render/Texture.h"
#include "world/World.h"

namespace d3d = plat::d3d;

// Borrowed view of the owned object below; null means no flash can be attached or drawn.
WeaponFireFx* gWeaponFireFx = nullptr;

namespace {
std::unique_ptr<WeaponFireFx> gWeaponFireFxOwned;
}  // namespace

namespace {

// Twelve bytes of position and eight of texture coordinate, which the declaration below reads from
// stream 0. Stream 1 uses the position alone and the stride skips the rest.
constexpr std::uint32_t kFlashFvf = 0x102;  // position and one texture coordinate
constexpr float kFlashSeconds = 0.1f;

const std::uint32_t kFlashDeclaration[] = {
    d3d::D3DVSD_STREAM(0), d3d::D3DVSD_REG(0, d3d::D3DVSDT_FLOAT3), d3d::D3DVSD_REG(7, d3d::D3DVSDT_FLOAT2),
    d3d::D3DVSD_STREAM(1), d3d::D3DVSD_REG(3, d3d::D3DVSDT_FLOAT3), d3d::D3DVSD_END()};

// The small shape (stream 0) grows into the large one (stream 1) by c5.x.
const char* const kFlashProgram = R"(
void VertexMain() {
  vec4 p = vec4(mix(v0.xyz, v3.xyz, c[5].x), 1.0);
  oPos = vec4(dot(p, c[0]), dot(p, c[1]), dot(p, c[2]), dot(p, c[3]));
  oD0 = c[4];
  oT0 = v7;
}
)";

// The mesh of one flash name, from the highest model pack that has it,
// else from a plain file; its box in its own frame.
std::unique_ptr<MeshObject> LoadFlashMesh(const char* name) {
  const std::string path = std::string("Actors\\") + name;
  PackArchive* pack = nullptr;
  // Stops at the first pack that has the file, so a higher index overrides a lower one.
  for (int i = kModelPackCount - 1; i >= 0 && !pack; --i)
    if (PackArchive* p = ModelPack(i); p && p->Find(path)) pack = p;
  auto m = std::make_unique<MeshObject>();
  m->LoadX(0, pack, path, nullptr, nullptr, false, false);
  if (!m->mesh || m->mesh->GetNumVertices() == 0) {
    LogMessage(4, "Effects: no muzzle flash mesh \"%s\"; weapons of its kind fire without flash", path.c_str());
    return nullptr;
  }
  // Brings the vertices to the layout the declaration expects. If the clone fails, the mesh stays
  // as loaded.
  d3d::Mesh* clone = nullptr;
  if (d3d::Succeeded(m->mesh->CloneMeshFVF(d3d::D3DXMESH_SYSTEMMEM, kFlashFvf, m->mesh->GetDevice(), &clone))) {
    m->mesh->Release();
    m->mesh = clone;
  }
  // The bounds start inverted, so the first vertex sets both. The mesh is known to have at least
  // one vertex here.
  Vec3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
  for (std::uint32_t v = 0; v < m->mesh->GetNumVertices(); ++v) {
    const d3d::D3DVECTOR p = m->mesh->Position(v);
    lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
    hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
  }
  m->m_BoxMin = lo;
  m->m_BoxMax = hi;
  m->UpdateBoxDerived();
  return m;
}

// The attribute table, or without one every run of faces of one subset.
std::vector<d3d::AttributeRange> FaceRuns(const d3d::Mesh& mesh) {
  if (!mesh.AttributeTable().empty()) return mesh.AttributeTable();
  // Subset ids 0 0 1 1 1 give the runs (0, start 0, 2 faces) and (1, start 2, 3 faces). An id that
  // comes back later gets a second run, and without ids the whole mesh is one run of subset 0.
  // Each run names the full vertex range, as the vertices it really uses are not worked out.
  std::vector<d3d::AttributeRange> runs;
  const std::uint32_t* ids = mesh.AttributeData();
  const std::uint32_t faces = mesh.GetNumFaces();
  for (std::uint32_t f = 0; f < faces;) {
    const std::uint32_t id = ids ? ids[f] : 0, start = f;
    while (f < faces && (ids ? ids[f] : 0) == id) ++f;
    runs.push_back({id, start, f - start, 0, mesh.GetNumVertices()});
  }
  return runs;
}

// The matrices here are for row vectors, while the program takes the dot product of the position
// with each constant. Each constant must therefore hold a column, which the transpose puts into a
// row.
void StoreTransposed(float* out, const Matrix4& m) {
  Matrix4 t;
  MatrixTranspose(t, m);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out[r * 4 + c] = t.m[r][c];
}

// ---- the shot effect ----

struct ShotEffect {
  // Not owned and read at each step, so the actor must outlive the effect or the effect be freed
  // first. Null is allowed: the flash then stays at the start point.
  ZMonster* shooter = nullptr;
  // Owned: FreeShotEffect takes it off the draw list and deletes it.
  MuzzleFlash* flash = nullptr;
  float elapsed = 0;
  Vec3 start;
};

// The flash point of the shooter's weapon, else the shot's start.
void PlaceAtWeapon(ShotEffect& s) {
  Matrix4 m = Matrix4::Identity();
  if (!(s.shooter && s.shooter->InHandsModel && ModelPointWorldMatrix(s.shooter->InHandsModel, "FLASH", &m))) {
    // Set afresh, so nothing a failed lookup may have written to the matrix counts.
    m = Matrix4::Identity();
    m.m[3][0] = s.start.x, m.m[3][1] = s.start.y, m.m[3][2] = s.start.z;
  }
  s.flash->Place(m);
}

// Placed anew at each step, so the flash follows the weapon while the shooter moves. Blend and
// alpha advance by the same dt and stay in step; the effect ends once more than 0.1 s has passed.
bool StepShotEffect(void* data, float dt) {
  auto* s = static_cast<ShotEffect*>(data);
  if (!s->flash) return false;
  PlaceAtWeapon(*s);
  s->flash->Advance(dt);
  s->elapsed += dt;
  s->flash->flashAlpha = ShotFlashAlpha(s->elapsed);
  return s->elapsed <= kFlashSeconds;
}

void FreeShotEffect(void* data, int) {
  auto* s = static_cast<ShotEffect*>(data);
  if (s->flash) {
    // The draw list holds a plain pointer, so the flash must leave it before it is deleted.
    RemoveMuzzleFlash(s->flash);
    delete s->flash;
  }
  PoolDelete(s);
}

}  // namespace

// ---- the renderer ----

FlashConstants ComputeFlashConstants(const Matrix4& world, const Matrix4& view, const Matrix4& projection, float alpha,
                                     float phase) {
  // Red, green and blue stay zero: Render takes the colour from the texture alone and uses only
  // the alpha of this constant.
  FlashConstants c{};
  Matrix4 a, b;
  MatrixMultiply(a, world, view);
  MatrixMultiply(b, a, projection);
  StoreTransposed(c.transform, b);
  c.colour[3] = alpha;
  c.blend[0] = phase;
  return c;
}

// Shader and state block are made at the first draw and kept. On false no render state has been
// touched and End must not be called; on true the caller must call End. A missing state block does
// not stop the drawing.
bool FireFlashRenderer::Begin(const Matrix4& world, float alpha, float phase) {
  d3d::Device* dev = gRender.device;
  if (!dev) return false;
  if (!stateBlock && d3d::Failed(dev->CreateStateBlock(d3d::D3DSBT_PIXELSTATE, &stateBlock))) stateBlock = 0;
  if (!vertexShader && d3d::Failed(dev->CreateVertexShader(kFlashDeclaration, kFlashProgram, &vertexShader, 0))) {
    // Tried again at the next draw.
    vertexShader = 0;
    return false;
  }
  const FlashConstants c = ComputeFlashConstants(world, gRender.view, gRender.projection, alpha, phase);
  // Registers as the program reads them: c0 to c3 the transform, c4 the colour, c5 the blend.
  dev->SetVertexShaderConstant(0, c.transform, 4);
  dev->SetVertexShaderConstant(4, c.colour, 1);
  dev->SetVertexShaderConstant(5, c.blend, 1);
  // Taken before Render changes any state, so that End can put the old values back.
  if (stateBlock) dev->CaptureStateBlock(stateBlock);
  return true;
}

void FireFlashRenderer::End() {
  d3d::Device* dev = gRender.device;
  if (!dev) return;
  if (stateBlock) dev->ApplyStateBlock(stateBlock);
  // Set outright, so depth writing comes back on even when there was no state block to apply.
  dev->SetRenderState(d3d::D3DRS_ZWRITEENABLE, 1);
}

// Both handles are zeroed, so a second call deletes nothing and a later Begin would create them
// again.
void FireFlashRenderer::Release() {
  d3d::Device* dev = gRender.device;
  if (dev && vertexShader) dev->DeleteVertexShader(vertexShader);
  if (dev && stateBlock) dev->DeleteStateBlock(stateBlock);
  vertexShader = 0;
  stateBlock = 0;
}

// ---- the meshes ----

WeaponFireFx::WeaponFireFx() {
  // Index 0 holds flash kind 1 and index 1 kind 2. A mesh that fails to load stays null, and Pair
  // then refuses that kind.
  small[0] = LoadFlashMesh("flash_min.act");
  large[0] = LoadFlashMesh("flash_max.act");
  small[1] = LoadFlashMesh("flash2_min.act");
  large[1] = LoadFlashMesh("flash2_max.act");
  for (int k = 0; k < 2; ++k)
    if (small[k] && large[k] && small[k]->mesh->GetNumVertices() != large[k]->mesh->GetNumVertices())
      LogMessage(4, "Effects: the flash meshes of kind %d differ in vertices; that kind shows no flash", k + 1);
}

WeaponFireFx::~WeaponFireFx() { renderer.Release(); }

// The outputs are written only on success. Any FlashKind other than 1 or 2 means a weapon without
// a flash.
bool WeaponFireFx::Pair(int kind, MeshObject** s, MeshObject** l) const {
  if (kind != 1 && kind != 2) return false;
  MeshObject* a = small[kind - 1].get();
  MeshObject* b = large[kind - 1].get();
  // The program reads both at the same vertex: one vertex order.
  if (!a || !b || a->mesh->GetNumVertices() != b->mesh->GetNumVertices()) return false;
  *s = a;
  *l = b;
  return true;
}

void CreateWeaponFireFx() {
  if (gWeaponFireFx) return;
  gWeaponFireFxOwned = std::make_unique<WeaponFireFx>();
  gWeaponFireFx = gWeaponFireFxOwned.get();
}

// Works on a copy of the list, because removing flashes changes it. The flashes are not deleted,
// since their shot effects own them; with null meshes their Place and Render return early instead
// of reaching freed meshes.
void FreeWeaponFireFx() {
  // Flashes still listed go with the meshes they draw.
  std::vector<MeshObject*> left = EffectMeshes().Meshes();
  for (MeshObject* m : left)
    if (auto* f = dynamic_cast<MuzzleFlash*>(m)) {
      RemoveMuzzleFlash(f);
      f->smallMesh = f->largeMesh = nullptr;
      f->visible = false;
    }
  gWeaponFireFxOwned.reset();
  gWeaponFireFx = nullptr;
}

// ---- one flash ----

MuzzleFlash::MuzzleFlash() {
  // Drawn with the transparent objects.
  alpha = 1;
  // A random turn about the barrel axis, fixed for the life of the flash, so that successive shots
  // look different.
  roll = LooksRandomFloat() * 6.2831855f;
}

MuzzleFlash::~MuzzleFlash() = default;

// On false the flash is left as it was. The weapon's figures are kept by pointer and read at each
// Transform, so they must outlive the flash.
bool MuzzleFlash::Attach(const WeaponInfo* w) {
  MeshObject* s = nullptr;
  MeshObject* l = nullptr;
  if (!gWeaponFireFx || !w || !gWeaponFireFx->Pair(w->FlashKind, &s, &l)) return false;
  weapon = w;
  smallMesh = s;
  largeMesh = l;
  duration = kFlashSeconds;
  visible = true;
  return true;
}

void MuzzleFlash::Advance(float dt) {
  // Runs from 0 to 1 over the duration and is not clamped. It can pass 1 on the last step, but the
  // shot's alpha is 0 by then.
  if (duration > 0) phase += dt / duration;
}

Matrix4 MuzzleFlash::Transform() const {
  const float width = weapon ? weapon->FlashParam1 : 0.0f;
  const float length = weapon ? weapon->FlashParam2 : 0.0f;
  // This game's flash meshes and flash bones point along z (the weapon's
  // forward axis), so the length stretches z and the roll turns about z.
  Matrix4 scale, turn, m, out;
  MatrixScaling(scale, width, width, length);
  MatrixRotationZ(turn, roll);
  // Row vector order: scale first, then roll, then the weapon's frame. The length thus stretches
  // the mesh along its own axis before it is turned into the world.
  MatrixMultiply(m, scale, turn);
  MatrixMultiply(out, m, world);
  return out;
}

void MuzzleFlash::Place(const Matrix4& pointWorld) {
  world = pointWorld;
  if (!smallMesh) return;
  const Matrix4 t = Transform();
  const Vec3 lo = smallMesh->m_BoxMin, hi = smallMesh->m_BoxMax;
  Vec3 a(1e30f, 1e30f, 1e30f), b(-1e30f, -1e30f, -1e30f);
  // The bits of i choose the corner: i = 5 takes the high x, low y and high z. All eight are
  // needed, since after a rotation any of them can be the outermost on an axis.
  for (int i = 0; i < 8; ++i) {
    const Vec3 corner((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
    Vec3 p;
    Vec3TransformCoord(p, corner, t);
    a = {std::fmin(a.x, p.x), std::fmin(a.y, p.y), std::fmin(a.z, p.z)};
    b = {std::fmax(b.x, p.x), std::fmax(b.y, p.y), std::fmax(b.z, p.z)};
  }
  m_BoxMin = a;
  m_BoxMax = b;
  UpdateBoxDerived();
}

float MuzzleFlash::DistanceTo(const Vec3& point) const { return MeshObject::DistanceTo(point); }

void MuzzleFlash::Render(bool) {
  d3d::Device* dev = gRender.device;
  if (!dev || !visible || !gWeaponFireFx || !smallMesh || !largeMesh) return;
  d3d::Mesh* a = smallMesh->mesh;
  d3d::Mesh* b = largeMesh->mesh;
  // One index buffer serves both streams, so a vertex number must exist in both meshes.
  if (!a || !b || a->GetNumVertices() != b->GetNumVertices()) return;
  FireFlashRenderer& r = gWeaponFireFx->renderer;
  if (!r.Begin(Transform(), flashAlpha, phase)) return;
  dev->SetRenderState(d3d::D3DRS_ALPHABLENDENABLE, 1);
  // The flash adds its light to what is behind it, weighted by alpha, and leaves the depth buffer
  // alone so it hides nothing drawn later.
  dev->SetRenderState(d3d::D3DRS_ZWRITEENABLE, 0);
  dev->SetRenderState(d3d::D3DRS_SRCBLEND, d3d::D3DBLEND_SRCALPHA);
  dev->SetRenderState(d3d::D3DRS_DESTBLEND, d3d::D3DBLEND_ONE);
  dev->SetTextureStageState(0, d3d::D3DTSS_COLOROP, d3d::D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, d3d::D3DTSS_COLORARG1, d3d::D3DTA_TEXTURE);
  // Texture alpha times the program's colour alpha, which is how flashAlpha dims the flash.
  dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_MODULATE);
  dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAARG1, d3d::D3DTA_TEXTURE);
  dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAARG2, d3d::D3DTA_DIFFUSE);
  dev->SetTextureStageState(1, d3d::D3DTSS_COLOROP, d3d::D3DTOP_DISABLE);
  dev->SetTextureStageState(1, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_DISABLE);
  // Null at first, so the releases below are right whichever of the three calls fails.
  d3d::VertexBuffer* va = nullptr;
  d3d::VertexBuffer* vb = nullptr;
  d3d::IndexBuffer* ib = nullptr;
  if (d3d::Succeeded(a->GetVertexBuffer(&va)) && d3d::Succeeded(b->GetVertexBuffer(&vb)) &&
      d3d::Succeeded(a->GetIndexBuffer(&ib))) {
    const std::uint32_t stride = a->GetNumBytesPerVertex();
    dev->SetVertexShader(r.vertexShader);
    dev->SetStreamSource(0, va, stride);
    dev->SetStreamSource(1, vb, stride);
    dev->SetIndices(ib, 0);
    for (const d3d::AttributeRange& range : FaceRuns(*a)) {
      if (range.FaceCount == 0) continue;
      // A subset without a material keeps the one set before it; one without a texture is drawn
      // with none.
      const int subset = int(range.AttribId);
      if (std::size_t(subset) < smallMesh->materials.size())
        dev->SetMaterial(&smallMesh->materials[std::size_t(subset)]);
      Texture* t = std::uint32_t(subset) < smallMesh->subsetCount ? smallMesh->SubsetTexture(subset, 0) : nullptr;
      dev->SetTexture(0, t ? t->GetDeviceTexture() : nullptr);
      dev->DrawIndexedPrimitive(d3d::D3DPT_TRIANGLELIST, range.VertexStart, range.VertexCount, range.FaceStart * 3,
                                range.FaceCount);
    }
    // Unbinds the large shape, so that later draws do not find it still on stream 1.
    dev->SetStreamSource(1, nullptr, 0);
  }
  if (va) va->Release();
  if (vb) vb->Release();
  if (ib) ib->Release();
  r.End();
}

void AddMuzzleFlash(MuzzleFlash* flash) { EffectMeshes().Push(flash); }
// Only takes the flash off the list; deleting it is left to the owner.
void RemoveMuzzleFlash(MuzzleFlash* flash) { EffectMeshes().Remove(flash, false); }

// A parabola over the shot's tenth of a second: 0.625 at the start, a peak of 1.125 at 0.04 s, and
// 0 at 0.1 s. Beyond that the product is negative and is held at 0.
float ShotFlashAlpha(float elapsed) {
  const float b = elapsed / kFlashSeconds;
  return std::fmax(0.0f, (b - 1.0f) * (b + 0.2f) * -3.125f);
}

// Null when there is no effect manager, no weapon or no usable mesh pair; nothing is left
// allocated then. Otherwise the item takes over the data and flash and frees them through onFree.
EffItem* CreateShotEffect(ZMonster* shooter, const WeaponInfo* weapon, const Vec3& start) {
  if (!gEffectManager) return nullptr;
  auto* flash = new MuzzleFlash();
  if (!flash->Attach(weapon)) {
    delete flash;
    return nullptr;
  }
  auto* s = PoolNew<ShotEffect>();
  s->shooter = shooter;
  s->flash = flash;
  s->start = start;
  // Alpha and place are set before the flash is listed, so a draw that comes before the first step
  // already shows it properly.
  flash->flashAlpha = ShotFlashAlpha(0);
  PlaceAtWeapon(*s);
  AddMuzzleFlash(flash);
  auto* item = new EffItem(etShotEffect, s);
  item->pausable = true;
  item->realTime = false;
  item->onStep = &StepShotEffect;
  item->onFree = &FreeShotEffect;
  item->LinkInto(0);
  return item;
}

ZMonster* ShotEffectShooter(const EffItem* item) {
  // The data pointer is untyped, so the type must be checked before the cast. Null also comes back
  // for a shot effect made without a shooter.
  if (!item || item->type != etShotEffect || !item->data) return nullptr;
  return static_cast<const ShotEffect*>(item->data)->shooter;
}
