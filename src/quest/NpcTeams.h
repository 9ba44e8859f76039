// Teams of non-player characters that the scripts bring into the sector:
// each is a quest group on a side of its own, whose quest side and attitudes
// decide how it stands to everyone (the relations are recomputed after each
// change). Characters joining and leaving the player's team go through here.
#pragma once
#include <string>
#include <vector>

class ZMonster;

// The actors of the actor file (under "ActorsINI\") as a new team on a new
// side, each with the quest side, the relation towards the player's quest
// side (1001) and the side type. Returns the quest group's id: an empty
// group for an empty file name; -1 without the strategic AI manager, for a
// file name that is no safe data name or when no side is free.
int CreateNpcTeam(const std::string& file, int questSide, int relationToPlayer, int sideType);
// The actors of the file on a new side in the existing group, taking its
// first member's quest side, attitudes and side types. -1 when the group is
// unknown or has no living member to copy (nothing is read then).
int AddToNpcTeam(const std::string& file, int groupId);
// Guards of the quest side at `percent` of the current sector's guard places
// (at least one; none without places). Until the strategic map brings guard
// places, a sector has none: the empty group's id, or -1 without the manager.
int CreateGuardTeam(int questSide, int percent);
// How many of `places` guard places `percent` fills: at least 1 (0 without places), at most all.
int GuardCount(int places, int percent);

// A member of the player's team by name leaves it; a living one is
// dismissed ("GetQuestSide NAME" raised). Every dying actor's name comes here.
void RemoveQuestCharacter(const char* name);
// A character by name joins the player's team (once).
void JoinQuestCharacter(const char* name);
// The actors created for teams, placed and shown as the level's own are.
void ShowNewActors(const std::vector<ZMonster*>& actors);
