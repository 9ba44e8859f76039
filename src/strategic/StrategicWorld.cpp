/*
 * Loads and holds the one strategic world: towns, sectors with their zones and places, two terrain
 * grids and a route graph. CreateStrategicWorld reads terrain and graph first, then the world
 * file; ResetStrategicWorld replaces towns and sectors and keeps the terrain. A town refers to its
 * sectors by slot index, and the exit zones lie in a separate store under the same index, so
 * sectors and zones have to be cleared together. FindMapRoute joins LineCost, which measures
 * straight legs over the grids, with the legs that BuildRouteGraph prepared.
 */
#include "strategic/StrategicWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <queue>

#include "Monster/actors/ActorDefs.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "collision/NavGraph.h"
#include "collision/NavMark.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "game/GameModes.h"
#include "platform/fs/FileSystem.h"
#include "platform/text/Encoding.h"
#include "quest/KeyPlaces.h"
#include "quest/QuestRelations.h"
#include "quest/QuestSides.h"
#include "quest/QuestState.h"
#include "render/Picture.h"
#include "strategic/CharacterList.h"
#include "world/SectorZones.h"
#include "world/World.h"

// "Непонятненько" in Windows-1251, as the world file holds it.
const char* const kNoGuardText = "\xCD\xE5\xEF\xEE\xED\xFF\xF2\xED\xE5\xED\xFC\xEA\xEE";

namespace {

std::unique_ptr<StrategicWorld> g_world;

// Corners are expected inside the strategic map's limits; anything far
// beyond a level is damaged data.
constexpr float kZoneLimit = 150.0f, kFarthestZoneCorner = 10000.0f;
constexpr float kFarthestPlace = 1.0e6f;
constexpr int kMaxGuardPlaces = 256;
constexpr int kMaxSectorTasks = 4096;
constexpr int kMaxExitZones = 256;

// Nothing but separators and comments is left.
bool NothingLeft(TextReader& r) {
  const bool empty = r.PeekToken().empty();
  r.Rewind();
  return empty;
}

// One token that is a whole number as text (a missing or foreign token is not).
bool ReadStrictFloat(TextReader& r, float& out) {
  // strtof has to use up the whole token: "12" passes, "12x" does not. It also accepts words such
  // as "inf" and "nan", which the finite test turns away. `out` may be changed even when the
  // result is false.
  const std::string t = r.ReadToken();
  if (t.empty()) return false;
  char* end = nullptr;
  out = std::strtof(t.c_str(), &end);
  return end && *end == 0 && end != t.c_str() && std::isfinite(out);
}

// Goes through a float, so "3.0" counts as 3 while "2.5" is refused. The limit of a million stays
// well inside the range where a float holds whole numbers exactly.
bool ReadStrictInt(TextReader& r, int& out) {
  float v = 0;
  if (!ReadStrictFloat(r, v) || v != std::floor(v) || std::fabs(v) > 1.0e6f) return false;
  out = int(v);
  return true;
}

bool SaneZoneVector(const Vec3& v) {
  return Finite(v) && std::fabs(v.x) <= kFarthestZoneCorner && std::fabs(v.y) <= kFarthestZoneCorner &&
         std::fabs(v.z) <= kFarthestZoneCorner;
}

bool SanePlaceVector(const Vec3& v) {
  return Finite(v) && std::fabs(v.x) <= kFarthestPlace && std::fabs(v.y) <= kFarthestPlace &&
         std::fabs(v.z) <= kFarthestPlace;
}

// Puts the corners in order around the zone: P0 toward the lowest x and z,
// P2 toward the highest, P3 toward low z and high x, P1 the last.
void OrderZoneCorners(Vec3 (&c)[4]) {
  // A corner is picked by starting at the opposite end of the bounds and taking a given corner
  // that lies strictly further on in both directions. For a square from (0, 0) to (10, 10), P0
  // starts at (10, 10) and becomes (0, 0), P1 is (0, 10), P2 (10, 10) and P3 (10, 0). If no corner
  // qualifies, as in a zone without width, the starting point itself stays.
  float x0 = kZoneLimit, x1 = -kZoneLimit, z0 = kZoneLimit, z1 = -kZoneLimit;
  for (const Vec3& p : c) {
    x0 = std::fmin(x0, p.x), x1 = std::fmax(x1, p.x);
    z0 = std::fmin(z0, p.z), z1 = std::fmax(z1, p.z);
  }
  auto pick = [&](float x, float z, int sx, int sz) {
    Vec3 best(x, c[0].y, z);
    for (const Vec3& p : c)
      if ((p.x - best.x) * float(sx) > 0 && (p.z - best.z) * float(sz) > 0) best = p;
    return best;
  };
  const Vec3 p0 = pick(x1, z1, -1, -1), p2 = pick(x0, z0, 1, 1), p3 = pick(x0, z1, 1, -1), p1 = pick(x1, z0, -1, 1);
  c[0] = p0, c[1] = p1, c[2] = p2, c[3] = p3;
}

// The zone turned so that its first edge faces the direction.
void TurnZoneToward(Vec3 (&c)[4], const Vec3& d) {
  if ((c[2].x - c[1].x) * (c[0].z - c[1].z) - (c[2].z - c[1].z) * (c[0].x - c[1].x) > 0.01f) std::swap(c[0], c[2]);
  // If the edge between c[0] and c[1] is not square to the direction, the corners move on by one,
  // which makes the neighbouring edge the first. The tolerance of 0.01 keeps rounding from causing
  // a turn.
  if (std::fabs(Dot(c[0] - c[1], d)) > 0.01f) {
    const Vec3 first = c[0];
    c[0] = c[1], c[1] = c[2], c[2] = c[3], c[3] = first;
  }
  // The far side should lie against the direction as seen from the first edge; if it lies along
  // it, a half turn swaps the two edges. In the square from (0, 0) to (10, 10) the direction (0,
  // 0, 1) ends with the first edge at z = 10, and (0, 0, -1) with the one at z = 0.
  if (Dot(c[3] - c[0], d) > 0.01f) {
    std::swap(c[0], c[2]);
    std::swap(c[1], c[3]);
  }
}

// One "ExitPoint" block after its key; null when it is damaged.
std::unique_ptr<SectorZone> ReadExitPoint(TextReader& r) {
  // A zone comes either as a centre with a size or as four points. The size is half the extent:
  // centre 20 and size 5 reach from 15 to 25. The corners of this form lie at the top, at centre
  // plus size in y.
  Vec3 c[4];
  if (r.IsKeyword("Center", true)) {
    Vec3 m, s;
    r.ReadVector(&m);
    if (!r.IsKeyword("Size", true)) return nullptr;
    r.ReadVector(&s);
    if (!SaneZoneVector(m) || !SaneZoneVector(s)) return nullptr;
    c[0] = {m.x + s.x, m.y + s.y, m.z + s.z};
    c[1] = {m.x + s.x, m.y + s.y, m.z - s.z};
    c[2] = {m.x - s.x, m.y + s.y, m.z - s.z};
    c[3] = {m.x - s.x, m.y + s.y, m.z + s.z};
  } else {
    for (Vec3& p : c) {
      if (!r.IsKeyword("Point", true)) return nullptr;
      r.ReadVector(&p);
      if (!SaneZoneVector(p)) return nullptr;
    }
  }
  OrderZoneCorners(c);
  if (r.IsKeyword("Direction", true)) {
    Vec3 d;
    r.ReadVector(&d);
    if (!SaneZoneVector(d)) return nullptr;
    TurnZoneToward(c, d);
  }
  auto zone = std::make_unique<SectorZone>(c);
  zone->unsafe = r.IsKeyword("Unsafe", true);
  if (r.IsKeyword("CarPoint", true)) {
    if (!r.IsKeyword("Pos", true)) return nullptr;
    r.ReadVector(&zone->carPosition);
    if (!r.IsKeyword("Rotation", true)) return nullptr;
    r.ReadVector(&zone->carRotation);
    if (!SaneZoneVector(zone->carPosition) || !SaneZoneVector(zone->carRotation)) return nullptr;
    zone->hasCar = true;
  }
  if (r.Failed()) return nullptr;
  return zone;
}

// One "GuardPlace" block after its key; false when it is damaged.
bool ReadGuardPlace(TextReader& r, GuardPlace& g) {
  // After the two vectors come pairs of quest side name and actor file up to "End_GuardPlace". At
  // most 64 rounds are made, so a block without its end key fails instead of reading on without
  // limit.
  if (!r.IsKeyword("Pos", true)) return false;
  r.ReadVector(&g.position);
  if (!r.IsKeyword("Target", true)) return false;
  r.ReadVector(&g.target);
  if (!SanePlaceVector(g.position) || !SanePlaceVector(g.target)) return false;
  r.SkipKeyword("INI");
  for (int n = 0; n < 64; ++n) {
    if (r.IsKeyword("End_GuardPlace", true)) return true;
    if (NothingLeft(r) || r.Failed()) return false;
    const std::string side = r.ReadQuoted();
    std::string text = r.ReadRandomString();
    if (text.size() > std::size_t(GuardPlace::kTextMax)) text.resize(std::size_t(GuardPlace::kTextMax));
    // 0 means an unknown side. The file text was read before this test, so skipping the pair
    // leaves the reader at the next one. Sides that get no pair keep kNoGuardText.
    const int id = FindQuestSideByName(side.c_str());
    if (id == 0) {
      LogMessage(5, "%s: a guard place names no quest side \"%s\"", r.Path().c_str(), side.c_str());
      continue;
    }
    g.actorFiles[std::size_t(id - kFirstQuestSideId)] = text;
  }
  return false;
}

// The rest of a line as its text; a line that is one quoted text loses its quotes.
std::string TrimmedLine(std::string s) {
  // The quotes go only if the closing one is the first after the opening one: the line "A" loses
  // them, the line "A" or "B" keeps all four.
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  s = s.substr(first, last - first + 1);
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"' && s.find('"', 1) == s.size() - 1)
    s = s.substr(1, s.size() - 2);
  return s;
}

bool FiniteFloat(float v) { return std::isfinite(v); }

// The Euclidean length in cells between two cells.
float CellDistance(int c0, int r0, int c1, int r1) {
  const float dc = float(c1 - c0), dr = float(r1 - r0);
  return std::sqrt(dc * dc + dr * dr);
}

// Rounds up after taking off 0.1, unlike CellOf, which cuts off the fraction: 3.05 in cell units
// gives 3 and 3.2 gives 4, where CellOf gives 3 for both. The clamp keeps the last column in
// range.
int LineCell(float v) {
  const int c = int(std::ceil(v * float(kMapCells) / kWorldSize - 0.1f));
  return std::clamp(c, 0, kMapCells - 1);
}

}  // namespace

