// Where things land and which mark holds them on the demo level
// (DropPointToGround, FindAreaAt), and the sqtool queries (raycast, sweep,
// path) on a package baked from it: their output, exit codes and errors.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>

#include "collision/HeadlessWorld.h"
#include "collision/NavMark.h"
#include "level/LevelBaker.h"
#include "sqtool/Commands.h"
#include "support/DemoLevel.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Serves two roles: a bad coordinate fed to the functions, and in the ground table the sign that
// no landing is expected. NaN compares unequal even to itself, so the checks below ask std::isnan
// instead of using ==.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The level is loaded once and shared by the tests of this suite, which only query it. They pass
// world_ explicitly because two of them set the current world to null and leave it so; a test that
// relied on the current world would then depend on the order of running.
class GroundAndAreaTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    world_ = new HeadlessWorld;
    ASSERT_TRUE(world_->Load(DemoMembers()));
  }
  static void TearDownTestSuite() {
    delete world_;
    world_ = nullptr;
  }
  static HeadlessWorld* world_;
};
HeadlessWorld* GroundAndAreaTest::world_ = nullptr;

// The mark nearest to p by the point FindAreaAt measures from, over all marks.
NavMark* NearestByLoop(const CollisionWorld& w, const Vec3& p) {
  NavMark* best = nullptr;
  // Starts above any squared distance on a level of this size, so the first mark wins at once.
  // With an empty list, or when p gives NaN distances, the comparison never succeeds and the
  // result stays null.
  float bestD = 1e30f;
  for (CPList* n = w.m_Marks; n; n = n->next) {
    const NavMark* m = n->mark;
    // Measures from a point offset by 0.2 of both sides, not from position itself. Measured from
    // elsewhere, the loop could prefer a neighbouring mark, and the pointer comparison in the test
    // would fail. Squared lengths order the marks as true lengths would.
    const float d = LengthSq(p - (m->position + (m->side1 + m->side2) * 0.2f));
    // The comma joins both assignments into the one statement under the if. The strict < keeps the
    // earlier mark in the list on a tie.
    if (d < bestD) bestD = d, best = n->mark;
  }
  return best;
}

}  // namespace

TEST_F(GroundAndAreaTest, DropPointToGroundLandsOnTheTopSurfaceBelow) {
  // Lets the edge case follow the level's size: with an extent of 60, 0.995 * 60 = 59.7 lies just
  // past the 99 % limit of 59.4, yet still inside the level.
  const float e = world_->m_Extent;
  // The start height picks the surface: over the same spot in the house, 2.5 lands on 0.15, 5.5 on
  // the upper floor at 3 and 9 on the roof at 6.2. The starts at 150 and 250 lie on either side of
  // the search depth of 200.
  const struct {
    const char* what;
    Vec3 from;
    float groundY;  // NaN: the point comes back as it was
  } cases[] = {
      {"open ground", {0, 5, 0}, 0},
      {"the loading dock", {23, 5, -17}, 1.2f},
      {"the crate on a crate", {-3.5f, 5, -9.5f}, 2},
      {"the ground floor, below the upper floor", {14, 2.5f, 8}, 0.15f},
      {"the upper floor, below the roof", {14, 5.5f, 8}, 3},
      {"the house roof from above", {14, 9, 8}, 6.2f},
      {"the shed roof", {-17, 6, 13}, 3.2f},
      {"the ground 150 below a high point", {0, 150, 0}, 0},
      {"nothing within 200 below", {0, 250, 0}, kNaN},
      {"already below the ground", {0, -1, 0}, kNaN},
      {"beyond 99 % of the extent", {0.995f * e, 5, 0}, kNaN},
      {"far outside the level", {1e6f, 5, -1e6f}, kNaN},
      {"not a number", {kNaN, 5, 0}, kNaN},
      {"infinite", {0, 5, kInf}, kNaN},
  };
  for (const auto& c : cases) {
    // Filled with a value no case expects, so a call that returns without writing out fails the
    // checks instead of passing by luck.
    Vec3 out{-99, -99, -99};
    DropPointToGround(c.from, out, world_);
    // Only the height may change. The second half accepts NaN in and NaN out, which == would
    // reject; infinity equals itself and needs no such help.
    EXPECT_TRUE(out.x == c.from.x || (std::isnan(out.x) && std::isnan(c.from.x))) << c.what;
    EXPECT_TRUE(out.z == c.from.z || (std::isnan(out.z) && std::isnan(c.from.z))) << c.what;
    if (std::isnan(c.groundY)) {
      // Exact equality, since an unmoved point must come back bit for bit. It works because each
      // case without a landing has a finite starting y.
      EXPECT_EQ(out.y, c.from.y) << c.what;
    } else {
      EXPECT_NEAR(out.y, c.groundY, 1e-3f) << c.what;
    }
  }
}

