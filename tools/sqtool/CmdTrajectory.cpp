// sqtool trajectory: the throw and launch solver of the game on a level (or a
// flat plane), without the game: the release point, the arc it chose and how
// many segment tests it took.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "Monster/actions/Trajectory.h"
#include "Monster/actors/SkillInfo.h"
#include "collision/CollisionWorld.h"
#include "collision/HeadlessWorld.h"
#include "core/LocalStrings.h"
#include "core/Random.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "platform/fs/FileSystem.h"
#include "sqtool/ArgNumbers.h"
#include "sqtool/Commands.h"
#include "sqtool/ItemFlight.h"
#include "sqtool/LevelLoad.h"

namespace sqtool {
namespace {

const char* const kTrajectoryUsage =
    "usage: trajectory GAMEDIR LEVEL --to X Y Z (--from X Y Z | --release X Y Z) [--pose P] [--str S]\n"
    "                  [--item KEY | --weight W] [--apex H | --bot]\n"
    "                  [--launch [--speed V] [--wave] [--snap] [--scatter HWP AIM --seed N]] [--fly]\n"
    "  LEVEL is a level package or description as for 'raycast', or plane:Y (an endless floor at Y).\n"
    "  --from poses a soldier standing there (P 0 lie, 1 sit, 2 stand); exit 2 when no arc is found.\n"
    "  --fly then flies the --item with that velocity through the level as 'throw' does.\n";

// The hand of a soldier without a posed body: 0.6 of the pose box's height.
constexpr float kPoseHeights[3] = {0.45f, 1.0f, 1.8f};

// Options as parsed, with the defaults for flags not given. haveTo and haveFrom record that both
// ends were named, which the parser insists on. release tells how to read from: as the point where
// the item leaves the hand, or as the ground under the soldier. resolved is filled later, by
// CmdTrajectory, and stays empty for a plane.
struct Request {
  std::string game, level;
  Vec3 to, from;
  bool haveTo = false, haveFrom = false, release = false;
  int pose = 2;
  float strength = 50;
  std::string item;
  float weight = 500;
  float apex = kNoApexWanted;
  bool bot = false, launch = false, wave = false, snap = false, scatter = false, fly = false;
  float speed = 76;
  int hwp = 50, aim = 3;
  std::uint32_t seed = 1;
  LevelArg resolved;
};

// On entry i stands at the flag, on success at its last number, so the caller's loop step lands on
// the next word. With the flag at 3 the words 4, 5 and 6 must exist.
bool ReadVec(const std::vector<std::string>& a, std::size_t& i, Vec3& v) {
  if (i + 3 >= a.size()) return false;
  return Float(a[++i], v.x) && Float(a[++i], v.y) && Float(a[++i], v.z);
}

// args[0] is the command's own word, so the flags begin at 3. An unknown flag, a missing value or
// one out of range refuses the whole line.
bool ParseTrajectoryArgs(const Args& a, Request& r) {
  if (a.size() < 3) return false;
  r.game = a[1];
  r.level = a[2];
  for (std::size_t i = 3; i < a.size(); ++i) {
    const std::string& f = a[i];
    float v = 0;
    // Takes the next word into v and checks the range. A NaN fails both comparisons and is refused
    // as well.
    auto value = [&](float lo, float hi) { return i + 1 < a.size() && Float(a[++i], v) && v >= lo && v <= hi; };
    if (f == "--to") {
      if (!ReadVec(a, i, r.to)) return false;
      r.haveTo = true;
    } else if (f == "--from" || f == "--release") {
      // --from and --release fill the same field, so a second one of either kind is refused. A
      // repeated --to simply replaces the first.
      if (r.haveFrom || !ReadVec(a, i, r.from)) return false;
      r.haveFrom = true;
      r.release = f == "--release";
    } else if (f == "--pose") {
      if (!value(0, 2)) return false;
      // The fraction is cut off: 1.9 gives pose 1. The range check above keeps this a valid index
      // into kPoseHeights.
      r.pose = int(v);
    } else if (f == "--str") {
      if (!value(0, 1000)) return false;
      r.strength = v;
    } else if (f == "--item" && i + 1 < a.size()) {
      // An --item at the end of the line does not enter this branch; it falls through to the
      // refusal at the bottom.
      r.item = a[++i];
    } else if (f == "--weight") {
      if (!value(0, 1e9f)) return false;
      r.weight = v;
    } else if (f == "--apex") {
      if (!value(0, 1000)) return false;
      r.apex = v;
    } else if (f == "--bot") {
      r.bot = true;
    } else if (f == "--launch") {
      r.launch = true;
    } else if (f == "--speed") {
      if (!value(-1e6f, 1e6f)) return false;
      r.speed = v;
    } else if (f == "--wave") {
      r.wave = true;
    } else if (f == "--snap") {
      r.snap = true;
    } else if (f == "--fly") {
      r.fly = true;
    } else if (f == "--scatter") {
      if (!value(0, 100)) return false;
      r.hwp = int(v);
      if (!value(0, 5)) return false;
      r.aim = int(v);
      r.scatter = true;
    } else if (f == "--seed") {
      if (!value(0, 4294967295.0f)) return false;
      r.seed = std::uint32_t(v);
    } else {
      return false;
    }
  }
  // A flight needs an item to fly and a level to fly through.
  if (r.fly && (r.item.empty() || r.level.rfind("plane:", 0) == 0)) return false;
  return r.haveTo && r.haveFrom;
}

std::string ArcPoint(const Vec3& v) {
  char b[96];
  std::snprintf(b, sizeof b, "(%.3f %.3f %.3f)", double(v.x), double(v.y), double(v.z));
  return b;
}

std::string F(float f, int digits = 3) {
  char b[48];
  std::snprintf(b, sizeof b, "%.*f", digits, double(f));
  return b;
}

// Prints the solution and returns the exit code: 0 with an arc, 2 without. release is set in both
// cases, but s may be used only after 0. The weight matters only to a throw, the speed, wave, snap
// and scatter options only to a launch.
int Solve(const Request& r, ArcQuery& q, float weight, std::ostream& out, Vec3& release, ArcSolution& s) {
  release = r.from;
  // A standing soldier releases 1.8 * 0.6 = 1.08 above the given point, a lying one 0.27. With
  // --release the point is taken as it is.
  if (!r.release) release.y += kPoseHeights[r.pose] * 0.6f;
  Vec3 target = r.to;
  const Vec3 heading{0, 0, 1};
  out << "release: " << ArcPoint(release) << "\n";
  bool ok;
  if (r.launch) {
    const float k = r.wave ? 0.1f : 1.0f;
    // The default speed of 76 becomes 23.56 with --snap.
    const float v = r.snap ? r.speed * 0.31f : r.speed;
    if (r.scatter) {
      float factor = 1;
      // A snap launch takes its spread at aim 1, whatever aim --scatter named.
      const float spread = LaunchSpread(r.hwp, r.snap ? 1 : r.aim, &factor);
      // Seeding directly before the three draws makes a seed repeat its scatter exactly. The draws
      // are separate declarators because their order is then fixed; as arguments of one call it
      // would not be.
      SeedRandom(r.seed);
      const float r1 = RandomFloat(), r2 = RandomFloat(), r3 = RandomFloat();
      const float d = std::sqrt(LengthSq(target - release));
      // The shift grows with the distance: at d 20, r3 0.5 and spread 0.1 the direction is scaled
      // by 1. From here on the solver and the printed distances use the shifted target.
      target = target + ScatterDirection(r1, r2) * (d * r3 * spread);
      out << "scatter: r1 " << F(r1, 4) << " r2 " << F(r2, 4) << " r3 " << F(r3, 4) << " spread " << F(spread, 4)
          << " point " << ArcPoint(target) << "\n";
    }
    out << "x: " << F(std::hypot(target.x - release.x, target.z - release.z)) << "  h: " << F(target.y - release.y)
        << "\nv: " << F(v) << "  k: " << F(k, 1) << "\n";
    ok = SolveLaunch(q, release, target, heading, v, k, r.snap, s);
  } else {
    SkillInfo skills;
    skills.Set(skStrength, int(r.strength));
    const float top = ThrowTopSpeed(skills.GetThrowSpeed(), weight);
    out << "x: " << F(std::hypot(target.x - release.x, target.z - release.z)) << "  h: " << F(target.y - release.y)
        << "\ntop speed: " << F(top) << "\n";
    ThrowRange range;
    range.wantedApex = r.apex;
    // With --bot the solver gets no range, so --apex has no effect and there is no apex to print.
    ok = SolveThrow(q, release, target, heading, top, r.bot ? nullptr : &range, s);
    if (ok && !r.bot) out << "apex: " << ArcPoint(range.apex) << " (height above the release)\n";
  }
  if (!ok) {
    out << "no arc\nsegment tests: " << q.tests << "\n";
    return 2;
  }
  // 57.29578 is 180 / pi: an angle of 0.7854 radians prints as 45.00.
  out << "angle: " << F(s.angle * 57.29578f, 2) << " deg\n";
  out << "velocity: " << ArcPoint(s.velocity) << "  speed " << F(s.speed) << "\n";
  out << "aimed at: " << ArcPoint(s.target) << "\n";
  if (!r.launch) {
    Vec3 end;
    // Follows the chosen arc on until it hits something; a negative time means that nothing was
    // hit.
    const float t = TraceArcToObstacle(q, release, s.velocity, end);
    if (t >= 0)
      out << "end: " << ArcPoint(end) << " at " << F(t, 2) << " s\n";
    else
      out << "end: none within 10 s\n";
  }
  out << "segment tests: " << q.tests << "\n";
  return 0;
}

// Expects the game folder to be the current one, since the item tables are loaded without a path.
// Once the definitions are loaded, each return must go through freeDefs.
int RunTrajectory(const Request& r, std::ostream& out, std::ostream& err) {
  float weight = r.weight;
  const ItemDef* def = nullptr;
  if (!r.item.empty()) {
    LoadLocalStrings();
    LoadItemTables();
    BuildItemDefs();
    def = FindItemDef(r.item);
    // The item's own weight wins over --weight.
    if (def) weight = float(def->Weight);
  }
  // The definitions stay for a flight.
  auto freeDefs = [&] {
    // Without --item nothing was loaded, so there is nothing to free.
    if (r.item.empty()) return;
    FreeItemDefs();
    FreeLocalStrings();
  };
  if (!r.item.empty() && !def) {
    freeDefs();
    err << "trajectory: no item \"" << r.item << "\" in the game folder's item files\n";
    return 1;
  }
  Vec3 release;
  ArcSolution s;
  if (r.level.rfind("plane:", 0) == 0) {
    float y = 0;
    // Six characters are the length of "plane:", so "plane:1.5" gives a floor at 1.5.
    if (!Float(r.level.substr(6), y)) {
      freeDefs();
      err << kTrajectoryUsage;
      return 2;
    }
    PlaneQuery q(y);
    const int code = Solve(r, q, weight, out, release, s);
    freeDefs();
    return code;
  }
  auto world = std::make_unique<HeadlessWorld>();
  if (!LoadLevel(r.resolved, *world, err, "trajectory")) {
    freeDefs();
    return 1;
  }
  // LevelArcQuery is handed no world, so the level is made the current one around the solve. It is
  // cleared again before world is destroyed, or a dangling pointer would remain.
  SetCurrentCollisionWorld(world.get());
  LevelArcQuery q;
  const int code = Solve(r, q, weight, out, release, s);
  SetCurrentCollisionWorld(nullptr);
  // def cannot be null here: the parser allows --fly only with an item, and an unknown item has
  // already returned. The flight starts from the solved release point and velocity, and its
  // outcome does not change the exit code.
  if (code == 0 && r.fly) {
    ItemFlight flight;
    flight.at = release;
    flight.velocity = s.velocity;
    flight.seed = r.seed;
    out << "flight:\n";
    FlyItem(*world, *def, r.item, flight, out);
  }
  freeDefs();
  return code;
}

}  // namespace

// The level is resolved and the game path made absolute while the caller's folder is still
// current, because relative paths would mean something else after the change. The old folder is
// restored whatever RunTrajectory returns.
int CmdTrajectory(const Args& args, std::ostream& out, std::ostream& err) {
  Request r;
  if (!ParseTrajectoryArgs(args, r)) {
    err << kTrajectoryUsage;
    return 2;
  }
  if (r.level.rfind("plane:", 0) != 0 && !ResolveLevelArg(r.level, r.game, true, r.resolved, err, "trajectory"))
    return 1;
  const std::string old = plat::fs::CurrentFolder();
  std::error_code ec;
  const std::string game = std::filesystem::absolute(r.game, ec).string();
  if (!plat::fs::ChangeFolder(game)) {
    err << "trajectory: no game folder " << r.game << "\n";
    return 1;
  }
  const int code = RunTrajectory(r, out, err);
  plat::fs::ChangeFolder(old);
  plat::fs::InvalidateCache();
  return code;
}

}  // namespace sqtool
