/*
 * Moves the player's squads over the campaign map, tires and rests their members, and takes them
 * and their cars into and out of sectors. StrategicTick drives the journey: a squad's Tick
 * refreshes its figures, walks it toward Dest and may end in StartEncounter, which finds or draws
 * a sector and hands over to EnterSector. The way back runs through StartLeaving and LeaveSector,
 * at once or after the members have walked out of the level. The squad list, the slot flags and
 * the chosen ID are shared state; a squad's ID is its slot and also tags its car's object in the
 * level.
 */
#include "strategic/StratSquad.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Monster/actors/ActorDefs.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "audio/MusicManager.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "game/GameModes.h"
#include "items/Item.h"
#include "quest/QuestEvents.h"
#include "quest/QuestRelations.h"
#include "quest/QuestSides.h"
#include "quest/QuestState.h"
#include "rules/GameComplexity.h"
#include "strategic/CharacterList.h"
#include "strategic/StratMapScreen.h"
#include "strategic/StrategicHooks.h"
#include "strategic/ai/AIManager.h"
#include "strategic/ai/Patrols.h"
#include "ui/MessageBox.h"
#include "ui/ScreenManager.h"
#include "world/SceneObject.h"
#include "world/SectorZones.h"

namespace {

// Owns the squads. Raw StratSquad pointers handed out below stay good while the list grows, since
// only the unique_ptrs move, but die when their squad is erased.
std::vector<std::unique_ptr<StratSquad>> g_squads;
// Indexed by squad ID: TakeSlot sets a flag, the squad's destructor clears it, so a freed ID goes
// to the next squad made.
bool g_squadSlotUsed[kSquadSlots] = {};
int g_chosenSquad = -1;
StrategicSettings g_settings;

int AskWithMessageBox(const std::string& text, int buttons) { return MessageBoxWindow::Show(text.c_str(), buttons); }
// Never null: SetStratQuestion puts the message box back when it is given null, so AskStrategic
// calls it unchecked.
StratQuestion g_ask = &AskWithMessageBox;

constexpr float kSpeedDivisor = 3000.0f;
// The floor under the terrain's factor in TerrainVelocity: bad ground slows a squad but does not
// by itself bring it to a stop.
constexpr float kMinTerrainFactor = 20.0f;
constexpr float kSimulationStep = 0.01f;
// Ends the simulation in SetWayPoints on a journey too slow to finish; without it the loop could
// run on and hang the game.
constexpr int kSimulationStepLimit = 1000000;
constexpr float kApproachDistance = 100.0f;
constexpr float kExitPointScale = 0.11f;
constexpr int kLeaveActionKind = 32;
constexpr float kLeaveActionSeconds = 7.0f;

const char* ActorName(const ZMonster* a) { return a && a->Name ? a->Name : ""; }
bool IsFemale(ZMonster* a) { return a && a->GetSex() != 0; }

bool MapScreenOpen() { return ScreenManager::OpenScreen() == ScreenId::StrategicMap; }

// The lowest free ID, or -1 when all slots are taken. It reserves nothing; TakeSlot has to follow.
int LowestFreeSquadSlot() {
  for (int i = 0; i < kSquadSlots; ++i)
    if (!g_squadSlotUsed[i]) return i;
  return -1;
}

float Distance(Point2 a, Point2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

void PostMusic(int event) {
  if (gMusicManager) gMusicManager->PostEvent(event);
}

// The preferred kind of entry zone: safe ones while the war is on.
bool PreferSafeZones() { return TheQuestFlags().WarStarted != 0; }

}  // namespace

// The ten battle locations' Names as the world file holds them, in
// Windows-1251: Canyon, Forest-steppe, Desert, Oasis, Ravines, River bed,
// Hills, Forest, Highroad, Crossroads.
const char* const kBattleLocationNames[10] = {"\xCA\xE0\xED\xFC\xEE\xED",
                                              "\xCB\xE5\xF1\xEE\xF1\xF2\xE5\xEF\xFC",
                                              "\xCF\xF3\xF1\xF2\xFB\xED\xFF",
                                              "\xCE\xE0\xE7\xE8\xF1",
                                              "\xCE\xE2\xF0\xE0\xE3\xE8",
                                              "\xD0\xF3\xF1\xEB\xEE \xF0\xE5\xEA\xE8",
                                              "\xD5\xEE\xEB\xEC\xFB",
                                              "\xCB\xE5\xF1",
                                              "\xC1\xEE\xEB\xFC\xF8\xE0\xFF \xE4\xEE\xF0\xEE\xE3\xE0",
                                              "\xCF\xE5\xF0\xE5\xEA\xF0\xE5\xF1\xF2\xEE\xEA"};

// ---- settings ----

bool StrategicSettings::Read(TextReader& r) {
  // The side names stand as constants before the two keys; the reader only
  // needs the keys.
  if (!r.FindKeyword("TIME_RND_FIGHT", true)) return false;
  const float fight = r.ReadFloat();
  if (!r.IsKeyword("MOVING_COEF", true)) return false;
  const float coef = r.ReadFloat();
  // Both values are checked before either is stored, so a damaged file leaves the settings as they
  // were.
  if (r.Failed() || !std::isfinite(fight) || !std::isfinite(coef) || fight < 0 || coef < 0) return false;
  TIME_RND_FIGHT = fight;
  MOVING_COEF = coef;
  return true;
}

StrategicSettings& TheStrategicSettings() { return g_settings; }

bool LoadStrategicSettings(const char* path) {
  TextReader r(path, true);
  // Read into a local first: g_settings changes only after the whole read has succeeded.
  StrategicSettings read;
  if (r.Failed() || !read.Read(r)) {
    LogMessage(5, "%s: no world settings read (TIME_RND_FIGHT, MOVING_COEF); defaults kept", path);
    return false;
  }
  g_settings = read;
  return true;
}

// ---- questions ----

void SetStratQuestion(StratQuestion ask) { g_ask = ask ? ask : &AskWithMessageBox; }
int AskStrategic(const std::string& text, int buttons) { return g_ask(text, buttons); }

// ---- cars ----

SquadCar::SquadCar(const std::string& name) : Name(name) { LoadDefinition(name); }

// The car owns what lies in its trunk; an item that is to outlive it has to be taken out with
// RemoveItem first.
SquadCar::~SquadCar() {
  for (Item* i : trunk) delete i;
}

bool SquadCar::LoadDefinition(const std::string& name) {
  TextReader r("INI\\Cars.ini", true);
  if (r.Failed()) {
    LogMessage(5, "INI\\Cars.ini could not be read: car \"%s\" keeps no figures", name.c_str());
    return false;
  }
  if (!ReadDefinition(r, name)) {
    LogMessage(5, "INI\\Cars.ini defines no car \"%s\": it keeps no figures", name.c_str());
    return false;
  }
  return true;
}

// Looks for the CAR block with this exact name, stepping token by token over the blocks of other
// cars, until END or the end of the text. False means not found or damaged, and the car's fields
// are then untouched.
bool SquadCar::ReadDefinition(TextReader& r, const std::string& name) {
  while (!r.AtEnd() && !r.Failed()) {
    if (r.IsKeyword("END", true)) return false;
    if (!r.IsKeyword("CAR", true)) {
      r.SkipToken();
      continue;
    }
    if (r.ReadQuoted() != name) continue;
    // The key words are consumed in this fixed order and their results are not looked at; a
    // damaged block is caught by the one check after the last read.
    r.IsKeyword("ObjFile", true);
    std::string obj = r.ReadQuoted();
    float v[5];
    const char* keys[5] = {"MaxSpeed", "Camouflage", "Allertness", "Stamina", "PassabilityLimit"};
    for (int k = 0; k < 5; ++k) {
      r.IsKeyword(keys[k], true);
      v[k] = r.ReadFloat();
    }
    r.IsKeyword("InventorySize", true);
    const int size = r.ReadInt();
    if (r.Failed() || !IsSafeDataName(obj.c_str(), "car object") || size < 0 || size > 1000 ||
        !std::all_of(v, v + 5, [](float f) { return std::isfinite(f) && f >= 0 && f <= 1e6f; })) {
      LogMessage(5, "Car \"%s\": a damaged block of INI\\Cars.ini is refused", name.c_str());
      return false;
    }
    // Stored only now that the whole block has passed, so a car never holds half a definition.
    ObjFile = obj;
    MaxSpeed = v[0], Camouflage = v[1], Allertness = v[2], Stamina = v[3], PassabilityLimit = v[4];
    InventorySize = size;
    return true;
  }
  return false;
}

bool SquadCar::PutItem(Item* item) {
  if (!item || int(trunk.size()) >= InventorySize) return false;
  // The newest item goes to the front, which is also the order ListItems gives.
  trunk.insert(trunk.begin(), item);
  return true;
}

std::vector<Item*> SquadCar::ListItems() const { return trunk; }

// Takes the item off the list without deleting it: from here on it belongs to the caller. False
// when it was not in the trunk.
bool SquadCar::RemoveItem(Item* item) {
  auto it = std::find(trunk.begin(), trunk.end(), item);
  if (it == trunk.end()) return false;
  trunk.erase(it);
  return true;
}

// ---- squads ----

StratSquad::StratSquad(float x, float z, bool takeSlot) : Pos{x, z}, Dest{x, z}, LongDest{x, z}, cameFrom{x, z} {
  // The countdown is drawn when the squad first travels: a squad made in a
  // level draws nothing from the program's generator there.
  if (takeSlot) {
    // With all slots taken the ID is -1 and TakeSlot does nothing; SplitAtExit tests for that to
    // refuse the squad.
    ID = LowestFreeSquadSlot();
    TakeSlot();
  }
  RecalcStats();
}

void StratSquad::TakeSlot() {
  // slotTaken_ records that this very squad holds the slot. The destructor frees the slot only
  // then, so a squad made without one cannot free another's.
  if (ID < 0 || ID >= kSquadSlots || slotTaken_) return;
  g_squadSlotUsed[ID] = true;
  slotTaken_ = true;
}

StratSquad::~StratSquad() {
  // The shadow stays on its side's list until the side's clean-up.
  ReleasePlayerShadow(aiCode);
  if (slotTaken_) {
    g_squadSlotUsed[ID] = false;
    if (g_chosenSquad == ID) g_chosenSquad = -1;
  }
}

// IDs 0..11 map to local strings 102..113, with the English name as the fallback text.
std::string StratSquad::Name() const {
  const char* fallbacks[kSquadSlots] = {"Alpha", "Bravo", "Charlie", "Delta",  "Echo", "Foxtrot",
                                        "Golf",  "Hotel", "India",   "Juliet", "Kilo", "Lima"};
  if (ID < 0 || ID >= kSquadSlots) return "Squad";
  return GetLocalString(102 + ID, fallbacks[ID]);
}

// Null and members already present are ignored. The order matters: PlaceCar puts the car at the
// front member's entry zone.
void StratSquad::AddMember(CharacterEntry* entry, bool atTail) {
  if (!entry || HasMember(entry)) return;
  if (atTail)
    members.push_back(entry);
  else
    members.insert(members.begin(), entry);
}

void StratSquad::RemoveMember(CharacterEntry* entry) { std::erase(members, entry); }

bool StratSquad::HasMember(const CharacterEntry* entry) const {
  return std::find(members.begin(), members.end(), entry) != members.end();
}

// Works out the figures from the members, or from the car when there is one, and then applies the
// pace modifiers. It starts from the raw skills each time, so repeated calls do not pile the
// modifiers up. Call it after a change of members, car or pace.
void StratSquad::RecalcStats() {
  float a = 10000, b = 10000, c = 10000;
  bool anyAwake = false;
  for (CharacterEntry* e : members) {
    ZMonster* m = e->actor;
    if (!m) continue;
    // The squad is as good as its weakest member in each skill, and the minima may come from
    // different people.
    a = std::min(a, float(m->SkillInfo.Get(skStamina)));
    b = std::min(b, float(m->SkillInfo.Get(skDexterity)));
    c = std::min(c, float(m->SkillInfo.Get(skCamouflage)));
    anyAwake |= !m->IsAsleep();
  }
  // One member awake is enough to keep watch for the squad: 50, against 5 when all sleep and 0 for
  // a squad without members.
  const float alertness = members.empty() ? 0.0f : anyAwake ? 50.0f : 5.0f;
  if (car) {
    CurSpeed = car->MaxSpeed, CurCam = car->Camouflage, CurStamina = car->Stamina, CurAllertness = car->Allertness;
  } else {
    // With a lowest stamina of 40 and a lowest dexterity of 60 the speed is 0.75 * 40 + 0.25 * 60
    // = 45.
    CurSpeed = 0.75f * a + 0.25f * b;
    CurCam = 0.75f * c + 0.25f * b;
    CurStamina = a;
    CurAllertness = alertness;
  }
  CurSpeed *= SpeedMod + 1;
  CurCam *= CamMod + 1;
  CurStamina *= StaminaMod + 1;
  // A squad that rests or has nowhere to go loses the watchfulness penalty of a fast pace. The
  // field itself is cleared, so the penalty returns only when SetPace sets it again.
  if ((sleepPressed || wayPoints.empty()) && AllertnessMod < 0) AllertnessMod = 0;
  CurAllertness = (AllertnessMod + 1) * CurAllertness * 0.33333334f;
}

// The harder the ground, the more each member's sleep drain grows: passability 230 adds 50 * dt,
// passability 100 adds 180 * dt. Without a world the passability counts as 0.
void StratSquad::TerrainFatigue(float dt) {
  const StrategicWorld* w = TheStrategicWorld();
  const float pass = w ? float(w->PassabilityAt(Pos.x, Pos.y)) : 0.0f;
  for (CharacterEntry* e : members)
    if (e->actor) e->actor->m_Vitals.ResourceDecreaseDuringSleep += (280.0f - pass) * dt;
}

// The member with the most stamina (PH) drives; on a tie the earlier one in the list does. With no
// actor among the members the driver becomes null.
void StratSquad::ChooseDriver() {
  if (!car) return;
  ZMonster* best = nullptr;
  for (CharacterEntry* e : members)
    if (e->actor && (!best || e->actor->BodyInfo.PH > best->BodyInfo.PH)) best = e->actor;
  car->driver = best;
}

// Spends or restores each member's stamina for one step, and sends the squad to sleep or wakes it
// at the limits. The limits are tested as crossings between the old and the new value, so a
// question comes once and not on every tick.
void StratSquad::UpdateStamina(float dt) {
  if (car) {
    bool driverIn = false;
    for (CharacterEntry* e : members) driverIn |= e->actor && e->actor == car->driver;
    // The driver may have left the squad since the last tick; the pointer is only compared with
    // the members' actors here, not followed.
    if (!driverIn) ChooseDriver();
  }
  bool sleptBefore = false;
  // Taken before anyone is changed and compared with the state after the loop, to notice the tick
  // in which the last sleeper wakes.
  for (CharacterEntry* e : members) sleptBefore |= e->actor && e->actor->IsAsleep();
  const bool moving = !IsHalted() && !wayPoints.empty();
  const bool allRest = ComplexityFlags[6] != 0;
  bool askedTired = false;
  for (CharacterEntry* e : members) {
    ZMonster* m = e->actor;
    if (!m) continue;
    BodyInfo& body = m->BodyInfo;
    const bool isDriver = car && car->driver == m;
    // On foot whoever is awake pays for the march; in a car only the driver does, and the
    // passengers rest. ComplexityFlags[6] turns the spending off altogether.
    const bool spends = !allRest && moving && (car ? isDriver : !m->IsAsleep());
    if (!spends) {
      // Sleepers and people in a driven car recover ten times as fast as those who merely stand
      // still.
      const bool fast = (car && car->driver) || m->IsAsleep();
      const float gain = dt * (fast ? 24.0f : 2.4f);
      body.PH = std::min(body.InitPH, body.PH + gain);
      // Rest on the road gives back the cap too; it never pulls it down, so
      // what a level's fight spent stays the level's business.
      if (body.MaxPH < body.InitPH) body.MaxPH = std::min(body.InitPH, body.MaxPH + gain);
    } else {
      const float third = body.InitPH * 0.33333334f;
      // With skill 60 and a neutral pace the cost is 5 per unit of dt, with skill 30 it is 1.4 * 5
      // = 7. A StaminaMod of -1, the fastest pace, doubles that to 14.
      float cost = ((60.0f - float(m->SkillInfo.Get(skStamina))) * 0.013333334f + 1.0f) * (1.0f - StaminaMod) * 5.0f;
      // In the last third the drain falls to a tenth, so a tired member drags on for long before
      // the 5 points that force a halt.
      if (body.PH <= third) cost *= 0.1f;
      if (isDriver) cost *= 0.7f;
      const float before = body.PH;
      body.PH -= dt * cost;
      // The road tires the cap by what it spends.
      body.MaxPH = std::max(0.0f, body.MaxPH - dt * cost);
      // True only in the step that takes the member past a third of InitPH.
      if (before > third && body.PH <= third) {
        if (isDriver) {
          // A tiring driver is replaced without a question; it may be the same one again if nobody
          // has more stamina left.
          ChooseDriver();
        } else if (!askedTired) {
          // The player is asked for the first tired member only: if another is already below a
          // third, the question has been put before.
          bool otherTired = false;
          for (CharacterEntry* o : members)
            if (o != e && o->actor && o->actor->BodyInfo.PH <= o->actor->BodyInfo.InitPH * 0.33333334f)
              otherTired = true;
          if (!otherTired) {
            askedTired = true;
            if (AskStrategic(FormatLocal(504, "%s is tired. Rest?", ActorName(m)), mbYes | mbNo) == mbYes) GoToSleep();
          }
        }
      }
      // No choice here: at 5 points the squad is told and put to sleep.
      if (before > 5.0f && body.PH <= 5.0f) {
        AskStrategic(FormatLocal(IsFemale(m) ? 966 : 965, "%s cannot go on.", ActorName(m)), mbOk);
        GoToSleep();
      }
    }
    // A sleeper wakes by himself at full stamina; the worn cap is then restored in full too.
    if (m->IsAsleep() && body.PH >= body.InitPH) {
      body.PH = body.InitPH;
      body.MaxPH = body.InitPH;
      body.IsSleepingNow = false;
    }
  }
  bool sleepsNow = false;
  for (CharacterEntry* e : members) sleepsNow |= e->actor && e->actor->IsAsleep();
  if (sleptBefore && !sleepsNow) {
    AskStrategic(GetLocalString(506, "The squad is rested."), mbOk);
    // Nobody sleeps any more, so this call has no one to wake and just clears sleepPressed.
    WakeUp();
  }
}

// The velocity toward dest in map units per unit of dt, from the ground under pos. Tick and the
// simulation in SetWayPoints both use it, which keeps the estimate in line with the real march.
Point2 StratSquad::TerrainVelocity(Point2 dest, Point2 pos) const {
  Point2 d{dest.x - pos.x, dest.y - pos.y};
  const float len = std::hypot(d.x, d.y);
  // Already there: a zero vector instead of a division by zero. Written as a negation so that NaN
  // ends up here too.
  if (!(len > 0)) return {0, 0};
  d = {d.x / len, d.y / len};
  const StrategicWorld* w = TheStrategicWorld();
  float f = w ? float(w->PassabilityAt(pos.x, pos.y)) : 0.0f;
  // A car loses its grip between twice its limit and the limit. With a limit of 100, ground of 200
  // or more counts in full, 150 counts as 100 and 90 as 0; the floor below then still leaves a
  // crawl.
  if (car) {
    const float limit = car->PassabilityLimit;
    if (f < limit)
      f = 0;
    else if (f < 2 * limit)
      f = 2 * f - 2 * limit;
  }
  // With CurSpeed 50, ground of 240 and MOVING_COEF 1 this gives 50 * 240 / 3000 = 4 map units per
  // unit of dt.
  const float speed = CurSpeed * std::max(f, kMinTerrainFactor) / kSpeedDivisor * g_settings.MOVING_COEF;
  return {d.x * speed, d.y * speed};
}

// Empties the route and stops the squad where it stands. With all false it returns the player's
// flagged points in order, for a new plan; the points found between them are dropped.
std::vector<WayPoint> StratSquad::ClearWayPoints(bool all) {
  std::vector<WayPoint> kept;
  if (!all)
    for (const WayPoint& p : wayPoints)
      if (p.flagged) kept.push_back(p);
  wayPoints.clear();
  // Dest has to follow Pos, since Tick walks toward Dest even when the way point list is empty.
  Dest = LongDest = Pos;
  PathLen = 0;
  return kept;
}

// Builds the whole route from Pos through the flagged points and estimates its length. The
// argument must not be the squad's own wayPoints, because that list is emptied before the argument
// is read.
void StratSquad::SetWayPoints(const std::vector<WayPoint>& flagged) {
  ClearWayPoints(true);
  StrategicWorld* world = TheStrategicWorld();
  // Pace -50 gives 100 / 100.01, just under 1, and pace +50 gives 0. A car ignores the pace and
  // takes its weight from its limit.
  float weight = (50.0f - MovingType) / 100.01f;
  if (car) weight = car->PassabilityLimit >= 100 ? 0.2f : 0.0f;
  Point2 prev = Pos;
  for (const WayPoint& p : flagged) {
    if (world)
      for (const WayPoint& r : world->FindMapRoute(weight, prev.x, prev.y, p.x, p.z)) wayPoints.push_back(r);
    wayPoints.push_back(p);
    prev = {p.x, p.z};
  }
  // The journey simulated as the tick walks it.
  Point2 pos = Pos;
  long steps = 0;
  bool stuck = false;
  for (const WayPoint& p : wayPoints) {
    const Point2 target{p.x, p.z};
    // A leg counts as walked within 1 unit of its target. The next leg starts from the point
    // reached, not from the target.
    while (Distance(pos, target) > 1.0f) {
      const Point2 v = TerrainVelocity(target, pos);
      const float step = std::hypot(v.x, v.y) * kSimulationStep;
      // No movement, a speed that is not a number, or too many steps: the length then stays
      // unknown.
      if (!(step > 0) || ++steps > kSimulationStepLimit) {
        stuck = true;
        break;
      }
      if (Distance(pos, target) < step) {
        pos = target;
        break;
      }
      pos = {pos.x + v.x * kSimulationStep, pos.y + v.y * kSimulationStep};
    }
    if (stuck) break;
  }
  // 300 steps make 3 units of time, scaled by kPathLenScale; Tick counts it down on the same
  // scale. -1 marks a journey the simulation could not finish.
  PathLen = stuck ? -1.0f : float(steps) * kSimulationStep * kPathLenScale;
  if (!wayPoints.empty() && wayPoints.back().flagged) LongDest = {wayPoints.back().x, wayPoints.back().z};
  // Dest is the next point on the way, LongDest the last flagged one.
  Dest = wayPoints.empty() ? Pos : Point2{wayPoints.front().x, wayPoints.front().z};
}

// The new flag goes behind the existing ones, and every leg is planned again from where the squad
// stands now.
void StratSquad::AddFlaggedWayPoint(float x, float z) {
  std::vector<WayPoint> flagged = ClearWayPoints(false);
  flagged.push_back({x, z, true});
  SetWayPoints(flagged);
}

void StratSquad::ReplanRoute() { SetWayPoints(ClearWayPoints(false)); }

void StratSquad::SetPace(float sliderValue) {
  if (!std::isfinite(sliderValue)) return;
  // The slider's 50 is the neutral pace. At 100 the value is 50, which gives speed +25%,
  // camouflage -75% and watchfulness -50%; at 0 the speed drops by 40%. The route stays as planned
  // until ReplanRoute is called.
  const float a = std::clamp(sliderValue, 0.0f, 100.0f) - 50.0f;
  MovingType = a;
  // Faster means seen more, tired sooner and less watchful; slower the other way.
  if (a > 0) {
    SpeedMod = 0.005f * a, CamMod = -0.015f * a, StaminaMod = -0.02f * a, AllertnessMod = -0.01f * a;
  } else {
    SpeedMod = 0.008f * a, CamMod = -0.01f * a, StaminaMod = 0.005f * a, AllertnessMod = -0.02f * a;
  }
  RecalcStats();
}

int StratSquad::GoToSector() {
  const StrategicWorld* w = TheStrategicWorld();
  const SectorInfo* under = w ? w->FindSectorAt(Pos.x, Pos.y, -1) : nullptr;
  // Off any sector -1 is passed, which makes StartEncounter draw a battle location at the squad's
  // spot.
  return StartEncounter(under ? under->index : -1, 0);
}

void StratSquad::SetSector(int index) {
  // Marked as just left as well, so that Tick does not ask at once whether to enter the sector the
  // squad stands on.
  sector = JustLeavedSectorID = index;
  const StrategicWorld* w = TheStrategicWorld();
  if (const SectorInfo* s = w ? w->Sector(index) : nullptr) Pos = Dest = LongDest = cameFrom = {s->x, s->z};
}

// Begins the way out. In the level the player is in, the members are sent walking and Tick
// completes the departure once they are gone; anywhere else the squad leaves at once. Squads not
// in a sector are ignored.
void StratSquad::StartLeaving() {
  if (state != ssInSector) return;
  state = ssLeaving;
  if (IsPlayerInCurrentSector(sector)) {
    for (CharacterEntry* e : members) {
      // Reset before the walk is queued, since Tick takes a true flag as the sign that this member
      // is out.
      e->leftLevel = false;
      if (!e->actor) continue;
      e->actor->m_Queue.ClearActions(true);
      e->actor->m_Queue.QueueLeaveSector(kLeaveActionSeconds);
    }
    return;
  }
  LeaveSector();
}

// Completes the departure, and only from ssLeaving: a caller that wants to skip the walk has to
// set that state first, as StartEncounter does.
void StratSquad::LeaveSector() {
  if (state != ssLeaving) return;
  const int left = sector;
  // Asked while this squad still counts as being in the sector; once its sector is -1 the answer
  // could differ.
  const bool playerThere = IsPlayerInCurrentSector(left);
  for (CharacterEntry* e : members) e->LeaveSector(true);
  if (car && playerThere)
    if (SceneObject* o = FindCarObject()) {
      car->Health = o->health;
      DestroySceneObject(o);
    }
  state = ssTravelling;
  JustLeavedSectorID = left;
  const StrategicWorld* w = TheStrategicWorld();
  const SectorInfo* s = w ? w->Sector(left) : nullptr;
  RaiseQuestEvent(("Sector " + (s ? s->Name : std::string()) + " unloaded").c_str());
  sector = -1;
  // With this squad's sector cleared, the test now tells whether another squad is still there; the
  // level is given up only when the last one goes.
  if (playerThere && !IsSquadInSector(left)) {
    // The fight there is over for the squads the player attacked.
    for (int slot = 1; slot < kSideSlots; ++slot)
      if (AISide* side = SideInSlot(slot))
        for (const auto& q : side->squads)
          if (q->sector == left && q->state == sqCombat && q->AttackedByPlayer) q->state = sqNormal;
    StrategicNeighbours().PostLeaveSector();
    PostMusic(meAllLeaveSector);
  }
  if (AISquad* shadow = FindAISquad(aiCode); shadow && shadow->shadow) shadow->state = sqNormal;
}

// A point 100 units from the level's middle on the side the squad comes from. The map's z runs
// against the level's: a squad 3 east and 4 up in z gives (60, 0, -80). Exactly on the sector
// there is no direction, and the middle is returned.
Vec3 ApproachPoint(const SectorInfo& s, Point2 squad) {
  const float dx = squad.x - s.x, dz = squad.y - s.z;
  const float len = std::hypot(dx, dz);
  if (!(len > 0)) return {0, 0, 0};
  return Vec3{dx, 0, -dz} * (kApproachDistance / len);
}

// The way back from level to map, with the same flip of z: a zone centred at x 100, z -200 lies 11
// units to the right of the sector's point and 22 up in z.
Point2 ExitMapPoint(const SectorInfo& s, const SectorZone& zone) {
  const Vec3 c = zone.Centre();
  return {s.x + c.x * kExitPointScale, s.z - c.z * kExitPointScale};
}

// Puts the squad and its members into a sector, at the given place or else at the zone nearest to
// the side they came from. If the player is in that level, the HUD opens and patrols and car are
// brought in; otherwise the entry is only posted. Without force, the sector just left is refused.
void StratSquad::EnterSector(int index, const StratPlace* place, int approach, bool force) {
  if (!force && index == JustLeavedSectorID) return;
  StrategicWorld* w = TheStrategicWorld();
  SectorInfo* s = w ? w->Sector(index) : nullptr;
  if (!s) {
    LogMessage(5, "Squad %d: no sector %d to enter", ID, index);
    return;
  }
  JustLeavedSectorID = -1;
  sector = index;
  state = ssInSector;
  s->Visited = true;
  // A squad that walked onto the sector's own map point comes from the side
  // of its last step.
  const Point2 from = Distance(Pos, Point2{s->x, s->z}) > 0 ? Pos : cameFrom;
  SectorZone* zone = place ? nullptr : FindNearestZone(ApproachPoint(*s, from), index, PreferSafeZones());
  for (CharacterEntry* e : members) {
    if (place) {
      // Each member gets a zone of his own, held by his entry; it has to be set before SetSector
      // is given EntryZone.
      e->SetOwnedEntryZone(CreateSectorZone(SectorArea{place->centre, place->radius}));
      e->SetSector(index, e->EntryZone());
    } else {
      e->SetSector(index, zone);
    }
  }
  if (IsPlayerInSector(index)) {
    ScreenManager::Open(ScreenId::MainHud);
    BringInPatrols(false, approach == 1);
    RecomputeRelations();
    if (gMusicManager) {
      gMusicManager->enemiesSeen = true;
      gMusicManager->PostEvent(meEnterSector);
    }
    // Comes after the members have their zones, as the car is put at the front member's.
    PlaceCar();
    return;
  }
  StrategicNeighbours().PostEnterSector(index, approach == 1);
}

// Picks one of the ten columns by the weights of the matching terrain. For passability 30,
// visibility 30 and a draw of 0.6 the first row adds up to 0.25, 0.5 and then 0.75 at column 7,
// which is the answer.
int BattleLocationColumn(int passability, int visibility, float draw) {
  static const float rows[6][10] = {
      {0, 0.25f, 0, 0, 0, 0, 0.25f, 0.25f, 0.25f, 0},   {0, 0, 0.32f, 0.32f, 0, 0, 0, 0, 0.18f, 0.18f},
      {0, 0, 0.18f, 0.18f, 0, 0, 0, 0, 0.32f, 0.32f},   {0.25f, 0.25f, 0, 0, 0.25f, 0.25f, 0, 0, 0, 0},
      {0, 0.2f, 0.1f, 0.1f, 0.2f, 0.2f, 0, 0, 0, 0.2f}, {0, 0.13f, 0.24f, 0.24f, 0.13f, 0.13f, 0, 0, 0, 0.13f},
  };
  static const int terrain[6][2] = {{30, 30}, {220, 225}, {190, 230}, {120, 100}, {120, 180}, {140, 180}};
  static const float even[10] = {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f};
  // Ground that is not within 5 of a listed pair in both values gives all ten locations the same
  // chance.
  const float* row = even;
  for (int i = 0; i < 6; ++i)
    if (std::abs(passability - terrain[i][0]) <= 5 && std::abs(visibility - terrain[i][1]) <= 5) {
      row = rows[i];
      break;
    }
  float sum = 0;
  for (int c = 0; c < 10; ++c) {
    sum += row[c];
    // The strict comparison keeps a draw of 0 from choosing a leading column of weight 0.
    if (sum > draw) return c;
  }
  // A draw at the top of a row that sums just under 1.
  for (int c = 9; c >= 0; --c)
    if (row[c] > 0) return c;
  return 0;
}

namespace {

bool g_noLocationLogged = false;

float DrawEncounterCountdown() { return (RandomFloat() + 1.0f) * g_settings.TIME_RND_FIGHT * 0.5f; }

// Without battle locations there are no encounters (said once a run).
bool HasBattleLocation(const StrategicWorld& w) {
  for (const char* name : kBattleLocationNames)
    if (w.FindSectorByName(name)) return true;
  if (!g_noLocationLogged) LogMessage(5, "The world defines no battle location: squads meet no encounters");
  g_noLocationLogged = true;
  return false;
}

// The battle location of a terrain: drawn among the locations the world
// defines (the weights of missing ones dropped), in use ones drawn again.
SectorInfo* DrawBattleLocation(StrategicWorld& w, int pass, int vis) {
  SectorInfo* present[10] = {};
  int count = 0;
  for (int c = 0; c < 10; ++c) count += (present[c] = w.FindSectorByName(kBattleLocationNames[c])) != nullptr;
  if (count == 0) {
    LogMessage(5, "No battle location in the world file: no encounter");
    return nullptr;
  }
  SectorInfo* chosen = nullptr;
  // Looks for a location not in use, that is, not Visible. After 100 attempts the last one drawn
  // is taken even if it is in use.
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Redrawn until it falls on a location the world has.
    int column = -1;
    // A terrain's weights may all lie on locations the world lacks, so the tries are limited and
    // the first present one is taken instead. As at least one exists, the column is valid
    // afterwards.
    for (int tries = 0; tries < 1000 && column < 0; ++tries) {
      const int c = BattleLocationColumn(pass, vis, RandomFloat());
      if (present[c]) column = c;
    }
    if (column < 0)
      for (int c = 0; c < 10 && column < 0; ++c)
        if (present[c]) column = c;
    chosen = present[column];
    chosen->RandomLocation = true;
    if (!chosen->Visible) break;
  }
  return chosen;
}

}  // namespace

