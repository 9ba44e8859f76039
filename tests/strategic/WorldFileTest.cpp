// The world file as the strategic world reads it: towns and their sectors,
// keys in their fixed order, the limits of 100 sectors and 30 a town, a
// sector's keys in a file of its own, a sector read again in place, the
// attack and defend places, and the lookups by name, path and point.
#include <gtest/gtest.h>

#include <string>

#include "core/Scrambler.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "quest/KeyPlaces.h"
#include "strategic/StrategicWorld.h"
#include "support/TestSupport.h"
#include "world/SectorZones.h"

namespace {

// Builds small world files as strings, reads them into a StrategicWorld and checks the towns,
// sectors and places that result. Read puts this head, with the two keys for the picture and the
// route graph, before each body, and the tests then look sectors up by name. Sectors are numbered
// from 0 in the order they are first read, across all towns, and towns and key places refer to
// them by that number. Key places sit in a list outside the world object, so they are freed
// separately after each test.
constexpr const char* kHead = "PointMapBMP \"p.tga\" PathWeightsGraph \"g.grf\"\n";

class WorldFile : public sqtest::TempFolderTest {
 protected:
  // The base class's TearDown is hidden by this override and has to be called by hand; it comes
  // last, once the world and the key places are gone.
  void TearDown() override {
    world_.Clear();
    FreeKeyPlaces();
    TempFolderTest::TearDown();
  }
  // Returns ReadWorld's verdict. False does not mean that nothing was read: sectors taken before
  // or even after the trouble can still be looked up, and several tests ignore the result for that
  // reason.
  bool Read(const std::string& body) {
    const std::string text = kHead + body;
    TextReader r(text.data(), text.size(), false);
    return world_.ReadWorld(r);
  }
  StrategicWorld world_;
};

TEST_F(WorldFile, SectorKeysAreReadInTheirOrderAndPositionsConverted) {
  ASSERT_TRUE(
      Read("Town Name \"Harbour\" Pos 615 123 Population 1200 Desc \"Port\" Visible 1 SideRelations 1 2 3 4\n"
           "  PlayerReputation 5\n"
           "  Sector Name \"Base\" RealName \"Base camp\" Pack \"demo\"\n"
           "    Desc The camp by the harbour.\n"
           "    Pos 0 615 Income 7 SquadProductionRate 3 DefenceFactor 1.5 CanBeAttacked 1 Owner 2 Visible 1\n"
           "    InitiallyHidden Visited 1 ForceHidden 1 OldCoord 4 5\n"
           "    Leavable 0 RandomLocation 1 Task 6 0 Task 7 12\n"));
  const SectorInfo* s = world_.FindSectorByName("Base");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->index, 0);
  EXPECT_EQ(s->RealName, "Base camp");
  // The pack's name is put in capitals on reading, whatever the file has.
  EXPECT_EQ(s->Pack, "DEMO");
  // Desc has no quotes: its text runs to the end of the line, so the next key must start on a new
  // one.
  EXPECT_EQ(s->Desc, "The camp by the harbour.");
  // 615 map units are 1000 world units, and a sector is moved by 15 on both axes: 0 gives 0 + 15 =
  // 15, and 615 gives 1000 + 15 = 1015.
  EXPECT_FLOAT_EQ(s->x, 15.0f);
  EXPECT_FLOAT_EQ(s->z, 1015.0f);
  EXPECT_EQ(s->Income, 7);
  EXPECT_EQ(s->SquadProductionRate, 3);
  EXPECT_FLOAT_EQ(s->DefenceFactor, 1.5f);
  EXPECT_TRUE(s->CanBeAttacked);
  EXPECT_EQ(s->OwnerSideId, 2);
  EXPECT_TRUE(s->Visible && s->InitiallyHidden && s->Visited && s->ForceHidden && s->RandomLocation);
  EXPECT_FALSE(s->Leavable);
  EXPECT_EQ(s->OldCoord[1], 5);
  ASSERT_EQ(s->tasks.size(), 2u);
  EXPECT_EQ(s->tasks[1].data, 12);
  ASSERT_EQ(world_.Towns().size(), 1u);
  const TownInfo* t = world_.Towns().front().get();
  EXPECT_EQ(t->Name, "Harbour");
  EXPECT_FLOAT_EQ(t->x, 1000.0f);  // towns have no offset
  EXPECT_EQ(t->Population, 1200);
  EXPECT_FLOAT_EQ(t->SideRelations[3], 4.0f);
  EXPECT_EQ(t->sectors[0], 0);
  // The town's list holds sector indexes, and -1 marks a slot with no sector.
  EXPECT_EQ(t->sectors[1], -1);
  EXPECT_EQ(world_.TownOfSector(0), t);
}

