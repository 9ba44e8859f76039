#include "ai/AiGroup.h"

#include <cmath>

#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SightTable.h"
#include "MultiPlayer/Manager.h"
#include "ai/Plan.h"
#include "ai/PlanClasses.h"
#include "ai/TacticalAi.h"
#include "ai/ZoneTree.h"
#include "collision/NavMark.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "core/SafeList.h"
#include "core/SmallBlockPool.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "items/Item.h"
#include "items/ItemTables.h"
#include "items/WeaponRules.h"
#include "rules/GameComplexity.h"

// ---- behaviour info ----

BehInfo::~BehInfo() { FreeCPList(&m_Checkpoints, m_Type == 2); }

BehInfo* BehInfo::Clone() const {
  auto* c = new BehInfo(m_Type);
  CPList** tail = &c->m_Checkpoints;
  for (const CPList* n = m_Checkpoints; n; n = n->next) {
    auto* point = new NavMark;
    point->id = -1;
    if (n->mark) point->position = n->mark->position;
    *tail = PoolNew<CPList>(point, nullptr);
    tail = &(*tail)->next;
  }
  return c;
}

void SaveBehInfo(TextWriter& w, const BehInfo* info) {
  if (!info) {
    w.WriteKey("NoBehInfo");
    return;
  }
  w.WriteInt(info->m_Type);
  WriteCPList(w, info->m_Checkpoints);
}

BehInfo* LoadBehInfo(TextReader& r) {
  if (r.IsKeyword("NoBehInfo", true)) return nullptr;
  auto* info = new BehInfo(r.ReadInt());
  info->m_Checkpoints = ReadCPList(r);
  if (info->m_Type != 2) {
    // Only a route owns its points: another type read with free points
    // would leak them.
    FreeCPList(&info->m_Checkpoints, true);
  }
  return info;
}

// ---- groups ----

AiGroup::AiGroup(int index, int type, int mode, BehInfo* info)
    : m_BehInfo(info ? info : new BehInfo(3)),
      m_Index(index),
      m_GroupType(type),
      m_Mode(mode),
      m_Random(KeyedSeed(TheTacticalAi().m_Seed, std::uint32_t(index))) {}

AiGroup::~AiGroup() {
  const bool entering = TheTacticalAi().m_EnteringSector;
  while (AiUnit* u = m_Units) {
    m_Units = u->m_Next;
    if (!entering)
      if (ZMonster* a = u->Actor()) a->m_Identity.AssignedToGroup = -1;
    ReleaseAiUnit(u);
  }
  FreePlans();
  delete m_BehInfo;
  ReleaseZoneClaims(TheTacticalAi().m_ZoneRoot, this);
}

void AiGroup::AddUnit(int role, ZMonster* actor) {
  if (actor) {
    m_Units = NewAiUnit(role, actor, m_Units);
    actor->m_Identity.AssignedToGroup = m_Index;
  }
  for (Plan* p = m_Plans; p; p = p->m_Next) p->OnUnitJoined(actor);
}

void AiGroup::RemoveUnit(ZMonster* actor) {
  for (Plan* p = m_Plans; p; p = p->m_Next) p->OnUnitLeft(actor);
  RemoveUnitRecord(&m_Units, actor);
}

void AiGroup::RemoveRoutinePlans() {
  Plan** p = &m_Plans;
  while (Plan* plan = *p) {
    if (plan->m_Level == plRoutine) {
      *p = plan->m_Next;
      delete plan;
    } else {
      p = &plan->m_Next;
    }
  }
}

void AiGroup::SetBehInfo(BehInfo* info) {
  RemoveRoutinePlans();
  delete m_BehInfo;
  m_BehInfo = info ? info : new BehInfo(3);
}

int AiGroup::AbleUnitCount() const {
  int n = 0;
  for (AiUnit* u = m_Units; u; u = u->m_Next)
    if (ZMonster* a = u->Actor(); a && !a->IsDead() && !a->IsIncapacitated()) ++n;
  return n;
}