// Takes the squad into the given sector, or into a battle location set up under it when the index
// names none. Returns the sector's index, or -1 without a world or a location.
int StratSquad::StartEncounter(int sectorIndex, int approach) {
  if (state == ssInSector && sectorIndex != sector) {
    // The walk out is skipped: LeaveSector acts only in this state, and the squad must be out of
    // its old sector before it enters another.
    state = ssLeaving;
    LeaveSector();
  }
  if (MapScreenOpen()) StopMapTime();
  StrategicNeighbours().RemoveLeaveCommands();
  StrategicWorld* w = TheStrategicWorld();
  if (!w) return -1;
  SectorInfo* s = w->Sector(sectorIndex);
  if (!s) {
    s = DrawBattleLocation(*w, w->PassabilityAt(Pos.x, Pos.y), w->VisibilityAt(Pos.x, Pos.y));
    if (!s) return -1;
    // The drawn location is moved to where the squad stands, after its type was chosen from the
    // ground there.
    s->x = Pos.x, s->z = Pos.y;
    // This flag makes Tick ask before the squad leaves the location, and hide it again once the
    // squad is off its marker.
    s->InitiallyHidden = true;
    s->Visible = true;
  }
  // Every squad of every side standing on the sector's marker is in it.
  for (int slot = 0; slot < kSideSlots; ++slot)
    if (AISide* side = SideInSlot(slot))
      for (const auto& q : side->squads)
        if (!q->destroyed && w->FindSectorAt(q->pos.x, q->pos.y, -1) == s) q->sector = s->index;
  const StratPlace* place = approach ? s->PickPlace(approach) : nullptr;
  // Forced, because the sector may be the one just left, which EnterSector would otherwise refuse.
  EnterSector(s->index, place, approach, true);
  // Set after EnterSector, which clears it; otherwise the map would ask to enter again while the
  // squad still stands on the marker.
  JustLeavedSectorID = s->index;
  return s->index;
}

