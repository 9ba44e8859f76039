// sqtool bulletmaps over the demo folder and over copies of it whose
// cartridge list is changed: every pair listed, a key that is no ammunition
// or a damaged list counted as a problem, and --check printing only those.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/TextWriter.h"
#include "tools/ToolRun.h"

namespace {

namespace fs = std::filesystem;
using tooltest::Contains;
using tooltest::Tool;

class SqtoolBulletMaps : public tooltest::DemoFolderToolTest {
 protected:
  // The demo folder seen through links, with INI's cartridge list replaced
  // (absent with `present` false); the copy is cheap and the demo stays whole.
  std::string GameWithList(const std::string& text, bool present = true) {
    const fs::path game = fs::current_path() / "game";
    fs::create_directories(game / "INI");
    for (const fs::directory_entry& e : fs::directory_iterator(game_))
      if (e.path().filename() != "INI") fs::create_symlink(e.path(), game / e.path().filename());
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(game_) / "INI"))
      if (e.path().filename() != "bulletmaps.ini") fs::create_symlink(e.path(), game / "INI" / e.path().filename());
    if (present) {
      // Scrambled, as the folder's builder writes it.
      TextWriter w((game / "INI" / "bulletmaps.ini").string(), true);
      w.WriteKey(text, false);
      EXPECT_TRUE(w.Close());
    }
    return game.string();
  }
};

TEST_F(SqtoolBulletMaps, TheDemoListsEveryCartridgeAndChecksClean) {
  const auto all = Tool({"bulletmaps", game_});
  EXPECT_EQ(all.code, 0) << all.out << all.err;
  for (const char* line :
       {"\"5.56 Ball\" \"556.sqb\"\n", "\"40mm Rocket\" \"40mmRocket.sqb\"\n", "9 pair(s), 0 problem(s)\n"})
    EXPECT_TRUE(Contains(all.out, line)) << line << "\n" << all.out;
  const auto check = Tool({"bulletmaps", game_, "--check"});
  EXPECT_EQ(check.code, 0);
  EXPECT_EQ(check.out, "9 pair(s), 0 problem(s)\n");
}

struct BadListCase {
  const char* name;
  const char* list;  // null: no list at all
  std::vector<const char*> said;
};

class BadBulletMaps : public SqtoolBulletMaps, public ::testing::WithParamInterface<BadListCase> {};

TEST_P(BadBulletMaps, AreProblemsAndOnlyTheyAreChecked) {
  const BadListCase& c = GetParam();
  const std::string game = GameWithList(c.list ? c.list : "", c.list != nullptr);
  const auto r = Tool({"bulletmaps", game, "--check"});
  EXPECT_EQ(r.code, 1) << r.out << r.err;
  for (const char* line : c.said) EXPECT_TRUE(Contains(r.out, line)) << line << "\n" << r.out;
  EXPECT_FALSE(Contains(r.out, "\"9mm Ball\" \"9mm.sqb\"\n")) << "--check listed a good pair";
}

INSTANTIATE_TEST_SUITE_P(
    Sqtool, BadBulletMaps,
    ::testing::Values(BadListCase{"UnknownKind",
                                  "2\n\"9mm Ball\" \"9mm.sqb\"\n\"Plasma Cell\" \"Plasma.sqb\"\n",
                                  {"\"Plasma Cell\" \"Plasma.sqb\" (no such ammunition)\n",
                                   "2 pair(s), 1 problem(s)\n"}},
                      // A weapon is a known item but no cartridge.
                      BadListCase{"NotAmmunition",
                                  "2\n\"9mm Ball\" \"9mm.sqb\"\n\"Falcon AR\" \"556.sqb\"\n",
                                  {"\"Falcon AR\" \"556.sqb\" (no such ammunition)\n", "1 problem(s)\n"}},
                      // The count promises more than follows: the pair read is kept.
                      BadListCase{"CutShort",
                                  "3\n\"9mm Ball\" \"9mm.sqb\"\n\"5.56 Ball\"",
                                  {"is damaged or missing", "1 pair(s), 1 problem(s)\n"}},
                      BadListCase{"NoCount", "\"9mm Ball\" \"9mm.sqb\"\n", {"is damaged or missing"}},
                      BadListCase{"Missing", nullptr, {"is damaged or missing", "0 pair(s), 1 problem(s)\n"}}),
    [](const ::testing::TestParamInfo<BadListCase>& i) { return std::string(i.param.name); });

TEST_F(SqtoolBulletMaps, AnUnknownFlagIsAUsageError) {
  const auto r = Tool({"bulletmaps", game_, "--chek"});
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(Contains(r.err, "usage: sqtool bulletmaps")) << r.err;
}

}  // namespace
