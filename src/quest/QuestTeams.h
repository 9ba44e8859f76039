// Named NPC teams and the player's team as the scripts see it.
#pragma once
#include <string>
#include <vector>

inline constexpr int kMaxNamedTeams = 8;
inline constexpr int kMaxTeamMembers = 32;

struct NamedTeam {
  std::string name;
  std::vector<std::string> members;  // character names, at most 32
};

// The named teams in order of their first use (at most 8).
std::vector<NamedTeam>& NamedTeams();
// The index of the team with that name; a new name takes the next index.
// -1 (nothing changes) for a ninth name or an empty one.
int FindOrAddTeam(const std::string& name);
// The names of the player's team (at most 32).
std::vector<std::string>& PlayerTeam();
// The program is loaded / freed: the teams start empty.
void ResetQuestTeams();
void ClearQuestTeams();
