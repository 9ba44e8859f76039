// The strategic world: the campaign's map of up to 100 sectors (each with a
// tactical level of its own), the towns that group them, two 512 x 512 byte
// terrain maps laid over the 1000 x 1000 world (how easy the going is, how
// far one sees), the route graph squads plan their journeys over, and each
// sector's exit zones, guard places and attack and defend places.
//
// Built once at start-up from "WorldINI\World.ini" (the terrain picture and
// the route graph it names, then the towns and sectors) and
// "WorldINI\AttackDefendPlaces.ini"; towns and sectors are read again
// whenever the world is reset (before a new game and before a save is
// loaded). Main thread only.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/MathTypes.h"

class NavGraph;
class SectorZone;
class TextReader;
class TextWriter;
class ZMonster;
struct NavMark;
struct Picture;

inline constexpr const char* kWorldFilePath = "WorldINI\\World.ini";
inline constexpr const char* kAttackDefendPlacesPath = "WorldINI\\AttackDefendPlaces.ini";

inline constexpr int kSectorSlots = 100;
inline constexpr int kTownSectorSlots = 30;
inline constexpr int kMapCells = 512;
inline constexpr int kMaxRouteVertices = 500;
inline constexpr float kWorldSize = 1000.0f;
// The world file gives positions in map-picture units: 615 to the world's
// 1000, sectors shifted by 15.
inline constexpr float kMapPictureUnits = 615.0f;
inline constexpr float kSectorOffset = 15.0f;
// A sector's marker on the map as drawn (pixels), which FindSectorAt(-1)
// compares with world units as they stand.
inline constexpr float kSectorMarkerWidth = 24.0f, kSectorMarkerHeight = 24.0f;
// A pass cost below zero: the leg crosses impassable ground.
inline constexpr float kImpassableLeg = -1000.0f;

// The text of a guard slot that names no guard (Windows-1251 in the
// original files, UTF-8 here).
extern const char* const kNoGuardText;

// A place computer squads attack or defend.
struct StratPlace {
  Vec3 centre{0, 0, 0};
  float radius = 0;
};

// A task of a sector's list (types 6 to 8) or a character's travel order.
struct SectorTask {
  int type = 0;
  int data = 0;
};
// "Task" type data, one line each, in list order (sectors' tasks and the
// characters' travel orders in saves).
void WriteTasks(TextWriter& w, const std::vector<SectorTask>& tasks);
// "Task" entries until another key; at most `limit` are kept.
void ReadTasks(TextReader& r, std::vector<SectorTask>& tasks, int limit = 4096);

struct GuardPlace {
  static constexpr int kSlots = 7;  // quest sides 1001..1007
  static constexpr int kTextMax = 127;
  Vec3 position{0, 0, 0}, target{0, 0, 0};
  std::array<std::string, kSlots> actorFiles;
  GuardPlace();
  // The guard of that quest side (an actor read from the slot's definition
  // file, on the side of that index, at the place, facing the target), or
  // null when the slot names none.
  ZMonster* CreateGuard(int questSide, int sideIndex) const;
};

// A sector nobody owns.
inline constexpr int kNoSectorOwner = -1;

class SectorInfo {
 public:
  int index = 0;
  std::string Name, RealName, Desc, Pack;
  float x = 0, z = 0;           // world units
  bool mapPositionSet = false;  // a script moved it
  int Income = 0, SquadProductionRate = 0;
  float DefenceFactor = 0;
  bool CanBeAttacked = false;
  // The id (slot) of the side that owns the sector: 0 the player's, 1..3
  // the computer sides', kNoSectorOwner nobody's.
  int OwnerSideId = kNoSectorOwner;
  bool Visible = false, InitiallyHidden = false, ForceHidden = false, Visited = false, Leavable = true,
       RandomLocation = false;
  int OldCoord[2] = {0, 0};
  // Newest first, as the files push them.
  std::vector<StratPlace> attackPlaces, defendPlaces;
  std::vector<GuardPlace> guardPlaces;
  std::vector<SectorTask> tasks;
  int seenPresence[4] = {};

  // The exit zones, the last "ExitPoint" read first (kept in the world
  // scene's store by sector index, which draws them on the level).
  std::vector<std::unique_ptr<SectorZone>>& ExitZones() const;

  // The keys after the sector's "Name" (see the world file); false when the
  // block is damaged (what was read stays, the reader is past it).
  bool Load(TextReader& r, bool showOnMap);
  void Save(TextWriter& w) const;
  // A random attack place (kind 2) or defend place (other kinds); null when none.
  const StratPlace* PickPlace(int kind) const;
  bool CanLeave();
  void UpdateLeavable();
  void AddTask(int type, int data) { tasks.push_back({type, data}); }
};

class TownInfo {
 public:
  std::string Name, RealName, Desc;
  float x = 0, z = 0;
  bool Visible = false;
  std::array<int, kTownSectorSlots> sectors;  // sector indices, -1 free
  float SideRelations[4] = {-1000.0f, -1000.0f, -1000.0f, -1000.0f};
  float PlayerReputation = 0;
  int Population = -1;
  TownInfo() { sectors.fill(-1); }
  bool HoldsSector(int index) const;
};

// A point of a squad's route; flagged when the player set it.
struct WayPoint {
  float x = 0, z = 0;
  bool flagged = false;
};

class StrategicWorld {
 public:
  StrategicWorld();
  ~StrategicWorld();
  StrategicWorld(const StrategicWorld&) = delete;
  StrategicWorld& operator=(const StrategicWorld&) = delete;

