// sqtool ai: the tactical AI's pieces as the game builds and reads them,
// without the game: the AI section of a save read against stand-in actors,
// a level's zone tree (drawn over the level with --png), a group made from an
// actor group file, the cover and watch places a unit finds, and where a
// thrower's error puts a throw.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/BodyInfo.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "ai/AiGroup.h"
#include "ai/AiSection.h"
#include "ai/CombatPlans.h"
#include "ai/Emergency.h"
#include "ai/Plan.h"
#include "ai/PlanClasses.h"
#include "ai/PositionQueries.h"
#include "ai/TacticalAi.h"
#include "ai/ZoneTree.h"
#include "ai/tasks/AiTask.h"
#include "ai/tasks/AttackTasks.h"
#include "app/AppMultiPlayerHooks.h"
#include "app/GameApplication.h"
#include "collision/HeadlessWorld.h"
#include "collision/NavGraph.h"
#include "collision/NavMark.h"
#include "console/Console.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "inventory/pockets/PocketAnswers.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "rules/GameComplexity.h"
#include "sqtool/ActorReading.h"
#include "sqtool/AiSeeds.h"
#include "sqtool/ArgNumbers.h"
#include "sqtool/Commands.h"
#include "sqtool/LevelLoad.h"
#include "sqtool/Offscreen.h"
#include "sqtool/OffscreenGame.h"
#include "sqtool/SenseTool.h"

namespace sqtool {

// CmdAiFight.cpp: a seeded fight of computer sides in the off-screen game.
int AiFightCommand(const Args& args, std::ostream& out, std::ostream& err);

namespace {

const char* const kAiUsage =
    "usage: sqtool ai section FILE [--sides N] [--actors G[@SIDE],...] [--level L] [--stored] [--save OUT]\n"
    "       sqtool ai zones GAME LEVEL [--png OUT]\n"
    "       sqtool ai group GAME FILE [--enemies 0|1] [--complexity L] [--seed S]\n"
    "       sqtool ai cover GAME LEVEL --actor X Y Z [--enemy X Y Z]... [--danger X Y Z]\n"
    "       sqtool ai attack GAME LEVEL --actor X Y Z WEAPON [--pose P] --enemy X Y Z WEAPON [--pose P]...\n"
    "                 [--mode M] [--seen] [--seed S]\n"
    "       sqtool ai analyse GAME LEVEL --unit X Y Z WEAPON... --enemy X Y Z WEAPON... [--type 9|14]\n"
    "                 [--edge A B] [--png OUT]\n"
    "       sqtool ai scatter --thr T --from X Y Z --to X Y Z (--seed F | --rng N)\n"
    "       sqtool ai fight GAME LEVEL --side FILE X Z --side FILE X Z... --seconds S --seed N\n"
    "                 [--wound NAME HP] [--trace]\n"
    "  section: what the reader keeps of an AI section (stand-in actors by GUMID, on side 0 unless\n"
    "    given), each dropped record with its line; exit 1 when any was dropped\n"
    "  zones: the level's zone tree; --png draws it over the level from above (seed 1, 12:00)\n"
    "  group: a computer group made of the file's actors: ratings, role scores, picks, the default plan\n"
    "  cover: the cover mark a computer unit at the point takes from the danger (the nearest enemy\n"
    "    unless given) and the marks it would watch from\n"
    "  attack: how a computer unit attacks up to three enemies: the hit chances each way, the option\n"
    "    table against the nearest, the threat it poses and the step that chose, then the order\n"
    "    (the task the attack choice of mode M gives and the actions its first run queues); --seen:\n"
    "    an enemy sees the unit; poses 0 lying, 1 kneeling, 2 standing\n"
    "  analyse: the ground a combat plan (type 9, or the quick one 14) reads for a group of units\n"
    "    against the enemies: marks under fire, cover marks by value, the marks its danger layer\n"
    "    closes; --edge: whether a route between the two marks crosses danger; --png: drawn from\n"
    "    above (marks by what the plan read of them, units cyan, enemies magenta)\n"
    "  scatter: where a thrower of throwing skill T at --from lands a throw at --to: with --seed the\n"
    "    error of that seed (whole part: its size, fraction: its heading), with --rng a seed drawn\n"
    "    from the generator started at N, fraction first\n"
    "  fight: a seeded fight of computer sides in the game run off-screen (see: sqtool ai fight)\n";

// Returns 2, so a handler can report bad arguments with a single return. Failures after parsing,
// such as a level that does not load, return 1.
int AiUsage(std::ostream& err) {
  err << kAiUsage;
  return 2;
}

// The bounds test comes first, so a short argument list gives false without reading past the end:
// with eight arguments, at = 5 still reads 5, 6 and 7, while at = 6 fails. On failure p may be
// partly written, so callers use it only after true.
bool AiPoint(const Args& args, std::size_t at, Vec3& p) {
  return at + 2 < args.size() && Float(args[at], p.x) && Float(args[at + 1], p.y) && Float(args[at + 2], p.z) &&
         Finite(p);
}

std::string AiVec(const Vec3& v) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.2f %.2f %.2f", double(v.x), double(v.y), double(v.z));
  return buf;
}

// A side table of `sides` sides (side 0 the player's, the others computer
// sides hostile to it) made current, and stand-in actors on it; all undone
// at the end.
class AiToolSides {
 public:
  // The old gMultiPlayer is kept before the own table replaces it. Sides are added from 1 up, and
  // hostility is set in both directions between side 0 and the added one. With three sides, 1 and
  // 2 are both hostile to 0, and no attitude is set here between 1 and 2.
  explicit AiToolSides(int sides) : table_(&AppMultiPlayerHooks::Instance()), saved_(gMultiPlayer) {
    InitActorStatics();
    gMultiPlayer = &table_;
    for (int s = 1; s < sides; ++s) {
      const int added = table_.AddSide(true);
      table_.SetAttitude(0, added, atHostile);
      table_.SetAttitude(added, 0, atHostile);
    }
  }
  // The order matters: the tactical AI goes first, while the actors its units refer to still
  // exist, then the made actors leave the table's sides and are deleted. The previous table
  // becomes current again last, so the cleanup still runs against this one. Actors in put_ are
  // left alone, so their user calls Release beforehand.
  ~AiToolSides() {
    FreeTacticalAi();
    for (ZMonster* a : made_) {
      for (int side = 0; side < table_.SideCount(); ++side) table_.RemoveMember(side, a);
      delete a;
    }
    gMultiPlayer = saved_;
  }
  AiToolSides(const AiToolSides&) = delete;
  AiToolSides& operator=(const AiToolSides&) = delete;

  // Builds an actor at full health and owns it until the destructor runs. A negative gumid keeps
  // the GUMID the constructor gave; zero and up replace it.
  ZMonster* Make(int side, const Vec3& at, int gumid) {
    // A stand-in stands bare: no pockets or doll of the game around it.
    ActorHooks bare;
    ActorHooks* saved = &ActorNeighbours();
    // The hooks are swapped just for the constructor. They point at a local object, so the
    // previous ones must be back before this method returns.
    SetActorHooks(&bare);
    auto* a = new ZMonster(0, at, "soldier.act", false);
    SetActorHooks(saved);
    a->m_Position = at;
    a->m_Perception.m_FloorSearchPos = at;
    a->BodyInfo.SetHP(100);
    a->BodyInfo.SetPHAll(100);
    a->BodyInfo.MaxPH = 100;
    if (gumid >= 0) a->GUMID = gumid;
    table_.AddMember(side, a);
    // The actor carries its side number as well as being in the member list; the two must agree,
    // so they are set together here and in Put.
    a->SideIndex = std::uint8_t(side);
    made_.push_back(a);
    return a;
  }
  // An actor made elsewhere put on the side (not deleted here).
  void Put(int side, ZMonster* a) {
    table_.AddMember(side, a);
    a->SideIndex = std::uint8_t(side);
    put_.push_back(a);
  }
  // Takes the borrowed actors off the table's sides without deleting them. It has to run before
  // the table goes, since the destructor handles only the actors from Make.
  void Release() {
    for (ZMonster* a : put_)
      for (int side = 0; side < table_.SideCount(); ++side) table_.RemoveMember(side, a);
    put_.clear();
  }
  int Count() const { return table_.SideCount(); }

