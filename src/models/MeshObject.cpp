/*
 * Draws a mesh subset by subset and answers questions about it: ray hits, distance, visibility and
 * the texels of a face. Subset textures are fetched on first use, which may also mark the subset
 * for blending, so drawing and texel lookups share the same slots. Device state travels through
 * recorded state blocks: RecordMeshStateBlocks fills the tokens, UpdateMeshRenderFlags then picks
 * the blocks for a mesh, and Render relies on the states they leave. Shader materials get at the
 * mesh through MaterialView, which can replace it with a copy in another vertex format.
 */
#include "models/MeshObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "collision/CollideTri.h"
#include "collision/CollisionWorld.h"
#include "collision/Portal.h"
#include "core/Frustum.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/Options.h"
#include "core/SmallBlockPool.h"
#include "models/ModelHooks.h"
#include "platform/d3d/Device.h"
#include "platform/d3d/Mesh.h"
#include "render/RenderContext.h"
#include "render/Texture.h"

namespace d3d = plat::d3d;

// ---- material aliases ----

MaterialAlias::MaterialAlias(std::string_view textureName, std::string_view secondName, MaterialAlias* nextAlias)
    : texture(textureName), hasSecond(true), second(secondName), value(255), next(nextAlias) {}

MaterialAlias::MaterialAlias(std::string_view textureName, int alphaValue, MaterialAlias* nextAlias)
    : texture(textureName), value(alphaValue), next(nextAlias) {}

// The next link is read before the node is deleted. The head ends up null, so a second call does
// nothing.
void MaterialAlias::FreeList(MaterialAlias*& head) {
  while (head) {
    MaterialAlias* n = head->next;
    delete head;
    head = n;
  }
}

// ---- hooks ----

ModelHooks& GetModelHooks() { return HookSlot<ModelHooks>::Get(); }
void SetModelHooks(ModelHooks* hooks) { HookSlot<ModelHooks>::Set(hooks); }

// An index out of range takes the nearest name: -3 gives red, 7 gives green.
Texture* HighlightTexture(int which) {
  static const char* const kNames[3] = {"bmp\\fx\\red.bmp", "bmp\\fx\\yellow.bmp", "bmp\\fx\\green.bmp"};
  return TextureCache::Get(kNames[std::clamp(which, 0, 2)], {}, -1, -1);
}

// ---- the texels' alpha ----

namespace {

// Level 0 of a texture's device texture read once into one alpha byte a
// texel, kept while the device texture stays the same. 1- and 4-bit alpha
// is widened; a format without alpha gives no plane (opaque).
struct AlphaCopy {
  // ReadAlpha compares this with the texture's current device texture and reads the texels again
  // when they differ.
  const d3d::Texture* device = nullptr;
  int width = 0, height = 0;
  // Rows follow each other with no padding, so texel (x, y) is at y * width + x. Empty means that
  // there was no alpha or that the read failed.
  std::vector<std::uint8_t> alpha;
};

// The result points into the static map, which keeps ownership. Map growth does not move the
// entries, but the texel data is replaced when the device texture changes.
const AlphaCopy* ReadAlpha(Texture* texture) {
  static std::unordered_map<std::string, AlphaCopy> copies;
  d3d::Texture* device = texture ? texture->GetDeviceTexture() : nullptr;
  if (!device) return nullptr;
  // A texture without a key is filed under its own address, written in decimal, so that keyless
  // textures do not share one entry.
  AlphaCopy& copy =
      copies[texture->Key().empty() ? std::to_string(reinterpret_cast<std::uintptr_t>(texture)) : texture->Key()];
  if (copy.device == device) return copy.alpha.empty() ? nullptr : &copy;
  copy = AlphaCopy{};
  // Stored before the checks below, so a failure is remembered too: the next call with the same
  // device texture returns null at once instead of trying again.
  copy.device = device;
  d3d::D3DSURFACE_DESC desc{};
  // The limit keeps the copy to at most 4096 * 4096 = 16,777,216 bytes.
  if (d3d::Failed(device->GetLevelDesc(0, &desc)) || desc.Width == 0 || desc.Height == 0 || desc.Width > 4096 ||
      desc.Height > 4096)
    return nullptr;
  const d3d::Format f = desc.Format;
  if (f != d3d::D3DFMT_A8R8G8B8 && f != d3d::D3DFMT_A8R3G3B2 && f != d3d::D3DFMT_A8 && f != d3d::D3DFMT_A1R5G5B5 &&
      f != d3d::D3DFMT_A4R4G4B4)
    return nullptr;
  d3d::D3DLOCKED_RECT locked{};
  if (d3d::Failed(device->LockRect(0, &locked, nullptr, d3d::D3DLOCK_READONLY)) || !locked.pBits) return nullptr;
  copy.width = int(desc.Width);
  copy.height = int(desc.Height);
  copy.alpha.resize(std::size_t(copy.width) * std::size_t(copy.height));
  for (int y = 0; y < copy.height; ++y) {
    // Rows lie Pitch bytes apart, which can be more than the width times the texel size, so the
    // row start can't be worked out from the width.
    const auto* row = static_cast<const std::uint8_t*>(locked.pBits) + std::ptrdiff_t(y) * locked.Pitch;
    for (int x = 0; x < copy.width; ++x) {
      std::uint8_t a = 0;
      switch (f) {
        case d3d::D3DFMT_A8R8G8B8:
          // Texels are little-endian, so alpha, the highest part, sits in the last byte: byte 3 of
          // 4 here, byte 1 of 2 in the 16-bit formats.
          a = row[x * 4 + 3];
          break;
        case d3d::D3DFMT_A8R3G3B2:
          a = row[x * 2 + 1];
          break;
        case d3d::D3DFMT_A8:
          a = row[x];
          break;
        case d3d::D3DFMT_A1R5G5B5:
          a = (row[x * 2 + 1] & 0x80) ? 255 : 0;
          break;
        default:  // A4R4G4B4
          // Multiplying by 17 spreads 0..15 evenly over 0..255: 8 becomes 136 and 15 becomes 255.
          a = std::uint8_t((row[x * 2 + 1] >> 4) * 17);
          break;
      }
      copy.alpha[std::size_t(y) * std::size_t(copy.width) + std::size_t(x)] = a;
    }
  }
  device->UnlockRect(0);
  return &copy;
}

}  // namespace

