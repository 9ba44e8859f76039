// sqtool hudshot and infoshot refuse what it cannot use before it starts the game: a
// missing output, a width without its height, an unknown option, a number
// of seconds out of range, a folder that is no game folder.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "sqtool/Commands.h"

namespace {

TEST(HudShotArgs, RefusedBeforeTheGameStarts) {
  struct Case {
    sqtool::Args args;
    int rc;
  };
  const Case cases[] = {
      {{"hudshot", "game"}, 2},
      {{"hudshot", "game", "out.png", "800"}, 2},
      {{"hudshot", "game", "out.png", "--shout", "x"}, 2},
      {{"hudshot", "game", "out.png", "--exec"}, 2},
      // Seconds of game time: a number above 0 and up to ten minutes.
      {{"hudshot", "game", "out.png", "--seconds", "0"}, 2},
      {{"hudshot", "game", "out.png", "--seconds", "-3"}, 2},
      {{"hudshot", "game", "out.png", "--seconds", "601"}, 2},
      {{"hudshot", "game", "out.png", "--seconds", "nan"}, 2},
      {{"hudshot", "game", "out.png", "--seconds", "20s"}, 2},
  };
  for (const Case& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(sqtool::CmdHudShot(c.args, out, err), c.rc) << c.args.back();
    EXPECT_NE(err.str().find("usage"), std::string::npos) << c.args.back();
  }
  std::ostringstream out, err;
  EXPECT_NE(sqtool::CmdHudShot({"hudshot", "/nonexistent-game-folder", "out.png"}, out, err), 0);
  EXPECT_FALSE(err.str().empty());
}

TEST(InfoShotArgs, RefusedBeforeTheGameStarts) {
  const sqtool::Args cases[] = {
      {"infoshot", "game", "out.png"},
      {"infoshot", "game", "out.png", "Falcon AR", "800"},
      {"infoshot", "game", "out.png", "Falcon AR", "--addon"},
      {"infoshot", "game", "out.png", "Falcon AR", "--curves"},
  };
  for (const sqtool::Args& args : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(sqtool::CmdInfoShot(args, out, err), 2) << args.back();
    EXPECT_NE(err.str().find("usage"), std::string::npos) << args.back();
  }
  std::ostringstream out, err;
  EXPECT_NE(sqtool::CmdInfoShot({"infoshot", "/nonexistent-game-folder", "out.png", "Falcon AR"}, out, err), 0);
  EXPECT_FALSE(err.str().empty());
}

}  // namespace
