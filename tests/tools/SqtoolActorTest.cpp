#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/Scrambler.h"
#include "sqtool/Commands.h"
#include "support/TestSupport.h"
#include "tools/ToolRun.h"

namespace {

using tooltest::Tool;
using tooltest::ToolRun;

void WriteScrambled(const std::string& path, const std::string& text) {
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  ScrambleBytes(bytes.data(), bytes.size(), kDataFileScrambleState);
  sqtest::WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// A game folder with the soldier's archive and the pictures of "T".
class SqtoolActorTest : public sqtest::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    for (const char* f : {"Actors/Monsters/soldier.act", "bmp/hud/faces/T.sqb", "bmp/hud/faces/T_Disabled.sqb",
                          "bmp/hud/LargeFaces/T_big.sqb", "bmp/hud/Dummies/T.sqb"})
      sqtest::WriteFile(f, "x");
  }
};

TEST_F(SqtoolActorTest, DefinitionsAsTheGameReadsThem) {
  const std::string body =
      "ActorFile \"soldier.act\" Name \"Tess\" Face \"T\" LargeFace \"T\" Body \"T\"\n"
      "  HP 90 EN 120 STR 60 AGT 70\n"
      "Inventory 2 VARIANT END_VARIANT VARIANT LEVEL 10 END_VARIANT EndOfInventory\n"
      "Room \"Yard\"\nBiography Knows the hills.\n";
  WriteScrambled("ActorsINI/Squad/T.ini", body);
  struct Case {
    std::vector<std::string> args;
    int code;
    std::vector<std::string> out, err;
  };
  const Case cases[] = {
      {{"actor", "Squad\\T"},
       0,
       {"name       Tess", "model      Monsters\\soldier.act", "EN 90  EYE 0", "HP 90/90  PH 90/90",
        "room       \"Yard\"", "biography  Knows the hills.", "bmp\\hud\\faces\\T_Disabled.sqb\n"},
       {}},
      {{"actor", "ActorsINI\\Squad\\T.ini", "--seed", "1"}, 0, {"variant    1\n"}, {}},
      {{"actor", "ActorsINI\\Squad\\T.ini", "--seed", "3", "--level", "11"}, 0, {"variant    2  LEVEL 10"}, {}},
      {{"actor", "ActorsINI\\Squad\\T.ini", "--seed", "3", "--level", "4"}, 0, {"variant    2\n"}, {}},
      {{"actor", "Squad\\Nobody"}, 1, {}, {"cannot read ActorsINI\\Squad\\Nobody.ini"}},
      {{"actor", "Squad\\T", "--seed"}, 2, {}, {"usage"}},
      {{"actor"}, 2, {}, {"usage"}},
      {{"actor", "--data", "no/such/folder", "Squad\\T"}, 1, {}, {"no game folder"}},
  };
  for (const Case& c : cases) {
    const ToolRun run = Tool(c.args);
    EXPECT_EQ(run.code, c.code) << c.args.back() << "\n" << run.out << run.err;
    for (const std::string& s : c.out) EXPECT_NE(run.out.find(s), std::string::npos) << s << "\n" << run.out;
    for (const std::string& s : c.err) EXPECT_NE(run.err.find(s), std::string::npos) << s << "\n" << run.err;
  }
}

TEST_F(SqtoolActorTest, ProblemsMakeTheExitCodeOne) {
  struct Case {
    std::string text;
    std::string problem;
  };
  const Case cases[] = {
      {"ActorFile \"soldier.act\" Face \"T\" LargeFace \"T\" Body \"T\" HP 5 Inventory 1 VARIANT "
       "Weapon \"Laser\" END_VARIANT EndOfInventory",
       "\"Laser\" is no item"},
      {"ActorFile \"soldier.act\" Face \"Who\" LargeFace \"T\" Body \"T\" HP 5", "bmp\\hud\\faces\\Who.sqb is missing"},
      {"ActorFile \"soldier.act\" Face \"T\" LargeFace \"T\" Body \"Who\" HP 5",
       "bmp\\hud\\Dummies\\Who.sqb is missing"},
      {"ActorFile \"tank.act\" Face \"T\" LargeFace \"T\" Body \"T\" HP 5",
       "no model Monsters\\tank.act (no archive Actors\\Monsters\\tank.act)"},
      {"ActorFile \"..\\\\..\\\\x.act\"", "gives no actor"},
  };
  for (const Case& c : cases) {
    sqtest::WriteFile("def.ini", c.text);
    const ToolRun run = Tool({"actor", "def.ini", "--plain"});
    EXPECT_EQ(run.code, 1) << c.text;
    EXPECT_NE(run.err.find(c.problem), std::string::npos) << c.problem << "\n" << run.err;
  }
  // A group: every actor printed, in file order.
  sqtest::WriteFile("group.ini",
                    "PlayersInGroup 2 Position 1 0 1 ActorFile soldier.act Name \"A\" Face \"T\" Body \"T\" HP 5 "
                    "Inventory 0 VARIANT END_VARIANT EndOfInventory Position 2 0 1 ActorFile soldier.act Name \"B\" "
                    "Face \"T\" Body \"T\" HP 6 Inventory 0 VARIANT END_VARIANT EndOfInventory");
  const ToolRun group = Tool({"actor", "group.ini", "--plain", "--group"});
  EXPECT_EQ(group.code, 0) << group.err;
  EXPECT_LT(group.out.find("name       A"), group.out.find("name       B"));
  EXPECT_EQ(Tool({"actor", "def.ini", "--plain", "--group"}).code, 1);  // no "PlayersInGroup": nobody
}

TEST_F(SqtoolActorTest, Nicknames) {
  WriteScrambled("INI/NickNames",
                 "node Total_Kills\n bound 0 Str \"Green\" NULL\n bound infinity Str \"Killer\" NULL\nend_node\n"
                 "set_nick word# 1 Str \"Ghost\"\n IsSniper 1 infinity\nend_set_nick\n"
                 "synonyms \"Killer\"\n \"Butcher\" 1.0\nend_synonyms\n");
  const ToolRun sniper = Tool({"nickname", "IsSniper=1", "Total_Kills=5"});
  EXPECT_EQ(sniper.code, 0) << sniper.err;
  EXPECT_NE(sniper.out.find("nickname   \"Ghost\""), std::string::npos) << sniper.out;
  const ToolRun killer = Tool({"nickname", "Total_Kills=5"});
  EXPECT_NE(killer.out.find("nickname   \"Killer\""), std::string::npos) << killer.out;
  EXPECT_NE(killer.out.find("synonym    \"Butcher\""), std::string::npos) << killer.out;
  EXPECT_NE(Tool({"nickname"}).out.find("nickname   \"Green\""), std::string::npos);
  for (const char* bad : {"Total_Kills", "Nope=1", "Total_Kills=x", "NULL=1"})
    EXPECT_EQ(Tool({"nickname", bad}).code, 2) << bad;
  EXPECT_EQ(Tool({"nickname", "--data", "no/such/folder"}).code, 1);
}

}  // namespace