// Fetches the three corner coordinates of a face and the alpha of its subset's texture. True with
// an empty plane means no alpha is known; false means the face could not be read, and uv may then
// be partly written while alpha is untouched. The plane points into ReadAlpha's copy, so the
// caller must not free it or keep it for long.
bool MeshObject::GetFaceTexture(int face, Point2 uv[3], AlphaPlane& alpha) const {
  if (!mesh || face < 0 || std::uint32_t(face) >= mesh->GetNumFaces()) return false;
  const d3d::VertexParts& parts = mesh->Parts();
  const int at = parts.texCoord[0];
  // The first coordinate set must exist and hold at least two floats, because two are copied for
  // each corner below.
  if (at < 0 || parts.texSize[0] < 2) return false;
  void* vertices = nullptr;
  void* indices = nullptr;
  std::uint32_t* attributes = nullptr;
  if (d3d::Failed(mesh->LockVertexBuffer(d3d::D3DLOCK_READONLY, &vertices)) || !vertices) return false;
  // Each lock is tried only if the one before it worked. The pointers stay null otherwise, and the
  // unlocking below goes by them.
  bool ok = d3d::Succeeded(mesh->LockIndexBuffer(d3d::D3DLOCK_READONLY, &indices)) && indices;
  ok = ok && d3d::Succeeded(mesh->LockAttributeBuffer(d3d::D3DLOCK_READONLY, &attributes)) && attributes;
  int subset = 0;
  if (ok) {
    for (int k = 0; k < 3 && ok; ++k) {
      const std::size_t i = std::size_t(face) * 3 + std::size_t(k);
      const std::uint32_t v = mesh->Has32BitIndices() ? static_cast<const std::uint32_t*>(indices)[i]
                                                      : static_cast<const std::uint16_t*>(indices)[i];
      // An index past the vertex count would read outside the locked buffer, so the whole face is
      // refused.
      if (v >= mesh->GetNumVertices()) {
        ok = false;
        break;
      }
      float pair[2];
      std::memcpy(pair, static_cast<const std::uint8_t*>(vertices) + std::size_t(v) * parts.size + std::size_t(at),
                  sizeof pair);
      uv[k] = Point2{pair[0], pair[1]};
    }
    subset = int(attributes[face]);
  }
  // Reached on success and failure alike, so no early return may be put between the locks and
  // here.
  if (attributes) mesh->UnlockAttributeBuffer();
  if (indices) mesh->UnlockIndexBuffer();
  mesh->UnlockVertexBuffer();
  if (!ok) return false;
  alpha = AlphaPlane{};
  // The coordinates are still good when the attribute names no subset, so this succeeds without a
  // plane.
  if (subset < 0 || std::uint32_t(subset) >= subsetCount) return true;
  // The const is cast away because SubsetTexture may fill a slot and set the subset's blend bits.
  // Set 0 is the one not fetched with the limits 64 or 16.
  if (const AlphaCopy* copy = ReadAlpha(const_cast<MeshObject*>(this)->SubsetTexture(subset, 0))) {
    alpha.width = copy->width;
    alpha.height = copy->height;
    alpha.alpha = copy->alpha.data();
  }
  return true;
}

// ---- the object ----

MeshObject::MeshObject() { m_Group = -1; }

MeshObject::MeshObject(int index, PackArchive* pack, std::string_view path, MaterialAlias* aliases,
                       const SMInfoObject* lightmapInfo, bool vertexColourFlag, bool fadeFlag) {
  m_Group = -1;
  LoadX(index, pack, path, aliases, lightmapInfo, vertexColourFlag, fadeFlag);
  // These assignments come after LoadX, so they win over whatever it may have put in the same
  // fields.
  complex = complexLevel = -1;
  silhouette = 0;
  lodDistanceSq = 1000000.0f;
  hasThrowName = false;
}

MeshObject::~MeshObject() { Clear(); }

// Brings the object back to an empty state; the destructor relies on it too. Texture slots are
// dropped without a release, while the mesh reference is given up.
void MeshObject::Clear() {
  hasThrowName = false;
  throwName.clear();
  materials.clear();
  alternateMaterials.clear();
  textures.clear();
  subsetWords.clear();
  fade.clear();
  texturePaths.clear();
  maskPaths.clear();
  subsetCount = 0;
  name.clear();
  if (mesh) mesh->Release();
  mesh = nullptr;
  adjacency.clear();
  worldMatrix.reset();
  // The other state's links are cut before it is destroyed, so its teardown can't follow
  // m_OtherState back into this half-cleared object.
  if (secondState) {
    secondState->m_SwitchIndex = -1;
    secondState->m_OtherState = nullptr;
  }
  secondState.reset();
  m_OtherState = nullptr;
  // Triangles still held are given up, not put back: the level goes with them.
  for (TriCellRef** list : {&m_HiddenTriangles, &takenSingle_}) {
    // The triangles are released first, since FreeList drops the links that lead to them.
    for (TriCellRef* r = *list; r; r = r->next) ReleaseTriangle(r->tri);
    TriCellRef::FreeList(*list);
  }
  smInfoUv.clear();
  ladderPoints[0].reset();
  ladderPoints[1].reset();
  lightmapPage = -1;
  zBias = 0;
  alpha = alwaysLast = 0;
}

