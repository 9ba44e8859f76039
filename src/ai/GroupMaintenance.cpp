/*
 * Regroups the actors of one computer side according to their health, weapons and enemies.
 * MaintainGroups first goes through the members one by one, placing the ungrouped and moving the
 * wounded or unarmed into special groups whose indices are kept on the SideAi. It then works on
 * whole groups: merging, splitting, releasing hold groups and dropping the fallen, in that order.
 * The weapon tests and the player distance are also open to callers outside.
 */
#include "ai/GroupMaintenance.h"

#include <algorithm>
#include <vector>

#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "ai/AiGroup.h"
#include "ai/Plan.h"
#include "ai/PlanClasses.h"
#include "ai/TacticalAi.h"
#include "ai/tasks/Equipment.h"
#include "core/HookTable.h"
#include "core/SafeList.h"
#include "game/GameModes.h"
#include "items/Item.h"
#include "items/ItemTables.h"
#include "rules/GameComplexity.h"

namespace {

constexpr float kFarSq = 1000000.0f;

std::vector<ZMonster*> SideMembers(int side) {
  // The members are copied out, so the callers walk their own list and not the side's. A side that
  // does not exist gives an empty one.
  std::vector<ZMonster*> out;
  GameSide* gs = gMultiPlayer ? gMultiPlayer->Side(side) : nullptr;
  if (!gs) return out;
  for (SafeListIter it(gs->m_Members); it.Next();)
    if (ZMonster* m = AsActor(it.As<WorldObject>())) out.push_back(m);
  return out;
}

bool IsDown(const ZMonster* a) { return a->IsDead() || a->IsIncapacitated(); }

// Moves the member into the special group (made on first need with a plan
// of planType pushed on it).
void MoveIntoSpecialGroup(ZMonster* member, int side, int SideAi::*slot, int planType) {
  SideAi* s = AiSide(side);
  // Without a valid group in the slot the target is null. MoveUnitToGroup then makes a group and
  // returns its index, which is stored so that the next member joins the same one.
  AiGroup* target = s->Group(s->*slot);
  const int index = MoveUnitToGroup(member, target);
  if (!target && index >= 0) {
    s->*slot = index;
    if (AiGroup* made = s->Group(index)) {
      made->SetBehInfo(nullptr);
      made->PushPlan(NewPlanOfType(planType, made));
    }
  }
}

}  // namespace

bool HasUsableFirearm(ZMonster* actor) {
  bool found = false;
  ForEachCarriedItem(actor, [&](Item* item) {
    const WeaponInfo* w = !found && item->Family() == ifWeapon ? item->WeaponInfoOf() : nullptr;
    if (w && w->Class != wcLauncher && HasAmmoFor(actor->Inventory, item)) found = true;
  });
  return found;
}

bool IsBayonetItem(const Item* item) {
  if (!item) return false;
  if (item->Family() == ifAddon) {
    const AddonInfo* a = item->AddonInfoOf();
    return a && a->Place == apBayonet;
  }
  return item->Family() == ifWeapon && item->FindAddon(apBayonet);
}

// Two answers share the one true: a standing enemy is close, or no standing enemy can fire. With
// no hostile side at all it is therefore true as well.
bool EnemyAdjacentOrHarmless(const ZMonster* actor) {
  if (!actor || !gMultiPlayer) return true;
  bool armed = false;
  for (int s = 0; s < gMultiPlayer->SideCount(); ++s) {
    if (gMultiPlayer->Attitude(actor->SideIndex, s) != atHostile) continue;
    for (ZMonster* e : SideMembers(s)) {
      // A fallen enemy neither stands close nor fires.
      if (IsDown(e)) continue;
      if (LengthSq(e->m_Position - actor->m_Position) < 4.0f) return true;
      if (CanFire(*e, false)) armed = true;
    }
  }
  return !armed;
}

