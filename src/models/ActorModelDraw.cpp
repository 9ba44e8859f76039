// Drawing actor bodies: level of detail, skinning the level in use, the
// normal, silhouette, shadow and preview passes, picking, and the operations
// scene models call on their skinned bodies.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Maths.h"
#include "core/Options.h"
#include "models/ActMesh.h"
#include "models/ActorModelInstance.h"
#include "models/MeshObject.h"
#include "models/ModelActor.h"
#include "models/ModelHooks.h"
#include "models/SceneModel.h"
#include "platform/d3d/Device.h"
#include "platform/d3d/Mesh.h"
#include "render/RenderContext.h"
#include "render/Texture.h"

namespace d3d = plat::d3d;

namespace {

// Device states the drawing changes, put back as they were.
class SavedStates {
 public:
  // Values are pushed in table order and the destructor reads them back through the same loops, so
  // both have to change together. The texture from GetTexture is a counted reference, held until
  // then.
  explicit SavedStates(d3d::Device* dev) : dev_(dev) {
    for (auto s : kStates) {
      std::uint32_t v = 0;
      dev_->GetRenderState(s, &v);
      states_.push_back(v);
    }
    for (std::uint32_t stage = 0; stage < 2; ++stage)
      for (auto t : kStageStates) {
        std::uint32_t v = 0;
        dev_->GetTextureStageState(stage, t, &v);
        stageStates_.push_back(v);
      }
    dev_->GetTransform(d3d::D3DTS_WORLD, &world_);
    dev_->GetMaterial(&material_);
    dev_->GetTexture(0, &texture_);
  }
  // Runs on each way out of a pass, the early return after a silhouette included. The texture goes
  // back on the device before its reference is released.
  ~SavedStates() {
    std::size_t i = 0;
    for (auto s : kStates) dev_->SetRenderState(s, states_[i++]);
    i = 0;
    for (std::uint32_t stage = 0; stage < 2; ++stage)
      for (auto t : kStageStates) dev_->SetTextureStageState(stage, t, stageStates_[i++]);
    dev_->SetTransform(d3d::D3DTS_WORLD, &world_);
    dev_->SetMaterial(&material_);
    dev_->SetTexture(0, texture_);
    if (texture_) texture_->Release();
  }

 private:
  // Just these states, and the stage states below for stages 0 and 1, are put back. A pass that
  // changes another one has to add it here, or it stays set for later drawing.
  static constexpr d3d::RenderState kStates[] = {d3d::D3DRS_LIGHTING, d3d::D3DRS_ZENABLE, d3d::D3DRS_ZBIAS};
  static constexpr d3d::TextureStageState kStageStates[] = {
      d3d::D3DTSS_COLOROP, d3d::D3DTSS_COLORARG1, d3d::D3DTSS_COLORARG2, d3d::D3DTSS_ALPHAOP, d3d::D3DTSS_ALPHAARG1};
  d3d::Device* dev_;
  std::vector<std::uint32_t> states_, stageStates_;
  d3d::D3DMATRIX world_{};
  d3d::D3DMATERIAL8 material_{};
  d3d::Texture* texture_ = nullptr;
};

Texture* SwapTexture(const std::string& name, int set) {
  if (name.empty()) return nullptr;
  Texture* t = LoadTexture("MEDIA\\Actors\\" + name, {}, false, kActorTextureSizeLimits[set]);
  return t && !t->LoadFailed() ? t : nullptr;
}

}  // namespace

// Works on the squared distance from the camera to the box centre: a box from (0,0,0) to (2,2,2)
// seen from (1,1,5) gives 16.
int ActorModelInstance::PickDetail(const SceneModel& model, int* textureSet) const {
  Vec3 centre = (model.m_BoxMin + model.m_BoxMax) * 0.5f;
  return ActorModel::PickDetail(Vec3LengthSq(centre - gRender.cameraPosition), textureSet);
}

// A hidden model returns before its dirty flag is touched, so skinning is put off until it shows
// again. The level is chosen as in Render, which draws the vertices skinned here.
void ActorModelInstance::SkinParts(const Matrix4* combined, SceneModel& model) {
  if (!model.IsVisible()) return;
  SkinIfDirty(combined, PickDetail(model, nullptr));
}

