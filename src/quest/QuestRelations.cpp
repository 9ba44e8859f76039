#include "quest/QuestRelations.h"

#include <string>
#include <utility>
#include <vector>

#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "core/SafeList.h"
#include "quest/QuestEvents.h"
#include "quest/QuestGroups.h"
#include "quest/QuestHooks.h"
#include "quest/QuestSides.h"

namespace {

constexpr int kMultiplayer = 3;

bool ValidAttitude(int r) { return r >= 0 && r <= 3; }

std::uint8_t Attitude(const ZMonster* a, int questSide) { return a->GetAttitude(questSide); }

void SetAttitudeByte(ZMonster* a, int questSide, std::uint8_t r) {
  if (a->Attitudes && IsQuestSideId(questSide)) a->Attitudes[questSide - kFirstQuestSideId] = r;
}

std::vector<ZMonster*> MembersOf(GameSide* s) {
  std::vector<ZMonster*> out;
  if (!s) return out;
  for (SafeListIter it(s->m_Members); it.Next();)
    if (ZMonster* m = AsActor(it.As<WorldObject>())) out.push_back(m);
  return out;
}

// 0 and 2 count as equal: only hostility must agree.
bool SameHostility(std::uint8_t a, std::uint8_t b) { return (a == 1) == (b == 1); }

}  // namespace

std::uint8_t Relation(ZMonster* a, ZMonster* b) {
  if (!a || !b) return 2;
  const std::uint8_t r = GetPairRelation(a->GUMID, b->GUMID);
  if (r != kRelationNotSet) return r;
  std::uint8_t c = Attitude(a, b->QuestSide), d = Attitude(b, a->QuestSide);
  if (c == kRelationNotSet) c = d;
  if (d == kRelationNotSet) d = c;
  if (c == kRelationNotSet) {
    const std::uint8_t s = GetQuestSideRelation(a->QuestSide, b->QuestSide);
    return s == kRelationNotSet ? 2 : s;
  }
  if (c == d) return c;
  if (c == 0)
    SetAttitudeByte(b, a->QuestSide, 0);
  else
    SetAttitudeByte(a, b->QuestSide, d);
  return c;
}

bool SetActorSideRelation(ZMonster* actor, int questSide, int relation) {
  if (!actor || !IsQuestSideId(questSide) || !ValidAttitude(relation)) return false;
  if (relation == 1 && actor->SideType == 2) actor->SideType = 1;
  if (relation == 2 && questSide == actor->QuestSide) relation = 0;
  SetAttitudeByte(actor, questSide, std::uint8_t(relation));
  return true;
}

bool SetActorPairRelation(int a, int b, int relation) {
  if (a == b || relation < 0 || relation > 2) return false;
  if (relation == 1)
    for (int g : {a, b})
      if (ZMonster* m = FindMonsterByGUMID(g, true); m && m->SideType == 2) m->SideType = 1;
  return SetPairRelation(a, b, relation);
}

void RecomputeRelations() {
  QuestHooks& h = QuestNeighbours();
  MultiPlayerManager* mp = gMultiPlayer;
  if (!mp || h.GameType() == kMultiplayer || !h.StrategicAIManagerExists()) return;
  // 1. Who sees whom, by GUMID.
  std::vector<std::pair<int, int>> spotters;
  for (int s = 0; s < mp->SideCount(); ++s)
    for (ZMonster* m : MembersOf(mp->Side(s)))
      for (ZMonster* spotter : m->SpotterSlots)
        if (spotter) spotters.emplace_back(m->GUMID, spotter->GUMID);
  // 2. The dead keep the side of a living actor of their side.
  std::vector<std::pair<ZMonster*, int>> dead;  // actor, GUMID of its side's first member (-1 none)
  if (SafeList* list = ActorNeighbours().DeadActors())
    for (SafeListIter it(*list); it.Next();)
      if (ZMonster* d = AsActor(it.As<WorldObject>())) {
        GameSide* side = d->SideIndex < mp->SideCount() ? mp->Side(d->SideIndex) : nullptr;
        const std::vector<ZMonster*> members = MembersOf(side);
        dead.emplace_back(d, members.empty() ? -1 : members.front()->GUMID);
      }
  // 3. Every side but the local player's is emptied into buckets by SideType.
  const int local = mp->LocalSideIndex();
  std::vector<ZMonster*> buckets[3];
  for (int s = 0; s < mp->SideCount(); ++s) {
    if (s == local) continue;
    for (ZMonster* m : MembersOf(mp->Side(s))) {
      mp->RemoveMember(s, m);
      // Other kinds than 2 and 3 are placed as computer-controlled actors.
      const int kind = m->SideType == 2 || m->SideType == 3 ? m->SideType : 1;
      buckets[kind - 1].push_back(m);
    }
  }
  mp->RemoveEmptySides();
  // 4. Computer-controlled actors join the first side they agree with.
  std::vector<ZMonster*>& computer = buckets[0];
  for (ZMonster* actor : computer) {
    int joined = -1;
    for (int s = 0; s < mp->SideCount() && joined < 0; ++s) {
      if (s == mp->LocalSideIndex()) continue;
      bool fits = true;
      for (ZMonster* n : MembersOf(mp->Side(s))) {
        for (ZMonster* k : computer)
          if (Relation(n, k) != Relation(actor, k)) {
            fits = false;
            break;
          }
        if (!fits) break;
      }
      for (int i = 0; fits && i < mp->SideCount(); ++i) {
        const std::uint8_t j = mp->Attitude(s, i);
        for (ZMonster* m : MembersOf(mp->Side(i)))
          if (!SameHostility(Relation(actor, m), j)) {
            fits = false;
            break;
          }
      }
      if (fits) joined = s;
    }
    if (joined < 0) {
      joined = mp->AddSide(true);
      if (joined < 0) continue;
      mp->Side(joined)->m_Kind = actor->SideType;
      mp->SetAttitude(joined, joined, 0);
      for (int b = 0; b < joined; ++b) {
        const std::vector<ZMonster*> members = MembersOf(mp->Side(b));
        if (members.empty()) continue;
        const std::uint8_t r = Relation(actor, members.front());
        mp->SetAttitude(joined, b, r);
        mp->SetAttitude(b, joined, r);
      }
    }
    mp->AddMember(joined, actor);
  }
  // 5. Scripted and idle actors each get one side of their kind.
  for (int kind : {2, 3}) {
    if (buckets[kind - 1].empty()) continue;
    const int s = mp->AddSide(true);
    if (s < 0) continue;
    mp->Side(s)->m_Kind = kind;
    for (ZMonster* m : buckets[kind - 1]) mp->AddMember(s, m);
  }
  // 6. The tactical AI starts again on the new sides.
  h.FreeTacticalAI();
  h.RebuildSidesFromAI();
  // 7. The dead follow their remembered actor.
  for (auto& [d, gumid] : dead) {
    ZMonster* r = gumid >= 0 ? FindMonsterByGUMID(gumid, true) : nullptr;
    d->SideIndex = r ? r->SideIndex : 0;
  }
  // 8. Spotter slots follow the spotters' new sides.
  for (int s = 0; s < mp->SideCount(); ++s)
    for (ZMonster* m : MembersOf(mp->Side(s)))
      for (ZMonster*& slot : m->SpotterSlots) slot = nullptr;
  for (auto& [actorId, spotterId] : spotters) {
    ZMonster* a = FindMonsterByGUMID(actorId, true);
    ZMonster* sp = FindMonsterByGUMID(spotterId, true);
    if (a && sp && sp->SideIndex < ZMonster::kSides) a->SpotterSlots[sp->SideIndex] = sp;
  }
}

