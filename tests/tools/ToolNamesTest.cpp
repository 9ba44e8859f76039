// Every sqtool command that takes a level or a model, run with each name the
// thing goes by: the same answer every time (the printed text and the
// pictures written), as one resolver names levels and one names models.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/MathTypes.h"
#include "sqtool/Commands.h"
#include "support/DemoFolder.h"
#include "support/TestSupport.h"

namespace {

struct Answer {
  int code = -1;
  std::string out, err, written;
};

// Runs the command with `{}` in its words replaced by the name; what it
// wrote to `file` (when given) is part of the answer.
Answer RunWith(std::vector<std::string> args, const std::string& name, const std::filesystem::path& file = {}) {
  for (std::string& a : args)
    if (a == "{}") a = name;
  if (!file.empty()) std::filesystem::remove(file);
  std::ostringstream out, err;
  Answer r;
  r.code = sqtool::RunTool(args, out, err);
  r.out = out.str();
  r.err = err.str();
  if (!file.empty() && std::filesystem::exists(file)) r.written = sqtest::ReadFile(file);
  return r;
}

class ToolNames : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sqtest::DemoFolder().ok) << sqtest::DemoFolder().error;
    game_ = sqtest::DemoFolder().game.string();
    old_ = std::filesystem::current_path();
    // Commands without a game folder look for levels in the current one.
    std::filesystem::current_path(game_);
  }
  void TearDown() override { std::filesystem::current_path(old_); }

  void SameForEveryName(const std::vector<std::string>& args, const std::vector<std::string>& names,
                        const std::filesystem::path& file = {}) {
    const Answer first = RunWith(args, names[0], file);
    std::string line;
    for (const std::string& a : args) line += a + " ";
    EXPECT_EQ(first.err, "") << line << names[0];
    if (!file.empty()) {
      EXPECT_FALSE(first.written.empty()) << line << names[0];
    }
    for (std::size_t i = 1; i < names.size(); ++i) {
      const Answer other = RunWith(args, names[i], file);
      EXPECT_EQ(other.code, first.code) << line << names[i] << "\n" << other.err;
      EXPECT_EQ(other.out, first.out) << line << names[i];
      EXPECT_EQ(other.err, first.err) << line << names[i];
      EXPECT_TRUE(other.written == first.written) << line << names[i] << ": another picture";
    }
  }

  std::string game_;
  std::filesystem::path old_;
};

TEST_F(ToolNames, EveryLevelCommandTakesEveryNameOfALevel) {
  const std::string pack = (std::filesystem::path(game_) / "Media.pack").string();
  const std::vector<std::string> names = {
      "DEMO", "demo", "Media.pack\\DEMO", "Media.pack/DEMO.sqi", pack + "/DEMO.sqp", pack + "/DEMO"};
  const std::string png = (sqtest::DemoFolder().root / "names.png").string();
  const std::vector<std::vector<std::string>> commands = {
      {"level", "info", "{}"},
      {"level", "map", "{}", png},
      {"level", "lightmap", "{}", "0", "--time", "21:00", png},
      {"raycast", "{}", "0", "1", "-35", "0", "1", "35"},
      {"sweep", "{}", "0", "0", "-33", "0", "0", "-27"},
      {"path", "{}", "-12", "0", "13", "-16", "3.2", "12"},
      {"throw", game_, "{}", "Bandage", "1", "2", "-20", "0", "1", "2", "--seconds", "0.5"},
      {"actorpath", game_, "{}", "2", "0", "-10", "2", "0", "-2", "--stand", "2", "0", "-6"},
      {"sight", game_, "{}", "-20", "1.6", "-5", "-21", "0", "-7", "--time", "22:00"},
      {"level", "shot", game_, "{}", png, "--size", "64", "64", "--frames", "1", "--time", "12:00"},
  };
  for (const auto& c : commands) SameForEveryName(c, names, c[0] == "level" && c[1] != "info" ? png : "");
}

// A level's description is named by its file or by the folder that holds it.
TEST_F(ToolNames, EveryLevelCommandTakesADescriptionByFileOrFolder) {
  const std::string folder = (sqtest::SourceDir() / "data" / "levels" / "DEMO").string();
  const std::vector<std::string> names = {folder + "/level.txt", folder, folder + "/"};
  const std::vector<std::vector<std::string>> commands = {
      {"level", "info", "{}"},
      {"path", "{}", "-12", "0", "13", "-16", "3.2", "12"},
      {"sight", game_, "{}", "-20", "1.6", "-5", "-21", "0", "-7"},
  };
  for (const auto& c : commands) SameForEveryName(c, names);
}

