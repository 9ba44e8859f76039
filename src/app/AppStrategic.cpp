// The actors' entries into the strategic map: character entries, the
// fallen, the current sector's places, the squads; the shell's strategic
// entries and the table of what the strategic map asks of the shell (and of
// the saves: a character's stored record).
#include "app/AppStrategic.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "ai/Emergency.h"
#include "app/AppActorHooks.h"
#include "app/AppControllerHooks.h"
#include "app/AppItemUseHooks.h"
#include "app/AppPortraitHooks.h"
#include "app/AppShellHooks.h"
#include "app/GameApplication.h"
#include "app/TimeManager.h"
#include "core/Log.h"
#include "core/SafeList.h"
#include "inventory/windows/GroundWindow.h"
#include "items/Item.h"
#include "save/ActorStore.h"
#include "save/SaveStores.h"
#include "strategic/CharacterList.h"
#include "strategic/SectorMapData.h"
#include "strategic/StratMapScreen.h"
#include "strategic/StratSquad.h"
#include "strategic/StrategicHooks.h"
#include "strategic/StrategicWorld.h"
#include "strategic/ai/AIManager.h"
#include "strategic/ai/SquadLinks.h"
#include "ui/ControllerLink.h"
#include "ui/ScreenManager.h"
#include "ui/UiRender.h"
#include "world/SceneObject.h"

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

void AppActorHooks::LeaveSquadLinks(ZMonster* actor, bool lost) { SquadLink::OnSquadDestroyed(actor, lost); }

void AppActorHooks::OnCombatStarted(ZMonster* actor) {
  if (SquadLink* link = FindSquadLinkByActor(actor)) SquadLink::OnCombatStarted(*link);
}

void* AppPortraitHooks::RosterRecord(WorldObject* actor) {
  const ZMonster* a = AsActor(actor);
  return a ? FindCharacterByActor(a) : nullptr;
}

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

void AppShellHooks::LoadSectorMapParams() { SectorMapParams::Load(); }
void AppShellHooks::FreeSectorMapParams() { SectorMapParams::Free(); }
void AppShellHooks::CreateStrategicNameTable() { KeyPlaceBitmaps::Load(); }
void AppShellHooks::FreeStrategicNameTable() { KeyPlaceBitmaps::Free(); }

void AppShellHooks::LeaveSectorSquads() { LeaveSectorByExits(); }

void AppShellHooks::SetStrategicMapIdle() { TheStratMapState().timeFlowingRate = 1.0f; }

namespace {

// Enough 1000 s steps for any wound to bleed out and health to come back.
constexpr int kTravelUpkeepSteps = 4000;

// The queue after travel: finished-with actions (breakable and deletable)
// go; the first walk out of the level stays, last.
bool TidyQueueAfterTravel(ActionQueueState& q) {
  QueuedAction* leave = nullptr;
  QueuedAction** link = &q.Actions;
  for (QueuedAction* n = *link; n; n = *link) {
    if (!leave && n->WType == ActionKind::akLeaveSector) {
      *link = n->next;
      n->next = nullptr;
      leave = n;
    } else if (n->Breakable && n->Deletable) {
      *link = n->next;
      DestroyQueuedAction(n, true);
    } else {
      link = &n->next;
    }
  }
  *link = leave;
  return leave != nullptr;
}

}  // namespace

void AppShellHooks::CatchUpActorAfterTravel(WorldObject* member, bool localSide) {
  auto* a = dynamic_cast<ZMonster*>(member);
  if (!a) return;
  const bool leaving = TidyQueueAfterTravel(a->m_Queue);
  if (!localSide) {
    Vec3 end = a->m_Position;
    a->m_Queue.GetQueuedEndPosition(end);
    a->m_Position = end;
  }
  if (leaving) return;
  BodyInfo& body = a->BodyInfo;
  for (int i = 0; i < kTravelUpkeepSteps && !a->IsDead() && (body.wounds || body.HP < body.InitHP); ++i)
    body.Update(1000.0f);
}

void AppShellHooks::FinishTravel() {
  if (!gMultiPlayer) return;
  for (int s = 0; s < gMultiPlayer->SideCount(); ++s)
    for (SafeListIter it(gMultiPlayer->Side(s)->m_Members); it.Next();) {
      auto* a = dynamic_cast<ZMonster*>(it.As<WorldObject>());
      if (!a || a->IsDead()) continue;
      a->UpdateTransform();
      a->UpdateBounds();
      a->RefreshSight();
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
  // A character away from the player's sector: his stored record follows.
  void AiGoTo(ZMonster* a, const Vec3& point) override { GoToPlan(a, point); }
  void AiApproach(ZMonster* a, ZMonster* target) override { ApproachPlan(a, target); }
  void RefreshStoredRecord(ZMonster* a) override {
    if (a)
      ::RefreshStoredRecord(kActorStorePath, a->GUMID, a->SideIndex, a->m_Identity.AssignedToGroup,
                            a->m_Identity.QuestSide);
  }
};

}  // namespace

StrategicHooks& GameStrategicHooks() {
  static AppStrategicHooks hooks;
  return hooks;
}