// Must run again whenever m_BoxMin or m_BoxMax changes: ComputeFade measures its distance from
// boxCentre.
void MeshObject::UpdateBoxDerived() {
  boxCentre = (m_BoxMin + m_BoxMax) * 0.5f;
  boxSize = m_BoxMax - m_BoxMin;
}

// The return value says whether the test could be run, not whether the ray hit; that is in *hit,
// which is cleared first so that a missing mesh reads as a miss. The ray goes to the mesh as
// given, without applying worldMatrix.
bool MeshObject::Intersect(const Vec3& rayPos, const Vec3& rayDir, bool* hit, std::uint32_t* face, float* u, float* v,
                           float* distance) {
  if (hit) *hit = false;
  if (!mesh) return false;
  return d3d::Succeeded(d3d::Intersect(mesh, d3d::D3DVECTOR{rayPos.x, rayPos.y, rayPos.z},
                                       d3d::D3DVECTOR{rayDir.x, rayDir.y, rayDir.z}, hit, face, u, v, distance));
}

float MeshObject::DistanceTo(const Vec3& point) const {
  float sum = 0;
  const float p[3] = {point.x, point.y, point.z};
  const float lo[3] = {m_BoxMin.x, m_BoxMin.y, m_BoxMin.z}, hi[3] = {m_BoxMax.x, m_BoxMax.y, m_BoxMax.z};
  for (int i = 0; i < 3; ++i) {
    const float c = (lo[i] + hi[i]) / 2, h = (hi[i] - lo[i]) / 2, t = p[i] - c;
    // How far the point lies outside the box on this axis, zero when within it. With a box from 2
    // to 6 and a point at 9, c is 4, h is 2 and t is 5, so out is 3. A point inside on all three
    // axes is at distance 0.
    const float out = t < -h ? t + h : t > h ? t - h : 0.0f;
    sum += out * out;
  }
  return std::sqrt(sum);
}

// Blending is marked by the top four bits all being set. SubsetTexture sets them when a fetched
// texture needs it, so the answer can change after the first fetch.
bool MeshObject::SubsetNeedsBlend(int subset) const {
  return subset >= 0 && std::size_t(subset) < subsetWords.size() && (subsetWords[std::size_t(subset)] >> 28) == 0xF;
}

// Drops the four blend bits: 0xF0000012 gives 0x12, or 18. A subset out of range also gives 0.
std::uint32_t MeshObject::GetSubsetMaterialId(int subset) const {
  return subset >= 0 && std::size_t(subset) < subsetWords.size() ? subsetWords[std::size_t(subset)] & 0x0FFFFFFFu : 0;
}

// ---- view volume ----

namespace {
// Finds the interval the points cover along the axis. At least one point is needed, as points[0]
// is read unconditionally.
void Project(const Vec3* points, int count, const Vec3& axis, float& lo, float& hi) {
  lo = hi = Dot(points[0], axis);
  for (int i = 1; i < count; ++i) {
    const float d = Dot(points[i], axis);
    lo = std::min(lo, d);
    hi = std::max(hi, d);
  }
}
}  // namespace