// ---- guard places ----

GuardPlace::GuardPlace() { actorFiles.fill(kNoGuardText); }

// `questSide` picks the actor file, while `sideIndex` goes to the actor loader. Null comes back
// for a side outside the table, a side without a guard here and a file that gives no actor, so
// callers have to test for it.
ZMonster* GuardPlace::CreateGuard(int questSide, int sideIndex) const {
  if (questSide < kFirstQuestSideId || questSide >= kFirstQuestSideId + kSlots) return nullptr;
  const std::string& file = actorFiles[std::size_t(questSide - kFirstQuestSideId)];
  if (file == kNoGuardText) return nullptr;
  ZMonster* a = LoadActorDefFile(file.c_str(), sideIndex, false, 0);
  if (!a) return nullptr;
  a->m_Position = position;
  a->UpdateTransform(true);
  if (target.x != position.x || target.z != position.z) a->WorldObject::SetAngles(0, Vec3YawTo(position, target), 0);
  return a;
}

// ---- sectors ----

std::vector<std::unique_ptr<SectorZone>>& SectorInfo::ExitZones() const { return SectorZonesOf(index); }

// Keys are tested in one fixed order, and a missing one leaves its field alone, except RealName,
// which falls back to Name. `index` has to be set before the call, since the exit zones and key
// places are filed under it. False means that something was damaged; what could be read stays in
// the sector.
bool SectorInfo::Load(TextReader& world, bool /*showOnMap*/) {
  bool whole = true;
  if (world.IsKeyword("Name", true)) Name = world.ReadQuoted();
  RealName = world.IsKeyword("RealName", true) ? world.ReadQuoted() : Name;
  if (world.IsKeyword("Pack", true)) Pack = plat::text::AsciiUpper(world.ReadQuoted());
  // The rest of the sector may stand in a file of its own; the world file
  // goes on after its name.
  TextReader info;
  TextReader* in = &world;
  if (world.IsKeyword("InfoFile", true)) {
    const std::string file = world.ReadQuoted();
    if (IsSafeDataName(file.c_str(), "Sector info file") && info.Open(file, true)) {
      in = &info;
    } else {
      LogMessage(5, "%s: sector \"%s\" names an info file \"%s\" that cannot be read", world.Path().c_str(),
                 Name.c_str(), file.c_str());
      in = &info;  // reads as empty data: the sector keeps its defaults
      whole = false;
    }
  }
  TextReader& r = *in;
  if (r.IsKeyword("Desc", true)) Desc = TrimmedLine(r.ReadLineAnyEnd());
  if (r.IsKeyword("Pos", true)) {
    const float px = r.ReadFloat(), pz = r.ReadFloat();
    // The file holds map units and the sector keeps world units; Save converts back. Both numbers
    // must be finite or the old position stays.
    if (FiniteFloat(px) && FiniteFloat(pz)) {
      x = SectorMapToWorld(px), z = SectorMapToWorld(pz);
    } else {
      LogMessage(5, "%s: sector \"%s\" has a position that is no number", r.Path().c_str(), Name.c_str());
      whole = false;
    }
  }
  if (r.IsKeyword("Income", true)) Income = r.ReadInt();
  if (r.IsKeyword("SquadProductionRate", true)) SquadProductionRate = r.ReadInt();
  if (r.IsKeyword("DefenceFactor", true)) DefenceFactor = r.ReadFloat();
  if (!FiniteFloat(DefenceFactor)) DefenceFactor = 0;
  if (r.IsKeyword("CanBeAttacked", true)) CanBeAttacked = r.ReadBool();
  if (r.IsKeyword("Owner", true)) OwnerSideId = r.ReadInt();
  // The only key here whose absence marks the sector as damaged.
  if (r.IsKeyword("Visible", true)) {
    Visible = r.ReadBool();
  } else {
    LogMessage(5, "%s: sector \"%s\" lacks its \"Visible\" key", r.Path().c_str(), Name.c_str());
    whole = false;
  }
  if (r.IsKeyword("InitiallyHidden", true)) InitiallyHidden = true;
  if (r.IsKeyword("Visited", true)) Visited = r.ReadBool();
  if (r.IsKeyword("ForceHidden", true)) ForceHidden = r.ReadBool();
  if (r.IsKeyword("OldCoord", true)) {
    OldCoord[0] = r.ReadInt();
    OldCoord[1] = r.ReadInt();
  }
  auto& zones = ExitZones();
  while (r.IsKeyword("ExitPoint", true)) {
    std::unique_ptr<SectorZone> zone = ReadExitPoint(r);
    if (!zone || int(zones.size()) >= kMaxExitZones) {
      LogMessage(5, "%s: an ExitPoint of sector \"%s\" is damaged; skipped", r.Path().c_str(), Name.c_str());
      whole = false;
      if (r.Failed()) break;
      continue;
    }
    // A new zone goes to the head of the sector's list.
    zones.insert(zones.begin(), std::move(zone));
  }
  while (r.IsKeyword("GuardPlace", true)) {
    GuardPlace g;
    if (!ReadGuardPlace(r, g) || int(guardPlaces.size()) >= kMaxGuardPlaces) {
      LogMessage(5, "%s: a GuardPlace of sector \"%s\" is damaged; skipped", r.Path().c_str(), Name.c_str());
      whole = false;
      if (r.Failed() || NothingLeft(r)) break;
      continue;
    }
    guardPlaces.push_back(std::move(g));
  }
  LoadKeyPlaces(r, index);
  if (r.IsKeyword("Leavable", true)) Leavable = r.ReadBool();
  if (r.IsKeyword("RandomLocation", true)) RandomLocation = r.ReadBool();
  ReadTasks(r, tasks, kMaxSectorTasks);
  // Left-over text is reported only for an info file, which is read for this sector alone. In the
  // world file what follows is for the caller to read.
  if (in == &info && !info.Failed() && !NothingLeft(info)) {
    LogMessage(5, "%s: sector \"%s\": \"%s\" and what follows are not read", info.Path().c_str(), Name.c_str(),
               info.PeekToken().c_str());
  }
  return whole && !r.Failed();
}