// Puts to sleep those below full stamina and drops their queued actions; the rested stay awake.
// When nobody needs rest, sleepPressed goes false and the player is told.
void StratSquad::GoToSleep() {
  bool fell = false;
  for (CharacterEntry* e : members) {
    ZMonster* m = e->actor;
    if (!m || m->BodyInfo.PH >= m->BodyInfo.InitPH) continue;
    m->BodyInfo.IsSleepingNow = true;
    m->m_Queue.ClearActions(true);
    fell = true;
  }
  sleepPressed = fell;
  if (!fell) AskStrategic(GetLocalString(512, "Nobody in the squad needs rest."), mbOk);
}

void StratSquad::WakeUp() {
  ZMonster* still = nullptr;
  for (CharacterEntry* e : members) {
    ZMonster* m = e->actor;
    if (!m || !m->IsAsleep()) continue;
    // On the map the members have no model: the body alone says whether
    // one may wake (alive, stamina enough).
    if (m->BodyInfo.HP <= 0 || !m->BodyInfo.IsRested())
      still = m;
    else
      m->BodyInfo.IsSleepingNow = false;
  }
  if (still) AskStrategic(FormatLocal(IsFemale(still) ? 968 : 967, "%s cannot wake up.", ActorName(still)), mbOk);
  sleepPressed = still != nullptr;
}

