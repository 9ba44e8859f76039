/*
 * Carries out what characters and quest groups were told to do, at once when the loaded level
 * allows it and otherwise through a stored task. The public calls test whether the player is in
 * the sector concerned; if not, they can leave an order in the character's list.
 * RunAllTravelOrders later hands those lists to RunTravelOrders, whose orders lead back into the
 * same calls, this time with the sector loaded. Group tasks wait in the sectors' own lists in the
 * same way.
 */
#include "strategic/TravelOrders.h"

#include <string>

#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "core/Log.h"
#include "game/GameModes.h"
#include "quest/KeyPlaces.h"
#include "quest/QuestEvents.h"
#include "quest/QuestGroups.h"
#include "quest/QuestHooks.h"
#include "strategic/CharacterList.h"
#include "strategic/StratSquad.h"
#include "strategic/StrategicHooks.h"
#include "strategic/ai/Patrols.h"

namespace {

constexpr int kWalk = 0, kRun = 1;
constexpr int kNpcQuestSide = 1003;
// A dismissed man stands where he is.
constexpr int kStandBehaviour = 1;

// Ran and Dropped both take the order off the list, but only Ran makes the pass discard later
// orders that cannot run. RanAndStop ends the pass with the owner's death.
enum class Outcome { Ran, Cannot, Dropped, RanAndStop };

// CurrentSector() is -1 when the player is in no level, so without the first test a character or
// place with sector -1 would count as present.
bool SectorLoaded(int sector) { return sector >= 0 && sector == CurrentSector(); }

Outcome RunOne(CharacterEntry* owner, const SectorTask& t) {
  switch (t.type) {
    case toWalkToPlace:
    case toRunToPlace: {
      const KeyPlace* place = FindKeyPlaceById(t.data);
      if (!owner || !place || !SectorLoaded(place->sector)) return Outcome::Cannot;
      GoToKeyPlace(*owner, *place, t.type == toRunToPlace);
      return Outcome::Ran;
    }
    case toWalkToCharacter:
    case toRunToCharacter: {
      if (!owner) return Outcome::Cannot;
      CharacterEntry* other = FindCharacterByGUMID(t.data);
      // Nobody is left to follow, so the order is dropped rather than kept; as Dropped is not Ran,
      // orders after it can still wait in the list.
      if (!other) {
        const char* name = owner->actor && owner->actor->Name ? owner->actor->Name : "";
        RaiseQuestEvent((std::string(name) + " can't go").c_str());
        return Outcome::Dropped;
      }
      if (!SectorLoaded(other->sector)) return Outcome::Cannot;
      GoToCharacter(*owner, *other, t.type == toRunToCharacter);
      return Outcome::Ran;
    }
    case toDie:
      // The same test as in KillCharacter, so the call that ends the pass kills the actor instead
      // of storing toDie again.
      if (!owner || !IsPlayerInSector(owner->sector)) return Outcome::Cannot;
      return Outcome::RanAndStop;
    case toDismiss:
      if (!owner || !SectorLoaded(owner->sector)) return Outcome::Cannot;
      DismissCharacter(*owner);
      return Outcome::Ran;
    case toNothing:
      return Outcome::Ran;
    case toKillGroup:
      RunGroupTask7(t.data, true);
      return Outcome::Ran;
    case toDisbandGroup:
      RunGroupTask8(t.data, true);
      return Outcome::Ran;
    default:
      LogMessage(4, "Travel order of type %d dropped", t.type);
      return Outcome::Dropped;
  }
}

// The actor walks (or runs) to a point of the loaded level.
void WalkTo(ZMonster* a, const Vec3& to, bool run, bool queued) {
  if (!a) return;
  const bool ok =
      queued ? a->m_Queue.QueueMoveTo(to, run ? kRun : kWalk, 0) : a->m_Queue.MoveTo(to, run ? kRun : kWalk, 0);
  if (!ok)
    LogMessage(3, "%s finds no way to %.1f %.1f %.1f", a->Name ? a->Name : "?", double(to.x), double(to.y),
               double(to.z));
}

// Outside the tutorial the tactical AI takes the walk of a character who
// is not the player's over (the player's men have no plans to run it).
bool AiWalks(const ZMonster* a) {
  if (!a || GameType() == GameKind::Tutorial) return false;
  return !gMultiPlayer || a->SideIndex != gMultiPlayer->LocalSideIndex();
}

// The character comes over into the loaded sector when it is elsewhere.
void ComeOver(CharacterEntry& e, int sector) {
  if (IsPlayerInSector(e.sector)) return;
  e.LeaveSector(true);
  e.SetSector(sector, nullptr);
}

// The new order replaces all earlier ones. During a pass the list has been swapped out, so the
// clear touches just the orders given in that same pass.
void OrderInstead(CharacterEntry& e, int type, int data) {
  if (IsPlayerInSector(e.sector) && e.actor) QuestNeighbours().ResetEmergencyPlan(e.actor);
  e.orders.clear();
  e.AddTask(type, data);
}

// A group's members in the level, by GUMID (deaths change the group).
std::vector<int> MembersOf(int group) {
  const QuestGroup* g = FindQuestGroup(group);
  return g ? g->members : std::vector<int>{};
}

void FinishGroupTask(int group, int task, bool once) {
  for (int gumid : MembersOf(group))
    if (ZMonster* a = FindMonsterByGUMID(gumid, false); a && !a->IsDead()) a->Kill();
  // Looked up again because the deaths may have changed or removed the group.
  QuestGroup* g = FindQuestGroup(group);
  if (!g) return;
  if (g->members.empty()) {
    RemoveQuestGroup(g);
    return;
  }
  // With group 12 and once false, RunGroupTask7 leaves {7, 12} in each sector; RunOne later runs
  // it with once true, which stops here, so the task is not handed out again.
  if (once) return;
  if (StrategicWorld* w = TheStrategicWorld())
    for (int i = 0; i < w->SectorCount(); ++i) w->Sector(i)->AddTask(task, group);
}

}  // namespace

