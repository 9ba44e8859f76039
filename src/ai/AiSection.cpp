#include "ai/AiSection.h"

#include <cmath>

#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "ai/AiGroup.h"
#include "ai/Emergency.h"
#include "ai/Plan.h"
#include "ai/TacticalAi.h"
#include "ai/ZoneTree.h"
#include "ai/tasks/AiTask.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/SafeList.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"

namespace {

int SavedSideCount() { return gMultiPlayer ? std::min(gMultiPlayer->SideCount(), kAiSides) : 0; }

unsigned long long LineOf(TextReader& r) { return static_cast<unsigned long long>(r.Line()); }

bool InDeadList(const ZMonster* a) {
  SafeList* dead = ActorNeighbours().DeadActors();
  return dead && a && dead->Contains(static_cast<const WorldObject*>(a));
}

// The body lying within 0.1 of the point: the dead first, then the
// incapacitated members of the bot sides.
ZMonster* BodyAt(const Vec3& p) {
  if (SafeList* dead = ActorNeighbours().DeadActors())
    for (SafeListIter it(*dead); it.Next();)
      if (ZMonster* a = AsActor(it.As<WorldObject>()); a && Vec3Distance(a->m_Position, p) < 0.1f) return a;
  for (int side = 0; gMultiPlayer && side < gMultiPlayer->SideCount(); ++side) {
    if (!IsBotSide(side)) continue;
    for (SafeListIter it(gMultiPlayer->Side(side)->m_Members); it.Next();)
      if (ZMonster* a = AsActor(it.As<WorldObject>());
          a && a->IsIncapacitated() && Vec3Distance(a->m_Position, p) < 0.1f)
        return a;
  }
  return nullptr;
}

void SaveGroup(TextWriter& w, const AiGroup& g) {
  w.WriteInt(g.m_Index);
  w.WriteInt(g.m_GroupType);
  w.WriteInt(g.m_Mode);
  SaveUnitList(w, g.m_Units);
  SavePlanStack(w, g.m_Plans);
  w.WriteInt(g.m_Zone ? g.m_Zone->id : -1);
  SaveBehInfo(w, g.m_BehInfo);
}

// A special group's index read: kept only when it names a live entry.
int ReadSpecialGroup(TextReader& r, const SideAi& s, const char* what, int side) {
  const int index = r.ReadInt();
  if (index >= 0 && index < s.GroupCount() && s.Group(index)) return index;
  LogMessage(5, "AI section: %s %d of side %d names no group (line %llu); none", what, index, side, LineOf(r));
  return -1;
}

// No token is left to read.
bool AtDataEnd(TextReader& r) {
  const bool none = r.PeekToken().empty();
  r.Rewind();
  return none;
}

// Skips tokens up to the key without passing the end of the data.
void SkipTo(TextReader& r, const char* key) {
  while (!r.Failed() && !r.AtEnd() && !r.IsKeyword(key, false)) {
    const bool more = !r.PeekToken().empty();
    r.Rewind();
    if (!more) break;
    r.SkipToken();
  }
}

}  // namespace

void SaveGroups(TextWriter& w) {
  w.WriteKey("Groups");
  for (int side = 0; side < SavedSideCount(); ++side) {
    const SideAi& s = *AiSide(side);
    w.WriteKey("Side");
    w.WriteInt(s.GroupCount());
    for (int i = 0; i < s.GroupCount(); ++i) {
      if (IsGroupDead(side, i)) {
        w.WriteKey("Dead");
        continue;
      }
      SaveGroup(w, *s.Group(i));
    }
    // A special group written as "Dead" reads back as none: it is not named.
    if (!IsGroupDead(side, s.m_RetreatGroup)) {
      w.WriteKey("RetreatGroup");
      w.WriteInt(s.m_RetreatGroup);
    }
    if (!IsGroupDead(side, s.m_NoWeaponGroup)) {
      w.WriteKey("NoWeaponGroup");
      w.WriteInt(s.m_NoWeaponGroup);
    }
  }
}

void SaveAiSection(TextWriter& w) {
  w.WriteKey("AISection");
  for (int side = 0; side < SavedSideCount(); ++side) {
    w.WriteKey("Side");
    SaveUnitList(w, AiSide(side)->m_Reports);
  }
  SaveGroups(w);
  SaveWarnings(w);
  w.WriteKey("UnknownDeads");
  for (const AiUnit* u = TheTacticalAi().m_UnknownDeads; u; u = u->m_Next) {
    ZMonster* dead = u->Actor();
    if (!InDeadList(dead)) continue;
    w.WriteKey("SL_MOD");
    w.WriteKey("si", false);
    w.WriteInt(u->m_Role);
    w.WriteVector(dead->m_Position);
    w.WriteFloat(u->m_Timer);
  }
}

