// Relations between actors in a campaign sector, and the side table rebuilt
// from them: pair relations first, then the two actors' attitudes towards
// each other's quest side, then the quest sides' matrix.
#pragma once
#include <cstdint>

class ZMonster;
struct QuestGroup;

// The relation of a towards b (0 allied, 1 hostile, 2 neutral). Differing set
// attitudes are reconciled on the way.
std::uint8_t Relation(ZMonster* a, ZMonster* b);
// The actor's attitude towards a quest side: 1 turns a scripted actor into a
// computer-controlled one; 2 towards its own quest side is kept as 0. False
// (nothing changes) outside 1001..1007 or for a relation outside 0..3.
bool SetActorSideRelation(ZMonster* actor, int questSide, int relation);
// Both actors by GUMID; 1 turns scripted actors into computer-controlled ones.
bool SetActorPairRelation(int a, int b, int relation);

// Rebuilds the side table from the quest layers (not in multiplayer, nor
// before the strategic AI manager exists).
void RecomputeRelations();
// An attack: the events the scripts hear and the hostility it brings.
void OnAttackQuestHook(ZMonster* victim, ZMonster* attacker);

// Group forms; a group that does not exist changes nothing.
void SetGroupSideRelation(QuestGroup* group, int questSide, int relation);
void SetActorGroupRelation(int gumid, int groupId, int relation);
void SetGroupRelation(int groupA, int groupB, int relation);