namespace {

// The order of the tests matters. An actor that sees and can fire stays, whatever it carries; a
// blinded one goes even with a loaded weapon. One that sees but cannot fire goes only if it has no
// usable firearm, no bayonet, and faces an armed enemy that is not close.
bool NeedsNoWeaponGroup(ZMonster* m) {
  const bool sees = m->m_Perception.HearVisCam[2] >= 0.5f;
  if (sees && (m->m_Queue.PerformIdleChecks < 0 || CanFire(*m, false))) return false;
  if (IsMultiplayerGame() && IsScenarioItem(m->BodyInfo.GetItemInHands())) return true;
  if (!sees) return true;
  bool bayonet = false;
  ForEachCarriedItem(m, [&](Item* item) { bayonet = bayonet || IsBayonetItem(item); });
  return !HasUsableFirearm(m) && !bayonet && !EnemyAdjacentOrHarmless(m);
}

bool SameBehaviourType(const AiGroup* a, const AiGroup* b) { return a->BehType() == b->BehType(); }

bool SharesEnemy(AiUnit* a, AiUnit* b) {
  // Records with a negative id are left out, as two of them would otherwise count as the same
  // enemy.
  for (AiUnit* x = a; x; x = x->m_Next)
    for (AiUnit* y = b; y; y = y->m_Next)
      if (x->m_ActorId >= 0 && x->m_ActorId == y->m_ActorId) return true;
  return false;
}

std::vector<ZMonster*> UnitActors(const AiGroup* g) {
  std::vector<ZMonster*> out;
  for (AiUnit* u = g->m_Units; u; u = u->m_Next)
    if (ZMonster* a = u->Actor()) out.push_back(a);
  return out;
}

void MergeGroups(int side) {
  SideAi* s = AiSide(side);
  for (int j = 0; j < s->GroupCount(); ++j) {
    for (int i = j + 1; i < s->GroupCount(); ++i) {
      // Both groups are fetched anew on each pass, because a merge further down changes them. A
      // group emptied by a merge is passed over for its lack of units.
      AiGroup* gj = s->Group(j);
      AiGroup* gi = s->Group(i);
      if (!gj || !gi || !gj->m_Plans || !gi->m_Plans || !gj->m_Units || !gi->m_Units) continue;
      if (gj->AbleUnitCount() > 6 || gi->AbleUnitCount() > 6 || !SameBehaviourType(gj, gi)) continue;
      AiUnit* ej = gj->m_Plans->GetEnemyList();
      AiUnit* ei = gi->m_Plans->GetEnemyList();
      if (!ej || !ei || !SharesEnemy(ej, ei)) continue;
      AiUnit* reports = nullptr;
      for (AiUnit* e = ei; e; e = e->m_Next) reports = NewAiUnit(0, e->Actor(), reports);
      // A plan that returns true has taken the list over; otherwise it is freed here. The reports
      // go first, so the joined group knows the enemies its new units were fighting.
      if (!gj->m_Plans->OnEnemyReports(reports)) FreeUnitList(&reports);
      std::vector<ZMonster*> moving = UnitActors(gi);
      MoveUnitsToGroup(moving, gj);
    }
  }
}

void SplitGroups(int side) {
  SideAi* s = AiSide(side);
  for (int i = 0; i < s->GroupCount(); ++i) {
    AiGroup* g = s->Group(i);
    if (!g || !g->m_Plans || g->m_Plans->m_Level != plRoutine) continue;
    const int able = g->AbleUnitCount();
    if (able <= 5) continue;
    std::vector<ZMonster*> half = UnitActors(g);
    // Half of the able count is taken from the head of the list, fallen units included: 7 able
    // units send 3 away.
    half.resize(std::min<std::size_t>(half.size(), std::size_t(able / 2)));
    MoveUnitsToGroup(half, nullptr);
  }
}

bool PlayerSpottedBySide(int side) {
  if (!gMultiPlayer) return false;
  for (ZMonster* m : SideMembers(gMultiPlayer->LocalSideIndex()))
    if (m->m_Perception.GetSpotter(side)) return true;
  return false;
}

void ReleaseHoldGroups(int side) {
  if (!gMultiPlayer) return;
  const int local = gMultiPlayer->LocalSideIndex();
  if (gMultiPlayer->Attitude(local, side) != atHostile || !PlayerSpottedBySide(side)) return;
  SideAi* s = AiSide(side);
  struct Near {
    ZMonster* actor;
    float d;
  };
  std::vector<Near> hold;
  int r = 0;
  for (int i = 0; i < s->GroupCount(); ++i) {
    AiGroup* g = s->Group(i);
    if (!g) continue;
    for (AiUnit* u = g->m_Units; u; u = u->m_Next) {
      ZMonster* a = u->Actor();
      if (!a) continue;
      const float d = NearestPlayerDistSq(a);
      if (d >= kFarSq) continue;
      ++r;
      if (g->BehType() == 4) hold.push_back({a, d});
    }
  }
  const int h = int(hold.size());
  // h of the r units near the player are holding. Nothing happens until they are clearly more than
  // half: with r = 10, h = 5 returns, while h = 8 goes on and n = 8 - 5 = 3 are released, leaving
  // r / 2 holding.
  if (2 * h <= r + 1) return;
  int n = h - r / 2;
  if (!ComplexityFlags[9] && n < 3) n = 3;
  std::vector<Near> picked;
  for (const Near& c : hold) {
    if (int(picked.size()) < n) {
      picked.push_back(c);
      continue;
    }
    auto worst = std::max_element(picked.begin(), picked.end(), [](const Near& a, const Near& b) { return a.d < b.d; });
    if (c.d < worst->d) {
      // Every collected unit at the largest distance gives way.
      const float far = worst->d;
      for (Near& p : picked)
        if (p.d == far) p = c;
    }
  }
  if (picked.empty()) return;
  // A nearer unit may have taken several slots above, when these tied for the largest distance.
  // Each actor is moved once, so fewer than n may go.
  std::vector<ZMonster*> moving;
  for (const Near& p : picked)
    if (std::find(moving.begin(), moving.end(), p.actor) == moving.end()) moving.push_back(p.actor);
  const int index = MoveUnitsToGroup(moving, nullptr);
  if (AiGroup* made = s->Group(index)) made->SetBehInfo(new BehInfo(3));
}

void DropFallen(int side) {
  SideAi* s = AiSide(side);
  for (int i = 0; i < s->GroupCount(); ++i) {
    AiGroup* g = s->Group(i);
    if (!g) continue;
    // The fallen are collected first because RemoveUnit changes the list being walked. Their group
    // index of -1 lets MaintainGroups place them again should they get up.
    std::vector<ZMonster*> fallen;
    for (AiUnit* u = g->m_Units; u; u = u->m_Next)
      if (ZMonster* a = u->Actor(); a && IsDown(a)) fallen.push_back(a);
    for (ZMonster* a : fallen) {
      g->RemoveUnit(a);
      a->m_Identity.AssignedToGroup = -1;
    }
    // Records of deleted actors go too.
    for (AiUnit** p = &g->m_Units; *p;) {
      if ((*p)->Actor()) {
        p = &(*p)->m_Next;
        continue;
      }
      AiUnit* gone = *p;
      *p = gone->m_Next;
      ReleaseAiUnit(gone);
    }
  }
}

}  // namespace

