// The actors' entries into the strategic map: character entries, the
// fallen, the current sector's places, the squads; the shell's strategic
// entries and the table of what the strategic map asks of the shell.
#include "app/AppStrategic.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "app/AppActorHooks.h"
#include "app/AppControllerHooks.h"
#include "app/AppItemUseHooks.h"
#include "app/AppShellHooks.h"
#include "app/GameApplication.h"
#include "app/LevelEntry.h"
#include "app/TimeManager.h"
#include "audio/MusicManager.h"
#include "core/Log.h"
#include "inventory/windows/GroundWindow.h"
#include "items/Item.h"
#include "quest/QuestEvents.h"
#include "quest/QuestRelations.h"
#include "quest/QuestSides.h"
#include "strategic/CharacterList.h"
#include "strategic/StratMapScreen.h"
#include "strategic/StratSquad.h"
#include "strategic/StrategicHooks.h"
#include "strategic/StrategicWorld.h"
#include "ui/ControllerLink.h"
#include "ui/ScreenManager.h"
#include "ui/UiRender.h"
#include "world/SceneObject.h"
#include "world/SectorZones.h"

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

void AppActorHooks::RemoveFromStratSquads(ZMonster* actor, void* /*entry*/) { ::RemoveFromStratSquads(actor); }

bool AppActorHooks::WakeMembers(ZMonster* actor) {
  StratSquad* s = FindStratSquad(actor);
  if (!s) return false;
  s->WakeUp();
  return true;
}

// ---- kind 32: walking out of the level ----

bool AppItemUseHooks::SquadListsEntry(void* entry) {
  return FindSquadOfEntry(static_cast<::CharacterEntry*>(entry)) != nullptr;
}

// The member is out: its squad leaves once all are.
void AppItemUseHooks::MarkEntryLeaving(void* entry) {
  if (!entry) return;
  auto* e = static_cast<::CharacterEntry*>(entry);
  e->leftLevel = true;
  if (e->actor) e->actor->SetVisible(false);
}

void AppItemUseHooks::EntryLeavesSector(void* entry) {
  if (entry) static_cast<::CharacterEntry*>(entry)->LeaveSector(true);
}

// ---- the shell's strategic entries ----

void AppShellHooks::StrategicTick(float game) { ::StrategicTick(game); }

void AppShellHooks::LeaveSectorSquads() { LeaveSectorByExits(); }

void AppShellHooks::SetStrategicMapIdle() { TheStratMapState().timeFlowingRate = 1.0f; }

// A sector's level built afresh: the level, its characters at their entry
// zones, the tactical screen, the quests told, relations, the camera behind
// the main actor. (A sector left before is built afresh too until its
// stored block is read back.)
void AppShellHooks::RunEnterSector(int sector, bool /*ambush*/) {
  const StrategicWorld* w = TheStrategicWorld();
  const SectorInfo* s = w ? w->Sector(sector) : nullptr;
  if (!s) {
    LogMessage(5, "Sector %d has no level to enter", sector);
    return;
  }
  if (!EnterLevel(s->Pack)) {
    LogMessage(5, "Sector %s: level %s could not be entered", s->Name.c_str(), s->Pack.c_str());
    return;
  }
  ZMonster* first = nullptr;
  for (const auto& e : GMList()) {
    if (e->sector != sector || !e->actor) continue;
    SectorZone* zone = e->EntryZone();
    e->actor->EnterSector(zone ? &zone->corners : nullptr);
    e->actor->SetVisible(true);
    e->leftLevel = false;
    if (!first && e->actor->m_Identity.QuestSide == kFirstQuestSideId) first = e->actor;
  }
  for (auto& q : StratSquads())
    if (q->sector == sector) q->PlaceCar();
  RaiseQuestEvent(("Loaded sector " + s->Name).c_str());
  RaiseQuestEvent("Sector loaded");
  RecomputeRelations();
  if (gMusicManager) gMusicManager->PostEvent(meEnterSector);
  if (first) {
    SetMainSelected(first);
    SetTacticalCameraView(first->m_Position + Vec3(0, 9, -12), 0, -35);
  }
}

// ---- the squads' cars in the ground window ----

namespace {

// A squad's car standing in the level, as the ground window lists it.
class SquadGroundCar : public GroundCar {
 public:
  explicit SquadGroundCar(int squadId) : squadId_(squadId) {}
  Vec3 Position() override {
    SceneObject* o = Squad() ? Squad()->FindCarObject() : nullptr;
    return o ? o->m_Position : Vec3{};
  }
  std::string Name() override { return Car() ? Car()->Name : std::string(); }
  Texture* Picture() override {
    if (!Car()) return nullptr;
    return UiRender().LoadBmpTexture(("CarPics\\" + Car()->Name + "_Ground.sqb").c_str(), "HUD\\");
  }
  std::vector<Item*> CollectItems() override { return Car() ? Car()->ListItems() : std::vector<Item*>{}; }
  // The held item into the trunk; the controller goes back to its mode.
  bool PutHeldItem(ControllerLink& controller) override {
    HeldItem* held = controller.CursorItem();
    if (!Car() || !held || !held->item || !Car()->PutItem(held->item)) return false;
    held->item = nullptr;
    controller.PopMode();
    return true;
  }
  bool RemoveItem(Item* item) override { return Car() && Car()->RemoveItem(item); }
  int squadId_;

 private:
  StratSquad* Squad() const { return FindSquadById(squadId_); }
  SquadCar* Car() const { return Squad() ? Squad()->car.get() : nullptr; }
};

class AppGroundCarHooks : public GroundCarHooks {
 public:
  void ListSquadCars(std::vector<GroundCar*>* out) override {
    if (!out) return;
    for (auto& s : StratSquads()) {
      if (!s->car || !s->FindCarObject()) continue;
      auto& slot = cars_[std::size_t(s->ID)];
      if (!slot) slot = std::make_unique<SquadGroundCar>(s->ID);
      out->push_back(slot.get());
    }
  }

 private:
  std::unique_ptr<SquadGroundCar> cars_[kSquadSlots];
};

}  // namespace

GroundCarHooks& GameGroundCarHooks() {
  static AppGroundCarHooks hooks;
  return hooks;
}

// ---- what the strategic map asks of the shell ----

namespace {

class AppStrategicHooks : public StrategicHooks {
 public:
  void PostEnterSector(int sector, bool ambush) override {
    if (gApp) gApp->EnterSector(sector, ambush);
  }
  void PostLeaveSector() override {
    if (gApp) gApp->PostLeaveSector();
  }
  // The encounter's event runs once the sector's level stands.
  void PostEncounterNote() override {
    if (gApp) gApp->PostCommand(acQuestEvent)->text = "You were attacked by outlaws";
  }
  void RemoveLeaveCommands() override {
    if (gApp) gApp->RemoveCommands(acLeaveSector, -1);
  }
  float GameTimeScale() override { return gTimeManager ? gTimeManager->Velocity() : 1.0f; }
  void SetGameTimeScale(float scale) override {
    if (gTimeManager) gTimeManager->SetVelocity(scale);
  }
  std::string GameDateText() override { return gTimeManager ? gTimeManager->FormatGameDate(false, false) : ""; }
  void OpenMainMenu() override {
    if (gApp) gApp->CaptureBackBuffer(true, false);
    ScreenManager::Open(ScreenId::MainMenu);
  }
  void UpdateSidesAfterTravel() override {
    if (gApp) gApp->UpdateSidesAfterTravel();
  }
};

}  // namespace

StrategicHooks& GameStrategicHooks() {
  static AppStrategicHooks hooks;
  return hooks;
}