// One step of the squad: figures, fatigue and stamina, then discovery, departure, movement, a
// chance encounter, and arrival. dt drives stamina and movement; gameHours only runs the encounter
// countdown.
void StratSquad::Tick(float dt, float gameHours) {
  // First, because the stamina step and the map change the values that the speed used further down
  // depends on.
  RecalcStats();
  TerrainFatigue(dt);
  UpdateStamina(dt);
  // Placed after the stamina step, so that a halted squad goes on resting.
  if (IsHalted()) return;
  StrategicWorld* w = TheStrategicWorld();
  if (!w) return;
  const bool mapOpen = MapScreenOpen();
  // Walking within half a marker's size of an undiscovered sector reveals it. Battle locations and
  // force-hidden sectors are left out.
  if (mapOpen)
    for (int i = 0; i < kSectorSlots; ++i) {
      SectorInfo* s = w->Sector(i);
      if (s && !s->Visible && !s->InitiallyHidden && !s->ForceHidden &&
          std::abs(Pos.x - s->x) < kSectorMarkerWidth / 2 && std::abs(Pos.y - s->z) < kSectorMarkerHeight / 2)
        s->Visible = true;
    }
  if (!wayPoints.empty() && mapOpen && state == ssInSector) {
    SectorInfo* here = w->Sector(sector);
    if (here && here->InitiallyHidden &&
        AskStrategic(FormatLocal(507, "Leave %s?", here->Name.c_str()), mbYes | mbNo) != mbYes) {
      // The player stays: the route is dropped, or the question would come back on the next tick,
      // and the squad goes back into the level.
      ClearWayPoints(true);
      EnterSector(sector, nullptr, 0, true);
      return;
    }
    StartLeaving();
  }
  if (state == ssLeaving) {
    // While anyone is still walking out, the squad does not move on the map.
    for (CharacterEntry* e : members)
      if (!e->leftLevel) return;
    LeaveSector();
  }
  if (state != ssInSector && state != ssTravelling) return;
  const Point2 v = TerrainVelocity(Dest, Pos);
  const Point2 step{v.x * dt, v.y * dt};
  // Remembers the point before this step; EnterSector takes the approach side from it when the
  // squad ends exactly on the sector's point.
  if ((step.x != 0 || step.y != 0) && Distance(Pos, Dest) > 0) cameFrom = Pos;
  // A step that would overshoot lands exactly on Dest, which is what the exact comparison with the
  // way point below relies on.
  if (Distance(Pos, Dest) < std::hypot(step.x, step.y)) {
    Pos = Dest;
  } else {
    Pos = {Pos.x + step.x, Pos.y + step.y};
    PathLen -= dt * kPathLenScale;
    if (state == ssTravelling) {
      // Drawn on the first travelling step and not in the constructor, so making a squad leaves
      // the random sequence alone.
      if (!countdownDrawn) encounterCountdown = DrawEncounterCountdown();
      countdownDrawn = true;
      encounterCountdown -= gameHours;
      if (encounterCountdown <= 0) {
        // Drawn again whether or not a fight follows, so a squad passing near a sector gets a
        // fresh wait and no attack the moment it moves away.
        encounterCountdown = DrawEncounterCountdown();
        if (!w->FindSectorAt(Pos.x, Pos.y, kEncounterSectorDistance) && HasBattleLocation(*w)) {
          AskStrategic(GetLocalString(502, "The squad was attacked!"), mbOk);
          // The route goes first; left in place, it would make the next tick on the map ask to
          // leave the battle again.
          ClearWayPoints(true);
          StartEncounter(-1, 1);
          StrategicNeighbours().PostEncounterNote();
          return;
        }
      }
    }
  }
  if (!wayPoints.empty() && Pos.x == wayPoints.front().x && Pos.y == wayPoints.front().z) {
    wayPoints.erase(wayPoints.begin());
    Dest = wayPoints.empty() ? Pos : Point2{wayPoints.front().x, wayPoints.front().z};
    if (wayPoints.empty()) {
      PathLen = 0;
      if (mapOpen) {
        StopMapTime();
        arrived = true;
      }
    }
  }
  // What follows concerns entering sectors by their markers, which is offered only on the open
  // map.
  if (!mapOpen) return;
  SectorInfo* under = w->FindSectorAt(Pos.x, Pos.y, -1);
  if (under) {
    // Asks only at the end of a route and once per stay: the sector is marked below after either
    // answer, and the mark is cleared when the squad leaves the marker.
    if (under->index != JustLeavedSectorID && wayPoints.empty()) {
      if (AskStrategic(GetLocalString(508, "Enter ") + under->Name + "?", mbYes | mbNo) == mbYes)
        StartEncounter(under->index, 0);
      JustLeavedSectorID = under->index;
    }
    return;
  }
  // Off every marker: a battle location just left disappears again and becomes free for
  // DrawBattleLocation.
  if (SectorInfo* last = w->Sector(JustLeavedSectorID); last && last->InitiallyHidden) last->Visible = false;
  JustLeavedSectorID = -1;
}

