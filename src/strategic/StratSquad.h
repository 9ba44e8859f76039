// The player's squads on the world map: members (character entries), an
// optional car, a position, the way points of its route, its pace and
// travel figures, and its state (in a sector, walking out of it, on the
// road). The strategic tick moves every squad in game time, spends and
// restores its members' stamina, reveals sectors, raises random encounters
// and asks the application to enter and leave sectors. The list of squads
// lives for the whole game and is emptied by ClearStrategicState.
// Main thread only.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/MathTypes.h"
#include "strategic/StrategicWorld.h"

class CharacterEntry;
class Item;
class SectorZone;
class TextReader;
class TextWriter;
class ZMonster;

inline constexpr int kSquadSlots = 12;
// Object ids of the squads' cars in the level: 10000 + the squad's ID.
inline constexpr int kCarObjectIdBase = 10000;
// PathLen is kept in units of travel time times this.
inline constexpr float kPathLenScale = 2.7965f;
// A squad within this distance of a point stands at it.
inline constexpr float kSquadAtPointDistance = 2.0f;
// No encounter within this distance of a visible sector.
inline constexpr float kEncounterSectorDistance = 55.0f;

enum SquadState : int { ssInSector = 0, ssLeaving = 1, ssTravelling = 2 };

// "WorldINI\AIMan.ini"'s world settings that the player's squads use.
struct StrategicSettings {
  float TIME_RND_FIGHT = 12.0f;  // game hours
  float MOVING_COEF = 1.0f;
  // The two fixed keys after the side-name constants; false (defaults
  // kept) for a damaged file.
  bool Read(TextReader& r);
};
StrategicSettings& TheStrategicSettings();
bool LoadStrategicSettings(const char* path = "WorldINI\\AIMan.ini");

// A squad's car: its type from "INI\Cars.ini", its health and its trunk.
class SquadCar {
 public:
  // A car of the type (its figures read from "INI\Cars.ini").
  explicit SquadCar(const std::string& name);
  // Without a type (the readers fill it).
  SquadCar() = default;
  ~SquadCar();
  SquadCar(const SquadCar&) = delete;
  SquadCar& operator=(const SquadCar&) = delete;

  // The type's block of "INI\Cars.ini"; false (fields kept) when the file
  // does not define it.
  bool LoadDefinition(const std::string& name);
  // The same from a reader (tools, tests and fuzzers).
  bool ReadDefinition(TextReader& r, const std::string& name);
  bool PutItem(Item* item);
  std::vector<Item*> ListItems() const;
  bool RemoveItem(Item* item);
  void Save(TextWriter& w) const;
  // The record after its "Name"; false when it is damaged.
  bool Load(TextReader& r);

  Matrix4 placement = Matrix4::Identity();
  std::string Name, ObjFile;
  float Health = 100.0f, ArmourCoeff = 1.0f;
  float MaxSpeed = 0, Camouflage = 0, Allertness = 0, Stamina = 0, PassabilityLimit = 0;
  int InventorySize = 0;
  std::vector<Item*> trunk;  // owned, newest first
  ZMonster* driver = nullptr;
};

class StratSquad {
 public:
  // At (x, z), in no sector, with the lowest free ID (-1 when all twelve are
  // taken: the caller refuses the squad); without takeSlot no ID yet (a
  // squad being read, which takes the slot of its record's ID later).
  StratSquad(float x, float z, bool takeSlot = true);
  ~StratSquad();
  StratSquad(const StratSquad&) = delete;
  StratSquad& operator=(const StratSquad&) = delete;

  void AddMember(CharacterEntry* entry, bool atTail = false);
  void RemoveMember(CharacterEntry* entry);
  bool HasMember(const CharacterEntry* entry) const;
  int MemberCount() const { return int(members.size()); }

  void RecalcStats();
  void TerrainFatigue(float dt);
  void UpdateStamina(float dt);
  Point2 TerrainVelocity(Point2 dest, Point2 pos) const;
  // One strategic step (dt in strategic time units, gameHours the clock's
  // game step in hours for the encounter countdown).
  void Tick(float dt, float gameHours);

  // Drops the route: `Dest` and `LongDest` become the position, `PathLen` 0.
  // With all false the flagged points are handed back, in order, for
  // SetWayPoints; with all true every point goes.
  std::vector<WayPoint> ClearWayPoints(bool all);
  // The flagged points (copied), with the routes between them planned.
  void SetWayPoints(const std::vector<WayPoint>& flagged);
  // A flagged way point at the end of the route (the map's click).
  void AddFlaggedWayPoint(float x, float z);
  bool HasWayPoints() const { return !wayPoints.empty(); }
  // The player's flags kept, the routes between them planned again (the
  // pace changed, a flag moved or went).
  void ReplanRoute();
  // The pace slider's value (0..100): MovingType = value - 50 and the four
  // pace modifiers; the figures recomputed.
  void SetPace(float sliderValue);
  // The to-sector button: into the visible sector under the squad, else a
  // battle location by terrain; the sector entered (-1 none).
  int GoToSector();

