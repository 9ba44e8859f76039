// sqtool strat: the strategic world of a game folder as the game reads it
// (towns, sectors, zones, places, terrain, route graph, with the warnings),
// the terrain cost of a leg, the route between two points, a route graph
// made from the terrain, and a squad's journey.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "core/LocalStrings.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "game/GameModes.h"
#include "platform/fs/FileSystem.h"
#include "quest/KeyPlaces.h"
#include "quest/QuestSides.h"
#include "sqtool/ActorReading.h"
#include "sqtool/ArgNumbers.h"
#include "sqtool/Commands.h"
#include "strategic/CharacterList.h"
#include "strategic/StratSquad.h"
#include "strategic/StrategicWorld.h"
#include "strategic/ai/AIManager.h"
#include "strategic/ai/FacePortraits.h"
#include "strategic/ai/Patrols.h"
#include "ui/MessageBox.h"
#include "world/SectorZones.h"

namespace sqtool {
namespace {

constexpr const char* kStratUsage =
    "usage: sqtool strat world GAMEDIR\n"
    "       sqtool strat cost GAMEDIR x0 z0 x1 z1\n"
    "       sqtool strat route GAMEDIR x0 z0 x1 z1 [--vis W]\n"
    "       sqtool strat graph GAMEDIR --build OUT\n"
    "       sqtool strat travel GAMEDIR --from x z --to x z|SECTOR [--members FILE...] [--car NAME] [--seed N]\n"
    "       sqtool strat simulate GAMEDIR --hours H [--seed N] [--relation SIDE SIDE R]... [--player FROM TO "
    "[--members FILE...]]\n"
    "       sqtool strat patrol GAMEDIR --side N --strength S [--level L] [--seed N]\n";

// The game folder as the current folder while the world is read.
class StratGameFolder {
 public:
  // The current folder is saved in the initializer, before the body changes it. The caller must
  // test ok, since a failed change does not throw here.
  explicit StratGameFolder(const std::string& dir) : old_(plat::fs::CurrentFolder()) {
    ok = plat::fs::ChangeFolder(dir);
  }
  // Runs on each return of the function that holds the object, so the early exits need no
  // restoring of their own.
  ~StratGameFolder() { plat::fs::ChangeFolder(old_); }
  bool ok = false;

