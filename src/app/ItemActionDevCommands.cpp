// Cheats for the orders that use items, so that throws, launches, puts and
// reloads can be seen before the controller gives them. WHO is an actor's
// name, "sel" or "all"; a point is X Y Z or "here".
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/ItemActions.h"
#include "Monster/actions/Trajectory.h"
#include "Monster/actions/WeaponLight.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "app/DevArgs.h"
#include "app/ItemActionDevCommands.h"
#include "console/Console.h"
#include "core/SafeList.h"
#include "core/TextReader.h"
#include "inventory/pockets/PocketSet.h"
#include "items/CombineItems.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"
#include "tactical/controller/Controller.h"
#include "world/LightManager.h"

namespace {

// The item into the actor's hands; what was held goes into a pocket (or to
// the feet). False, the item untouched, when the hands cannot take it.
bool PutInHands(ZMonster* a, Item* item) {
  Item* old = a->BodyInfo.GetItemInHands();
  if (old) a->BodyInfo.RemoveItem(old);
  if (!a->BodyInfo.TakeInHands(item, true, 0, false)) {
    if (old && !a->BodyInfo.TakeInHands(old, true, 0, false)) DropItemAt(a, old, a->m_Position, true);
    return false;
  }
  if (old && !a->BodyInfo.TakeInHands(old, false, 0, false)) DropItemAt(a, old, a->m_Position, true);
  a->BodyInfo.RefreshHandsModel();
  return true;
}

// dev_give WHO ENTRY: an inventory entry ("M61" or "Falcon AR" Loaded "5.56 Ball" 30) into WHO's hands.
void DevGive(int argc, char** argv) {
  if (argc < 3) return ConsolePrint("Usage: dev_give WHO ENTRY (an inventory entry: \"Name\" [Loaded \"Ammo\" N])");
  // The reader takes names quoted: every word but the keywords and counts is.
  std::string entry;
  for (int i = 2; i < argc; ++i) {
    const std::string word = argv[i];
    const bool bare = word == "Loaded" || word == "Plugged" || word == "AND" ||
                      (!word.empty() && word.find_first_not_of("0123456789") == std::string::npos);
    entry += (i > 2 ? " " : "") + (bare ? word : "\"" + word + "\"");
  }
  for (ZMonster* a : DevActors(argv[0], argv[1])) {
    TextReader r(entry.data(), entry.size(), false);
    Item* item = LoadItemSpec(r);
    if (!item) return ConsolePrintf("%s: no item from \"%s\".", argv[0], entry.c_str());
    if (!PutInHands(a, item)) {
      delete item;
      ConsolePrintf("%s: %s cannot take it.", argv[0], DevActorName(a));
      continue;
    }
    ConsolePrintf("%s: %s holds %s.", argv[0], DevActorName(a), item->This ? item->This->Name.c_str() : "?");
  }
}

// dev_lob WHO X Y Z|here: the item in hands thrown there (a grenade arms).
void DevLob(int argc, char** argv) {
  Vec3 p;
  int next = 0;
  if (argc < 3 || !DevPoint(argc, argv, 2, p, next) || next != argc)
    return ConsolePrint("Usage: dev_lob WHO X Y Z|here");
  for (ZMonster* a : DevActors(argv[0], argv[1])) {
    const int before = CountActions(a->m_Queue.Actions);
    a->m_Queue.QueueThrowAt(p, false);
    const bool queued = CountActions(a->m_Queue.Actions) > before;
    ConsolePrintf("%s: %s %s.", argv[0], DevActorName(a), queued ? "throws" : "has nothing to throw there");
  }
}

// dev_launch WHO X Y Z|here [snap]: the launcher in hands fires there, with
// the aim WHO's player chose, or from the hip with "snap" (WHO's choice stays).
void DevLaunch(int argc, char** argv) {
  Vec3 p;
  int next = 0;
  if (argc < 3 || !DevPoint(argc, argv, 2, p, next) || (next < argc && std::string(argv[next]) != "snap") ||
      next + 1 < argc)
    return ConsolePrint("Usage: dev_launch WHO X Y Z|here [snap]");
  const bool snap = next < argc;
  for (ZMonster* a : DevActors(argv[0], argv[1])) {
    Vec3 point = p;
    const int before = CountActions(a->m_Queue.Actions);
    const WeaponAim chosen = a->m_Aim.CursorAimingType;
    if (snap) a->m_Aim.CursorAimingType = WeaponAim::Snap;
    a->m_Queue.QueueLaunch(point, false);
    a->m_Aim.CursorAimingType = chosen;
    if (CountActions(a->m_Queue.Actions) > before)
      ConsolePrintf("%s: %s fires at (%.1f %.1f %.1f).", argv[0], DevActorName(a), double(point.x), double(point.y),
                    double(point.z));
    else
      ConsolePrintf("%s: %s has no loaded launcher in hands.", argv[0], DevActorName(a));
  }
}

// dev_put WHO X Y Z|here: the item in hands tossed there.
void DevPut(int argc, char** argv) {
  Vec3 p;
  int next = 0;
  if (argc < 3 || !DevPoint(argc, argv, 2, p, next) || next != argc)
    return ConsolePrint("Usage: dev_put WHO X Y Z|here");
  for (ZMonster* a : DevActors(argv[0], argv[1])) {
    Item* item = a->BodyInfo.GetItemInHands();
    if (!item) {
      ConsolePrintf("%s: %s holds nothing.", argv[0], DevActorName(a));
      continue;
    }
    a->m_Queue.QueuePutItem(item, p, false, false);
    ConsolePrintf("%s: %s puts it down.", argv[0], DevActorName(a));
  }
}

// A round from the pockets into the launcher under the weapon in hands, as
// one dropped on it loads it (which queues the reload); false when none fits.
bool LoadLauncherFromPockets(ZMonster* a) {
  Item* weapon = a->BodyInfo.GetItemInHands();
  Item* launcher = weapon ? weapon->FindAddon(apILauncher) : nullptr;
  if (!launcher || !a->Inventory || launcher->GetRounds() >= launcher->GetCapacity()) return false;
  for (Item* round : a->Inventory->CollectItems(true, true)) {
    if (round->Family() != ifAmmo || !CanCombineItems(round, launcher)) continue;
    Item* dropped = round;
    bool done = false;
    const int before = launcher->GetRounds();
    CombineItems(a, dropped, launcher, done, false);
    if (launcher->GetRounds() == before) continue;
    if (round->GetRounds() <= 0) {
      a->Inventory->RemoveItem(round);
      delete round;
    }
    return true;
  }
  return false;
}

// dev_reload WHO [launcher]: a reload queued; the launcher is loaded from the pockets first.
void DevReload(int argc, char** argv) {
  if (argc < 2 || argc > 3 || (argc == 3 && std::string(argv[2]) != "launcher"))
    return ConsolePrint("Usage: dev_reload WHO [launcher]");
  for (ZMonster* a : DevActors(argv[0], argv[1])) {
    if (argc == 3 && LoadLauncherFromPockets(a)) {
      ConsolePrintf("%s: %s loads the launcher.", argv[0], DevActorName(a));
      continue;
    }
    QueuedAction* n = a->m_Queue.QueueReload(false, argc == 3);
    ConsolePrintf("%s: %s %s.", argv[0], DevActorName(a), n ? "reloads" : "cannot reload now");
  }
}

// dev_arc WHO X Y Z|here: the arc a throw from WHO's place would take.
void DevArc(int argc, char** argv) {
  Vec3 p;
  int next = 0;
  if (argc < 3 || !DevPoint(argc, argv, 2, p, next) || next != argc)
    return ConsolePrint("Usage: dev_arc WHO X Y Z|here");
  for (ZMonster* a : DevActors(argv[0], argv[1])) {
    Vec3 release, velocity;
    float angle = 0;
    ThrowRange range;
    ThrowRange* record = IsBotSideActor(a) ? nullptr : &range;
    if (!a->m_Queue.ComputeThrowTrajectory(release, velocity, p, angle, record, a->CurrentPose, nullptr,
                                           a->m_Position)) {
      ConsolePrintf("%s: %s has no throw there.", argv[0], DevActorName(a));
      continue;
    }
    LevelArcQuery q;
    Vec3 end;
    const float t = TraceArcToObstacle(q, release, velocity, end);
    ConsolePrintf("%s: %s releases at (%.2f %.2f %.2f), %.1f deg, %.2f m/s; lands (%.2f %.2f %.2f) after %.2f s.",
                  argv[0], DevActorName(a), double(release.x), double(release.y), double(release.z),
                  double(angle * 57.29578f), double(std::sqrt(LengthSq(velocity))), double(end.x), double(end.y),
                  double(end.z), double(t));
  }
}

// The nearest object of the list to the point, within the reach.
WorldObject* NearestIn(SafeList* list, const Vec3& p, float reach) {
  WorldObject* best = nullptr;
  float bestSq = reach * reach;
  if (!list) return nullptr;
  for (SafeListIter it(*list); it.Next();) {
    WorldObject* o = it.As<WorldObject>();
    if (!o || o->m_Removed) continue;
    const float d = LengthSq(o->m_Position - p);
    if (d <= bestSq) {
      bestSq = d;
      best = o;
    }
  }
  return best;
}

// dev_pickup WHO X Y Z|here: walks over and takes the nearest ground item (within 3).
void DevPickup(int argc, char** argv) {
  Vec3 p;
  int next = 0;
  if (argc < 3 || !DevPoint(argc, argv, 2, p, next) || next != argc)
    return ConsolePrint("Usage: dev_pickup WHO X Y Z|here");
  WorldObject* o = NearestIn(LevelLists().ground, p, 3.0f);
  if (!o) return ConsolePrintf("%s: nothing lies there.", argv[0]);
  for (ZMonster* a : DevActors(argv[0], argv[1])) {
    Vec3 at = o->m_Position;
    const bool queued = a->m_Queue.GoToAndUse(o, at, a->m_CurWalkType);
    ConsolePrintf("%s: %s %s.", argv[0], DevActorName(a), queued ? "goes to pick it up" : "finds no way there");
  }
}

// dev_cursor [WHO]: names the item on the cursor; with WHO it goes into his
// hands (or the first pocket with room) as a player's drop on the doll would.
void DevCursor(int argc, char** argv) {
  if (argc > 2) return ConsolePrint("Usage: dev_cursor [WHO]");
  Controller* c = TheController();
  HeldItem* held = c ? c->CursorItem() : nullptr;
  Item* item = held ? held->item : nullptr;
  if (!item) return ConsolePrintf("%s: the cursor holds nothing.", argv[0]);
  const char* name = item->This ? item->This->Name.c_str() : "an item";
  if (argc == 1) return ConsolePrintf("%s: the cursor holds %s.", argv[0], name);
  std::vector<ZMonster*> who = DevActors(argv[0], argv[1]);
  if (who.empty()) return;
  ZMonster* a = who.front();
  held->item = nullptr;
  c->PopMode();
  if (!a->BodyInfo.TakeInHands(item, true, 0, false)) {
    DropItemAt(a, item, a->m_Position, true);
    return ConsolePrintf("%s: %s has no room; %s lies at his feet.", argv[0], DevActorName(a), name);
  }
  ConsolePrintf("%s: %s takes %s.", argv[0], DevActorName(a), name);
}

// dev_treat WHO PATIENT: walks to the patient and treats it with the medikit in hands.
void DevTreat(int argc, char** argv) {
  if (argc != 3) return ConsolePrint("Usage: dev_treat WHO PATIENT");
  std::vector<ZMonster*> patients = DevActors(argv[0], argv[2]);
  if (patients.empty()) return;
  ZMonster* patient = patients.front();
  for (ZMonster* a : DevActors(argv[0], argv[1])) {
    if (!a->m_Queue.IsHoldingUsableMedikit()) {
      ConsolePrintf("%s: %s holds no usable medikit.", argv[0], DevActorName(a));
      continue;
    }
    const Vec3 d = a->m_Position - patient->m_Position;
    const float len = std::sqrt(LengthSq(d));
    if (a != patient && len > 1.2f) a->m_Queue.QueueMoveTo(patient->m_Position + d * (1.0f / len), a->m_CurWalkType, 0);
    QueuedAction* n = MakeQueuedAction(nullptr, ActionKind::akFirstAid, a->m_Position, patient->m_Position, -1);
    if (!n) continue;
    n->Options = ActionWord::Actor(patient);
    n->Options1 = 1;
    a->m_Queue.QueueActions(n);
    ConsolePrintf("%s: %s treats %s.", argv[0], DevActorName(a), DevActorName(patient));
  }
}

// dev_approach WHO OTHER: walks up to the other actor and talks (the
// player's actors open the dialogue, two computer actors chat).
void DevApproach(int argc, char** argv) {
  if (argc != 3) return ConsolePrint("Usage: dev_approach WHO OTHER");
  std::vector<ZMonster*> others = DevActors(argv[0], argv[2]);
  if (others.empty()) return;
  ZMonster* other = others.front();
  for (ZMonster* a : DevActors(argv[0], argv[1])) {
    if (a == other) continue;
    a->m_Queue.QueueApproachMonster(other, true, 0, 3);
    ConsolePrintf("%s: %s walks up to %s.", argv[0], DevActorName(a), DevActorName(other));
  }
}

// dev_mine WHO X Y Z|here [X2 Z2]: the mine in hands laid there (a string mine to the second point).
void DevMine(int argc, char** argv) {
  Vec3 p;
  int next = 0;
  if (argc < 3 || !DevPoint(argc, argv, 2, p, next) || (next != argc && next + 2 != argc))
    return ConsolePrint("Usage: dev_mine WHO X Y Z|here [X2 Z2]");
  Vec3 second = p;
  if (next + 2 == argc && (!DevNumber(argv[next], second.x) || !DevNumber(argv[next + 1], second.z)))
    return ConsolePrint("Usage: dev_mine WHO X Y Z|here [X2 Z2]");
  for (ZMonster* a : DevActors(argv[0], argv[1])) {
    const int before = CountActions(a->m_Queue.Actions);
    a->m_Queue.QueuePlaceMine(p, second);
    const bool queued = CountActions(a->m_Queue.Actions) > before;
    ConsolePrintf("%s: %s %s.", argv[0], DevActorName(a), queued ? "lays the mine" : "holds no mine or finds no way");
  }
}

// The first item WHO carries (the hands too) that passes the test.
Item* CarriedItem(ZMonster* a, const std::function<bool(Item*)>& test) {
  if (!a->Inventory) return nullptr;
  return a->Inventory->FindItem([&](Item* i, ZMonster*) { return test(i); });
}

// dev_link WHO: the charge in WHO's hands bound to the detonator WHO
// carries, as dropping one on the other in the pockets binds them.
void DevLink(int argc, char** argv) {
  if (argc != 2) return ConsolePrint("Usage: dev_link WHO   (the charge in hands bound to the detonator carried)");
  for (ZMonster* a : DevActors(argv[0], argv[1])) {
    Item* charge = a->BodyInfo.GetItemInHands();
    Item* detonator = CarriedItem(a, [](Item* i) { return i->IsMineController(); });
    if (!charge || !charge->Mine() || !detonator) {
      ConsolePrintf("%s: %s holds no charge or carries no detonator.", argv[0], DevActorName(a));
      continue;
    }
    bool done = false;
    Item* target = charge;
    Item* dropped = detonator;
    LinkMineController(a, target, dropped, done, false);
    ConsolePrintf("%s: %s's charge %s.", argv[0], DevActorName(a),
                  done ? "is bound to the detonator" : "takes no detonator (not a remote charge)");
  }
}

// dev_hold WHO NAME: an item WHO carries goes into the hands (what was held to a pocket).
void DevHold(int argc, char** argv) {
  if (argc != 3) return ConsolePrint("Usage: dev_hold WHO NAME   (an item carried, by name, into the hands)");
  const std::string name = argv[2];
  for (ZMonster* a : DevActors(argv[0], argv[1])) {
    Item* old = a->BodyInfo.GetItemInHands();
    Item* item = CarriedItem(a, [&](Item* i) { return i != old && i->This && i->This->Name == name; });
    if (!item) {
      ConsolePrintf("%s: %s carries no %s.", argv[0], DevActorName(a), name.c_str());
      continue;
    }
    a->BodyInfo.RemoveItem(item);
    if (!PutInHands(a, item)) {
      // Nothing is lost: back where room is, else to the feet.
      if (!a->BodyInfo.TakeInHands(item, false, 0, false)) DropItemAt(a, item, a->m_Position, true);
      ConsolePrintf("%s: %s cannot take it.", argv[0], DevActorName(a));
      continue;
    }
    ConsolePrintf("%s: %s holds %s.", argv[0], DevActorName(a), name.c_str());
  }
}

// dev_disarm WHO X Y Z|here: the nearest placed mine (within 3) disarmed.
void DevDisarm(int argc, char** argv) {
  Vec3 p;
  int next = 0;
  if (argc < 3 || !DevPoint(argc, argv, 2, p, next) || next != argc)
    return ConsolePrint("Usage: dev_disarm WHO X Y Z|here");
  WorldObject* mine = NearestIn(LevelLists().mines, p, 3.0f);
  if (!mine) return ConsolePrintf("%s: no mine lies there.", argv[0]);
  for (ZMonster* a : DevActors(argv[0], argv[1]))
    ConsolePrintf("%s: %s %s.", argv[0], DevActorName(a),
                  a->m_Queue.QueueDisarm(mine) ? "disarms it" : "finds no way there");
}

// dev_wlight|dev_laser|dev_nv WHO 0|1: the weapon light, the laser, the goggles.
void DevGearSwitch(int argc, char** argv) {
  const std::string cmd = argv[0];
  if (argc != 3 || (std::string(argv[2]) != "0" && std::string(argv[2]) != "1"))
    return ConsolePrintf("Usage: %s WHO 0|1", argv[0]);
  const bool on = argv[2][0] == '1';
  for (ZMonster* a : DevActors(argv[0], argv[1])) {
    if (cmd == "dev_nv") {
      a->m_Perception.NightVision = on ? 1 : 0;
      ConsolePrintf("%s: %s's night vision %s.", argv[0], DevActorName(a), on ? "on" : "off");
      continue;
    }
    Item* w = a->BodyInfo.GetItemInHands();
    if (!w || !w->Weapon()) {
      ConsolePrintf("%s: %s holds no weapon.", argv[0], DevActorName(a));
      continue;
    }
    if (cmd == "dev_wlight") {
      w->SetLightOn(on);
    } else {
      w->SetLaserOn(on);
    }
    ConsolePrintf("%s: %s's %s %s.", argv[0], DevActorName(a), cmd == "dev_wlight" ? "light" : "laser",
                  on ? "on" : "off");
  }
}

// dev_frame WHO [OPPONENT]: the camera frames WHO (seen from the opponent's side).
void DevFrame(int argc, char** argv) {
  if (argc < 2 || argc > 3) return ConsolePrint("Usage: dev_frame WHO [OPPONENT]");
  std::vector<ZMonster*> who = DevActors(argv[0], argv[1]);
  if (who.empty()) return;
  ZMonster* opponent = nullptr;
  if (argc == 3) {
    std::vector<ZMonster*> o = DevActors(argv[0], argv[2]);
    if (o.empty()) return;
    opponent = o.front();
  }
  if (opponent) {
    who.front()->m_Perception.FrameFromOpponent(opponent);
  } else {
    who.front()->m_Perception.FrameWithCamera();
  }
  ConsolePrintf("%s: the camera flies to %s.", argv[0], DevActorName(who.front()));
}

// dev_dynlights: the dynamic lights in use and the weapon lights among them.
void DevDynLights(int, char** argv) {
  ConsolePrintf("%s: %d dynamic lights, %d weapon lights.", argv[0],
                gLightManager ? int(gLightManager->DynamicLights().size()) : 0, WeaponLightCount());
}

}  // namespace

