/*
 * Runs the tool's actor and nickname commands on small definitions written by the tests and checks
 * the exit code and pieces of the printed text. Definitions that stand in for game data are
 * scrambled before they are written; loose ones stay plain and are read with --plain. Throughout,
 * 0 means a clean answer, 1 that the data could not be read or has a problem, and 2 that the
 * command line was refused.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/Scrambler.h"
#include "sqtool/Commands.h"
#include "support/DemoFolder.h"
#include "support/TestSupport.h"
#include "tools/ToolRun.h"

namespace {

using tooltest::Tool;
using tooltest::ToolRun;

// Scrambles a copy in place, starting from the data files' own state, then writes it as a string
// built from the byte range, so zero bytes do not cut it short.
void WriteScrambled(const std::string& path, const std::string& text) {
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  ScrambleBytes(bytes.data(), bytes.size(), kDataFileScrambleState);
  sqtest::WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// The demo folder (the soldier's archive, the squad's pictures, the items)
// with the test's definitions under ActorsINI\ToolTest; plain files are
// written in the test's own folder.
class SqtoolActorTest : public tooltest::DemoFolderToolTest {
 protected:
  // The name is relative to the ToolTest folder, so "T.ini" is reached both as ToolTest\T and as
  // ActorsINI\ToolTest\T.ini.
  void WriteDefinition(const std::string& name, const std::string& text) {
    WriteScrambled(game_ + "/ActorsINI/ToolTest/" + name, text);
  }
  // Takes its words by value because it puts the command and data folder in front of them.
  ToolRun Actor(std::vector<std::string> args) {
    args.insert(args.begin(), {"actor", "--data", game_});
    return Tool(args);
  }
};

TEST_F(SqtoolActorTest, DefinitionsAsTheGameReadsThem) {
  // EN is written as 120 but must be shown as 90, the same as HP, and EYE, which is not given, as
  // 0. Of the two variants the first is empty; the second has a weapon behind LEVEL 10.
  const std::string body =
      "ActorFile \"soldier.act\" Name \"Tess\" Face \"Hale\" LargeFace \"Hale\" Body \"Hale\"\n"
      "  HP 90 EN 120 STR 60 AGT 70\n"
      "Inventory 2 VARIANT END_VARIANT VARIANT LEVEL 10 Weapon \"Kestrel P9\" Loaded \"9mm Ball\" 15 NotDamaged "
      "END_VARIANT EndOfInventory\n"
      "Room \"Yard\"\nBiography Knows the hills.\n";
  WriteDefinition("T.ini", body);
  struct Case {
    std::vector<std::string> args;
    int code;
    std::vector<std::string> out, err;
  };
  // Seed 1 must draw variant 1 and seed 3 variant 2. A closing newline in an expected piece pins
  // the end of its line: at level 4 "variant    2" must not be followed by LEVEL 10, while at
  // level 11 it is, and the weapon appears.
  const Case cases[] = {
      {{"ToolTest\\T"},
       0,
       {"name       Tess", "model      Monsters\\soldier.act", "EN 90  EYE 0", "HP 90/90  PH 90/90",
        "room       \"Yard\"", "biography  Knows the hills.", "picture    BMP\\HUD\\FACES\\HALE_DISABLED.SQB\n",
        "doll       bmp\\hud\\Dummies\\Hale.sqb\n"},
       {}},
      {{"ActorsINI\\ToolTest\\T.ini", "--seed", "1"}, 0, {"variant    1\n"}, {}},
      {{"ActorsINI\\ToolTest\\T.ini", "--seed", "3", "--level", "11"},
       0,
       {"variant    2  LEVEL 10", "item       Hands: Kestrel P9 loaded 9mm Ball x15  (new)"},
       {}},
      {{"ActorsINI\\ToolTest\\T.ini", "--seed", "3", "--level", "4"}, 0, {"variant    2\n"}, {}},
      {{"ToolTest\\Nobody"}, 1, {}, {"cannot read ActorsINI\\ToolTest\\Nobody.ini"}},
      {{"ToolTest\\T", "--seed"}, 2, {}, {"usage"}},
  };
  for (const Case& c : cases) {
    const ToolRun run = Actor(c.args);
    EXPECT_EQ(run.code, c.code) << c.args.back() << "\n" << run.out << run.err;
    for (const std::string& s : c.out) EXPECT_NE(run.out.find(s), std::string::npos) << s << "\n" << run.out;
    for (const std::string& s : c.err) EXPECT_NE(run.err.find(s), std::string::npos) << s << "\n" << run.err;
  }
  // These two call the tool directly, since the helper would add the demo's data folder.
  EXPECT_EQ(Tool({"actor"}).code, 2);
  EXPECT_NE(Tool({"actor", "--data", "no/such/folder", "Squad\\Hale"}).err.find("no game folder"), std::string::npos);
}

TEST_F(SqtoolActorTest, ProblemsMakeTheExitCodeOne) {
  struct Case {
    std::string text;
    std::string problem;
  };
  const Case cases[] = {
      {"ActorFile \"soldier.act\" Face \"Hale\" LargeFace \"Hale\" Body \"Hale\" HP 5 Inventory 1 VARIANT "
       "Weapon \"Laser\" END_VARIANT EndOfInventory",
       "\"Laser\""},
      {"ActorFile \"soldier.act\" Face \"Who\" LargeFace \"Hale\" Body \"Hale\" HP 5", "bmp\\hud\\faces\\Who.sqb"},
      {"ActorFile \"soldier.act\" Face \"Hale\" LargeFace \"Hale\" Body \"Who\" HP 5",
       "picture bmp\\hud\\Dummies\\Who.sqb is missing"},
      {"ActorFile \"tank.act\" Face \"Hale\" LargeFace \"Hale\" Body \"Hale\" HP 5", "has no model"},
      {"ActorFile \"..\\\\..\\\\x.act\"", "gives no actor"},
  };
  for (const Case& c : cases) {
    sqtest::WriteFile("def.ini", c.text);
    // The absolute path keeps pointing at the test's file even if the tool changes its current
    // folder.
    const ToolRun run = Actor({(std::filesystem::current_path() / "def.ini").string(), "--plain"});
    EXPECT_EQ(run.code, 1) << c.text;
    EXPECT_NE(run.err.find(c.problem), std::string::npos) << c.problem << "\n" << run.err;
  }
  // A group: every actor printed, in file order.
  sqtest::WriteFile("group.ini",
                    "PlayersInGroup 2 Position 1 0 1 ActorFile soldier.act Name \"A\" Face \"Hale\" Body \"Hale\" "
                    "HP 5 Inventory 0 VARIANT END_VARIANT EndOfInventory Position 2 0 1 ActorFile soldier.act Name "
                    "\"B\" Face \"Hale\" Body \"Hale\" HP 6 Inventory 0 VARIANT END_VARIANT EndOfInventory");
  const std::string group = (std::filesystem::current_path() / "group.ini").string();
  const ToolRun run = Actor({group, "--plain", "--group"});
  // Neither actor names a LargeFace, and that must not count as a problem here.
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_LT(run.out.find("name       A"), run.out.find("name       B"));
  // The file still holds the last text written by the loop above.
  const std::string single = (std::filesystem::current_path() / "def.ini").string();
  EXPECT_EQ(Actor({single, "--plain", "--group"}).code, 1);  // no "PlayersInGroup": nobody
}

TEST_F(SqtoolActorTest, Nicknames) {
  // Written under the current folder, where the nickname runs without --data look. With no counts
  // given the kills fall under bound 0, "Green"; 5 kills pass it and reach "Killer", whose synonym
  // is "Butcher".
  WriteScrambled("INI/NickNames",
                 "node Total_Kills\n bound 0 Str \"Green\" NULL\n bound infinity Str \"Killer\" NULL\nend_node\n"
                 "set_nick word# 1 Str \"Ghost\"\n IsSniper 1 infinity\nend_set_nick\n"
                 "synonyms \"Killer\"\n \"Butcher\" 1.0\nend_synonyms\n");
  // Five kills alone would give "Killer", so this shows that the matching set_nick wins over the
  // node.
  const ToolRun sniper = Tool({"nickname", "IsSniper=1", "Total_Kills=5"});
  EXPECT_EQ(sniper.code, 0) << sniper.err;
  EXPECT_NE(sniper.out.find("nickname   \"Ghost\""), std::string::npos) << sniper.out;
  const ToolRun killer = Tool({"nickname", "Total_Kills=5"});
  EXPECT_NE(killer.out.find("nickname   \"Killer\""), std::string::npos) << killer.out;
  EXPECT_NE(killer.out.find("synonym    \"Butcher\""), std::string::npos) << killer.out;
  EXPECT_NE(Tool({"nickname"}).out.find("nickname   \"Green\""), std::string::npos);
  // In turn: no value, an unknown name, a value that is no number, and NULL, a word of the file's
  // format but no count.
  for (const char* bad : {"Total_Kills", "Nope=1", "Total_Kills=x", "NULL=1"})
    EXPECT_EQ(Tool({"nickname", bad}).code, 2) << bad;
  EXPECT_EQ(Tool({"nickname", "--data", "no/such/folder"}).code, 1);
}

}  // namespace
