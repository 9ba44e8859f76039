// What two machines of a network match must agree on, in words: the sides,
// every actor (place, health, pose, hands and pockets), the ground objects
// and the match timers. Places to 5 cm, timers to the second; a reader that
// compares two machines' lines allows that much between numbers.
#pragma once
#include <string>
#include <vector>

std::vector<std::string> MatchDigestLines();
// The lines' hash, as dev_digest prints it ("match 1a2b3c4d of N lines").
std::string MatchDigestSummary(const std::vector<std::string>& lines);
