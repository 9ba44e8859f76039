/*
 * Gives world objects their model operations: loading, placing, bounds, visibility and ownership,
 * plus some level, sight and knife queries. LoadModel hands out a handle that ReleaseModel takes
 * back; in between, SetModelOwner ties the scene model to an object so that queries can get from
 * one to the other. Setters do nothing on a null handle, and queries then give a fallback. The
 * level queries depend on the current collision world, which may be absent.
 */
#include "Monster/actors/ModelServices.h"

#include "Monster/actors/ActorItems.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/objects/GroundItem.h"
#include "Monster/senses/SenseCommon.h"
#include "collision/CollisionWorld.h"
#include "models/ModelRef.h"
#include "models/SceneModel.h"
#include "world/SceneObject.h"

ModelRef* ModelObjectServices::LoadModel(const char* name, int kind, int drawFlags, bool) {
  if (!name || !*name) return nullptr;
  auto* ref = new ModelRef;
  // The kind is the model's visibility: bit 3 links it into the level's grid
  // cells, where the collision queries and the physics step meet it.
  ref->Load(name, kind ? kind : 1, drawFlags, false, false);
  // A handle whose model is missing is freed here, so the caller gets either a loaded one, to be
  // released later, or null.
  if (!ref->IsLoaded() || ref->IsMissing()) {
    delete ref;
    return nullptr;
  }
  return ref;
}

void ModelObjectServices::ReleaseModel(ModelRef* model) {
  // The links to the owner are cleared first, so the scene model keeps no pointer to the object
  // once the handle is gone.
  SetModelOwner(model, nullptr);
  delete model;
}

const char* ModelObjectServices::ModelName(const ModelRef* model) { return model ? model->Name().c_str() : ""; }

bool ModelObjectServices::IsActorModel(const ModelRef* model) {
  return model && model->Model() && model->Model()->IsSkinned();
}

void ModelObjectServices::SetModelTransform(ModelRef* model, const Matrix4& world, const Vec3& position) {
  if (!model || !model->Model()) return;
  Matrix4 m = world;
  // The position replaces the translation in world: a matrix placed at (5, 0, 0) with position (1,
  // 2, 3) ends at (1, 2, 3).
  m.m[3][0] = position.x;
  m.m[3][1] = position.y;
  m.m[3][2] = position.z;
  model->Model()->SetWorldMatrix(&m);
  // The bounds depend on the matrix, so they are refreshed after it is set.
  model->Model()->UpdateWorldBounds(true);
}

void ModelObjectServices::SetModelTranslation(ModelRef* model, const Vec3& position) {
  if (!model || !model->Model()) return;
  SetModelTransform(model, model->Model()->WorldMatrix(), position);
}

bool ModelObjectServices::ModelLocalBounds(const ModelRef* model, Vec3& min, Vec3& max) {
  if (!model || !model->Model()) return false;
  min = model->Model()->localMin;
  max = model->Model()->localMax;
  return true;
}

bool ModelObjectServices::ModelWorldBounds(const ModelRef* model, Vec3& min, Vec3& max) {
  if (!model || !model->Model()) return false;
  min = model->Model()->m_BoxMin;
  max = model->Model()->m_BoxMax;
  return true;
}

void ModelObjectServices::SetModelVisible(ModelRef* model, bool visible) {
  if (model) model->Show(visible);
}

bool ModelObjectServices::IsModelVisible(const ModelRef* model) {
  return model && model->Model() && model->Model()->IsVisible();
}

void ModelObjectServices::ShowModel(ModelRef* model, bool show) {
  if (model) model->Show(show);
}

// Each call rewrites the links, so a null owner clears them and opens the class mask to all bits.
// An owner that is no actor, scene object or ground item keeps the previous mask.
void ModelObjectServices::SetModelOwner(ModelRef* model, WorldObject* owner) {
  if (!model || !model->Model()) return;
  SceneModel* m = model->Model();
  // Picking and drawing find the item through its model, the physics step
  // the body.
  m->groundItem = AsGroundItem(owner);
  m->body = owner;
  // The segment queries tell actors (class 1) and scene objects (class 2)
  // from items (none of the classes); the swept-box queries meet a scene
  // object through its own box.
  auto* scene = dynamic_cast<SceneObject*>(owner);
  m->standIn = scene ? scene->StandIn() : nullptr;
  if (AsActor(owner))
    m->m_ClassMask = 1;
  else if (scene)
    m->m_ClassMask = 2;
  else if (m->groundItem)
    m->m_ClassMask = 0;
  else if (!owner)
    m->m_ClassMask = 0xFFFFFFFFu;
}

bool ModelObjectServices::IsLevelLoaded() { return CurrentCollisionWorld() != nullptr; }

bool ModelObjectServices::IsSegmentClear(const Vec3& from, const Vec3& to) {
  CollisionWorld* w = CurrentCollisionWorld();
  // Without a level nothing can block the segment.
  if (!w) return true;
  Vec3 a = from, b = to;
  SegmentHit hit;
  return !w->TestSegment(a, b, 0x1009f, 0xFFFFFFFFu, hit);
}

bool ModelObjectServices::LevelBounds(Vec3& min, Vec3& max) {
  CollisionWorld* w = CurrentCollisionWorld();
  if (!w || !w->HasCollision()) return false;
  // The level is a square around the origin: an extent of 200 gives x and z from -200 to 200.
  min = {-w->m_Extent, w->m_LowestY, -w->m_Extent};
  max = {w->m_Extent, w->m_HighestY, w->m_Extent};
  return true;
}

bool ModelObjectServices::IsFallAnimationOver(WorldObject* object) {
  const ZMonster* actor = AsActor(object);
  // An object that is no actor counts as over, so waiting for it cannot hang.
  return !actor || actor->IsFallAnimationOver();
}

int ModelObjectServices::ActorGumid(const ZMonster* actor) { return actor ? actor->GUMID : -1; }

// Returns 2 when a member in range sees the point, 1 when members are in range but none sees it,
// and 0 when none is in range.
int ModelObjectServices::LocalSideSees(const Vec3& point, float range) {
  const int local = senses::LocalSide();
  GameSide* side = gMultiPlayer && local >= 0 && local < kMaxSides ? gMultiPlayer->Side(local) : nullptr;
  if (!side) return 0;
  int answer = 0;
  for (SafeListIter it(side->m_Members); it.Next();) {
    ZMonster* actor = AsActor(it.As<WorldObject>());
    // Squared distances avoid a root; a member at exactly the range is out.
    if (!actor || !(LengthSq(actor->m_Position - point) < range * range)) continue;
    if (actor->CanSeePoint(point, true, nullptr)) return 2;
    // The search goes on, since a later member may still see the point.
    answer = 1;
  }
  return answer;
}

bool ModelObjectServices::KnifeMeetsActor(WorldObject* knife, WorldObject* actor) {
  ZMonster* target = AsActor(actor);
  // A network client or a playback meets the actor as any body would.
  if (!target || !knife || IsNetworkClient() || IsPlayingBack()) return true;
  // The record serves only this call; the caller learns just whether the knife meets the actor.
  KnifeHitRecord record;
  return target->TryStickKnife(knife, knife->m_Velocity, record);
}