// Income, production rate and defence factor are written only if above zero, the owner only if
// there is one. The description, pack, zones, guard places and `InitiallyHidden` are not written,
// so this is not the full counterpart of Load.
void SectorInfo::Save(TextWriter& w) const {
  w.WriteKey("  Name", false);
  w.WriteQuoted(Name);
  w.NewLine();
  w.WriteKey("  RealName", false);
  w.WriteQuoted(RealName);
  w.NewLine();
  w.WriteKey("  Pos", false);
  w.WriteFloat(SectorWorldToMap(x));
  w.WriteFloat(SectorWorldToMap(z));
  w.NewLine();
  if (Income > 0) {
    w.WriteKey("  Income", false);
    w.WriteInt(Income);
    w.NewLine();
  }
  if (SquadProductionRate > 0) {
    w.WriteKey("  SquadProductionRate", false);
    w.WriteInt(SquadProductionRate);
    w.NewLine();
  }
  if (DefenceFactor > 0) {
    w.WriteKey("  DefenceFactor", false);
    w.WriteFloat(DefenceFactor);
    w.NewLine();
  }
  w.WriteKey("  CanBeAttacked", false);
  w.WriteByte(CanBeAttacked);
  w.NewLine();
  if (OwnerSideId != kNoSectorOwner) {
    w.WriteKey("  Owner", false);
    w.WriteInt(OwnerSideId);
    w.NewLine();
  }
  w.WriteKey("  Visible", false);
  w.WriteByte(Visible);
  w.NewLine();
  w.WriteKey("Visited", false);
  w.WriteByte(Visited);
  w.NewLine();
  w.WriteKey("ForceHidden", false);
  w.WriteByte(ForceHidden);
  w.NewLine();
  w.WriteKey("Leavable", false);
  w.WriteByte(Leavable);
  w.NewLine();
  w.WriteKey("RandomLocation", false);
  w.WriteByte(RandomLocation);
  w.NewLine();
  WriteTasks(w, tasks);
}

void WriteTasks(TextWriter& w, const std::vector<SectorTask>& tasks) {
  for (const SectorTask& t : tasks) {
    w.WriteKey("Task", false);
    w.WriteInt(t.type);
    w.WriteInt(t.data);
    w.NewLine();
  }
}