 private:
  std::string old_;
};

void PrintWorld(const StrategicWorld& w, std::ostream& out) {
  for (auto it = w.Towns().rbegin(); it != w.Towns().rend(); ++it) {
    const TownInfo& t = **it;
    out << "town \"" << t.Name << "\" at " << t.x << " " << t.z << (t.Visible ? "" : " hidden") << "\n";
    // A town holds sector indexes, not the sectors themselves; an index the world has no sector
    // for is passed over.
    for (int index : t.sectors) {
      const SectorInfo* s = w.Sector(index);
      if (!s) continue;
      out << "  sector " << s->index << " \"" << s->Name << "\" (" << s->RealName << ") pack " << s->Pack << " at "
          << s->x << " " << s->z << (s->Visible ? "" : " hidden") << (s->RandomLocation ? " battle location" : "")
          << (s->Leavable ? "" : " not leavable") << "\n";
      for (const auto& z : s->ExitZones()) {
        const Vec3 c = z->Centre();
        out << "    zone at " << c.x << " " << c.y << " " << c.z << (z->unsafe ? " unsafe" : "");
        if (z->hasCar) out << " car at " << z->carPosition.x << " " << z->carPosition.y << " " << z->carPosition.z;
        out << "\n";
      }
      out << "    " << s->attackPlaces.size() << " attack places, " << s->defendPlaces.size() << " defend places, "
          << s->guardPlaces.size() << " guard places, " << s->tasks.size() << " tasks\n";
    }
  }
  int keyPlaces = 0;
  // Adds 1 for a key place whose sector exists in this world and 0 otherwise, so the total can be
  // lower than the size of the list.
  for (const auto& p : KeyPlaces()) keyPlaces += w.Sector(p->sector) != nullptr;
  out << w.Towns().size() << " towns, " << w.SectorCount() << " sectors, " << keyPlaces << " key places, "
      << w.VertexCount() << " route vertices\n";
}

// Reads args[from] to args[from + 3]. On false, v may be filled in part, so callers use it only
// after true; surplus arguments are for the caller to refuse.
bool ReadFour(const Args& args, std::size_t from, float (&v)[4]) {
  for (int i = 0; i < 4; ++i)
    if (from + std::size_t(i) >= args.size() || !Float(args[from + std::size_t(i)], v[i])) return false;
  return true;
}

// A route graph of the terrain: the sectors and a grid of points on passable
// ground, joined where a straight leg between two within reach can be walked.
std::string BuildGraph(StrategicWorld& w) {
  // The reach joins a grid point to its straight neighbours at 200 and its diagonal ones at about
  // 283, but not to the point two steps away at 400.
  constexpr float kReach = 320.0f, kGrid = 200.0f;
  std::vector<Point2> points;
  // Sectors go in before the grid points and without a passability test, which gives them the
  // lowest vertex numbers and keeps them clear of the cut below as long as they fit.
  for (int i = 0; i < kSectorSlots; ++i)
    if (const SectorInfo* s = w.Sector(i)) points.push_back({s->x, s->z});
  for (float x = kGrid; x < kWorldSize; x += kGrid)
    for (float z = kGrid; z < kWorldSize; z += kGrid)
      if (w.PassabilityAt(x, z) != 0) points.push_back({x, z});
  // The cut takes points from the end. The grid was filled column by column in rising x, so the
  // columns with the highest x are lost first.
  if (points.size() > std::size_t(kMaxRouteVertices)) points.resize(std::size_t(kMaxRouteVertices));
  const std::size_t n = points.size();
  std::ostringstream g;
  g << "// Route graph of the strategic map, made by sqtool strat graph from the\n"
       "// terrain: the vertex count, then per vertex its position and the pass and\n"
       "// visibility weights to every vertex (-1: no leg).\n";
  g << "VerticesNum: " << n << "\n";
  for (std::size_t i = 0; i < n; ++i) {
    // Both rows start complete, with -1 for no leg, so each vertex writes exactly n weights of
    // either kind, its own place included.
    std::vector<float> pass(n, -1.0f), vis(n, 0.0f);
    for (std::size_t j = 0; j < n; ++j) {
      if (i == j) continue;
      // Point2 has x and y; its y carries the map's z here.
      const float dx = points[j].x - points[i].x, dz = points[j].y - points[i].y;
      // Squares are compared to save the root: a diagonal neighbour gives 80000, under the limit
      // of 102400, while two grid steps give 160000.
      if (dx * dx + dz * dz > kReach * kReach) continue;
      float p = 0, v = 0;
      // Each ordered pair is costed by itself, so the leg from i to j and the one back get
      // separate weights.
      w.LineCost(points[i].x, points[i].y, points[j].x, points[j].y, p, v);
      // A negative pass cost means impassable, as the cost command prints it; a cost of 0 is left
      // out as well and the pair keeps its -1.
      if (p > 0) pass[j] = p, vis[j] = v;
    }
    g << "Vertex: " << i << "\n  Pos: " << points[i].x << " " << points[i].y << "\n  PassWeights:";
    for (float p : pass) g << " " << p;
    g << "\n  VisWeights:";
    for (float v : vis) g << " " << v;
    g << "\n";
  }
  return g.str();
}

}  // namespace

// The questions of the road, answered No (the squad goes on), kept with the
// journey's time in game hours.
std::vector<std::string>* g_travelQuestions = nullptr;
// Kept global with the question list because the question hook is a plain function and cannot
// carry state of its own. StratTravel sets it after each step.
float g_travelHours = 0;
int NoteTravelQuestion(const std::string& text, int) {
  // The list is set only while StratTravel walks a squad; without it the question is answered and
  // not recorded.
  if (g_travelQuestions) {
    std::ostringstream line;
    line << "after " << g_travelHours << " game hours: " << text;
    g_travelQuestions->push_back(line.str());
  }
  return mbNo;
}

// A squad's journey as the strategic tick walks it (steps of 0.01 time
// units, the map closed): its way points, PathLen, the arrival's time in
// time units and game hours, where the first encounter would fall, and with
// members their stamina on the road and what the road asked. Without a car
// or members it walks as a member of stamina and dexterity 50.

// A squad's members read as the game reads its characters; the reading keeps
// the actors, so it lives as long as the entries.
bool ReadMembers(const std::string& gameDir, unsigned seed, const std::vector<std::string>& files,
                 std::unique_ptr<ActorReading>& reading, std::vector<std::unique_ptr<CharacterEntry>>& members,
                 std::ostream& err) {
  // No files is a success that leaves reading null and members empty; callers then move a squad
  // without people.
  if (files.empty()) return true;
  reading = std::make_unique<ActorReading>(gameDir, 1, long(seed), err);
  if (!reading->ok()) return false;
  for (const std::string& file : files) {
    std::string shown;
    const std::vector<ZMonster*> read = reading->Read(file, nullptr, false, "strat", shown, err);
    // One unreadable file fails the whole call, though entries made from earlier files remain in
    // members.
    if (read.empty()) return false;
    // Just the first character of a file is taken. The entry refers to an actor that reading
    // keeps, so reading must outlive members.
    members.push_back(std::make_unique<CharacterEntry>(read.front(), false));
  }
  return true;
}

// Walks one squad along its route in small fixed steps and reports on the way. The exit code is 2
// for bad arguments and 1 for a load failure or a journey that does not arrive.
int StratTravel(const Args& args, std::ostream& out, std::ostream& err) {
  float from[2] = {0, 0}, to[2] = {0, 0};
  std::string toSector, car;
  std::vector<std::string> memberFiles;
  bool haveFrom = false, haveTo = false;
  unsigned seed = 1;
  for (std::size_t i = 3; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--from" && i + 2 < args.size() && Float(args[i + 1], from[0]) && Float(args[i + 2], from[1])) {
      haveFrom = true, i += 2;
    } else if (a == "--to" && i + 2 < args.size() && Float(args[i + 1], to[0]) && Float(args[i + 2], to[1])) {
      haveTo = true, i += 2;
    } else if (a == "--to" && i + 1 < args.size()) {
      // Reached when the next two arguments are not both numbers, so the one after --to is a
      // sector's name. A first number that was already stored in to does no harm, as the sector's
      // position replaces both values.
      toSector = args[++i];
    } else if (a == "--car" && i + 1 < args.size()) {
      car = args[++i];
    } else if (a == "--members" && i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
      while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) memberFiles.push_back(args[++i]);
    } else if (a == "--seed" && i + 1 < args.size()) {
      seed = unsigned(std::strtoul(args[++i].c_str(), nullptr, 10));
    } else {
      err << kStratUsage;
      return 2;
    }
  }
  // A start and one kind of destination are needed. If both kinds are given, the sector wins,
  // because its position is written over the coordinates later.
  if (!haveFrom || (!haveTo && toSector.empty())) {
    err << kStratUsage;
    return 2;
  }
  // The members are read as the game reads its characters (their own folder
  // change comes first: the world's is made from the absolute path).
  const std::string gameDir = std::filesystem::absolute(args[2]).string();
  // Declared before members so that it is destroyed after them: the entries refer to actors it
  // keeps.
  std::unique_ptr<ActorReading> reading;
  std::vector<std::unique_ptr<CharacterEntry>> members;
  if (!ReadMembers(gameDir, seed, memberFiles, reading, members, err)) return 1;
  StratGameFolder folder(gameDir);
  if (!folder.ok) {
    err << "strat: no game folder " << args[2] << "\n";
    return 1;
  }
  FreeKeyPlaces();
  CreateStrategicWorld();
  LoadStrategicSettings();
  // Seeded after the members and the world are read, so whatever random numbers the loading used
  // does not shift the draws of the journey.
  SeedRandom(seed);
  StrategicWorld& w = *TheStrategicWorld();
  if (!toSector.empty()) {
    const SectorInfo* s = w.FindSectorByName(toSector);
    if (!s) {
      err << "strat: no sector " << toSector << "\n";
      FreeStrategicWorld();
      return 1;
    }
    to[0] = s->x, to[1] = s->z;
  }
  int code = 0;
  {
    // The inner block ends the squad's life before FreeStrategicWorld is called below.
    StratSquad squad(from[0], from[1]);
    if (!car.empty() && !squad.CreateCar(car)) {
      err << "strat: no car " << car << "\n";
      code = 1;
    } else {
      for (const auto& e : members) squad.AddMember(e.get(), true);
      // With nobody to walk and no car, the speed modifier is set by hand: 50 / 10000 - 1 =
      // -0.995.
      if (!squad.car && members.empty()) squad.SpeedMod = 50.0f / 10000.0f - 1.0f;
      std::vector<float> staminaBefore;
      // Copied now because the walk changes the actors' stamina. The values stand in the order of
      // members, which the report at the end relies on.
      for (const auto& e : members) staminaBefore.push_back(e->actor->BodyInfo.PH);
      std::vector<std::string> questions;
      // The hook writes through this pointer into a local vector, so both the pointer and the hook
      // are cleared before the block ends.
      g_travelQuestions = &questions;
      g_travelHours = 0;
      SetStratQuestion(&NoteTravelQuestion);
      squad.state = ssTravelling;
      squad.RecalcStats();
      squad.SetWayPoints({{to[0], to[1], true}});
      // One destination went in; what is printed is the list the squad made of it, with any way
      // points in between.
      for (const WayPoint& p : squad.wayPoints)
        out << "way point " << p.x << " " << p.z << (p.flagged ? " (flag)" : "") << "\n";
      out << "PathLen " << squad.PathLen << "\n";
      const StrategicSettings& set = TheStrategicSettings();
      // Draws between half of TIME_RND_FIGHT and the whole of it: with a setting of 10 hours, a
      // random value of 0.5 gives 1.5 * 10 * 0.5 = 7.5 hours.
      float countdown = (RandomFloat() + 1.0f) * set.TIME_RND_FIGHT * 0.5f;
      const float dt = 0.01f;
      float time = 0, firstEncounter = -1;
      Point2 encounterAt{};
      int steps = 0;
      // The step limit keeps a squad that never gets there from looping forever; at 0.01 per step
      // it is 10000 time units.
      while (squad.HasWayPoints() && steps < 1000000) {
        // Position and velocity are taken before the tick, since the test after it compares the
        // distance moved with the distance a full step should cover.
        const Point2 before = squad.Pos;
        squad.RecalcStats();
        const Point2 v = squad.TerrainVelocity(squad.Dest, squad.Pos);
        // A squad that cannot move would stay here until the step limit. Leaving with way points
        // still set makes the report below say that it did not arrive.
        if (v.x == 0 && v.y == 0) break;
        // The tick's own walk, without its questions.
        squad.encounterCountdown = 1e9f;
        // Counts as drawn, with a countdown far out of reach that is renewed at each step, so the
        // tick's own encounter does not come due; the local countdown stands in for it.
        squad.countdownDrawn = true;
        squad.Tick(dt, 0);
        time += dt;
        // One time unit is 10000 game seconds, so 0.36 units make one game hour and a single step
        // of 0.01 is 100 game seconds.
        g_travelHours = time * 10000.0f / 3600.0f;
        ++steps;
        // A step that moved less than the full distance ended at a way point. At a speed of 100
        // the full step is 1.0, so a move under 0.999 counts as that; the margin absorbs rounding.
        const bool reachedStep =
            std::hypot(squad.Pos.x - before.x, squad.Pos.y - before.y) < std::hypot(v.x, v.y) * dt * 0.999f;
        // Steps that end at a way point do not lower the countdown, and once the first encounter
        // is found the count stops.
        if (!reachedStep && firstEncounter < 0) {
          countdown -= dt * 10000.0f / 3600.0f;
          // Near a sector no encounter is noted, but the countdown stays at or below zero, so it
          // falls on the first later full step that is far enough from all sectors.
          if (countdown <= 0 && !w.FindSectorAt(squad.Pos.x, squad.Pos.y, kEncounterSectorDistance))
            firstEncounter = time, encounterAt = squad.Pos;
        }
      }
      // Remaining way points mean either that the squad was stuck or that the step limit ran out;
      // both end with exit code 1.
      if (squad.HasWayPoints()) {
        out << "no arrival: the squad stops at " << squad.Pos.x << " " << squad.Pos.y << "\n";
        code = 1;
      } else {
        out << "arrival after " << time << " time units (" << time * 10000.0f / 3600.0f << " game hours, " << time
            << " s at full rate)\n";
      }
      for (std::size_t m = 0; m < members.size(); ++m) {
        const ZMonster& a = *members[m]->actor;
        out << "member " << (a.Name ? a.Name : "?") << ": stamina " << staminaBefore[m] << " -> " << a.BodyInfo.PH
            << " of " << a.BodyInfo.InitPH << (a.IsAsleep() ? ", asleep" : "") << "\n";
      }
      for (const std::string& q : questions) out << "asked " << q << "\n";
      SetStratQuestion(nullptr);
      g_travelQuestions = nullptr;
      if (firstEncounter >= 0)
        out << "an encounter at " << encounterAt.x << " " << encounterAt.y << " after "
            << firstEncounter * 10000.0f / 3600.0f << " game hours\n";
      else
        out << "no encounter on the way (countdown drawn " << set.TIME_RND_FIGHT * 0.5f << " to " << set.TIME_RND_FIGHT
            << " hours)\n";
    }
  }
  FreeStrategicWorld();
  FreeKeyPlaces();
  return code;
}