 private:
  MultiPlayerManager table_;
  MultiPlayerManager* saved_;
  // made_ holds the actors this object deletes; put_ holds those that belong to someone else.
  std::vector<ZMonster*> made_, put_;
};

// Walks the chain from the top plan down and joins the types with commas: a plan of type 9
// followed by one of type 3 gives "9,3", and a null chain an empty string.
std::string PlanTypes(const Plan* p) {
  std::string out;
  for (; p; p = p->m_Next) out += (out.empty() ? "" : ",") + std::to_string(p->m_Type);
  return out;
}

// Gives one entry a unit, such as "7(role 1, 2 tasks)". A unit whose actor can't be found is still
// listed, as "7(role 1, gone, 0 tasks)", and an empty chain reads "none".
std::string UnitWords(const AiUnit* u) {
  std::string out;
  for (; u; u = u->m_Next) {
    out += (out.empty() ? "" : " ") + std::to_string(u->m_ActorId);
    ZMonster* a = u->Actor();
    out += "(role " + std::to_string(u->m_Role) + (a ? "" : ", gone") + ", " +
           std::to_string(CountUnitTasks(u->m_Tasks)) + " tasks)";
  }
  return out.empty() ? "none" : out;
}

// The lines the game's code logs while the section is read, one a record.
std::vector<std::string> g_sectionLog;
// Collects what becomes the list of dropped records, so whatever passes here turns the section
// command's exit code to 1. Line ends are stripped, and a null line is kept as an empty one.
void KeepSectionLogLine(const char* line) {
  std::string s = line ? line : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  // Messages about unconnected hooks come from running without the game and say nothing about the
  // file, so they must not count as dropped records.
  if (std::strstr(s.c_str(), " is not connected; answered ")) return;
  // The cap bounds memory on a badly broken file; lines after the first 10000 are discarded
  // silently.
  if (g_sectionLog.size() < 10000) g_sectionLog.push_back(s);
}
// Redirects the log for its lifetime. The list is emptied on entry but not on exit, so the lines
// can still be taken afterwards, until the next scope clears them.
struct SectionLogScope {
  SectionLogScope() : saved(CurrentLogSink()) {
    g_sectionLog.clear();
    SetLogSink(&KeepSectionLogLine);
  }
  ~SectionLogScope() { SetLogSink(saved); }
  LogSink saved;
};

// ---- section ----

int AiSectionCommand(const Args& args, std::ostream& out, std::ostream& err) {
  std::string file, level, saveTo, actors;
  int sides = 2;
  bool stored = false;
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool more = i + 1 < args.size();
    if (a == "--sides" && more) {
      float n = 0;
      // The side count must be whole and between 1 and kAiSides; something like 2.5 is refused
      // instead of being cut to 2.
      if (!Float(args[++i], n) || n < 1 || n > kAiSides || n != std::floor(n)) return AiUsage(err);
      sides = int(n);
    } else if (a == "--actors" && more) {
      actors = args[++i];
    } else if (a == "--level" && more) {
      level = args[++i];
    } else if (a == "--save" && more) {
      saveTo = args[++i];
    } else if (a == "--stored") {
      stored = true;
    } else if (file.empty() && !a.empty() && a[0] != '-') {
      file = a;
    } else {
      return AiUsage(err);
    }
  }
  if (file.empty()) return AiUsage(err);
  // Declared outside the block below, so the level outlives the side table and the AI state that
  // is freed with it.
  HeadlessWorld world;
  if (!level.empty()) {
    if (!LoadLevelArg(level, DefaultGameFolder(), world, err, "ai section")) return 1;
    SetCurrentCollisionWorld(&world);
  }
  int rc = 0;
  {
    AiToolSides table(sides);
    // G[@SIDE],...
    std::stringstream list(actors);
    std::string item;
    while (std::getline(list, item, ',')) {
      if (item.empty()) continue;
      // Without an '@' the position is npos, so substr(0, at) yields the whole item and the side
      // stays 0. "7@1" is actor 7 on side 1, "7" is actor 7 on side 0. Empty items, as from a
      // trailing comma, were skipped above.
      const std::size_t at = item.find('@');
      float g = 0, s = 0;
      if (!Float(item.substr(0, at), g) || g < 0 || g != std::floor(g) ||
          (at != std::string::npos && (!Float(item.substr(at + 1), s) || s < 0 || s >= sides || s != std::floor(s)))) {
        err << "ai section: \"" << item << "\" is no G[@SIDE] of the table's " << sides << " sides\n";
        return 2;
      }
      table.Make(int(s), Vec3(float(table.Count()), 0, 0), int(g));
    }
    // The task upcalls are installed before the section is read, so they are in place for whatever
    // tasks the reader rebuilds.
    SetAiTaskUpcalls(TacticalAiUpcalls());
    TextReader r;
    if (!r.Open(file.c_str(), false)) {
      err << "ai section: " << file << " cannot be read\n";
      if (!level.empty()) SetCurrentCollisionWorld(nullptr);
      return 1;
    }
    std::vector<std::string> dropped;
    {
      // The scope wraps just the load, so that lines logged while setting up or printing are not
      // taken for dropped records. The swap moves the lines out and leaves the shared list empty.
      SectionLogScope listen;
      LoadAiSection(r, stored);
      dropped.swap(g_sectionLog);
    }
    out << file << (stored ? "  (stored sector)" : "") << "  " << sides << " sides\n";
    for (int side = 0; side < sides; ++side) {
      SideAi* s = AiSide(side);
      if (!s) continue;
      out << "side " << side << ": " << CountUnits(s->m_Reports) << " reports, " << s->GroupCount()
          << " group slots, retreat " << s->m_RetreatGroup << ", no weapon " << s->m_NoWeaponGroup << "\n";
      for (int i = 0; i < s->GroupCount(); ++i) {
        // A null slot is a dead group. It is printed and not skipped, so the indices shown stay
        // those that the retreat and no-weapon numbers refer to.
        AiGroup* g = s->Group(i);
        if (!g) {
          out << "  group " << i << ": dead\n";
          continue;
        }
        out << "  group " << i << ": type " << g->m_GroupType << " mode " << g->m_Mode << " behaviour " << g->BehType()
            << " zone " << (g->m_Zone ? g->m_Zone->id : -1) << " plans [" << PlanTypes(g->m_Plans) << "] units "
            << UnitWords(g->m_Units) << "\n";
      }
    }
    int warnings = 0;
    for (const GlobalWarning* w = GlobalWarnings(); w; w = w->m_Next) {
      out << "warning: kind " << w->m_Kind << " side " << int(w->m_Side) << " from " << AiVec(w->m_Origin) << " to "
          << AiVec(w->m_End) << " " << w->m_TimeLeft << " s\n";
      ++warnings;
    }
    out << warnings << " warnings, " << CountUnits(TheTacticalAi().m_UnknownDeads) << " undiscovered dead\n";
    for (const std::string& d : dropped) err << "dropped: " << d << "\n";
    // Dropped records do not stop the command: the kept state has been printed by now and is still
    // saved below, and the exit code alone tells the difference.
    if (!dropped.empty()) rc = 1;
    if (!saveTo.empty()) {
      TextWriter w(saveTo.c_str(), false);
      SaveAiSection(w);
      // Both the result of Close and the writer's failure flag are checked, so an error on the
      // last flush is reported as well as one from an earlier write.
      if (!w.Close() || w.Failed()) {
        err << "ai section: " << saveTo << " could not be written\n";
        rc = 1;
      }
    }
  }
  if (!level.empty()) SetCurrentCollisionWorld(nullptr);
  return rc;
}

