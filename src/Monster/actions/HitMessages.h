// The HUD log's lines of a hit: a hit that did nothing, legs crippled, a
// victim collapsed. Worded by the local strings, by how the local side
// sees the victim; a neutral stranger's fate is not reported.
#pragma once
#include <string>

class ZMonster;

enum class HitNews { kNoDamage, kLegs, kCollapsed };

// The line and its colour; false when nothing is reported.
bool HitNewsText(HitNews news, const ZMonster& victim, const ZMonster* attacker, int part, std::string* text,
                 unsigned* argb);
// Posts the line to the HUD log.
void PostHitNews(HitNews news, const ZMonster& victim, const ZMonster* attacker, int part);