void ReadTasks(TextReader& r, std::vector<SectorTask>& tasks, int limit) {
  while (r.IsKeyword("Task", true)) {
    // Both numbers are read before the limit is tested, so tasks past it are dropped without
    // throwing the reader out of step. Tasks already in the list stay in front.
    const int type = r.ReadInt(), data = r.ReadInt();
    if (int(tasks.size()) < limit) tasks.push_back({type, data});
  }
}

// 2 asks for an attack place, any other number for a defend place. The result points into the
// sector's own list and is good only until that list changes; an empty list gives null.
const StratPlace* SectorInfo::PickPlace(int kind) const {
  const std::vector<StratPlace>& list = kind == 2 ? attackPlaces : defendPlaces;
  if (list.empty()) return nullptr;
  return &list[std::size_t(RandomInt(int(list.size())))];
}

void SectorInfo::UpdateLeavable() {
  MultiPlayerManager* mp = gMultiPlayer;
  const GameSide* local = mp ? mp->LocalSide() : nullptr;
  Leavable = !local || mp->CountHostileActors(local->m_Index) == 0;
}

bool SectorInfo::CanLeave() {
  // Where the player is, the flag is counted afresh and the quests can still forbid leaving.
  // Elsewhere the stored `Leavable` is used as it stands, and the character list is searched
  // below.
  if (IsPlayerInSector(index)) {
    UpdateLeavable();
    return TheQuestFlags().CanLeaveCurrentSector ? Leavable : false;
  }
  if (!Leavable) return false;
  // Computer squads standing here come with their sides; characters
  // outside the level who stand here and are hostile to the player's
  // first character keep the squad in.
  ZMonster* player = nullptr;
  for (const auto& e : GMList())
    if (e->actor && e->actor->m_Identity.QuestSide == kFirstQuestSideId) {
      player = e->actor;
      break;
    }
  if (!player) return true;
  for (const auto& e : GMList())
    if (e->sector == index && e->actor && e->actor != player && Relation(e->actor, player) == 1) return false;
  return true;
}

// ---- towns ----

bool TownInfo::HoldsSector(int index) const {
  return std::find(sectors.begin(), sectors.end(), index) != sectors.end();
}

// ---- the world ----

StrategicWorld::StrategicWorld()
    : pass_(std::size_t(kMapCells) * kMapCells, 0),
      vis_(std::size_t(kMapCells) * kMapCells, 0),
      passWeights_(std::size_t(kMaxRouteVertices) * kMaxRouteVertices, -1.0f),
      visWeights_(std::size_t(kMaxRouteVertices) * kMaxRouteVertices, -1.0f) {}

StrategicWorld::~StrategicWorld() { Free(); }

// Slots are handed out in order and never searched for a gap. Past the last one the index would
// wrap round and replace an existing sector, so ReadTownSectors tests `nextIndex_` first. The
// world owns the result, and the pointer dies with Clear.
SectorInfo* StrategicWorld::AddSector() {
  auto s = std::make_unique<SectorInfo>();
  s->index = nextIndex_ % kSectorSlots;
  ++nextIndex_;
  SectorInfo* raw = s.get();
  sectors_[std::size_t(raw->index)] = std::move(s);
  return raw;
}

int StrategicWorld::SectorCount() const {
  int n = 0;
  for (const auto& s : sectors_) n += s != nullptr;
  return n;
}

void StrategicWorld::ReadTownSectors(TextReader& r, TownInfo& town, bool showOnMap) {
  while (r.IsKeyword("Sector", true)) {
    r.SkipKeyword("Name");
    const std::string name = r.ReadQuoted();
    // A name the world already holds is read over the existing sector, and this town gets no entry
    // for it; otherwise a sector named twice would use two slots.
    if (SectorInfo* old = FindSectorByName(name)) {
      if (!old->Load(r, true)) {
        warnings.push_back("sector \"" + name + "\" read again is damaged");
        damaged_ = true;
      }
      continue;
    }
    int slot = 0;
    while (slot < kTownSectorSlots && town.sectors[std::size_t(slot)] != -1) ++slot;
    if (nextIndex_ >= kSectorSlots || slot >= kTownSectorSlots) {
      const std::string why = nextIndex_ >= kSectorSlots ? "the world holds 100 sectors already"
                                                         : "town \"" + town.Name + "\" holds 30 sectors already";
      LogMessage(5, "%s: sector \"%s\" is dropped: %s", r.Path().c_str(), name.c_str(), why.c_str());
      warnings.push_back("sector \"" + name + "\" dropped: " + why);
      // Read past it; its zones and key places go nowhere.
      SectorInfo scratch;
      scratch.index = -1;
      scratch.Name = name;
      scratch.Load(r, false);
      // The scratch sector's zones were filed under -1 in the shared store and would outlive it,
      // so they are removed by hand.
      SectorZonesOf(-1).clear();
      continue;
    }
    SectorInfo* s = AddSector();
    s->Name = name;
    if (!s->Load(r, showOnMap)) {
      warnings.push_back("sector \"" + name + "\" is damaged");
      damaged_ = true;
    }
    town.sectors[std::size_t(slot)] = s->index;
  }
}

bool StrategicWorld::LoadTown(TextReader& r, bool showOnMap) {
  auto town = std::make_unique<TownInfo>();
  if (r.IsKeyword("Name", true)) town->Name = r.ReadQuoted();
  town->RealName = r.IsKeyword("RealName", true) ? r.ReadQuoted() : town->Name;
  if (r.IsKeyword("Pos", true)) {
    const float px = r.ReadFloat(), pz = r.ReadFloat();
    if (FiniteFloat(px) && FiniteFloat(pz)) town->x = TownMapToWorld(px), town->z = TownMapToWorld(pz);
  }
  if (r.IsKeyword("Population", true)) town->Population = r.ReadInt();
  if (r.IsKeyword("Desc", true)) town->Desc = r.ReadQuoted();
  if (r.IsKeyword("Visible", true)) town->Visible = r.ReadBool();
  if (r.IsKeyword("SideRelations", true))
    for (float& v : town->SideRelations) v = r.ReadFloat();
  if (r.IsKeyword("PlayerReputation", true)) town->PlayerReputation = r.ReadFloat();
  TownInfo& t = *town;
  // The town read last heads the list.
  towns_.insert(towns_.begin(), std::move(town));
  ReadTownSectors(r, t, showOnMap);
  return !r.Failed();
}