  // "PointMapBMP" and "PathWeightsGraph" of the world file: the terrain maps
  // and the route graph. Once at start-up.
  bool LoadPathGraph(std::string_view worldFile = kWorldFilePath);
  // Towns and sectors of the world file, then (outside the tutorial) the
  // attack and defend places.
  bool LoadWorldFile(std::string_view worldFile = kWorldFilePath);
  bool LoadAttackDefendPlaces(std::string_view path = kAttackDefendPlacesPath);
  // The two maps from a picture's red and green bytes (anything undecodable
  // leaves them zero, logged).
  bool LoadPointMap(std::string_view picture);
  // Reads the route graph file; a damaged one is refused whole (no graph:
  // every leg is direct), logged.
  bool LoadRouteGraph(std::string_view path);
  // The same from a reader (the tools, tests and fuzzers read memory).
  // ReadWorld skips the two keys of the maps, then reads the towns.
  bool ReadWorld(TextReader& r);
  bool ReadAttackDefendPlaces(TextReader& r);
  bool ReadRouteGraph(TextReader& r);
  // Reads a town block's keys after "Town".
  bool LoadTown(TextReader& r, bool showOnMap);
  // Frees towns and sectors (and their zones); the index counter restarts.
  void Clear();
  // Clear, and the route graph and maps too.
  void Free();

  SectorInfo* Sector(int index) const;
  SectorInfo* FindSectorByName(std::string_view name) const;
  // The first sector whose level package is a whole component of the path
  // (any case).
  SectorInfo* FindSectorByPath(std::string_view path) const;
  // "Media.pack\" + the sector's package; empty for no sector.
  std::string GetSectorPackPath(int index) const;
  TownInfo* TownOfSector(int index) const;
  // The first town of that Name (exact), or null.
  TownInfo* FindTownByName(std::string_view name) const;
  // Towns, the one read last first.
  const std::vector<std::unique_ptr<TownInfo>>& Towns() const { return towns_; }
  int SectorCount() const;

  // The terrain cost of a straight leg (pass cost kImpassableLeg across
  // impassable ground; both 0 for a point off the map).
  void LineCost(float x0, float z0, float x1, float z1, float& passCost, float& visCost) const;
  // The route between two points, without the end points; empty when the
  // goal cannot be reached or the direct leg is best.
  std::vector<WayPoint> FindMapRoute(float visWeight, float x0, float z0, float x1, float z1);
  // The cell of a coordinate (0..511) and the bytes of a point.
  static int CellOf(float v);
  std::uint8_t PassabilityAt(float x, float z) const;
  std::uint8_t VisibilityAt(float x, float z) const;
  // The two maps from a decoded picture: red and green bytes, pixel (x, y)
  // to cell column x, row y; false (maps zero) for one over 512 x 512.
  bool SetPointMap(const Picture& picture);

  int VertexCount() const { return vertexCount_; }
  Point2 VertexPosition(int i) const;
  float PassWeight(int i, int j) const { return passWeights_[std::size_t(i) * kMaxRouteVertices + std::size_t(j)]; }
  float VisWeight(int i, int j) const { return visWeights_[std::size_t(i) * kMaxRouteVertices + std::size_t(j)]; }

  // The first Visible sector holding the point: within radius of its
  // position, or, for a negative radius, inside its map marker.
  SectorInfo* FindSectorAt(float x, float z, float radius) const;

  // What the last LoadWorldFile / LoadPathGraph warned about (the tools show it).
  std::vector<std::string> warnings;

 private:
  SectorInfo* AddSector();
  void ReadTownSectors(TextReader& r, TownInfo& town, bool showOnMap);
  // The graph over the vertices present, with the weights read.
  void BuildRouteGraph(const std::vector<Point2>& positions, const std::vector<bool>& present);
  std::array<std::unique_ptr<SectorInfo>, kSectorSlots> sectors_;
  std::vector<std::unique_ptr<TownInfo>> towns_;
  int nextIndex_ = 0;
  bool damaged_ = false;  // a sector block of the last read was damaged
  std::vector<std::uint8_t> pass_, vis_;
  int vertexCount_ = 0;
  std::vector<float> passWeights_, visWeights_;
  std::vector<std::unique_ptr<NavMark>> marks_;
  std::unique_ptr<NavGraph> graph_;
  // The graph's own legs (vertex i's from legStart_[i] to legStart_[i + 1])
  // with both costs, searched by FindMapRoute with a heap; their blended
  // costs for the last route weight; the search's scratch.
  std::vector<int> legStart_, legTo_;
  std::vector<float> legPass_, legVis_, legBlended_;
  float blendedFor_ = -1.0f;
  std::vector<bool> present_;
  std::vector<float> searchCost_, legToGoal_;
  std::vector<int> searchFrom_;
};

// The one world (null before start-up and after shutdown).
StrategicWorld* TheStrategicWorld();
// Start-up: the world with its maps, graph, towns and sectors.
void CreateStrategicWorld();
void FreeStrategicWorld();
// Before a new or loaded game: towns and sectors read again.
void ResetStrategicWorld();
bool HasStrategicWorld();

// Map-picture units and world units.
inline float SectorMapToWorld(float v) { return v * kWorldSize / kMapPictureUnits + kSectorOffset; }
inline float SectorWorldToMap(float v) { return (v - kSectorOffset) / kWorldSize * kMapPictureUnits; }
inline float TownMapToWorld(float v) { return v * kWorldSize / kMapPictureUnits; }

// The sector of the level the player is in (-1 none).
int CurrentSector();
SectorInfo* CurrentSectorInfo();
// The exit zone of a sector whose centre is nearest to p among the safe (or
// the unsafe) ones; among all when none is of that kind; null for none.
// (The zone holding a point: FindSectorZone of world/SectorZones.h.)
SectorZone* FindNearestZone(const Vec3& p, int sector, bool safeOnly);
