// sqtool level bake|info|gen, raycast, sweep, path: the level baker and the
// collision and navigation queries on a baked level (a description or a package).
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <string>

#include "collision/CollideTri.h"
#include "collision/GridWalk.h"
#include "collision/HeadlessWorld.h"
#include "collision/NavGraph.h"
#include "collision/NavMark.h"
#include "collision/PathPlanner.h"
#include "level/LevelBaker.h"
#include "level/LevelGen.h"
#include "packages/PackArchive.h"
#include "platform/text/Encoding.h"
#include "sqtool/ArgNumbers.h"
#include "sqtool/Commands.h"
#include "sqtool/LevelLoad.h"
#include "sqtool/LevelThings.h"

namespace sqtool {
namespace {

// Runs the level command: CmdLevel picks an action by args[1] and each handler checks its own
// operands from args[2] on. Bake, Info, Gen and Help are done here, while map, lightmap and shot
// go to functions of their own. Bake takes a description through the baker in memory and then into
// a package; Info loads a level into a HeadlessWorld and walks its grid, marks, links and lists
// for totals and checks. The handlers here return 0 for success, 1 for a failed run or check and 2
// for wrong usage.
constexpr const char* kLevelUsage =
    "usage: sqtool level bake DESC OUTBASE [--tri-version 1|2]   bake a description into OUTBASE.sqp/.sqi\n"
    "       sqtool level info LEVEL                              extent, cells, lists, marks, links, doors, planes\n"
    "       sqtool level map LEVEL OUT.png [--path x y z x y z] [--open DOOR]...  a top view\n"
    "       sqtool level gen TRIANGLES SEED OUT.txt             a random level description of about that size\n"
    "       sqtool level lightmap PACKAGE PAGE --time HH:MM [--doors 0,1] [--groups 5=off] [--nv] OUT.png\n"
    "                                                           a lightmap page composed as the game does\n"
    "       sqtool level shot GAMEFOLDER PACKAGE OUT.png --camera X Y Z YAW PITCH --time HH:MM [--door N]\n"
    "                         [--break N|all] [--switch N] [--size W H] [--frames N]   a view as the game draws it\n"
    "       sqtool level help                                    the level description language\n"
    "LEVEL is a level package by its name in the game folder's Media.pack (DEMO), Media.pack\\DEMO, its .sqp\n"
    "or .sqi file or a path to either, or a level description (.txt or its folder); PACKAGE the same\n"
    "without descriptions.\n"
    "The game folder is GAMEFOLDER where the command takes one, else the current folder when it holds\n"
    "Media.pack, else the demo folder of this build (build/game).\n";

int LevelUsage(std::ostream& err) {
  err << kLevelUsage;
  return 2;
}

int Bake(const Args& args, std::ostream& out, std::ostream& err) {
  level::BakeOptions options;
  // The option is taken only after both names and only with the exact value 1 or 2, so one digit
  // is all there is to convert: "2" minus '0' gives 2. Six arguments of another shape fall to the
  // size test below and get the usage text.
  if (args.size() == 6 && args[4] == "--tri-version" && (args[5] == "1" || args[5] == "2")) {
    options.triVersion = args[5][0] - '0';
  } else if (args.size() != 4) {
    return LevelUsage(err);
  }
  level::LevelDesc desc;
  std::string error;
  if (!level::ReadLevelDesc(args[2], desc, error)) {
    err << "sqtool: " << error << "\n";
    return 1;
  }
  // The baker fills these members in memory and is not given OUTBASE, so a description that fails
  // to bake ends before the package is written.
  LevelMembers members;
  level::BakeReport report;
  if (!level::BakeLevel(desc, options, members, error, &report)) {
    err << "sqtool: " << error << "\n";
    return 1;
  }
  // The report's stage times are complete before the package is written, so the writing is timed
  // here and added to their sum in the last line.
  const auto writeStart = std::chrono::steady_clock::now();
  // The writer gets the path in code page 1251, while the messages print the argument as it was
  // typed.
  if (!level::WriteLevelPackage(members, plat::text::Utf8ToCp1251(args[3]), error)) {
    err << "sqtool: " << error << "\n";
    return 1;
  }
  const double writing = std::chrono::duration<double>(std::chrono::steady_clock::now() - writeStart).count();
  out << args[3] << ": " << report.objects << " objects (" << report.twins << " two-state), " << report.triangles
      << " triangles in " << report.slots << " slots, " << report.marks << " marks (" << report.childMarks
      << " child marks), " << report.links << " links, " << report.planes << " lightmap planes on " << report.pages
      << " pages, " << report.leafBits << " leaf bits\n";
  const level::LightingReport& l = report.lighting;
  char line[256];
  std::snprintf(line, sizeof line,
                "lighting: %d texels, %d light groups (%d openings), %d layers, %lld rays; %.2f s texels, %.2f s sun "
                "and moon, %.2f s lamps and openings\n",
                l.texels, l.groups, l.portals, l.layers, l.rays, l.seconds[0], l.seconds[1], l.seconds[2]);
  out << line;
  double total = 0;
  out << "stages:";
  for (int s = 0; s < level::kBakeStages; ++s) {
    // The comma follows every stage but the last, because the writing time printed after the loop
    // brings its own.
    std::snprintf(line, sizeof line, " %s %.2f s%s", level::BakeStageName(s), report.seconds[s],
                  s + 1 < level::kBakeStages ? "," : "");
    out << line;
    total += report.seconds[s];
  }
  std::snprintf(line, sizeof line, ", writing %.2f s; %.2f s in all\n", writing, total + writing);
  out << line;
  return 0;
}

int Info(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 3) return LevelUsage(err);
  HeadlessWorld w;
  const std::string game = DefaultGameFolder();
  LevelArg level;
  // The true lets a level description stand in for a package here; the commands that need a real
  // package pass false.
  if (!ResolveLevelArg(args[2], game, true, level, err) || !LoadLevel(level, w, err)) return 1;
  char line[256];
  std::snprintf(line, sizeof line, "extent %g (clip %g), cell size %g, heights %g .. %g, lightmaps %d%s\n",
                double(w.m_Extent), double(w.m_ClipExtent), double(w.m_CellSize), double(w.m_LowestY),
                double(w.m_HighestY), w.m_LightmapDim, w.m_DoubleLightmaps ? " DOUBLE" : "");
  out << line;
  // One triangle can fill slots in several cells and lists. The set makes the triangle total and
  // the owner and face checks count it once, while slots counts each reference.
  std::set<const CollideTri*> tris;
  long slots[CollisionWorld::kListTypes] = {};
  long empty = 0;
  int ownerless = 0, noFace = 0;
  int longest = 0, longestX = 0, longestZ = 0, longestList = 0;
  for (int x = 0; x < 64; ++x)
    for (int z = 0; z < 64; ++z)
      for (int l = 0; l < CollisionWorld::kListTypes; ++l) {
        const auto& list = w.m_Grid[x][z].lists[l];
        // The strict comparison keeps the first of equally long lists; a level with nothing in its
        // grid reports list 0 of cell 0 0 with no triangles.
        if (list.count > longest) longest = list.count, longestX = x, longestZ = z, longestList = l;
        for (int i = 0; i < list.count; ++i) {
          const CollideTri* t = list.slots[i];
          // A null slot counts as hidden and not in its list's total, yet it is part of list.count
          // and so of the longest list.
          if (!t) {
            ++empty;
            continue;
          }
          ++slots[l];
          if (tris.insert(t).second) {
            // Triangles of material -1 may lack an owner without counting as an error. A missing
            // face is only reported and does not change the exit code.
            if (t->material != -1 && !t->owner) ++ownerless;
            if (t->face == 255) ++noFace;
          }
        }
      }
  out << "triangles " << tris.size() << ", vectors " << w.m_VertexPool.count << ", slots by list:";
  for (long s : slots) out << " " << s;
  out << ", hidden slots " << empty << "\n";
  // Cell c spans (c - 32) to (c - 31) cell sizes; the longest list is what a
  // query through the busiest cell walks.
  auto edge = [&](int cell) { return double(float(cell - 32) * w.m_CellSize); };
  // With a cell size of 4, cell 30 is printed as -8.00 .. -4.00, since its end is the start of
  // cell 31.
  std::snprintf(
      line, sizeof line, "largest cell list: %d triangles (list %d of cell %d %d: x %.2f .. %.2f, z %.2f .. %.2f)\n",
      longest, longestList, longestX, longestZ, edge(longestX), edge(longestX + 1), edge(longestZ), edge(longestZ + 1));
  out << line;
  int objects = 0, ladders = 0;
  // An object with a twin counts as two objects, but as one ladder at most.
  for (StandInObject* o : w.Objects()) objects += 1 + (o->m_Twin != nullptr), ladders += o->m_IsLadder;
  int marks = 0, children = 0, links = 0, doorRefs = 0, badDoors = 0, linkFlags = 0;
  for (CPList* n = w.m_Marks; n; n = n->next) {
    ++marks;
    for (CPList* c = n->mark->children; c; c = c->next) ++children;
  }
  // The last two slots of the graph are left out of the walk, and a level without a graph gives
  // zero links.
  for (int i = 0; w.m_Graph && i < w.m_Graph->m_Count - 2; ++i)
    for (NavEdge* e = w.m_Graph->GetNodeEdges(i); e; e = e->next) {
      ++links;
      linkFlags += (e->flags & neLink) != 0;
      // doors[0] holds the number of doors, so the references themselves start at index 1.
      for (int d = 1; d <= e->DoorCount(); ++d) {
        ++doorRefs;
        const int r = e->doors[d];
        // References count from 1 and may be negative, so only their size is compared: with 3
        // doors, 3 and -3 pass while 0 and 4 are bad.
        badDoors += r == 0 || std::abs(r) > w.SwitchCount();
      }
    }
  int leafBits = 0;
  for (int i = 0; w.m_LeafTable && i < CollisionWorld::kLeafWords; ++i)
    leafBits += __builtin_popcount(w.m_LeafTable[i]);
  int planes = 0;
  for (auto* p = w.m_LMPlanes; p; p = p->next) ++planes;
  int attached = 0;
  // A ladder is attached only when both ends are set. The total is held against the ladder objects
  // counted above, and a difference makes the command return 1.
  for (const auto& l : w.m_Ladders) attached += l.ends[0] && l.ends[1];
  out << "objects " << objects << " in " << w.m_Groups.size() << " groups, doors " << w.SwitchCount() << ", ladders "
      << ladders << " (" << attached << " attached to marks)\n";
  out << "marks " << marks << " (+" << children << " children), links " << links << " (" << linkFlags
      << " ladder), door references " << doorRefs << ", leaf bits " << leafBits << ", lightmap planes " << planes
      << "\n";
  out << "checks: " << ownerless << " triangles without their owner, " << noFace << " without a face, " << badDoors
      << " door references outside the switch table, " << (ladders - attached) << " ladders without marks\n";
  // Called on its own line so that the listing is printed even when a check has failed; inside the
  // condition below, an earlier true term would skip it.
  const bool listed = ListLevelThings(level, game, w, out, err);
  return ownerless || badDoors || ladders != attached || !listed ? 1 : 0;
}

int Gen(const Args& args, std::ostream& out, std::ostream& err) {
  float n = 0, seed = 0;
  // The size is read as a float and held to 1 through 5000000 before it is cut to a whole number,
  // so 1500.9 asks for 1500 triangles.
  if (args.size() != 5 || !AnyFloat(args[2], n) || !AnyFloat(args[3], seed) || n < 1 || n > 5e6f)
    return LevelUsage(err);
  const std::string text = level::GenerateLevelDesc(int(n), std::uint32_t(seed));
  std::ofstream f(args[4], std::ios::binary);
  // A file that did not open refuses the text as well, so this one test covers both a failed open
  // and a failed write.
  if (!(f << text)) {
    err << "sqtool: cannot write " << args[4] << "\n";
    return 1;
  }
  out << args[4] << ": a level of about " << int(n) << " triangles\n";
  return 0;
}

// The reference page of the description language, from the sources the tool was built from.
int Help(std::ostream& out, std::ostream& err) {
  const std::string page = std::string(SQ_SOURCE_DIR) + "/data/levels/README.md";
  std::ifstream f(page, std::ios::binary);
  // The path is fixed when the tool is built, so help works only while that source tree is still
  // in place.
  if (!f) {
    err << "sqtool: the level description reference is data/levels/README.md of the sources (not found at " << page
        << ")\n";
    return 1;
  }
  out << f.rdbuf();
  return 0;
}

}  // namespace

int CmdLevel(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() < 2) return LevelUsage(err);
  if (args[1] == "bake") return Bake(args, out, err);
  if (args[1] == "info") return Info(args, out, err);
  if (args[1] == "gen") return Gen(args, out, err);
  // Help with further words matches no later branch either and ends in the usage text with code 2.
  if (args[1] == "help" && args.size() == 2) return Help(out, err);
  if (args[1] == "map") return LevelMap(args, out, err);
  if (args[1] == "lightmap") return LevelLightmap(args, out, err);
  if (args[1] == "shot") return LevelShot(args, out, err);
  return LevelUsage(err);
}

}  // namespace sqtool
