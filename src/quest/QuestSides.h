// Quest sides and relations: seven fixed quest sides (1001 "Player" to 1007
// "Contra") with a 7 x 7 relation matrix, each actor's attitudes towards the
// quest sides, and relations set between two particular actors. From these
// RecomputeRelations rebuilds the side table outside multiplayer games.
// Relation values: 0 allied, 1 hostile, 2 neutral; 3 "not set" in attitudes
// and pair lookups.
#pragma once
#include <cstdint>
#include <vector>

class TextReader;
class TextWriter;
class ZMonster;

inline constexpr int kFirstQuestSideId = 1001;
inline constexpr int kQuestSideCount = 7;
inline constexpr std::uint8_t kRelationNotSet = 3;

bool IsQuestSideId(int id);
// The side's name ("Player", ...); null for an id outside 1001..1007.
const char* QuestSideName(int id);
// The id of the side of that name (case-sensitive); 0 for none.
int FindQuestSideByName(const char* name);

// The matrix byte; 3 when either id is no quest side.
std::uint8_t GetQuestSideRelation(int a, int b);
// Sets both directions (0 on the diagonal). False (nothing changes) for an id
// outside 1001..1007 or a relation outside 0..2.
bool SetQuestSideRelation(int a, int b, int relation);
// 0 on the diagonal, 2 elsewhere (start-up, a new game, a network session ending).
void ResetQuestSides();

// Pair relations between two actors, by GUMID.
std::uint8_t GetPairRelation(int a, int b);
// False (nothing changes) for the same actor twice or a relation outside 0..2.
bool SetPairRelation(int a, int b, int relation);
void RemoveActorPairs(int gumid);
void ClearPairRelations();
int PairRelationCount();

// "Count" n, then n records "GUMID1" a "GUMID2" b "Att" r, newest first.
void SavePairRelations(TextWriter& w);
// Clears the list first; records are put at the head (the order reverses).
// False (logged) for a damaged section.
bool LoadPairRelations(TextReader& r);

// "GlobalSides", "GlobalRelations" and the 49 bytes row by row.
void SaveGlobalSides(TextWriter& w);
bool LoadGlobalSides(TextReader& r);