TEST_F(GroundAndAreaTest, DropPointToGroundWithoutALevelKeepsThePoint) {
  // Without a current world the two-argument call has nothing to search, and must still fill out
  // with the starting point.
  SetCurrentCollisionWorld(nullptr);
  Vec3 out;
  DropPointToGround({3, 4, 5}, out);
  EXPECT_EQ(out, Vec3(3, 4, 5));
  HeadlessWorld empty;  // loaded nothing: no grid
  DropPointToGround({3, 4, 5}, out, &empty);
  EXPECT_EQ(out, Vec3(3, 4, 5));
}

TEST_F(GroundAndAreaTest, FindAreaAtNamesTheMarkUnderfoot) {
  const struct {
    const char* what;
    Vec3 at;
    float markY;  // stored floor height of the mark found
  } cases[] = {
      {"the yard", {0.2f, 0, 0.2f}, 0},
      {"the dock", {23.2f, 1.2f, -16.8f}, 1.2f},
      {"the house's ground floor", {14.2f, 0.15f, 8.2f}, 0.15f},
      {"the house's upper floor", {14.2f, 3, 8.2f}, 3},
  };
  for (const auto& c : cases) {
    // With a mark underfoot, asking for the nearest must not lead elsewhere, so both modes have to
    // meet the same limits.
    for (bool nearest : {false, true}) {
      NavMark* m = FindAreaAt(c.at, nearest, world_);
      ASSERT_NE(m, nullptr) << c.what;
      // The mark's position is taken to lie 0.2 above its floor, so on the dock a position.y of
      // about 1.4 gives 1.2. This is what tells the two house floors apart, as their x and z are
      // the same.
      EXPECT_NEAR(m->position.y - 0.2f, c.markY, 0.05f) << c.what;
      // Height is left out here because it was checked above; what remains is that the mark's
      // centre lies within 1 of the point across the ground.
      const Vec3 d = c.at - m->Centre();
      EXPECT_LT(std::sqrt(d.x * d.x + d.z * d.z), 1.0f) << c.what;
    }
  }
}

TEST_F(GroundAndAreaTest, FindAreaAtFarFromMarksOnlyWhenAskedForTheNearest) {
  // Outside the marked square (-34..34): no mark within 5, nor within the
  // search radius of 10; the nearest is then the closest of all.
  for (const Vec3& p : {Vec3(-50, 0, -50), Vec3(0, 0, 47), Vec3(0, 40, 0)}) {
    // Picks the points that lie outside sideways: (-50, -50) gives 5000 and (0, 47) gives 2209,
    // both over 1600. The point 40 above the yard gives 0, so only its nearest mark is checked.
    if (LengthSq(Vec3(p.x, 0, p.z)) > 40 * 40) {
      EXPECT_EQ(FindAreaAt(p, false, world_), nullptr) << p.x << " " << p.z;
    }
    NavMark* m = FindAreaAt(p, true, world_);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m, NearestByLoop(*world_, p)) << p.x << " " << p.y << " " << p.z;
  }
  // Bad points find nothing near and never crash.
  for (const Vec3& p : {Vec3(kNaN, 0, 0), Vec3(0, 0, kInf), Vec3(-kInf, kNaN, 1e30f)}) {
    EXPECT_EQ(FindAreaAt(p, false, world_), nullptr);
    // Only has to return; which mark comes back for such a point, if any, is left open.
    FindAreaAt(p, true, world_);
  }
  SetCurrentCollisionWorld(nullptr);
  EXPECT_EQ(FindAreaAt({0, 0, 0}, true), nullptr);
  HeadlessWorld empty;
  EXPECT_EQ(FindAreaAt({0, 0, 0}, true, &empty), nullptr);
}

