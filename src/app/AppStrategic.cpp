#include "app/AppStrategic.h"

#include "Monster/actors/ZMonster.h"
#include "app/AppActorHooks.h"
#include "app/Hooks.h"
#include "strategic/CharacterList.h"
#include "strategic/StrategicWorld.h"

namespace {

ZMonster* ActorOf(WorldObject* o) { return dynamic_cast<ZMonster*>(o); }

class AppShellHooks : public ShellHooks {
 public:
  void CreateStrategicWorld() override { ::CreateStrategicWorld(); }
  void FreeStrategicWorld() override { ::FreeStrategicWorld(); }
  void ResetStrategicWorld() override { ::ResetStrategicWorld(); }
  bool HasStrategicWorld() override { return ::HasStrategicWorld(); }
  // The characters and the dead of the game that ends.
  void ClearStrategicState() override {
    FreeGMList();
    FreeDeadMonsterList();
  }
  int CurrentSector() override { return ::CurrentSector(); }
  bool IsInCharacterList(WorldObject* o) override { return FindCharacterByActor(ActorOf(o)) != nullptr; }
  // A character the level removes leaves its sector, its record stored.
  void LeaveCharacterFromSector(WorldObject* o) override {
    if (CharacterEntry* e = FindCharacterByActor(ActorOf(o))) e->LeaveSector(true);
  }
};

}  // namespace

ShellHooks& GameShellHooks() {
  static AppShellHooks hooks;
  return hooks;
}

// ---- the actors' strategic entries ----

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
