// sqtool raycast, sweep and path: the game's collision and navigation
// queries on a level (a description or a package), without the game.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <set>
#include <string>

#include "collision/CollideTri.h"
#include "collision/GridWalk.h"
#include "collision/HeadlessWorld.h"
#include "collision/NavMark.h"
#include "collision/PathPlanner.h"
#include "level/LevelDesc.h"
#include "sqtool/ArgNumbers.h"
#include "sqtool/Commands.h"
#include "sqtool/LevelLoad.h"

namespace sqtool {
namespace {

// Every list but 5 and 7 (5 joins when the segment is not level), both sides.
constexpr std::uint32_t kEveryList = 0xD0BF;

// Reads a 32-bit mask as decimal, as hex after 0x, or as -1 for all bits set. The whole text must
// be used up: "0xD0BF" gives 53439, while "12z", "0x" and an empty text are refused.
bool Word(const std::string& s, std::uint32_t& v) {
  const bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
  const char* b = s.data() + (hex ? 2 : 0);
  if (!hex && s == "-1") return v = 0xFFFFFFFFu, true;
  const auto r = std::from_chars(b, s.data() + s.size(), v, hex ? 16 : 10);
  return b != s.data() + s.size() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

std::string QueryPoint(const Vec3& v) {
  char b[96];
  std::snprintf(b, sizeof b, "(%.3f %.3f %.3f)", double(v.x), double(v.y), double(v.z));
  return b;
}

// The parsed command line shared by the three commands. The defaults stand when an option is
// absent: all class bits, and a box 0.3 wide and deep that reaches in y from 0.1875 to 1.7.
struct Query {
  std::string level;
  Vec3 a, b;
  std::uint32_t flags = kEveryList, classMask = 0xFFFFFFFFu;
  Vec3 boxMin{-0.15f, 0.1875f, -0.15f}, boxMax{0.15f, 1.7f, 0.15f};
  std::vector<int> open;
};

// Expects the level in args[1], the two points in args[2] to args[7] and options after that, hence
// the minimum of 8. `ok` stops each loop at the first bad value, and any failure prints the usage
// and returns false, after which the callers drop the query.
bool ParseQuery(const Args& args, Query& q, std::ostream& err, const char* usage) {
  float c[6];
  bool ok = args.size() >= 8;
  for (int i = 0; ok && i < 6; ++i) ok = AnyFloat(args[std::size_t(i) + 2], c[i]);
  for (std::size_t i = 8; ok && i < args.size(); ++i) {
    const std::string& f = args[i];
    if (f == "--flags" && i + 1 < args.size()) {
      ok = Word(args[++i], q.flags);
    } else if (f == "--class" && i + 1 < args.size()) {
      ok = Word(args[++i], q.classMask);
    } else if (f == "--open" && i + 1 < args.size()) {
      // The door number is read as a float and cut to an integer, so "2" and "2.0" name the same
      // door; negative values are refused.
      float d;
      ok = AnyFloat(args[++i], d) && d >= 0;
      q.open.push_back(int(d));
    } else if (f == "--box" && i + 6 < args.size()) {
      float b[6];
      for (int k = 0; ok && k < 6; ++k) ok = AnyFloat(args[++i], b[k]);
      q.boxMin = {b[0], b[1], b[2]}, q.boxMax = {b[3], b[4], b[5]};
    } else {
      ok = false;
    }
  }
  if (!ok) {
    err << usage << "  " << kLevelForms << ".\n";
    return false;
  }
  q.level = args[1];
  q.a = {c[0], c[1], c[2]}, q.b = {c[3], c[4], c[5]};
  return true;
}

// Stops at the first number the level does not know and names the valid range. It must run before
// the sweep or the path search, which work on the doors as they stand in `w`.
bool OpenDoors(HeadlessWorld& w, const Query& q, std::ostream& err) {
  for (int d : q.open)
    if (!w.SwitchDoor(d)) {
      err << "sqtool: the level has no door " << d << " (doors 0.." << w.SwitchCount() - 1 << ")\n";
      return false;
    }
  return true;
}

// Describes the triangle `t`, which must not be null. `at` only picks the grid cell whose lists
// are searched; if none of them holds the triangle, the list part is left out.
std::string DescribeHit(const HeadlessWorld& w, const CollideTri* t, const Vec3& at) {
  std::string s = "uid " + std::to_string(t->uid);
  // The first list of the hit's cell that holds it.
  const int cx = w.CellOf(at.x), cz = w.CellOf(at.z);
  for (int l = 0; l < CollisionWorld::kListTypes; ++l) {
    const auto& list = w.m_Grid[cx][cz].lists[l];
    bool found = false;
    for (int i = 0; i < list.count && !found; ++i) found = list.slots[i] == t;
    if (found) {
      s += ", list " + std::to_string(l);
      break;
    }
  }
  const std::uint32_t m = std::uint32_t(t->material);
  s += ", material ";
  // The low 28 bits index the name table and the top four are masked off, so 0x10000003 takes name
  // 3. The test for -1 comes first, because its masked value would otherwise print as "?".
  s += t->material == -1 ? "none" : (m & 0x0FFFFFFF) < 15 ? level::kMaterialNames[m & 0x0FFFFFFF] : "?";
  if (t->SeeThroughMaterial()) s += " (see-through)";
  s += ", owner ";
  // The cast holds only while every owner in a HeadlessWorld is a StandInObject; another kind of
  // owner would need its own case here.
  s += t->owner ? "\"" + static_cast<const StandInObject*>(t->owner)->m_Name + "\"" : std::string("none");
  s += ", face " + std::to_string(t->face);
  return s;
}

}  // namespace

// Exit codes are 0 for a hit, 1 for a miss and 2 for bad usage or a level that does not load, so a
// script can tell a miss from a failure.
int CmdRaycast(const Args& args, std::ostream& out, std::ostream& err) {
  Query q;
  if (!ParseQuery(args, q, err,
                  "usage: sqtool raycast LEVEL x y z x y z [--flags F] [--class C]   (exit 1 on a miss)\n"))
    return 2;
  HeadlessWorld w;
  if (!LoadLevelArg(q.level, DefaultGameFolder(), w, err)) return 2;
  Vec3 from = q.a, to = q.b;
  SegmentHit hit;
  const bool got = w.TestSegment(from, to, q.flags, q.classMask, hit);
  // The counts are the grid walk's (the segment tree gives the same answer
  // without visiting cells): walk it once more for them.
  {
    // The second walk starts from fresh copies of the asked points, and its result goes to
    // `again`, so the answer printed below remains the first query's.
    Vec3 a = q.a, b = q.b;
    SegmentHit again;
    w.m_WalkCells = true;
    w.TestSegment(a, b, q.flags, q.classMask, again);
    w.m_WalkCells = false;
  }
  // One triangle can sit in several cells and lists, so a set counts it once. A triangle counts as
  // tested when its stamp equals the world's current query stamp, which means no other query may
  // run between the walk above and this scan.
  std::set<const CollideTri*> tested;
  int cells = 0;
  for (int x = 0; x < 64; ++x)
    for (int z = 0; z < 64; ++z)
      for (const auto& l : w.m_Grid[x][z].lists)
        for (int i = 0; i < l.count; ++i)
          if (l.slots[i] && l.slots[i]->stamp == w.m_QueryStamp) tested.insert(l.slots[i]);
  int x0, x1, z0, z1;
  // If either end has no cell, the walk is skipped and the count stays 0.
  if (w.CellIndex(from.x, x0) && w.CellIndex(to.x, x1) && w.CellIndex(from.z, z0) && w.CellIndex(to.z, z1)) {
    const Vec3 d = to - from;
    // Each cell is counted before the callback answers, so the one holding the hit point is
    // included. After a miss the callback returns false for every cell.
    WalkGridCells(x0, z0, x1, z1, from.x, from.z, d.x, d.z, w.m_CellSize, [&](int x, int z, bool) {
      ++cells;
      return got && w.CellOf(hit.m_Point.x) == x && w.CellOf(hit.m_Point.z) == z;
    });
  }
  if (got) {
    char t[32];
    std::snprintf(t, sizeof t, "%.6f", double(hit.m_T));
    out << "hit at t " << t << ", point " << QueryPoint(hit.m_Point);
    // Normal and triangle details are printed only for a hit that has a triangle and no model;
    // other hits show just t and the point.
    if (hit.m_Tri && !hit.m_Model)
      out << ", normal " << QueryPoint(hit.m_Normal) << ", " << DescribeHit(w, hit.m_Tri, hit.m_Point);
    out << "\n";
  } else {
    out << "miss\n";
  }
  out << "cells walked " << cells << ", triangles tested " << tested.size() << "\n";
  return got ? 0 : 1;
}

int CmdSweep(const Args& args, std::ostream& out, std::ostream& err) {
  Query q;
  if (!ParseQuery(
          args, q, err,
          "usage: sqtool sweep LEVEL x y z x y z [--box x y z x y z] [--open DOOR]...   (exit 1 when blocked)\n"))
    return 2;
  HeadlessWorld w;
  if (!LoadLevelArg(q.level, DefaultGameFolder(), w, err) || !OpenDoors(w, q, err)) return 2;
  // Copies, because the query may move the ends; q.a and q.b stay as asked for the comparison
  // below.
  Vec3 from = q.a, to = q.b;
  CollideTri* blocker = nullptr;
  DoorNode* doors = nullptr;
  const bool blocked = w.TestSweptBox(from, to, q.boxMin, q.boxMax, &blocker, &doors);
  if (blocked) {
    out << "blocked";
    if (blocker) {
      // The sweep hands back a triangle but no contact point, so the middle of the move picks the
      // cell to search: from x 0 to x 10 it looks at x 5.
      out << " by " << DescribeHit(w, blocker, (from + to) * 0.5f);
    } else if (w.LeafBlocks(q.a, q.b)) {
      out << " by the leaf table (a wall parts the two leaf squares)";
    }
    out << "\n";
  } else {
    out << "free";
    // The query pulls a move that leaves the level's box back to its edge
    // and answers for what is left: say so, or it reads as the whole move.
    auto moved = [](const Vec3& p, const Vec3& q) { return LengthSq(p - q) > 1e-8f; };
    // The limit applies to the squared length, so shifts up to about 0.0001 count as rounding and
    // are not reported.
    if (moved(from, q.a) || moved(to, q.b))
      out << " only within the level's edge, from " << QueryPoint(from) << " to " << QueryPoint(to);
    if (doors) {
      // The set puts the door numbers in rising order and drops repeats.
      std::set<int> list;
      for (DoorNode* d = doors; d; d = d->next) list.insert(d->index);
      out << " through closed doors:";
      for (int d : list) out << " " << d;
    }
    out << "\n";
  }
  // The door list belongs to this function after the query and is released here whether the move
  // was blocked or free.
  DoorNode::FreeList(doors);
  return blocked ? 1 : 0;
}

int CmdPath(const Args& args, std::ostream& out, std::ostream& err) {
  Query q;
  if (!ParseQuery(args, q, err, "usage: sqtool path LEVEL x y z x y z [--open DOOR]...   (exit 1 without a path)\n"))
    return 2;
  HeadlessWorld w;
  if (!LoadLevelArg(q.level, DefaultGameFolder(), w, err) || !OpenDoors(w, q, err)) return 2;
  PlannedPath path;
  // The expansion count is printed for a failed search too, which shows how far it got.
  if (!PlanPath(w, q.a, q.b, path)) {
    out << "no path (" << path.expansions << " nodes expanded)\n";
    return 1;
  }
  for (const PlannedLeg& leg : path.legs) {
    char c[32];
    std::snprintf(c, sizeof c, "%.2f", double(leg.cost));
    // A leg that has no mark is printed as the goal itself.
    out << "  " << (leg.mark ? "mark " + std::to_string(leg.mark->id) : std::string("goal")) << " "
        << QueryPoint(leg.to) << " cost " << c;
    // The state shown is the one in `w` after --open was applied, so a door opened on the command
    // line reads "(open)".
    for (int d : leg.doors) out << ", door " << d << (w.SwitchState(d) ? " (open)" : " (closed)");
    if (leg.ladder) out << ", ladder";
    out << "\n";
  }
  char total[32];
  std::snprintf(total, sizeof total, "%.2f", double(path.total));
  out << "total " << total << " over " << path.legs.size() << " legs (" << path.expansions << " nodes expanded)\n";
  return 0;
}

}  // namespace sqtool
