// sqtool shot: a weapon's fire rules for the reference shooter: for each aim
// kind and fire mode whether it may be used, the rounds one pull fires, the
// hit chance and aim time, the recoil factor and drift limits, the misfire
// chance, the speed factor and the round's energy; then the heat and wear
// over a string of shots. With --burst, each round of a burst the shooter
// fires at a demo soldier, as his aim plans it: chance, drift, offset, hit
// and body part.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/AimExecutor.h"
#include "Monster/actions/Hits.h"
#include "Monster/actions/Shots.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/BodyInfo.h"
#include "Monster/actors/SkillInfo.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "core/Random.h"
#include "inventory/pockets/PocketAnswers.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "items/ShooterFacts.h"
#include "items/WeaponRules.h"
#include "sqtool/ActorReading.h"
#include "sqtool/ArgNumbers.h"
#include "sqtool/Commands.h"

namespace sqtool {
namespace {

// The weapon skills by their short names.
const std::map<std::string, int> kSkillNames = {{"EXP", kSkillEXP}, {"SHT", kSkillSHT}, {"SNP", kSkillSNP},
                                                {"GFT", kSkillGFT}, {"HWP", kSkillHWP}, {"THR", kSkillTHR}};

// "SHT=70,EXP=20" in any order.
bool ParseShotSkills(const std::string& s, std::map<int, int>& out) {
  std::size_t at = 0;
  while (at < s.size()) {
    std::size_t end = s.find(',', at);
    if (end == std::string::npos) end = s.size();
    const std::string part = s.substr(at, end - at);
    const std::size_t eq = part.find('=');
    long value = 0;
    if (eq == std::string::npos || !kSkillNames.count(part.substr(0, eq)) || !Whole(part.substr(eq + 1), 0, 100, value))
      return false;
    out[kSkillNames.at(part.substr(0, eq))] = int(value);
    at = end + 1;
  }
  return true;
}

// The reference shooter with skills of its own.
class Shooter : public ReferenceShooter {
 public:
  explicit Shooter(Item* item) : ReferenceShooter(item) {}
  int Skill(int skill) const override {
    auto it = skills.find(skill);
    return it == skills.end() ? ReferenceShooter::Skill(skill) : it->second;
  }
  std::map<int, int> skills;
};

const char* const kAims[] = {"", "snap", "rough", "aimed", "optic"};
const char* const kModes[] = {"single", "cut-off", "short", "auto"};

}  // namespace

int CmdShot(const Args& args, std::ostream& out, std::ostream& err) {
  const char* usage =
      "usage: sqtool shot GAME WEAPON [--ammo NAME] [--dist M] [--skills K=V,...] [--pose 0..2] [--cond C]\n"
      "       [--heat H] [--rounds N] [--burstlen L] [--shots N] [--burst N --seed S [--trials T]]\n";
  if (args.size() < 3) return err << usage, 2;
  std::string ammoName;
  float distance = 30, condition = 1, heat = 0;
  long pose = 2, rounds = -1, burstLen = 0, shots = 20, burst = 0, seed = 1, trials = 0;
  std::map<int, int> skills;
  for (std::size_t i = 3; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool more = i + 1 < args.size();
    if (a == "--ammo" && more) {
      ammoName = args[++i];
    } else if (a == "--dist" && more) {
      if (!Float(args[++i], distance) || distance <= 0 || distance > 5000) return err << usage, 2;
    } else if (a == "--skills" && more) {
      if (!ParseShotSkills(args[++i], skills)) return err << usage, 2;
    } else if (a == "--pose" && more) {
      if (!Whole(args[++i], 0, 2, pose)) return err << usage, 2;
    } else if (a == "--cond" && more) {
      if (!Float(args[++i], condition) || condition < 0 || condition > 1) return err << usage, 2;
    } else if (a == "--heat" && more) {
      if (!Float(args[++i], heat) || heat < 0 || heat > 1e6f) return err << usage, 2;
    } else if (a == "--rounds" && more) {
      if (!Whole(args[++i], 0, 1000, rounds)) return err << usage, 2;
    } else if (a == "--burstlen" && more) {
      if (!Whole(args[++i], 0, 1000, burstLen)) return err << usage, 2;
    } else if (a == "--shots" && more) {
      if (!Whole(args[++i], 0, 10000, shots)) return err << usage, 2;
    } else if (a == "--burst" && more) {
      if (!Whole(args[++i], 1, 100, burst)) return err << usage, 2;
    } else if (a == "--trials" && more) {
      if (!Whole(args[++i], 1, 100000, trials)) return err << usage, 2;
    } else if (a == "--seed" && more) {
      if (!Whole(args[++i], 0, 0x7fffffffL, seed)) return err << usage, 2;
    } else {
      return err << usage, 2;
    }
  }
  ActorReading reading(args[1], 0, seed, err);
  if (!reading.ok()) return 1;
  ItemDef* def = FindItemDef(args[2]);
  if (!def || !def->Weapon()) return err << "shot: no weapon \"" << args[2] << "\"\n", 1;
  const ItemDef* ammoDef = nullptr;
  if (!ammoName.empty()) {
    ammoDef = FindItemDef(ammoName);
    if (!ammoDef || !ammoDef->Ammo()) return err << "shot: no ammunition \"" << ammoName << "\"\n", 1;
  }
  // The shooter stands on the player's side (misfires are the player's).
  MultiPlayerManager sides;
  MultiPlayerManager* oldSides = gMultiPlayer;
  gMultiPlayer = &sides;
  const int side = sides.AddSide(false);
  int code = 0;
  {
    ZMonster actor(0, Vec3(0, 0, 0), "soldier.act", false);
    actor.m_Position = Vec3(0, 0, 0);
    actor.SideIndex = side;
    sides.AddMember(side, &actor);
    actor.CurrentPose = int(pose);
    for (const auto& [name, skill] : kSkillNames) actor.SkillInfo.Set(skill, 50);
    for (const auto& [skill, value] : skills) actor.SkillInfo.Set(skill, value);
    Item* weapon = (new Item(0, 0, def, nullptr, 0))->InitSpecificData(0);
    if (PlaceInDollPocket(actor.Inventory, kHandsPocket, weapon, 0, 0) != weapon) {
      err << "shot: \"" << args[2] << "\" does not go into the hands\n";
      delete weapon;
      code = 1;
    } else {
      const int full = std::max(1, weapon->GetRounds());
      weapon->SetConditionRatio(condition, 1);
      weapon->Weapon()->Heat = heat;
      if (rounds >= 0) weapon->SetRounds(int(rounds));
      if (burstLen > 0) actor.m_Aim.m_BurstRecord.MyFTBurstLen = int(burstLen);
      if (!ammoDef) ammoDef = weapon->GetAmmoDef();
      const WeaponInfo& w = *weapon->WeaponInfoOf();
      Shooter shooter(weapon);
      shooter.pose = int(pose);
      shooter.skills = skills;
      char line[256];
      std::snprintf(line, sizeof line, "%s, class %d, %d rounds loaded, condition %.2f, heat %.0f of %.0f\n",
                    def->Name.c_str(), w.Class, weapon->GetRounds(), double(weapon->GetConditionRatio()),
                    double(weapon->Weapon()->Heat), double(w.HeatCapacity));
      out << line;
      const float k = RecoilFactor(*weapon, shooter, CanDeployBipod(actor));
      BurstDrift limits;
      limits.k = k;
      const float speed = ShotSpeedFactor(*weapon);
      const float e0 = ammoDef && ammoDef->Ammo() ? RoundEnergy(*ammoDef->Ammo(), speed, distance) : 0.0f;
      std::snprintf(line, sizeof line,
                    "recoil k %.2f, drift limits %.1f deg side, %.1f deg up; misfire b %.4f; speed factor %.2f; "
                    "E0 %.0f J at %.0f m (%s)\n",
                    double(k), double(limits.MaxSide() * 57.29578f), double(limits.MaxUp() * 57.29578f),
                    double(MisfireChance(*weapon)), double(speed), double(e0), double(distance),
                    ammoDef ? ammoDef->Name.c_str() : "no ammunition");
      out << line;
      out << "  aim     mode     allowed rounds  chance  aim time\n";
      for (int aim = 1; aim <= 4; ++aim) {
        float aimTime = 0;
        const float chance = GetHitChance(shooter, weapon, aim, nullptr, distance, 1, aimTime);
        for (int mode = 0; mode < 4; ++mode) {
          const bool allowed = CanUseAimKind(actor, WeaponAim(aim), mode);
          // A short burst draws its length: the same seed every row.
          SeedRandom(std::uint32_t(seed));
          const int n = CountRounds(actor, mode, weapon->GetRounds(), false);
          std::snprintf(line, sizeof line, "  %-7s %-8s %-7s %6d  %5.1f%%  %.2f s\n", kAims[aim], kModes[mode],
                        allowed ? "yes" : "no", n, double(100 * chance), double(aimTime));
          out << line;
        }
      }
      if (burst > 0) {
        // The burst goes through the actor's own fire order and the aim's
        // plan, at a demo soldier of a hostile side standing `distance` ahead.
        const int enemy = sides.AddSide(false);
        sides.SetAttitude(side, enemy, atHostile);
        sides.SetAttitude(enemy, side, atHostile);
        ZMonster raider(0, Vec3(0, 0, distance), "soldier.act", false);
        raider.m_Position = Vec3(0, 0, distance);
        raider.SideIndex = decltype(raider.SideIndex)(enemy);
        sides.AddMember(enemy, &raider);
        for (ZMonster* a : {&actor, &raider}) {
          a->BodyInfo.SetHP(100);
          a->BodyInfo.SetPHAll(100);
          a->BodyInfo.MaxPH = 100;
        }
        raider.StandIdle();
        raider.UpdateTransform(true);
        raider.UpdateBounds();
        actor.SetAngles(0, 0, 0);
        actor.UpdateTransform(true);
        const int loaded = weapon->GetRounds();
        actor.m_Aim.CursorAimingType = WeaponAim::Aimed;
        actor.m_Aim.CursorBurstType = burst > 1 ? 3 : 0;
        Vec3 centre;
        raider.GetCentrePosition(centre);
        // One burst from a fresh aim: the same seed gives the same rounds.
        auto planBurst = [&](std::uint32_t from) {
          weapon->SetRounds(int(burst));
          SeedRandom(from);
          std::vector<PlannedRound> rounds;
          RecordPlannedRounds(&rounds);
          actor.m_Queue.FireAt(&raider, centre, true, false, false);
          // The raise ends on the body's animation, which the tool does not
          // run: the order goes straight to its aim, and the aim's time is up.
          while (actor.m_Queue.Actions && actor.m_Queue.Actions->WType != ActionKind::akAim) actor.m_Queue.PopAction();
          if (actor.m_Queue.Actions) ExecuteAim(actor, *actor.m_Queue.Actions, true, false);
          RecordPlannedRounds(nullptr);
          FreeActionList(&actor.m_Queue.Actions);
          CancelAiming(actor, false);
          return rounds;
        };
        // 0 a hit on the soldier, 1 a miss (or another met), 2 meets nothing.
        auto outcomeOf = [&](const PlannedRound& p) { return p.actor == &raider ? 0 : p.metSomething ? 1 : 2; };
        if (trials > 0) {
          // Per round of the burst: how often the plan hits, misses or meets
          // nothing over the trials, and where the hits land.
          struct Tally {
            int fired = 0;
            int planned = 0;  // the aim's draw said hit
            int outcome[3] = {};
            double chance = 0;
          };
          std::vector<Tally> tally(static_cast<std::size_t>(burst));
          int parts[6] = {};
          for (long t = 0; t < trials; ++t) {
            const std::vector<PlannedRound> rounds = planBurst(std::uint32_t(seed + t));
            for (std::size_t r = 0; r < rounds.size() && r < tally.size(); ++r) {
              Tally& k = tally[r];
              ++k.fired;
              k.chance += rounds[r].chance;
              k.planned += rounds[r].hit ? 1 : 0;
              const int o = outcomeOf(rounds[r]);
              ++k.outcome[o];
              if (o == 0) ++parts[std::clamp(raider.GetBodyPartAt(&rounds[r].impact), 0, 5)];
            }
          }
          out << "burst of " << burst << " at a soldier " << distance << " m ahead, " << trials << " trials from seed "
              << seed << " (aimed)\n"
              << "  round  fired  chance  drawn hit  hit    miss  nothing\n";
          for (std::size_t r = 0; r < tally.size(); ++r) {
            const Tally& k = tally[r];
            const double n = std::max(1, k.fired);
            std::snprintf(line, sizeof line, "  %5zu  %5d  %5.1f%%     %5.1f%%  %5.1f%%  %5.1f%%  %5.1f%%\n", r + 1,
                          k.fired, 100 * k.chance / n, 100 * k.planned / n, 100 * k.outcome[0] / n,
                          100 * k.outcome[1] / n, 100 * k.outcome[2] / n);
            out << line;
          }
          out << "  hits by part:";
          for (int part = 0; part < 5; ++part) out << (part ? ", " : " ") << kBodyPartNames[part] << " " << parts[part];
          out << "\n";
        } else {
          const std::vector<PlannedRound> planned = planBurst(std::uint32_t(seed));
          out << "burst of " << planned.size() << " at a soldier " << distance << " m ahead (seed " << seed
              << ", aimed): chance, drift, offset across the line (m), the plan\n"
              << "  round  chance  drift side/up (deg)  offset          plan\n";
          int r = 0;
          for (const PlannedRound& p : planned) {
            const float x = std::sin(p.driftSide) * p.distance + p.offset.x;
            const float y = std::sin(p.driftUp) * p.distance + p.offset.y;
            std::string plan = "meets nothing";
            if (outcomeOf(p) == 0) {
              plan = std::string("hit, ") + kBodyPartNames[std::clamp(raider.GetBodyPartAt(&p.impact), 0, 5)];
            } else if (outcomeOf(p) == 1) {
              plan = p.actor ? "hits another" : "miss";
            }
            std::snprintf(line, sizeof line, "  %5d  %5.1f%%  %7.2f %7.2f        %6.3f %6.3f  %s\n", ++r,
                          double(100 * p.chance), double(p.driftSide * 57.29578f), double(p.driftUp * 57.29578f),
                          double(x), double(y), plan.c_str());
            out << line;
          }
          if (planned.size() < std::size_t(burst)) out << "  (the weapon fires " << planned.size() << " of them)\n";
        }
        weapon->SetRounds(loaded);
        sides.RemoveMember(enemy, &raider);
      }
      if (shots > 0) {
        out << "heat and wear over " << shots << " shots:\n";
        for (long s = 1; s <= shots; ++s) {
          // The magazine filled again before its last round goes (an empty
          // one has no rounds left to fill).
          if (weapon->GetRounds() == 1) weapon->SetRounds(full);
          if (weapon->GetRounds() == 0) {
            out << "  no rounds to fire\n";
            break;
          }
          ExpendRound(actor, false);
          if (s % std::max(1L, shots / 10) == 0 || s == shots) {
            std::snprintf(line, sizeof line, "  shot %4ld: heat %6.1f, condition %.4f, misfire b %.4f\n", s,
                          double(weapon->Weapon()->Heat), double(weapon->GetConditionRatio()),
                          double(MisfireChance(*weapon)));
            out << line;
          }
        }
      }
    }
    sides.RemoveMember(side, &actor);
  }
  gMultiPlayer = oldSides;
  return code;
}

}  // namespace sqtool
