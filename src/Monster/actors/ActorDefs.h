// Actors from data: one actor per definition file under "ActorsINI\", groups
// of actors inside scenario and quest data handed to the tactical AI, and the
// placement of groups in a sector (around a point, along a line out of the
// enemy's sight, at a sector entry).
#pragma once
#include <cstddef>
#include <vector>

#include "core/MathTypes.h"

class TextReader;
class ZMonster;

// Whether a name from data, saves or peers may become part of a game path:
// not empty, no "..", no root or drive, no control byte. A refusal is logged
// with `what`.
bool IsSafeDataName(const char* name, const char* what);

// Behaviour and AI-level names of the definitions.
void RegisterBehaviourKeywords(TextReader& r);

// One actor definition from the reader. The actor joins the side (none for
// 64). Null when the definition names no usable model.
ZMonster* LoadActorDef(TextReader& r, int sideIndex, bool deferModel, int id);
// "ActorsINI\" + name + ".ini", read whole and descrambled; the actor keeps
// the name as its ININame. Null when the file is missing or refused.
ZMonster* LoadActorDefFile(const char* name, int sideIndex, bool deferModel, int id);

// The most actors one group may hold.
constexpr int kMaxGroupActors = 256;
// Reads a group, places it (skirmish), hands it to the tactical AI. The
// actors made, in file order.
std::vector<ZMonster*> LoadActorGroup(int sideIndex, TextReader& r, void* questGroup);

void PlaceGroupAround(const std::vector<ZMonster*>& actors, const Vec3& centre, float inner, float outer);
// False when no pair of marks qualified (nobody was placed).
bool PlaceGroupOnLine(const std::vector<ZMonster*>& actors, bool awayFromEnemy);
void PlaceGroupAtSectorEntry(const std::vector<ZMonster*>& actors, bool secondKind);
