// What ties a sector's level picture to its world: where each level lies on
// its picture ("INI\SectorMapParams") and the pictures and spots of named key
// places ("INI\KeyPlaceBitmaps"). Both are read once at start-up and drawn
// by the map screen's sector view. Main thread only.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "core/MathTypes.h"

class TextReader;
class ZMonster;

inline constexpr const char* kSectorMapParamsPath = "INI\\SectorMapParams";
inline constexpr const char* kKeyPlaceBitmapsPath = "INI\\KeyPlaceBitmaps";

struct SectorMapEntry {
  float centreX = 0, centreY = 0;  // world units
  float sizeX = 0, sizeY = 0;      // world units, above 0
  int sector = -1;
};

namespace SectorMapParams {
// Reads the file (scrambled, whole); entries of no sector are dropped, logged.
bool Load(std::string_view path = kSectorMapParamsPath);
// Entries up to "END" (consumed); the newest comes first.
bool Read(TextReader& r);
void Free();
const std::vector<SectorMapEntry>& Entries();
// The current entry becomes that sector's, else that of the first sector on
// the same level (none when neither has one).
void SelectSector(int sector);
const SectorMapEntry* Current();
// The fraction of the level picture a world point falls on (x mirrored);
// without a current entry the level is taken as a square of half extent h.
Point2 WorldToMap(const Vec3& p, float halfExtent);
}  // namespace SectorMapParams

struct KeyPlaceBitmap {
  std::string picture;  // "BMP\HUD\LEVELPICS\..." name of the sign
  float x = 0, y = 0;   // in the level picture's own units
};

namespace KeyPlaceBitmaps {
bool Load(std::string_view path = kKeyPlaceBitmapsPath);
// Entries until the next token is "END"; a later name shadows an earlier one.
bool Read(TextReader& r);
const KeyPlaceBitmap* Find(const char* name);
void Free();
}  // namespace KeyPlaceBitmaps

// Marks the actor as one the sector view shows though the player does not
// see it (the quest user function's form).
void MarkNpcWithSide(ZMonster* actor, bool value);
// A save's optional "NPCWithSideListNode" block: the quoted names up to
// "END_NPCWithSideListNode" (an empty name ends it too; at most 4096 names).
// Nothing is read when the block is not next.
std::vector<std::string> ReadNpcWithSideList(TextReader& r);
// Each named character of the character list is marked; unknown names
// change nothing. Run once the loaded characters have their actors.
void MarkNpcsWithSide(const std::vector<std::string>& names);