TEST_F(WorldFile, KeysOutOfTheirOrderAreNotTakenAsTheirs) {
  struct Case {
    const char* what;
    const char* sector;  // after Name
    bool visible;
    float income;
    bool nextSectorRead;
  };
  // Keys may be left out but not swapped. In the second case Income's turn has passed when Visible
  // is read, so Income stays 0, the word fits nothing that may follow, and sector B is never
  // reached.
  const Case cases[] = {
      {"in order", "Income 3 Visible 1", true, 3, true},
      {"Income after Visible ends the town", "Visible 1 Income 3", true, 0, false},
      {"InitiallyHidden takes no value: the next token is the next key", "Visible 1 InitiallyHidden Visited 1", true, 0,
       true},
      {"a missing Visible leaves the sector hidden", "Income 3", false, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world_.Clear();
    Read(std::string("Town Name \"T\" Sector Name \"A\" ") + c.sector + " Sector Name \"B\" Visible 1\n");
    const SectorInfo* a = world_.FindSectorByName("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Visible, c.visible);
    EXPECT_EQ(a->Income, int(c.income));
    EXPECT_EQ(world_.FindSectorByName("B") != nullptr, c.nextSectorRead);
  }
  // Checks the flags themselves, where the table only saw that reading went on: had
  // InitiallyHidden taken a value, it would have swallowed the word Visited.
  world_.Clear();
  Read("Town Name \"T\" Sector Name \"A\" Visible 1 InitiallyHidden Visited 1\n");
  const SectorInfo* a = world_.FindSectorByName("A");
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->InitiallyHidden);
  EXPECT_TRUE(a->Visited);
}

TEST_F(WorldFile, AHundredSectorsAndThirtyATownAtMostTheRestDroppedAndLogged) {
  std::string body;
  // Writes 4 * 31 = 124 sectors. The town limit leaves 30 in each of the first three, 90 in all,
  // so the fourth gets ten, S3_0 to S3_9, with indexes 90 to 99.
  for (int t = 0; t < 4; ++t) {
    body += "Town Name \"T" + std::to_string(t) + "\"\n";
    for (int s = 0; s < 31; ++s)
      body += "  Sector Name \"S" + std::to_string(t) + "_" + std::to_string(s) + "\" Visible 1\n";
  }
  // Going over a limit is no error: the reading succeeds and the loss shows only in the warnings.
  EXPECT_TRUE(Read(body));
  // 30 of each town's 31, and the fourth town's only up to the hundredth.
  EXPECT_EQ(world_.SectorCount(), 100);
  EXPECT_EQ(world_.FindSectorByName("S0_30"), nullptr);
  EXPECT_NE(world_.FindSectorByName("S0_29"), nullptr);
  EXPECT_EQ(world_.FindSectorByName("S3_10"), nullptr);
  const SectorInfo* last = world_.FindSectorByName("S3_9");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->index, 99);
  EXPECT_FALSE(world_.warnings.empty());
}

TEST_F(WorldFile, ASecondBlockOfASectorReadsItAgainInPlace) {
  Read(
      "Town Name \"T\" Sector Name \"A\" Visible 0 Sector Name \"B\" Visible 1\n"
      "Town Name \"U\" Sector Name \"A\" RealName \"Again\" Visible 1\n");
  const SectorInfo* a = world_.FindSectorByName("A");
  ASSERT_NE(a, nullptr);
  // Towns refer to sectors by index, so a sector read again has to keep its number; only its
  // fields change.
  EXPECT_EQ(a->index, 0);
  EXPECT_EQ(a->RealName, "Again");
  EXPECT_TRUE(a->Visible);
  EXPECT_EQ(world_.SectorCount(), 2);
  // The town read last heads the list; the second block joined no town.
  ASSERT_EQ(world_.Towns().size(), 2u);
  EXPECT_EQ(world_.Towns()[0]->Name, "U");
  EXPECT_EQ(world_.Towns()[0]->sectors[0], -1);
}

