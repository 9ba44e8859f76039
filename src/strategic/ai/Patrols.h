// Computer squads of the strategic map as patrols of the loaded level: the
// soldier kinds of a squad's mercenaries, their actors made from the kind's
// patrol inventory file and the side's actor file, a face from the patrol
// portraits, squad links, placement and the hand-over to the tactical AI as
// one group. Main thread only.
#pragma once
#include <functional>
#include <string>
#include <vector>

class AISide;
class SectorZone;
class TextReader;
class ZMonster;

enum PatrolKind : int { pkFighter = 0, pkSniper = 1, pkGrenadier = 2, pkMedic = 3, pkCommander = 4 };
inline constexpr int kPatrolKinds = 5;

struct PatrolMember {
  int portrait = -1;
  std::string name;
  int kind = pkFighter;
};

struct PatrolDescription {
  int level = 2;  // 0..2; squads come in at 2
  std::vector<PatrolMember> members;
};

// The most computer mercenaries the loaded level takes in at once, and
// the most a script brings in for one side.
inline constexpr int kMaxPatrolMercs = 30;
inline constexpr int kMaxSidePatrolMercs = 20;

// The kinds of `count` soldiers: a commander first from 7, a medic second
// from 8, then snipers and grenadiers as the drawn quality allows, the rest
// fighters. `draw` gives floats in [0, 1).
PatrolDescription ComposePatrol(int count, int level, const std::function<float()>& draw);

// "ActorsINI\PATROLSINI\patrol_*inv.ini" of a kind.
const char* PatrolInventoryFile(int kind);
// The pairs between "StartActorNames" and "EndActorNames": the actor file
// of the first pair of that quest side; without one, the file's first pair
// (logged). The reader stands after "EndActorNames". "" when the file has
// no pairs.
std::string ReadPatrolActorFile(TextReader& r, int questSide);

// The patrol's actors in the loaded level, linked to the squad (squadId -1:
// no links), placed around the zone's centre or over the sector's entry
// areas, handed to the tactical AI. The actors made.
std::vector<ZMonster*> PatrolGenerator(PatrolDescription& d, int sideId, int squadId, const SectorZone* zone,
                                       bool ambush, int groupKind, AISide* side);

// A script's call: the side's squads in the loaded sector come in while
// their total stays within 20; the others are destroyed. Squads already in
// the level stay as they are.
void BringInSidePatrols(int questSide);
// The actor leaves the level (out of the sides and the dead) and is deleted.
void DeleteLevelActor(ZMonster* actor);

// The computer squads standing in the loaded sector come in while the level
// holds at most 30 of them; squads already in have their dead taken off.
// With force, squads that left the sector leave the level.
void BringInPatrols(bool force, bool ambush);
