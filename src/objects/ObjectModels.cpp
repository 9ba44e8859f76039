/*
 * Lets world objects load, place, show and release their models through handles, and answers a few
 * questions about the current level. A handle may be null or hold no model, and the helpers test
 * for both before they reach the model behind it. What LoadObjectModel returns has to end in
 * ReleaseObjectModel, which clears the owner links before the delete.
 */
#include "objects/ObjectModels.h"

#include <algorithm>
#include <memory>

#include "MultiPlayer/Manager.h"
#include "collision/CollisionWorld.h"
#include "models/ModelRef.h"
#include "models/SceneModel.h"
#include "objects/GroundItem.h"
#include "objects/LevelPhysics.h"

ModelRef* LoadObjectModel(const char* name, int visibility, int drawFlags) {
  if (!name || !*name) return nullptr;
  auto ref = std::make_unique<ModelRef>();
  // A visibility of 0 is replaced by 1.
  ref->Load(name, visibility ? visibility : 1, drawFlags, false, false);
  if (!ref->IsLoaded() || ref->IsMissing()) return nullptr;
  return ref.release();  // freed by ReleaseObjectModel
}

void ReleaseObjectModel(ModelRef* model) {
  SetModelOwner(model, nullptr);
  delete model;
}

const char* ObjectModelName(const ModelRef* model) { return model ? model->Name().c_str() : ""; }

bool IsActorModel(const ModelRef* model) { return model && model->Model() && model->Model()->IsSkinned(); }

void SetModelTransform(ModelRef* model, const Matrix4& world, const Vec3& position) {
  if (!model || !model->Model()) return;
  // Row 3 holds the translation, so whatever world carries there is replaced by position. The
  // bounds are updated last because they depend on the new matrix.
  Matrix4 m = world;
  m.m[3][0] = position.x;
  m.m[3][1] = position.y;
  m.m[3][2] = position.z;
  model->Model()->SetWorldMatrix(&m);
  model->Model()->UpdateWorldBounds(true);
}

void SetModelTranslation(ModelRef* model, const Vec3& position) {
  if (!model || !model->Model()) return;
  SetModelTransform(model, model->Model()->WorldMatrix(), position);
}

bool ModelLocalBounds(const ModelRef* model, Vec3& min, Vec3& max) {
  if (!model || !model->Model()) return false;
  min = model->Model()->localMin;
  max = model->Model()->localMax;
  return true;
}

bool ModelWorldBounds(const ModelRef* model, Vec3& min, Vec3& max) {
  if (!model || !model->Model()) return false;
  min = model->Model()->m_BoxMin;
  max = model->Model()->m_BoxMax;
  return true;
}

void SetModelVisible(ModelRef* model, bool visible) {
  if (model) model->Show(visible);
}

bool IsModelVisible(const ModelRef* model) { return model && model->Model() && model->Model()->IsVisible(); }

// The actor test comes first, so a skinned model with an owner gets class 1 whatever that owner
// is. An owner that is neither actor nor ground item leaves the class mask as it was, and no owner
// sets every bit.
void SetModelOwner(ModelRef* model, WorldObject* owner) {
  if (!model || !model->Model()) return;
  SceneModel* m = model->Model();
  // Picking and drawing find the item through its model, the physics step
  // the body.
  m->groundItem = AsGroundItem(owner);
  m->body = owner;
  // A scene object sets its own box and class after this.
  m->standIn = nullptr;
  // The segment queries tell actors (class 1) and scene objects (class 2)
  // from items (none of the classes).
  if (owner && IsActorModel(model))
    m->m_ClassMask = 1;
  else if (m->groundItem)
    m->m_ClassMask = 0;
  else if (!owner)
    m->m_ClassMask = 0xFFFFFFFFu;
}

void SetModelGlass(ModelRef* model, Texture* texture) {
  SceneModel* m = model ? model->Model() : nullptr;
  if (!m) return;
  m->alpha = 1;
  std::fill(m->textures.begin(), m->textures.end(), texture);
}

bool IsLevelLoaded() { return CurrentCollisionWorld() != nullptr; }

bool IsSegmentClear(const Vec3& from, const Vec3& to) {
  CollisionWorld* w = CurrentCollisionWorld();
  if (!w) return true;
  Vec3 a = from, b = to;
  SegmentHit hit;
  return !w->TestSegment(a, b, 0x1009f, 0xFFFFFFFFu, hit);
}

bool LevelBounds(Vec3& min, Vec3& max) {
  CollisionWorld* w = CurrentCollisionWorld();
  if (!w || !w->HasCollision()) return false;
  // In x and z the level is a square centred on the origin with m_Extent as half its side: 100
  // spans -100 to 100. Only the height has separate limits.
  min = {-w->m_Extent, w->m_LowestY, -w->m_Extent};
  max = {w->m_Extent, w->m_HighestY, w->m_Extent};
  return true;
}