// ---- zones ----

void PrintZone(const ZoneNode* z, int depth, std::ostream& out, int& count, int& withoutMarks) {
  // Ends the recursion, and lets the caller pass a null root, which prints nothing and leaves both
  // counters alone.
  if (!z) return;
  char buf[200];
  // The %*s with an empty string prints just padding: depth 2 gives four spaces, so children stand
  // indented below their parent.
  std::snprintf(buf, sizeof buf, "%*szone %d: x %.1f..%.1f z %.1f..%.1f", depth * 2, "", z->id, double(z->minX),
                double(z->maxX), double(z->minZ), double(z->maxZ));
  out << buf;
  if (z->centre)
    out << "  centre mark " << z->centre->id << " at " << AiVec(z->centre->position) << ", " << z->Count()
        << " more marks\n";
  else
    out << "  no marks\n";
  // The conditional picks which counter to raise, as both are int references: zones with a centre
  // mark go to count, the others to withoutMarks.
  ++(z->centre ? count : withoutMarks);
  for (const ZoneNode* c : z->children) PrintZone(c, depth + 1, out, count, withoutMarks);
}

// The level drawn from above with dev_aizones' outlines, in the game.
int AiZonesPicture(const std::string& game, const std::string& level, const std::string& png, std::ostream& out,
                   std::ostream& err) {
  constexpr int kWidth = 800, kHeight = 600;
  constexpr float kStep = 1.0f / 60;
  std::string outPath;
  OffscreenSession session;
  // A non-zero code means the folder or the output path was not accepted, and it is passed on
  // unchanged. The output path is settled here, before the game starts.
  if (int rc = EnterScreenCommandFolder(game, png, "ai zones", outPath, err)) return rc;
  int rc = 0;
  const std::vector<std::string> options{"--level", level, "--time", "12:00", "--seed", "1"};
  GameApplication* app = session.Start("ai zones", kWidth, kHeight, options, rc, err);
  if (!app) return rc;
  // Sixty steps of 1/60 let the game run for one second before its zone tree is read.
  RunOffscreenFrames(app, 60, kStep);
  const ZoneNode* root = TheTacticalAi().m_ZoneRoot;
  if (!root || !root->centre || !gConsole) {
    err << "ai zones: the level gives the AI no zones\n";
    return 1;
  }
  // Over the marks' middle, high enough to see them all.
  float minX = root->centre->position.x, maxX = minX, minZ = root->centre->position.z, maxZ = minZ, y = -1e9f;
  // Grows the rectangle from the centre mark over the root's other marks and finds their greatest
  // height. The centre's own height is added after the loop, which also covers a root that has no
  // further marks.
  for (const NavMark* m : root->marks) {
    minX = std::min(minX, m->position.x), maxX = std::max(maxX, m->position.x);
    minZ = std::min(minZ, m->position.z), maxZ = std::max(maxZ, m->position.z);
    y = std::max(y, m->position.y);
  }
  y = std::max(y, root->centre->position.y);
  // The picture is 4:3, so the depth is scaled by 4/3 to compare it with the width. Marks covering
  // 80 by 60 give a span of 80, and the camera goes 80 * 0.9 + 5 = 77 above the highest mark.
  const float span = std::max(maxX - minX, (maxZ - minZ) * 4 / 3);
  char line[160];
  std::snprintf(line, sizeof line, "dev_camera %.2f %.2f %.2f 0 -85", double((minX + maxX) / 2),
                double(y + span * 0.9f + 5), double((minZ + maxZ) / 2));
  gConsole->Execute("dev_aizones 1");
  gConsole->Execute(line);
  gConsole->Execute("dev_pause 1");
  // An open console would cover part of the picture, so it is closed once the commands have run.
  if (gConsole->IsOpen()) gConsole->Close();
  RunOffscreenFrames(app, 20, kStep);
  // The camera is placed a second time, and two more frames run, so the capture shows a view drawn
  // after a fresh placement.
  gConsole->Execute(line);
  RunOffscreenFrames(app, 2, kStep);
  return session.Capture("ai zones", kWidth, kHeight, outPath, out, err);
}

int AiZonesCommand(const Args& args, std::ostream& out, std::ostream& err) {
  // Accepts exactly two shapes: game and level alone, or the same followed by --png and a path.
  if (args.size() != 4 && !(args.size() == 6 && args[4] == "--png")) return AiUsage(err);
  const std::string& game = args[2];
  const std::string& level = args[3];
  // The picture needs the running game, which loads the level itself; the text listing below gets
  // by with a headless world.
  if (args.size() == 6) return AiZonesPicture(game, level, args[5], out, err);
  HeadlessWorld world;
  if (!LoadLevelArg(level, game, world, err, "ai zones")) return 1;
  // The tree is built from this world's marks and printed by reading them, so the world must stay
  // loaded until FreeZoneTree has run.
  ZoneNode* root = BuildZoneTree(&world);
  int count = 0, withoutMarks = 0;
  PrintZone(root, 0, out, count, withoutMarks);
  out << count << " zones with marks";
  if (withoutMarks) out << ", " << withoutMarks << " without";
  out << "\n";
  FreeZoneTree(root);
  return 0;
}

// ---- group ----

int AiGroupCommand(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() < 4) return AiUsage(err);
  const std::string game = args[2], file = args[3];
  bool enemies = true;
  long seed = 1;
  int complexity = gcMedium;
  for (std::size_t i = 4; i < args.size(); ++i) {
    float v = 0;
    const bool more = i + 1 < args.size();
    // Options come in pairs here, and each value must be a whole number. An option at the end
    // without a value is refused before its name is even looked at.
    if (!more || !Float(args[i + 1], v) || v != std::floor(v)) return AiUsage(err);
    if (args[i] == "--enemies" && (v == 0 || v == 1)) {
      enemies = v == 1;
    } else if (args[i] == "--complexity" && v >= float(gcEasy) && v <= float(gcHard)) {
      complexity = int(v);
    } else if (args[i] == "--seed" && v >= 0 && v <= 2147483647.0f) {
      seed = long(v);
    } else {
      return AiUsage(err);
    }
    ++i;
  }
  // Declared before the side table, so it is destroyed after it. The table only borrows the actors
  // that are read through it.
  ActorReading reading(game, 0, seed, err);
  if (!reading.ok()) return 1;
  std::string shownPath;
  std::vector<ZMonster*> actors = reading.Read(file, nullptr, true, "ai group", shownPath, err);
  if (actors.empty()) return 1;
  // The complexity and its flags are globals that SetGameComplexity changes, so both are copied
  // first and put back once the group is done.
  const int savedComplexity = GameComplexity;
  int savedFlags[kComplexityFlagCount];
  std::copy(ComplexityFlags, ComplexityFlags + kComplexityFlagCount, savedFlags);
  SetGameComplexity(complexity);
  // Fixing the random sequence before the units are rated and the group is made lets the same seed
  // repeat a run.
  SeededRandomScope seeded{std::uint32_t(seed)};
  int rc = 0;
  {
    AiToolSides table(2);
    ResetTacticalAi();
    SetAiTaskUpcalls(TacticalAiUpcalls());
    if (enemies) table.Make(0, Vec3(0, 0, 60), -1);
    for (std::size_t i = 0; i < actors.size(); ++i) {
      // The actors stand in a row two units apart, at x = 0, 2, 4 and so on, so that no two share
      // a point.
      actors[i]->m_Position = Vec3(float(i) * 2, 0, 0);
      table.Put(1, actors[i]);
    }
    out << shownPath << "  seed " << seed << "  complexity " << complexity << "  enemies " << (enemies ? 1 : 0) << "\n";
    // The ratings are worked out before the lines below print each actor's value and experience,
    // and before the group is formed.
    RateAiUnits(actors);
    for (ZMonster* a : actors) {
      char buf[200];
      std::snprintf(buf, sizeof buf, "%s: value %.3f experience %.3f  roles %.2f %.2f %.2f %.2f  best %d",
                    a->Name ? a->Name : "?", double(a->m_Identity.Value), double(a->m_Identity.Experience),
                    double(RoleScore(0, a)), double(RoleScore(1, a)), double(RoleScore(2, a)), double(RoleScore(3, a)),
                    BestRoleFor(a));
      out << buf << "\n";
    }
    // A copy is handed over because AddAiGroup takes the actors out of the list it is given; the
    // original stays intact.
    std::vector<ZMonster*> grouped = actors;
    // The returned index is looked up again instead of being relied on, so a failure to make the
    // group shows up as a null pointer.
    const int index = AddAiGroup(1, grouped, 3, 1);
    AiGroup* g = FindAiGroup(1, index);
    if (!g) {
      err << "ai group: no group was made\n";
      rc = 1;
    } else {
      out << "group " << index << ": picks";
      for (AiUnit* u = g->m_Units; u; u = u->m_Next) {
        ZMonster* a = u->Actor();
        out << " " << (a && a->Name ? a->Name : "?") << "=" << u->m_Role;
      }
      out << "\nplans [" << PlanTypes(g->m_Plans) << "] mode " << g->m_Mode << " behaviour " << g->BehType() << "\n";
    }
    // The AI is freed while the actors are still on the side; only then are they released. The
    // table's destructor frees the AI once more, by then with nothing left of this group.
    FreeTacticalAi();
    table.Release();
  }
  GameComplexity = savedComplexity;
  std::copy(savedFlags, savedFlags + kComplexityFlagCount, ComplexityFlags);
  for (const std::string& p : reading.TakeLog()) err << "problem: " << p << "\n";
  return rc;
}