void LoadGroups(TextReader& r) {
  if (!r.IsKeyword("Groups", true)) {
    LogMessage(5, "AI section: no \"Groups\" (line %llu); no groups read", LineOf(r));
    return;
  }
  const int sides = SavedSideCount();
  // The writer's sides may outnumber ours (extra ones are read and dropped)
  // or fall short (ours stay empty).
  for (int side = 0; !r.Failed() && r.IsKeyword("Side", true); ++side) {
    SideAi scratch;
    SideAi& s = side < sides ? *AiSide(side) : scratch;
    s.m_Groups.clear();
    s.m_RetreatGroup = s.m_NoWeaponGroup = -1;
    int count = r.ReadInt();
    if (count < 0 || count > kMaxSavedGroups) {
      LogMessage(5, "AI section: side %d has %d groups (line %llu); none read", side, count, LineOf(r));
      count = 0;
    }
    if (side >= sides)
      LogMessage(5, "AI section: side %d is not in the game (line %llu); its groups are dropped", side, LineOf(r));
    s.m_Groups.resize(std::size_t(count));
    for (int i = 0; i < count && !r.Failed() && !r.AtEnd(); ++i) {
      if (r.IsKeyword("Dead", true)) continue;
      s.m_Groups[std::size_t(i)] = std::make_unique<AiGroup>(0, 1, 2, nullptr);
      AiGroup& g = *s.m_Groups[std::size_t(i)];
      g.m_Index = r.ReadInt();
      if (g.m_Index != i) {
        // The slot is what the actors name; a stored index elsewhere is wrong.
        LogMessage(5, "AI section: group %d of side %d stored as %d (line %llu)", i, side, g.m_Index, LineOf(r));
        g.m_Index = i;
      }
      g.m_GroupType = r.ReadInt();
      g.m_Mode = r.ReadInt();
      g.m_Units = LoadUnitList(r);
      // A unit of a group is a member of the group's side.
      for (AiUnit** p = &g.m_Units; *p;) {
        ZMonster* a = (*p)->Actor();
        if (a && a->SideIndex == side) {
          p = &(*p)->m_Next;
          continue;
        }
        LogMessage(5, "AI section: a unit of group %d of side %d is not on that side (line %llu); dropped", i, side,
                   LineOf(r));
        AiUnit* gone = *p;
        *p = gone->m_Next;
        ReleaseAiUnit(gone);
      }
      // The plans find their group through the table, which holds it now
      // (only for a side of ours).
      g.m_Plans = LoadPlanStack(r);
      const bool cut = AtDataEnd(r);
      const int zone = r.ReadInt();
      g.m_Zone = zone < 0 ? nullptr : FindZoneById(TheTacticalAi().m_ZoneRoot, zone);
      BehInfo* info = LoadBehInfo(r);
      delete g.m_BehInfo;
      g.m_BehInfo = info ? info : new BehInfo(3);
      if (cut || r.Failed()) {
        LogMessage(5, "AI section: group %d of side %d is cut short (line %llu); dropped", i, side, LineOf(r));
        s.m_Groups[std::size_t(i)].reset();
      }
    }
    if (r.IsKeyword("RetreatGroup", true)) s.m_RetreatGroup = ReadSpecialGroup(r, s, "RetreatGroup", side);
    if (r.IsKeyword("NoWeaponGroup", true)) s.m_NoWeaponGroup = ReadSpecialGroup(r, s, "NoWeaponGroup", side);
    if (&s == &scratch) {
      // Plans of a side not in the game found no group: gone with it.
      s.m_Groups.clear();
    }
  }
}

void LoadAiSection(TextReader& r, bool storedSector) {
  FreeTacticalAi();
  ResetTacticalAi();
  if (!storedSector) {
    if (!r.IsKeyword("AISection", true)) LogMessage(5, "AI section: no \"AISection\" key (line %llu)", LineOf(r));
    const int sides = SavedSideCount();
    for (int side = 0; !r.Failed() && r.IsKeyword("Side", true); ++side) {
      AiUnit* reports = LoadUnitList(r);
      if (side < sides) {
        AiSide(side)->m_Reports = reports;
      } else {
        LogMessage(5, "AI section: reports of side %d dropped (not in the game)", side);
        FreeUnitList(&reports);
      }
    }
  } else {
    SkipTo(r, "Groups");
  }
  LoadGroups(r);
  if (storedSector) {
    for (SideAi& s : TheTacticalAi().sides)
      for (auto& g : s.m_Groups)
        if (g) g->FreePlans();
    for (int side = 0; gMultiPlayer && side < gMultiPlayer->SideCount(); ++side)
      for (SafeListIter it(gMultiPlayer->Side(side)->m_Members); it.Next();)
        if (ZMonster* a = AsActor(it.As<WorldObject>())) FreeEmergencyPlan(a);
    return;
  }
  LoadWarnings(r);
  if (!r.IsKeyword("UnknownDeads", true)) return;
  int kept = 0;
  while (!r.Failed() && !r.AtEnd() && r.IsKeyword("SL_MOD", true)) {
    int side = 1;
    if (r.IsKeyword("si", true)) side = r.ReadInt();
    Vec3 at;
    r.ReadVector(&at);
    const float timer = FiniteOrZero(r.ReadFloat());
    ZMonster* body = BodyAt(FiniteOrZero(at));
    if (!body || kept >= kMaxLoadedRecords) {
      LogMessage(5, "AI section: no body at the undiscovered dead's place (line %llu)", LineOf(r));
      continue;
    }
    // Kept in saved order, so that a section read and written again is the same.
    AiUnit** tail = &TheTacticalAi().m_UnknownDeads;
    while (*tail) tail = &(*tail)->m_Next;
    *tail = NewAiUnit(side, body, nullptr);
    (*tail)->m_Timer = timer;
    ++kept;
  }
}