bool StrategicWorld::LoadWorldFile(std::string_view path) {
  warnings.clear();
  TextReader r;
  if (!r.Open(path, true)) {
    LogMessage(5, "The strategic world %.*s cannot be read: no towns, no sectors", int(path.size()), path.data());
    warnings.push_back("the world file cannot be read");
    return false;
  }
  const bool whole = ReadWorld(r);
  // Has to follow ReadWorld, since the places are attached to sectors found by name.
  if (GameType() != GameKind::Tutorial) LoadAttackDefendPlaces();
  // A damaged or empty world file says so in the run log; a whole one only
  // on the console.
  const bool damaged = !whole || r.Failed() || SectorCount() == 0;
  LogMessage(damaged ? 5 : 4, "%d towns and %d sectors from %.*s%s", int(towns_.size()), SectorCount(),
             int(path.size()), path.data(), damaged ? " (damaged: the rest is not read)" : "");
  return whole;
}

bool StrategicWorld::ReadWorld(TextReader& r) {
  // `damaged_` is the way back from ReadTownSectors, which sets it further down the calls; it is
  // joined with the local result at the end. The two header names are passed over here and used by
  // LoadPathGraph, which reads the same kind of header.
  damaged_ = false;
  r.SkipKeyword("PointMapBMP");
  r.ReadQuoted();
  r.SkipKeyword("PathWeightsGraph");
  r.ReadQuoted();
  bool whole = true;
  while (!NothingLeft(r) && !r.Failed()) {
    if (r.IsKeyword("Town", true)) {
      LoadTown(r, true);
      continue;
    }
    // Anything else stands out of its place: what follows up to the next
    // town is not read.
    const std::string t = r.ReadToken();
    LogMessage(5, "%s: \"%s\" stands out of its place (line %d); skipped up to the next Town", r.Path().c_str(),
               t.c_str(), int(r.Line()));
    warnings.push_back("\"" + t + "\" out of its place, line " + std::to_string(r.Line()));
    whole = false;
    while (!NothingLeft(r) && !r.Failed() && !r.IsKeyword("Town", false)) r.ReadToken();
  }
  return whole && !damaged_;
}

bool StrategicWorld::LoadAttackDefendPlaces(std::string_view path) {
  TextReader r;
  if (!r.Open(path, true)) {
    LogMessage(5, "%.*s cannot be read: no attack or defend places", int(path.size()), path.data());
    return false;
  }
  return ReadAttackDefendPlaces(r);
}

bool StrategicWorld::ReadAttackDefendPlaces(TextReader& r) {
  while (r.IsKeyword("Sector", true)) {
    const std::string name = r.ReadQuoted();
    SectorInfo* s = FindSectorByName(name);
    if (!s) {
      LogMessage(5, "%s: no sector \"%s\"; the places end here", r.Path().c_str(), name.c_str());
      return false;
    }
    // Tests for "Sector" without consuming it, so that the outer loop can read the key. A `break`
    // inside leaves the reader at the token that did not fit; unless that is a new "Sector", the
    // check after the loops reports it.
    while (!NothingLeft(r) && !r.Failed() && !r.IsKeyword("Sector", false)) {
      const bool defend = r.ReadToken() == "DefendPlace";
      StratPlace p;
      if (!r.IsKeyword("Center", true)) break;
      r.ReadVector(&p.centre);
      if (!r.IsKeyword("Radius", true)) break;
      p.radius = r.ReadFloat();
      if (!SanePlaceVector(p.centre) || !std::isfinite(p.radius) || p.radius < 0) {
        LogMessage(5, "%s: a place of sector \"%s\" is damaged; skipped", r.Path().c_str(), name.c_str());
        continue;
      }
      auto& list = defend ? s->defendPlaces : s->attackPlaces;
      if (list.size() < std::size_t(kMaxGuardPlaces)) list.insert(list.begin(), p);
    }
  }
  if (!NothingLeft(r)) {
    LogMessage(5, "%s: \"%s\" (line %d) is no place entry; the places end here", r.Path().c_str(),
               r.PeekToken().c_str(), int(r.Line()));
    return false;
  }
  return true;
}

bool StrategicWorld::LoadPathGraph(std::string_view path) {
  TextReader r;
  if (!r.Open(path, true)) {
    LogMessage(5, "The strategic world %.*s cannot be read: no terrain, no route graph", int(path.size()), path.data());
    LoadRouteGraph({});
    return false;
  }
  r.SkipKeyword("PointMapBMP");
  const std::string picture = r.ReadQuoted();
  r.SkipKeyword("PathWeightsGraph");
  const std::string graph = r.ReadQuoted();
  const bool map = LoadPointMap(picture);
  const bool routes = LoadRouteGraph(graph);
  return map && routes;
}

bool StrategicWorld::LoadPointMap(std::string_view name) {
  // 0 means impassable, so clearing the grids first makes a failure below leave a map that cannot
  // be crossed, not an old or half-filled one.
  std::fill(pass_.begin(), pass_.end(), 0);
  std::fill(vis_.begin(), vis_.end(), 0);
  std::vector<std::uint8_t> bytes;
  Picture pic;
  if (name.empty() || !IsSafeDataName(std::string(name).c_str(), "Terrain picture") ||
      !plat::fs::ReadWhole(name, bytes)) {
    LogMessage(5, "The terrain picture \"%.*s\" cannot be read: every leg is impassable", int(name.size()),
               name.data());
    warnings.push_back("terrain picture cannot be read");
    return false;
  }
  if (!ReadPicture(bytes.data(), bytes.size(), name, pic)) {
    LogMessage(5, "The terrain picture \"%.*s\" cannot be decoded: every leg is impassable", int(name.size()),
               name.data());
    warnings.push_back("terrain picture cannot be decoded");
    return false;
  }
  return SetPointMap(pic);
}

bool StrategicWorld::SetPointMap(const Picture& pic) {
  std::fill(pass_.begin(), pass_.end(), 0);
  std::fill(vis_.begin(), vis_.end(), 0);
  // A smaller picture is allowed: it fills the low corner of the grid, and the cells outside it
  // stay 0, which is impassable. The warning below only notes the size.
  if (pic.width > kMapCells || pic.height > kMapCells || pic.pixels.size() < std::size_t(pic.width) * pic.height) {
    LogMessage(5, "The terrain picture is %d x %d, larger than 512 x 512: every leg is impassable", pic.width,
               pic.height);
    warnings.push_back("terrain picture larger than 512 x 512");
    return false;
  }
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x) {
      const std::uint32_t p = pic.At(x, y);
      // Cells lie column by column: x picks the block of kMapCells and y the place in it.
      // PassabilityAt, VisibilityAt and LineCost use the same rule. A pixel 0x00C08040 gives
      // passability 192 and visibility 128.
      const std::size_t cell = std::size_t(x) * kMapCells + std::size_t(y);
      pass_[cell] = std::uint8_t(p >> 16 & 0xff);
      vis_[cell] = std::uint8_t(p >> 8 & 0xff);
    }
  if (pic.width != kMapCells || pic.height != kMapCells)
    warnings.push_back("terrain picture is " + std::to_string(pic.width) + " x " + std::to_string(pic.height));
  return true;
}