// ---- cover ----

int AiCoverCommand(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() < 8) return AiUsage(err);
  Vec3 actorAt, danger;
  bool hasActor = false, hasDanger = false;
  std::vector<Vec3> enemies;
  // Each option takes exactly four arguments, its name and a point, so the loop steps by four: one
  // at 4 is followed by the next at 8. A repeated --actor or --danger replaces the earlier point,
  // while enemies add up to three.
  for (std::size_t i = 4; i < args.size(); i += 4) {
    Vec3 p;
    if (!AiPoint(args, i + 1, p)) return AiUsage(err);
    if (args[i] == "--actor") {
      actorAt = p, hasActor = true;
    } else if (args[i] == "--enemy" && enemies.size() < 3) {
      enemies.push_back(p);
    } else if (args[i] == "--danger") {
      danger = p, hasDanger = true;
    } else {
      return AiUsage(err);
    }
  }
  if (!hasActor) return AiUsage(err);
  senses_tool::Scene scene;
  if (!scene.Load(args[2], args[3], err)) return 1;
  // The AI is reset after the level has loaded and before the first actor is made, so the search
  // starts without state from earlier.
  ResetTacticalAi();
  SetAiTaskUpcalls(TacticalAiUpcalls());
  ZMonster* unit = scene.MakeActor(actorAt, false);
  float nearest = 1e30f;
  for (const Vec3& e : enemies) {
    scene.MakeActor(e, true);
    const float d = Vec3Distance(e, actorAt);
    // An explicit danger point wins over the enemies. Otherwise the nearest one is kept: with
    // enemies 5 and then 3 away, the danger moves to the second. On equal distances the first
    // stays.
    if (!hasDanger && d < nearest) nearest = d, danger = e;
  }
  // Without a danger point or an enemy there is nothing to take cover from. The check comes after
  // the AI was set up, so that is freed before returning.
  if (!unit || (!hasDanger && enemies.empty())) {
    FreeTacticalAi();
    return AiUsage(err);
  }
  out << "unit at " << AiVec(actorAt) << ", danger at " << AiVec(danger) << "\n";
  NavMark* cover = FindCoverMark(danger, unit, &scene.World());
  if (cover)
    out << "cover: mark " << cover->id << " at " << AiVec(cover->position) << ", "
        << Vec3Distance(cover->position, actorAt) << " m away\n";
  else
    out << "cover: none\n";
  int count = 0;
  CPList* watch = FindWatchMarks(unit, &count, &scene.World());
  out << "watch marks: " << count << "\n";
  int shown = 0;
  // The count above is the full number found; the listing stops after 20 entries.
  for (CPList* n = watch; n && shown < 20; n = n->next, ++shown)
    if (n->mark) out << "  mark " << n->mark->id << " at " << AiVec(n->mark->position) << "\n";
  FreeCPList(&watch, false);
  FreeTacticalAi();
  return 0;
}

// ---- attack ----

struct AttackFighter {
  Vec3 at;
  std::string weapon;
  // Standing, unless a --pose after the fighter changes it.
  int pose = 2;
};

const char* AttackActionName(ActionKind kind) {
  switch (kind) {
    case ActionKind::akStep:
      return "step";
    case ActionKind::akTurn:
      return "turn";
    case ActionKind::akStepTurn:
      return "step-turn";
    case ActionKind::akPose:
      return "pose";
    case ActionKind::akHold:
      return "hold";
    case ActionKind::akWait:
      return "wait";
    case ActionKind::akAim:
      return "aim";
    case ActionKind::akShot:
      return "shot";
    case ActionKind::akThrow:
      return "throw";
    case ActionKind::akLaunch:
      return "launch";
    case ActionKind::akPrepareFire:
      return "prepare-fire";
    case ActionKind::akReload:
      return "reload";
    case ActionKind::akHandToHand:
      return "hand-to-hand";
    default:
      return "other";
  }
}

// Covers the four attack tasks; any other type that ChooseAttack may return is shown as a
// re-think.
const char* AttackTaskName(int type) {
  switch (type) {
    case utThrowGrenade:
      return "throw a grenade";
    case utAttack:
      return "attack one enemy";
    case utBurstAtGroup:
      return "burst at a group";
    case utLaunchGrenade:
      return "launch a grenade";
    default:
      return "re-think";
  }
}

// The dash is padded to five characters, the width of %5.2f, so the table columns stay aligned.
// The limit depends on the column: callers pass 2 for hit chances and 1000000 for seconds, and a
// value at or above it means the option cannot be used.
std::string AttackNumber(float v, float unusable) {
  if (v >= unusable) return "    -";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%5.2f", double(v));
  return buf;
}

// A level with actors made as the game makes them: pockets, a loaded weapon
// in hands, the tool's middling skills. The scene stands its own actors bare;
// these need the game's actor neighbours, which answer while it is loaded
// (the scene puts its own back when it goes).
class ArmedScene {
 public:
  // Notes the hooks in force before scene_ is constructed, as gameHooks_ is declared ahead of it.
  // An ActorReading must therefore already be alive when this object is made, so that the game's
  // hooks are the ones remembered.
  ArmedScene() : gameHooks_(&ActorNeighbours()) {}
  // Clears what points at the actors: the AI, their queued actions and their side memberships. The
  // members are destroyed afterwards in reverse order, so owned_ deletes the actors while scene_
  // still holds the level. The test of gMultiPlayer covers a scene that has no side table.
  ~ArmedScene() {
    FreeTacticalAi();
    for (ZMonster* m : made) {
      FreeActionList(&m->m_Queue.Actions);
      for (int side = 0; gMultiPlayer && side < gMultiPlayer->SideCount(); ++side) gMultiPlayer->RemoveMember(side, m);
    }
  }
  ArmedScene(const ArmedScene&) = delete;
  ArmedScene& operator=(const ArmedScene&) = delete;

