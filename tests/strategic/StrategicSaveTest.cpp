// The strategic map's block of a save: squads with their members, way
// points, a car with a loaded trunk, the sectors' flags and the map's clock
// come back as they were; a damaged block is refused whole and the game
// keeps what it held.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Monster/ActorFakes.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "items/ItemDefs.h"
#include "items/ItemFixtures.h"
#include "strategic/CharacterList.h"
#include "strategic/StratMapScreen.h"
#include "strategic/StratSquad.h"
#include "strategic/StrategicSave.h"
#include "strategic/StrategicWorld.h"

namespace {

// Writes the strategic map's state to a string, changes the live state or damages the string, then
// loads it and compares. The constructor reads a world of one town and two sectors; the helpers
// supply characters, items and the saved text. Squads, characters, the world and the map's state
// are reached through global functions, so the destructor empties them before the next test. A
// test sets up its state, calls Saved(), and hands LoadStrategicMap a reader over that text.
class StrategicSave : public ::testing::Test {
 protected:
  StrategicSave() {
    CreateStrategicWorld();
    StrategicWorld* w = TheStrategicWorld();
    w->Clear();
    // Map units become world units on reading: 298.275 / 0.615 + 15 puts "Base" at 500. The town
    // gives no Visible of its own.
    const std::string text =
        "PointMapBMP \"\" PathWeightsGraph \"\" Town Name \"Harbour\" "
        "Sector Name \"Base\" Pos 298.275 298.275 Visible 1 Sector Name \"Hidden\" Visible 0";
    TextReader r(text.data(), text.size(), false);
    w->ReadWorld(r);
    EXPECT_EQ(itemtest::LoadGameItems().Total(), 0);
  }
  ~StrategicSave() override {
    FreeStratSquads();
    // The actors belong to actors_, a member destroyed only after this body, so the entries give
    // up their claim before the list is freed. The squads went first because they point to these
    // entries.
    for (auto& e : GMList()) e->owned = false;
    FreeGMList();
    FreeStrategicWorld();
    FreeItemDefs();
    TheStratMapState() = StratMapState{};
  }
  // The GUMID is what ties a saved squad member to its entry, so each test must use different
  // numbers.
  CharacterEntry* Character(int gumid) {
    ZMonster* a = actors_.Make(("c" + std::to_string(gumid)).c_str(), ZMonster::kNoSideIndex);
    a->GUMID = gumid;
    return AddCharacter(a, false, -1);
  }
  // An ASSERT cannot be used in a function that returns a value, and EXPECT_NE goes on after a
  // failure; the null check below keeps a missing definition from being dereferenced.
  static Item* MakeItem(const char* name) {
    ItemDef* d = FindItemDef(name);
    EXPECT_NE(d, nullptr) << name;
    return d ? (new Item(0, 0, d, nullptr, 0))->InitSpecificData(0) : nullptr;
  }
  std::string Saved() {
    std::string text;
    TextWriter w(&text);
    SaveStrategicMap(w);
    w.Close();
    return text;
  }
  actortest::ActorWorld actors_;
};

TEST_F(StrategicSave, SquadsCarsTrunksSectorsAndTheClockComeBack) {
  CharacterEntry* a = Character(41);
  CharacterEntry* b = Character(42);
  StratSquads().push_back(std::make_unique<StratSquad>(100, 200));
  StratSquads().push_back(std::make_unique<StratSquad>(300, 400));
  StratSquads().erase(StratSquads().begin());  // slot 0 free, the second keeps ID 1
  StratSquad& kept = *StratSquads()[0];
  kept.AddMember(a, true);
  kept.AddMember(b, true);
  b->selected = true;
  kept.MovingType = 20;
  kept.SpeedMod = 0.1f;
  kept.state = ssTravelling;
  kept.wayPoints = {{310, 410, false}, {320, 420, true}};
  kept.LongDest = {320, 420};
  kept.JustLeavedSectorID = 0;
  auto car = std::make_unique<SquadCar>();
  car->Name = "Truck";
  car->Health = 55;
  car->InventorySize = 12;
  // The trunk lists the newest item first, so Medkit then Rifle is held as Rifle, Medkit. A loader
  // that put the items back one by one in that order would turn the list round.
  ASSERT_TRUE(car->PutItem(MakeItem("Medkit")));
  ASSERT_TRUE(car->PutItem(MakeItem("Rifle")));
  kept.car = std::move(car);
  // The ID is 1 while the squad stands at position 0, so mixing up the two shows after loading.
  ChosenSquadId() = kept.ID;
  TheStrategicWorld()->FindSectorByName("Hidden")->Visible = true;
  TheStrategicWorld()->FindSectorByName("Base")->Visited = true;
  TheStrategicWorld()->FindTownByName("Harbour")->Visible = true;
  TheStratMapState().timeFlowingRate = 0.25f;
  AddInfoLine("Squad 2 reached Base");
  // Title, an empty text, the sector's name, caption, second line and body, in that order; the
  // sector's name comes back as an index.
  const char* const texts[6] = {"Scouts", "", "Base", "Trail", "Find the trail", "Ask at the dock"};
  const int values[4] = {3, -1, 7, -1000};
  AddMapNote(112, texts, values);
  const std::string text = Saved();

  // Everything changes, then the block is read back.
  FreeStratSquads();
  // Each value is set to something other than what was saved, so a field the loader skips fails
  // its check. The info line put in here must vanish: loading replaces the list and does not
  // append to it.
  TheStrategicWorld()->FindSectorByName("Hidden")->Visible = false;
  TheStrategicWorld()->FindSectorByName("Base")->Visited = false;
  TheStrategicWorld()->FindTownByName("Harbour")->Visible = false;
  TheStratMapState().timeFlowingRate = 1;
  TheStratMapState().infoLines = {"a line of the new game"};
  TheStratMapState().notes.clear();
  TextReader r(text.data(), text.size(), false);
  ASSERT_TRUE(LoadStrategicMap(r)) << text;
  // The info lines and the quests' notes come back, the note with its sector.
  EXPECT_EQ(TheStratMapState().infoLines, std::vector<std::string>{"Squad 2 reached Base"});
  ASSERT_EQ(TheStratMapState().notes.size(), 1u);
  const MapNote& note = TheStratMapState().notes[0];
  EXPECT_EQ(note.status, 112);
  EXPECT_EQ(note.title, "Scouts");
  EXPECT_EQ(note.caption, "Trail");
  EXPECT_EQ(note.second, "Find the trail");
  EXPECT_EQ(note.text, "Ask at the dock");
  EXPECT_EQ(note.values[2], 7);
  EXPECT_EQ(note.values[3], -1000);
  EXPECT_EQ(note.sectorIndex, TheStrategicWorld()->FindSectorByName("Base")->index);
  ASSERT_EQ(StratSquads().size(), 1u);
  const StratSquad& s = *StratSquads()[0];
  EXPECT_EQ(s.ID, 1);
  EXPECT_EQ(ChosenSquadId(), 1);
  EXPECT_EQ(s.Pos.x, 300);
  EXPECT_EQ(s.MovingType, 20);
  EXPECT_FLOAT_EQ(s.SpeedMod, 0.1f);
  EXPECT_EQ(s.state, ssTravelling);
  ASSERT_EQ(s.MemberCount(), 2);
  // The characters were not freed, so the loader has to find the same entries again, in the same
  // order; equal copies would fail.
  EXPECT_EQ(s.members[0], a);
  EXPECT_EQ(s.members[1], b);
  EXPECT_TRUE(b->selected);
  ASSERT_EQ(s.wayPoints.size(), 2u);
  EXPECT_TRUE(s.wayPoints[1].flagged);
  EXPECT_FALSE(s.wayPoints[0].flagged);
  EXPECT_EQ(s.JustLeavedSectorID, 0);
  ASSERT_NE(s.car, nullptr);
  EXPECT_EQ(s.car->Name, "Truck");
  EXPECT_EQ(s.car->Health, 55);
  ASSERT_EQ(s.car->trunk.size(), 2u);
  EXPECT_EQ(s.car->trunk[0]->This->Name, "Rifle");  // newest first, as before
  EXPECT_EQ(s.car->trunk[1]->This->Name, "Medkit");
  EXPECT_TRUE(TheStrategicWorld()->FindSectorByName("Hidden")->Visible);
  EXPECT_TRUE(TheStrategicWorld()->FindSectorByName("Base")->Visited);
  EXPECT_TRUE(TheStrategicWorld()->FindTownByName("Harbour")->Visible);
  EXPECT_EQ(TheStratMapState().timeFlowingRate, 0.25f);
  // The slot is taken: a new squad gets the lowest free one.
  EXPECT_EQ(StratSquad(0, 0).ID, 0);
}

// Texts with double quotes and backslashes come back as they were; a block
// written before texts were escaped reads them as they stand.
TEST_F(StrategicSave, QuotesAndBackslashesInTextsSurviveAndOldBlocksStayReadable) {
  // The fourth line ends in a backslash, which would run into the closing quote if written raw;
  // the last one is nothing but quotes.
  const std::vector<std::string> lines = {"Kade said \"go\"", "Media.pack\\FIELD", "\\q", "end \\", "\"\""};
  TheStratMapState().infoLines = lines;
  const char* const texts[6] = {"\"Scouts\"", "", "Base", "C:\\q", "x", "y"};
  const int values[4] = {-1, -1, -1, -1000};
  AddMapNote(112, texts, values);
  const std::string text = Saved();
  TheStratMapState().infoLines.clear();
  TheStratMapState().notes.clear();
  TextReader r(text.data(), text.size(), false);
  ASSERT_TRUE(LoadStrategicMap(r)) << text;
  EXPECT_EQ(TheStratMapState().infoLines, lines);
  ASSERT_EQ(TheStratMapState().notes.size(), 1u);
  EXPECT_EQ(TheStratMapState().notes[0].title, "\"Scouts\"");
  EXPECT_EQ(TheStratMapState().notes[0].caption, "C:\\q");

  // The same block as written before: no key, texts plain.
  std::string old = text;
  const std::size_t key = old.find("TextEscapes");
  ASSERT_NE(key, std::string::npos);
  old.erase(key, std::string("TextEscapes").size());
  // In the saved text the single backslash stands doubled. It is made single here, as a plain text
  // has it; the "\q" line keeps its doubled one, and without the key both backslashes come back.
  const std::size_t line = old.find("Media.pack\\\\FIELD");
  ASSERT_NE(line, std::string::npos);
  old.replace(line, std::string("Media.pack\\\\FIELD").size(), "Media.pack\\FIELD");
  TheStratMapState().infoLines.clear();
  TextReader o(old.data(), old.size(), false);
  ASSERT_TRUE(LoadStrategicMap(o)) << old;
  ASSERT_EQ(TheStratMapState().infoLines.size(), lines.size());
  EXPECT_EQ(TheStratMapState().infoLines[1], "Media.pack\\FIELD");
  EXPECT_EQ(TheStratMapState().infoLines[2], "\\\\q");  // read as it stands
}

TEST_F(StrategicSave, ADamagedBlockIsRefusedWholeAndTheGameKeepsItsSquads) {
  CharacterEntry* a = Character(51);
  StratSquads().push_back(std::make_unique<StratSquad>(100, 200));
  StratSquads()[0]->AddMember(a, true);
  const std::string good = Saved();
  struct Case {
    const char* what;
    std::string from, to;
  };
  // Each case spoils one spot of a good block. Without the end marker all the data before it is
  // still sound, so the loader may not touch the game until it has read to the end.
  const Case cases[] = {
      {"cut short", "EndOfStrategicMap", ""},
      {"an ID out of range", "ID  0", "ID  12"},
      {"a squad state out of range", "SquadState  0", "SquadState  7"},
      {"a position off the world", "Pos  100 200", "Pos  1e30 200"},
      {"a rate above one", "TimeFlowingRate  1", "TimeFlowingRate  3"},
      {"too many squads", "Squads  1", "Squads  13"},
      {"a town count below zero", "TownSection  1", "TownSection  -1"},
      {"a town without its Visible", "Visible  0", "Visibility  0"},
      {"more info lines than the map keeps", "InfoLines  0", "InfoLines  81"},
      {"a note count below zero", "Notes  0", "Notes  -2"},
      {"notes promised, none there", "Notes  0", "Notes  1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = good;
    const std::size_t at = text.find(c.from);
    // If the writer's wording or its double blanks change, the case stops here and does not go on
    // with an undamaged block.
    ASSERT_NE(at, std::string::npos) << good;
    text.replace(at, c.from.size(), c.to);
    // The game's squad moved on since.
    StratSquads()[0]->Pos = {600, 600};
    TextReader r(text.data(), text.size(), false);
    EXPECT_FALSE(LoadStrategicMap(r));
    ASSERT_EQ(StratSquads().size(), 1u);
    EXPECT_EQ(StratSquads()[0]->Pos.x, 600);
    EXPECT_EQ(StratSquads()[0]->MemberCount(), 1);
  }
  // A member that is no character is left out; the rest is read.
  std::string text = good;
  // Eight is the length of "Merc  51" with its two blanks. No entry has GUMID 99, so the squad
  // loads with 0 members where it had 1.
  text.replace(text.find("Merc  51"), 8, "Merc  99");
  TextReader r(text.data(), text.size(), false);
  EXPECT_TRUE(LoadStrategicMap(r));
  EXPECT_EQ(StratSquads()[0]->MemberCount(), 0);
}

}  // namespace
