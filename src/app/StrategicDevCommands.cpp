/*
 * Gives developers console commands to inspect and drive the strategic map: its sides, squads,
 * orders, travel, encounters and save block. The handlers share no state of their own and work
 * directly on the live world, squad list and map screen, so their effects last after the command
 * ends. Most check their words first, act through the strategic classes and then print the
 * resulting state, which may differ from what was asked. Those that act on a player's squad fall
 * back on the chosen one, or the first if none is chosen.
 */
#include "app/StrategicDevCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Monster/actors/ZMonster.h"
#include "app/DevArgs.h"
#include "console/Console.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "save/SaveName.h"
#include "strategic/CharacterList.h"
#include "strategic/StratMapScreen.h"
#include "strategic/StratSquad.h"
#include "strategic/StrategicSave.h"
#include "strategic/StrategicWorld.h"
#include "strategic/ai/AIManager.h"
#include "strategic/ai/Patrols.h"
#include "strategic/ai/QuestOrders.h"
#include "strategic/ai/SquadLinks.h"

namespace {

// Indexed by a player squad's state in DevStrat, so the order must follow the state values 0, 1
// and 2.
const char* const kStateNames[] = {"in a sector", "leaving", "travelling"};

// The chosen squad, else the first.
StratSquad* ChosenOrFirstSquad() {
  // A chosen id that no longer finds a squad falls through to the first one. The result is null
  // only when the player has no squads, which callers must check.
  if (StratSquad* s = FindSquadById(ChosenSquadId())) return s;
  return StratSquads().empty() ? nullptr : StratSquads().front().get();
}

// Prints the world in a fixed order: the summary line, each computer or player side with its
// sectors, orders and squads, then the squads linked to the level, then the player's own squads.
// It only reads, so it can be run at any moment.
void DevStrat(int argc, char** argv) {
  const StrategicWorld* w = TheStrategicWorld();
  if (!w) return ConsolePrintf("%s: no strategic world.", argv[0]);
  // One side only: by its quest side (1001, 1005, 1007) or its slot.
  int only = -1;
  // The number's size decides its meaning: 2 is looked up as a slot, 1007 as a quest side, and 50
  // fits neither range and is refused. The whole word must be a number, so "2x" is refused too.
  if (argc == 2) {
    char* end = nullptr;
    const long n = std::strtol(argv[1], &end, 10);
    const AISide* side = end && *end == 0 && n >= 0 && n < kSideSlots ? SideInSlot(int(n))
                         : end && *end == 0 && n > 1000 && n < 1100   ? GetSideByCode(int(n))
                                                                      : nullptr;
    if (!side) return ConsolePrintf("%s: no side \"%s\" (a quest side such as 1007, or a slot 0..3)", argv[0], argv[1]);
    // The filter keeps the side's own ID, whichever way it was named, because the links and squads
    // below are compared by that ID.
    only = side->ID;
  } else if (argc > 2) {
    return ConsolePrintf("Usage: %s [SIDE]", argv[0]);
  }
  const auto& squads = StratSquads();
  const StrategicSettings& set = TheStrategicSettings();
  // The shortest gap between encounters is half the setting: a TIME_RND_FIGHT of 8 prints as 4 to
  // 8 game hours.
  ConsolePrintf("%zu squads; map time %s at rate %.2f; encounters every %g to %g game hours, speed x %g.",
                squads.size(), TheStratMapState().timeButtonState == 0 ? "runs" : "stopped",
                double(TheStratMapState().timeFlowingRate), double(set.TIME_RND_FIGHT * 0.5f),
                double(set.TIME_RND_FIGHT), double(set.MOVING_COEF));
  for (int slot = 0; slot < kSideSlots; ++slot) {
    const AISide* side = SideInSlot(slot);
    if (!side || (only >= 0 && side->ID != only)) continue;
    const SectorInfo* centre = w->Sector(side->ProductionCenterID);
    const SectorInfo* base = w->Sector(side->BaseID);
    ConsolePrintf("side %d \"%s\" (%s): money %ld, recruits at %s, falls back to %s, %zu standing orders.", side->ID,
                  side->Name.c_str(), side->HintStr.c_str(), std::lround(side->Money),
                  centre ? centre->Name.c_str() : "-", base ? base->Name.c_str() : "-", side->orders.size());
    std::string held;
    // Builds a comma list; the separator is added only once the string has something in it.
    for (int i = 0; i < kSectorSlots; ++i)
      if (side->OwnsSector(i)) held += (held.empty() ? "" : ", ") + w->Sector(i)->Name;
    ConsolePrintf("  holds %s", held.empty() ? "no sector" : held.c_str());
    // An order aims at either a squad or a sector. A squad target prints its code, a sector target
    // its name, and a target sector that cannot be found prints "?".
    for (const auto& o : side->orders) {
      const SectorInfo* at = o->TargetSector();
      ConsolePrintf("  order %s %s%s: %d assigned%s", o->GetName(), o->TargetsSquad() ? "squad " : "",
                    o->TargetsSquad() ? std::to_string(o->targetCode).c_str() : (at ? at->Name.c_str() : "?"),
                    o->assigned, o->finished ? ", finished" : "");
    }
    for (const auto& q : side->squads) {
      if (q->shadow) continue;
      static const char* const kAiStates[] = {"resting", "in combat", "normal"};
      const SectorInfo* in = w->Sector(q->sector);
      // The nested choice must yield a std::string in every branch, hence the explicit
      // conversions. A squad with no order says so instead of following a null pointer.
      const std::string order = q->order ? std::string(q->order->GetName()) + " " +
                                               (q->order->TargetsSquad()   ? std::to_string(q->order->targetCode)
                                                : q->order->TargetSector() ? q->order->TargetSector()->Name
                                                                           : std::string("?"))
                                         : std::string("no order");
      // A state outside 0 to 2 prints "?" rather than indexing past the names. A squad on open
      // ground has no sector, so the "in" part is left out.
      ConsolePrintf("  squad %d: %s, %s, strength %d of %d, morale %.1f, at %.1f %.1f (%s)%s%s", q->Code(),
                    q->state >= 0 && q->state <= 2 ? kAiStates[q->state] : "?", order.c_str(), q->strength,
                    q->maxStrength, double(q->morale), double(q->pos.x), double(q->pos.y),
                    GridName(q->pos.x, q->pos.y).c_str(), in ? " in " : "", in ? in->Name.c_str() : "");
    }
  }
  // The code is the side times 1000 plus the squad: squad 5 of side 2 prints as 2005.
  for (const auto& l : SquadLinks())
    if (only < 0 || l->SideID == only)
      ConsolePrintf("link: squad %d in the level, %zu actors%s.", l->SideID * 1000 + l->SquadID, l->members.size(),
                    l->CombatMode ? ", fighting" : "");
  for (const auto& s : squads) {
    // Both -1, meaning no filter, and 0 get past this test; a computer side's number ends the
    // listing here.
    if (only > 0) break;  // the player's squads are side 0's
    const SectorInfo* in = w->Sector(s->sector);
    std::string members;
    for (const CharacterEntry* e : s->members) {
      if (!members.empty()) members += ", ";
      // An entry may have no actor, or an actor no name; it still appears, as "?", so the list
      // keeps the squad's true size.
      members += e->actor && e->actor->Name ? e->actor->Name : "?";
    }
    ConsolePrintf("squad %d%s: %s%s%s, at %.1f %.1f (%s), %zu way points, PathLen %.2f%s%s; %s", s->ID,
                  s->Selected ? " (selected)" : "", kStateNames[s->state], in ? " " : "", in ? in->Name.c_str() : "",
                  double(s->Pos.x), double(s->Pos.y), GridName(s->Pos.x, s->Pos.y).c_str(), s->wayPoints.size(),
                  double(s->PathLen), s->car ? ", car " : "", s->car ? s->car->Name.c_str() : "", members.c_str());
  }
}

// dev_aisquad QSIDE FROM TO STRENGTH: as a script's squad with an order, a
// squad of the quest side's strategic side at FROM on a patrol of TO.
void DevAiSquad(int argc, char** argv) {
  // The count includes the command's own name, so five means exactly four arguments.
  if (argc != 5)
    return ConsolePrint("Usage: dev_aisquad QSIDE FROM TO STRENGTH   (e.g. dev_aisquad 1007 RaiderCamp Crossing 7)");
  char* end = nullptr;
  const long side = std::strtol(argv[1], &end, 10);
  // A character left after the digits means the word was not a number; without this test "7x"
  // would be taken as 7.
  if (!end || *end) return ConsolePrintf("%s: \"%s\" is no quest side.", argv[0], argv[1]);
  const long strength = std::strtol(argv[4], &end, 10);
  if (!end || *end) return ConsolePrintf("%s: \"%s\" is no strength.", argv[0], argv[4]);
  // Sector names and the strength's range are not checked here: a negative result stands for any
  // of those failures, and the message below names all the conditions together.
  const int id = ::CreateSquadWithOrder(int(side), argv[2], argv[3], int(strength), "dev_aisquad");
  if (id < 0)
    return ConsolePrintf("%s: no squad (a side, both sectors and a strength of 1 to 100 are needed).", argv[0]);
  // The side is looked up again only for its name and ID, and this relies on the creation having
  // succeeded with the same code.
  const AISide* s = GetSideByCode(int(side));
  // The returned id counts within its side, so the side's thousands are added to print the full
  // code: id 4 of side 3 is 3004.
  ConsolePrintf("%s: squad %d of \"%s\" leaves %s for %s with %ld.", argv[0], s->ID * 1000 + id, s->Name.c_str(),
                argv[2], argv[3], strength);
}

// dev_patrol QSIDE STRENGTH: a squad of the quest side's strategic side
// made in the loaded sector comes into the level by its nearest exit.
void DevPatrol(int argc, char** argv) {
  if (argc != 3) return ConsolePrint("Usage: dev_patrol QSIDE STRENGTH   (e.g. dev_patrol 1007 6)");
  char* end = nullptr;
  const long code = std::strtol(argv[1], &end, 10);
  AISide* side = end && !*end ? GetSideByCode(int(code)) : nullptr;
  // Side 0 is the player's and is refused even though its quest side resolves.
  if (!side || side->ID == 0) return ConsolePrintf("%s: \"%s\" is no computer side's quest side.", argv[0], argv[1]);
  const long strength = std::strtol(argv[2], &end, 10);
  // The strength is bounded before the squad is made, since a squad added to the side would remain
  // there after a refusal.
  if (!end || *end || strength < 1 || strength > kMaxPatrolMercs)
    return ConsolePrintf("%s: a strength of 1 to %d is needed.", argv[0], kMaxPatrolMercs);
  SectorInfo* here = CurrentSectorInfo();
  if (!here) return ConsolePrintf("%s: the level is no sector's.", argv[0]);
  // The squad is placed at the loaded sector's own map position, so it starts where the player is
  // and has no journey to make.
  AISquad* q = side->AddSquad(here->x, here->z, int(strength));
  if (!q) return ConsolePrintf("%s: \"%s\" has no free squad number.", argv[0], side->Name.c_str());
  // Set before the entry, so the squad already belongs to the loaded sector when it comes into the
  // level.
  q->sector = here->index;
  q->EnterPlayerSector(true, false, true);
  // Looked up only after the entry, to report how many actors really arrived. With no link the
  // count is 0, which shows that nobody came in.
  const SquadLink* link = FindSquadLink(q->SideId(), q->ID);
  ConsolePrintf("%s: squad %d of \"%s\" came into %s with %zu.", argv[0], q->Code(), side->Name.c_str(),
                here->Name.c_str(), link ? link->members.size() : std::size_t(0));
}

// dev_travel [SQUAD] SECTOR|x z: the squad's route there; on the map the
// time runs.
void DevTravel(int argc, char** argv) {
  StrategicWorld* w = TheStrategicWorld();
  if (!w) return ConsolePrintf("%s: no strategic world.", argv[0]);
  int at = 1;
  StratSquad* squad = nullptr;
  if (argc >= 3) {
    char* end = nullptr;
    const long id = std::strtol(argv[1], &end, 10);
    if (end && *end == '\0') {
      squad = FindSquadById(int(id));
      if (!squad) return ConsolePrintf("%s: no squad %ld.", argv[0], id);
      at = 2;
    }
  }
  // Still null when no squad was named, which is when the chosen or first one is used.
  if (!squad) squad = ChosenOrFirstSquad();
  if (!squad) return ConsolePrintf("%s: the player has no squad (dev_squad makes one).", argv[0]);
  float x = 0, z = 0;
  // One word left is a sector's name, and its position becomes the goal; two must both be finite
  // numbers. Any other count gives the usage line.
  if (argc - at == 1) {
    const SectorInfo* s = w->FindSectorByName(argv[at]);
    if (!s) return ConsolePrintf("%s: no sector %s.", argv[0], argv[at]);
    x = s->x, z = s->z;
  } else if (argc - at != 2 || !DevFiniteNumber(argv[at], x) || !DevFiniteNumber(argv[at + 1], z)) {
    return ConsolePrint("Usage: dev_travel [SQUAD] SECTOR|x z");
  }
  // The edges themselves are on the map: 0 and kWorldSize are both accepted.
  if (x < 0 || x > kWorldSize || z < 0 || z > kWorldSize)
    return ConsolePrintf("%s: %g %g lies off the map.", argv[0], double(x), double(z));
  // The point is added to the squad's route, and the line printed below shows the count and path
  // length that result.
  squad->AddFlaggedWayPoint(x, z);
  // The call returns a reference, so this assignment changes the chosen squad, and later commands
  // that name none will use this one.
  ChosenSquadId() = squad->ID;
  ConsolePrintf("%s: squad %d goes to %.1f %.1f, %zu way points, PathLen %.2f.", argv[0], squad->ID, double(x),
                double(z), squad->wayPoints.size(), double(squad->PathLen));
  // The play button is pressed only when it exists and is showing; with the map closed the route
  // is set but the clock is left alone.
  if (StratMapScreen* map = StratMapScreen::instance; map && map->m_Play && !map->m_Play->IsHidden()) map->ClickPlay();
}

void DevLeave(int, char** argv) {
  if (CurrentSector() < 0) return ConsolePrintf("%s: the level is no sector's.", argv[0]);
  // Counted beforehand because leaving may change the squad list; the two figures together show
  // the effect.
  const std::size_t before = StratSquads().size();
  LeaveSectorByExits();
  ConsolePrintf("%s: %zu squads (%zu before).", argv[0], StratSquads().size(), before);
}

void DevCar(int argc, char** argv) {
  if (argc != 2) return ConsolePrint("Usage: dev_car NAME");
  StratSquad* squad = ChosenOrFirstSquad();
  if (!squad) return ConsolePrintf("%s: the player has no squad.", argv[0]);
  // The name is resolved by the squad, and null means no such car. The figures printed come from
  // the car created, not from the words typed.
  SquadCar* car = squad->CreateCar(argv[1]);
  if (!car) return ConsolePrintf("%s: no car %s.", argv[0], argv[1]);
  ConsolePrintf("%s: squad %d drives a %s (speed %g, limit %g, trunk %d).", argv[0], squad->ID, car->Name.c_str(),
                double(car->MaxSpeed), double(car->PassabilityLimit), car->InventorySize);
}

void DevEncounter(int argc, char** argv) {
  StratSquad* squad = ChosenOrFirstSquad();
  if (!squad) return ConsolePrintf("%s: the player has no squad.", argv[0]);
  // Stays -1 when no sector is named, and the encounter call below then also gets 1 instead of 0
  // as its second argument.
  int sector = -1;
  if (argc == 2) {
    const StrategicWorld* w = TheStrategicWorld();
    const SectorInfo* s = w ? w->FindSectorByName(argv[1]) : nullptr;
    if (!s) return ConsolePrintf("%s: no sector %s.", argv[0], argv[1]);
    sector = s->index;
  }
  // The route is dropped first, so the squad does not enter the encounter with its old way points.
  squad->ClearWayPoints(true);
  // The sector printed is the one returned, since with -1 the command itself does not know which
  // was picked.
  const int entered = squad->StartEncounter(sector, sector < 0 ? 1 : 0);
  ConsolePrintf("%s: squad %d enters sector %d.", argv[0], squad->ID, entered);
}

// dev_stratsave NAME / dev_stratload NAME: the strategic map's save block
// alone, in "Saves\NAME.strat" (until the saves carry it).
std::string StratBlockPath(const char* command, const char* name) {
  // An empty result means the name was refused and the reason already printed, so callers return
  // without a message. Checking the name comes first because it becomes part of a file path.
  std::string why;
  if (!IsValidSaveName(name, &why)) {
    ConsolePrintf("%s: \"%s\" is not a save name (%s).", command, name, why.c_str());
    return "";
  }
  return std::string("Saves\\") + name + ".strat";
}

void DevStratSave(int argc, char** argv) {
  if (argc != 2) return ConsolePrint("Usage: dev_stratsave NAME");
  const std::string path = StratBlockPath(argv[0], argv[1]);
  if (path.empty()) return;
  TextWriter w(path, true);
  SaveStrategicMap(w);
  // Success is judged at Close, after the whole block has been handed over, so a failed write is
  // reported instead of the squad count.
  if (!w.Close()) return ConsolePrintf("%s: %s could not be written.", argv[0], path.c_str());
  ConsolePrintf("%s: %zu squads written to %s.", argv[0], StratSquads().size(), path.c_str());
}

void DevStratLoad(int argc, char** argv) {
  if (argc != 2) return ConsolePrint("Usage: dev_stratload NAME");
  const std::string path = StratBlockPath(argv[0], argv[1]);
  if (path.empty()) return;
  TextReader r;
  if (!r.Open(path, true)) return ConsolePrintf("%s: %s cannot be read.", argv[0], path.c_str());
  // Opening and loading fail separately, so a missing file and a damaged one give different
  // messages.
  if (!LoadStrategicMap(r)) return ConsolePrintf("%s: %s is damaged; nothing changed.", argv[0], path.c_str());
  ConsolePrintf("%s: %zu squads read from %s.", argv[0], StratSquads().size(), path.c_str());
}

// dev_sectorview: what the sector view drew last, sign by sign: the open
// map's, else the loading bar's background (the sector being left or
// entered).
void DevSectorView(int, char** argv) {
  const StratMapScreen* view = StratMapScreen::instance;
  const char* which = "the map";
  // The open map is used only while its view mode is 2; otherwise its marks are passed over for
  // the loading view's.
  if (!view || TheStratMapState().viewMode != 2) {
    view = StrategicLoadingBackground();
    which = "the loading view";
  }
  if (!view) return ConsolePrintf("%s: no sector view was drawn yet.", argv[0]);
  ConsolePrintf("%s: %s drew %zu marks.", argv[0], which, view->m_SectorMarks.size());
  std::vector<std::string> signs;
  // Collects each sign once, in order of first appearance, so the report follows the drawing order
  // rather than the alphabet.
  for (const auto& m : view->m_SectorMarks)
    if (std::find(signs.begin(), signs.end(), m.sign) == signs.end()) signs.push_back(m.sign);
  for (const std::string& sign : signs) {
    std::string names;
    int count = 0;
    for (const auto& m : view->m_SectorMarks)
      if (m.sign == sign) {
        ++count;
        // Unnamed marks are counted but not listed: three marks of a sign with two names print as
        // 3 followed by those two.
        if (!m.name.empty()) names += (names.empty() ? "" : ", ") + m.name;
      }
    ConsolePrintf("  %d %s%s%s", count, sign.c_str(), names.empty() ? "" : ": ", names.c_str());
  }
}

}  // namespace

// The handlers print argv[0] in most messages, so a command renamed here is reported under its new
// name, but the usage texts that spell the name out must be changed by hand.
void RegisterStrategicDevCommands(Console& console) {
  console.RegisterCommand(DevSectorView, "dev_sectorview", true);
  console.RegisterCommand(DevStrat, "dev_strat", true);
  console.RegisterCommand(DevAiSquad, "dev_aisquad", true);
  console.RegisterCommand(DevPatrol, "dev_patrol", true);
  console.RegisterCommand(DevTravel, "dev_travel", true);
  console.RegisterCommand(DevLeave, "dev_leave", true);
  console.RegisterCommand(DevCar, "dev_car", true);
  console.RegisterCommand(DevEncounter, "dev_encounter", true);
  console.RegisterCommand(DevStratSave, "dev_stratsave", true);
  console.RegisterCommand(DevStratLoad, "dev_stratload", true);
}