  bool Load(const std::string& game, const std::string& level, const char* command, std::ostream& err) {
    if (!scene_.Load(game, level, err)) return false;
    // Loading the scene installs its bare hooks, so the remembered ones must be set after it. Done
    // the other way round, the actors would be made without pockets for their weapons.
    SetActorHooks(gameHooks_);
    ResetTacticalAi();
    SetAiTaskUpcalls(TacticalAiUpcalls());
    (void)command;
    return true;
  }
  // The last side of the table, so it is valid only after Load has succeeded.
  int ComputerSide() const { return gMultiPlayer->SideCount() - 1; }
  HeadlessWorld& World() { return scene_.World(); }

  // Returns an actor this scene owns, or null after a message to err. The weapon is looked up
  // first, so an unknown name leaves no actor behind; an actor whose weapon does not fit stays in
  // the lists and is cleaned up by the destructor.
  ZMonster* Make(const AttackFighter& f, int side, int gumid, const char* command, std::ostream& err) {
    ItemDef* def = FindItemDef(f.weapon);
    if (!def || !def->Weapon()) {
      err << command << ": no weapon \"" << f.weapon << "\"\n";
      return nullptr;
    }
    owned_.push_back(std::make_unique<ZMonster>(0, f.at, "soldier.act", false));
    ZMonster* m = owned_.back().get();
    m->m_Position = f.at;
    m->m_Perception.m_FloorSearchPos = f.at;
    m->BodyInfo.SetHP(100);
    m->BodyInfo.SetPHAll(100);
    m->BodyInfo.MaxPH = 100;
    m->WorldObject::SetVisible(true);
    m->CurrentPose = f.pose;
    m->GUMID = gumid;
    for (int skill :
         {skReaction, skExperience, skShooting, skSniping, skGunfighting, skHeavyWeapons, skThrowing, skHandToHand})
      m->SkillInfo.Set(skill, 50);
    gMultiPlayer->AddMember(side, m);
    m->SideIndex = std::uint8_t(side);
    made.push_back(m);
    Item* weapon = (new Item(0, 0, def, nullptr, 0))->InitSpecificData(0);
    // The pocket gives back the same pointer when it has accepted the weapon. On any other answer
    // the item still belongs to this method and is deleted here.
    if (PlaceInDollPocket(m->Inventory, kHandsPocket, weapon, 0, 0) != weapon) {
      err << command << ": \"" << f.weapon << "\" does not go into the hands\n";
      delete weapon;
      return nullptr;
    }
    // A weapon that comes empty gets one round, so it counts as loaded; one that comes with 30
    // keeps 30.
    weapon->SetRounds(std::max(1, weapon->GetRounds()));
    return m;
  }

  // In order of creation, which the commands rely on: in the attack command the unit is first and
  // enemy i is at index i.
  std::vector<ZMonster*> made;

 private:
  ActorHooks* gameHooks_;
  senses_tool::Scene scene_;
  // Declared after scene_ so that the actors are destroyed before the level they stand on.
  std::vector<std::unique_ptr<ZMonster>> owned_;
};

int AiAttackCommand(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() < 4) return AiUsage(err);
  AttackFighter actor;
  std::vector<AttackFighter> enemies;
  bool hasActor = false, seen = false;
  float mode = 1, seed = 1;
  // Tells --pose which fighter it belongs to: the actor while this is set, otherwise the enemy
  // added last. No pointer to an enemy is kept, because the vector may move its elements when it
  // grows.
  AttackFighter* last = nullptr;
  for (std::size_t i = 4; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool more = i + 1 < args.size();
    float v = 0;
    if ((a == "--actor" || a == "--enemy") && i + 4 < args.size()) {
      AttackFighter f;
      if (!AiPoint(args, i + 1, f.at) || args[i + 4].empty()) return AiUsage(err);
      f.weapon = args[i + 4];
      i += 4;
      if (a == "--actor") {
        if (hasActor) return AiUsage(err);
        actor = f, hasActor = true, last = &actor;
      } else {
        if (enemies.size() == 3) return AiUsage(err);
        enemies.push_back(f);
        last = nullptr;
      }
    } else if (a == "--pose" && more && Float(args[i + 1], v) && (v == 0 || v == 1 || v == 2)) {
      // A pose given before any fighter has no owner and is refused.
      if (last)
        last->pose = int(v);
      else if (!enemies.empty())
        enemies.back().pose = int(v);
      else
        return AiUsage(err);
      ++i;
    } else if (a == "--mode" && more && Float(args[i + 1], mode) && mode >= 0 && mode <= 2 &&
               mode == std::floor(mode)) {
      ++i;
    } else if (a == "--seed" && more && Float(args[i + 1], seed) && seed >= 0 && seed <= 2147483647.0f &&
               seed == std::floor(seed)) {
      ++i;
    } else if (a == "--seen") {
      seen = true;
    } else {
      return AiUsage(err);
    }
  }
  if (!hasActor || enemies.empty()) return AiUsage(err);
  // The reading enters the game folder: the level is found from where we are.
  const std::string game = std::filesystem::absolute(args[2]).string();
  // Must be constructed before the ArmedScene, which picks up the actor hooks in force at that
  // moment. The game path was made absolute above, because the folder changes here.
  ActorReading reading(args[2], 0, long(seed), err);
  if (!reading.ok()) return 1;
  // Puts the unit at 0 and the enemies from 1 on, the same numbering as scene.made and the GUMIDs.
  // The pointers into enemies hold because nothing is added to it any more.
  std::vector<const AttackFighter*> all{&actor};
  for (const AttackFighter& e : enemies) all.push_back(&e);
  ArmedScene scene;
  if (!scene.Load(game, args[3], "ai attack", err)) return 1;
  SeededRandomScope seeded{std::uint32_t(seed)};
  for (std::size_t i = 0; i < all.size(); ++i)
    if (!scene.Make(*all[i], i == 0 ? scene.ComputerSide() : 0, int(i), "ai attack", err)) return 1;
  const std::vector<ZMonster*>& made = scene.made;
  ZMonster* unit = made.front();
  // The unit faces the first enemy, as a unit told of it would.
  unit->m_Queue.TurnTo(made[1]->m_Position, 0, false);
  // Whatever the turn queued is thrown away, so the queue printed at the end shows just what the
  // chosen task adds.
  FreeActionList(&unit->m_Queue.Actions);
  // Being seen is recorded on the unit itself, in the slot of the enemy's side. Without it the
  // weighing may treat the attack as unseen and skip the threat.
  if (seen) unit->m_Perception.SpotterSlots[made[1]->SideIndex] = made[1];
  AiUnit* list = nullptr;
  // Counts down and puts each new entry in front, so the list ends up in command-line order. With
  // three enemies i runs 3, 2, 1 and stops before 0, which is the unit.
  for (std::size_t i = made.size(); i-- > 1;) list = NewAiUnit(0, made[i], list);
  char line[256];
  std::snprintf(line, sizeof line, "unit at %s, %s, pose %d; mode %d; %s\n", AiVec(actor.at).c_str(),
                actor.weapon.c_str(), actor.pose, int(mode), seen ? "seen by an enemy" : "unseen");
  out << line;
  ZMonster* nearest = nullptr;
  for (std::size_t i = 1; i < made.size(); ++i) {
    ZMonster* e = made[i];
    const float d = Vec3Distance(unit->m_Position, e->m_Position);
    // The strict comparison keeps the earlier enemy when two are equally near.
    if (!nearest || d < Vec3Distance(unit->m_Position, nearest->m_Position)) nearest = e;
    // The unit is weighed against this enemy for the lines of fire and its hit chance; the same
    // call with the arguments swapped gives the enemy's chance in return. Both are read at aim 2
    // and the shooter's current pose, so the two figures compare like with like.
    const AttackWeighing w = WeighAttack(unit, e);
    std::snprintf(line, sizeof line,
                  "enemy %zu at %s, %s, pose %d: %.1f m, line of fire lying %d kneeling %d standing %d, "
                  "hit chance %.3f, theirs %.3f\n",
                  i, AiVec(e->m_Position).c_str(), all[i]->weapon.c_str(), all[i]->pose, double(d), w.poses[0],
                  w.poses[1], w.poses[2], double(w.options.at[2][std::clamp(unit->CurrentPose, 0, 2)].singleHit),
                  double(WeighAttack(e, unit).options.at[2][std::clamp(e->CurrentPose, 0, 2)].singleHit));
    out << line;
  }
  const AttackWeighing w = WeighAttack(unit, nearest);
  constexpr float kUnusable = 1000000.0f;
  out << "options against the nearest (hit and seconds; single, then burst):\n";
  out << "  aim   lying                     kneeling                  standing\n";
  for (int aim = 1; aim <= 5; ++aim) {
    out << "  " << aim << "  ";
    for (int pose = 0; pose < 3; ++pose) {
      const FireOption& o = w.options.at[aim][pose];
      // The rows are indexed by aim first, then by pose, with 0 lying, 1 kneeling and 2 standing,
      // which matches the headings.
      out << " " << AttackNumber(o.singleHit, 2) << " " << AttackNumber(o.singleTime, kUnusable) << "  "
          << AttackNumber(o.burstHit, 2) << " " << AttackNumber(o.burstTime, kUnusable) << "  ";
    }
    out << "\n";
  }
  if (w.unseen) {
    out << "unseen: no threat weighed\n";
  } else {
    out << "threat of the nearest (hit and seconds; single, then burst):\n";
    for (int aim = 1; aim <= 5; ++aim)
      out << "  " << aim << "   " << AttackNumber(w.threat[aim][0].hit, 2) << " "
          << AttackNumber(w.threat[aim][0].time, kUnusable) << "  " << AttackNumber(w.threat[aim][1].hit, 2) << " "
          << AttackNumber(w.threat[aim][1].time, kUnusable) << "\n";
    std::snprintf(line, sizeof line, "threat taken: %.2f s, hit %.2f\n", double(w.threatTime), double(w.threatHit));
    out << line;
  }
  static const char* const kSteps[] = {"none",  "optic",    "snap at close range", "within T at Y",
                                       "1.3 T", "5/6 of Y", "fastest at 0.4",      "most accurate"};
  // The clamp keeps the index within the eight names, so a step above 7 would show as the last
  // one.
  out << "step: " << (w.unseen ? "unseen attack" : kSteps[std::clamp(w.step, 0, 7)]) << "\n";
  if (w.choice.chosen)
    out << "choice: pose " << w.choice.pose << " aim " << w.choice.aim << (w.choice.burst ? " burst" : " single")
        << (w.choice.head ? " at the head" : "") << "\n";
  else
    out << "choice: none\n";
  // This is the actual decision, made over the full enemy list, so its target need not be the
  // nearest one that the tables above describe.
  AiTask* task = ChooseAttack(unit, list, int(mode));
  if (!task) {
    out << "order: none\n";
  } else {
    out << "order: task " << task->Type << " (" << AttackTaskName(task->Type) << ")";
    if (ZMonster* target = GetTaskEnemy(task))
      out << " at enemy " << target->GUMID;
    else
      out << " at " << AiVec(task->Point);
    out << "\n";
    // A task without a Run function queues nothing, and the line then reads "empty".
    if (task->Run) task->Run(unit, task, 0);
    out << "queue:";
    int count = 0;
    for (QueuedAction* q = unit->m_Queue.Actions; q && count < 20; q = q->next, ++count)
      out << " " << AttackActionName(q->WType);
    out << (count ? "\n" : " empty\n");
    // The task came from ChooseAttack and was not attached to any unit, so it is freed here. The
    // actions it queued stay with the actor until the scene's destructor frees them.
    FreeUnitTasks(&task);
  }
  FreeUnitList(&list);
  for (const std::string& p : reading.TakeLog()) err << "problem: " << p << "\n";
  return 0;
}

