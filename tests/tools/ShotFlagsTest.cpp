// The shot commands' shared reading of their flags and size words: values
// taken by count, repeated flags kept in order with the last one winning,
// bare words only up to the command's allowance; and each command refusing
// a bad line with its usage before it starts the game.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "sqtool/Commands.h"
#include "sqtool/ShotFlags.h"

namespace {

using sqtool::Args;
using sqtool::ShotFlags;

TEST(ShotFlags, FlagsTakeTheirValuesAndBareWordsTheirAllowance) {
  const struct {
    Args words;
    std::size_t bare;
    bool ok;
    const char* exec;  // the last --exec
    int clicks;        // uses of --click
    std::size_t bareOut;
  } cases[] = {
      {{}, 2, true, "", 0, 0},
      {{"640", "480"}, 2, true, "", 0, 2},
      {{"640", "480", "2"}, 2, false, "", 0, 0},             // a third size word
      {{"640"}, 0, false, "", 0, 0},                         // no size words taken
      {{"--exec", "A", "--exec", "B"}, 0, true, "B", 0, 0},  // the last wins
      {{"--exec", "--click"}, 0, true, "--click", 0, 0},     // a value is taken as it stands
      {{"--click", "1", "2", "--click", "3", "4"}, 0, true, "", 2, 0},
      {{"--click", "1"}, 0, false, "", 0, 0},  // short of its values
      {{"--exec"}, 0, false, "", 0, 0},
      {{"--shout"}, 2, false, "", 0, 0},                 // no such flag
      {{"-5", "--exec", "x", "7"}, 2, true, "x", 0, 2},  // one dash is a word
      {{"--graph", "640", "480"}, 2, true, "", 0, 2},    // a flag of no values
  };
  for (const auto& c : cases) {
    Args args = {"cmd", "game", "out.png"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    ShotFlags given;
    const bool ok = given.Parse(args, 3, {{"--exec", 1}, {"--click", 2}, {"--graph", 0}}, c.bare);
    std::string line;
    for (const auto& w : c.words) line += w + " ";
    ASSERT_EQ(ok, c.ok) << line;
    if (!ok) continue;
    EXPECT_EQ(given.Value("--exec"), c.exec) << line;
    EXPECT_EQ(given.Has("--exec"), *c.exec != 0) << line;
    EXPECT_EQ(int(given.Uses("--click").size()), c.clicks) << line;
    EXPECT_EQ(given.Bare().size(), c.bareOut) << line;
  }
  ShotFlags given;
  ASSERT_TRUE(given.Parse({"cmd", "--click", "1", "2", "--click", "3", "4"}, 1, {{"--click", 2}}, 0));
  EXPECT_EQ(given.Uses("--click"), (std::vector<std::vector<std::string>>{{"1", "2"}, {"3", "4"}}));
  EXPECT_EQ(given.Value("--seed", "1"), "1");
}

TEST(ShotFlags, EachShotCommandRefusesABadLineBeforeTheGameStarts) {
  const struct {
    int (*command)(const Args&, std::ostream&, std::ostream&);
    Args args;
    const char* said;
  } cases[] = {
      {sqtool::CmdStratShot, {"stratshot", "game", "out.png", "800"}, "usage"},
      {sqtool::CmdStratShot, {"stratshot", "game", "out.png", "--travel"}, "usage"},
      {sqtool::CmdStratShot, {"stratshot", "game", "out.png", "--view", "quests"}, "usage"},
      {sqtool::CmdTradeShot, {"tradeshot", "game"}, "usage"},
      {sqtool::CmdTradeShot, {"tradeshot", "game", "out.png", "--exec", "x", "800"}, "usage"},
      {sqtool::CmdModelerShot, {"modelershot", "game", "out.png", "800", "600"}, "usage"},
      {sqtool::CmdModelerShot, {"modelershot", "game", "out.png", "--size", "800"}, "usage"},
      {sqtool::CmdModelerShot, {"modelershot", "game", "out.png", "--select", "7x"}, "no AUID"},
      {sqtool::CmdMenuShot, {"menushot", "game", "6", "out.png", "--click", "900", "10"}, "outside"},
      {sqtool::CmdMenuShot, {"menushot", "game", "6", "out.png", "--clock", "2026-13-01 10:00"}, "--clock"},
      {sqtool::CmdMenuShot, {"menushot", "game", "6", "out.png", "--size", "800"}, "usage"},
      {sqtool::CmdMenuShot, {"menushot", "game", "6", "out.png", "640", "480"}, "usage"},
  };
  for (const auto& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(c.command(c.args, out, err), 2) << c.args[0] << " " << c.args.back();
    EXPECT_NE(err.str().find(c.said), std::string::npos) << c.args[0] << " " << c.args.back() << ": " << err.str();
  }
}

}  // namespace
