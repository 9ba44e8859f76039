// The developer's commands of network sessions: host, join, state.
#pragma once
#include <string>
#include <vector>

class Console;

void RegisterNetDevCommands(Console& console);

// What every machine of a match must agree on, a line each: the sides
// (player, role, members), every actor (place to 0.05 m, health, stamina,
// pose, what it carries), the ground objects and the match's timers (whole
// seconds). dev_digest match prints their hash.
std::vector<std::string> MatchDigestLines();