// Separating-axis test between the box and the pyramid formed by the eye and the four corners.
// Both are convex, so they are apart when their intervals along some tested axis do not meet.
// Without a frustum the mesh counts as visible.
bool MeshObject::IsInFrustum(const Frustum* f) const {
  if (!f) return true;
  const Vec3 volume[5] = {f->eye, f->corners[0], f->corners[1], f->corners[2], f->corners[3]};
  Vec3 box[8];
  // The bits of i choose the corner: 5 is binary 101, giving maximum x, minimum y and maximum z.
  for (int i = 0; i < 8; ++i)
    box[i] = Vec3(i & 1 ? m_BoxMax.x : m_BoxMin.x, i & 2 ? m_BoxMax.y : m_BoxMin.y, i & 4 ? m_BoxMax.z : m_BoxMin.z);
  auto separates = [&](const Vec3& axis) {
    // Crossing parallel edges gives a zero axis, onto which everything projects to 0, so it can't
    // show a gap.
    if (LengthSq(axis) == 0) return false;
    float a0, a1, b0, b1;
    Project(volume, 5, axis, a0, a1);
    Project(box, 8, axis, b0, b1);
    // Strict comparisons make shapes that merely touch count as overlapping.
    return b1 < a0 || b0 > a1;
  };
  const Vec3 world[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (const Vec3& a : world)
    if (separates(a)) return false;
  if (separates(f->axis)) return false;
  for (const Vec3& n : f->normals)
    if (separates(n)) return false;
  // Face normals alone can miss a gap between two edges, so each of the six pyramid edge
  // directions is crossed with the three box axes, giving up to 18 more tests.
  const Vec3 edges[6] = {f->directions[0], f->directions[1], f->directions[2], f->directions[3], f->edge1, f->edge2};
  for (const Vec3& e : edges)
    for (const Vec3& a : world)
      if (separates(Cross(a, e))) return false;
  return true;
}

// A missing portal or volume gives false here, whereas IsInFrustum takes a missing frustum as
// visible.
bool PortalIntersectsViewVolume(const PortalPlane* portal, const Frustum* volume) {
  return portal && volume && ClipBoxAgainstFrustum(*portal, *volume);
}

// A point exactly on the plane is not in front. The normal need not have unit length, since just
// the sign is used; all three pointers must be valid.
bool IsPointInFrontOfPlane(const Vec3* point, const Vec3* normal, const Vec3* planePoint) {
  return Dot(*point - *planePoint, *normal) > 0;
}

// ---- materials and textures ----

Texture* MeshObject::SubsetTexture(int subset, int set) {
  if (subset < 0 || std::uint32_t(subset) >= subsetCount || set < 0 || set >= textureSetCount) return nullptr;
  // Slots are grouped by set: with 5 subsets, set 2 and subset 3 use slot 2 * 5 + 3 = 13. Holding
  // a reference lets the fetch below fill the slot in place.
  Texture*& slot = textures[std::size_t(set) * subsetCount + std::size_t(subset)];
  // Fetched on first use. If the fetch gives null the slot stays empty and the next call tries
  // again.
  if (!slot && !texturePaths[std::size_t(subset)].empty()) {
    static const int kLimits[3] = {-1, 64, 16};
    const int mips = textureSetCount == 1 ? -1 : 1;
    // With several sets, set 0 gets -1, set 1 gets 64 and set 2 or higher gets 16; a mesh with a
    // single set passes -1 for both arguments.
    const int limit = textureSetCount == 1 ? -1 : kLimits[std::min(set, 2)];
    slot = TextureCache::Get(texturePaths[std::size_t(subset)], maskPaths[std::size_t(subset)], mips, limit);
    // The bits are only added, so the material id in the low 28 bits survives.
    if (slot && slot->NeedsAlphaBlend()) subsetWords[std::size_t(subset)] |= 0xF0000000u;
  }
  return slot;
}

// Returns whether the subset has a texture; the material is set either way. A negative subset
// turns into a huge unsigned index and fails the size check.
bool MeshObject::SetSubsetMaterial(int subset, int set) {
  d3d::Device* dev = gRender.device;
  const bool alternate = GetModelHooks().AlternateLighting();
  const auto& table = alternate ? alternateMaterials : materials;
  if (dev && std::size_t(subset) < table.size()) dev->SetMaterial(&table[std::size_t(subset)]);
  Texture* t = SubsetTexture(subset, set);
  return t != nullptr;
}

// ---- drawing ----

namespace {
// Zero means not recorded, and users of a token test for that. In a pair, the Block token is
// applied to switch states on and the Save token captures the old values for restoring.
std::uint32_t gLightmapBlock, gLightmapSave, gVertexLitBlock, gVertexLitSave, gTreeBlock, gTreeSave, gTextureOnlyBlock,
    gTextureOnlySave, gActorSave, gReceiverSave, gFullState;

// Passes the texture's colour and alpha through unchanged, so lighting and vertex colours have no
// effect, and ends the chain at stage 1.
void TextureOnlyStates(d3d::Device* dev) {
  dev->SetTextureStageState(0, d3d::D3DTSS_COLOROP, d3d::D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, d3d::D3DTSS_COLORARG1, d3d::D3DTA_TEXTURE);
  dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAARG1, d3d::D3DTA_TEXTURE);
  dev->SetTextureStageState(1, d3d::D3DTSS_COLOROP, d3d::D3DTOP_DISABLE);
  dev->SetTextureStageState(1, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_DISABLE);
}
}  // namespace

// Three ways to draw, tried in order: a material callback, the shadow receiver pass for
// lightmapped meshes, and plain drawing. The plain path sets just a few stage states itself, so
// UpdateMeshRenderFlags should have chosen the blocks for this mesh beforehand.
void MeshObject::Render(bool) {
  d3d::Device* dev = gRender.device;
  if (!dev || !mesh) return;
  ModelHooks& hooks = GetModelHooks();
  lightmapTexture = hooks.LightmapTexture(lightmapPage);
  const int set = GetTextureSetIndex();
  std::vector<Texture*> own(subsetCount, nullptr);
  // All textures are fetched up front because the callback receives the whole array, and because
  // fetching may set blend bits it can look at.
  for (std::uint32_t s = 0; s < subsetCount; ++s) own[s] = SubsetTexture(int(s), set);
  // True means the callback has dealt with the mesh, so drawing again here would draw it twice.
  if (MaterialRenderCallback(&materialView_, lightmapTexture, own.data())) return;
  if (lightmapTexture) {
    if (hooks.ShadowFallsOn(this)) {
      RenderShadowReceiver();
      return;
    }
    dev->SetTexture(1, lightmapTexture);
    // Texture alpha is used alone unless vertex colours or fading are in play; then the vertex
    // alpha must be multiplied in, or ComputeFade's values would not show.
    dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAOP,
                              (!vertexColours && fade.empty()) ? d3d::D3DTOP_SELECTARG1 : d3d::D3DTOP_MODULATE);
  } else {
    hooks.SelectLightsForBox(m_BoxMin, m_BoxMax);
  }
  const auto& drawn = HighlightDrawnSubsets();
  const bool skipDrawn = lightmapTexture && HighlightDrawnCount() > 0;
  for (std::uint32_t s = 0; s < subsetCount; ++s) {
    // The size check is needed because the highlight list may be shorter than the subset count.
    if (skipDrawn && s < drawn.size() && drawn[s]) continue;
    const bool textured = SetSubsetMaterial(int(s), set);
    if (textured) {
      dev->SetTexture(0, own[s] ? own[s]->GetDeviceTexture() : nullptr);
    } else {
      // Without a texture the stage takes its second argument, so that a texture bound for an
      // earlier subset does not show.
      dev->SetTextureStageState(0, d3d::D3DTSS_COLOROP, d3d::D3DTOP_SELECTARG2);
    }
    mesh->DrawSubset(s);
    if (!textured) dev->SetTextureStageState(0, d3d::D3DTSS_COLOROP, d3d::D3DTOP_SELECTARG1);
  }
}

// Sets no materials or textures; the hook's vertex shader is all that is chosen here.
void MeshObject::RenderShadowCaster() {
  const std::uint32_t shader = GetModelHooks().ShadowCasterVertexShader();
  for (std::uint32_t s = 0; s < subsetCount; ++s) DrawSubsetWithShader(int(s), shader, 0);
}