// ---- analyse ----

NavMark* LevelMarkById(CollisionWorld& world, int id) {
  // Searches the whole list of marks; entries without a mark are passed over, and an unknown id
  // gives null.
  for (CPList* n = world.m_Marks; n; n = n->next)
    if (n->mark && n->mark->id == id) return n->mark;
  return nullptr;
}

// The analysis from above, north up: every mark a dot (grey when closed to
// the danger layer, red when under fire, cover from yellow near the enemy to
// green far from it, the quick plan's enemy marks the same way, the rest
// dim blue), the units cyan crosses, the enemies magenta.
constexpr int kAnalysisWidth = 800, kAnalysisHeight = 600;

bool WriteAnalysisPicture(CollisionWorld& world, Plan* plan, const std::vector<ZMonster*>& units,
                          const std::vector<ZMonster*>& enemies, const std::string& path) {
  constexpr int W = kAnalysisWidth, H = kAnalysisHeight, kBorder = 12;
  std::vector<std::uint8_t> rgb(std::size_t(W) * H * 3, 16);
  float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
  // Widens the bounds to include a point. Actors are included as well as marks, so one standing
  // beyond the outermost mark is still in the picture.
  auto grow = [&](const Vec3& p) {
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
  };
  for (CPList* n = world.m_Marks; n; n = n->next)
    if (n->mark) grow(n->mark->position);
  for (ZMonster* a : units) grow(a->m_Position);
  for (ZMonster* a : enemies) grow(a->m_Position);
  // One scale serves both axes, the smaller of the two, so shapes are not stretched. An extent of
  // 388 by 100 allows 776 / 388 = 2 and 576 / 100 = 5.76 pixels a unit, so 2 is taken, leaving
  // margins of 12 at the sides and 200 above and below. The floor of 1.0 avoids a division by zero
  // when the points share a coordinate.
  const float scale = std::min(float(W - 2 * kBorder) / std::max(1.0f, maxX - minX),
                               float(H - 2 * kBorder) / std::max(1.0f, maxZ - minZ));
  // Centred both ways.
  const int left = (W - int((maxX - minX) * scale)) / 2, bottom = (H - int((maxZ - minZ) * scale)) / 2;
  auto dot = [&](const Vec3& p, int r, std::uint8_t cr, std::uint8_t cg, std::uint8_t cb, bool cross) {
    // Picture rows count downwards while z is drawn upwards, so the vertical position is measured
    // from the bottom row.
    const int px = left + int((p.x - minX) * scale), py = H - 1 - bottom - int((p.z - minZ) * scale);
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx) {
        // For a cross, the pixels kept are the middle row, the middle column and both diagonals.
        if (cross && dx != 0 && dy != 0 && dx != dy && dx != -dy) continue;
        const int x = px + dx, y = py + dy;
        if (x < 0 || y < 0 || x >= W || y >= H) continue;
        std::uint8_t* c = &rgb[(std::size_t(y) * W + x) * 3];
        c[0] = cr, c[1] = cg, c[2] = cb;
      }
  };
  // One colour a mark, the last assignment winning: for the combat plan a closed mark is grey,
  // cover replaces that, and being under fire replaces both.
  std::map<const NavMark*, std::array<std::uint8_t, 3>> colour;
  const NavGraph* graph = world.m_Graph.get();
  // Keeps green full and takes red away as the value rises: 0 gives 255, 255, 40 (yellow), 0.5
  // gives 127, 255, 40, and 1 gives 0, 255, 40 (green).
  auto byValue = [](float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return std::array<std::uint8_t, 3>{std::uint8_t(255 * (1 - t)), 255, 40};
  };
  if (auto* combat = dynamic_cast<CombatPlan*>(plan)) {
    // These are node numbers of the route graph, not mark ids, so they are looked up there;
    // without a graph no mark is greyed.
    for (int i : combat->m_Excluded)
      if (const NavNode* n = graph ? graph->Node(i) : nullptr; n && n->mark) colour[n->mark] = {70, 70, 70};
    float top = 0;
    for (const CombatPlan::CoverMark& c : combat->m_CoverMarks) top = std::max(top, c.value);
    // Values are shown relative to the best one found. If none is above zero, each cover mark gets
    // the full green, which avoids dividing by zero.
    for (const CombatPlan::CoverMark& c : combat->m_CoverMarks) colour[c.mark] = byValue(top > 0 ? c.value / top : 1);
    for (const CombatPlan::UnderFire& u : combat->m_UnderFire) colour[u.mark] = {255, 50, 40};
  } else if (auto* quick = dynamic_cast<QuickCombatPlan*>(plan)) {
    float top = 0;
    for (const QuickCombatPlan::EnemyMark& e : quick->m_EnemyMarks) top = std::max(top, e.value);
    for (const QuickCombatPlan::EnemyMark& e : quick->m_EnemyMarks)
      colour[e.mark] = byValue(top > 0 ? e.value / top : 1);
  }
  // Drawing goes from least to most important, since later dots overwrite earlier ones: plain
  // marks, coloured marks, then units and enemies.
  for (CPList* n = world.m_Marks; n; n = n->next)
    if (n->mark && !colour.count(n->mark)) dot(n->mark->position, 1, 60, 70, 130, false);
  for (CPList* n = world.m_Marks; n; n = n->next)
    if (auto c = colour.find(n->mark); c != colour.end())
      dot(n->mark->position, 1, c->second[0], c->second[1], c->second[2], false);
  for (ZMonster* a : units) dot(a->m_Position, 6, 40, 230, 255, true);
  for (ZMonster* a : enemies) dot(a->m_Position, 6, 255, 60, 255, true);
  return WriteScreenPicture(rgb, W, H, path);
}

