/*
 * Checks how a save's text is taken apart, put together and edited in place. SplitSaveText cuts it
 * at two marker words into a main part and two stores, and ComposeSaveText joins them again.
 * Within a store, records are found by GUMID and sector blocks by name and number, then cut out or
 * changed without touching their neighbours. Marker words and keys count only when bare, so the
 * samples hide them in quotes and comments. The file test writes a store scrambled and reads it
 * back.
 */
#include "save/ActorStore.h"
#include "save/SaveStores.h"

#include <gtest/gtest.h>

#include <string>

#include "support/TestSupport.h"

namespace {

// The marker words belong to none of the three parts, and the blank behind a marker leads its
// store. The flags are needed because an empty string alone does not say whether the marker was
// there.
struct SplitCase {
  const char* name;
  std::string text;
  std::string main, sectors, actors;
  bool hasSectors, hasActors;
};

// A marker may be glued to what stands before it, as in "3OtherWorlds", where the 3 stays in the
// main part, but its own end must end the word. SavedMonsters counts only after OtherWorlds.
TEST(SaveSplit, TakesTheFirstBareMarkers) {
  const SplitCase cases[] = {
      {"plain",
       "\nVersion  \"DEMO 6.02\"\nMainSelected  3OtherWorlds \nWorldName  \"A1\"SavedMonsters \nMonster  GUMID  4",
       "\nVersion  \"DEMO 6.02\"\nMainSelected  3", " \nWorldName  \"A1\"", " \nMonster  GUMID  4", true, true},
      {"empty stores", "\nX  1OtherWorlds SavedMonsters ", "\nX  1", " ", " ", true, true},
      {"a name holding the words", "\nFullName  \"OtherWorlds SavedMonsters\"OtherWorlds a SavedMonsters b",
       "\nFullName  \"OtherWorlds SavedMonsters\"", " a ", " b", true, true},
      {"a comment holding them", "// OtherWorlds\n/* SavedMonsters */ X OtherWorlds s SavedMonsters m",
       "// OtherWorlds\n/* SavedMonsters */ X ", " s ", " m", true, true},
      {"SavedMonsters before OtherWorlds is no store", "A SavedMonsters B OtherWorlds C", "A SavedMonsters B ", " C",
       "", true, false},
      {"no marker", "A B C", "A B C", "", "", false, false},
      {"an unclosed quote hides the rest", "A \"OtherWorlds SavedMonsters", "A \"OtherWorlds SavedMonsters", "", "",
       false, false},
      {"a marker inside a word is not glued at its end", "A OtherWorldsX B", "A OtherWorldsX B", "", "", false, false},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    const SplitSave s = SplitSaveText(c.text);
    EXPECT_EQ(s.main, c.main);
    EXPECT_EQ(s.sectors, c.sectors);
    EXPECT_EQ(s.actors, c.actors);
    EXPECT_EQ(s.hasSectors, c.hasSectors);
    EXPECT_EQ(s.hasActors, c.hasActors);
  }
}

TEST(SaveSplit, ComposeAndSplitGiveTheStoresBack) {
  const std::string main = "\nVersion  \"DEMO 6.02\"\nSpecial  Start_Playing";
  const std::string sectors = "\nWorldName  \"Media.pack\\DEMO0\"\nSectorID  0\nEndOfLevel";
  const std::string actors = "\nMonster  GUMID  7\nName  \"SavedMonsters\"\nEndOfZMonster";
  const std::string text = ComposeSaveText(main, sectors, actors);
  const SplitSave s = SplitSaveText(text);
  EXPECT_EQ(s.main, main);
  EXPECT_EQ(s.sectors, " " + sectors) << "the marker's blank leads the store";
  EXPECT_EQ(s.actors, " " + actors);
  // A store read back (its blank first) composes to the same bytes again.
  EXPECT_EQ(ComposeSaveText(s.main, s.sectors, s.actors), text);
  // Both markers are written even for empty stores, each with its blank, so splitting the result
  // still finds the two stores.
  const std::string empty = ComposeSaveText(main, "", "");
  EXPECT_EQ(empty, main + "OtherWorlds SavedMonsters ");
}

// The first record's name quotes the head of record 6, and a comment in record 6 holds the head of
// record 5. Taking either for a real head would give more than three records and cut in the wrong
// place.
TEST(ActorStore, RecordsAreFoundAndCutByGumid) {
  std::string store =
      "\nMonster  GUMID  5\nName  \"Monster GUMID 6\"\nEndOfZMonster"
      "\nMonster  GUMID  6\n// Monster GUMID 5\nEndOfZMonster"
      "\nMonster  GUMID  7\nEndOfZMonster";
  const auto records = StoreRecords(store);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].gumid, 5);
  EXPECT_EQ(records[1].gumid, 6);
  EXPECT_EQ(records[2].gumid, 7);
  // A record runs up to the start of the next one and the last to the end of the text, so cutting
  // one leaves no scraps.
  EXPECT_EQ(records[0].end, records[1].begin);
  EXPECT_EQ(records[2].end, store.size());
  StoreRecord r;
  EXPECT_FALSE(FindStoreRecord(store, 8, r));
  // A missing GUMID is answered with false; the comparison after the next cut would also show any
  // change made here.
  EXPECT_FALSE(CutStoreRecord(store, 8));
  ASSERT_TRUE(CutStoreRecord(store, 6));
  EXPECT_EQ(store,
            "\nMonster  GUMID  5\nName  \"Monster GUMID 6\"\nEndOfZMonster"
            "\nMonster  GUMID  7\nEndOfZMonster");
  ASSERT_TRUE(CutStoreRecord(store, 5));
  ASSERT_TRUE(CutStoreRecord(store, 7));
  EXPECT_EQ(store, "");
  std::string broken = "Monster GUMID x Monster GUMID";  // no number: no record
  EXPECT_TRUE(StoreRecords(broken).empty());
}