TEST_F(ToolNames, EveryModelCommandTakesEveryNameOfAModel) {
  const std::string png = (sqtest::DemoFolder().root / "names.png").string();
  SameForEveryName({"model", "info", game_, "{}"}, {"Monsters\\soldier.act", "Actors\\Monsters\\soldier.act",
                                                    "actors/monsters/SOLDIER.ACT", "soldier", "Monsters/soldier"});
  SameForEveryName({"modelshot", game_, "{}", "IDLE_STAND", png, "--time", "0", "--size", "64", "64"},
                   {"Monsters\\soldier.act", "Actors\\Monsters\\soldier.act", "soldier"}, png);
  SameForEveryName(
      {"modelshot", game_, "soldier", "IDLE_STAND", png, "--time", "0", "--size", "64", "64", "--weapon", "{}"},
      {"Items\\AssaultRifle.act", "Actors\\Items\\AssaultRifle.act", "items/assaultrifle.act"}, png);
  SameForEveryName(
      {"level", "shot", game_, "DEMO", png,   "--size",  "64", "64", "--frames", "1",   "--time", "12:00", "--camera",
       "0",     "1.7",  "-20", "0",    "-10", "--model", "{}", "0",  "0",        "-12", "30",     "6"},
      {"Items\\AmmoBox.act", "Actors\\Items\\AmmoBox.act", "ITEMS/ammobox"}, png);
}

// An actor definition as the game names it, with or without ActorsINI\ and
// .ini, either slash.
TEST_F(ToolNames, ActorTakesEveryNameOfADefinition) {
  SameForEveryName({"actor", "{}"},
                   {"ActorsINI\\Squad\\Hale.ini", "Squad\\Hale", "Squad/Hale", "ActorsINI/Squad/Hale"});
}

// What a command says when a name finds nothing, and that it fails.
TEST_F(ToolNames, ANameThatFindsNothingSaysWhereItLooked) {
  const Answer level = RunWith({"level", "info", "NOWHERE"}, "");
  EXPECT_EQ(level.code, 1);
  EXPECT_NE(level.err.find("no level package 'NOWHERE' (looked for NOWHERE.sqp"), std::string::npos) << level.err;
  // An absolute path is not looked for inside the game folder.
  const Answer absolute = RunWith({"level", "info", "/nowhere/DEMO"}, "");
  EXPECT_EQ(absolute.code, 1);
  EXPECT_NE(absolute.err.find("(looked for /nowhere/DEMO.sqp)"), std::string::npos) << absolute.err;
  const Answer model = RunWith({"model", "info", game_, "Monsters\\tank.act"}, "");
  EXPECT_EQ(model.code, 1);
  EXPECT_NE(model.err.find("no actor model archive Monsters\\tank.act"), std::string::npos) << model.err;
  const Answer weapon =
      RunWith({"modelshot", game_, "soldier", "IDLE_STAND", "x.png", "--weapon", "Items\\Nothing.act"}, "");
  EXPECT_EQ(weapon.code, 1) << "a missing weapon model fails the shot";
  EXPECT_NE(weapon.err.find("no weapon model Items\\Nothing.act"), std::string::npos) << weapon.err;
  EXPECT_FALSE(std::filesystem::exists("x.png"));
}

}  // namespace

namespace {

float LightAtTarget(const std::string& out) {
  const std::size_t at = out.find("light at the target ");
  return at == std::string::npos ? -1.0f : std::stof(out.substr(at + 20));
}

// sqtool sight gives the light spotting sees: under the demo's pole lamps at
// night the ground is lit (a pole top just under a lamp once left a dark
// square there), out of their reach it is dark, and by day it is bright.
TEST_F(ToolNames, SightGivesTheLightSpottingSeesUnderTheLamps) {
  const Vec3 underLamps[] = {{-21.2f, 0, -8}, {12, 0, -19.2f}, {23.2f, 0, 6}, {-8, 0, 21.2f}};
  for (const Vec3& p : underLamps) {
    for (const Vec3& d : {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 0, -1.5f)}) {
      const Vec3 t = p + d;
      const Answer night = RunWith({"sight", game_, "DEMO", std::to_string(t.x + 2), "1.6", std::to_string(t.z + 2),
                                    std::to_string(t.x), "0", std::to_string(t.z), "--time", "22:00"},
                                   "");
      EXPECT_NE(night.out.find("lamps burning"), std::string::npos) << night.out;
      EXPECT_GT(LightAtTarget(night.out), 0.6f) << t.x << " " << t.z << "\n" << night.out;
    }
  }
  const Answer dark = RunWith({"sight", game_, "DEMO", "0", "1.6", "-2", "0", "0", "0", "--time", "22:00"}, "");
  EXPECT_LT(LightAtTarget(dark.out), 0.3f) << dark.out;
  const Answer noon = RunWith({"sight", game_, "DEMO", "0", "1.6", "-2", "0", "0", "0", "--time", "12:00"}, "");
  EXPECT_NE(noon.out.find("lamps out"), std::string::npos) << noon.out;
  EXPECT_GT(LightAtTarget(noon.out), 0.9f) << noon.out;
}

}  // namespace