// A negative frame counter turns the once-per-frame check off. The range test comes first because
// `level` indexes skinnedFrame_. The dirty flag is left alone, so SkinIfDirty may still skin the
// same level.
void ActorModelInstance::SkinLevelOncePerFrame(const Matrix4* combined, int level) {
  const int frame = gRender.FrameCounter();
  if (level < 0 || level > 2 || (frame >= 0 && skinnedFrame_[level] == frame)) return;
  SkinLevel(combined, level);
  skinnedFrame_[level] = frame;
}

d3d::Mesh* ActorModelInstance::GetPartMesh(int part) const {
  if (part < 0 || part >= int(parts_.size()) || !parts_[std::size_t(part)].source) return nullptr;
  for (int level : {2, 1, 0})
    if (!parts_[std::size_t(part)].source->levels[level].Empty()) return PartMesh(part, level);
  return nullptr;
}

// The slot must not be empty. Skinned vertices were already moved by the bone matrices and need
// the identity; rigid parts follow their link bone, or the model's matrix when the link is out of
// range.
Matrix4 ActorModelInstance::PartTransform(int part, const SceneModel& model) const {
  const ActMesh* p = parts_[std::size_t(part)].source;
  if (p->skinned) return Matrix4::Identity();
  const int bones = int(model.combined.size());
  if (p->link < 0 || p->link >= bones) return model.WorldMatrix();
  const Matrix4& link = model.combined[std::size_t(p->link)];
  if (p->lookAt < 0 || p->lookAt >= bones) return link;
  // Turned so that its axis points from src to dst.
  Vec3 from, axis, to;
  Vec3TransformCoord(from, p->src, link);
  Vec3TransformNormal(axis, p->axis, link);
  Vec3TransformCoord(to, p->dst, model.combined[std::size_t(p->lookAt)]);
  axis = Vec3Normalize(axis);
  Vec3 d = Vec3Normalize(to - from);
  float c = Dot(axis, d);
  // A dot product of 0.999 is an angle of about 2.6 degrees; from there on the turn is skipped,
  // which also avoids a cross product of nearly zero length.
  if (c >= 0.999f) return link;
  Matrix4 r, back, there;
  MatrixRotationAxis(r, Cross(axis, d), std::acos(std::fmax(-1.0f, c)));
  // Matrices apply from left to right: src goes to the origin, the turn happens there, src goes
  // back, and then the bone's matrix applies. The pivot thus stays where the bone puts it.
  MatrixTranslation(back, -p->src.x, -p->src.y, -p->src.z);
  MatrixTranslation(there, p->src.x, p->src.y, p->src.z);
  return back * r * there * link;
}

// A negative `material` draws each subset. The world matrix and bias wait for the first matching
// subset, so a part without the material costs no state changes. A bias of 0 is written too, since
// the previous part's value would otherwise stay.
void ActorModelInstance::DrawSubsets(int part, int level, int material, const SceneModel& model, bool equipmentBias,
                                     int bias) {
  d3d::Device* dev = gRender.device;
  const ActMesh* p = parts_[std::size_t(part)].source;
  d3d::Mesh* mesh = PartMesh(part, level);
  if (!mesh) return;
  bool transformed = false;
  for (int s = 0; s < p->SubsetCount(); ++s) {
    if (material >= 0 && p->subsetMaterial[std::size_t(s)] != material) continue;
    if (!transformed) {
      Matrix4 w = PartTransform(part, model);
      dev->SetTransform(d3d::D3DTS_WORLD, &w);
      dev->SetRenderState(d3d::D3DRS_ZBIAS, equipmentBias && p->equipmentKind != 0 ? std::uint32_t(bias) : 0u);
      transformed = true;
    }
    mesh->DrawSubset(std::uint32_t(s));
  }
  if (transformed) dev->SetTransform(d3d::D3DTS_WORLD, &gRender.identity);
}

// Settled in three steps, later ones winning: the material's own texture, the swaps of visible
// parts in part order, then the owner's skin variant for the body material. Swaps carry over
// between parts: with A to B on part 0 and B to C on part 2, a material using A ends with C.
Texture* ActorModelInstance::MaterialTextureFor(int g, int set) {
  Texture* t = model_->MaterialTexture(g, set);
  // Swaps of the visible parts that carry them.
  for (int i = 0; i < int(parts_.size()); ++i) {
    if (!IsPartVisible(i)) continue;
    const ActMesh* p = parts_[std::size_t(i)].source;
    for (std::size_t k = 0; k < p->swaps.size(); ++k) {
      // Loaded on first need and kept on the model's ActMesh, so other instances of the model
      // reuse it. The match below compares Texture pointers, not names.
      if (!p->swapFrom[set][k]) p->swapFrom[set][k] = SwapTexture(p->swaps[k].first, set);
      if (p->swapFrom[set][k] != t || !t) continue;
      if (!p->swapTo[set][k]) p->swapTo[set][k] = SwapTexture(p->swaps[k].second, set);
      if (p->swapTo[set][k]) t = p->swapTo[set][k];
      break;
    }
  }
  if (g == model_->BodyMaterial() && owner_) {
    int v = owner_->GetSkinVariant();
    if (v >= 0 && v < 3)
      if (Texture* variant = model_->SkinVariantTexture(v, set)) t = variant;
  }
  return t;
}

