// sqtool ai fight: two or more computer sides, each an actor group file
// placed at a point, fight in the game run off-screen at fixed steps with
// one seed. Each change of an actor's plans, sub-plan or task is printed as
// it happens, the outcome at the end, and a hash of the whole trace, so that
// two runs can be compared without reading them.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "Monster/actors/ActorDefs.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SightTable.h"
#include "MultiPlayer/Manager.h"
#include "ai/AiGroup.h"
#include "ai/Plan.h"
#include "ai/TacticalAi.h"
#include "ai/tasks/AiTask.h"
#include "ai/tasks/AiUnit.h"
#include "app/GameApplication.h"
#include "collision/CollisionWorld.h"
#include "console/Console.h"
#include "core/SafeList.h"
#include "core/TextReader.h"
#include "sqtool/ArgNumbers.h"
#include "sqtool/Commands.h"
#include "sqtool/OffscreenGame.h"

namespace sqtool {
namespace {

// Some limits are tighter than the text says: at most six sides, S from 1 to 600, a whole number
// for N, and HP above 0 and up to 1000.
const char* const kFightUsage =
    "usage: sqtool ai fight GAME LEVEL --side FILE X Z --side FILE X Z... --seconds S --seed N\n"
    "                 [--wound NAME HP] [--trace]\n"
    "  fight: each actor group file (under ActorsINI) a computer side of its own, placed around\n"
    "    X Z and hostile to every other; the game runs S seconds at fixed steps with seed N. Each\n"
    "    change of an actor's plans, sub-plan or head task is printed with its second, then the\n"
    "    standing actors of each side and a hash of the trace (every second's plans, sub-plans,\n"
    "    tasks, HP and places); --trace prints every second's lines; --wound sets NAME's HP first\n";

// Code 2 stands for a command line that can't be used; failures once the game is being set up
// return 1 or the code the session start gave.
int FightUsage(std::ostream& err) {
  err << kFightUsage;
  return 2;
}

// The option loop fills file, x and z. The side number stays -1 until the set-up loop has asked
// the game for a side.
struct FightSide {
  std::string file;
  float x = 0, z = 0;
  int side = -1;
};

// FNV-1a over the trace's lines.
struct FightHash {
  std::uint64_t h = 1469598103934665603ull;
  void Add(const std::string& s) {
    // The bytes are taken as unsigned so that a character above 127 can't sign-extend and flip the
    // high bits of h.
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    // The newline marks where a line ends. Without it the lines "ab", "c" would hash the same as
    // "a", "bc".
    h = (h ^ '\n') * 1099511628211ull;
  }
};

// Builds the text that decides whether a change is printed, so it must hold only things that count
// as a change. With plans 3 and 5, sub-plan 2 and head task 7 it reads "plans [3,5] sub-plan 2
// task 7"; a dash stands for a missing sub-plan or task.
std::string FightPlans(const ZMonster* a) {
  AiGroup* g = GroupOfActor(a);
  if (!g) return "no group";
  std::string plans, sub = "-";
  for (const Plan* p = g->m_Plans; p; p = p->m_Next) plans += (plans.empty() ? "" : ",") + std::to_string(p->m_Type);
  // Only the first plan's sub-plans are searched. If several list the actor, the last one in the
  // chain is the one shown.
  for (const SubPlan* s = g->m_Plans ? g->m_Plans->m_SubPlans : nullptr; s; s = s->m_Next)
    if (FindUnitRecord(s->m_Units, a)) sub = std::to_string(s->m_Type);
  // The group's own record comes first. The sub-plans are searched for a task only when that
  // record is missing or has no tasks, and that search stops at the first task found.
  const AiUnit* unit = FindUnitRecord(g->m_Units, a);
  const AiTask* task = unit ? unit->m_Tasks : nullptr;
  // A unit inside a sub-plan holds its tasks there.
  for (const SubPlan* s = g->m_Plans ? g->m_Plans->m_SubPlans : nullptr; s && !task; s = s->m_Next)
    if (const AiUnit* u = FindUnitRecord(s->m_Units, a)) task = u->m_Tasks;
  return "plans [" + plans + "] sub-plan " + sub + " task " + (task ? std::to_string(task->Type) : "-");
}

bool FightStanding(const ZMonster* a) { return !a->IsDead() && !a->IsIncapacitated(); }

}  // namespace

int AiFightCommand(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() < 4) return FightUsage(err);
  std::vector<FightSide> sides;
  // The -1 means "not given". Accepted values can't be negative, so the check after the loop
  // catches a missing --seconds or --seed.
  float seconds = -1, seed = -1, woundHp = 0;
  std::string woundName;
  bool trace = false;
  for (std::size_t i = 4; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool more = i + 1 < args.size();
    // An option with too few words after it, or a value out of range, fails its own condition and
    // drops through the chain to the usage text.
    if (a == "--side" && i + 3 < args.size()) {
      FightSide s;
      s.file = args[i + 1];
      if (s.file.empty() || !Float(args[i + 2], s.x) || !Float(args[i + 3], s.z) || !std::isfinite(s.x) ||
          !std::isfinite(s.z) || sides.size() == 6)
        return FightUsage(err);
      sides.push_back(s);
      i += 3;
    } else if (a == "--seconds" && more && Float(args[i + 1], seconds) && seconds >= 1 && seconds <= 600) {
      ++i;
    } else if (a == "--seed" && more && Float(args[i + 1], seed) && seed >= 0 && seed <= 2147483647.0f &&
               seed == std::floor(seed)) {
      ++i;
    } else if (a == "--wound" && i + 2 < args.size() && !args[i + 1].empty() && Float(args[i + 2], woundHp) &&
               woundHp > 0 && woundHp <= 1000) {
      woundName = args[i + 1];
      i += 2;
    } else if (a == "--trace") {
      trace = true;
    } else {
      return FightUsage(err);
    }
  }
  if (sides.size() < 2 || seconds < 0 || seed < 0) return FightUsage(err);