  void StartLeaving();
  void LeaveSector();
  // place: an attack or defend place to enter by (null: the exit zone
  // facing the squad's approach).
  void EnterSector(int index, const StratPlace* place, int approach, bool force);
  int StartEncounter(int sector, int approach);
  void GoToSleep();
  void WakeUp();
  bool IsHalted() const { return sleepPressed || goStopPressed; }
  void SetSector(int index);
  void ChooseDriver();

  SquadCar* CreateCar(const std::string& name);
  void SetCar(std::unique_ptr<SquadCar> newCar);
  std::unique_ptr<SquadCar> DetachCar();
  void PlaceCar();
  // The car's object of the loaded level (null when the player is elsewhere).
  class SceneObject* FindCarObject() const;

  void Save(TextWriter& w, bool chosen) const;
  // False for a damaged record (members are found by GUMID).
  bool Load(TextReader& r, bool& chosen);
  // Marks the slot of ID used.
  void TakeSlot();

  std::string Name() const;
  // The point of the route the squad walks to now.
  Point2 Position() const { return Pos; }

  std::unique_ptr<SquadCar> car;
  int state = ssInSector, prevState = ssInSector;
  std::vector<CharacterEntry*> members;
  float MovingType = 0;
  float CurSpeed = 0, CurCam = 0, CurStamina = 0, CurAllertness = 0;
  float SpeedMod = 0, CamMod = 0, StaminaMod = 0, AllertnessMod = 0;
  std::vector<WayPoint> wayPoints;  // the next target first
  Point2 Pos{0, 0}, Dest{0, 0}, LongDest{0, 0};
  // Where the squad stood before its last step: the side a sector is
  // entered from when the squad stands on the sector's own map point.
  Point2 cameFrom{0, 0};
  int sector = -1, JustLeavedSectorID = -1;
  bool Selected = false;
  float PathLen = 0;
  int ID = -1;
  // The code of the squad's shadow on the player's strategic side (-1 none).
  int aiCode = -1;
  float encounterCountdown = 0;  // game hours
  bool countdownDrawn = false;
  // The map screen's buttons.
  bool sleepPressed = false, goStopPressed = false;
  // The play button blinks after the last way point was reached.
  bool arrived = false;

 private:
  bool slotTaken_ = false;
};

// The list, in order.
std::vector<std::unique_ptr<StratSquad>>& StratSquads();
// The squad the player chose (-1 none).
int& ChosenSquadId();
StratSquad* FindSquadById(int id);
StratSquad* FindStratSquad(const ZMonster* actor);
StratSquad* FindSquadOfEntry(const CharacterEntry* entry);
void FreeStratSquads();
bool IsSquadInSector(int index);
bool IsPlayerInCurrentSector(int index);
// Every character of the list on the player's side in one new squad.
StratSquad* CreateFirstSquad();
// A character joins the player: into the squad of `member` (else the chosen
// squad, else the first with members); the first squad is made when no
// squad has members.
void AddToSquadOf(ZMonster* member, ZMonster* newActor);
void RemoveFromStratSquads(const ZMonster* actor);
void RemoveEmptySquads();
// An entry that leaves the list leaves its squad (an emptied squad goes).
void ForgetSquadMember(const CharacterEntry* entry);
void SplitAtExit(ZMonster* actor, float x, float z);
// The HUD's leave button: every squad member standing in an exit zone
// goes to a squad at that exit's map point.
void LeaveSectorByExits();
// The map point of a sector's exit zone: the sector's position moved
// toward the zone (level x east, z north; the map's z runs south).
Point2 ExitMapPoint(const SectorInfo& s, const SectorZone& zone);
// The approach point of a squad at (x, z) entering sector s, in level units.
Vec3 ApproachPoint(const SectorInfo& s, Point2 squad);
// The strategic step of a frame (dt: the frame's game time step).
void StrategicTick(float gameStep);

// What the squads ask the player (the modal box; tests answer it).
using StratQuestion = int (*)(const std::string& text, int buttons);
void SetStratQuestion(StratQuestion ask);
int AskStrategic(const std::string& text, int buttons);

// The battle location's column for a terrain (passability, visibility)
// and a draw in [0, 1): index into the ten location names.
int BattleLocationColumn(int passability, int visibility, float draw);
extern const char* const kBattleLocationNames[10];