void ActorModelInstance::Render(SceneModel& model) {
  d3d::Device* dev = gRender.device;
  if (!dev) return;
  ModelHooks& hooks = GetModelHooks();
  // The camera inside the body: nothing to see.
  if (owner_) {
    Vec3 lo, hi;
    owner_->GetBounds(lo, hi);
    const Vec3 c = gRender.cameraPosition;
    // The box is widened by 0.3 sideways but not in height: a body from x 1.0 to 1.6 is skipped
    // for a camera between 0.7 and 1.9 if y and z fit too.
    if (c.x > lo.x - 0.3f && c.x < hi.x + 0.3f && c.z > lo.z - 0.3f && c.z < hi.z + 0.3f && c.y > lo.y && c.y < hi.y)
      return;
  }
  SavedStates saved(dev);
  dev->SetRenderState(d3d::D3DRS_LIGHTING, 1);
  dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAARG1, d3d::D3DTA_TEXTURE);
  const bool silhouette = owner_ && model.silhouette;
  dev->SetTextureStageState(0, d3d::D3DTSS_COLOROP, silhouette ? d3d::D3DTOP_SELECTARG1 : d3d::D3DTOP_MODULATE);
  dev->SetTextureStageState(0, d3d::D3DTSS_COLORARG1, d3d::D3DTA_TEXTURE);
  dev->SetTextureStageState(0, d3d::D3DTSS_COLORARG2, d3d::D3DTA_DIFFUSE);
  dev->SetTextureStageState(1, d3d::D3DTSS_COLOROP, d3d::D3DTOP_DISABLE);
  dev->SetTextureStageState(1, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_DISABLE);
  hooks.SelectLightsForBox(model.m_BoxMin, model.m_BoxMax);
  int set = 0;
  const int level = PickDetail(model, &set);

  if (silhouette) {
    // With the depth test off, the body shows through walls already drawn in front of it.
    dev->SetRenderState(d3d::D3DRS_ZENABLE, 0);
    const int which = owner_->IsHostileToLocalSide() ? 0 : owner_->IsSelected() ? 1 : 2;
    Texture* t = HighlightTexture(which);
    if (model_->MaterialCount() > 0) dev->SetMaterial(&model_->Material(0, false));
    dev->SetTexture(0, t ? t->GetDeviceTexture() : nullptr);
    for (int i = 0; i < int(parts_.size()); ++i)
      if (IsPartVisible(i)) DrawSubsets(i, level, -1, model, false, 0);
    dev->SetRenderState(d3d::D3DRS_ZENABLE, 1);
    return;
  }
  const bool alternate = hooks.AlternateLighting();
  for (int g = 0; g < model_->MaterialCount(); ++g) {
    // Changed in a copy, because the model's material is shared and a boost added in place would
    // build up from frame to frame.
    d3d::D3DMATERIAL8 material = model_->Material(g, alternate);
    material.Diffuse.r += colourBoost;
    material.Diffuse.g += colourBoost;
    material.Diffuse.b += colourBoost;
    dev->SetMaterial(&material);
    Texture* t = MaterialTextureFor(g, set);
    if (t) {
      dev->SetTexture(0, t->GetDeviceTexture());
    } else {
      dev->SetTexture(0, nullptr);
      // With no texture to multiply by, the lit diffuse colour is used alone; MODULATE is put back
      // after the parts, ready for the next material.
      dev->SetTextureStageState(0, d3d::D3DTSS_COLOROP, d3d::D3DTOP_SELECTARG2);
    }
    for (int i = 0; i < int(parts_.size()); ++i)
      if (IsPartVisible(i)) DrawSubsets(i, level, g, model, owner_ != nullptr, 3);
    if (!t) dev->SetTextureStageState(0, d3d::D3DTSS_COLOROP, d3d::D3DTOP_MODULATE);
  }
}