bool StrategicWorld::LoadRouteGraph(std::string_view path) {
  std::fill(passWeights_.begin(), passWeights_.end(), -1.0f);
  std::fill(visWeights_.begin(), visWeights_.end(), -1.0f);
  vertexCount_ = 0;
  graph_.reset();
  marks_.clear();
  // A refusal builds a graph without vertices instead of leaving none, so FindMapRoute can still
  // search and answer with direct legs. LoadPathGraph gets the same result on purpose by passing
  // an empty path.
  auto refuse = [&](const std::string& why) {
    LogMessage(5, "The route graph \"%.*s\" is refused: %s; every leg is direct", int(path.size()), path.data(),
               why.c_str());
    warnings.push_back("route graph refused: " + why);
    std::fill(passWeights_.begin(), passWeights_.end(), -1.0f);
    std::fill(visWeights_.begin(), visWeights_.end(), -1.0f);
    BuildRouteGraph({}, {});
    return false;
  };
  TextReader r;
  if (path.empty() || !r.Open(path, true)) return refuse("it cannot be read");
  return ReadRouteGraph(r);
}

bool StrategicWorld::ReadRouteGraph(TextReader& r) {
  const std::string path = r.Path();
  auto refuse = [&](const std::string& why) {
    LogMessage(5, "The route graph \"%s\" is refused: %s; every leg is direct", path.c_str(), why.c_str());
    warnings.push_back("route graph refused: " + why);
    std::fill(passWeights_.begin(), passWeights_.end(), -1.0f);
    std::fill(visWeights_.begin(), visWeights_.end(), -1.0f);
    BuildRouteGraph({}, {});
    return false;
  };
  std::fill(passWeights_.begin(), passWeights_.end(), -1.0f);
  std::fill(visWeights_.begin(), visWeights_.end(), -1.0f);
  r.SkipKeyword("VerticesNum:");
  int n = 0;
  if (!ReadStrictInt(r, n)) return refuse("VerticesNum is no number");
  if (n < 0 || n > kMaxRouteVertices) return refuse("VerticesNum " + std::to_string(n) + " is not 0..500");
  std::vector<Point2> positions(static_cast<std::size_t>(n));
  std::vector<bool> seen(std::size_t(n), false);
  while (r.IsKeyword("Vertex:", true)) {
    int i = 0;
    if (!ReadStrictInt(r, i) || i < 0 || i >= n) return refuse("a vertex index is not below " + std::to_string(n));
    const std::string vertex = "vertex " + std::to_string(i);
    r.SkipKeyword("Pos:");
    Point2 p;
    if (!ReadStrictFloat(r, p.x) || !ReadStrictFloat(r, p.y)) return refuse(vertex + " has no position");
    r.SkipKeyword("PassWeights:");
    for (int j = 0; j < n; ++j) {
      float w = 0;
      if (!ReadStrictFloat(r, w)) return refuse("a pass weight of " + vertex + " is no number");
      // Row i, column j is the leg from i to j, so the two directions can differ. Rows are
      // kMaxRouteVertices apart whatever n is. A weight of zero or less later counts as no leg, as
      // does the -1 left where nothing was read.
      passWeights_[std::size_t(i) * kMaxRouteVertices + std::size_t(j)] = w;
    }
    r.SkipKeyword("VisWeights:");
    for (int j = 0; j < n; ++j) {
      float w = 0;
      if (!ReadStrictFloat(r, w) || w < 0) return refuse("a visibility weight of " + vertex + " is bad");
      visWeights_[std::size_t(i) * kMaxRouteVertices + std::size_t(j)] = w;
    }
    positions[std::size_t(i)] = p;
    seen[std::size_t(i)] = true;
  }
  if (!NothingLeft(r)) return refuse("\"" + r.PeekToken() + "\" is no vertex entry");
  BuildRouteGraph(positions, seen);
  return true;
}

void StrategicWorld::BuildRouteGraph(const std::vector<Point2>& positions, const std::vector<bool>& present) {
  const int n = int(positions.size());
  vertexCount_ = n;
  graph_ = std::make_unique<NavGraph>(n + 2);
  // One mark per vertex, then the temporary start's and goal's.
  marks_.clear();
  for (int i = 0; i < n + 2; ++i) {
    marks_.push_back(std::make_unique<NavMark>());
    if (i < n) marks_.back()->position = {positions[std::size_t(i)].x, 0, positions[std::size_t(i)].y};
    if (i < n && present[std::size_t(i)]) graph_->SetNode(i, marks_.back().get());
  }
  present_ = present;
  // The search uses a flat copy of the legs: those of vertex i lie from legStart_[i] up to but not
  // including legStart_[i + 1]. With two legs from vertex 0, none from 1 and one from 2 the array
  // is 0, 2, 2, 3.
  legStart_.assign(1, 0);
  legTo_.clear(), legPass_.clear(), legVis_.clear(), legBlended_.clear();
  blendedFor_ = -1.0f;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j)
      if (PassWeight(i, j) > 0) {
        graph_->AddEdge2(graph_->Node(i), graph_->Node(j), PassWeight(i, j), VisWeight(i, j), false);
        if (present[std::size_t(i)] && present[std::size_t(j)]) {
          legTo_.push_back(j);
          legPass_.push_back(PassWeight(i, j));
          legVis_.push_back(VisWeight(i, j));
        }
      }
    legStart_.push_back(int(legTo_.size()));
  }
  graph_->LayOutEdges();
}

void StrategicWorld::Clear() {
  for (auto& s : sectors_) s.reset();
  // Zones are filed by sector index and the numbering starts again at 0, so zones left here would
  // turn up in the next world's sectors.
  ClearSectorZones();
  towns_.clear();
  nextIndex_ = 0;
}

void StrategicWorld::Free() {
  Clear();
  graph_.reset();
  marks_.clear();
  vertexCount_ = 0;
}

SectorInfo* StrategicWorld::Sector(int index) const {
  return index >= 0 && index < kSectorSlots ? sectors_[std::size_t(index)].get() : nullptr;
}