AiUnit* AiGroup::LowestRoleUnit() const {
  AiUnit* best = nullptr;
  for (AiUnit* u = m_Units; u; u = u->m_Next)
    if (!best || u->m_Role < best->m_Role) best = u;
  return best;
}

void AiGroup::PushPlan(Plan* plan) {
  if (!plan) return;
  plan->m_Next = m_Plans;
  m_Plans = plan;
}

void AiGroup::PopPlan() {
  if (Plan* p = m_Plans) {
    m_Plans = p->m_Next;
    delete p;
  }
}

void AiGroup::FreePlans() { FreePlanStack(&m_Plans); }

bool IsGroupDead(int side, int index) {
  AiGroup* g = FindAiGroup(side, index);
  return !g || !g->m_Units;
}

// ---- ratings and roles ----

void RateAiUnits(const std::vector<ZMonster*>& actors) {
  float best = 0;
  float bestExp = 1;
  for (ZMonster* a : actors) {
    if (!a) continue;
    a->m_Identity.Value = a->GetCombatRating();
    best = std::max(best, a->m_Identity.Value);
    bestExp = std::max(bestExp, float(a->SkillInfo.Get(skExperience)) + 1);
  }
  for (ZMonster* a : actors) {
    if (!a) continue;
    // Nobody rated above 0: everyone counts as the best (no 0/0).
    a->m_Identity.Value = best > 0 ? a->m_Identity.Value / best : 1.0f;
    a->m_Identity.Experience = (float(a->SkillInfo.Get(skExperience)) + 1) / bestExp;
  }
}

float WeaponFitForRole(int role, const ZMonster* actor) {
  if (!actor || (role != 0 && role != 1)) return 0.01f;
  const Item* item = actor->BodyInfo.GetItemInHands();
  const WeaponInfo* weapon = item ? item->WeaponInfoOf() : nullptr;
  if (!weapon) return 0.01f;
  static const float kFit[7][2] = {{0.01f, 0.01f}, {0.41f, 0.16f}, {0.61f, 0.41f}, {0.16f, 0.21f},
                                   {0.51f, 0.51f}, {0.81f, 0.81f}, {0.21f, 0.71f}};
  const int cls = GetWeaponClass(*weapon);
  if (cls < 1 || cls > 6) return 0.01f;
  return kFit[cls][role];
}

float RoleScore(int role, ZMonster* actor) {
  if (!actor) return 0;
  switch (role) {
    case 0: {
      const float f = WeaponFitForRole(0, actor);
      const float p = actor->SkillInfo.GetReactionTime();
      const float h = actor->BodyInfo.GetHeadArmourValue();
      const float v = actor->SkillInfo.GetMoveFactor();
      return (f + 0.01f) * std::pow(1.0f / (p + 0.01f), 1.5f) * std::pow(h + 0.01f, 1.2f) * v /
             std::pow(actor->m_Identity.Value + 0.01f, 1.2f);
    }
    case 1:
      return std::pow(actor->m_Identity.Experience + 0.01f, 1.5f) * std::pow(WeaponFitForRole(1, actor) + 0.01f, 1.2f) *
             (actor->BodyInfo.GetHeadArmourValue() + 0.01f);
    case 2:
      return 1.0f;
    default:
      return 0;
  }
}

int BestRoleFor(ZMonster* actor) {
  int best = 0;
  float bestScore = RoleScore(0, actor);
  for (int role = 1; role <= 3; ++role) {
    const float s = RoleScore(role, actor);
    if (s >= bestScore) {
      best = role;
      bestScore = s;
    }
  }
  return best;
}

ZMonster* BestUngroupedForRole(const std::vector<ZMonster*>& actors, int role) {
  ZMonster* best = nullptr;
  float bestScore = -1.0f;
  for (ZMonster* a : actors) {
    if (!a || a->m_Identity.AssignedToGroup != -1) continue;
    const float s = RoleScore(role, a);
    if (s > bestScore) {
      best = a;
      bestScore = s;
    }
  }
  return best;
}