// Block a quotes "EndOfLevel" before its real end, so the quoted word must not close it. Names and
// numbers match whole: PACK1 does not find PACK12, and sector 2 is not taken for 12.
TEST(SectorStore, BlocksMatchOnNameAndSector) {
  const std::string a = "\nWorldName  \"Media.pack\\PACK12\"\nSectorID  2\nX  \"EndOfLevel\"\nEndOfLevel";
  const std::string b = "\nWorldName  \"Media.pack\\PACK12\"\nSectorID  12\nEndOfLevel";
  const std::string c = "\nWorldName  \"Media.pack\\OLD3\"\nSectorID  3";  // no "EndOfLevel": to the next block
  const std::string d = "\nWorldName  \"Media.pack\\LAST4\"\nSectorID  4\nEndOfLevel";
  const std::string store = a + b + c + d;
  SectorBlock found;
  ASSERT_TRUE(FindSectorBlock(store, "Media.pack\\PACK12", 12, found));
  // The block's range includes the line break before WorldName, so a cut takes the separator along
  // and the blocks around it join cleanly.
  EXPECT_EQ(store.substr(found.begin, found.end - found.begin), b);
  ASSERT_TRUE(FindSectorBlock(store, "Media.pack\\PACK12", 2, found));
  EXPECT_EQ(store.substr(found.begin, found.end - found.begin), a);
  EXPECT_FALSE(FindSectorBlock(store, "Media.pack\\PACK1", 2, found));
  struct CutCase {
    const char* name;
    int id;
    std::string left;
  } cuts[] = {
      {"Media.pack\\PACK12", 2, b + c + d},
      {"Media.pack\\PACK12", 12, a + c + d},
      {"Media.pack\\OLD3", 3, a + b + d},
      {"Media.pack\\LAST4", 4, a + b + c},
  };
  for (const CutCase& cc : cuts) {
    // Each cut works on its own copy, so the expected rest is the full store less one block.
    std::string s = store;
    ASSERT_TRUE(CutSectorBlock(s, cc.name, cc.id)) << cc.name << cc.id;
    EXPECT_EQ(s, cc.left) << cc.name << cc.id;
  }
  // A block at the very start of the text has no separator before it.
  std::string first = "WorldName \"W0\" SectorID 0 EndOfLevel rest";
  ASSERT_TRUE(CutSectorBlock(first, "W0", 0));
  // The block ends right behind EndOfLevel; the blank after it belongs to what follows and stays.
  EXPECT_EQ(first, " rest");
}

class StoreFileTest : public sqtest::TempFolderTest {};

TEST_F(StoreFileTest, WriteAndReadScrambled) {
  std::filesystem::create_directories("Saves");
  ASSERT_TRUE(WriteStore(kActorStorePath, "\nMonster  GUMID  1"));
  const std::string raw = sqtest::ReadFile("Saves/Actors.sav");
  EXPECT_NE(raw, "\nMonster  GUMID  1") << "stores are scrambled";
  EXPECT_EQ(ReadStore(kActorStorePath), "\nMonster  GUMID  1");
  // A missing file reads as an empty store, so the result alone does not tell the two apart.
  EXPECT_EQ(ReadStore("Saves\\Missing.sav"), "");
  // Writing an empty store must replace the old text, not leave it standing.
  ASSERT_TRUE(WriteStore(kActorStorePath, ""));
  EXPECT_EQ(ReadStore(kActorStorePath), "");
}

struct RefreshCase {
  const char* name;
  std::string store;
  int gumid;
  bool changed;
  std::string after;
};

// A stored record takes the side, group and quest side of the live actor:
// only the values after the record's first bare keys, only in its record.
TEST(ActorStore, RefreshStoredRecordChangesOnlyTheRecordsFields) {
  // This neighbour has all three keys too, so a search that ran past the end of record 7 would
  // show up as a change here. In the last case record 7 has only SideIndex: nothing is changed
  // then, not even that one value.
  const std::string other = "\nMonster  GUMID  3 SideIndex  1 QuestSide  1002 AssignedToGroup  5";
  const RefreshCase cases[] = {
      {"plain", "\nMonster  GUMID  7 \"m\" SideIndex  0 QuestSide  1001 Name \"SideIndex\" AssignedToGroup  4" + other,
       7, true,
       "\nMonster  GUMID  7 \"m\" SideIndex  64 QuestSide  1003 Name \"SideIndex\" AssignedToGroup  -1" + other},
      {"a quoted key is not the field",
       "\nMonster  GUMID  7 \"SideIndex 9\" SideIndex  0 QuestSide  1 AssignedToGroup  4", 7, true,
       "\nMonster  GUMID  7 \"SideIndex 9\" SideIndex  64 QuestSide  1003 AssignedToGroup  -1"},
      {"no record of the GUMID", other, 7, false, other},
      {"a record without the keys", "\nMonster  GUMID  7 SideIndex  0" + other, 7, false,
       "\nMonster  GUMID  7 SideIndex  0" + other},
  };
  for (const RefreshCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.store;
    // The new values go in as side, group, quest side, while the text holds them as side, quest
    // side, group. Replacing 0 by 64 lengthens the text, so the later fields shift.
    EXPECT_EQ(RefreshStoredRecordText(text, c.gumid, 64, -1, 1003), c.changed);
    EXPECT_EQ(text, c.after);
  }
}

}  // namespace
