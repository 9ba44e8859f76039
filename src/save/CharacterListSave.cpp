/*
 * Writes and reads the campaign's living and dead characters as keyword-led sections without
 * counts: each list loop runs for as long as its entry keyword follows. Loading builds every entry
 * in a local object and adds it to the list once it has passed its checks, so damage ends a
 * section but keeps what was read before it. LoadCharacterList relies on LoadSectorData to have
 * consumed an entry whole, which leaves the reader at the next keyword.
 */
#include "save/CharacterListSave.h"

#include "core/Log.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "strategic/StrategicWorld.h"

namespace {

// Accepts -1 as well as the slots 0 to kSectorSlots - 1. An entry may carry -1, but a sector
// record may not, hence the extra test in LoadSectorData.
bool IsSavedSectorIndex(int sector) { return sector >= -1 && sector < kSectorSlots; }
// A side index in a record: one of the side table or none.
bool IsSavedSideIndex(int side) { return side >= 0 && side <= 64; }

}  // namespace

void SaveSectorData(TextWriter& w, const CharacterEntry& e) {
  w.WriteKey("Id");
  w.WriteInt(e.GUMID);
  w.WriteInt(e.sector);
  w.WriteByte(e.leftLevel ? 1 : 0);
  w.WriteInt(e.GUMID);
  WriteTasks(w, e.orders);
  for (const SectorData& d : e.sectorRecords) {
    w.WriteKey("SectorData");
    w.WriteInt(d.sector);
    w.WriteInt(d.group);
    w.WriteInt(d.side);
  }
}

bool LoadSectorData(TextReader& r, CharacterEntry& e) {
  if (!r.IsKeyword("Id", true)) {
    LogMessage(5, "Saved character: \"Id\" expected, \"%s\" found", r.PeekToken().c_str());
    return false;
  }
  // A number the data ends before counts as damage.
  bool cut = false;
  // Once the end is met, cut stays set and each later call gives 0 without reading, so one check
  // after several numbers is enough.
  auto number = [&r, &cut]() {
    cut |= r.AtEnd();
    return cut ? 0 : r.ReadInt();
  };
  e.GUMID = number();
  e.sector = number();
  e.leftLevel = number() != 0;
  number();
  if (cut) {
    LogMessage(5, "Saved character: the entry is cut short");
    return false;
  }
  ReadTasks(r, e.orders);
  int records = 0;
  while (r.IsKeyword("SectorData", true)) {
    SectorData d;
    d.sector = number();
    d.group = number();
    d.side = number();
    // The count rises only for records read intact; one past kMaxSectorRecords refuses the whole
    // entry, not just the surplus.
    if (cut || r.Failed() || ++records > kMaxSectorRecords || !IsSavedSectorIndex(d.sector) || d.sector < 0 ||
        !IsSavedSideIndex(d.side)) {
      LogMessage(5, "Saved character %d: a damaged sector record", e.GUMID);
      return false;
    }
    e.sectorRecords.insert(e.sectorRecords.begin(), d);
  }
  // This also catches a reader that failed inside ReadTasks, which returns nothing that is checked
  // here.
  if (r.Failed() || e.GUMID < 0 || !IsSavedSectorIndex(e.sector)) {
    LogMessage(5, "Saved character %d: a damaged entry (sector %d)", e.GUMID, e.sector);
    return false;
  }
  return true;
}

void SaveCharacterList(TextWriter& w, const CharacterEntries& list) {
  w.WriteKey("AllMonsters");
  for (const auto& e : list) {
    w.WriteKey("GMList");
    SaveSectorData(w, *e);
  }
}

void LoadCharacterList(TextReader& r, CharacterEntries& list) {
  int n = 0;
  while (r.IsKeyword("GMList", true)) {
    auto e = std::make_unique<CharacterEntry>(-1, -1, nullptr, false);
    if (!LoadSectorData(r, *e)) return;
    // Counted before the duplicate test, so dropped duplicates use up the limit too.
    if (++n > kMaxSavedCharacters) {
      LogMessage(5, "Saved characters: more than %d, the rest is not read", kMaxSavedCharacters);
      return;
    }
    // One entry per character: a second of the same GUMID is dropped.
    bool twice = false;
    for (const auto& old : list) twice |= old->GUMID == e->GUMID;
    if (twice) {
      LogMessage(5, "Saved characters: GUMID %d listed twice, the second dropped", e->GUMID);
      continue;
    }
    list.insert(list.begin(), std::move(e));
  }
}

void SaveDeadCharacters(TextWriter& w, const std::vector<DeadMonsterRecord>& dead) {
  w.WriteKey("AllDeadMonsters");
  for (const DeadMonsterRecord& d : dead) {
    w.WriteKey("DeadMonsterList");
    d.Save(w);
  }
}

void LoadDeadCharacters(TextReader& r, std::vector<DeadMonsterRecord>& dead) {
  int n = 0;
  while (r.IsKeyword("DeadMonsterList", true)) {
    DeadMonsterRecord d;
    if (!d.Load(r)) {
      LogMessage(5, "Saved dead characters: a damaged record ends the list");
      return;
    }
    // The record over the limit has already been read but is not added; the earlier ones stay in
    // the list.
    if (++n > kMaxSavedCharacters) {
      LogMessage(5, "Saved dead characters: more than %d, the rest is not read", kMaxSavedCharacters);
      return;
    }
    dead.insert(dead.begin(), std::move(d));
  }
}