void FillGroupRoles(AiGroup* group, const std::vector<ZMonster*>& actors) {
  if (!group || group->m_GroupType != 1) return;
  for (int role : {1, 1, 1, 0, 0})
    if (ZMonster* a = BestUngroupedForRole(actors, role)) group->AddUnit(role, a);
}

// ---- making and moving groups ----

namespace {

bool SideHasHostile(int side) {
  if (!gMultiPlayer) return false;
  for (int i = 0; i < gMultiPlayer->SideCount(); ++i)
    if (gMultiPlayer->Attitude(side, i) == atHostile) return true;
  return false;
}

}  // namespace

int AddAiGroup(int side, std::vector<ZMonster*>& actors, int behaviourType, int mode) {
  SideAi* s = AiSide(side);
  if (!s) {
    LogMessage(5, "AI group for side %d refused: no such side", side);
    actors.clear();
    return -1;
  }
  int slot = -1;
  for (int i = 0; i < s->GroupCount(); ++i) {
    if (IsGroupDead(side, i) && i != s->m_NoWeaponGroup && i != s->m_RetreatGroup) {
      slot = i;
      break;
    }
  }
  if (slot < 0) {
    slot = s->GroupCount();
    s->m_Groups.emplace_back();
  }
  // A dead group still in the slot goes first.
  s->m_Groups[std::size_t(slot)] = std::make_unique<AiGroup>(slot, 1, mode, nullptr);
  AiGroup* group = s->Group(slot);
  // Keyed by its first member's name: neither the side's number nor the
  // groups made before it change what the group draws.
  if (!actors.empty() && actors.front() && actors.front()->Name)
    group->m_Random = KeyedSeed(TheTacticalAi().m_Seed, actors.front()->Name);
  for (ZMonster* a : actors)
    if (a) a->m_Identity.AssignedToGroup = -1;
  FillGroupRoles(group, actors);
  for (ZMonster* a : actors)
    if (a && a->m_Identity.AssignedToGroup == -1) group->AddUnit(1, a);
  for (ZMonster* a : actors)
    if (a && gMultiPlayer && !gMultiPlayer->Side(side)->HasMember(a)) gMultiPlayer->AddMember(side, a);
  actors.clear();
  group->SetBehInfo(new BehInfo(behaviourType));
  for (int i = 0; i < s->GroupCount(); ++i) {
    AiGroup* g = s->Group(i);
    if (g && g->m_Plans && g->m_Plans->m_Level == plRoutine) g->FreePlans();
  }
  const int share = ZoneShare(side);
  ZoneNode* zone = FirstLeafZone(TheTacticalAi().m_ZoneRoot);
  const bool hostile = SideHasHostile(side);
  for (int i = 0; i < s->GroupCount(); ++i) {
    AiGroup* g = s->Group(i);
    if (!g || g->m_Plans) continue;
    g->m_Zone = zone;
    StreamRandomScope own(g->m_Random);
    if (hostile) ChooseDefaultPlan(g, &zone, share);
  }
  // Who can see whom changes with the sides' members.
  FreeSightTable();
  BuildSightTable();
  return slot;
}

int MoveUnitsToGroup(std::vector<ZMonster*>& actors, AiGroup* target) {
  if (actors.empty() || !actors.front()) return -1;
  const int side = actors.front()->SideIndex;
  if (target) {
    for (ZMonster* a : actors) {
      if (!a) continue;
      if (AiGroup* g = GroupOfActor(a)) g->RemoveUnit(a);
      a->m_Queue.ClearActions(false);
      target->AddUnit(1, a);
    }
    actors.clear();
    return target->m_Index;
  }
  int type = 3;
  int mode = 2;
  std::vector<ZMonster*> moved;
  for (ZMonster* a : actors) {
    if (!a) continue;
    if (AiGroup* g = GroupOfActor(a)) {
      g->RemoveUnit(a);
      type = g->BehType();
      mode = g->m_Mode;
    }
    a->m_Queue.ClearActions(false);
    if (gMultiPlayer && a->SideIndex < gMultiPlayer->SideCount()) gMultiPlayer->RemoveMember(a->SideIndex, a);
    moved.push_back(a);
  }
  actors.clear();
  return AddAiGroup(side, moved, type, mode);
}