// ---- cars in the level ----

SquadCar* StratSquad::CreateCar(const std::string& name) {
  if (!IsSafeDataName(name.c_str(), "car name")) {
    LogMessage(5, "Car name \"%s\" refused", name.c_str());
    return nullptr;
  }
  SetCar(std::make_unique<SquadCar>(name));
  return car.get();
}

// The car's object is known by its ID, the base plus the squad's ID. Null when the player is not
// in the squad's sector or the squad has no slot.
SceneObject* StratSquad::FindCarObject() const {
  if (!IsPlayerInSector(sector) || ID < 0) return nullptr;
  return FindSceneObject(kCarObjectIdBase + ID);
}

std::unique_ptr<SquadCar> StratSquad::DetachCar() { return std::move(car); }

// Gives the squad another car, or none. A new car takes over the old one's trunk; with null the
// old car is destroyed and its trunk with it.
void StratSquad::SetCar(std::unique_ptr<SquadCar> newCar) {
  SceneObject* oldObject = FindCarObject();
  std::unique_ptr<SquadCar> old = DetachCar();
  car = std::move(newCar);
  if (!car) return;
  if (IsPlayerInSector(sector) && !car->ObjFile.empty()) {
    for (SceneObject* o : SceneObjects()) {
      // In a level, the new car's object is looked for among those already standing there, by its
      // file name; the squad's present car object is passed over.
      if (!o || o == oldObject || o->fileName.find(car->ObjFile) == std::string::npos) continue;
      if (oldObject) {
        // The old object gives up its mark and ID before the new one takes that ID, so two objects
        // never answer to it. The two also change places.
        oldObject->scType = 0;
        oldObject->m_Id = SceneObject::AssignNewId();
        // Both transforms are copied before either is set, or the second object would get its own
        // place back.
        const Matrix4 a = o->transform, b = oldObject->transform;
        Vec3 pa, pb;
        MatrixGetPosition(a, pa);
        MatrixGetPosition(b, pb);
        o->SetTransform(b, pb);
        oldObject->SetTransform(a, pa);
      }
      o->m_Id = kCarObjectIdBase + ID;
      o->scType = 2;
      car->placement = o->transform;
      break;
    }
  }
  // The goods move to the new car; the old one takes what the new trunk held and deletes it when
  // it goes at the end of this function.
  if (old) std::swap(old->trunk, car->trunk);
  ChooseDriver();
}