TEST_F(WorldFile, AnInfoFileHoldsTheRestOfTheSectorAndTheWorldFileGoesOn) {
  // Scrambled, as the world's files are.
  std::string info =
      "Desc A ditch by the road.\nPos 100 100 Visible 0 InitiallyHidden\nExitPoint Center 0 0 0 Size 2 0 2\n"
      "RandomLocation 1\n";
  // Works on the string's own bytes, so it must come after the text is complete and before it is
  // written out.
  ScrambleBytes(info.data(), info.size(), kDataFileScrambleState);
  sqtest::WriteFile(dir_ / "WorldINI" / "Sectors" / "Ambush.ini", info);
  // The names in the world file use backslashes and are taken relative to the game folder. "After"
  // shows that reading returns to the world file once the info file is used up.
  ASSERT_TRUE(
      Read("Town Name \"T\" Sector Name \"Ambush\" Pack \"FIELD\" InfoFile \"WorldINI\\Sectors\\Ambush.ini\"\n"
           "  Sector Name \"After\" Visible 1\n"));
  const SectorInfo* s = world_.FindSectorByName("Ambush");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Desc, "A ditch by the road.");
  EXPECT_TRUE(s->InitiallyHidden);
  EXPECT_TRUE(s->RandomLocation);
  EXPECT_EQ(s->ExitZones().size(), 1u);
  EXPECT_NE(world_.FindSectorByName("After"), nullptr);
  // A name that leaves the game folder is refused: the sector keeps its defaults.
  world_.Clear();
  // The result is false, yet Y is read: a refused info file costs its own sector the rest of its
  // keys and does not end the town.
  EXPECT_FALSE(Read("Town Sector Name \"X\" InfoFile \"..\\..\\etc\\passwd\" Sector Name \"Y\" Visible 1\n"));
  ASSERT_NE(world_.FindSectorByName("X"), nullptr);
  EXPECT_FALSE(world_.FindSectorByName("X")->Visible);
  EXPECT_NE(world_.FindSectorByName("Y"), nullptr);
}

TEST_F(WorldFile, KeyPlacesAndGuardPlacesBelongToTheirSector) {
  Read(
      "Town Sector Name \"A\" Visible 1 Sector Name \"B\" Visible 1\n"
      "  GuardPlace Pos 1 0 2 Target 3 0 4 INI \"Contra\" \"Camp\\Kade\" \"NoSuchSide\" \"x\" End_GuardPlace\n"
      "  Place \"Dock\" Type Quest Center 1 0 1 Size 2 1 2\n"
      "  Leavable 1\n");
  const KeyPlace* dock = FindKeyPlace("Dock");
  ASSERT_NE(dock, nullptr);
  EXPECT_EQ(dock->sector, 1);
  const SectorInfo* b = world_.FindSectorByName("B");
  ASSERT_EQ(b->guardPlaces.size(), 1u);
  const GuardPlace& g = b->guardPlaces[0];
  EXPECT_EQ(g.target, Vec3(3, 0, 4));
  // The slot is the side's number less 1001: Contra is 1007 - 1001 = 6. Side 1001 itself falls on
  // slot 0, which holds the text for no guard, so CreateGuard below gives null.
  EXPECT_EQ(g.actorFiles[6], "Camp\\Kade");  // Contra, 1007
  EXPECT_EQ(g.actorFiles[0], kNoGuardText);
  EXPECT_EQ(g.CreateGuard(1001, 64), nullptr);  // the player's slot names no guard
}

TEST_F(WorldFile, AttackAndDefendPlacesGoToTheHeadOfTheirLists) {
  Read("Town Sector Name \"A\" Visible 1\n");
  const std::string places =
      "Sector \"A\" DefendPlace Center 1 0 1 Radius 2 AttackPlace Center 2 0 2 Radius 3\n"
      "  Whatever Center 4 0 4 Radius 1 DefendPlace Center 5 0 5 Radius 1\n"
      "Sector \"Nowhere\" DefendPlace Center 9 9 9 Radius 9\n";
  TextReader r(places.data(), places.size(), false);
  EXPECT_FALSE(world_.ReadAttackDefendPlaces(r));  // the unknown sector ends the file
  const SectorInfo* a = world_.FindSectorByName("A");
  ASSERT_EQ(a->defendPlaces.size(), 2u);
  // Each new place goes in front, so the list runs against the file: the place at 5, read after
  // the one at 1, comes first.
  EXPECT_EQ(a->defendPlaces[0].centre, Vec3(5, 0, 5));
  ASSERT_EQ(a->attackPlaces.size(), 2u);  // any other key is an attack place
  EXPECT_EQ(a->attackPlaces[0].centre, Vec3(4, 0, 4));
  EXPECT_NE(a->PickPlace(2), nullptr);
  const StratPlace* d = a->PickPlace(1);
  ASSERT_NE(d, nullptr);
  // Which of the two defend places is picked is left open, so either one passes.
  EXPECT_TRUE(d == &a->defendPlaces[0] || d == &a->defendPlaces[1]);
}