void RegisterItemActionDevCommands(Console& console) {
  console.RegisterCommand(DevGive, "dev_give", true);
  console.RegisterCommand(DevLob, "dev_lob", true);
  console.RegisterCommand(DevLaunch, "dev_launch", true);
  console.RegisterCommand(DevPut, "dev_put", true);
  console.RegisterCommand(DevReload, "dev_reload", true);
  console.RegisterCommand(DevArc, "dev_arc", true);
  console.RegisterCommand(DevPickup, "dev_pickup", true);
  console.RegisterCommand(DevTreat, "dev_treat", true);
  console.RegisterCommand(DevApproach, "dev_approach", true);
  console.RegisterCommand(DevMine, "dev_mine", true);
  console.RegisterCommand(DevDisarm, "dev_disarm", true);
  console.RegisterCommand(DevLink, "dev_link", true);
  console.RegisterCommand(DevHold, "dev_hold", true);
  console.RegisterCommand(DevCursor, "dev_cursor", true);
  console.RegisterCommand(DevGearSwitch, "dev_wlight", true);
  console.RegisterCommand(DevGearSwitch, "dev_laser", true);
  console.RegisterCommand(DevGearSwitch, "dev_nv", true);
  console.RegisterCommand(DevFrame, "dev_frame", true);
  console.RegisterCommand(DevDynLights, "dev_dynlights", true);
}
