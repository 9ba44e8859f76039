// sqtool hit: one round of a kind of ammunition worked through the hit rules
// on a standing soldier: the energy it arrives with, each armour zone it
// meets (its penetration against the zone's thresholds, the zone's wear),
// the energy and shock that reach the body, the fatal and crippling chances,
// the damage, the stamina left, the flinch and the stun. With --draw every
// generator draw is U; with --trials the outcome is counted over many hits.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include "Monster/actions/Hits.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/BodyInfo.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "core/FixedDraws.h"
#include "core/Random.h"
#include "inventory/pockets/PocketAnswers.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "sqtool/ActorReading.h"
#include "sqtool/ArgNumbers.h"
#include "sqtool/Commands.h"

namespace sqtool {
namespace {

// Fires one round at a newly built soldier, or repeats that many times, and reports what the hit
// rules recorded. CmdHit turns the arguments into a HitSetup, opens the game data and installs a
// temporary side manager. OneHit then builds the round, the victim and its armour, fires, and
// hands back a HitTrace and the stamina left. PrintTrace shows a single result stage by stage,
// while the trials loop adds the traces up into percentages and means. The global side manager and
// the trace pointer are shared state, set only around the work that needs them and put back
// afterwards.
const char* const kSides[] = {"front", "back", "left", "right"};

// What was asked for, unchanged from one trial to the next. An empty armour or plate name means
// none, part indexes kBodyPartNames and side indexes kSides.
struct HitSetup {
  std::string ammo, armour, plate;
  float speed = 1, distance = 30, hp = 100, ph = 100;
  long part = 0, side = 0;
  bool bot = false;
};

// Gives null for an unknown name, otherwise a new item that the caller must delete or hand on.
Item* NewItem(const std::string& name) {
  ItemDef* def = FindItemDef(name);
  return def ? (new Item(0, 0, def, nullptr, 0))->InitSpecificData(0) : nullptr;
}

// One hit on a fresh soldier; the trace says what happened.
bool OneHit(const HitSetup& s, MultiPlayerManager& sides, int side, HitTrace& trace, float& phAfter,
            std::ostream& err) {
  // The round belongs to this call and is freed on return. This check returns before the victim
  // joins a side, so there is nothing to undo yet.
  std::unique_ptr<Item> round(NewItem(s.ammo));
  if (!round || !round->Ammo()) return err << "hit: no ammunition \"" << s.ammo << "\"\n", false;
  ZMonster victim(0, Vec3(0, 0, 0), "soldier.act", false);
  victim.m_Position = Vec3(0, 0, 0);
  victim.m_Angles.y = 0;
  victim.BodyInfo.SetHP(s.hp);
  victim.BodyInfo.SetPHAll(s.ph);
  victim.SideIndex = side;
  // The side holds a pointer to a local actor, so every path from here on must reach RemoveMember
  // before the victim goes out of scope. That is why the failures below set ok instead of
  // returning.
  sides.AddMember(side, &victim);
  bool ok = true;
  if (!s.armour.empty()) {
    Item* armour = NewItem(s.armour);
    Item* plate = s.plate.empty() ? nullptr : NewItem(s.plate);
    if (!armour || !armour->Armour()) {
      err << "hit: no armour \"" << s.armour << "\"\n";
      ok = false;
    } else if (!s.plate.empty() && !(plate && armour->PlugIn(plate))) {
      err << "hit: \"" << s.plate << "\" is no plate for \"" << s.armour << "\"\n";
      ok = false;
    }
    // No plate is attached to the armour on this path, so both are deleted separately; either may
    // be null, which delete accepts.
    if (!ok) {
      delete plate;
      delete armour;
    } else {
      // Part 1 puts the armour in the head pocket; every other part uses the body pocket.
      const int pocket = s.part == 1 ? kHeadArmourPocket : kBodyArmourPocket;
      // Getting the same pointer back means the doll took the armour. Otherwise it is deleted
      // here, and a plugged-in plate is not deleted separately.
      if (PlaceInDollPocket(victim.Inventory, pocket, armour, 0, 0) != armour) {
        err << "hit: \"" << s.armour << "\" does not go on the soldier\n";
        delete armour;
        ok = false;
      }
    }
  }
  if (ok) {
    // The line of fire from the chosen side: forward is +z, the right side -x.
    const Vec3 at(0, 1.2f, 0);
    // Indexed by the same number as kSides, so the two orders must match. From the front at 30 m
    // the shot starts at (0, 1.2, 30) and ends at (0, 1.2, 0).
    static const Vec3 kAway[] = {Vec3(0, 0, 1), Vec3(0, 0, -1), Vec3(-1, 0, 0), Vec3(1, 0, 0)};
    const Vec3 from = at + kAway[s.side] * s.distance;
    // Cleared for each hit, so that zones and flags of the previous trial do not carry over.
    trace = HitTrace{};
    SetHitTrace(&trace);
    TakeBulletHit(victim, nullptr, hkShot, s.speed, round.get(), int(s.part), from, at);
    // Unhooked at once, so that later code does not write into this caller's trace.
    SetHitTrace(nullptr);
    phAfter = victim.BodyInfo.PH;
  }
  sides.RemoveMember(side, &victim);
  return ok;
}

void PrintTrace(std::ostream& out, const HitSetup& s, const HitTrace& t, float phAfter) {
  char line[256];
  std::snprintf(line, sizeof line, "E0 %.1f J at %.0f m (speed factor %.2f); drawn energy %.1f J\n", double(t.E0),
                double(s.distance), double(s.speed), double(t.E));
  out << line;
  if (t.zoneCount == 0) out << "armour: none met\n";
  for (int i = 0; i < t.zoneCount; ++i) {
    const HitTrace::Zone& z = t.zones[i];
    // Both thresholds themselves count as absorbed. With stop 20 and pass 30, a penetration of 15
    // is stopped, 20 to 30 is absorbed and 35 is pierced.
    const char* outcome = z.P < z.A2 ? "stopped" : z.P > z.A1 ? "pierced" : "absorbed";
    std::snprintf(line, sizeof line,
                  "%s zone %d: penetration %.1f vs stop %.1f / pass %.1f: %s; condition %.3f -> %.3f\n",
                  z.plate ? "plate" : "armour", z.zone, double(z.P), double(z.A2), double(z.A1), outcome,
                  double(z.conditionBefore), double(z.conditionAfter));
    out << line;
  }
  std::snprintf(line, sizeof line, "to the %s: energy a %.1f, shock b %.1f\n", kBodyPartNames[s.part], double(t.a),
                double(t.b));
  out << line;
  // A negative q or p marks a roll that was not made. A missing fatal roll is said so, while a
  // missing crippling roll prints no line.
  if (t.q >= 0)
    std::snprintf(line, sizeof line, "fatal chance q %.3f: %s\n", double(t.q), t.fatal ? "fatal" : "survived");
  else
    std::snprintf(line, sizeof line, "no fatal roll\n");
  out << line;
  if (t.p >= 0) {
    std::snprintf(line, sizeof line, "crippling chance p %.3f: %s\n", double(t.p), t.crippled ? "crippled" : "not");
    out << line;
  }
  std::snprintf(line, sizeof line, "damage %.1f, stamina %.1f of %.1f%s\n", double(t.damage), double(phAfter),
                double(s.ph), t.lateFatal ? ", fatal afterwards (the shock)" : "");
  out << line;
  std::snprintf(line, sizeof line, "flinch %.2f s, stun %.2f s\n", double(t.reaction), double(t.stun));
  out << line;
}

}  // namespace

int CmdHit(const Args& args, std::ostream& out, std::ostream& err) {
  const char* usage =
      "usage: sqtool hit GAME AMMO [--speed F] [--dist M] [--part 0..5] [--armour NAME[+PLATE]]\n"
      "       [--from front|back|left|right] [--victim HP,PH] [--bot] [--draw U | --seed S --trials T]\n";
  if (args.size() < 3) return err << usage, 2;
  HitSetup s;
  s.ammo = args[2];
  // Negative means that no draw was fixed, since --draw accepts only values from 0 up to but not
  // including 1.
  float draw = -1;
  long seed = 1, trials = 0;
  for (std::size_t i = 3; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool more = i + 1 < args.size();
    if (a == "--speed" && more) {
      if (!Float(args[++i], s.speed) || s.speed <= 0 || s.speed > 10) return err << usage, 2;
    } else if (a == "--dist" && more) {
      if (!Float(args[++i], s.distance) || s.distance < 0 || s.distance > 5000) return err << usage, 2;
    } else if (a == "--part" && more) {
      if (!Whole(args[++i], 0, 5, s.part)) return err << usage, 2;
    } else if (a == "--armour" && more) {
      s.armour = args[++i];
      // "VEST+PLATE" becomes armour "VEST" and plate "PLATE"; without a plus the whole word is the
      // armour.
      const std::size_t plus = s.armour.find('+');
      if (plus != std::string::npos) {
        s.plate = s.armour.substr(plus + 1);
        s.armour.resize(plus);
      }
    } else if (a == "--from" && more) {
      const std::string& side = args[++i];
      // Stays -1 if no name matches, which rejects the word.
      s.side = -1;
      for (int k = 0; k < 4; ++k)
        if (side == kSides[k]) s.side = k;
      if (s.side < 0) return err << usage, 2;
    } else if (a == "--victim" && more) {
      const std::string& v = args[++i];
      const std::size_t comma = v.find(',');
      if (comma == std::string::npos || !Float(v.substr(0, comma), s.hp) || !Float(v.substr(comma + 1), s.ph) ||
          s.hp <= 0 || s.ph > 10000 || s.hp > 10000)
        return err << usage, 2;
    } else if (a == "--bot") {
      s.bot = true;
    } else if (a == "--draw" && more) {
      if (!Float(args[++i], draw) || draw < 0 || draw >= 1) return err << usage, 2;
    } else if (a == "--seed" && more) {
      if (!Whole(args[++i], 0, 0x7fffffffL, seed)) return err << usage, 2;
    } else if (a == "--trials" && more) {
      if (!Whole(args[++i], 1, 1000000, trials)) return err << usage, 2;
    } else {
      return err << usage, 2;
    }
  }
  // With every draw fixed all trials would come out alike, so the two options exclude each other.
  if (draw >= 0 && trials > 0) return err << usage, 2;
  // Opened before any item is looked up by name, and given the seed so that a run can be repeated.
  ActorReading reading(args[1], 0, seed, err);
  if (!reading.ok()) return 1;
  MultiPlayerManager sides;
  // The returns above come before this swap; from here on, control must reach the restore at the
  // end, because sides is a local object.
  MultiPlayerManager* oldSides = gMultiPlayer;
  gMultiPlayer = &sides;
  sides.AddSide(false);
  const int side = sides.AddSide(s.bot);
  int code = 0;
  HitTrace t;
  float ph = 0;
  if (trials == 0) {
    if (draw >= 0) FixRandomDraws(draw);
    if (OneHit(s, sides, side, t, ph, err))
      PrintTrace(out, s, t, ph);
    else
      code = 1;
    // Ends the fixed draws whether or not the hit could be worked out.
    FixRandomDraws(-1);
  } else {
    long fatal = 0, crippled = 0, met = 0, pierced = 0, stopped = 0, wounds = 0;
    double woundSum = 0, phLost = 0, stun = 0;
    for (long k = 0; k < trials && code == 0; ++k) {
      if (!OneHit(s, sides, side, t, ph, err)) {
        code = 1;
        break;
      }
      const bool dead = t.fatal || t.lateFatal;
      fatal += dead;
      crippled += t.crippled;
      if (t.zoneCount > 0) {
        // Only the last recorded zone decides, so pierced and stopped add up to the hits that met
        // armour.
        ++met;
        (t.zones[t.zoneCount - 1].pierced ? pierced : stopped) += 1;
      }
      // Hits fatal at the first roll are left out of the mean wound, but those fatal afterwards
      // from shock are kept. For damages 40 and 20 plus one outright kill, the mean is 60 / 2 = 30
      // over 2 wounds.
      if (!t.fatal && t.damage > 0) {
        ++wounds;
        woundSum += t.damage;
      }
      // Stamina and stun are summed over every hit, fatal ones included, and divided by all
      // trials.
      phLost += s.ph - ph;
      stun += t.stun;
    }
    if (code == 0) {
      // The limit of 1000000 trials keeps 100 * fatal at or below 100000000, which fits a 32-bit
      // long.
      const double n = double(trials);
      char line[256];
      std::snprintf(line, sizeof line, "%ld hits of %s at %.0f m on the %s from the %s (seed %ld)\n", trials,
                    s.ammo.c_str(), double(s.distance), kBodyPartNames[s.part], kSides[s.side], seed);
      out << line;
      std::snprintf(line, sizeof line, "fatal %.1f %%, crippled %.1f %%, mean wound %.1f (%ld wounds)\n",
                    100 * fatal / n, 100 * crippled / n, wounds ? woundSum / double(wounds) : 0.0, wounds);
      out << line;
      std::snprintf(line, sizeof line, "armour met %.1f %%: pierced %.1f %%, stopped %.1f %% of all hits\n",
                    100 * met / n, 100 * pierced / n, 100 * stopped / n);
      out << line;
      std::snprintf(line, sizeof line, "mean stamina lost %.1f, mean stun %.2f s\n", phLost / n, stun / n);
      out << line;
    }
  }
  gMultiPlayer = oldSides;
  return code;
}

}  // namespace sqtool
