/*
 * Checks that a scenario keeps its values through the text form, the net form and the shorter
 * summary, and that each form refuses values outside its ranges. BaseCamp builds a valid text,
 * LoadText runs it through a codec, and NetOf turns the result into bytes, which serve as the
 * measure of equality between two scenarios. Refusals differ by form: a failed text load puts the
 * defaults back, while a failed net read or summary keeps the target's values. The last tests work
 * in a temporary folder and cover the listing of scenario files and the names given to received
 * ones.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MultiPlayer/FakeScenarioCodec.h"
#include "MultiPlayer/Scenario.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "platform/fs/FileSystem.h"
#include "support/TestSupport.h"

namespace {

// The leading space matters, since Soldier appends this directly to the Skills key.
const std::string kSkills = " 100 90 55 50 45 50 60 60 50 45 50 55 50 50 35 45 40 45 40 35 60 30 35 50 40 35";

// Builds one soldier record from name to inventory. The comment line at its head is part of the
// test, as the loader has to pass over it. The items argument brings its own ItemsCount, so
// "ItemsCount 0" is the shortest inventory used.
std::string Soldier(const std::string& name, const std::string& model, const std::string& items) {
  return "//----------\nName \"" + name + "\" Actor \"" + model + "\" Pos 1 0 2 Target 3 0 4\nSkills" + kSkills +
         "\nInventory " + items + "\n";
}

// One item in the hands and one in a pocket: HandsItemDescription has to find the first and pass
// over the second.
const std::string kTwoItems = "ItemsCount 2 Item \"Falcon AR\" Into Hands Item \"Falcon Magazine\" Into BeltPocketL";

// Two roles; the first holds three soldiers, the second is a computer side.
std::string BaseCamp(const std::string& rules =
                         "GameType 1 PauseTime 120 TimeLimit 900 CheckPlaceCenter 4 0 -6 "
                         "CheckPlaceRadius 3 TimeToSpendOnCheckPlace 60 DefenderColor 0",
                     const std::string& secondRole = "Name \"Raiders\" NumSoldiers 1\n" +
                                                     Soldier("Pike", "Veteran", "ItemsCount 0") +
                                                     "Color 1 AIType 2 AttackPlace 4 0 -6\n") {
  // The rules and the second role are spliced in whole, so a case can spoil one part and leave the
  // rest valid. NumRoles stays 2 whatever is passed, so secondRole must hold exactly one role.
  return "//--------------------\nGUID \"base-camp\" Desc \"Hold the yard\" Sector \"DEMO\"\nTime 14 30\nRules " +
         rules + "\nGroundObjectsCount 1 This \"Golden Turtle\" Pos 1 2 3\nNumRoles 2\nName \"Squad\" NumSoldiers 3\n" +
         Soldier("Hale", "Recruit", kTwoItems) + Soldier("Quist", "Recruit", "ItemsCount 0") +
         Soldier("Venn", "Veteran", "ItemsCount 0") + "Color 0 AIType 0\n" + secondRole;
}

// Reads from memory, with no file involved. A null error means that the caller does not ask for
// the reason of a refusal.
bool LoadText(Scenario& s, const std::string& text, ScenarioCodec& codec, std::string* error = nullptr) {
  TextReader r(text.data(), text.size(), false);
  return s.Load(r, codec, error);
}

// Uses EXPECT rather than ASSERT because a function that returns a value cannot hold a fatal
// assertion; after a failed write the caller still gets whatever bytes there are.
std::vector<std::uint8_t> NetOf(const Scenario& s) {
  std::vector<std::uint8_t> out;
  EXPECT_TRUE(s.WriteNet(out));
  return out;
}

TEST(Scenario, AFileReadsItsValuesAndComesBackTheSameThroughSaveAndTheNetForm) {
  FakeScenarioCodec codec;
  Scenario s;
  std::string error;
  ASSERT_TRUE(LoadText(s, BaseCamp(), codec, &error)) << error;
  EXPECT_TRUE(s.valid);
  EXPECT_EQ(s.guid, "base-camp");
  EXPECT_EQ(s.sector, "DEMO");
  EXPECT_EQ(s.hours, 14);
  EXPECT_EQ(s.minutes, 30);
  EXPECT_EQ(s.rules.gameType, kGameCheckPlace);
  EXPECT_FLOAT_EQ(s.rules.timeLimit, 900);
  EXPECT_FLOAT_EQ(s.rules.checkPlaceRadius, 3);
  EXPECT_EQ(s.rules.defenderColour, 0);
  ASSERT_EQ(s.NumRoles(), 2);
  EXPECT_EQ(s.FindRole("Raiders"), 1);
  EXPECT_EQ(s.FindRole("Nobody"), -1);
  const ScenarioSoldier& hale = s.roles[0].soldiers[0];
  EXPECT_EQ(hale.model, 0);
  EXPECT_FLOAT_EQ(hale.target.z, 4);
  EXPECT_EQ(hale.skills[0], 100);
  ASSERT_EQ(hale.inventory.size(), 2u);
  EXPECT_EQ(hale.inventory[1].pocketType, ScenarioPocketType("BeltPocketL"));
  EXPECT_EQ(hale.HandsItemDescription(codec), "Falcon AR");
  // Quist carries nothing, so the text for his hands is empty; that is no error.
  EXPECT_EQ(s.roles[0].soldiers[1].HandsItemDescription(codec), "");
  EXPECT_EQ(s.roles[1].aiType, 2);
  EXPECT_FLOAT_EQ(s.roles[1].attackPlace.z, -6);

  std::string text;
  {
    // The writer has its own block and is closed before the text is read back, so that nothing is
    // still held in the writer.
    TextWriter w(&text);
    s.Save(w, codec);
    ASSERT_TRUE(w.Close());
  }
  Scenario again;
  ASSERT_TRUE(LoadText(again, text, codec, &error)) << error << "\n" << text;
  // The two texts are not compared, as Save need not lay them out like BaseCamp; equal net bytes
  // show equal values.
  EXPECT_EQ(NetOf(again), NetOf(s));

  const std::vector<std::uint8_t> net = NetOf(s);
  Scenario received;
  // ReadNet returns the number of bytes it used, and 0 for a refusal, so the full size shows that
  // nothing was left over.
  ASSERT_EQ(received.ReadNet(net.data(), net.size(), codec, &error), net.size()) << error;
  EXPECT_TRUE(received.valid);
  EXPECT_EQ(NetOf(received), net);
}

TEST(Scenario, TheOwnItemRulesTravelWithTheirPlacesAndTimers) {
  FakeScenarioCodec codec;
  Scenario s;
  std::string error;
  // The count is followed by x y z triples: 1 0 1, then 2 0 2, then 3 0 3, so the x of place 2 is
  // 3.
  ASSERT_TRUE(LoadText(s, BaseCamp("GameType 2 PauseTime 60 InitialPlacesCount 3 1 0 1 2 0 2 3 0 3 TimeToOwn 90"),
                       codec, &error))
      << error;
  // The 7 stands nowhere in the rules text, so it cannot be one of the numbers read from it.
  EXPECT_EQ(s.rules.itemDefinition, 7);
  ASSERT_EQ(s.rules.initialPlaces.size(), 3u);
  EXPECT_FLOAT_EQ(s.rules.initialPlaces[2].x, 3);
  EXPECT_EQ(s.rules.timeLimit, 0) << "a scenario without TimeLimit has no time limit";
  // The text above sets neither the time left nor the holder, so they are put in by hand to show
  // that the net form carries them too.
  s.rules.ownTimeLeft = 12.5f;
  s.rules.holder = 3;
  const std::vector<std::uint8_t> net = NetOf(s);
  Scenario received;
  ASSERT_EQ(received.ReadNet(net.data(), net.size(), codec, &error), net.size()) << error;
  EXPECT_FLOAT_EQ(received.rules.ownTimeLeft, 12.5f);
  EXPECT_EQ(received.rules.holder, 3);
  EXPECT_EQ(NetOf(received), net);
}

// Anything a game cannot play refuses the whole file; the defaults stay.
TEST(Scenario, AFileOutsideTheRangesIsRefusedWholeAndSaysWhere) {
  // Nine complete, empty roles, so that the count alone is wrong and the refusal cannot come from
  // a malformed role.
  const std::string nine = [] {
    std::string roles;
    for (int i = 0; i < 9; ++i) roles += "Name \"R\" NumSoldiers 0 Color 0 AIType 0\n";
    return roles;
  }();
  // Each case spoils one part of the text, and says is a word the error must contain. In the seven
  // soldiers case only one record follows the count, so the error names NumSoldiers only if the
  // count is checked before the records are read. In the missing key case Color stands where
  // NumSoldiers is due, and the error names the key that was expected.
  const struct {
    const char* what;
    std::string text;
    const char* says;
  } cases[] = {
      {"nine roles",
       "GUID \"g\" Desc \"d\" Sector \"s\" Time 1 0 Rules GameType 0 PauseTime 0 GroundObjectsCount 0 "
       "NumRoles 9 " +
           nine,
       "NumRoles"},
      {"seven soldiers",
       BaseCamp("GameType 0 PauseTime 0",
                "Name \"R\" NumSoldiers 7\n" + Soldier("a", "Recruit", "ItemsCount 0") + "Color 1 AIType 0\n"),
       "NumSoldiers"},
      {"an unknown model",
       BaseCamp("GameType 0 PauseTime 0",
                "Name \"R\" NumSoldiers 1\n" + Soldier("a", "Ghost", "ItemsCount 0") + "Color 1 AIType 0\n"),
       "Ghost"},
      {"an unknown pocket",
       BaseCamp("GameType 0 PauseTime 0", "Name \"R\" NumSoldiers 1\n" +
                                              Soldier("a", "Recruit", "ItemsCount 1 Item \"Knife\" Into Pocket99") +
                                              "Color 1 AIType 0\n"),
       "Pocket99"},
      {"the item without places", BaseCamp("GameType 2 PauseTime 0 InitialPlacesCount 0 TimeToOwn 5"),
       "InitialPlacesCount"},
      {"colour 8", BaseCamp("GameType 0 PauseTime 0", "Name \"R\" NumSoldiers 0 Color 8 AIType 0\n"), "Color"},
      {"AI type 3", BaseCamp("GameType 0 PauseTime 0", "Name \"R\" NumSoldiers 0 Color 1 AIType 3\n"), "AIType"},
      {"a pause below zero", BaseCamp("GameType 0 PauseTime -1"), "time"},
      {"a time limit of nan", BaseCamp("GameType 0 PauseTime 1 TimeLimit nan"), "time"},
      {"game type 3", BaseCamp("GameType 3 PauseTime 1"), "GameType"},
      {"defender colour 8",
       BaseCamp("GameType 1 PauseTime 1 CheckPlaceCenter 0 0 0 CheckPlaceRadius 3 "
                "TimeToSpendOnCheckPlace 60 DefenderColor 8"),
       "DefenderColor"},
      {"a missing key", BaseCamp("GameType 0 PauseTime 0", "Name \"R\" Color 1 AIType 0\n"), "NumSoldiers"},
  };
  FakeScenarioCodec codec;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scenario s;
    // Set beforehand to show that a refused load overwrites it: neither this value nor the guid of
    // a half-read file may remain.
    s.guid = "kept?";
    std::string error;
    EXPECT_FALSE(LoadText(s, c.text, codec, &error));
    EXPECT_FALSE(s.valid);
    EXPECT_EQ(s.guid, "Invalid GUID");
    EXPECT_EQ(s.NumRoles(), 0);
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    // rfind from position 0 can match only at the very start, so the message has to begin with the
    // line.
    EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
  }
  // Hours 24 are a day's end; 25 are none.
  Scenario s;
  std::string text = BaseCamp();
  // Both strings are seven characters long and the minutes stay, so the accepted text reads 24 30:
  // the limit applies to the hour alone.
  text.replace(text.find("Time 14"), 7, "Time 24");
  EXPECT_TRUE(LoadText(s, text, codec));
  text.replace(text.find("Time 24"), 7, "Time 25");
  std::string error;
  EXPECT_FALSE(LoadText(s, text, codec, &error));
  EXPECT_NE(error.find("hours"), std::string::npos) << error;
}

TEST(Scenario, EveryCutOfTheNetFormIsRefusedAndLeavesTheScenario) {
  FakeScenarioCodec codec;
  Scenario s;
  ASSERT_TRUE(LoadText(s, BaseCamp(), codec));
  const std::vector<std::uint8_t> net = NetOf(s);
  // The loop stops one short of the full size, so it tries each proper prefix, the empty one
  // included. The guid comes first in the form, so it would be the first value lost if ReadNet
  // stored fields before it had read them all.
  for (std::size_t n = 0; n < net.size(); ++n) {
    Scenario kept;
    kept.guid = "kept";
    ASSERT_EQ(kept.ReadNet(net.data(), n, codec), 0u) << "cut at " << n;
    EXPECT_EQ(kept.guid, "kept");
  }
}

// Byte offsets of a tiny scenario's net form, changed one at a time.
TEST(Scenario, ANetFormOutsideTheRangesIsRefused) {
  FakeScenarioCodec codec;
  Scenario s;
  s.guid = "g";
  s.desc = "d";
  s.sector = "s";
  s.roles.resize(1);
  s.roles[0].name = "R";
  s.roles[0].soldiers.resize(1);
  s.roles[0].soldiers[0].name = "N";
  s.roles[0].soldiers[0].model = 1;
  // The entry holds two description bytes, 1 and K, and then pocket type 5; these sizes enter the
  // offsets below.
  s.roles[0].soldiers[0].inventory.push_back({{1, 'K'}, 5});
  s.roles[0].colour = 3;
  const std::vector<std::uint8_t> net = NetOf(s);
  std::string error;
  Scenario ok;
  // The unchanged bytes must read first, or a refusal below could have some other cause than the
  // changed byte.
  ASSERT_EQ(ok.ReadNet(net.data(), net.size(), codec, &error), net.size()) << error;
  // guid(2) desc(2) sector(2) hours minutes, rules 12, ground count, role count at 21.
  const std::size_t roleCount = 21, soldierCount = roleCount + 3, model = soldierCount + 3;
  // From the role count at 21, one count byte and a two-byte name lead to the soldier count at 24,
  // and the same again to the model at 27. The skill record starts at 55 and takes 53 bytes; an
  // item count and the two description bytes follow, so the pocket is at 111, the colour at 112
  // and the AI type at 113.
  const std::size_t skills = model + 28, pocket = skills + 53 + 1 + 2;
  // A field added to the net form ahead of these offsets moves them, and a case would then change
  // some other byte, so they have to be counted again with each change of the form.
  const struct {
    const char* what;
    std::size_t at;
    std::uint8_t value;
  } cases[] = {
      {"hours 25", 6, 25},
      {"minutes 60", 7, 60},
      {"game type 3", 8, 3},
      {"nine roles", roleCount, 9},
      {"seven soldiers", soldierCount, 7},
      {"model 2 of 2", model, 2},
      {"a skill record with progress", skills + 52, 1},
      {"pocket type 75", pocket, 75},
      {"pocket type 0", pocket, 0},
      {"colour 8", pocket + 1, 8},
      {"AI type 3", pocket + 2, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> bad = net;
    ASSERT_LT(c.at, bad.size());
    bad[c.at] = c.value;
    Scenario r;
    EXPECT_EQ(r.ReadNet(bad.data(), bad.size(), codec), 0u);
    EXPECT_FALSE(r.valid);
  }
}

TEST(ScenarioSummaryForm, CarriesTheLobbyValuesOfExistingRolesOnly) {
  FakeScenarioCodec codec;
  Scenario host;
  ASSERT_TRUE(LoadText(host, BaseCamp(), codec));
  // Only the host is changed. The client loads the plain file below, so a changed value seen there
  // has come through the summary.
  host.rules.timeOutPenalty = true;
  host.rules.sharedPause = false;
  host.rules.slomo = true;
  host.rules.slomoSpeed = 0.25f;
  host.rules.timeLimit = 600;
  host.hours = 6;
  host.roles[0].slots[2] = false;
  host.roles[1].colour = 4;
  std::vector<std::uint8_t> bytes;
  ScenarioSummary::FromScenario(host).Write(bytes);
  ASSERT_EQ(bytes.size(), kSummaryBytes);

  Scenario client;
  ASSERT_TRUE(LoadText(client, BaseCamp(), codec));
  ScenarioSummary sum;
  ASSERT_TRUE(sum.Read(bytes.data(), bytes.size()));
  EXPECT_EQ(sum.Guid(), "base-camp");
  ASSERT_TRUE(sum.ApplyTo(client));
  EXPECT_TRUE(client.rules.timeOutPenalty);
  EXPECT_FALSE(client.rules.sharedPause);
  EXPECT_TRUE(client.rules.slomo);
  EXPECT_FLOAT_EQ(client.rules.slomoSpeed, 0.25f);
  EXPECT_FLOAT_EQ(client.rules.timeLimit, 600);
  EXPECT_EQ(client.hours, 6);
  EXPECT_FALSE(client.roles[0].slots[2]);
  EXPECT_TRUE(client.roles[0].slots[1]);
  EXPECT_EQ(client.roles[1].colour, 4);
  EXPECT_EQ(client.NumRoles(), 2) << "a summary makes no roles";

  // These offsets point into the fixed layout of the summary: the hours at 32, a flag at 49, a
  // slot flag at 55 and a colour at 103. Flags are bytes, and a 2 is refused rather than taken as
  // true.
  const struct {
    const char* what;
    std::size_t at;
    std::uint8_t value;
  } bad[] = {{"colour 8", 103, 8}, {"slot flag 2", 55, 2}, {"hours 25", 32, 25}, {"flag a 2", 49, 2}};
  for (const auto& c : bad) {
    SCOPED_TRACE(c.what);
    ScenarioSummary b = sum;
    b.bytes[c.at] = c.value;
    // Each case gets its own copy of the client, so that one case cannot disturb the next; the
    // refused summary must leave its hours at 6 and its colour at 4.
    Scenario kept = client;
    EXPECT_FALSE(b.ApplyTo(kept));
    EXPECT_EQ(kept.hours, 6);
    EXPECT_EQ(kept.roles[1].colour, 4);
  }
  EXPECT_FALSE(sum.Read(bytes.data(), bytes.size() - 1));
}

class ScenarioFiles : public sqtest::TempFolderTest {};

TEST_F(ScenarioFiles, TheListHoldsEveryReadableFileUnderTheFolderAndItsSubfolders) {
  FakeScenarioCodec codec;
  Scenario s;
  ASSERT_TRUE(LoadText(s, BaseCamp(), codec));
  ASSERT_TRUE(plat::fs::MakeFolder("Scenarios\\More"));
  {
    TextWriter w("Scenarios\\BaseCamp.sqs", true);
    s.Save(w, codec);
    ASSERT_TRUE(w.Close());
  }
  s.guid = "duel";
  s.rules.gameType = kGameNone;
  // Drops the Raiders, so the second file lists one role against two in the first.
  s.roles.pop_back();
  {
    TextWriter w("Scenarios\\More\\Duel.sqs", true);
    s.Save(w, codec);
    ASSERT_TRUE(w.Close());
  }
  // A third file that does not load: the list has to skip it and still hold the other two.
  sqtest::WriteFile(dir_ / "Scenarios" / "Broken.sqs", "not a scenario");
  // The files are new, so the cached view of the folders is dropped before they are listed.
  plat::fs::InvalidateCache();
  const std::vector<ScenarioEntry> list = ListScenarios("Scenarios");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].guid, "base-camp");
  EXPECT_EQ(list[0].gameType, 1);
  EXPECT_EQ(list[0].numRoles, 2);
  EXPECT_EQ(list[0].sector, "DEMO");
  EXPECT_EQ(list[1].guid, "duel");
  EXPECT_EQ(list[1].numRoles, 1);
  Scenario back;
  std::string error;
  ASSERT_TRUE(back.LoadFile(list[1].path, codec, &error)) << error;
  EXPECT_EQ(back.guid, "duel");
}

TEST_F(ScenarioFiles, AReceivedNameIsABaseNameInTheReceivedFolderAndNeverReplacesOne) {
  // Both kinds of slash end a folder part, and only the last part is kept. Its extension becomes
  // .sqs, so quick.sav turns into quick.sqs; the space, the star and the question mark are
  // dropped; and a name with nothing left, such as "..", becomes Scenario.
  const struct {
    const char* sent;
    const char* path;
  } cases[] = {
      {"Duel.sqs", "Scenarios\\!Received!\\Duel.sqs"},
      {"..\\..\\Saves\\quick.sav", "Scenarios\\!Received!\\quick.sqs"},
      {"/etc/passwd", "Scenarios\\!Received!\\passwd.sqs"},
      {"..", "Scenarios\\!Received!\\Scenario.sqs"},
      {"a b*c?.sqs", "Scenarios\\!Received!\\abc.sqs"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReceivedScenarioPath(c.sent), c.path) << c.sent;
  ASSERT_TRUE(plat::fs::MakeFolder("Scenarios\\!Received!"));
  sqtest::WriteFile(dir_ / "Scenarios" / "!Received!" / "Duel.sqs", "x");
  plat::fs::InvalidateCache();
  // Duel.sqs is taken now, so a number goes between the name and the extension.
  EXPECT_EQ(ReceivedScenarioPath("Duel.sqs"), "Scenarios\\!Received!\\Duel1.sqs");
}

}  // namespace
