/*
 * Works out how quest characters stand towards each other and regroups them into combat sides that
 * match. A relation is looked up from the most specific source to the most general: the pair of
 * actors, an actor's attitude to a quest side, then the two quest sides. The setters for a single
 * actor or pair change only this stored data, and RecomputeRelations has to run afterwards to turn
 * it into sides. An attack goes through the whole path: quest events, new hostilities, then the
 * recompute. Side indices and GameSide pointers taken before a recompute must not be used after
 * it.
 */
#include "quest/QuestRelations.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/SideView.h"
#include "core/Log.h"
#include "core/SafeList.h"
#include "game/GameModes.h"
#include "quest/QuestEvents.h"
#include "quest/QuestGroups.h"
#include "quest/QuestHooks.h"
#include "quest/QuestSides.h"

namespace {

// Attitudes to a quest side may be 0 to 3, while relations between two actors stop at 2. In both,
// 1 is the hostile one.
bool ValidAttitude(int r) { return r >= 0 && r <= 3; }

std::uint8_t Attitude(const ZMonster* a, int questSide) { return a->GetAttitude(questSide); }

void SetAttitudeByte(ZMonster* a, int questSide, std::uint8_t r) {
  // Attitudes are stored from the first quest side id on, hence the subtraction. The check keeps
  // the index inside the array, and an id that is no quest side is ignored.
  if (IsQuestSideId(questSide)) a->m_Identity.Attitudes[questSide - kFirstQuestSideId] = r;
}

std::vector<ZMonster*> ActorsOfSide(GameSide* s) { return senses::SideActors(s); }

// 0 and 2 count as equal: only hostility must agree.
bool SameHostility(std::uint8_t a, std::uint8_t b) { return (a == 1) == (b == 1); }

}  // namespace

// Not a pure query: when the two actors' attitudes differ, one of them is rewritten. A null actor
// counts as 2.
std::uint8_t Relation(ZMonster* a, ZMonster* b) {
  if (!a || !b) return 2;
  const std::uint8_t r = GetPairRelation(a->GUMID, b->GUMID);
  if (r != kRelationNotSet) return r;
  std::uint8_t c = Attitude(a, b->m_Identity.QuestSide), d = Attitude(b, a->m_Identity.QuestSide);
  // If only one of the two has an attitude set, it speaks for both. The quest sides are asked only
  // when neither has, and 2 is the answer when they know nothing either.
  if (c == kRelationNotSet) c = d;
  if (d == kRelationNotSet) d = c;
  if (c == kRelationNotSet) {
    const std::uint8_t s = GetQuestSideRelation(a->m_Identity.QuestSide, b->m_Identity.QuestSide);
    return s == kRelationNotSet ? 2 : s;
  }
  if (c == d) return c;
  // One stored attitude is overwritten so that later lookups find the two in agreement. With c at
  // 0 and d at 1, b takes over the 0.
  if (c == 0)
    SetAttitudeByte(b, a->m_Identity.QuestSide, 0);
  else
    SetAttitudeByte(a, b->m_Identity.QuestSide, d);
  return c;
}

bool SetActorSideRelation(ZMonster* actor, int questSide, int relation) {
  if (!actor || !IsQuestSideId(questSide) || !ValidAttitude(relation)) return false;
  // An actor of type 2 would be put on the shared side of its kind whatever its relations. Turning
  // hostile makes it type 1, so RecomputeRelations places it by whom it fights.
  if (relation == 1 && actor->m_Identity.SideType == 2) actor->m_Identity.SideType = 1;
  // Towards its own quest side an actor is never stored as 2; the value becomes 0. A null actor is
  // refused at the top, so callers can pass a lookup result straight in.
  if (relation == 2 && questSide == actor->m_Identity.QuestSide) relation = 0;
  SetAttitudeByte(actor, questSide, std::uint8_t(relation));
  return true;
}

bool SetActorPairRelation(int a, int b, int relation) {
  // An actor has no relation to itself. Callers that pair whole groups rely on this to skip a
  // member found on both sides.
  if (a == b || relation < 0 || relation > 2) return false;
  if (relation == 1)
    for (int g : {a, b})
      if (ZMonster* m = FindMonsterByGUMID(g, true); m && m->m_Identity.SideType == 2) m->m_Identity.SideType = 1;
  return SetPairRelation(a, b, relation);
}

namespace {

// With no side free: the first side other than the local player's whose
// stance towards the local side matches the actor's (else the last one).
int NearestSide(MultiPlayerManager* mp, ZMonster* actor) {
  const int local = mp->LocalSideIndex();
  // The first member speaks for the whole local side. If that side is empty there is nothing to
  // compare, and the first other side is taken.
  const std::vector<ZMonster*> player = ActorsOfSide(local >= 0 ? mp->Side(local) : nullptr);
  int fallback = -1;
  for (int s = 0; s < mp->SideCount(); ++s) {
    if (s == local || !mp->Side(s)) continue;
    fallback = s;
    if (player.empty() || SameHostility(Relation(actor, player.front()), mp->Attitude(s, local))) return s;
  }
  LogMessage(4, "Relations: no side is free for \"%s\"", actor->Name ? actor->Name : "");
  return fallback;
}

}  // namespace

