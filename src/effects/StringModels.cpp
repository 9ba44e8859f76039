/*
 * Keeps a set of models in step with a string mine. CreateStringModels makes the set and an effect
 * item that owns it, while a shared list lets the other calls find it by its mine. StepModels ends
 * the item once the mine is gone or let go, and FreeModels then takes the set off the list and
 * frees it.
 */
#include "effects/StringModels.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/Maths.h"
#include "core/SafeList.h"
#include "effects/EffectManager.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemModels.h"
#include "models/ModelRef.h"
#include "models/SceneModel.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"

namespace {

constexpr float kSunk = 0.05f;  // the pegs stand a little in the ground

struct StringModels {
  WorldObject* mine = nullptr;
  std::unique_ptr<ModelRef> peg;
  std::unique_ptr<ModelRef> grenadePeg;
  ModelRef* tied = nullptr;
  bool shown = false;
};

std::vector<StringModels*>& All() {
  static std::vector<StringModels*> all;
  return all;
}

StringModels* Find(const WorldObject* mine) {
  for (StringModels* s : All())
    if (s->mine == mine) return s;
  return nullptr;
}

std::unique_ptr<ModelRef> Standing(const char* name, const Vec3& at, bool hidden) {
  auto m = std::make_unique<ModelRef>();
  m->Load(name, 1, 0, hidden, false);
  if (!m->IsLoaded() || m->IsMissing()) return nullptr;
  Matrix4 place;
  MatrixTranslation(place, at.x, at.y - kSunk, at.z);
  m->Model()->SetWorldMatrix(&place);
  if (hidden) m->Hide();
  return m;
}

// The models go with the mine: once it left the mines list they are released.
bool StepModels(void* p, float) {
  auto* s = static_cast<StringModels*>(p);
  SafeList* mines = LevelLists().mines;
  // The list is asked before the mine is read, since the pointer may outlive the object.
  return mines && mines->Contains(s->mine) && !s->mine->m_Removed;
}

void FreeModels(void* p, int) {
  auto* s = static_cast<StringModels*>(p);
  auto& all = All();
  all.erase(std::remove(all.begin(), all.end(), s), all.end());
  // The grenade is attached to the grenade peg, so it is released before delete destroys the pegs.
  ReleaseItemModel(s->tied);
  delete s;
}

}  // namespace

void CreateStringModels(WorldObject* mine) {
  GroundItem* g = AsGroundItem(mine);
  const MineData* d = g && g->m_Item ? g->m_Item->Mine() : nullptr;
  // One set per mine: a second call, or an object without mine data, makes nothing.
  if (!d || !gEffectManager || Find(mine)) return;
  auto* s = new StringModels;
  s->mine = mine;
  s->peg = Standing("Items\\Fid.act", d->Pos, false);
  s->grenadePeg = Standing("Items\\GrenadeFid.act", d->EndPos, true);
  if (d->Grenade && d->Grenade->This && s->grenadePeg) {
    s->tied = AttachItemModel(s->grenadePeg.get(), d->Grenade->This->GetModelName(false), "GRENADE");
    if (s->tied) s->tied->Hide();
  }
  auto* e = new EffItem(etPlacedExplosive, s);
  e->pausable = true;
  e->realTime = false;
  e->onStep = &StepModels;
  e->onFree = &FreeModels;
  e->LinkInto(0);
  All().push_back(s);
}

void ShowStringModels(WorldObject* mine) {
  StringModels* s = Find(mine);
  if (!s) return;
  for (ModelRef* m : {s->peg.get(), s->grenadePeg.get(), s->tied})
    if (m) m->Show();
  s->shown = true;
}

void ReleaseStringModels(WorldObject* mine) {
  StringModels* s = Find(mine);
  if (!s) return;
  // Hidden at once; the item frees them after this frame's walk.
  for (ModelRef* m : {s->peg.get(), s->grenadePeg.get(), s->tied})
    if (m) m->Hide();
  // From here Find no longer gives this set for the mine, so a new one can be made before the old
  // is freed.
  s->mine = nullptr;
}

int ShownStringModels(const WorldObject* mine) {
  // A released set waiting to be freed has a null mine, so a null argument would match it without
  // this test.
  const StringModels* s = mine ? Find(mine) : nullptr;
  if (!s) return -1;
  int n = s->peg ? 1 : 0;
  // With all three models present the answer is 1 before ShowStringModels and 3 after it.
  if (s->shown) n += (s->grenadePeg ? 1 : 0) + (s->tied ? 1 : 0);
  return n;
}
