// The explosives in the running game: the actions arm what they throw and
// watch what is placed, the items end their fuse effects and name them in
// saves, the actors read the blast figures of a weapon, the effects raise
// the quest events of a blast in key places.
#include <cmath>
#include <cstdio>

#include "Monster/actors/ZMonster.h"
#include "app/AppActionHooks.h"
#include "app/AppActorHooks.h"
#include "app/AppEffectsHooks.h"
#include "app/AppItemHooks.h"
#include "effects/EffectManager.h"
#include "effects/Explosions.h"
#include "effects/PlacedExplosives.h"
#include "effects/TrapTest.h"
#include "effects/TripWires.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemHooks.h"
#include "items/ItemTables.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"
#include "quest/KeyPlaces.h"
#include "quest/QuestEvents.h"

void AppActionHooks::ArmExplosive(Item* item, ZMonster* owner) { ::ArmExplosive(item, owner); }

namespace {

// The placed explosive a ground object carries, with its figures.
MineData* PlacedOf(WorldObject* wire, const MineInfo** def) {
  GroundItem* g = AsGroundItem(wire);
  Item* item = g ? g->m_Item : nullptr;
  *def = item && item->This ? item->This->Mine() : nullptr;
  return *def ? item->Mine() : nullptr;
}

}  // namespace

void AppActionHooks::TripWireAddWatched(WorldObject* wire, ZMonster* actor, int) {
  const MineInfo* def = nullptr;
  if (MineData* s = PlacedOf(wire, &def)) TripWire::AddWatched(s->SeeMeInfo, *s, *def, actor);
}

void AppActionHooks::TripWireNotice(WorldObject* wire, ZMonster* actor) {
  const MineInfo* def = nullptr;
  if (MineData* s = PlacedOf(wire, &def)) TripWire::MarkNoticed(s->SeeMeInfo, actor);
}

void AppActionHooks::TripWireRemoveWatched(WorldObject* wire, ZMonster* actor) {
  const MineInfo* def = nullptr;
  if (MineData* s = PlacedOf(wire, &def)) TripWire::RemoveWatched(s->SeeMeInfo, actor);
}

void AppActionHooks::TripWireTest(WorldObject* trap, float dt) { CheckTrap(trap, dt); }

void AppItemHooks::RegisterReleasedExplosive(Item* mine) {
  MineData* m = mine ? mine->Mine() : nullptr;
  if (!m) return;
  m->Object = nullptr;
  m->WireModel = nullptr;
  m->WireTexture = nullptr;
  ForgetTrapState(m);
}

void AppItemHooks::EndEffect(void* effect) {
  auto* item = static_cast<EffItem*>(effect);
  if (item && gEffectManager && gEffectManager->Contains(item)) item->MarkDone();
}

int AppItemHooks::EffectId(const void* effect) {
  const auto* item = static_cast<const EffItem*>(effect);
  return item && gEffectManager && gEffectManager->Contains(item) ? item->GEIID : -1;
}

bool AppActorHooks::ExplosionRecord(const ItemDef* def, float* radius, float* factor, int* damageKind) {
  ExplosiveFigures f;
  if (!FiguresOf(def, f)) return false;
  if (radius) *radius = f.waveDistance;
  if (factor) *factor = f.fragmentDamage;
  if (damageKind) *damageKind = f.type < 0 ? 9 : 7;
  return true;
}

void AppEffectsHooks::ExplosionAtKeyPlaces(const char* explosive, const Vec3& c) {
  if (!explosive) return;
  for (const auto& place : KeyPlaces()) {
    // The vertical reach is generous: a blast on a floor above still counts.
    if (!place || std::fabs(c.x - place->center.x) > place->size.x ||
        std::fabs(c.y - place->center.y) > place->size.y + 2.5f || std::fabs(c.z - place->center.z) > place->size.z)
      continue;
    char name[160];
    std::snprintf(name, sizeof name, "Explosion %s at key place %s", explosive, place->name.c_str());
    ::RaiseQuestEvent(name);
  }
}