// The stage layout depends on the depth texture. With one: shadow map 0, depth 1, subset texture
// 2, lightmap 3. Without: shadow map 0, subset texture 1, lightmap 2. The pixel shader has to read
// the stages in the same order.
void MeshObject::RenderShadowReceiver() {
  d3d::Device* dev = gRender.device;
  if (!dev || !mesh) return;
  ModelHooks& hooks = GetModelHooks();
  const int set = GetTextureSetIndex();
  lightmapTexture = hooks.LightmapTexture(lightmapPage);
  // Captures just the states listed in the receiver recording. A state newly changed in this
  // method must be added there too, or it stays changed after the pass. Bound textures are not in
  // the list.
  if (gReceiverSave) dev->CaptureStateBlock(gReceiverSave);
  dev->SetRenderState(d3d::D3DRS_ALPHABLENDENABLE, 1);
  dev->SetRenderState(d3d::D3DRS_LIGHTING, 0);
  d3d::Texture* depth = hooks.ShadowDepthTexture();
  std::uint32_t subsetStage;
  dev->SetTexture(0, hooks.ShadowMap());
  if (depth) {
    dev->SetTexture(1, depth);
    dev->SetTexture(3, lightmapTexture);
    dev->SetTextureStageState(2, d3d::D3DTSS_MINFILTER, d3d::D3DTEXF_LINEAR);
    dev->SetTextureStageState(2, d3d::D3DTSS_MIPFILTER, d3d::D3DTEXF_LINEAR);
    dev->SetTextureStageState(3, d3d::D3DTSS_MAGFILTER, d3d::D3DTEXF_LINEAR);
    subsetStage = 2;
  } else {
    dev->SetTexture(2, lightmapTexture);
    dev->SetTextureStageState(1, d3d::D3DTSS_MINFILTER, d3d::D3DTEXF_LINEAR);
    dev->SetTextureStageState(2, d3d::D3DTSS_MAGFILTER, d3d::D3DTEXF_LINEAR);
    subsetStage = 1;
  }
  hooks.BeginShadowReceiver();
  dev->SetPixelShader(hooks.ShadowReceiverPixelShader(vertexColours ? 1 : 0));
  for (std::uint32_t s = 0; s < subsetCount; ++s) {
    if (SetSubsetMaterial(int(s), set)) {
      Texture* t = SubsetTexture(int(s), set);
      dev->SetTexture(subsetStage, t ? t->GetDeviceTexture() : nullptr);
    }
    mesh->DrawSubset(s);
  }
  hooks.EndShadowReceiver();
  if (gReceiverSave) dev->ApplyStateBlock(gReceiverSave);
}

void MeshObject::RenderWithTexture(Texture* texture, int, bool depthTestOff) {
  d3d::Device* dev = gRender.device;
  if (!dev || !mesh) return;
  // The save block also lists D3DRS_ZENABLE, which the applied block leaves alone, so turning the
  // depth test off below is undone at the end.
  if (gTextureOnlySave) dev->CaptureStateBlock(gTextureOnlySave);
  if (gTextureOnlyBlock)
    dev->ApplyStateBlock(gTextureOnlyBlock);
  else
    TextureOnlyStates(dev);
  if (depthTestOff) dev->SetRenderState(d3d::D3DRS_ZENABLE, 0);
  for (std::uint32_t s = 0; s < subsetCount; ++s) {
    dev->SetTexture(0, texture ? texture->GetDeviceTexture() : nullptr);
    mesh->DrawSubset(s);
  }
  if (gTextureOnlySave) dev->ApplyStateBlock(gTextureOnlySave);
}

// Fades alpha with camera distance: f is 0 up to 15, rises evenly and is 1 from 30 on. With a base
// alpha of 55, distance 15 gives 55 + 100 = 155, distance 21 gives f = 0.4 and 135 + 100 = 235,
// and distance 30 is capped at 255. Returns whether some alpha changed.
bool MeshObject::ComputeFade() {
  const float d = Vec3Distance(gRender.cameraPosition, boxCentre);
  // A box that is no number counts as far away (opaque).
  const float f = !(d < 30) ? 1.0f : d < 15 ? 0.0f : (d - 15) * 0.06666667f;
  bool changed = false;
  for (FadeDescriptor& fd : fade) {
    // A base of 255 is already opaque at all distances.
    if (fd.baseAlpha >= 255) continue;
    const int a = std::min(255, int((255 - fd.baseAlpha) * f + float(fd.baseAlpha)) + 100);
    if (a != fd.currentAlpha) {
      fd.currentAlpha = a;
      fd.dirty = 1;
      changed = true;
    }
  }
  // Vertex data is touched only when an alpha changed and the format has a diffuse colour to hold
  // it.
  if (changed && mesh && mesh->Parts().diffuse >= 0) {
    const d3d::VertexParts& parts = mesh->Parts();
    std::uint8_t* vb = mesh->MutableVertexData();
    const std::uint32_t count = mesh->GetNumVertices();
    for (const FadeDescriptor& fd : fade) {
      if (fd.baseAlpha >= 255 || !fd.dirty) continue;
      // The whole colour word is written, so red, green and blue become 0: alpha 235 is stored as
      // 0xEB000000.
      const std::uint32_t colour = std::uint32_t(fd.currentAlpha) << 24;
      // Ranges were checked when loaded; the mesh may have been rebuilt since.
      for (std::int64_t v = fd.firstVertex; v < std::int64_t(fd.firstVertex) + fd.vertexCount && v < count; ++v)
        std::memcpy(vb + std::size_t(v) * parts.size + parts.diffuse, &colour, 4);
    }
  }
  return changed;
}

