#include "Monster/actors/ModelServices.h"

#include "Monster/actors/ZMonster.h"
#include "Monster/objects/GroundItem.h"
#include "Monster/objects/LevelPhysics.h"
#include "Monster/senses/SenseCommon.h"
#include "collision/CollisionWorld.h"
#include "models/ModelRef.h"
#include "models/SceneModel.h"

ModelRef* ModelObjectServices::LoadModel(const char* name, int, int drawFlags, bool) {
  if (!name || !*name) return nullptr;
  auto* ref = new ModelRef;
  ref->Load(name, drawFlags ? drawFlags : 1, 0, false, false);
  if (!ref->IsLoaded() || ref->IsMissing()) {
    delete ref;
    return nullptr;
  }
  return ref;
}

void ModelObjectServices::ReleaseModel(ModelRef* model) {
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
  m.m[3][0] = position.x;
  m.m[3][1] = position.y;
  m.m[3][2] = position.z;
  model->Model()->SetWorldMatrix(&m);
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

void ModelObjectServices::SetModelOwner(ModelRef* model, WorldObject* owner) {
  if (!model || !model->Model()) return;
  // Picking and drawing find the item through its model.
  model->Model()->groundItem = AsGroundItem(owner);
  if (auto* level = dynamic_cast<LevelPhysics*>(CurrentPhysicsLevel()))
    level->SetOwner(model->Model(), owner, IsActorModel(model));
}

bool ModelObjectServices::IsLevelLoaded() { return CurrentCollisionWorld() != nullptr; }

bool ModelObjectServices::IsSegmentClear(const Vec3& from, const Vec3& to) {
  CollisionWorld* w = CurrentCollisionWorld();
  if (!w) return true;
  Vec3 a = from, b = to;
  SegmentHit hit;
  return !w->TestSegment(a, b, 0x1009f, 0xFFFFFFFFu, hit);
}

bool ModelObjectServices::LevelBounds(Vec3& min, Vec3& max) {
  CollisionWorld* w = CurrentCollisionWorld();
  if (!w || !w->HasCollision()) return false;
  min = {-w->m_Extent, w->m_LowestY, -w->m_Extent};
  max = {w->m_Extent, w->m_HighestY, w->m_Extent};
  return true;
}

bool ModelObjectServices::IsFallAnimationOver(WorldObject* object) {
  const ZMonster* actor = AsActor(object);
  return !actor || actor->IsFallAnimationOver();
}

int ModelObjectServices::ActorGumid(const ZMonster* actor) { return actor ? actor->GUMID : -1; }

int ModelObjectServices::LocalSideSees(const Vec3& point, float range) {
  const int local = senses::LocalSide();
  GameSide* side = gMultiPlayer && local >= 0 && local < kMaxSides ? gMultiPlayer->Side(local) : nullptr;
  if (!side) return 0;
  int answer = 0;
  for (SafeListIter it(side->m_Members); it.Next();) {
    ZMonster* actor = AsActor(it.As<WorldObject>());
    if (!actor || !(LengthSq(actor->m_Position - point) < range * range)) continue;
    if (actor->CanSeePoint(point, true, nullptr)) return 2;
    answer = 1;
  }
  return answer;
}
