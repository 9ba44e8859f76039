// Cheats of the fire code, so that aiming, bursts and hits can be seen
// before the controller gives orders. WHO is an actor's name, "sel" (the
// selected actors) or "all" (the player's side).
#include "app/CombatDevCommands.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Monster/actions/AimOrders.h"
#include "Monster/actions/HandToHand.h"
#include "Monster/actions/Shots.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "app/DevArgs.h"
#include "app/EffectsDevCommands.h"
#include "console/Console.h"
#include "core/SafeList.h"

namespace {

bool Whole(const char* text, int lo, int hi, int& out) {
  float f = 0;
  if (!DevNumber(text, f) || f != std::floor(f) || f < float(lo) || f > float(hi)) return false;
  out = int(f);
  return true;
}

// dev_h2h WHO TARGET [KIND]: a blow (0 hand, 1 bayonet, 2 knife); the
// striker walks up first when the target is out of reach.
void DevHandToHand(int argc, char** argv) {
  const char* usage = "Usage: dev_h2h WHO TARGET [KIND 0 hand, 1 bayonet, 2 knife]";
  if (argc != 3 && argc != 4) return ConsolePrint(usage);
  ZMonster* target = FindMonsterByName(argv[2]);
  if (!target || target->IsDead()) return ConsolePrintf("%s: nobody alive answers to \"%s\".", argv[0], argv[2]);
  int kind = 0;
  if (argc == 4 && !Whole(argv[3], 0, 2, kind)) return ConsolePrint(usage);
  for (ZMonster* a : DevActors(argv[0], argv[1])) {
    if (a == target) continue;
    const bool queued = QueueHandToHand(*a, target, kind, 5, true);
    // The one attacked answers once the blow is on its way.
    if (queued) target->m_Queue.ReactToMeleeAttack(a);
    ConsolePrintf("%s: %s %s %s (kind %d).", argv[0], a->Name ? a->Name : "?", queued ? "goes for" : "cannot reach",
                  argv[2], kind);
  }
}

// dev_aim WHO X Y Z: turn and aim at the point (refused outside the arc).
void DevAim(int argc, char** argv) {
  Vec3 p;
  if (argc != 5 || !DevNumber(argv[2], p.x) || !DevNumber(argv[3], p.y) || !DevNumber(argv[4], p.z))
    return ConsolePrint("Usage: dev_aim WHO X Y Z");
  for (ZMonster* a : DevActors(argv[0], argv[1]))
    ConsolePrintf("%s: %s %s.", argv[0], a->Name ? a->Name : "?",
                  AimAt(*a, p) ? "aims" : "cannot aim there (no weapon, or outside the arc)");
}

// dev_sweep WHO X1 Y1 Z1 X2 Y2 Z2 [TARGET]: a burst swept from one point to the other.
void DevSweep(int argc, char** argv) {
  Vec3 from, to;
  if ((argc != 8 && argc != 9) || !DevNumber(argv[2], from.x) || !DevNumber(argv[3], from.y) ||
      !DevNumber(argv[4], from.z) || !DevNumber(argv[5], to.x) || !DevNumber(argv[6], to.y) ||
      !DevNumber(argv[7], to.z))
    return ConsolePrint("Usage: dev_sweep WHO X1 Y1 Z1 X2 Y2 Z2 [TARGET]");
  ZMonster* target = argc == 9 ? FindMonsterByName(argv[8]) : nullptr;
  if (argc == 9 && !target) return ConsolePrintf("%s: nobody answers to \"%s\".", argv[0], argv[8]);
  for (ZMonster* a : DevActors(argv[0], argv[1])) {
    if (!GetHeldWeaponInfo(*a)) {
      ConsolePrintf("%s: %s holds no weapon.", argv[0], a->Name ? a->Name : "?");
      continue;
    }
    FireSweep(*a, target, from, to, true, 10);
    ConsolePrintf("%s: %s sweeps.", argv[0], a->Name ? a->Name : "?");
  }
}

// dev_fire WHO TARGET|X Y Z [AIM MODE]
void DevFire(int argc, char** argv) {
  const char* usage = "Usage: dev_fire WHO TARGET|X Y Z [AIM 1..4 MODE 0..3]";
  if (argc < 3) return ConsolePrint(usage);
  ZMonster* target = nullptr;
  Vec3 point;
  int next = 3;
  if (argc >= 5 && DevNumber(argv[2], point.x) && DevNumber(argv[3], point.y) && DevNumber(argv[4], point.z)) {
    next = 5;
  } else if (!(target = FindMonsterByName(argv[2]))) {
    return ConsolePrintf("%s: nobody answers to \"%s\".", argv[0], argv[2]);
  }
  int aim = -1, mode = -1;
  if (argc == next + 2) {
    if (!Whole(argv[next], 1, 4, aim) || !Whole(argv[next + 1], 0, 3, mode)) return ConsolePrint(usage);
  } else if (argc != next) {
    return ConsolePrint(usage);
  }
  for (ZMonster* a : DevActors(argv[0], argv[1])) {
    if (a == target) continue;
    if (!GetHeldWeaponInfo(*a)) {
      ConsolePrintf("%s: %s holds no weapon.", argv[0], a->Name ? a->Name : "?");
      continue;
    }
    if (aim > 0) a->m_Aim.CursorAimingType = WeaponAimOr(aim, a->m_Aim.CursorAimingType);
    if (mode >= 0) a->m_Aim.CursorBurstType = mode;
    Vec3 at = point;
    if (target) target->GetCentrePosition(at);
    a->m_Queue.FireAt(target, at, true, false, false);
    ConsolePrintf("%s: %s fires (aim %d, mode %d).", argv[0], a->Name ? a->Name : "?", int(a->m_Aim.CursorAimingType),
                  a->m_Aim.CursorBurstType);
  }
}

// dev_place WHO X Y Z: stands the actor there at once; dev_place MINE
// [at X Y Z] places a mine (the effects' cheat).
void DevPlaceActor(int argc, char** argv) {
  if (argc == 2 || (argc == 6 && std::strcmp(argv[2], "at") == 0)) return DevPlaceMine(argc, argv);
  Vec3 p;
  if (argc != 5 || !DevNumber(argv[2], p.x) || !DevNumber(argv[3], p.y) || !DevNumber(argv[4], p.z))
    return ConsolePrint(kDevPlaceUsage);
  for (ZMonster* a : DevActors(argv[0], argv[1])) {
    a->m_Queue.ClearActions(true);
    a->m_Position = p;
    a->UpdateTransform(true);
    a->m_Perception.UpdateFloor(true);
    a->UpdateBounds();
  }
}

// dev_shots: the last round fired.
void DevShots(int, char** argv) {
  const RoundRecord& r = LastRound();
  if (r.planned == RoundRecord::kNone && !r.actor && r.distance == 0)
    return ConsolePrintf("%s: no round was fired yet.", argv[0]);
  ConsolePrintf("%s: %s, chance %.2f, from %.1f %.1f %.1f to %.1f %.1f %.1f (%.1f m)", argv[0],
                r.planned == RoundRecord::kHit    ? "planned hit"
                : r.planned == RoundRecord::kMiss ? "planned miss"
                                                  : "at a point",
                double(r.chance), double(r.start.x), double(r.start.y), double(r.start.z), double(r.end.x),
                double(r.end.y), double(r.end.z), double(r.distance));
  if (r.actor)
    ConsolePrintf("%s: it meets %s, body part %d.", argv[0], r.actor->Name ? r.actor->Name : "?", r.bodyPart);
}

// dev_grace [N]: the kills the easy start still favours.
void DevGrace(int argc, char** argv) {
  int n = 0;
  if (argc == 2 && Whole(argv[1], 0, 100, n))
    GraceKillsLeft = n;
  else if (argc != 1)
    return ConsolePrint("Usage: dev_grace [0..100]");
  ConsolePrintf("%s: %d kills left", argv[0], GraceKillsLeft);
}

}  // namespace

void RegisterCombatDevCommands(Console& console) {
  console.RegisterCommand(DevFire, "dev_fire", true);
  console.RegisterCommand(DevHandToHand, "dev_h2h", true);
  console.RegisterCommand(DevAim, "dev_aim", true);
  console.RegisterCommand(DevSweep, "dev_sweep", true);
  console.RegisterCommand(DevPlaceActor, "dev_place", true);
  console.RegisterCommand(DevShots, "dev_shots", true);
  console.RegisterCommand(DevGrace, "dev_grace", true);
}
