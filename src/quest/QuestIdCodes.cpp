// The game functions the scripts call by IDCode.
#include <strings.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "MultiPlayer/Manager.h"
#include "console/Console.h"
#include "core/SafeList.h"
#include "game/GameModes.h"
#include "quest/GameScriptHost.h"
#include "quest/IdCodeSupport.h"
#include "quest/QuestGroups.h"
#include "quest/QuestHooks.h"
#include "quest/QuestRelations.h"
#include "quest/QuestSides.h"
#include "quest/QuestTeams.h"

ZMonster* CharacterByName(const std::string& name) {
  return name.empty() ? nullptr : QuestNeighbours().FindCharacterByName(name.c_str());
}

// The character list comes first, so a listed character wins over another actor of the same name
// in the level.
ZMonster* CharacterOrActor(const std::string& name) {
  if (name.empty()) return nullptr;
  if (ZMonster* a = QuestNeighbours().FindCharacterByName(name.c_str())) return a;
  return FindMonsterByName(name.c_str());
}

// Looks in the character list, then among the living actors, ignoring case. In the tutorial only
// the exact spelling "Main" gets that far; "main" already ends in null.
ZMonster* CharacterByFile(const std::string& file) {
  if (file.empty()) return nullptr;
  QuestHooks& h = QuestNeighbours();
  if (GameType() == GameKind::Tutorial && file != "Main") return nullptr;
  if (ZMonster* a = h.FindCharacterByFile(file.c_str())) return a;
  ZMonster* found = nullptr;
  senses::ForEachActor([&](ZMonster* a) {
    // The lambda cannot stop the walk, so the test of found keeps the first match from being
    // replaced by a later one.
    if (!found && !a->IsDead() && strcasecmp(a->m_Identity.ININame.c_str(), file.c_str()) == 0) found = a;
  });
  return found;
}

// Tests only that the actor exists, is not marked removed and that a level is loaded; no sector or
// player is compared.
bool IsInCurrentSectorWithPlayer(const ZMonster* actor) {
  return actor && !actor->m_Removed && QuestNeighbours().IsLevelLoaded();
}

// Converting a double outside int's range is undefined in C++, so the limits are applied first:
// 1e12 gives INT_MAX and 99.9 gives 99. NaN and both infinities give 0, not a limit.
int Saturated(double v) {
  if (!std::isfinite(v)) return 0;
  if (v >= double(INT_MAX)) return INT_MAX;
  if (v <= double(INT_MIN)) return INT_MIN;
  return int(v);
}

// For handlers that decide themselves whether a call is worth recording, such as SetHealthPercent.
// The hook's answer and the seed it may fill in are dropped.
void RecordCall(const UserFuncCall& c) {
  std::uint32_t seed = 0;
  QuestNeighbours().RecordScriptCall(c.idCode, c.argCount, SerialiseUserFuncArgs(c.argCount, c.args), &seed);
}

