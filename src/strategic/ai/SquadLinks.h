// Ties between a computer squad of the strategic map and the actors it
// brought into the loaded level: a death there costs the squad a
// mercenary, a fight there marks it attacked. The links belong to the level
// and go with it. Main thread only.
#pragma once
#include <memory>
#include <vector>

class TextReader;
class TextWriter;
class ZMonster;

struct SquadLink {
  int SideID = 0;  // 1..3
  int SquadID = 0;
  int QuestGroupID = -1;
  int SectorID = -1;
  bool CombatMode = false;
  std::vector<int> members;  // GUMIDs, newest first

  // The actor joins the link of (side, squad), made when there is none: a
  // new link shares the quest group of another link of that side in the
  // same sector, else gets a new group. The actor joins that group.
  static void Register(int sideId, int squadId, ZMonster* actor);
  // The actor left the level (lost: it died): its link forgets it, and the
  // strategic squad loses a mercenary when it died. The last one gone
  // ends the link; a squad fought to nothing raises its event.
  static void OnSquadDestroyed(ZMonster* actor, bool lost);
  // The first fight with the link's actors: the squad is marked attacked
  // and the quests hear of it, once per link.
  static void OnCombatStarted(SquadLink& link);
};

// A script's call: the linked actors of that quest side in the loaded
// sector (the dead too) turn hostile to every actor of the player's side.
void MakeSquadMembersHostile(int questSide);

// Every link: "SideID", "SquadID", "QuestGroupID", "SectorID", "CombatMode"
// and a "GUMID" per actor (the level section of a save).
void SaveSquadLinks(TextWriter& w);
// The list is emptied, then read while "SideID" follows. A record with a
// side outside 1..3 or cut short is refused whole; false (logged) when one
// was: the reader then stands somewhere inside it.
bool LoadSquadLinks(TextReader& r);

// Newest first.
std::vector<std::unique_ptr<SquadLink>>& SquadLinks();
SquadLink* FindSquadLink(int sideId, int squadId);
SquadLink* FindSquadLinkByActor(const ZMonster* actor);
// The quest group of the first link of that squad id, whatever its side
// (scripts know a squad by the id they were given); -1 when none.
int SquadQuestGroup(int squadId);
void RemoveSquadLink(SquadLink* link);
void FreeSquadLinks();