// Works out where the car stands in the level and loads its object unless it is there already. The
// place is the front member's entry zone, or else the zone nearest to him.
void StratSquad::PlaceCar() {
  if (!car || members.empty() || car->ObjFile.empty()) return;
  CharacterEntry* first = members.front();
  SectorZone* zone = first->EntryZone();
  if (!zone && IsPlayerInSector(sector) && first->actor)
    zone = FindNearestZone(first->actor->m_Position, sector, PreferSafeZones());
  if (!zone) return;
  Matrix4 m = Matrix4::Identity();
  Vec3 at = zone->Centre();
  if (zone->hasCar) {
    Matrix4 rx, ry, rz;
    MatrixRotationX(rx, zone->carRotation.x);
    MatrixRotationY(ry, zone->carRotation.y);
    MatrixRotationZ(rz, zone->carRotation.z);
    m = rx * ry * rz;
    at = zone->carPosition;
  } else {
    // Without a given car spot the heading comes from the zone's direction from the origin: a
    // centre at x 10, z 0 gives a quarter turn.
    MatrixRotationY(m, std::atan2(at.x, at.z));
  }
  // Written after the rotation, which fills the matrix; the fourth row holds the position.
  m.m[3][0] = at.x, m.m[3][1] = at.y, m.m[3][2] = at.z;
  car->placement = m;
  if (FindCarObject()) return;
  SceneObject* o = LoadWorldObject(kCarObjectIdBase + ID, car->ObjFile, m, true, true);
  if (!o) {
    LogMessage(5, "Car \"%s\": objects\\%s could not be placed", car->Name.c_str(), car->ObjFile.c_str());
    return;
  }
  o->scType = 2;
  // Brings back the damage LeaveSector stored; the damage state is updated after the health is
  // set, as it depends on it.
  o->health = car->Health;
  o->UpdateDamageState();
}

