// The campaign's characters outside the loaded level: the global character
// list holds one entry per mercenary and quest character, whether or not the
// sector it stands in is loaded, with the sector, what it left behind in the
// sectors it left and its travel orders; the dead are remembered in the dead
// list. Main thread only.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/MathTypes.h"
#include "strategic/StrategicWorld.h"

class SectorZone;
class TextReader;
class TextWriter;
class ZMonster;

// What a character left in a sector it walked out of while the player was
// elsewhere: the sector, its AI group and its side.
struct SectorData {
  int sector = -1, group = -1, side = -1;
};

class CharacterEntry {
 public:
  CharacterEntry(ZMonster* actor, bool owned);
  CharacterEntry(int gumid, int sector, ZMonster* actor, bool owned);
  ~CharacterEntry();
  CharacterEntry(const CharacterEntry&) = delete;
  CharacterEntry& operator=(const CharacterEntry&) = delete;

  int GUMID = -1;
  ZMonster* actor = nullptr;
  int sector = -1;
  std::vector<SectorData> sectorRecords;  // newest first
  bool owned = false;                     // the entry deletes its actor
  std::vector<SectorTask> orders;         // travel orders, oldest first
  bool selected = false;                  // travels with its squad
  bool leftLevel = false;                 // walked out of the level

  // The zone it enters its sector through (a sector's exit zone, or one made
  // from an attack or defend place, then owned here).
  SectorZone* EntryZone() const { return zone_; }
  void SetOwnedEntryZone(std::unique_ptr<SectorZone> zone);

  // Into a sector: in the player's sector the actor enters the level at the
  // zone; elsewhere the zone is kept for later.
  void SetSector(int sector, SectorZone* zone);
  // Out of its sector (the quests hear of it); in the player's sector the
  // actor leaves the level, with save its record stored.
  void LeaveSector(bool save);
  bool CanTravel() const;
  void SetSelected(bool flag);
  void AddTask(int type, int data) { orders.push_back({type, data}); }

 private:
  SectorZone* zone_ = nullptr;
  std::unique_ptr<SectorZone> ownedZone_;
};

// The list, newest first.
std::vector<std::unique_ptr<CharacterEntry>>& GMList();
CharacterEntry* FindCharacterByGUMID(int gumid);
CharacterEntry* FindCharacterByName(const char* name);
CharacterEntry* FindCharacterByActor(const ZMonster* actor);
// A new owned entry at the head of the list.
CharacterEntry* AddCharacter(ZMonster* actor, bool owned, int sector);
// "ActorsINI\" + name + ".ini" read into a new owned entry (its "Sector"
// names where it stands); null when the name is unsafe.
CharacterEntry* LoadCharacterFromIni(const char* name);
// Unlinks and frees the entry of the actor's GUMID.
void RemoveCharacterEntry(int gumid);
// Frees the whole list (owned entries delete their actors).
void FreeGMList();
// What a game leaves of the strategic map when it ends or a new one starts:
// the characters and the dead.
void ClearStrategicState();
// Whether the player is in the sector (the loaded level's).
bool IsPlayerInSector(int sector);

// A character that died: who it was and where.
struct DeadMonsterRecord {
  int GUMID = -1;
  std::string Name, ININame, FaceMapName;
  int SectorID = -1;
  explicit DeadMonsterRecord(const ZMonster& actor);
  DeadMonsterRecord() = default;
  void Save(TextWriter& w) const;
  // False for a damaged record.
  bool Load(TextReader& r);
  void SetName(const char* text) { Name = text ? text : ""; }
};
// Newest first.
std::vector<DeadMonsterRecord>& DeadMonsterList();
void AddDeadMonsterRecord(const ZMonster& actor);
const DeadMonsterRecord* FindDeadRecordByFile(const char* iniName);
void FreeDeadMonsterList();