void ActorModelInstance::RenderShadow(SceneModel& model) {
  d3d::Device* dev = gRender.device;
  ModelHooks& hooks = GetModelHooks();
  const std::uint32_t shader = hooks.ShadowCasterVertexShader();
  if (!dev || !shader) return;  // no shadow renderer
  const int level = gConfig.ShadowDetails >= 2 ? PickDetail(model, nullptr) : 1;
  SkinLevelOncePerFrame(model.combined.data(), 1);
  SavedStates saved(dev);
  for (int i = 0; i < int(parts_.size()); ++i) {
    if (!IsPartVisible(i)) continue;
    d3d::Mesh* mesh = PartMesh(i, level);
    if (!mesh) continue;
    // Through the shadow renderer's program: its caster transform, its weight.
    hooks.SetShadowCasterPartTransform(PartTransform(i, model));
    for (int s = 0; s < parts_[std::size_t(i)].source->SubsetCount(); ++s) DrawMeshSubsetWithShader(mesh, s, shader, 0);
  }
}

void ActorModelInstance::RenderPreview(SceneModel& model) {
  d3d::Device* dev = gRender.device;
  if (!dev) return;
  SavedStates saved(dev);
  dev->SetRenderState(d3d::D3DRS_LIGHTING, 1);
  dev->SetTextureStageState(0, d3d::D3DTSS_COLOROP, d3d::D3DTOP_MODULATE);
  dev->SetTextureStageState(0, d3d::D3DTSS_COLORARG1, d3d::D3DTA_TEXTURE);
  dev->SetTextureStageState(0, d3d::D3DTSS_COLORARG2, d3d::D3DTA_DIFFUSE);
  dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAARG1, d3d::D3DTA_TEXTURE);
  dev->SetTextureStageState(1, d3d::D3DTSS_COLOROP, d3d::D3DTOP_DISABLE);
  // The finest level from this frame's bones, whatever the flags say; once
  // is enough, the bones do not move while the body is drawn.
  const bool posed = model.combined.size() >= std::size_t(std::max(GetBoneCount(), 0));
  for (int i = 0; posed && i < int(parts_.size()); ++i)
    if (IsPartVisible(i) && parts_[std::size_t(i)].source->skinned) {
      SkinLevel(model.combined.data(), 0);
      ClearDirty(0);
      break;
    }
  for (int g = 0; g < model_->MaterialCount(); ++g) {
    dev->SetMaterial(&model_->Material(g, false));
    Texture* t = MaterialTextureFor(g, 0);
    dev->SetTexture(0, t ? t->GetDeviceTexture() : nullptr);
    if (!t) dev->SetTextureStageState(0, d3d::D3DTSS_COLOROP, d3d::D3DTOP_SELECTARG2);
    for (int i = 0; i < int(parts_.size()); ++i)
      if (IsPartVisible(i)) DrawSubsets(i, 0, g, model, owner_ != nullptr, 1);
    if (!t) dev->SetTextureStageState(0, d3d::D3DTSS_COLOROP, d3d::D3DTOP_MODULATE);
  }
}

// Tests parts in slot order and stops at the first one hit, so face, u, v and distance belong to
// that part. Skinned vertices are already in world space and take the ray unchanged.
bool ActorModelInstance::Intersect(SceneModel& model, const Vec3& pos, const Vec3& dir, bool* hit, std::uint32_t* face,
                                   float* u, float* v, float* distance) {
  if (hit) *hit = false;
  const int level = PickDetail(model, nullptr);
  for (int i = 0; i < int(parts_.size()); ++i) {
    if (!IsPartVisible(i)) continue;
    d3d::Mesh* mesh = PartMesh(i, level);
    if (!mesh) continue;
    // Rigid parts hold bind-pose vertices: the ray goes into their frame.
    Vec3 p = pos, d = dir;
    if (!parts_[std::size_t(i)].source->skinned) {
      Matrix4 inv;
      // A transform without an inverse, such as one with zero scale, cannot take the ray, so the
      // part is passed over.
      if (!MatrixInverse(inv, nullptr, PartTransform(i, model))) continue;
      Vec3TransformCoord(p, pos, inv);
      Vec3TransformNormal(d, dir, inv);
    }
    bool h = false;
    d3d::Intersect(mesh, {p.x, p.y, p.z}, {d.x, d.y, d.z}, &h, face, u, v, distance);
    if (h) {
      if (hit) *hit = true;
      return true;
    }
  }
  return false;
}