float NearestPlayerDistSq(const ZMonster* actor) {
  float best = kFarSq;
  if (!actor || !gMultiPlayer) return best;
  for (ZMonster* m : SideMembers(gMultiPlayer->LocalSideIndex())) {
    // Building 0 is the outdoors (and -1 not known yet): only an actor inside
    // a building counts the player's members of its own building alone.
    if (actor->m_Perception.m_Building > 0 && m->m_Perception.m_Building != actor->m_Perception.m_Building) continue;
    // Members 4 or more below the actor do not count; written as a negation, the test also drops a
    // height that is not a number.
    if (!(m->m_Position.y > actor->m_Position.y - 4.0f)) continue;
    const Vec3 d = m->m_Position - actor->m_Position;
    best = std::min(best, d.x * d.x + d.y * d.y + d.z * d.z);
  }
  return best;
}

void MaintainGroups(int side) {
  SideAi* s = AiSide(side);
  if (!s || s->m_Groups.empty()) return;
  const bool enemies = SideHasEnemies(side);
  for (ZMonster* m : SideMembers(side)) {
    if (m->m_Identity.AssignedToGroup == -1) {
      if (!IsDown(m)) JoinNearestGroup(m);
      // A newly placed actor is not tested for wounds or weapons until the next call.
      continue;
    }
    if (IsDown(m) || !enemies) continue;
    AiGroup* g = GroupOfActor(m);
    if (!g) continue;
    if (m->m_Identity.AssignedToGroup != s->m_RetreatGroup && g->BehType() != 0) {
      const bool legs = m->BodyInfo.m_LegsDamaged && m->BodyInfo.m_LegsHold;
      // With an InitHP of 100 an actor retreats below 30. Retreat is tested before weapons, so a
      // wounded and unarmed actor goes there, and the weapon test below leaves it alone.
      if (legs || m->BodyInfo.HP < 0.3f * m->BodyInfo.InitHP) {
        MoveIntoSpecialGroup(m, side, &SideAi::m_RetreatGroup, 10);
        continue;
      }
    }
    g = GroupOfActor(m);
    if (!g || m->m_Identity.AssignedToGroup == s->m_NoWeaponGroup ||
        m->m_Identity.AssignedToGroup == s->m_RetreatGroup || g->BehType() == 0)
      continue;
    if (NeedsNoWeaponGroup(m)) MoveIntoSpecialGroup(m, side, &SideAi::m_NoWeaponGroup, 11);
  }
  MergeGroups(side);
  SplitGroups(side);
  ReleaseHoldGroups(side);
  DropFallen(side);
}