// ---- the list ----

std::vector<std::unique_ptr<StratSquad>>& StratSquads() { return g_squads; }
int& ChosenSquadId() { return g_chosenSquad; }

StratSquad* FindSquadById(int id) {
  for (auto& s : g_squads)
    if (s->ID == id) return s.get();
  return nullptr;
}

StratSquad* FindSquadOfEntry(const CharacterEntry* entry) {
  for (auto& s : g_squads)
    if (s->HasMember(entry)) return s.get();
  return nullptr;
}

// Compares GUMIDs and not pointers, so it also finds a member whose entry holds a different actor
// object with the same GUMID.
StratSquad* FindStratSquad(const ZMonster* actor) {
  if (!actor) return nullptr;
  for (auto& s : g_squads)
    for (CharacterEntry* e : s->members)
      if (e->GUMID == actor->GUMID) return s.get();
  return nullptr;
}

// The destructors run first and free their own slots; the explicit reset then leaves the list,
// choice and slots in their starting state.
void FreeStratSquads() {
  g_squads.clear();
  g_chosenSquad = -1;
  std::fill(std::begin(g_squadSlotUsed), std::end(g_squadSlotUsed), false);
}

bool IsSquadInSector(int index) {
  // A level entered before the player has any squad (a developer's entry)
  // holds the player as the tutorial's does.
  if (GameType() == GameKind::Tutorial || g_squads.empty()) return true;
  for (auto& s : g_squads)
    if (s->sector == index) return true;
  return false;
}