void MeshObject::DrawSubsetWithShader(int subset, std::uint32_t vertexShader, std::uint32_t stream) {
  DrawMeshSubsetWithShader(mesh, subset, vertexShader, stream);
}

// Draws one attribute range straight from the mesh's buffers, so that a vertex shader of the
// caller's choice can be used. The shader, indices and stream stay set on the device afterwards.
void DrawMeshSubsetWithShader(d3d::Mesh* mesh, int subset, std::uint32_t vertexShader, std::uint32_t stream) {
  d3d::Device* dev = gRender.device;
  if (!dev || !mesh || subset < 0) return;
  // The range of this attribute id; none drawn when the table has none.
  const auto& table = mesh->AttributeTable();
  const d3d::AttributeRange* range = nullptr;
  for (const d3d::AttributeRange& r : table)
    if (r.AttribId == std::uint32_t(subset)) {
      range = &r;
      break;
    }
  if (!range || range->FaceCount == 0) return;
  d3d::VertexBuffer* vb = nullptr;
  d3d::IndexBuffer* ib = nullptr;
  if (d3d::Succeeded(mesh->GetVertexBuffer(&vb)) && d3d::Succeeded(mesh->GetIndexBuffer(&ib))) {
    dev->SetVertexShader(vertexShader);
    dev->SetIndices(ib, 0);
    dev->SetStreamSource(stream, vb, mesh->GetNumBytesPerVertex());
    // FaceStart counts triangles while the call wants an index position, hence the factor 3: face
    // 10 starts at index 30.
    dev->DrawIndexedPrimitive(d3d::D3DPT_TRIANGLELIST, range->VertexStart, range->VertexCount, range->FaceStart * 3,
                              range->FaceCount);
  }
  // Gives back the references the two getters handed out, also when the second one failed after
  // the first had worked.
  if (vb) vb->Release();
  if (ib) ib->Release();
}

// The slots keep their number and merely become empty, so SubsetTexture fetches them again on next
// use. Blend bits already set remain.
void MeshObject::ForgetTextures() { std::fill(textures.begin(), textures.end(), nullptr); }

// ---- the collision grid ----

void MeshObject::UnregisterTriangles(World* world) {
  CollisionWorld* grid = GetModelHooks().CollisionOf(world);
  if (!grid) return;
  // Triangles taken before are put back first, so that none are lost.
  grid->TakeOutTriangles(this, &m_HiddenTriangles);
}

// The hook is told before the grid is looked at, so it hears of the removal even when there is no
// collision data. Singly removed triangles have their own list, which HasRemovedTriangles reads.
void MeshObject::UnregisterTriangle(World* world, CollideTri* triangle) {
  if (!triangle) return;
  GetModelHooks().TriangleRemoved(triangle);
  CollisionWorld* grid = GetModelHooks().CollisionOf(world);
  if (!grid || !grid->HasCollision()) return;
  grid->TakeOutTriangle(this, triangle, &takenSingle_);
}

// With a grid the triangles go back into it; without one just the links are freed, and the
// triangles themselves are not released as they are in Clear.
void FreeGridNodeList(World* world, GridTriangleLink** list) {
  if (!list) return;
  CollisionWorld* grid = GetModelHooks().CollisionOf(world);
  if (grid) {
    grid->PutBackTriangles(list);
    return;
  }
  TriCellRef::FreeList(*list);
}

// ---- state blocks ----

void CreateMeshStateBlock() {
  // The token check keeps a repeated call from creating a second block and losing the first.
  if (gRender.device && !gFullState) gRender.device->CreateStateBlock(d3d::D3DSBT_ALL, &gFullState);
}

void DeleteMeshStateBlock() {
  if (gRender.device && gFullState) gRender.device->DeleteStateBlock(gFullState);
  gFullState = 0;
}

std::uint32_t MeshStateBlock() { return gFullState; }
std::uint32_t ActorSaveBlock() { return gActorSave; }