void RunTravelOrders(CharacterEntry* owner, std::vector<SectorTask>& list) {
  std::vector<SectorTask> pending;
  // The list is emptied before anything runs, so orders added during the pass land in a fresh list
  // and wait for the next pass.
  pending.swap(list);
  std::vector<SectorTask> kept;
  bool ran = false;
  for (std::size_t i = 0; i < pending.size(); ++i) {
    const Outcome o = RunOne(owner, pending[i]);
    if (o == Outcome::RanAndStop) {
      // The rest stay; the character dies last (its entry may go with it).
      kept.insert(kept.end(), pending.begin() + std::ptrdiff_t(i) + 1, pending.end());
      kept.insert(kept.end(), list.begin(), list.end());
      list = std::move(kept);
      KillCharacter(*owner);
      return;
    }
    if (o == Outcome::Ran) ran = true;
    // With orders A (cannot run), B (runs) and C (cannot run), A is kept, B is done and C is
    // discarded, since ran is true by then.
    if (o == Outcome::Cannot && !ran) kept.push_back(pending[i]);
  }
  // Orders the pass itself gave come after those that stayed.
  kept.insert(kept.end(), list.begin(), list.end());
  list = std::move(kept);
}

void RunAllTravelOrders() {
  // By GUMID: an order may end a character's life and its entry.
  std::vector<int> ids;
  for (const auto& e : GMList()) ids.push_back(e->GUMID);
  for (int id : ids)
    if (CharacterEntry* e = FindCharacterByGUMID(id); e && !e->orders.empty()) RunTravelOrders(e, e->orders);
  if (SectorInfo* s = CurrentSectorInfo()) {
    // The pass works on a moved-out list and the sector is looked up again afterwards; what is
    // left goes in front of tasks added meanwhile.
    std::vector<SectorTask> tasks = std::move(s->tasks);
    s->tasks.clear();
    RunTravelOrders(nullptr, tasks);
    if (SectorInfo* again = CurrentSectorInfo()) again->tasks.insert(again->tasks.begin(), tasks.begin(), tasks.end());
  }
}

