/*
 * Writes a list of characters and a list of the dead as text and reads them back. Loading inserts
 * at the front, so a single round trip reverses a list, and the expected orders follow from that.
 * An entry restores its numbers, orders and sector records, while its actor pointer stays null.
 * Damaged texts show where reading gives up and what it keeps.
 */
#include "save/CharacterListSave.h"

#include <gtest/gtest.h>

#include <string>

#include "core/TextReader.h"
#include "core/TextWriter.h"

namespace {

std::string WrittenList(const CharacterEntries& list) {
  std::string text;
  TextWriter w(&text);
  SaveCharacterList(w, list);
  w.Close();
  return text;
}

CharacterEntries ReadList(const std::string& text) {
  CharacterEntries list;
  TextReader r(text.data(), text.size(), false);
  // The keyword is taken here because LoadCharacterList starts right after it. EXPECT is used
  // since an ASSERT cannot stand in a function that returns a value.
  EXPECT_TRUE(r.IsKeyword("AllMonsters", true));
  LoadCharacterList(r, list);
  return list;
}

std::unique_ptr<CharacterEntry> Entry(int gumid, int sector, bool left, std::vector<SectorTask> orders,
                                      std::vector<SectorData> records) {
  auto e = std::make_unique<CharacterEntry>(gumid, sector, nullptr, false);
  e->leftLevel = left;
  e->orders = std::move(orders);
  e->sectorRecords = std::move(records);
  return e;
}

// A load puts each entry and each sector record in front of those read
// before it: one round trip reverses both, two give the list back.
TEST(CharacterListSave, RoundTripsReverseEntriesAndRecords) {
  CharacterEntries list;
  list.push_back(Entry(12, 3, true, {{2, 40}, {4, 0}}, {{5, 1, 2}, {7, -1, 0}}));
  list.push_back(Entry(40, -1, false, {}, {}));
  list.push_back(Entry(7, 0, false, {{7, 9}}, {{3, 4, 64}}));
  // Entries 12, 40, 7 come back as 7, 40, 12, and the sector records 5, 7 of entry 12 as 7, 5. Its
  // orders are not reversed: type 2 stays before type 4.
  const std::string first = WrittenList(list);

  const CharacterEntries once = ReadList(first);
  ASSERT_EQ(once.size(), 3u);
  EXPECT_EQ(once[0]->GUMID, 7);
  EXPECT_EQ(once[2]->GUMID, 12);
  const CharacterEntry& e = *once[2];
  EXPECT_EQ(e.sector, 3);
  EXPECT_TRUE(e.leftLevel);
  EXPECT_EQ(e.actor, nullptr) << "the actor comes from its record, not from the list";
  ASSERT_EQ(e.orders.size(), 2u);
  EXPECT_EQ(e.orders[0].type, 2);
  EXPECT_EQ(e.orders[0].data, 40);
  EXPECT_EQ(e.orders[1].type, 4);
  ASSERT_EQ(e.sectorRecords.size(), 2u);
  EXPECT_EQ(e.sectorRecords[0].sector, 7);
  EXPECT_EQ(e.sectorRecords[1].sector, 5);
  EXPECT_EQ(e.sectorRecords[1].group, 1);
  EXPECT_EQ(e.sectorRecords[1].side, 2);

  const CharacterEntries twice = ReadList(WrittenList(once));
  EXPECT_EQ(WrittenList(twice), first);
}

struct DamagedCase {
  const char* name;
  const char* text;
  std::vector<int> kept;  // GUMIDs read, in list order
};

// A damaged entry is refused whole and ends the section; what was read
// whole before it stays.
TEST(CharacterListSave, DamagedEntriesAreRefusedWhole) {
  // In the sound case 4 is read first and 5 goes in front of it, with sector -1 accepted as none.
  // Sector 100 refuses entry 5 and keeps 4. A repeated GUMID is not treated like damage: one 4 is
  // kept and reading goes on to 8, which gives 8, 4.
  const DamagedCase cases[] = {
      {"sound", "AllMonsters GMList Id 4 2 0 4 GMList Id 5 -1 1 5", {5, 4}},
      {"sector past the slots", "AllMonsters GMList Id 4 2 0 4 GMList Id 5 100 0 5", {4}},
      {"sector below none", "AllMonsters GMList Id 5 -2 0 5", {}},
      {"negative GUMID", "AllMonsters GMList Id -3 1 0 -3", {}},
      {"record side past none", "AllMonsters GMList Id 4 1 0 4 SectorData 2 0 65", {}},
      {"record without a sector", "AllMonsters GMList Id 4 1 0 4 SectorData -1 0 0", {}},
      {"cut short", "AllMonsters GMList Id 4 1 0 4 GMList Id 6", {4}},
      {"no Id", "AllMonsters GMList 4 1 0 4", {}},
      {"the same character twice", "AllMonsters GMList Id 4 1 0 4 GMList Id 4 2 0 4 GMList Id 8 2 0 8", {8, 4}},
  };
  for (const DamagedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CharacterEntries list = ReadList(c.text);
    std::vector<int> got;
    for (const auto& e : list) got.push_back(e->GUMID);
    EXPECT_EQ(got, c.kept);
  }
}

TEST(CharacterListSave, DeadCharactersRoundTripNewestFirst) {
  std::vector<DeadMonsterRecord> dead(2);
  dead[0].GUMID = 9;
  dead[0].SetName("Kade");
  dead[0].ININame = "Camp\\Kade";
  dead[0].SectorID = 1;
  dead[1].GUMID = 3;
  dead[1].SetName("Rey");
  std::string text;
  {
    // The writer has a scope of its own, so it is closed and gone before the text is read.
    TextWriter w(&text);
    SaveDeadCharacters(w, dead);
    w.Close();
  }
  std::vector<DeadMonsterRecord> back;
  TextReader r(text.data(), text.size(), false);
  ASSERT_TRUE(r.IsKeyword("AllDeadMonsters", true));
  LoadDeadCharacters(r, back);
  ASSERT_EQ(back.size(), 2u);
  // 9 was written first and 3 last, so 3 ends up in front.
  EXPECT_EQ(back[0].GUMID, 3);
  EXPECT_EQ(back[1].GUMID, 9);
  EXPECT_EQ(back[1].Name, "Kade");
  EXPECT_EQ(back[1].ININame, "Camp\\Kade");
  EXPECT_EQ(back[1].SectorID, 1);
}

}  // namespace