void RecordMeshStateBlocks() {
  d3d::Device* dev = gRender.device;
  if (!dev) return;
  // Old blocks go first, since recording overwrites the tokens and the old ones could then no
  // longer be deleted.
  ReleaseMeshStateBlocks();
  // Between Begin and End the device records the calls instead of carrying them out. The list of
  // states also decides what a later capture saves, which is why paired blocks use the same
  // function.
  auto record = [&](std::uint32_t& token, auto&& states) {
    dev->BeginStateBlock();
    states(dev);
    dev->EndStateBlock(&token);
  };
  auto lightmap = [](d3d::Device* d) {
    d->SetTextureStageState(0, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, d3d::D3DTSS_COLOROP, d3d::D3DTOP_SELECTARG1);
    d->SetTextureStageState(1, d3d::D3DTSS_COLORARG1, d3d::D3DTA_TEXTURE);
    d->SetTextureStageState(1, d3d::D3DTSS_COLORARG2, d3d::D3DTA_CURRENT);
    // Multiplies the lightmap colour by the texture colour and adds the lightmap's alpha: 0.5 *
    // 0.6 + 0.2 = 0.5. The order of the arguments matters, as the alpha is taken from the first.
    d->SetTextureStageState(1, d3d::D3DTSS_COLOROP, d3d::D3DTOP_MODULATECOLOR_ADDALPHA);
    d->SetTextureStageState(1, d3d::D3DTSS_TEXCOORDINDEX, 1);
    d->SetTextureStageState(2, d3d::D3DTSS_COLOROP, d3d::D3DTOP_DISABLE);
  };
  auto vertexLit = [](d3d::Device* d) {
    d->SetRenderState(d3d::D3DRS_LIGHTING, 1);
    d->SetTextureStageState(0, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, d3d::D3DTSS_COLOROP, d3d::D3DTOP_MODULATE);
    d->SetTextureStageState(1, d3d::D3DTSS_COLOROP, d3d::D3DTOP_DISABLE);
  };
  // Read at recording time, so a changed option takes effect only after the blocks are recorded
  // again.
  const bool oneBit = gConfig.OneBitAlphaTrees != 0;
  auto tree = [oneBit](d3d::Device* d) {
    if (oneBit) {
      d->SetRenderState(d3d::D3DRS_ALPHATESTENABLE, 1);
      // With this reference and comparison just fully opaque texels pass, so trees can keep
      // writing depth. The other branch stops depth writes, so that see-through parts do not hide
      // what is drawn behind them later.
      d->SetRenderState(d3d::D3DRS_ALPHAREF, 255);
      d->SetRenderState(d3d::D3DRS_ALPHAFUNC, d3d::D3DCMP_GREATEREQUAL);
      d->SetTextureStageState(0, d3d::D3DTSS_MINFILTER, d3d::D3DTEXF_LINEAR);
      d->SetTextureStageState(0, d3d::D3DTSS_MIPFILTER, d3d::D3DTEXF_NONE);
      d->SetTextureStageState(0, d3d::D3DTSS_MAGFILTER, d3d::D3DTEXF_LINEAR);
    } else {
      d->SetRenderState(d3d::D3DRS_ZWRITEENABLE, 0);
    }
  };
  // Here the list of states matters rather than the values, which the capture in RenderWithTexture
  // replaces.
  auto textureOnlySave = [](d3d::Device* d) {
    TextureOnlyStates(d);
    d->SetRenderState(d3d::D3DRS_ZENABLE, 0);
  };
  auto actor = [](d3d::Device* d) {
    d->SetRenderState(d3d::D3DRS_LIGHTING, 1);
    d->SetRenderState(d3d::D3DRS_AMBIENT, 0x3C3C3C);
    d->SetRenderState(d3d::D3DRS_ZENABLE, 0);
    d->SetRenderState(d3d::D3DRS_ZBIAS, 1);
    d->SetTextureStageState(0, d3d::D3DTSS_COLOROP, d3d::D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_SELECTARG1);
    d->SetTextureStageState(1, d3d::D3DTSS_COLOROP, d3d::D3DTOP_DISABLE);
    d->SetTextureStageState(1, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_DISABLE);
  };
  // Has to cover both stage layouts of RenderShadowReceiver, with and without a depth texture.
  auto receiver = [](d3d::Device* d) {
    d->SetRenderState(d3d::D3DRS_ALPHABLENDENABLE, 1);
    d->SetRenderState(d3d::D3DRS_LIGHTING, 0);
    d->SetTextureStageState(1, d3d::D3DTSS_MINFILTER, d3d::D3DTEXF_LINEAR);
    for (auto s : {d3d::D3DTSS_MINFILTER, d3d::D3DTSS_MIPFILTER, d3d::D3DTSS_MAGFILTER})
      d->SetTextureStageState(2, s, d3d::D3DTEXF_LINEAR);
    d->SetTextureStageState(3, d3d::D3DTSS_MAGFILTER, d3d::D3DTEXF_LINEAR);
    d->SetTransform(d3d::D3DTS_TEXTURE0, &gRender.identity);
    d->SetTransform(d3d::D3DTS_TEXTURE1, &gRender.identity);
    for (std::uint32_t stage = 0; stage < 2; ++stage) {
      d->SetTextureStageState(stage, d3d::D3DTSS_TEXTURETRANSFORMFLAGS, d3d::D3DTTFF_COUNT4 | d3d::D3DTTFF_PROJECTED);
      d->SetTextureStageState(stage, d3d::D3DTSS_ADDRESSU, d3d::D3DTADDRESS_CLAMP);
      d->SetTextureStageState(stage, d3d::D3DTSS_ADDRESSV, d3d::D3DTADDRESS_CLAMP);
    }
    for (std::uint32_t stage = 0; stage < 4; ++stage) d->SetTextureStageState(stage, d3d::D3DTSS_TEXCOORDINDEX, 0);
    d->SetPixelShader(0);
  };
  record(gLightmapBlock, lightmap);
  record(gLightmapSave, lightmap);
  record(gVertexLitBlock, vertexLit);
  record(gVertexLitSave, vertexLit);
  record(gTreeBlock, tree);
  record(gTreeSave, tree);
  record(gTextureOnlyBlock, TextureOnlyStates);
  record(gTextureOnlySave, textureOnlySave);
  record(gActorSave, actor);
  record(gReceiverSave, receiver);
}

// Zeroing the tokens makes later users skip them or set states directly. A RenderStateStack still
// holding such tokens should be popped before this, as it keeps copies of them.
void ReleaseMeshStateBlocks() {
  for (std::uint32_t* t : {&gLightmapBlock, &gLightmapSave, &gVertexLitBlock, &gVertexLitSave, &gTreeBlock, &gTreeSave,
                           &gTextureOnlyBlock, &gTextureOnlySave, &gActorSave, &gReceiverSave}) {
    if (*t && gRender.device) gRender.device->DeleteStateBlock(*t);
    *t = 0;
  }
}

// Captures the current values, so it must be called before the new states are applied; otherwise
// PopAll would restore the new ones. A zero token is ignored.
void RenderStateStack::Push(std::uint32_t saveBlock) {
  if (!saveBlock || !gRender.device) return;
  gRender.device->CaptureStateBlock(saveBlock);
  pushed.push_back(saveBlock);
}

// Goes backwards because a later capture may already contain states changed after an earlier one;
// the oldest values must be applied last.
void RenderStateStack::PopAll() {
  if (gRender.device)
    for (auto it = pushed.rbegin(); it != pushed.rend(); ++it) gRender.device->ApplyStateBlock(*it);
  pushed.clear();
}