void GoToCharacter(CharacterEntry& e, CharacterEntry& other, bool run) {
  if (IsPlayerInSector(other.sector)) {
    ComeOver(e, other.sector);
    SendActorNear(e.actor, other.actor, run);
    return;
  }
  OrderInstead(e, run ? toRunToCharacter : toWalkToCharacter, other.GUMID);
}

void GoToKeyPlace(CharacterEntry& e, const KeyPlace& place, bool run) {
  if (IsPlayerInSector(place.sector)) {
    ComeOver(e, place.sector);
    SendActorTo(e.actor, place.center, run);
    return;
  }
  OrderInstead(e, run ? toRunToPlace : toWalkToPlace, place.id);
}

void SendActorTo(ZMonster* a, const Vec3& point, bool run) {
  if (!a) return;
  WalkTo(a, point, run, false);
  if (AiWalks(a)) StrategicNeighbours().AiGoTo(a, point);
}

void SendActorNear(ZMonster* a, ZMonster* target, bool run) {
  if (!a || !target) return;
  WalkTo(a, target->m_Position, run, true);
  if (AiWalks(a)) StrategicNeighbours().AiApproach(a, target);
}

void KillCharacter(CharacterEntry& e) {
  ZMonster* a = e.actor;
  if (a) RemoveFromStratSquads(a);
  if (IsPlayerInSector(e.sector)) {
    if (a && !a->IsDead()) a->Kill();
    return;
  }
  // Clearing first leaves toDie as the sole order, so no walk or dismissal runs before it.
  e.orders.clear();
  e.AddTask(toDie, 0);
}

int& DismissedQuestSide() {
  static int side = kNpcQuestSide;
  return side;
}

void ResetDismissedQuestSide() { DismissedQuestSide() = kNpcQuestSide; }

void DismissCharacter(CharacterEntry& e) {
  ZMonster* a = e.actor;
  if (!a) return;
  a->SetQuestSide(DismissedQuestSide());
  if (!IsPlayerInSector(e.sector)) {
    // Added behind the existing orders, not in their place; a character in no sector (below 0)
    // gets none, though its quest side has changed already.
    if (e.sector >= 0) e.AddTask(toDismiss, 0);
    StrategicNeighbours().RefreshStoredRecord(a);
    return;
  }
  a->CheckNoMoreEnemies(false);
  if (!gMultiPlayer) return;
  if (gMultiPlayer->SideCount() >= kMaxSides) {
    LogMessage(4, "%s is dismissed on the side he stood on: no side is free", a->Name ? a->Name : "?");
  } else {
    const int side = gMultiPlayer->AddSide(true);
    if (a->SideIndex != ZMonster::kNoSideIndex) gMultiPlayer->RemoveMember(a->SideIndex, a);
    gMultiPlayer->AddMember(side, a);
    ZMonster* alone[1] = {a};
    a->m_Identity.AssignedToGroup = ActorNeighbours().CreateAiGroup(side, alone, 1, kStandBehaviour, 0, nullptr, 0);
  }
  // Counted after the move, so dismissing the last man of the player's side gives 0 here.
  const GameSide* local = gMultiPlayer->LocalSide();
  if (local && local->MemberCount() == 0) StrategicNeighbours().PostLeaveSector();
}

void RunGroupTask7(int group, bool once) {
  QuestGroup* g = FindQuestGroup(group);
  if (!g) return;
  g->CurrentState = 7;
  FinishGroupTask(group, toKillGroup, once);
}

void RunGroupTask8(int group, bool once) {
  QuestGroup* g = FindQuestGroup(group);
  if (!g) return;
  g->CurrentState = QuestGroup::kSilentState;
  // MembersOf returns a copy, so RemoveMember can shrink the group during the loop. Characters
  // leave their sector and the group; members without a character entry are deleted from the
  // level.
  for (int gumid : MembersOf(group)) {
    if (CharacterEntry* e = FindCharacterByGUMID(gumid)) {
      if (e->sector >= 0) e->LeaveSector(true);
      if (QuestGroup* still = FindQuestGroup(group)) still->RemoveMember(gumid);
    } else if (ZMonster* a = FindMonsterByGUMID(gumid, true)) {
      DeleteLevelActor(a);
    }
  }
  FinishGroupTask(group, toDisbandGroup, once);
}
