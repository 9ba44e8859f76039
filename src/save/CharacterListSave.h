// What a save holds of the campaign's characters: "AllMonsters" with one
// "GMList" entry per character entry (its sector, travel orders and what it
// left in the sectors it walked out of) and "AllDeadMonsters" with one
// "DeadMonsterList" record per dead character. The actors themselves go to
// the level section or the actor store.
#pragma once
#include <memory>
#include <vector>

#include "strategic/CharacterList.h"

class TextReader;
class TextWriter;

using CharacterEntries = std::vector<std::unique_ptr<CharacterEntry>>;

// Entries and records read stop here (a damaged count cannot run away).
inline constexpr int kMaxSavedCharacters = 65536;
inline constexpr int kMaxSectorRecords = 4096;

// One entry after its "GMList": "Id", the sector, the left-the-level flag,
// the actor's GUMID, the travel orders, then one "SectorData" (sector, quest
// group, side index) per sector record, newest first.
void SaveSectorData(TextWriter& w, const CharacterEntry& entry);
// Reads one entry after its "GMList" (the actor's GUMID is dropped: the
// actor is made from its record later); each "SectorData" goes in front of
// those read before it. False (logged) for a damaged entry.
bool LoadSectorData(TextReader& r, CharacterEntry& entry);

// "AllMonsters" and the entries of the list in list order.
void SaveCharacterList(TextWriter& w, const CharacterEntries& list);
// After "AllMonsters": each "GMList" entry in front of those read before
// it. A damaged entry is refused whole (logged) and ends the section.
void LoadCharacterList(TextReader& r, CharacterEntries& list);

// "AllDeadMonsters" and the records of the list.
void SaveDeadCharacters(TextWriter& w, const std::vector<DeadMonsterRecord>& dead);
// After "AllDeadMonsters": each record in front of those read before it.
void LoadDeadCharacters(TextReader& r, std::vector<DeadMonsterRecord>& dead);