// The kind combines 2 for a lightmap and 4 for a tree, so a lightmapped tree is 6. Meshes of the
// same kind in a row cause no state changes. PopAll does not reset kind, so whoever pops the stack
// directly must reset it as well, or the next mesh of that kind gets no blocks.
void UpdateMeshRenderFlags(RenderStateStack* stack, MeshObject* mesh) {
  if (!stack || !mesh || !gRender.device) return;
  int flags = GetModelHooks().LightmapTexture(mesh->lightmapPage) ? 2 : 0;
  if (mesh->m_Tree) flags |= 4;
  if (flags == stack->kind) return;
  stack->PopAll();
  stack->kind = flags;
  if (flags & 2) {
    stack->Push(gLightmapSave);
    if (gLightmapBlock) gRender.device->ApplyStateBlock(gLightmapBlock);
  } else {
    stack->Push(gVertexLitSave);
    if (gVertexLitBlock) gRender.device->ApplyStateBlock(gVertexLitBlock);
  }
  // Tree states come on top of either lighting block, so this is not part of the choice above.
  if (flags & 4) {
    stack->Push(gTreeSave);
    if (gTreeBlock) gRender.device->ApplyStateBlock(gTreeBlock);
  }
}

// ---- what the shader materials see ----

bool MeshObject::MaterialView::HasFadeDescriptors() const { return !m_->fade.empty(); }
// Looks at singly removed triangles alone; those taken out with the whole mesh are in the other
// list.
bool MeshObject::MaterialView::HasRemovedTriangles() const { return m_->takenSingle_ != nullptr; }
bool MeshObject::MaterialView::HasNormals() const { return m_->mesh && m_->mesh->Parts().normal >= 0; }
void MeshObject::MaterialView::ComputeFade() { m_->ComputeFade(); }
int MeshObject::MaterialView::SubsetCount() const { return int(m_->subsetCount); }
// Gives the whole word, blend bits included, unlike GetSubsetMaterialId.
std::uint32_t MeshObject::MaterialView::SubsetWord(int subset) const {
  return subset >= 0 && std::size_t(subset) < m_->subsetWords.size() ? m_->subsetWords[std::size_t(subset)] : 0;
}
int MeshObject::MaterialView::BrokenSubset() const { return m_->brokenSubset; }
Vec3 MeshObject::MaterialView::CentrePoint() const { return m_->boxCentre; }
int MeshObject::MaterialView::VertexCount() const { return m_->mesh ? int(m_->mesh->GetNumVertices()) : 0; }

Vec3 MeshObject::MaterialView::VertexPosition(int vertex) const {
  if (!m_->mesh || vertex < 0 || std::uint32_t(vertex) >= m_->mesh->GetNumVertices()) return {};
  const d3d::D3DVECTOR p = m_->mesh->Position(std::uint32_t(vertex));
  return {p.x, p.y, p.z};
}

// Does nothing unless the format has normals, so CloneWithNormals may have to come first. The 12
// bytes are three floats.
void MeshObject::MaterialView::SetVertexNormal(int vertex, const Vec3& normal) {
  d3d::Mesh* mesh = m_->mesh;
  if (!mesh || mesh->Parts().normal < 0 || vertex < 0 || std::uint32_t(vertex) >= mesh->GetNumVertices()) return;
  const float n[3] = {normal.x, normal.y, normal.z};
  std::memcpy(mesh->MutableVertexData() + std::size_t(vertex) * mesh->GetNumBytesPerVertex() + mesh->Parts().normal, n,
              12);
}

namespace {
// The mesh again in another format, keeping its attribute table.
bool Reformat(d3d::Mesh*& mesh, std::uint32_t fvf) {
  // Takes the pointer by reference so that the owner sees the new mesh. If cloning fails the old
  // mesh stays in place; on success it is released, so pointers to it or its vertex data must not
  // be kept across the call.
  if (!mesh || mesh->GetFVF() == fvf) return mesh != nullptr;
  d3d::Mesh* copy = nullptr;
  if (d3d::Failed(mesh->CloneMeshFVF(mesh->GetOptions(), fvf, mesh->GetDevice(), &copy))) return false;
  mesh->Release();
  mesh = copy;
  return true;
}
}  // namespace

// Clears the one format bit and keeps the rest. A failed clone is not reported; the mesh then
// still has its normals.
void MeshObject::MaterialView::StripNormals() {
  if (m_->mesh) Reformat(m_->mesh, m_->mesh->GetFVF() & ~d3d::D3DFVF_NORMAL);
}

// Makes room for normals without computing them; ComputeNormals or SetVertexNormal fills them in.
bool MeshObject::MaterialView::CloneWithNormals(bool withDiffuse) {
  if (!m_->mesh) return false;
  std::uint32_t fvf = m_->mesh->GetFVF() | d3d::D3DFVF_NORMAL;
  if (withDiffuse) fvf |= d3d::D3DFVF_DIFFUSE;
  return Reformat(m_->mesh, fvf);
}

void MeshObject::MaterialView::ComputeNormals() {
  if (m_->mesh) d3d::ComputeNormals(m_->mesh);
}

void MeshObject::MaterialView::PrepareForDraw() {
  // Direct3D 8 accepts a vertex format code here, which selects the fixed-function pipeline. After
  // StripNormals or CloneWithNormals the format differs, so this must be called again before
  // drawing.
  if (gRender.device && m_->mesh) gRender.device->SetVertexShader(m_->mesh->GetFVF());
}

void MeshObject::MaterialView::DrawSubset(int subset) {
  if (m_->mesh && subset >= 0) m_->mesh->DrawSubset(std::uint32_t(subset));
}

void MeshObject::MaterialView::DrawSubsetWithShader(int subset, std::uint32_t shader) {
  m_->DrawSubsetWithShader(subset, shader, 0);
}