namespace {

struct ToolRun {
  int code;
  std::string out, err;
};

// Runs the tool inside the test process with string streams in place of the console, so the answer
// and the error text can be checked apart from each other.
ToolRun Tool(const sqtool::Args& args) {
  std::ostringstream out, err;
  const int code = sqtool::RunTool(args, out, err);
  return {code, out.str(), err.str()};
}

// Builds one folder for the suite: DEMO is a good package, BROKEN one that fails to load, and
// bad.txt a description that fails to parse. Tests may add their own files through At, since the
// whole folder goes at the end.
class SqtoolQueryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id in the name keeps test runs going on at the same time from writing into, or
    // removing, each other's folder.
    folder_ = new fs::path(fs::temp_directory_path() / ("sq_query_test_" + std::to_string(::getpid())));
    fs::create_directories(*folder_);
    std::string error;
    ASSERT_TRUE(level::WriteLevelPackage(DemoMembers(), (*folder_ / "DEMO").string(), error)) << error;
    // A package whose collision members are gone.
    LevelMembers broken = DemoMembers();
    // The package is still written without this member; it is the later query that must refuse it,
    // with "has no usable collision".
    broken.erase("CollideTri");
    ASSERT_TRUE(level::WriteLevelPackage(broken, (*folder_ / "BROKEN").string(), error)) << error;
    // The unknown word Colour stands on the third line, which is why the expected errors begin
    // with "bad.txt:3:".
    sqtest::WriteFile(*folder_ / "bad.txt", "Dim 256\nBuilding 0\n  Floor Min 0 0 Max 1 1 Colour 3 End\nEnd\n");
  }
  static void TearDownTestSuite() {
    // Must come before the delete, as it still reads the path.
    fs::remove_all(*folder_);
    delete folder_;
  }
  // Only joins the names and doesn't look at the disk, so it also serves for files that are meant
  // to be missing or are yet to be written.
  static std::string At(const char* name) { return (*folder_ / name).string(); }
  static fs::path* folder_;
};
fs::path* SqtoolQueryTest::folder_ = nullptr;

}  // namespace

TEST_F(SqtoolQueryTest, AnswersOnThePackage) {
  const std::string demo = At("DEMO");
  // Exit code 0 means a hit, a free move or a path; 1 means a miss, a blocked move or no path. The
  // mask 0x20 is bit 5, so it lets list 5 through and leaves out the North wall in list 4, which
  // the same ray meets without the mask.
  const struct {
    sqtool::Args args;
    int code;
    const char* out;  // a line or part of one the answer holds
  } cases[] = {
      {{"raycast", demo, "0", "5", "0", "0", "-5", "0"},
       0,
       "hit at t 0.833333, point (0.000 0.000 0.000), normal (0.000 0.996 0.000), uid 0, list 5, material Ground, "
       "owner "
       "\"Ground\""},
      {{"raycast", demo, "0", "1", "0", "0", "1", "50"}, 0, "list 4, material Stone, owner \"North wall\""},
      {{"raycast", demo, "0", "1", "0", "0", "1", "50"}, 0, "cells walked 16, triangles tested 6"},
      {{"raycast", demo, "0", "50", "0", "0", "60", "0"}, 1, "miss\n"},
      // Only list 5 (floors): the wall is not met.
      {{"raycast", demo, "0", "1", "0", "0", "1", "50", "--flags", "0x20"}, 1, "miss\n"},
      {{"raycast", demo, "0", "1", "0", "0", "1", "50", "--class", "0"}, 0, "owner \"North wall\""},
      {{"sweep", demo, "0", "0.05", "0", "0", "0.05", "5"}, 0, "free\n"},
      // Beyond x 59.4 the move is cut at the level's edge and only the rest is free.
      {{"sweep", demo, "50", "0.5", "0", "70", "0.5", "0"},
       0,
       "free only within the level's edge, from (50.000 0.500 0.000) to (59.400 0.500 0.000)\n"},
      {{"sweep", demo, "0", "0.05", "0", "0", "0.05", "40"}, 1, "blocked by the leaf table"},
      {{"sweep", demo, "10", "0", "2", "10", "0", "8"}, 1, "blocked"},
      {{"path", demo, "0", "0", "0", "-16", "3.2", "12"}, 0, ", ladder\n"},
      {{"path", demo, "0", "0", "0", "-16", "3.2", "12"}, 0, "total 24.58 over 14 legs"},
      {{"path", demo, "0", "0", "0", "0", "0", "-45"}, 1, "no path ("},
  };
  for (const auto& c : cases) {
    const ToolRun r = Tool(c.args);
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    EXPECT_EQ(r.code, c.code) << line << "\n" << r.out << r.err;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << line << "\n" << r.out << r.err;
    // A miss or a blocked move is an answer and not an error, so nothing may go to err even when
    // the code is 1.
    EXPECT_EQ(r.err, "") << line;
  }
}

