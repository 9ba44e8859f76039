#include "quest/NpcTeams.h"

#include <algorithm>
#include <cstring>

#include "Monster/actors/ActorDefs.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SightTable.h"
#include "MultiPlayer/Manager.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "quest/QuestEvents.h"
#include "quest/QuestGroups.h"
#include "quest/QuestHooks.h"
#include "quest/QuestRelations.h"
#include "quest/QuestSides.h"
#include "quest/QuestTeams.h"

namespace {

constexpr int kQuestSides = 7;

// Reads the file's actors onto a new side in the group; false when nothing
// could be read (logged).
// What ReadTeamFile leaves in `side` when the side table is full.
constexpr int kNoSideFree = -2;

bool ReadTeamFile(const std::string& file, QuestGroup* group, std::vector<ZMonster*>& actors, int& side) {
  if (!IsSafeDataName(file.c_str(), "NPC team")) return false;
  TextReader r;
  const std::string path = "ActorsINI\\" + file;
  if (!r.Open(path, true)) {
    LogMessage(4, "NPC team: %s could not be read", path.c_str());
    return false;
  }
  side = gMultiPlayer ? gMultiPlayer->AddSide(true) : -1;
  if (side < 0) {
    LogMessage(4, "NPC team: no side is free for %s", path.c_str());
    side = kNoSideFree;
    return false;
  }
  actors = LoadActorGroup(side, r, group);
  return true;
}

// A team's draws (side names, nicknames, kit and wear, its group's first
// plan) come from a stream of its own, keyed by its file and group: a team
// placed at start-up does not move what the level's scenes draw afterwards.
std::uint32_t TeamSeed(const std::string& file, int groupId) {
  return KeyedSeed(KeyedSeed(RandomState(), file.c_str()), std::uint32_t(groupId));
}

}  // namespace

void ShowNewActors(const std::vector<ZMonster*>& actors) {
  for (ZMonster* a : actors) {
    a->SetVisible(true);
    a->ForcePose(a->CurrentPose, a->m_CurWalkType);
    a->StandIdle();
  }
  if (!actors.empty()) BuildSightTable();
}

int CreateNpcTeam(const std::string& file, int questSide, int relationToPlayer, int sideType) {
  QuestHooks& h = QuestNeighbours();
  if (!h.StrategicAIManagerExists()) return -1;
  if (!file.empty() && !IsSafeDataName(file.c_str(), "NPC team")) return -1;
  QuestGroup* group = NewQuestGroup();
  const int id = group->id;
  if (file.empty()) return id;
  SeededRandomScope own(TeamSeed(file, id));
  std::vector<ZMonster*> actors;
  int side = -1;
  if (!ReadTeamFile(file, group, actors, side)) {
    // A team without a side of its own cannot be: the group goes and the script hears -1.
    if (side != kNoSideFree) return id;
    RemoveQuestGroup(group);
    return -1;
  }
  for (ZMonster* a : actors) {
    a->SetQuestSide(questSide);
    SetActorSideRelation(a, kFirstQuestSideId, relationToPlayer);
    a->m_Identity.SideType = a->m_Identity.InitialSideType = sideType;
  }
  ShowNewActors(actors);
  RecomputeRelations();
  return id;
}

int AddToNpcTeam(const std::string& file, int groupId) {
  QuestGroup* group = FindQuestGroup(groupId);
  ZMonster* model = nullptr;
  if (group)
    for (int m : group->members)
      if ((model = FindMonsterByGUMID(m, false))) break;
  if (!model) {
    LogMessage(4, "NPC team: group %d has no member to copy; %s not read", groupId, file.c_str());
    return -1;
  }
  // The model's values, before the reading may add to the group.
  const int questSide = model->m_Identity.QuestSide, sideType = model->m_Identity.SideType,
            initialType = model->m_Identity.InitialSideType;
  std::uint8_t attitudes[kQuestSides];
  for (int i = 0; i < kQuestSides; ++i) attitudes[i] = model->GetAttitude(kFirstQuestSideId + i);
  SeededRandomScope own(TeamSeed(file, groupId));
  std::vector<ZMonster*> actors;
  int side = -1;
  if (!ReadTeamFile(file, group, actors, side)) return groupId;
  for (ZMonster* a : actors) {
    a->SetQuestSide(questSide);
    std::copy(attitudes, attitudes + kQuestSides, a->m_Identity.Attitudes.begin());
    a->m_Identity.SideType = sideType;
    a->m_Identity.InitialSideType = initialType;
  }
  ShowNewActors(actors);
  RecomputeRelations();
  return groupId;
}

int GuardCount(int places, int percent) {
  if (places <= 0) return 0;
  const long n = long(places) * long(std::clamp(percent, 0, 100)) / 100;
  return int(std::clamp<long>(n, 1, places));
}

int CreateGuardTeam(int questSide, int percent) {
  QuestHooks& h = QuestNeighbours();
  if (!h.StrategicAIManagerExists()) return -1;
  QuestGroup* group = NewQuestGroup();
  // The sectors' guard places come with the strategic map; the posting asks it.
  const int posted = h.PostGuards(group->id, questSide, GuardCount(h.GuardPlaceCount(), percent));
  if (posted > 0) RecomputeRelations();
  return group->id;
}

void RemoveQuestCharacter(const char* name) {
  if (!name || !*name) return;
  std::vector<std::string>& team = PlayerTeam();
  const auto it = std::find(team.begin(), team.end(), std::string(name));
  if (it == team.end()) return;
  team.erase(it);
  QuestHooks& h = QuestNeighbours();
  ZMonster* a = h.FindCharacterByName(name);
  if (!a || a->BodyInfo.HP <= 0) return;
  h.RemoveFromStratSquads(a);
  RaiseQuestEventWithSuffix("GetQuestSide ", name);
  h.Dismiss(a);
}

void JoinQuestCharacter(const char* name) {
  if (!name || !*name) return;
  std::vector<std::string>& team = PlayerTeam();
  if (std::find(team.begin(), team.end(), std::string(name)) != team.end()) return;
  if (int(team.size()) >= kMaxTeamMembers) {
    LogMessage(4, "Player's team is full: %s does not join", name);
    return;
  }
  QuestHooks& h = QuestNeighbours();
  ZMonster* a = h.FindCharacterByName(name);
  if (!a) return;
  team.emplace_back(name);
  h.JoinPlayer(a);
}