std::vector<std::string>* g_simulateAsked = nullptr;

// Answers OK where the travel hook answers No, and keeps the bare text; StratSimulate prints it
// under the hour in which it was asked.
int NoteSimulateQuestion(const std::string& text, int) {
  if (g_simulateAsked) g_simulateAsked->push_back(text);
  return mbOk;
}

// Any state other than resting and combat is shown as normal.
const char* SquadStateName(int state) {
  return state == sqResting ? "resting" : state == sqCombat ? "combat" : "normal";
}

// Orders aim at a squad, shown by its code, or at a sector, shown by its name, with a question
// mark when the sector cannot be found.
std::string OrderText(const AIOrder& o) {
  std::ostringstream t;
  t << o.GetName() << " ";
  if (o.TargetsSquad()) {
    t << "squad " << o.targetCode;
  } else {
    const SectorInfo* s = o.TargetSector();
    t << "\"" << (s ? s->Name : std::string("?")) << "\"";
  }
  return t.str();
}

// The computer sides as the strategic tick runs them, hour by game hour:
// money, squads (state, order, strength, morale), orders, and what changed
// in the hour: sectors captured, new contacts (chase orders), encounters.
// With --player a squad of the player's walks from one sector to another
// (with --members those characters are its strength; without, none).
int StratSimulate(const Args& args, std::ostream& out, std::ostream& err) {
  // The negative start value marks the option as not given and fails the range test after the
  // parsing.
  float hours = -1;
  unsigned seed = 1;
  std::string playerFrom, playerTo;
  std::vector<std::string> memberFiles;
  struct Rel {
    int a, b, r;
  };
  std::vector<Rel> relations;
  for (std::size_t i = 3; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--hours" && i + 1 < args.size() && Float(args[i + 1], hours)) {
      ++i;
    } else if (a == "--seed" && i + 1 < args.size()) {
      seed = unsigned(std::strtoul(args[++i].c_str(), nullptr, 10));
    } else if (a == "--relation" && i + 3 < args.size()) {
      relations.push_back(
          {std::atoi(args[i + 1].c_str()), std::atoi(args[i + 2].c_str()), std::atoi(args[i + 3].c_str())});
      i += 3;
    } else if (a == "--player" && i + 2 < args.size()) {
      playerFrom = args[i + 1], playerTo = args[i + 2];
      i += 2;
    } else if (a == "--members" && i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
      while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) memberFiles.push_back(args[++i]);
    } else {
      err << kStratUsage;
      return 2;
    }
  }
  // Written as a negation so that a NaN is refused too. The upper limit is a year of 8760 hours,
  // and members make no sense without a player squad to put them in.
  if (!(hours >= 0) || hours > 24 * 365 || (!memberFiles.empty() && playerFrom.empty())) {
    err << kStratUsage;
    return 2;
  }
  // The members are read as the game reads its characters, before the
  // world's folder change (it is made from the absolute path).
  const std::string gameDir = std::filesystem::absolute(args[2]).string();
  // The same order as in StratTravel: members are destroyed before the reading that keeps their
  // actors.
  std::unique_ptr<ActorReading> reading;
  std::vector<std::unique_ptr<CharacterEntry>> members;
  if (!ReadMembers(gameDir, seed, memberFiles, reading, members, err)) return 1;
  StratGameFolder folder(gameDir);
  if (!folder.ok) {
    err << "strat: no game folder " << args[2] << "\n";
    return 1;
  }
  FreeKeyPlaces();
  CreateStrategicWorld();
  SeedRandom(seed);
  // The reset has to come before the relations from the command line, or it would wipe them out.
  ResetQuestSides();
  // A refused relation is only reported; the simulation goes on without it.
  for (const Rel& r : relations)
    if (!SetQuestSideRelation(r.a, r.b, r.r))
      err << "strat: relation " << r.a << " " << r.b << " " << r.r << " refused\n";
  // Tutorial and multiplayer are switched off before the AI manager is created; the kind found
  // here is put back at the end.
  const GameKind kindBefore = GameType();
  if (kindBefore == GameKind::Tutorial || kindBefore == GameKind::Multiplayer) SetGameType(GameKind::None);
  CreateAIManager();
  // The sides draw from a random source seeded apart from SeedRandom, so both need the seed for a
  // run to be repeatable.
  SeedSidesRandom(seed);
  StrategicWorld& w = *TheStrategicWorld();
  int code = 0;
  std::vector<std::string> asked;
  g_simulateAsked = &asked;
  SetStratQuestion(&NoteSimulateQuestion);
  if (!playerFrom.empty()) {
    const SectorInfo* from = w.FindSectorByName(playerFrom);
    const SectorInfo* to = w.FindSectorByName(playerTo);
    // Setting code instead of returning skips the hour loop but still runs the whole teardown. If
    // neither sector exists, the starting one is named.
    if (!from || !to) {
      err << "strat: no sector " << (from ? playerTo : playerFrom) << "\n";
      code = 1;
    } else {
      auto squad = std::make_unique<StratSquad>(from->x, from->z);
      for (const auto& e : members) squad->AddMember(e.get(), true);
      if (members.empty()) squad->SpeedMod = 50.0f / 10000.0f - 1.0f;
      squad->state = ssTravelling;
      squad->RecalcStats();
      squad->SetWayPoints({{to->x, to->z, true}});
      // The squad now belongs to the global list while its members' entries stay owned here, which
      // fixes the order of the teardown below.
      StratSquads().push_back(std::move(squad));
    }
  }
  // Each game hour in frames of a tenth of a game minute.
  const float frame = 6.0f;
  // The owners at the start, by sector slot, as the base for reporting captures. Slots without a
  // sector keep 0 and are never compared.
  std::vector<int> owners(kSectorSlots, 0);
  for (int i = 0; i < kSectorSlots; ++i)
    if (const SectorInfo* s = w.Sector(i)) owners[std::size_t(i)] = s->OwnerSideId;
  // Lives through the whole run, so a side that keeps chasing or later resumes the chase of the
  // same squad is reported once.
  std::vector<std::pair<int, int>> known;  // (side, target code) of chases seen
  std::vector<std::string> contacts;
  // Part hours are rounded up: 2.5 runs three hours and 0 runs none. A failed player setup has set
  // code and runs none either.
  for (int hour = 1; code == 0 && hour <= int(std::ceil(hours)); ++hour) {
    // 600 frames of 6 game seconds make the 3600 seconds of one hour.
    for (int f = 0; f < 600; ++f) StrategicTick(frame);
    out << "hour " << hour << "\n";
    for (int slot = 1; slot < kSideSlots; ++slot) {
      const AISide* side = SideInSlot(slot);
      if (!side) continue;
      out << "  side " << side->ID << " \"" << side->Name << "\" money " << side->Money << "\n";
      for (const auto& q : side->squads)
        out << "    squad " << q->Code() << " at " << q->pos.x << " " << q->pos.y << " " << SquadStateName(q->state)
            << " order " << (q->order ? OrderText(*q->order) : std::string("none")) << " strength " << q->strength
            << " morale " << q->morale << "\n";
      for (const auto& o : side->orders) {
        out << "    order " << OrderText(*o) << " assigned " << o->assigned << (o->finished ? " finished" : "") << "\n";
        const std::pair<int, int> key{side->ID, o->targetCode};
        if (o->type == otChase && std::find(known.begin(), known.end(), key) == known.end()) {
          known.push_back(key);
          // Gathered here and printed after the loop, so that contacts follow the complete listing
          // of the sides.
          contacts.push_back("  contact: side " + std::to_string(side->ID) + " sees squad " +
                             std::to_string(o->targetCode) + "\n");
        }
      }
    }
    for (const std::string& c : contacts) out << c;
    contacts.clear();
    for (const auto& p : StratSquads())
      out << "  player squad " << p->ID << " at " << p->Pos.x << " " << p->Pos.y << " sector " << p->sector
          << " members " << p->MemberCount() << "\n";
    for (int i = 0; i < kSectorSlots; ++i) {
      const SectorInfo* s = w.Sector(i);
      // Compared once an hour, so a sector lost and won back within the same hour does not show.
      if (s && s->OwnerSideId != owners[std::size_t(i)]) {
        out << "  capture: \"" << s->Name << "\" now side " << s->OwnerSideId << "\n";
        owners[std::size_t(i)] = s->OwnerSideId;
      }
    }
    // The chasers' attack asks its message; the road asks the rest.
    const std::string attacked = GetLocalString(502, "The squad was attacked!");
    for (const std::string& a : asked) out << (a == attacked ? "  encounter: " : "  asked: ") << a << "\n";
    asked.clear();
  }
  // The hook and its list are cleared before asked goes out of scope. The squads then go before
  // members, whose entries they point to, and the AI manager before the world.
  SetStratQuestion(nullptr);
  g_simulateAsked = nullptr;
  FreeStratSquads();
  members.clear();
  FreeAIManager();
  SetGameType(kindBefore);
  FreeStrategicWorld();
  FreeKeyPlaces();
  return code;
}

