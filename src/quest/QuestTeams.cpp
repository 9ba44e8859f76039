/*
 * Holds the script's teams in two file-level lists, which callers may edit directly through the
 * returned references.
 */
#include "quest/QuestTeams.h"

namespace {
std::vector<NamedTeam> g_teams;
std::vector<std::string> g_playerTeam;
}  // namespace

std::vector<NamedTeam>& NamedTeams() { return g_teams; }

int FindOrAddTeam(const std::string& name) {
  if (name.empty()) return -1;
  for (std::size_t i = 0; i < g_teams.size(); ++i)
    if (g_teams[i].name == name) return int(i);
  // Checked after the search, so a known name is still found when the table is full.
  if (int(g_teams.size()) >= kMaxNamedTeams) return -1;
  g_teams.push_back({name, {}});
  return int(g_teams.size()) - 1;
}

std::vector<std::string>& PlayerTeam() { return g_playerTeam; }

void ResetQuestTeams() { ClearQuestTeams(); }

void ClearQuestTeams() {
  g_teams.clear();
  g_playerTeam.clear();
}