int AiAnalyseCommand(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() < 4) return AiUsage(err);
  std::vector<AttackFighter> units, enemies;
  float type = 9, edgeA = -1, edgeB = -1;
  bool hasEdge = false;
  std::string png;
  for (std::size_t i = 4; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool more = i + 1 < args.size();
    if ((a == "--unit" || a == "--enemy") && i + 4 < args.size()) {
      AttackFighter f;
      if (!AiPoint(args, i + 1, f.at) || args[i + 4].empty()) return AiUsage(err);
      f.weapon = args[i + 4];
      i += 4;
      std::vector<AttackFighter>& list = a == "--unit" ? units : enemies;
      // At most 16 fighters to a side; the seventeenth is refused as a usage error.
      if (list.size() == 16) return AiUsage(err);
      list.push_back(f);
    } else if (a == "--type" && more && Float(args[i + 1], type) && (type == 9 || type == 14)) {
      ++i;
    } else if (a == "--edge" && i + 2 < args.size() && Float(args[i + 1], edgeA) && Float(args[i + 2], edgeB) &&
               edgeA >= 0 && edgeB >= 0 && edgeA == std::floor(edgeA) && edgeB == std::floor(edgeB)) {
      hasEdge = true, i += 2;
    } else if (a == "--png" && more && !args[i + 1].empty() && png.empty()) {
      // Made absolute now, because the reading below enters the game folder and a relative path
      // would then point elsewhere. A second --png is refused.
      png = std::filesystem::absolute(args[++i]).string();
    } else {
      return AiUsage(err);
    }
  }
  if (units.empty() || enemies.empty()) return AiUsage(err);
  const std::string game = std::filesystem::absolute(args[2]).string();
  ActorReading reading(args[2], 0, 1, err);
  if (!reading.ok()) return 1;
  ArmedScene scene;
  if (!scene.Load(game, args[3], "ai analyse", err)) return 1;
  // The seed is fixed, as this command has no option for it, so equal arguments draw the same
  // random numbers.
  SeededRandomScope seeded{1};
  std::vector<ZMonster*> group;
  // The numbering runs on from the units to the enemies: with two units and three enemies they are
  // 0, 1 and 2, 3, 4. These are the ids printed for sub-plan units and for the enemy that has a
  // mark under fire.
  int gumid = 0;
  for (const AttackFighter& f : units) {
    ZMonster* m = scene.Make(f, scene.ComputerSide(), gumid++, "ai analyse", err);
    if (!m) return 1;
    group.push_back(m);
  }
  AiUnit* batch = nullptr;
  for (const AttackFighter& f : enemies) {
    ZMonster* m = scene.Make(f, 0, gumid++, "ai analyse", err);
    if (!m) return 1;
    // New entries go in front, so the batch lists the enemies in reverse of the command line.
    batch = NewAiUnit(0, m, batch);
  }
  CollisionWorld& world = scene.World();
  const NavGraph* graph = world.m_Graph.get();
  const int index = AddAiGroup(scene.ComputerSide(), group, 3, 1);
  AiGroup* g = FindAiGroup(scene.ComputerSide(), index);
  if (!g || !graph) {
    // No plan has received the batch at this point, so it has to be freed here.
    FreeUnitList(&batch);
    err << "ai analyse: " << (g ? "the level has no route graph" : "no group was made") << "\n";
    return 1;
  }
  Plan* plan = NewReactionPlan(int(type), g, batch);
  // The new plan goes on top of the group's own plans, becoming part of its chain; the default
  // plan stays below it.
  plan->m_Next = g->m_Plans;
  g->m_Plans = plan;
  out << units.size() << " units, " << enemies.size() << " enemies, type " << int(type) << ", " << graph->m_Count
      << " graph nodes\n";
  char line[200];
  if (auto* combat = dynamic_cast<CombatPlan*>(plan)) {
    out << "under fire: " << combat->m_UnderFire.size() << " marks\n";
    int shown = 0;
    for (const CombatPlan::UnderFire& u : combat->m_UnderFire) {
      // The heading gives the full number, and the listing stops at ten lines.
      if (shown++ == 10) break;
      out << "  mark " << u.mark->id << " at " << AiVec(u.mark->position) << " from enemy " << u.enemyId << "\n";
    }
    out << "cover: " << combat->m_CoverMarks.size() << " marks\n";
    shown = 0;
    for (const CombatPlan::CoverMark& c : combat->m_CoverMarks) {
      if (shown++ == 10) break;
      std::snprintf(line, sizeof line, "  mark %d at %s value %.3f\n", c.mark->id, AiVec(c.mark->position).c_str(),
                    double(c.value));
      out << line;
    }
    out << "danger layer " << combat->m_Layer << ": " << combat->m_Excluded.size() << " nodes closed\n";
    if (hasEdge) {
      NavMark* a = LevelMarkById(world, int(edgeA));
      NavMark* b = LevelMarkById(world, int(edgeB));
      if (!a || !b) {
        // Names the first of the two marks that is missing; if neither exists, that is A.
        err << "ai analyse: no mark " << (a ? int(edgeB) : int(edgeA)) << "\n";
        return 1;
      }
      // The straight distance between the marks stands for the cost of the route, so the two need
      // not be joined by an edge in the graph.
      const float cost = Vec3Distance(a->position, b->position);
      out << "edge " << a->id << " - " << b->id << ": " << (combat->IsEdgeDangerous(a, b, cost) ? "dangerous" : "safe")
          << "\n";
    }
  } else if (auto* quick = dynamic_cast<QuickCombatPlan*>(plan)) {
    out << "enemy marks: " << quick->m_EnemyMarks.size() << "\n";
    int shown = 0;
    for (const QuickCombatPlan::EnemyMark& e : quick->m_EnemyMarks) {
      if (shown++ == 10) break;
      std::snprintf(line, sizeof line, "  mark %d at %s value %.3f\n", e.mark->id, AiVec(e.mark->position).c_str(),
                    double(e.value));
      out << line;
    }
    if (hasEdge) out << "edge: the quick plan keeps no danger layer\n";
  }
  // The counter serves only to tell apart a plan that made no sub-plans, which gets a line of its
  // own.
  int subPlans = 0;
  for (SubPlan* s = plan->m_SubPlans; s; s = s->m_Next, ++subPlans) {
    out << "sub-plan " << s->m_Type << ":";
    for (AiUnit* v = s->m_Units; v; v = v->m_Next) out << " unit " << v->m_ActorId;
    out << "\n";
  }
  if (!subPlans) out << "no sub-plans\n";
  if (png.empty()) return 0;
  // The group took its actor list: the scene knows them by side.
  std::vector<ZMonster*> unitActors, enemyActors;
  // Side 0 holds the enemies here and the computer side the units, as they were made above.
  for (ZMonster* m : scene.made) (m->SideIndex == 0 ? enemyActors : unitActors).push_back(m);
  if (!WriteAnalysisPicture(world, plan, unitActors, enemyActors, png)) {
    err << "ai analyse: " << png << " could not be written\n";
    return 1;
  }
  out << "ai analyse: " << png << " (" << kAnalysisWidth << " x " << kAnalysisHeight << ")\n";
  return 0;
}