SectorInfo* StrategicWorld::FindSectorByName(std::string_view name) const {
  for (const auto& s : sectors_)
    if (s && s->Name == name) return s.get();
  return nullptr;
}

SectorInfo* StrategicWorld::FindSectorByPath(std::string_view path) const {
  // Load stores pack names in upper case, so the path is raised too. A match needs a whole part of
  // the path: maps\Town1\x matches the pack TOWN1 but not TOWN.
  const std::string upper = plat::text::AsciiUpper(std::string(path));
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= upper.size(); ++i)
    if (i == upper.size() || upper[i] == '\\' || upper[i] == '/') {
      parts.push_back(upper.substr(start, i - start));
      start = i + 1;
    }
  for (const auto& s : sectors_) {
    // Without this test a sector with no pack name would match the empty part that two slashes in
    // a row produce.
    if (!s || s->Pack.empty()) continue;
    for (const std::string& p : parts)
      if (p == s->Pack) return s.get();
  }
  return nullptr;
}

std::string StrategicWorld::GetSectorPackPath(int index) const {
  const SectorInfo* s = Sector(index);
  return s ? "Media.pack\\" + s->Pack : std::string();
}

TownInfo* StrategicWorld::TownOfSector(int index) const {
  // Unused places in a town's table hold -1, so a search for -1 would find the first town with a
  // free place.
  if (index < 0) return nullptr;
  for (const auto& t : towns_)
    if (t->HoldsSector(index)) return t.get();
  return nullptr;
}

TownInfo* StrategicWorld::FindTownByName(std::string_view name) const {
  for (const auto& t : towns_)
    if (t->Name == name) return t.get();
  return nullptr;
}

// A radius of zero or more tests a circle, a negative one the marker's rectangle. Hidden sectors
// are not found. Where several match, the lowest slot wins, not the nearest.
SectorInfo* StrategicWorld::FindSectorAt(float px, float pz, float radius) const {
  for (const auto& s : sectors_) {
    if (!s || !s->Visible) continue;
    const float dx = px - s->x, dz = pz - s->z;
    const bool inside = radius >= 0 ? dx * dx + dz * dz <= radius * radius
                                    : std::fabs(dx) < kSectorMarkerWidth / 2 && std::fabs(dz) < kSectorMarkerHeight / 2;
    if (inside) return s.get();
  }
  return nullptr;
}

int StrategicWorld::CellOf(float v) {
  // Written as a negated test so that a not-a-number value also lands in cell 0.
  if (!(v >= 0)) return 0;
  return std::min(int(v * float(kMapCells) / kWorldSize), kMapCells - 1);
}

std::uint8_t StrategicWorld::PassabilityAt(float px, float pz) const {
  return pass_[std::size_t(CellOf(px)) * kMapCells + std::size_t(CellOf(pz))];
}

std::uint8_t StrategicWorld::VisibilityAt(float px, float pz) const {
  return vis_[std::size_t(CellOf(px)) * kMapCells + std::size_t(CellOf(pz))];
}

Point2 StrategicWorld::VertexPosition(int i) const {
  if (i < 0 || i >= vertexCount_ || std::size_t(i) >= marks_.size()) return {};
  const Vec3& p = marks_[std::size_t(i)]->position;
  return {p.x, p.z};
}

void StrategicWorld::LineCost(float x0, float z0, float x1, float z1, float& passCost, float& visCost) const {
  passCost = 0, visCost = 0;
  // An end outside the map gives 0 for both costs. FindMapRoute accepts a cost of 0 for the direct
  // leg but not for a leg to or from a vertex, so such a point can be joined by the direct leg
  // only.
  for (float v : {x0, z0, x1, z1})
    if (!(v >= 0 && v < kWorldSize)) return;
  int c = LineCell(x0), row = LineCell(z0);
  const int c1 = LineCell(x1), r1 = LineCell(z1);
  auto at = [&](int cc, int rr) { return std::size_t(cc) * kMapCells + std::size_t(rr); };
  // Costs are summed by runs of equal value, kept apart for passability and visibility and
  // measured from the cell where the run began. Ten cells at passability 155 and then four at 205
  // give 10 * 100 + 4 * 50 = 1200, and 120 after the factor of 0.1. Higher passability makes a leg
  // cheaper, higher visibility makes it dearer.
  int passValue = pass_[at(c, row)], visValue = vis_[at(c, row)];
  int passC = c, passR = row, visC = c, visR = row;
  double pass = 0, vis = 0;
  bool blocked = false;
  // Bresenham along the longer axis.
  const int dc = std::abs(c1 - c), dr = std::abs(r1 - row);
  const int sc = c < c1 ? 1 : -1, sr = row < r1 ? 1 : -1;
  int err = dc - dr;
  for (;;) {
    const int p = pass_[at(c, row)], v = vis_[at(c, row)];
    // One impassable cell blocks the whole leg. The sum is set so far below zero that closing the
    // last run further down cannot lift it: that adds at most about 723 cells times 255, under
    // 185000.
    if (p == 0) {
      pass = -10000000.0;
      blocked = true;
      break;
    }
    // A cell with 255 in either grid starts no new run: the values before it carry on across it.
    if (p != 255 && v != 255) {
      if (p != passValue) {
        pass += double(CellDistance(passC, passR, c, row)) * (255 - passValue);
        passValue = p, passC = c, passR = row;
      }
      if (v != visValue) {
        vis += double(CellDistance(visC, visR, c, row)) * visValue;
        visValue = v, visC = c, visR = row;
      }
    }
    if (c == c1 && row == r1) break;
    const int e2 = 2 * err;
    if (e2 > -dr) err -= dr, c += sc;
    if (e2 < dc) err += dc, row += sr;
  }
  // Closes the run that was still open at the last cell. If both ends share a cell its length is
  // 0, and so is the cost.
  pass += double(CellDistance(passC, passR, c, row)) * (255 - passValue);
  vis += double(CellDistance(visC, visR, c, row)) * visValue;
  (void)blocked;
  passCost = pass < 0 ? kImpassableLeg : float(pass * 0.1);
  visCost = float(vis * 0.1);
}

