#include "effects/PlacedExplosives.h"

#include <cmath>
#include <cstdio>

#include "Monster/actors/ActorHooks.h"
#include "Monster/objects/GroundItem.h"
#include "Monster/objects/ObjectLists.h"
#include "core/LocalStrings.h"
#include "core/SafeList.h"
#include "core/SmallBlockPool.h"
#include "effects/EffectManager.h"
#include "effects/Explosions.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"

namespace {

constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr std::uint32_t kGreen = 0xFF00FF00u;

// The frame driver of one placed explosive.
struct PlacedDriver {
  Item* item = nullptr;
  WorldObject* object = nullptr;
  ZMonster* owner = nullptr;
};

bool StepPlaced(void* p, float dt) {
  auto* d = static_cast<PlacedDriver*>(p);
  // Looked for before it is touched: a purged object is gone from the list.
  SafeList* mines = LevelLists().mines;
  if (!mines || !mines->Contains(d->object)) return false;
  GroundItem* g = AsGroundItem(d->object);
  // The object went (detonated, cleared) or carries another item now.
  if (!g || g->m_Removed || g->m_Item != d->item || !d->item) return false;
  MineData* state = d->item->Mine();
  const MineInfo* def = d->item->This ? d->item->This->Mine() : nullptr;
  if (!state || !def) return false;
  UpdatePlacedExplosive(*state, *def, d->object, dt);
  return true;
}

void FreePlaced(void* p, int) { PoolDelete(static_cast<PlacedDriver*>(p)); }

}  // namespace

WorldObject* PlaceExplosive(Item* item, ZMonster* owner, const Vec3& position, bool silent) {
  const MineInfo* def = item && item->This ? item->This->Mine() : nullptr;
  MineData* state = item ? item->Mine() : nullptr;
  SafeList* mines = LevelLists().mines;
  if (!def || !state || !mines) return nullptr;
  GroundItem* ground = DropItemInto(owner, mines, item, position + Vec3(0, 0.1f, 0), false);
  if (!ground) return nullptr;
  state->State = psCounting;
  state->Pos = position;
  state->Object = ground;
  state->ObjectId = ground->m_Id;
  state->ActivationTimeLeft = std::isfinite(def->ActivationTime) && def->ActivationTime > 0 ? def->ActivationTime : 0;
  state->TextTime = 0;
  if (!silent) {
    const std::string text = FormatLocal(943, "The explosive is set: %d s", int(state->ActivationTimeLeft));
    ActorNeighbours().HudMessage(text.c_str(), kRed);
  }
  if (gEffectManager) {
    auto* d = PoolNew<PlacedDriver>();
    d->item = item;
    d->object = ground;
    d->owner = owner;
    auto* e = new EffItem(etPlacedExplosive, d);
    e->pausable = true;
    e->realTime = false;
    e->onStep = &StepPlaced;
    e->onFree = &FreePlaced;
    e->LinkInto(0);
  }
  return ground;
}

void UpdatePlacedExplosive(MineData& s, const MineInfo&, WorldObject* object, float dt) {
  if (s.State != psCounting) return;
  s.ActivationTimeLeft -= dt;
  s.TextTime += dt;
  if (s.ActivationTimeLeft < 0) {
    s.ActivationTimeLeft = 0;
    s.State = psArmed;
    ActorNeighbours().HudMessage(GetLocalString(942, "The explosive is armed"), kRed);
    return;
  }
  if (s.TextTime > 1) {
    s.TextTime = 0;
    if (s.ActivationTimeLeft >= 1 && object) {
      char label[24];
      std::snprintf(label, sizeof label, "%d s", int(s.ActivationTimeLeft));
      ActorNeighbours().ShowDamageDigits(label, object->m_Position + Vec3(0, 0.5f, 0), kGreen);
    }
  }
}

void DetonatePlaced(WorldObject* mine) {
  GroundItem* g = AsGroundItem(mine);
  if (!g) return;
  MineData* s = g->m_Item ? g->m_Item->Mine() : nullptr;
  if (s && s->Grenade && LevelLists().ground) {
    // A trip wire sets off the grenade tied to it.
    Item* grenade = s->Grenade;
    s->Grenade = nullptr;
    if (GroundItem* tied = DropItemInto(nullptr, LevelLists().ground, grenade, g->m_Position, false))
      DetonateExplosive(tied);
  } else {
    DetonateExplosive(mine);
  }
  mine->m_Removed = 1;
}

WorldObject* PlaceAndDetonate(Item* item, const Vec3& position) {
  WorldObject* o = PlaceExplosive(item, nullptr, position, false);
  if (o) DetonatePlaced(o);
  return o;
}
