// Quest groups: numbered groups of actors (by GUMID) that scripts create,
// fill and set at odds with each other. An actor may be in several groups, a
// tracked character (one of the campaign's character list) in one at most.
// When a group loses its last member it is deleted and "Quest group killed N"
// is raised, unless its state is 8.
#pragma once
#include <memory>
#include <vector>

class TextReader;
class TextWriter;

struct QuestGroup {
  static constexpr int kSilentState = 8;
  int id = -1;
  std::vector<int> members;  // GUMIDs, newest first
  int CurrentState = -1;

  void AddMember(int gumid);
  bool RemoveMember(int gumid);
  bool HasMember(int gumid) const;
};

// A new group with the next id, no members and state -1, first in the list.
QuestGroup* NewQuestGroup();
void RemoveQuestGroup(QuestGroup* group);
QuestGroup* FindQuestGroup(int id);
// The first group in list order that holds the actor, or null.
QuestGroup* FindGroupOfActor(int gumid);
void FreeQuestGroups();
// The groups, newest first.
const std::vector<std::unique_ptr<QuestGroup>>& QuestGroups();

// An actor left its squads (died or left the sector): it leaves every group;
// groups left empty go, and the last of them not in state 8 raises its event.
void OnActorRemovedFromQuestGroups(int gumid);

// "QuestGroups", "Count", the groups, "NextQGUID".
void SaveQuestGroups(TextWriter& w);
// False (logged) for a damaged section; the groups read so far stay.
bool LoadQuestGroups(TextReader& r);