TEST_F(SqtoolQueryTest, DoorsChangeTheAnswer) {
  // Through the house door (switch 1, after the gate): a sweep names it
  // while it is shut, and the path's leg carries its +7 until it is opened.
  const std::string demo = At("DEMO");
  // The move runs from z 3 to z 7 at x 8.5, straight through the door, which stands at z 5.
  const ToolRun shut = Tool({"sweep", demo, "8.5", "0.2", "3", "8.5", "0.2", "7"});
  const ToolRun open = Tool({"sweep", demo, "8.5", "0.2", "3", "8.5", "0.2", "7", "--open", "1"});
  EXPECT_EQ(shut.code, 0) << shut.out;
  // Compared whole, not by a part: a closed door doesn't block the sweep or change its exit code,
  // it is only named in the answer.
  EXPECT_EQ(shut.out, "free through closed doors: 1\n");
  EXPECT_EQ(open.code, 0) << open.out;
  EXPECT_EQ(open.out, "free\n");
  const ToolRun pathShut = Tool({"path", demo, "8.5", "0", "2", "8.5", "0.15", "8"});
  const ToolRun pathOpen = Tool({"path", demo, "8.5", "0", "2", "8.5", "0.15", "8", "--open", "1"});
  ASSERT_EQ(pathShut.code, 0) << pathShut.out;
  ASSERT_EQ(pathOpen.code, 0) << pathOpen.out;
  EXPECT_NE(pathShut.out.find("door 1 (closed)"), std::string::npos) << pathShut.out;
  EXPECT_EQ(pathOpen.out.find("(closed)"), std::string::npos) << pathOpen.out;
  // Takes the last "total " and skips its 6 characters; std::stof then stops at the first
  // character that isn't part of the number, so "total 24.58 over 14 legs" gives 24.58. The text
  // must hold a total, hence the asserts on both exit codes first.
  auto total = [](const std::string& out) { return std::stof(out.substr(out.rfind("total ") + 6)); };
  // At least 7, not exactly 7: the shut route goes through door 1, so the same legs cost 7 less
  // once it is open, and the best open route may be cheaper still. The 0.02 allows for the
  // rounding of the printed totals.
  EXPECT_GE(total(pathShut.out) - total(pathOpen.out), 7.0f - 0.02f) << pathShut.out << pathOpen.out;
}

TEST_F(SqtoolQueryTest, BadArgumentsAndLevelsAreRefused) {
  const std::string demo = At("DEMO");
  // Malformed arguments bring up the usage of the command in question, while well-formed ones that
  // don't fit the level get their own message. The doors are 0 to 2, so 3 is the first number past
  // the end; 1e99 is a valid number but too large for a float.
  const struct {
    sqtool::Args args;
    const char* err;
  } cases[] = {
      {{"raycast", demo, "0", "0", "0", "1", "1"}, "usage: sqtool raycast LEVEL"},
      {{"raycast", demo, "0", "0", "0", "1", "1", "x"}, "usage: sqtool raycast LEVEL"},
      {{"raycast", demo, "0", "0", "0", "1", "1", "1", "--flags"}, "usage: sqtool raycast LEVEL"},
      {{"raycast", demo, "0", "0", "0", "1", "1", "1", "--flags", "0xZZ"}, "usage: sqtool raycast LEVEL"},
      {{"raycast", demo, "0", "0", "0", "1", "1", "1", "--bogus", "1"}, "usage: sqtool raycast LEVEL"},
      {{"sweep", demo, "0", "0", "0", "1", "1", "1", "--box", "0", "0", "0", "1", "1"}, "usage: sqtool sweep LEVEL"},
      {{"sweep", demo, "0", "0", "0", "1", "1", "1", "--open", "-1"}, "usage: sqtool sweep LEVEL"},
      {{"sweep", demo, "0", "0", "0", "1", "1", "1", "--open", "99"}, "the level has no door 99 (doors 0..2)"},
      {{"path", demo, "0", "0", "0", "1", "1", "1", "--open", "3"}, "the level has no door 3"},
      {{"path", demo, "0", "0", "0", "1", "1", "1e99"}, "usage: sqtool path LEVEL"},
      {{"path", At("MISSING"), "0", "0", "0", "1", "1", "1"}, "no level package"},
      {{"raycast", At("BROKEN"), "0", "5", "0", "0", "-5", "0"}, "has no usable collision"},
      {{"sweep", At("bad.txt"), "0", "0", "0", "1", "1", "1"}, "bad.txt:3: unknown word \"Colour\" in Floor"},
      {{"path", At("missing.txt"), "0", "0", "0", "1", "1", "1"}, "missing.txt"},
  };
  for (const auto& c : cases) {
    const ToolRun r = Tool(c.args);
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    // Code 2 keeps a refused request apart from the 1 of a query that ran and found nothing.
    EXPECT_EQ(r.code, 2) << line << "\n" << r.out << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << line << "\n" << r.err;
    // A refused request must not leave part of an answer in out.
    EXPECT_EQ(r.out, "") << line;
  }
}