bool IsPlayerInCurrentSector(int index) { return IsPlayerInSector(index) && IsSquadInSector(index); }

// Starts the list afresh with one squad of all characters on the first quest side that have an
// actor. It stands in the sector of the last one found. Existing squads are destroyed; in the
// tutorial nothing is done and null returned.
StratSquad* CreateFirstSquad() {
  if (GameType() == GameKind::Tutorial) return nullptr;
  FreeStratSquads();
  auto squad = std::make_unique<StratSquad>(0.0f, 0.0f);
  int sector = -1;
  for (auto& e : GMList()) {
    if (!e->actor || e->actor->m_Identity.QuestSide != kFirstQuestSideId) continue;
    squad->AddMember(e.get(), true);
    // All of them go with the first squad, whether or not they could leave.
    e->selected = true;
    sector = e->sector;
  }
  squad->Selected = true;
  squad->SetSector(sector);
  squad->state = ssInSector;
  squad->RecalcStats();
  g_squads.push_back(std::move(squad));
  return g_squads.back().get();
}

// Puts the new actor into the member's squad, else the chosen one, else the first that has
// members. If no squad has any, the first squad is built anew from the character list instead.
void AddToSquadOf(ZMonster* member, ZMonster* newActor) {
  StratSquad* s = FindStratSquad(member);
  CharacterEntry* e = FindCharacterByActor(newActor);
  bool anyMembers = false;
  for (auto& q : g_squads) anyMembers |= !q->members.empty();
  if (!anyMembers) {
    CreateFirstSquad();
    return;
  }
  // Without the member's squad: the chosen one, else the first with members.
  if (!s) s = FindSquadById(g_chosenSquad);
  for (auto& q : g_squads)
    if (!s && !q->members.empty()) s = q.get();
  // Someone already in a squad stays there, so an entry is never in two squads through this call.
  if (e && s && !FindSquadOfEntry(e)) {
    s->AddMember(e);
    s->RecalcStats();
  }
}

void RemoveFromStratSquads(const ZMonster* actor) {
  StratSquad* s = FindStratSquad(actor);
  if (!s) return;
  std::erase_if(s->members, [&](CharacterEntry* e) { return e->GUMID == actor->GUMID; });
  s->RecalcStats();
  // The emptied squad is erased here even if it has a car, unlike in RemoveEmptySquads; pointers
  // to it are dead afterwards.
  if (s->members.empty()) std::erase_if(g_squads, [&](const auto& p) { return p.get() == s; });
}

// Compares only the entry's address and reads nothing from it.
void ForgetSquadMember(const CharacterEntry* entry) {
  StratSquad* s = FindSquadOfEntry(entry);
  if (!s) return;
  std::erase(s->members, entry);
  if (s->members.empty()) std::erase_if(g_squads, [&](const auto& p) { return p.get() == s; });
}

void RemoveEmptySquads() {
  std::erase_if(g_squads, [](const auto& s) { return s->members.empty() && !s->car; });
}

// Moves one actor out of his squad into the one standing at the map point, or into a new squad
// there. This is how members who leave by different exits become separate squads.
void SplitAtExit(ZMonster* actor, float x, float z) {
  StratSquad* from = nullptr;
  CharacterEntry* entry = nullptr;
  for (auto& s : g_squads) {
    for (CharacterEntry* e : s->members)
      if (e->actor == actor) {
        from = s.get(), entry = e;
        break;
      }
    if (from) break;
  }
  if (!from) return;
  StratSquad* at = nullptr;
  for (auto& s : g_squads)
    if (Distance(s->Pos, {x, z}) < kSquadAtPointDistance) {
      at = s.get();
      break;
    }
  // Held outside the list until it is known to have a slot; on refusal it is simply destroyed and
  // nobody has been moved.
  std::unique_ptr<StratSquad> made;
  if (!at) {
    made = std::make_unique<StratSquad>(x, z);
    if (made->ID < 0) {
      LogMessage(5, "A thirteenth squad is refused: %s stays with squad %d", ActorName(actor), from->ID);
      return;
    }
    made->sector = from->sector;
    made->MovingType = from->MovingType;
    at = made.get();
  }
  if (at == from) return;
  from->RemoveMember(entry);
  at->AddMember(entry);
  from->RecalcStats();
  at->RecalcStats();
  // The last member out takes the car along (an empty squad with a car
  // would hold the level for nobody).
  if (from->members.empty() && from->car && !at->car) {
    // The object gets the new squad's ID, or FindCarObject would no longer find the car for its
    // new owner.
    if (SceneObject* o = from->FindCarObject()) o->m_Id = kCarObjectIdBase + at->ID;
    at->car = from->DetachCar();
    at->ChooseDriver();
    at->RecalcStats();
  }
  if (made) {
    // Listed before it starts to leave, because StartLeaving asks whether a listed squad is in the
    // sector. The pointer in at stays good through the move.
    g_squads.push_back(std::move(made));
    at->StartLeaving();
  } else if (at->state == ssLeaving && IsPlayerInCurrentSector(at->sector) && actor) {
    // Joining a squad that is walking out: it walks out with them.
    entry->leftLevel = false;
    actor->m_Queue.ClearActions(true);
    actor->m_Queue.QueueLeaveSector(kLeaveActionSeconds);
  }
}

void LeaveSectorByExits() {
  const int current = CurrentSector();
  const StrategicWorld* w = TheStrategicWorld();
  const SectorInfo* s = w ? w->Sector(current) : nullptr;
  if (!s) return;
  // Collected first and split afterwards: SplitAtExit changes the member lists and the squad list
  // that this loop walks.
  std::vector<std::pair<ZMonster*, Point2>> leaving;
  for (auto& q : g_squads)
    for (CharacterEntry* e : q->members)
      if (e->actor && e->sector == current)
        if (const SectorZone* z = FindSectorZone(e->actor->m_Position, current))
          leaving.push_back({e->actor, ExitMapPoint(*s, *z)});
  for (auto& [actor, at] : leaving) SplitAtExit(actor, at.x, at.y);
  RemoveEmptySquads();
}

void StrategicTick(float gameStep) {
  if (GameType() == GameKind::Tutorial || !TheStrategicWorld()) return;
  // A step of 3600 gives 1 game hour for the encounter countdown and 0.36 units of dt for movement
  // and stamina.
  const float dt = gameStep / 10000.0f;
  const float hours = gameStep / 3600.0f;
  // The computer sides move first and see the player's squads where they
  // stood at the end of the last step.
  SyncPlayerShadows();
  if (AIManager* m = TheAIManager()) m->Tick(dt);
  // A squad's tick may end a squad's life (an encounter rebuilds nothing
  // here), so the list is walked by index.
  for (std::size_t i = 0; i < g_squads.size(); ++i) g_squads[i]->Tick(dt, hours);
  // Synced again after the squads have moved, so the shadows do not lag a step behind them.
  SyncPlayerShadows();
}