// ---- scatter ----

int AiScatterCommand(const Args& args, std::ostream& out, std::ostream& err) {
  Vec3 from, to;
  bool hasFrom = false, hasTo = false, hasThrowing = false, reuse = false, hasRng = false;
  // For --seed this is the input; for --rng it starts at 0 and receives the seed that was drawn.
  float throwing = 0, seed = 0, rng = 0;
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool more = i + 1 < args.size();
    if (a == "--from" && AiPoint(args, i + 1, from)) {
      hasFrom = true, i += 3;
    } else if (a == "--to" && AiPoint(args, i + 1, to)) {
      hasTo = true, i += 3;
    } else if (a == "--thr" && more && Float(args[i + 1], throwing) && throwing >= 0 && throwing <= 100) {
      hasThrowing = true, ++i;
    } else if (a == "--seed" && more && Float(args[i + 1], seed) && seed >= 0 && seed < 100) {
      reuse = true, ++i;
    } else if (a == "--rng" && more && Float(args[i + 1], rng) && rng >= 0 && rng <= 4294967295.0f &&
               rng == std::floor(rng)) {
      hasRng = true, ++i;
    } else {
      return AiUsage(err);
    }
  }
  // The last test refuses both --seed and --rng together as well as neither: exactly one source
  // for the error must be given.
  if (!hasFrom || !hasTo || !hasThrowing || reuse == hasRng) return AiUsage(err);
  AiToolSides table(2);
  ZMonster* thrower = table.Make(1, from, -1);
  // The skill is a whole number, so a fraction in --thr is cut off: 49.9 counts as 49.
  thrower->SkillInfo.Set(skThrowing, int(throwing));
  Vec3 point = to;
  {
    SeededRandomScope seeded{std::uint32_t(rng)};
    // The point goes in as the target and comes back as the landing place, which is why it is a
    // copy of the original target. With reuse set, the given seed decides the error and the
    // generator's start of 0 is of no interest; otherwise the seed is drawn from the generator
    // started at --rng.
    ScatterThrowPoint(thrower, &point, &seed, reuse);
  }
  char buf[160];
  // Splits the seed into its two parts: 3.25 prints as size 3 and heading 0.25 * 360 = 90.0
  // degrees.
  std::snprintf(buf, sizeof buf, "seed %.9g  size %d  heading %.1f deg\n", double(seed), int(std::floor(seed)),
                double((seed - std::floor(seed)) * 360.0f));
  out << buf;
  out << "aimed " << AiVec(to) << "  lands " << AiVec(point) << "  off by " << AiVec(point - to) << "\n";
  std::snprintf(buf, sizeof buf, "miss %.3f m\n", double(Vec3Distance(point, to)));
  out << buf;
  return 0;
}

}  // namespace

// Builds a small but varied AI state in memory and returns what SaveAiSection writes for it. The
// side table undoes itself on return, so neither the previous side table nor the actors made here
// are affected afterwards.
std::string AiSectionSeed() {
  std::string text;
  AiToolSides table(2);
  ResetTacticalAi();
  SetAiTaskUpcalls(TacticalAiUpcalls());
  ZMonster* a0 = table.Make(1, Vec3(0, 0, 0), 0);
  ZMonster* a1 = table.Make(1, Vec3(1, 0, 0), 1);
  ZMonster* a2 = table.Make(0, Vec3(2, 0, 0), 2);
  SideAi* side = AiSide(1);
  // Slot 1 stays null between two live groups, so the text also covers a dead group. The retreat
  // group set below refers to slot 2.
  side->m_Groups.resize(3);
  side->m_Groups[0] = std::make_unique<AiGroup>(0, 1, 2, nullptr);
  side->m_Groups[2] = std::make_unique<AiGroup>(2, 1, 0, nullptr);
  AiGroup& g = *side->m_Groups[0];
  g.m_Units = NewAiUnit(1, a0, nullptr);
  side->m_Groups[2]->m_Units = NewAiUnit(2, a1, nullptr);
  side->m_RetreatGroup = 2;
  // Every plan type (15 makes none), the first on top; sub-plans of every
  // type under the combat plan, one unit each.
  Plan** tail = &g.m_Plans;
  for (int type = 1; type <= 18; ++type) {
    Plan* p = NewPlanOfType(type, nullptr);
    if (!p) continue;
    // The plan is created without a batch and outside any group, so its link back to the group is
    // set by hand.
    p->m_Group = &g;
    if (type == 9) {
      for (int sub = 1; sub <= 5; ++sub) {
        SubPlan* s = NewSubPlanOfType(sub, p);
        // Odd sub-plans get a0 and even ones a1, with delays rising from 0.5 to 2.5, so
        // neighbouring records differ and a mix-up between them would show.
        s->m_Units = NewAiUnit(sub, sub % 2 ? a0 : a1, nullptr);
        s->m_Delay = 0.5f * float(sub);
        p->AppendSubPlan(s);
      }
    }
    *tail = p;
    // tail points at the link to fill next, so plans are appended and the chain keeps ascending
    // types.
    tail = &p->m_Next;
  }
  // A report on side 1 about the actor of side 0, with a state set by hand.
  AiUnit* report = NewAiUnit(2, a2, nullptr);
  report->m_State = 2;
  side->m_Reports = report;
  AddGlobalWarning(wkLineOfFire, 1, Vec3(1, 2, 3), Vec3(4, 5, 6), Vec3(7, 8, 9), 0.75f);
  AddPointWarning(wkDangerPoint, 1, Vec3(1, 0, 1), Vec3(2, 0, 2), 3);
  TextWriter w(&text);
  SaveAiSection(w);
  // Closed before the string is returned, so that the writer is done with it.
  w.Close();
  return text;
}

int CmdAi(const Args& args, std::ostream& out, std::ostream& err) {
  // The sub-command is at index 1, and the handlers read their own arguments from 2 on. A missing
  // or unknown sub-command prints the usage and gives 2.
  if (args.size() < 2) return AiUsage(err);
  if (args[1] == "section") return AiSectionCommand(args, out, err);
  if (args[1] == "zones") return AiZonesCommand(args, out, err);
  if (args[1] == "group") return AiGroupCommand(args, out, err);
  if (args[1] == "cover") return AiCoverCommand(args, out, err);
  if (args[1] == "attack") return AiAttackCommand(args, out, err);
  if (args[1] == "analyse") return AiAnalyseCommand(args, out, err);
  if (args[1] == "scatter") return AiScatterCommand(args, out, err);
  if (args[1] == "fight") return AiFightCommand(args, out, err);
  return AiUsage(err);
}

}  // namespace sqtool