  constexpr int kWidth = 320, kHeight = 240, kStepsPerSecond = 30;
  constexpr float kStep = 1.0f / kStepsPerSecond;
  std::string unused;
  OffscreenSession session;
  if (int rc = EnterScreenCommandFolder(args[2], "fight.png", "ai fight", unused, err)) return rc;
  int rc = 0;
  // The seed is turned back into a plain whole number for the game's command line: 7 becomes "7",
  // with no fraction or exponent.
  char seedWord[32];
  std::snprintf(seedWord, sizeof seedWord, "%.0f", double(seed));
  GameApplication* app =
      session.Start("ai fight", kWidth, kHeight, {"--level", args[3], "--time", "12:00", "--seed", seedWord}, rc, err);
  if (!app) return rc;
  RunOffscreenFrames(app, 2, kStep);
  if (!gMultiPlayer) {
    err << "ai fight: the game has no sides\n";
    return 1;
  }

  // Each file a computer side, hostile to all the others and to the player's.
  std::vector<ZMonster*> fighters;
  // Holds the position of the side on the command line, counted from 0, and not the number the
  // game gave it. The totals at the end are indexed by it.
  std::map<const ZMonster*, int> sideOf;
  const int local = gMultiPlayer->LocalSideIndex();
  for (std::size_t n = 0; n < sides.size(); ++n) {
    FightSide& s = sides[n];
    TextReader r;
    if (!r.Open("ActorsINI\\" + s.file, true)) {
      err << "ai fight: ActorsINI\\" << s.file << " could not be read\n";
      return 1;
    }
    s.side = gMultiPlayer->AddSide(true);
    if (s.side < 0) {
      err << "ai fight: no side is free\n";
      return 1;
    }
    if (local >= 0) {
      gMultiPlayer->SetAttitude(s.side, local, atHostile);
      gMultiPlayer->SetAttitude(local, s.side, atHostile);
    }
    // Only earlier sides have a number yet, so each new side is paired with those before it, in
    // both directions. With three sides, side 1 pairs with 0, then side 2 with 0 and 1, which
    // covers all three pairs.
    for (std::size_t m = 0; m < n; ++m) {
      gMultiPlayer->SetAttitude(s.side, sides[m].side, atHostile);
      gMultiPlayer->SetAttitude(sides[m].side, s.side, atHostile);
    }
    const std::vector<ZMonster*> group = LoadActorGroup(s.side, r, nullptr);
    if (group.empty()) {
      err << "ai fight: ActorsINI\\" << s.file << " gave no actors\n";
      return 1;
    }
    Vec3 centre;
    DropPointToGround(Vec3(s.x, 100, s.z), centre);
    PlaceGroupAround(group, centre, 1.5f, 9.0f);
    for (ZMonster* a : group) {
      a->SetVisible(true);
      a->ForcePose(a->CurrentPose, a->m_CurWalkType);
      a->StandIdle();
      fighters.push_back(a);
      sideOf[a] = int(n);
    }
    out << "side " << n << " (" << s.file << "): " << group.size() << " actors around " << s.x << " " << s.z << "\n";
  }
  // Built once, after the loop, when every side's actors are loaded and placed.
  BuildSightTable();
  if (!woundName.empty()) {
    ZMonster* w = FindMonsterByName(woundName.c_str());
    // The name may belong to an actor of the level that isn't in the fight; the map lookup turns
    // that one down. The HP is set before second 0 is recorded, so the first lines already show
    // it.
    if (!w || !sideOf.count(w)) {
      err << "ai fight: no fighter \"" << woundName << "\"\n";
      return 1;
    }
    w->BodyInfo.HP = woundHp;
  }