// Returns just the vertices passed on the way, unflagged and without the two ends. An empty result
// can mean that the direct leg is cheapest or that no way was found, and the caller cannot tell
// these apart from the result.
std::vector<WayPoint> StrategicWorld::FindMapRoute(float visWeight, float x0, float z0, float x1, float z1) {
  std::vector<WayPoint> route;
  if (!graph_) return route;
  // A shortest path search over the graph's legs plus the temporary start
  // (node n) and goal (node n + 1), a leg's cost blending its two costs as
  // the navigation graph does (each at least 0.01); legs and totals from
  // kNavImpossible up do not count.
  const int n = vertexCount_, startNode = n, goalNode = n + 1;
  // Costs of zero or less are raised to 0.01, so that no leg is free. With a visibility weight of
  // 0.25, a passability cost of 100 and a visibility cost of 40 blend to 75 + 10 = 85.
  const auto floorCost = [](float c) { return c > 0 ? c : 0.01f; };
  const auto blend = [&](float p, float v) { return (1 - visWeight) * floorCost(p) + visWeight * floorCost(v); };
  searchCost_.assign(std::size_t(n) + 2, kNavImpossible);
  searchFrom_.assign(std::size_t(n) + 2, -1);
  legToGoal_.assign(std::size_t(n), -1.0f);
  using Open = std::pair<float, int>;
  std::priority_queue<Open, std::vector<Open>, std::greater<>> open;
  // Takes a leg only if it beats both the best cost known for its end and the best complete route
  // so far, since going on from a dearer point cannot help. The negated comparisons turn
  // not-a-number costs away too.
  const auto relax = [&](int from, int to, float leg) {
    if (!(leg < kNavImpossible)) return;
    const float c = searchCost_[std::size_t(from)] + leg;
    if (!(c < searchCost_[std::size_t(to)]) || !(c < searchCost_[std::size_t(goalNode)])) return;
    searchCost_[std::size_t(to)] = c;
    searchFrom_[std::size_t(to)] = from;
    open.push({c, to});
  };
  searchCost_[std::size_t(startNode)] = 0;
  float pc = 0, vc = 0;
  LineCost(x0, z0, x1, z1, pc, vc);
  // The direct leg goes first: its cost becomes the limit that cuts off dearer ways through the
  // graph.
  if (pc >= 0) relax(startNode, goalNode, blend(pc, vc));
  for (int i = 0; i < n; ++i) {
    if (!present_[std::size_t(i)]) continue;
    const Point2 v = VertexPosition(i);
    LineCost(x0, z0, v.x, v.y, pc, vc);
    if (pc > 0) relax(startNode, i, blend(pc, vc));
    LineCost(v.x, v.y, x1, z1, pc, vc);
    // Legs from vertices to the goal depend on this call's goal, so they are kept apart from the
    // graph's stored legs; -1 marks a vertex that has none.
    if (pc > 0) legToGoal_[std::size_t(i)] = blend(pc, vc);
  }
  // The blended legs are kept between calls and worked out again when the weight differs;
  // BuildRouteGraph resets `blendedFor_` so that new legs are blended too.
  if (blendedFor_ != visWeight) {
    legBlended_.resize(legTo_.size());
    for (std::size_t k = 0; k < legTo_.size(); ++k) legBlended_[k] = blend(legPass_[k], legVis_[k]);
    blendedFor_ = visWeight;
  }
  while (!open.empty()) {
    const auto [cost, at] = open.top();
    open.pop();
    // A cheaper way pushes a second entry instead of changing the first, so dearer old entries
    // turn up later and are skipped. The goal has no legs of its own to follow.
    if (cost > searchCost_[std::size_t(at)] || at == goalNode) continue;
    // Entries come out cheapest first, so once one is no better than the goal's cost, nothing left
    // can improve the route.
    if (!(cost < searchCost_[std::size_t(goalNode)])) break;
    for (int k = legStart_[std::size_t(at)]; k < legStart_[std::size_t(at) + 1]; ++k)
      relax(at, legTo_[std::size_t(k)], legBlended_[std::size_t(k)]);
    if (legToGoal_[std::size_t(at)] >= 0) relax(at, goalNode, legToGoal_[std::size_t(at)]);
  }
  if (!(searchCost_[std::size_t(goalNode)] < kNavImpossible)) return route;
  // The walk follows the links back from the goal, hence the reversal at the end. The counter
  // stops it after as many steps as there are nodes, should the links ever form a ring.
  int guard = n + 2;
  for (int p = searchFrom_[std::size_t(goalNode)]; p >= 0 && p != startNode && guard-- > 0;
       p = searchFrom_[std::size_t(p)]) {
    const Point2 v = VertexPosition(p);
    route.push_back({v.x, v.y, false});
  }
  std::reverse(route.begin(), route.end());
  return route;
}

// ---- the one world ----

StrategicWorld* TheStrategicWorld() { return g_world.get(); }

void CreateStrategicWorld() {
  g_world = std::make_unique<StrategicWorld>();
  g_world->LoadPathGraph();
  g_world->LoadWorldFile();
}

void FreeStrategicWorld() { g_world.reset(); }

void ResetStrategicWorld() {
  if (!g_world) return CreateStrategicWorld();
  // Clearing comes first, or the reader would find the old sectors by name and read over them
  // instead of starting afresh. Pointers to towns and sectors taken before this call are dead
  // after it.
  g_world->Clear();
  g_world->LoadWorldFile();
}

bool HasStrategicWorld() { return g_world != nullptr; }

// -1 stands for no level loaded; StrategicWorld::Sector turns it into null, which
// CurrentSectorInfo relies on.
int CurrentSector() {
  const World* w = CurrentWorld();
  return w ? w->m_Sector : -1;
}

SectorInfo* CurrentSectorInfo() { return g_world ? g_world->Sector(CurrentSector()) : nullptr; }

SectorZone* FindNearestZone(const Vec3& p, int sector, bool safeOnly) {
  const SectorInfo* s = g_world ? g_world->Sector(sector) : nullptr;
  if (!s) return nullptr;
  const auto& zones = s->ExitZones();
  bool anyOfKind = false;
  // `safeOnly` selects in both directions: true looks for zones not marked unsafe, false for the
  // marked ones. If the sector has none of the wanted kind, the filter is dropped and the nearest
  // zone of the other kind is returned.
  for (const auto& z : zones) anyOfKind |= z->unsafe != safeOnly;
  SectorZone* best = nullptr;
  float bestDistance = 0;
  for (const auto& z : zones) {
    if (anyOfKind && z->unsafe == safeOnly) continue;
    const Vec3 d = z->Centre() - p;
    const float distance = Dot(d, d);
    if (!best || distance < bestDistance) best = z.get(), bestDistance = distance;
  }
  return best;
}
