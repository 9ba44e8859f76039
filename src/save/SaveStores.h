// The save's two stores and the text scans they need: a save carries the
// blocks of the other visited sectors ("Saves\Temp.sav") behind the marker
// "OtherWorlds " and the records of the tracked characters away from the
// sector ("Saves\Actors.sav") behind "SavedMonsters ". Every scan reads the
// text as the reader does: quoted texts and comments are skipped, so a name
// or a message that holds a marker word cannot move a store.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kOtherWorldsMarker = "OtherWorlds ";
inline constexpr std::string_view kSavedMonstersMarker = "SavedMonsters ";
inline constexpr const char* kSectorStorePath = "Saves\\Temp.sav";
inline constexpr const char* kActorStorePath = "Saves\\Actors.sav";
// Record and block counts stop here (a damaged count cannot run away).
inline constexpr std::size_t kMaxStoreRecords = 65536;

// One bare token of the text: [begin, end).
struct SaveToken {
  std::size_t begin = 0, end = 0;
};
// The bare tokens of the text in order (quoted texts and comments left out),
// at most `limit`.
std::vector<SaveToken> BareSaveTokens(std::string_view text, std::size_t limit = std::size_t(-1));

// Where a marker word stands as a bare token from `from` on; a marker glued
// to the end of the token before it (the stores follow the last byte of what
// precedes them) counts. npos when absent.
std::size_t FindBareMarker(std::string_view text, std::string_view word, std::size_t from = 0);

struct SplitSave {
  std::string_view main;     // the sections, up to the first marker
  std::string_view sectors;  // after "OtherWorlds", its blank first
  std::string_view actors;   // after "SavedMonsters", its blank first
  bool hasSectors = false, hasActors = false;
};
// Splits a descrambled save at the first bare "OtherWorlds" and the first
// bare "SavedMonsters" after it.
SplitSave SplitSaveText(std::string_view text);
// The save's bytes before scrambling: the main part, then each store behind its marker.
std::string ComposeSaveText(std::string_view main, std::string_view sectors, std::string_view actors);

// A descrambled store (empty when missing or unreadable).
std::string ReadStore(std::string_view path);
// Writes a store scrambled as a whole through one temporary and rename;
// an empty text leaves an empty file.
bool WriteStore(std::string_view path, std::string_view text);
std::vector<std::uint8_t> ScrambledSaveBytes(std::string_view text);
std::string DescrambledSaveText(const std::vector<std::uint8_t>& bytes);

// The actor records of a store: "Monster", then "GUMID" and its number; each
// record runs to the next record's "Monster" or the end of the data.
struct StoreRecord {
  int gumid = 0;
  std::size_t begin = 0, end = 0;
};
std::vector<StoreRecord> StoreRecords(std::string_view text);
// The first record of the GUMID; false when none.
bool FindStoreRecord(std::string_view text, int gumid, StoreRecord& out);
// The text without every record of the GUMID; false when it held none.
bool CutStoreRecord(std::string& text, int gumid);

// Sector blocks of "Saves\Temp.sav": from the separator before "WorldName"
// to the end of "EndOfLevel", or to the next block when that is missing.
struct SectorBlock {
  std::string worldName;  // quoted after "WorldName"
  int sectorId = -1;      // after "SectorID" (-1 without)
  std::size_t begin = 0, end = 0;
};
std::vector<SectorBlock> SectorBlocks(std::string_view text);
// The block of the sector: both "WorldName" (the pack name and the index)
// and "SectorID" match.
bool FindSectorBlock(std::string_view text, std::string_view worldName, int sectorId, SectorBlock& out);
// Cuts that block; false when none matched.
bool CutSectorBlock(std::string& text, std::string_view worldName, int sectorId);