  // Fighters are looked up by GUMID each second: one that leaves the level
  // is gone from the table and counted out.
  std::vector<int> ids;
  std::vector<std::string> names;
  for (ZMonster* a : fighters) {
    ids.push_back(a->GUMID);
    names.push_back(a->Name ? a->Name : "#" + std::to_string(a->GUMID));
  }
  // Starts out empty, which no state text ever is, so each fighter's state is printed at second 0.
  std::vector<std::string> last(fighters.size());
  FightHash hash;
  // A fraction of a second is dropped: 2.5 runs 2 seconds.
  const int total = int(seconds);
  // Second 0 records the starting state without running the game. A 10-second fight therefore
  // gives 11 rounds of lines and 300 steps.
  for (int second = 0; second <= total; ++second) {
    if (second > 0) {
      // The hint for an unseen enemy pauses the game; a fight has no player to read it.
      app->m_NoEnemyTimer = 0;
      if ((app->m_Pauser.m_HardPause || app->m_Pauser.m_Pause) && gConsole) gConsole->Execute("dev_pause off");
      RunOffscreenFrames(app, kStepsPerSecond, kStep);
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
      ZMonster* a = FindMonsterByGUMID(ids[i], true);
      // HP and place are left out of this text on purpose: they go into the line below, so they
      // reach the hash, but a fighter that only moves or is hurt prints nothing without --trace.
      const std::string state = a ? FightPlans(a) : "gone";
      char line[256];
      if (a)
        std::snprintf(line, sizeof line, "%3ds %s: %s, HP %.1f at %.1f %.1f%s", second, names[i].c_str(), state.c_str(),
                      double(a->BodyInfo.HP), double(a->m_Position.x), double(a->m_Position.z),
                      FightStanding(a) ? "" : (a->IsDead() ? " dead" : " down"));
      else
        std::snprintf(line, sizeof line, "%3ds %s: gone", second, names[i].c_str());
      // The line is hashed as formatted, with or without --trace, so the flag doesn't alter the
      // hash. Numbers count to one decimal: HP 71.26 and 71.31 both enter as 71.3.
      hash.Add(line);
      if (trace) {
        out << line << "\n";
      } else if (state != last[i]) {
        // The padding lines the seconds up in three columns, as %3d does for the full trace: "
        // 7s", " 42s", "120s".
        out << (second < 10 ? "  " : second < 100 ? " " : "") << second << "s " << names[i] << ": " << state << "\n";
      }
      last[i] = state;
    }
  }
  std::vector<int> standing(sides.size(), 0), count(sides.size(), 0);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    // The stored pointer serves only as a map key here and must not be followed, since the actor
    // may have left the level. Whether it stands is asked of a fresh lookup by GUMID, and one that
    // is gone still adds to its side's count.
    const int n = sideOf[fighters[i]];
    ++count[n];
    if (ZMonster* a = FindMonsterByGUMID(ids[i], true)) standing[n] += FightStanding(a) ? 1 : 0;
  }
  int sidesStanding = 0, winner = -1;
  for (std::size_t n = 0; n < sides.size(); ++n) {
    out << "side " << n << ": " << standing[n] << " of " << count[n] << " standing\n";
    // The winner is overwritten by each standing side, so it means something only when exactly one
    // stands. Standing counts of 0 and 3 give winner 1.
    if (standing[n]) ++sidesStanding, winner = int(n);
  }
  if (sidesStanding == 1)
    out << "outcome: side " << winner << " holds the field\n";
  else
    out << "outcome: " << (sidesStanding ? "no side is beaten" : "nobody stands") << "\n";
  char hex[32];
  // Padded to 16 digits, so hashes of different runs have the same length.
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash.h));
  out << "trace hash " << hex << "\n";
  // Zero means the fight was run to its end, whoever won.
  return 0;
}

}  // namespace sqtool