void RecomputeRelations() {
  QuestHooks& h = QuestNeighbours();
  MultiPlayerManager* mp = gMultiPlayer;
  if (!mp || IsMultiplayerGame() || !h.StrategicAIManagerExists()) return;
  // 1. Who sees whom, by GUMID.
  std::vector<std::pair<int, int>> spotters;
  // The slots are indexed by the spotter's side, and the sides are about to be renumbered. GUMIDs
  // survive that, so the slots can be filled again in step 8.
  for (int s = 0; s < mp->SideCount(); ++s)
    for (ZMonster* m : ActorsOfSide(mp->Side(s)))
      for (ZMonster* spotter : m->m_Perception.SpotterSlots)
        if (spotter) spotters.emplace_back(m->GUMID, spotter->GUMID);
  // 2. The dead keep the side of a living actor of their side.
  std::vector<std::pair<ZMonster*, int>> dead;  // actor, GUMID of its side's first member (-1 none)
  if (SafeList* list = ActorNeighbours().DeadActors())
    for (SafeListIter it(*list); it.Next();)
      if (ZMonster* d = AsActor(it.As<WorldObject>())) {
        GameSide* side = d->SideIndex < mp->SideCount() ? mp->Side(d->SideIndex) : nullptr;
        const std::vector<ZMonster*> members = ActorsOfSide(side);
        // A side number would mean another side after the rebuild, so a living member is
        // remembered as a landmark instead.
        dead.emplace_back(d, members.empty() ? -1 : members.front()->GUMID);
      }
  // 3. Every side but the local player's is emptied into buckets by SideType.
  const int local = mp->LocalSideIndex();
  std::vector<ZMonster*> buckets[3];
  for (int s = 0; s < mp->SideCount(); ++s) {
    if (s == local) continue;
    for (ZMonster* m : ActorsOfSide(mp->Side(s))) {
      mp->RemoveMember(s, m);
      // Other kinds than 2 and 3 are placed as computer-controlled actors.
      const int kind = m->m_Identity.SideType == 2 || m->m_Identity.SideType == 3 ? m->m_Identity.SideType : 1;
      buckets[kind - 1].push_back(m);
    }
  }
  mp->RemoveEmptySides();
  // 4. Computer-controlled actors join the first side they agree with. Their
  // relations to each other are read once (a pair lookup each), so that the
  // comparisons below compare rows instead of walking the relations again.
  std::vector<ZMonster*>& computer = buckets[0];
  // Row i holds how actor i stands to every actor in the list. With three actors, the relation of
  // actor 2 to actor 0 is at 2 * 3 + 0 = 6.
  const std::size_t n = computer.size();
  std::vector<std::uint8_t> rows(n * n);
  std::unordered_map<const ZMonster*, std::size_t> rowOf;
  for (std::size_t i = 0; i < n; ++i) rowOf[computer[i]] = i;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t k = 0; k < n; ++k) rows[i * n + k] = Relation(computer[i], computer[k]);
  for (std::size_t ai = 0; ai < n; ++ai) {
    ZMonster* actor = computer[ai];
    const std::uint8_t* mine = rows.data() + ai * n;
    int joined = -1;
    for (int s = 0; s < mp->SideCount() && joined < 0; ++s) {
      // Asked again instead of using local, because removing the empty sides may have moved the
      // player's side to another index.
      if (s == mp->LocalSideIndex()) continue;
      bool fits = true;
      for (ZMonster* member : ActorsOfSide(mp->Side(s))) {
        const auto row = rowOf.find(member);
        if (row == rowOf.end()) continue;
        // To share a side, two actors must have identical rows, so here a 0 and a 2 do differ,
        // unlike in the hostility test below.
        if (std::memcmp(rows.data() + row->second * n, mine, n) != 0) {
          fits = false;
          break;
        }
      }
      // Next the actor is held against the members of every side, its own candidate included: it
      // must be hostile to exactly those the candidate side is hostile to. The player's side has
      // no rows, so relations to it are read directly.
      for (int i = 0; fits && i < mp->SideCount(); ++i) {
        const std::uint8_t j = mp->Attitude(s, i);
        for (ZMonster* m : ActorsOfSide(mp->Side(i))) {
          const auto row = rowOf.find(m);
          const std::uint8_t r = row != rowOf.end() ? mine[row->second] : Relation(actor, m);
          if (!SameHostility(r, j)) {
            fits = false;
            break;
          }
        }
      }
      if (fits) joined = s;
    }
    const bool fitted = joined >= 0;
    if (!fitted && mp->SideCount() < kMaxSides) joined = mp->AddSide(true);
    if (joined < 0) {
      // Every side is taken: the actor must stand somewhere, on the side
      // whose stance to the player is its own.
      joined = NearestSide(mp, actor);
      if (joined < 0) continue;
    } else if (!fitted) {
      mp->Side(joined)->m_Kind = actor->m_Identity.SideType;
      // A new side is at peace with itself, then takes its founder's relation to the first member
      // of each earlier side, written in both directions.
      mp->SetAttitude(joined, joined, 0);
      for (int b = 0; b < joined; ++b) {
        const std::vector<ZMonster*> members = ActorsOfSide(mp->Side(b));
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
    int s = mp->SideCount() < kMaxSides ? mp->AddSide(true) : -1;
    if (s >= 0)
      mp->Side(s)->m_Kind = kind;
    else
      s = NearestSide(mp, buckets[kind - 1].front());
    if (s < 0) continue;
    for (ZMonster* m : buckets[kind - 1]) mp->AddMember(s, m);
  }
  // 6. The tactical AI starts again on the new sides.
  h.FreeTacticalAI();
  h.RebuildSidesFromAI();
  // 7. The dead follow their remembered actor.
  for (auto& [d, gumid] : dead) {
    // With no remembered actor, or one that can no longer be found, the dead actor falls to side
    // 0.
    ZMonster* r = gumid >= 0 ? FindMonsterByGUMID(gumid, true) : nullptr;
    d->SideIndex = r ? r->SideIndex : 0;
  }
  // 8. Spotter slots follow the spotters' new sides.
  for (int s = 0; s < mp->SideCount(); ++s)
    for (ZMonster* m : ActorsOfSide(mp->Side(s)))
      for (ZMonster*& slot : m->m_Perception.SpotterSlots) slot = nullptr;
  for (auto& [actorId, spotterId] : spotters) {
    ZMonster* a = FindMonsterByGUMID(actorId, true);
    ZMonster* sp = FindMonsterByGUMID(spotterId, true);
    // Each side has one slot, so if two spotters now share a side the later one stays.
    if (a && sp && sp->SideIndex < ZMonster::kSides) a->m_Perception.SpotterSlots[sp->SideIndex] = sp;
  }
}

void OnAttackQuestHook(ZMonster* victim, ZMonster* attacker) {
  if (!victim || !attacker) return;
  MultiPlayerManager* mp = gMultiPlayer;
  GameSide* vs = mp ? mp->Side(victim->SideIndex) : nullptr;
  GameSide* as = mp ? mp->Side(attacker->SideIndex) : nullptr;
  // A hit within one counted side changes nothing: no events and no new hostility.
  if (vs && vs == as && vs->m_Counted) return;
  QuestGroup* vg = FindGroupOfActor(victim->GUMID);
  QuestGroup* ag = FindGroupOfActor(attacker->GUMID);
  if (attacker->m_Identity.QuestSide == kFirstQuestSideId) {
    if (victim->m_Identity.HasRoom())
      RaiseQuestEvent((std::string("NPC attacked ") + (victim->Name ? victim->Name : "")).c_str());
    if (vg) RaiseQuestEvent(("Quest group attacked " + std::to_string(vg->id)).c_str());
    RaiseQuestEvent(("Player attacked global side " + std::to_string(victim->m_Identity.QuestSide)).c_str());
  }
  const int local = LocalSideIndex();
  const bool victimLocal = victim->SideIndex == local, attackerLocal = attacker->SideIndex == local;
  // The groups are read again: an event's script may have changed them.
  vg = FindGroupOfActor(victim->GUMID);
  ag = FindGroupOfActor(attacker->GUMID);
  if (!victimLocal && !attackerLocal) {
    const std::vector<int> vm = vg ? vg->members : std::vector<int>{victim->GUMID};
    const std::vector<int> am = ag ? ag->members : std::vector<int>{attacker->GUMID};
    // Every member of one group becomes hostile to every member of the other: groups of 2 and 3
    // make 6 pairs. An actor without a group stands alone.
    for (int v : vm)
      for (int a : am) SetActorPairRelation(v, a, 1);
  } else if (attackerLocal && !victimLocal) {
    victim->StartTemporaryAttitude();
    // The whole group turns on the player only if the victim is of type 1; otherwise the victim
    // does so alone.
    if (vg && victim->m_Identity.SideType == 1) {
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
  // Run once after all changes, since each run rebuilds every side.
  RecomputeRelations();
}

// Does not recompute, unlike the two functions below, so the caller has to do it for the change to
// reach the sides.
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
  // Copies, so the pairs stay the same while relations change. Giving one group twice sets the
  // relation among its own members.
  const std::vector<int> am = a->members, bm = b->members;
  for (int x : am)
    for (int y : bm) SetActorPairRelation(x, y, relation);
  RecomputeRelations();
}