TEST_F(WorldFile, LookupsByPathAndPoint) {
  Read(
      "Town Sector Name \"Base\" Pack \"DEMO\" Pos 290 310 Visible 1\n"
      "  Sector Name \"Demo2\" Pack \"DEMO2\" Pos 0 0 Visible 1\n"
      "  Sector Name \"Hidden\" Pack \"H\" Pos 100 100 Visible 0\n");
  struct Case {
    const char* path;
    const char* sector;  // null: none
  };
  // Case and the kind of slash do not matter. "Base" with pack DEMO is read before "Demo2", so a
  // match on the beginning of the name alone would give Base for demo2 as well.
  const Case cases[] = {
      {"Media.pack\\DEMO", "Base"},
      {"media.pack\\demo2", "Demo2"},
      {"Media.pack/Demo", "Base"},
      {"Media.pack\\DEMOLITION", nullptr},  // a whole component only
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const SectorInfo* s = world_.FindSectorByPath(c.path);
    if (!c.sector) {
      EXPECT_EQ(s, nullptr) << c.path;
      continue;
    }
    ASSERT_NE(s, nullptr) << c.path;
    EXPECT_EQ(s->Name, c.sector) << c.path;
  }
  EXPECT_EQ(world_.GetSectorPackPath(1), "Media.pack\\DEMO2");
  EXPECT_EQ(world_.GetSectorPackPath(42), "");
  const SectorInfo* base = world_.FindSectorByName("Base");
  // The point lies 30 from the sector: inside a radius of 55, outside one of 20. With -1 the limit
  // is half the marker's width, tried below one unit to either side of the edge.
  EXPECT_EQ(world_.FindSectorAt(base->x + 30, base->z, 55), base);
  EXPECT_EQ(world_.FindSectorAt(base->x + 30, base->z, 20), nullptr);
  EXPECT_EQ(world_.FindSectorAt(base->x + kSectorMarkerWidth / 2 - 1, base->z, -1), base);
  EXPECT_EQ(world_.FindSectorAt(base->x + kSectorMarkerWidth / 2 + 1, base->z, -1), nullptr);
  const SectorInfo* hidden = world_.FindSectorByName("Hidden");
  // Asked for at its exact position, so only the missing Visible can rule it out.
  EXPECT_EQ(world_.FindSectorAt(hidden->x, hidden->z, 5), nullptr);  // not Visible
}

TEST_F(WorldFile, ASectorWritesItsFieldsInMapUnitsAndItsTasksReadBack) {
  Read(
      "Town Sector Name \"A\" RealName \"Ay\" Pos 100 200 Income 0 DefenceFactor 2 Owner 3 Visible 1 Visited 1\n"
      "  Task 6 1 Task 8 42\n");
  const SectorInfo* a = world_.FindSectorByName("A");
  std::string text;
  {
    TextWriter w(&text);
    a->Save(w);
    w.Close();
  }
  // Blanks between the words as the writer puts them do not count.
  std::string flat;
  // Only runs of blanks are shortened; line breaks stay.
  for (char ch : text)
    if (!(ch == ' ' && !flat.empty() && flat.back() == ' ')) flat += ch;
  text = flat;
  // The sector holds x as 100 / 0.615 + 15, about 177.6, so "Pos 100" proves the way back to map
  // units. Leavable was not in the input and is written with its default of 1.
  for (const char* says : {"Name \"A\"", "RealName \"Ay\"", "Pos 100", "DefenceFactor 2", "Owner 3", "Visible 1",
                           "Visited 1", "Leavable 1"})
    EXPECT_NE(text.find(says), std::string::npos) << says << "\n" << text;
  EXPECT_EQ(text.find("Income"), std::string::npos) << "written only when above 0";
  EXPECT_EQ(text.find("SquadProductionRate"), std::string::npos);
  const std::size_t at = text.find("Task");
  ASSERT_NE(at, std::string::npos);
  // The added word shows where ReadTasks stops: it must take both tasks and leave the first word
  // that is not Task for the next reader.
  const std::string tasks = text.substr(at) + " Next";
  TextReader r(tasks.data(), tasks.size(), false);
  std::vector<SectorTask> back;
  ReadTasks(r, back);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1].type, 8);
  EXPECT_EQ(back[1].data, 42);
  EXPECT_EQ(r.ReadToken(), "Next");
}

}  // namespace