void OnAttackQuestHook(ZMonster* victim, ZMonster* attacker) {
  if (!victim || !attacker) return;
  MultiPlayerManager* mp = gMultiPlayer;
  GameSide* vs = mp ? mp->Side(victim->SideIndex) : nullptr;
  GameSide* as = mp ? mp->Side(attacker->SideIndex) : nullptr;
  if (vs && vs == as && vs->m_Counted) return;
  QuestGroup* vg = FindGroupOfActor(victim->GUMID);
  QuestGroup* ag = FindGroupOfActor(attacker->GUMID);
  if (attacker->QuestSide == kFirstQuestSideId) {
    if (victim->RoomName && *victim->RoomName)
      RaiseQuestEvent((std::string("NPC attacked ") + (victim->Name ? victim->Name : "")).c_str());
    if (vg) RaiseQuestEvent(("Quest group attacked " + std::to_string(vg->id)).c_str());
    RaiseQuestEvent(("Player attacked global side " + std::to_string(victim->QuestSide)).c_str());
  }
  const int local = mp ? mp->LocalSideIndex() : kNoSide;
  const bool victimLocal = victim->SideIndex == local, attackerLocal = attacker->SideIndex == local;
  // The groups are read again: an event's script may have changed them.
  vg = FindGroupOfActor(victim->GUMID);
  ag = FindGroupOfActor(attacker->GUMID);
  if (!victimLocal && !attackerLocal) {
    const std::vector<int> vm = vg ? vg->members : std::vector<int>{victim->GUMID};
    const std::vector<int> am = ag ? ag->members : std::vector<int>{attacker->GUMID};
    for (int v : vm)
      for (int a : am) SetActorPairRelation(v, a, 1);
  } else if (attackerLocal && !victimLocal) {
    victim->StartTemporaryAttitude();
    if (vg && victim->SideType == 1) {
      for (int m : std::vector<int>(vg->members))
        SetActorSideRelation(FindMonsterByGUMID(m, true), kFirstQuestSideId, 1);
    } else {
      SetActorSideRelation(victim, kFirstQuestSideId, 1);
    }
  } else if (victimLocal) {
    if (ag) {
      for (int m : std::vector<int>(ag->members))
        SetActorSideRelation(FindMonsterByGUMID(m, true), kFirstQuestSideId, 1);
    } else {
      SetActorSideRelation(attacker, kFirstQuestSideId, 1);
    }
  }
  RecomputeRelations();
}

void SetGroupSideRelation(QuestGroup* group, int questSide, int relation) {
  if (!group) return;
  for (int m : std::vector<int>(group->members)) SetActorSideRelation(FindMonsterByGUMID(m, true), questSide, relation);
}

void SetActorGroupRelation(int gumid, int groupId, int relation) {
  QuestGroup* g = FindQuestGroup(groupId);
  if (!g) return;
  for (int m : std::vector<int>(g->members)) SetActorPairRelation(gumid, m, relation);
  RecomputeRelations();
}

void SetGroupRelation(int groupA, int groupB, int relation) {
  QuestGroup* a = FindQuestGroup(groupA);
  QuestGroup* b = FindQuestGroup(groupB);
  if (!a || !b) return;
  const std::vector<int> am = a->members, bm = b->members;
  for (int x : am)
    for (int y : bm) SetActorPairRelation(x, y, relation);
  RecomputeRelations();
}