int MoveUnitToGroup(ZMonster* actor, AiGroup* target) {
  std::vector<ZMonster*> one{actor};
  return MoveUnitsToGroup(one, target);
}

int JoinNearestGroup(ZMonster* actor) {
  if (!actor || !gMultiPlayer) return -1;
  const int side = actor->SideIndex;
  SideAi* s = AiSide(side);
  GameSide* gs = gMultiPlayer->Side(side);
  if (!s || !gs || s->m_Groups.empty()) return -1;
  AiGroup* best = nullptr;
  float bestD = 1000000.0f;
  for (SafeListIter it(gs->m_Members); it.Next();) {
    ZMonster* m = AsActor(it.As<WorldObject>());
    if (!m || m == actor || m->IsIncapacitated() || m->m_Identity.AssignedToGroup == -1) continue;
    if (m->m_Identity.AssignedToGroup == actor->m_Identity.AssignedToGroup) continue;
    if (m->m_Identity.AssignedToGroup == s->m_NoWeaponGroup || m->m_Identity.AssignedToGroup == s->m_RetreatGroup)
      continue;
    AiGroup* g = s->Group(m->m_Identity.AssignedToGroup);
    if (!g) continue;
    const float d = Vec3Distance(m->m_Position, actor->m_Position);
    if (d < bestD) {
      bestD = d;
      best = g;
    }
  }
  return MoveUnitToGroup(actor, best);
}

// ---- default plans ----

void ChooseIdlePlan(AiGroup* group) {
  if (!group) return;
  group->PushPlan(group->BehType() == 0 ? NewIdlePlan(group) : NewCalmPlan(group));
}

bool IsGroupMostlyIndoors(const AiGroup* group) {
  int conscious = 0;
  int inside = 0;
  for (AiUnit* u = group->m_Units; u; u = u->m_Next) {
    ZMonster* a = u->Actor();
    if (!a || a->IsIncapacitated()) continue;
    ++conscious;
    if (a->m_Perception.m_Building != -1) ++inside;
  }
  return inside * 2 > conscious;
}

void ChooseDefaultPlan(AiGroup* group, ZoneNode** zone, int share) {
  if (!group) return;
  const int type = group->BehType();
  const int side = group->m_Units && group->m_Units->Actor() ? group->m_Units->Actor()->SideIndex : -1;
  const bool enemies = side >= 0 ? SideHasEnemies(side) : TheTacticalAi().m_SideHasEnemies;
  const bool easier = ComplexityFlags[9] != 0;
  if ((type == 3 || type == 6 || type == 7) && !IsGroupMostlyIndoors(group)) {
    if (!enemies && type != 6) {
      ChooseIdlePlan(group);
      return;
    }
    if (easier) group->m_Mode = 0;
    switch (group->m_Mode) {
      case 0:
        group->PushPlan(NewZonePlan(3, group, zone, share));
        break;
      case 1:
        group->PushPlan(NewZonePlan(4, group, zone, share));
        break;
      case 2:
        group->PushPlan(NewZonePlan(group->AbleUnitCount() > 1 ? 5 : 4, group, zone, share));
        break;
      default:
        break;
    }
    return;
  }
  if (type == 2) {
    if (easier) group->m_Mode = 0;
    if (group->m_Mode >= 0 && group->m_Mode <= 2) group->PushPlan(NewRoutePlan(group));
    return;
  }
  if (enemies)
    group->PushPlan(NewIdlePlan(group));
  else
    ChooseIdlePlan(group);
}