TEST_F(SqtoolQueryTest, LevelInfoGenAndBake) {
  const ToolRun info = Tool({"level", "info", At("DEMO")});
  ASSERT_EQ(info.code, 0) << info.err;
  // Each text is looked for on its own, so the order of the report isn't checked. The clip of 59.4
  // is 99 % of the extent of 60, and door 1 is the number that --open takes.
  for (const char* line :
       {"extent 60 (clip 59.4), cell size 1.875", "doors 3, ladders 1 (1 attached to marks)", "marks 4737",
        "checks: 0 triangles without their owner, 0 without a face, 0 door references outside the switch table, 0 "
        "ladders without marks",
        // What a modder addresses, by the numbers the console takes.
        "doors (dev_door N", "  1 \"House south.Door1\" at (8.50 1.04 5.00)", "panes (dev_break N",
        "  0 \"Shed ladder\" from", "largest cell list: "})
    EXPECT_NE(info.out.find(line), std::string::npos) << line << "\n" << info.out;
  // The description has its lamps (this package was baked without them).
  const ToolRun described =
      Tool({"level", "info", (sqtest::SourceDir() / "data" / "levels" / "DEMO" / "level.txt").string()});
  // Door 1 must have the same number, name and place here as in the report on the package.
  for (const char* line : {"  1 \"House south.Door1\" at (8.50 1.04 5.00)", "switches (dev_switch N",
                           "  0 \"Light switch\" at", "light groups (dev_light GROUP", "  9 omni at (11.00 2.75 9.00)"})
    EXPECT_NE(described.out.find(line), std::string::npos) << line << "\n" << described.out;
  // A generated level: the same seed gives the same description, which bakes.
  const std::string a = At("gen_a.txt"), b = At("gen_b.txt"), c = At("gen_c.txt");
  ASSERT_EQ(Tool({"level", "gen", "400", "7", a}).code, 0);
  // Same size and seed as the first file, so the two must be equal byte for byte; the third
  // differs only in its seed, 8, and must not match.
  ASSERT_EQ(Tool({"level", "gen", "400", "7", b}).code, 0);
  ASSERT_EQ(Tool({"level", "gen", "400", "8", c}).code, 0);
  EXPECT_EQ(sqtest::ReadFile(a), sqtest::ReadFile(b));
  EXPECT_NE(sqtest::ReadFile(a), sqtest::ReadFile(c));
  const ToolRun baked = Tool({"level", "bake", a, At("GEN")});
  ASSERT_EQ(baked.code, 0) << baked.err;
  EXPECT_NE(baked.out.find(" triangles in "), std::string::npos) << baked.out;
  const ToolRun genInfo = Tool({"level", "info", At("GEN")});
  EXPECT_EQ(genInfo.code, 0) << genInfo.err;
  EXPECT_NE(genInfo.out.find("checks: 0 triangles without their owner"), std::string::npos) << genInfo.out;
  // A large generated level takes a lightmap density whose charts fit the pages.
  const std::string big = At("gen_big.txt");
  ASSERT_EQ(Tool({"level", "gen", "100000", "3", big}).code, 0);
  level::LevelDesc desc;
  std::string error;
  ASSERT_TRUE(level::ReadLevelDesc(big, desc, error)) << error;
  // The density is chosen when the level is generated and stored in its description; for one this
  // large it has to come out below 4.
  EXPECT_LT(desc.lightmapDensity, 4.0f);
  level::ChartLayout layout;
  // Lays out the charts directly, which tests the fit without baking the whole large level.
  EXPECT_TRUE(level::LayoutCharts(desc, level::BuildLevelMeshes(desc), layout, error)) << error;
  // Refusals.
  const ToolRun bad = Tool({"level", "bake", At("bad.txt"), At("BAD")});
  EXPECT_NE(bad.code, 0);
  EXPECT_NE(bad.err.find("bad.txt:3: unknown word \"Colour\" in Floor"), std::string::npos) << bad.err;
  // A refused bake must not leave a package behind. The package's file is the given path with .sqp
  // added.
  EXPECT_FALSE(fs::exists(At("BAD.sqp")));
  // Uses the description that baked without trouble above, so the refusal can only come from the
  // version option.
  EXPECT_NE(Tool({"level", "bake", a, At("X"), "--tri-version", "3"}).code, 0);
  EXPECT_NE(Tool({"level", "info", At("MISSING")}).code, 0);
  EXPECT_NE(Tool({"level", "gen", "many", "7", At("g.txt")}).code, 0);
}