// The patrol a squad of side N (slot 1..3) and strength S would bring into
// a level: each soldier's kind, the actor file his kind's patrol file gives
// the side, and the portrait drawn for him.
int StratPatrol(const Args& args, std::ostream& out, std::ostream& err) {
  // Side and strength start out of range, so leaving either one out is caught by the same test as
  // a bad value.
  int side = -1, strength = -1, level = 2;
  unsigned seed = 1;
  for (std::size_t i = 3; i + 1 < args.size(); i += 2) {
    const std::string& a = args[i];
    if (a == "--side")
      side = std::atoi(args[i + 1].c_str());
    else if (a == "--strength")
      strength = std::atoi(args[i + 1].c_str());
    else if (a == "--level")
      level = std::atoi(args[i + 1].c_str());
    else if (a == "--seed")
      seed = unsigned(std::strtoul(args[i + 1].c_str(), nullptr, 10));
    else
      side = -1, i = args.size();
  }
  // Options come in pairs after the three leading arguments, so a valid count is odd: strat patrol
  // DIR --side 1 --strength 5 makes 7. An even count means a flag without its value. An unknown
  // flag sets side to -1 and is refused here too.
  if (args.size() % 2 == 0 || side < 1 || side > 3 || strength < 1 || strength > kMaxPatrolMercs) {
    err << kStratUsage;
    return 2;
  }
  StratGameFolder folder(args[2]);
  if (!folder.ok) {
    err << "strat: no game folder " << args[2] << "\n";
    return 1;
  }
  // Both the composition and the portrait picks follow this, so a seed repeats the whole patrol.
  SeedRandom(seed);
  // The command line gives the side's slot, but the patrol files are searched by quest side, so it
  // is translated first.
  const int questSide = SlotQuestSide(side);
  PatrolDescription d = ComposePatrol(strength, level, [] { return RandomFloat(); });
  FacePortraitSet faces;
  TextReader base;
  // Without this file the portrait set stays empty and the listing still runs.
  if (base.Open("Ini\\ActorsBase.ini", true)) faces.Read(base, false);
  out << "patrol of " << strength << " at level " << level << " for side " << side << " (quest side " << questSide
      << ", " << (QuestSideName(questSide) ? QuestSideName(questSide) : "?") << "), " << faces.Count()
      << " portraits\n";
  int n = 0;
  for (PatrolMember& m : d.members) {
    // The choice starts from the portrait the composition gave the member; Pick turns it into an
    // index into faces.entries, and a negative result is printed as none.
    PortraitChoice c{m.portrait};
    const int portrait = c.Pick(faces.Count());
    TextReader r;
    // Two placeholders tell the failures apart: this one stays when the kind's patrol file does
    // not open, the other replaces it when the file names no actor for the side.
    std::string file = "(no patrol file)";
    if (r.Open(PatrolInventoryFile(m.kind), true)) {
      file = ReadPatrolActorFile(r, questSide);
      if (file.empty()) file = "(no actor names)";
    }
    out << "  " << ++n << " " << m.name << " " << file << " portrait "
        << (portrait >= 0 ? faces.entries[std::size_t(portrait)].model : std::string("none")) << "\n";
  }
  return 0;
}

