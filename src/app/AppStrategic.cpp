// The actors' entries into the strategic map: character entries, the
// fallen, the current sector's places; and the strategic map's into the
// saves: a character's stored record.
#include "Monster/actors/ZMonster.h"
#include "app/AppStrategicHooks.h"
#include "save/ActorStore.h"
#include "save/SaveStores.h"
#include "app/AppActorHooks.h"
#include "strategic/CharacterList.h"
#include "strategic/StrategicWorld.h"

void* AppActorHooks::CharacterEntry(int gumid) { return FindCharacterByGUMID(gumid); }

void AppActorHooks::SetOutOfSector(void* entry, bool out) {
  if (entry) static_cast<::CharacterEntry*>(entry)->leftLevel = out;
}

void AppActorHooks::AddFallenCharacter(ZMonster* actor) {
  if (actor) AddDeadMonsterRecord(*actor);
}

void AppActorHooks::RemoveCharacterEntry(int gumid) { ::RemoveCharacterEntry(gumid); }

bool AppActorHooks::SectorEntryPoint(bool secondKind, Vec3* position, float* radius) {
  const SectorInfo* s = CurrentSectorInfo();
  const StratPlace* p = s ? s->PickPlace(secondKind ? 1 : 2) : nullptr;
  if (!p) return false;
  if (position) *position = p->centre;
  if (radius) *radius = p->radius;
  return true;
}

namespace {

class AppStrategicHooks : public StrategicHooks {
 public:
  void RefreshStoredRecord(ZMonster* a) override {
    if (a) ::RefreshStoredRecord(kActorStorePath, a->GUMID, a->SideIndex, a->m_Identity.AssignedToGroup,
                                 a->m_Identity.QuestSide);
  }
};

}  // namespace

StrategicHooks& GameStrategicHooks() {
  static AppStrategicHooks hooks;
  return hooks;
}