namespace {

// The actor and every member of the local player's side take the relation.
void RelationToLocalSide(ZMonster* actor, int relation) {
  GameSide* local = gMultiPlayer ? gMultiPlayer->LocalSide() : nullptr;
  if (!actor || !local) return;
  // All pairs are set before the single recompute, so its cost does not grow with each member's
  // change.
  for (ZMonster* m : senses::SideActors(local)) SetActorPairRelation(actor->GUMID, m->GUMID, relation);
  RecomputeRelations();
}

// 69, 70
void MakeHostile(const UserFuncCall& c) { RelationToLocalSide(CharacterOrActor(c.Str(0)), 1); }
void SetRelationToPlayer(const UserFuncCall& c) {
  const int r = c.Int(1);
  // Values outside 0 to 2 leave everything as it was. A value of 1 does the same as code 69.
  if (r < 0 || r > 2) return;
  RelationToLocalSide(CharacterOrActor(c.Str(0)), r);
}
// 71
void MakeGroupHostile(const UserFuncCall& c) {
  QuestGroup* g = FindQuestGroup(c.Int(0));
  if (!g) return;
  SetGroupSideRelation(g, kFirstQuestSideId, 1);
  RecomputeRelations();
}
// 72
void ActorGroupRelation(const UserFuncCall& c) {
  ZMonster* a = CharacterOrActor(c.Str(0));
  const int r = c.Int(2);
  if (a && r >= 0 && r <= 2) SetActorGroupRelation(a->GUMID, c.Int(1), r);
}
// 73
void CharacterRelation(const UserFuncCall& c) {
  QuestHooks& h = QuestNeighbours();
  const std::string a = c.Str(0), b = c.Str(1);
  // Both names must be in the character list; unlike codes 69 to 72, there is no fallback to the
  // level's actors. A false answer from SetActorPairRelation also skips the recompute.
  ZMonster* x = a.empty() ? nullptr : h.FindCharacterByName(a.c_str());
  ZMonster* y = b.empty() ? nullptr : h.FindCharacterByName(b.c_str());
  if (!x || !y || !SetActorPairRelation(x->GUMID, y->GUMID, c.Int(2))) return;
  RecomputeRelations();
}
// 74, 75, 103
void GetSideRelation(const UserFuncCall& c) { c.Return(GetQuestSideRelation(c.Int(0), c.Int(1))); }
void SetSideRelation(const UserFuncCall& c) {
  if (SetQuestSideRelation(c.Int(0), c.Int(1), c.Int(2))) RecomputeRelations();
}
// Stores the relation as 75 does but leaves the recompute to a later call, so a script can change
// several sides first.
void SetSideRelationQuiet(const UserFuncCall& c) { SetQuestSideRelation(c.Int(0), c.Int(1), c.Int(2)); }
// 76
void SetPlayerRelations(const UserFuncCall& c) {
  bool changed = false;
  // Arguments 0, 1 and 2 go to sides 1005, 1006 and 1007. The |= evaluates its right side each
  // time, so all three are set even after the first reports a change; || would stop early.
  for (int i = 0; i < 3; ++i) changed |= SetQuestSideRelation(kFirstQuestSideId, 1005 + i, c.Int(i));
  GameSide* first = gMultiPlayer ? gMultiPlayer->Side(0) : nullptr;
  if (changed && first && first->MemberCount() > 0) RecomputeRelations();
}
// 77
void MakeQuestSideHostile(const UserFuncCall& c) {
  const int side = c.Int(0);
  if (!IsQuestSideId(side)) return;
  // Goes through group members only, so an actor of that side in no quest group is not touched. A
  // member in several groups is simply set again.
  for (const auto& g : QuestGroups())
    for (int m : g->members)
      if (ZMonster* a = FindMonsterByGUMID(m, true); a && a->m_Identity.QuestSide == side)
        SetActorSideRelation(a, kFirstQuestSideId, 1);
  RecomputeRelations();
}
// 78
void DecayPercent(const UserFuncCall& c) {
  // Computes 100 * e^(-a/b) and cuts off the fraction: 10 and 10 give 36.78, returned as 36, and 0
  // and 5 give 100. With b = 0 the quotient is infinite or NaN, and Saturated or the exponential
  // turns the result into 0.
  c.Return(Saturated(100.0 * std::exp(-double(c.Int(0)) / double(c.Int(1)))));
}
// 79, 80
void GetTeamSize(const UserFuncCall& c) { c.Return(int(PlayerTeam().size())); }
void GetTeamMemberName(const UserFuncCall& c) {
  const int n = c.Int(0);
  const auto& team = PlayerTeam();
  // Scripts count from 1, so 1 reads team[0]; 0, negative numbers and numbers past the end give an
  // empty string.
  c.Return(n >= 1 && n <= int(team.size()) ? std::string_view(team[std::size_t(n - 1)]) : std::string_view());
}
// 84, 85, 87
void GetNpcTeamSize(const UserFuncCall& c) {
  const int t = FindOrAddTeam(c.Str(0));
  // A negative index means no team could be had, which counts as size 0. The check must come
  // before the conversion to size_t, where -1 would become a huge index.
  c.Return(t < 0 ? 0 : int(NamedTeams()[std::size_t(t)].members.size()));
}
void GetNpcTeamMemberName(const UserFuncCall& c) {
  const int t = FindOrAddTeam(c.Str(0)), n = c.Int(1);
  if (t < 0) return c.Return(std::string_view());
  const auto& m = NamedTeams()[std::size_t(t)].members;
  c.Return(n >= 1 && n <= int(m.size()) ? std::string_view(m[std::size_t(n - 1)]) : std::string_view());
}
void RemoveNpcTeamMember(const UserFuncCall& c) {
  const int t = FindOrAddTeam(c.Str(0));
  if (t < 0) return;
  // Removes every entry equal to the name, case included; a name that is not there changes
  // nothing.
  std::erase(NamedTeams()[std::size_t(t)].members, c.Str(1));
}
// 88
void SetQuestSide(const UserFuncCall& c) {
  if (ZMonster* a = CharacterOrActor(c.Str(0))) a->SetQuestSide(c.Int(1));
}
// 126
void GroupSideRelation(const UserFuncCall& c) {
  QuestGroup* g = FindQuestGroup(c.Int(0));
  const int side = c.Int(1), r = c.Int(2);
  // Accepts 0 to 3, one value more than codes 70 and 72 do.
  if (!g || !IsQuestSideId(side) || r < 0 || r > 3) return;
  SetGroupSideRelation(g, side, r);
  RecomputeRelations();
}
// 149: a line of the HUD's message log, shown in the console too.
void AddLogLine(const UserFuncCall& c) {
  const std::string text = c.Str(0);
  ConsolePrint(text.c_str(), 0xffffffff);
  QuestNeighbours().HudLogLine(text.c_str());
}

}  // namespace

void RegisterQuestIdCodes() {
  // The handlers that change relations, quest sides or teams are marked kRecorded; the ones that
  // only answer a question, 65 and the log line are not. A new entry needs the same choice.
  static constexpr IdCodeEntry kTable[] = {
      {65, IgnoreCall, kNotRecorded},
      {69, MakeHostile, kRecorded},
      {70, SetRelationToPlayer, kRecorded},
      {71, MakeGroupHostile, kRecorded},
      {72, ActorGroupRelation, kRecorded},
      {73, CharacterRelation, kRecorded},
      {74, GetSideRelation, kNotRecorded},
      {75, SetSideRelation, kRecorded},
      {76, SetPlayerRelations, kRecorded},
      {77, MakeQuestSideHostile, kRecorded},
      {78, DecayPercent, kNotRecorded},
      {79, GetTeamSize, kNotRecorded},
      {80, GetTeamMemberName, kNotRecorded},
      {84, GetNpcTeamSize, kNotRecorded},
      {85, GetNpcTeamMemberName, kNotRecorded},
      {87, RemoveNpcTeamMember, kRecorded},
      {88, SetQuestSide, kRecorded},
      {103, SetSideRelationQuiet, kRecorded},
      {126, GroupSideRelation, kRecorded},
      {149, AddLogLine, kNotRecorded},
  };
  RegisterIdCodes(kTable);
  // The other two tables are registered from here, so one call sets up all three.
  RegisterCharacterIdCodes();
  RegisterWorldIdCodes();
}
