// "sqtool throw" of the demo's hand grenade through a ground-floor window of
// the house, against its stored trace: every sample's position within 1 mm,
// the summary's counts exactly. To rewrite the stored trace
// on purpose after a deliberate change to the physics:
//   SQ_REWRITE_GOLDEN=1 build/bin/tests_demo --gtest_filter='ThrowTrace*'
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sqtool/Commands.h"
#include "support/DemoFolder.h"
#include "support/TestSupport.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The words of a line, brackets dropped.
std::vector<std::string> Words(std::string line) {
  for (char& c : line)
    if (c == '(' || c == ')') c = ' ';
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

bool AsNumber(const std::string& w, double& v) {
  char* end = nullptr;
  v = std::strtod(w.c_str(), &end);
  return !w.empty() && end == w.c_str() + w.size();
}

// Positions, times and speeds within 1 mm (1 mm/s); the count of moves,
// which the splinters' paths sway, within 5 %.
void ExpectSameLine(const std::string& got, const std::string& want, std::size_t number) {
  const std::vector<std::string> g = Words(got), w = Words(want);
  ASSERT_EQ(g.size(), w.size()) << "line " << number << ": " << got;
  const bool moves = !w.empty() && w[0] == "moves:";
  for (std::size_t i = 0; i < w.size(); ++i) {
    double a, b;
    if (AsNumber(w[i], a) && AsNumber(g[i], b)) {
      EXPECT_NEAR(b, a, moves ? 0.05 * a : 0.001) << "line " << number << ": " << got;
    } else {
      EXPECT_EQ(g[i], w[i]) << "line " << number << ": " << got;
    }
  }
}

void BadArgumentsAreRefused();

TEST(ThrowTrace, GrenadeThroughTheHouseWindowFollowsItsStoredTrace) {
  const auto& demo = sqtest::DemoFolder();
  ASSERT_TRUE(demo.ok) << demo.error;
  std::ostringstream out, err;
  ASSERT_EQ(sqtool::RunTool({"throw", demo.game.string(), "DEMO", "Defensive Hand Grenade M61", "12.6", "1.6", "2.5",
                             "0", "1", "9", "--seconds", "3", "--seed", "7"},
                            out, err),
            0)
      << err.str();
  // The item texts are read in the folder's own language, without a word.
  EXPECT_EQ(err.str(), "");
  BadArgumentsAreRefused();
  const std::string trace = out.str();
  EXPECT_NE(trace.find("panes broken: 1"), std::string::npos) << trace;

  const std::filesystem::path golden = sqtest::SourceDir() / "tests" / "demo" / "golden" / "throw_grenade.txt";
  if (std::getenv("SQ_REWRITE_GOLDEN") || !std::filesystem::exists(golden)) {
    std::filesystem::create_directories(golden.parent_path());
    std::ofstream(golden, std::ios::binary) << trace;
    if (!std::getenv("SQ_REWRITE_GOLDEN")) FAIL() << "no stored trace yet: wrote " << golden;
    return;
  }
  const std::vector<std::string> want = Lines(sqtest::ReadFile(golden)), got = Lines(trace);
  ASSERT_EQ(got.size(), want.size()) << trace;
  for (std::size_t i = 0; i < want.size(); ++i) ExpectSameLine(got[i], want[i], i + 1);
}

// Part of the test above would build the demo folder again in its own process.
void BadArgumentsAreRefused() {
  const auto& demo = sqtest::DemoFolder();
  const std::string game = demo.game.string();
  struct Case {
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {{"throw"}, 2},
      {{"throw", game, "DEMO", "Bandage", "1", "1", "1", "0", "0"}, 2},
      {{"throw", game, "DEMO", "Bandage", "1", "1", "1", "0", "0", "nan"}, 2},
      {{"throw", game, "DEMO", "Bandage", "1", "1", "1", "0", "0", "0", "--seconds", "-1"}, 2},
      {{"throw", game, "DEMO", "Bandage", "1", "1", "1", "0", "0", "0", "--blast", "1", "2"}, 2},
      {{"throw", game, "NOLEVEL", "Bandage", "1", "1", "1", "0", "0", "0"}, 1},
      {{"throw", game, "DEMO", "No such item", "1", "1", "1", "0", "0", "0"}, 1},
      {{"throw", (demo.root / "missing").string(), "DEMO", "Bandage", "1", "1", "1", "0", "0", "0"}, 1},
  };
  for (const Case& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(sqtool::RunTool(c.args, out, err), c.code) << c.args.size() << " " << err.str();
  }
}

// The solver's throw flown by the physics step: its first contact is the
// end the solver traced (the house front), so the velocity handed over is
// the one solved; a flight needs an item and a level.
TEST(ThrowTrace, TrajectoryFliesTheSolvedThrow) {
  const auto& demo = sqtest::DemoFolder();
  ASSERT_TRUE(demo.ok) << demo.error;
  const std::string game = demo.game.string();
  std::ostringstream out, err;
  ASSERT_EQ(sqtool::RunTool({"trajectory", game, "DEMO", "--to", "12.6", "0", "12", "--release", "12.6", "1.6", "2.5",
                             "--item", "Defensive Hand Grenade M61", "--fly"},
                            out, err),
            0)
      << err.str();
  const std::string text = out.str();
  double endX = 0, endY = 0, endZ = 0, endT = 0, hitT = 0, hitX = 0, hitY = 0, hitZ = 0;
  for (const std::string& line : Lines(text)) {
    const std::vector<std::string> w = Words(line);
    // "end: (x y z) at t s" and "first contact: t (x y z)"
    if (w.size() == 7 && w[0] == "end:" && AsNumber(w[1], endX) && AsNumber(w[2], endY) && AsNumber(w[3], endZ))
      AsNumber(w[5], endT);
    if (w.size() == 6 && w[0] == "first" && AsNumber(w[2], hitT) && AsNumber(w[3], hitX) && AsNumber(w[4], hitY))
      AsNumber(w[5], hitZ);
  }
  ASSERT_GT(endT, 0) << text;
  EXPECT_NEAR(hitT, endT, 0.02) << text;
  EXPECT_NEAR(hitX, endX, 0.1);
  EXPECT_NEAR(hitY, endY, 0.1);
  EXPECT_NEAR(hitZ, endZ, 0.1);
  EXPECT_NE(text.find("rest: "), std::string::npos);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"trajectory", game, "DEMO", "--to", "1", "0", "9", "--release", "1", "1.6", "0", "--fly"},
           {"trajectory", game, "plane:0", "--to", "1", "0", "9", "--release", "1", "1.6", "0", "--item", "Bandage",
            "--fly"}}) {
    std::ostringstream o, e;
    EXPECT_EQ(sqtool::RunTool(args, o, e), 2) << o.str();
  }
}

}  // namespace