// Patrol, travel and simulate are sent off first because they set up the folder and the data they
// need themselves. The remaining subcommands share the one local world built below.
int CmdStrat(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() >= 3 && args[1] == "patrol") return StratPatrol(args, out, err);
  if (args.size() >= 3 && args[1] == "travel") return StratTravel(args, out, err);
  if (args.size() >= 3 && args[1] == "simulate") return StratSimulate(args, out, err);
  if (args.size() < 3) {
    err << kStratUsage;
    return 2;
  }
  const std::string what = args[1];
  // Where a graph goes, named from the folder the tool started in.
  const std::filesystem::path outPath = args.size() == 5 ? std::filesystem::absolute(args[4]) : std::filesystem::path();
  // From here on relative paths start at the game folder, which is why the output path was made
  // absolute above.
  StratGameFolder folder(args[2]);
  if (!folder.ok) {
    err << "strat: no game folder " << args[2] << "\n";
    return 1;
  }
  FreeKeyPlaces();
  StrategicWorld world;
  world.LoadPathGraph();
  // The graph's warnings are copied before the world file is loaded, and those of the second load
  // are appended. This relies on LoadWorldFile starting its list anew; otherwise the first ones
  // would be printed twice.
  std::vector<std::string> warnings = world.warnings;
  world.LoadWorldFile();
  warnings.insert(warnings.end(), world.warnings.begin(), world.warnings.end());
  int code = 0;
  if (what == "world" && args.size() == 3) {
    PrintWorld(world, out);
    for (const std::string& w : warnings) out << "warning: " << w << "\n";
  } else if (what == "cost" && args.size() == 7) {
    float v[4];
    if (!ReadFour(args, 3, v)) {
      err << kStratUsage;
      code = 2;
    } else {
      // LineCost hands back both costs through the last two arguments, and a negative pass cost
      // means that the straight leg cannot be walked.
      float pass = 0, vis = 0;
      world.LineCost(v[0], v[1], v[2], v[3], pass, vis);
      out << "pass " << pass << " vis " << vis << (pass < 0 ? " (impassable)" : "") << "\n";
    }
  } else if (what == "route" && (args.size() == 7 || args.size() == 9)) {
    float v[4], weight = 0.5f;
    // The two sizes allowed above are without and with the option, so with 9 arguments args[7]
    // must be --vis and args[8] its number; otherwise the weight stays 0.5.
    if (!ReadFour(args, 3, v) || (args.size() == 9 && (args[7] != "--vis" || !Float(args[8], weight)))) {
      err << kStratUsage;
      code = 2;
    } else {
      const std::vector<WayPoint> route = world.FindMapRoute(weight, v[0], v[1], v[2], v[3]);
      // An empty route has two meanings, a straight leg that needs no way points or no way at all,
      // so the straight leg is costed to tell them apart.
      float pass = 0, vis = 0;
      world.LineCost(v[0], v[1], v[2], v[3], pass, vis);
      if (route.empty()) out << (pass >= 0 ? "direct leg (pass " : "no way (pass ") << pass << " vis " << vis << ")\n";
      for (const WayPoint& p : route) out << "way point " << p.x << " " << p.z << "\n";
    }
  } else if (what == "graph" && args.size() == 5 && args[3] == "--build") {
    const std::string text = BuildGraph(world);
    std::ofstream f(outPath, std::ios::binary);
    // Tests the stream after the write, which also catches a file that could not be opened.
    if (!(f << text)) {
      err << "strat: " << args[4] << " could not be written\n";
      code = 1;
    } else {
      out << "route graph written to " << args[4] << "\n";
    }
  } else {
    err << kStratUsage;
    code = 2;
  }
  // Cleared while the game folder is still current; the folder changes back when the function
  // returns.
  world.Clear();
  FreeKeyPlaces();
  return code;
}

}  // namespace sqtool
