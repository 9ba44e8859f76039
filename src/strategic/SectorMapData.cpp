/*
 * Reads two tables, one placing level pictures in the world and one giving key places their signs,
 * and answers lookups on them; it also marks characters named in a save. Each Read empties its
 * table first and keeps the entries it took in before a failure. SelectSector must run before
 * Current and WorldToMap can use a sector's placement, and the choice is held as an index that
 * Free resets. The marking goes through the character list, so the entries need their actors by
 * then.
 */
#include "strategic/SectorMapData.h"

#include <cmath>
#include <unordered_map>

#include "Monster/actors/ActorDefs.h"
#include "Monster/actors/ZMonster.h"
#include "core/Log.h"
#include "core/TextReader.h"
#include "strategic/CharacterList.h"
#include "strategic/StrategicWorld.h"

namespace {

std::vector<SectorMapEntry> g_sectorMaps;  // newest first
int g_currentSectorMap = -1;               // index into g_sectorMaps
std::unordered_map<std::string, KeyPlaceBitmap> g_keyPlaceBitmaps;

constexpr std::size_t kMaxKeyPlacePicture = 99;
constexpr std::size_t kMaxNpcWithSideNames = 4096;
// A level's picture holds at most this much world either way.
constexpr float kMaxSectorMapExtent = 100000.0f;

// NaN and infinity are turned away too; they would otherwise spoil the divisions in WorldToMap.
bool SaneSectorMapNumber(float v) { return std::isfinite(v) && std::abs(v) <= kMaxSectorMapExtent; }

}  // namespace

namespace SectorMapParams {

bool Load(std::string_view path) {
  TextReader r;
  if (!r.Open(path, true)) {
    LogMessage(5, "%.*s cannot be read: sector pictures are placed by their levels", int(path.size()), path.data());
    return false;
  }
  return Read(r);
}

bool Read(TextReader& r) {
  Free();
  const StrategicWorld* world = TheStrategicWorld();
  while (!r.AtEnd() && !r.Failed()) {
    // The one way to succeed: running out of text or a failed read ends at the log line below.
    if (r.IsKeyword("END", true)) return true;
    // The key names are not compared: only their order counts.
    r.SkipToken();
    const std::string pack = r.ReadQuoted();
    SectorMapEntry e;
    r.SkipToken();
    e.centreX = r.ReadFloat();
    r.SkipToken();
    e.centreY = r.ReadFloat();
    r.SkipToken();
    e.sizeX = r.ReadFloat();
    r.SkipToken();
    e.sizeY = r.ReadFloat();
    if (r.Failed()) break;
    // Sizes are divisors in WorldToMap, so zero and negative ones are dropped. The whole entry has
    // been read by now, so the next one starts in the right place.
    if (!SaneSectorMapNumber(e.centreX) || !SaneSectorMapNumber(e.centreY) || !SaneSectorMapNumber(e.sizeX) ||
        !SaneSectorMapNumber(e.sizeY) || !(e.sizeX > 0) || !(e.sizeY > 0)) {
      LogMessage(5, "%s: the placement of \"%s\" is damaged; dropped", r.Path().c_str(), pack.c_str());
      continue;
    }
    const SectorInfo* s = world ? world->FindSectorByPath(pack) : nullptr;
    if (!s) {
      LogMessage(5, "%s: \"%s\" is no sector's level; dropped", r.Path().c_str(), pack.c_str());
      continue;
    }
    e.sector = s->index;
    g_sectorMaps.insert(g_sectorMaps.begin(), e);
  }
  LogMessage(5, "%s ends without END", r.Path().c_str());
  return false;
}

void Free() {
  g_sectorMaps.clear();
  g_currentSectorMap = -1;
}

const std::vector<SectorMapEntry>& Entries() { return g_sectorMaps; }

void SelectSector(int sector) {
  // The choice is kept when the entry belongs to this very sector; a sector served by another
  // sector's entry is searched for again.
  if (const SectorMapEntry* c = Current(); c && c->sector == sector) return;
  g_currentSectorMap = -1;
  for (std::size_t i = 0; i < g_sectorMaps.size(); ++i)
    if (g_sectorMaps[i].sector == sector) {
      g_currentSectorMap = int(i);
      return;
    }
  // An entry names a level, which the file ties to the first sector of that
  // level: the battle locations sharing one level use that entry too.
  const StrategicWorld* world = TheStrategicWorld();
  const SectorInfo* s = world ? world->Sector(sector) : nullptr;
  if (!s || s->Pack.empty()) return;
  for (std::size_t i = 0; i < g_sectorMaps.size(); ++i)
    if (const SectorInfo* owner = world->Sector(g_sectorMaps[i].sector); owner && owner->Pack == s->Pack) {
      g_currentSectorMap = int(i);
      return;
    }
}

const SectorMapEntry* Current() {
  if (g_currentSectorMap < 0 || std::size_t(g_currentSectorMap) >= g_sectorMaps.size()) return nullptr;
  return &g_sectorMaps[std::size_t(g_currentSectorMap)];
}

// With centreX 10 and sizeX 200, x = 60 gives (100 - 60 + 10) / 200 = 0.25 and x = 10 gives 0.5.
// Growing x moves left and growing z moves down the picture. Points beyond the level give
// fractions outside 0 to 1.
Point2 WorldToMap(const Vec3& p, float h) {
  if (const SectorMapEntry* e = Current())
    return {(e->sizeX / 2 - p.x + e->centreX) / e->sizeX, (e->sizeY / 2 + p.z - e->centreY) / e->sizeY};
  // A half extent of 0 or NaN cannot be divided by; the middle of the picture is given instead.
  if (!(h > 0)) return {0.5f, 0.5f};
  return {(h - p.x) / (2 * h), (p.z + h) / (2 * h)};
}

}  // namespace SectorMapParams

namespace KeyPlaceBitmaps {

bool Load(std::string_view path) {
  TextReader r;
  if (!r.Open(path, true)) {
    LogMessage(5, "%.*s cannot be read: key places take the default sign", int(path.size()), path.data());
    Free();
    return false;
  }
  return Read(r);
}

bool Read(TextReader& r) {
  Free();
  // END is tested without being consumed, and an empty name also ends the list.
  while (!r.AtEnd() && !r.Failed() && !r.IsKeyword("END", false)) {
    const std::string name = r.ReadQuoted();
    if (name.empty()) break;
    KeyPlaceBitmap b;
    b.picture = r.ReadQuoted();
    r.SkipToken();
    b.x = r.ReadFloat();
    r.SkipToken();
    b.y = r.ReadFloat();
    if (r.Failed()) break;
    // The name's field holds 99 characters: a longer one is cut there.
    if (b.picture.size() > kMaxKeyPlacePicture) {
      LogMessage(5, "%s: the picture name of key place \"%s\" is longer than %zu characters; cut", r.Path().c_str(),
                 name.c_str(), kMaxKeyPlacePicture);
      b.picture.resize(kMaxKeyPlacePicture);
    }
    if (!IsSafeDataName(b.picture.c_str(), "Key place picture") || !std::isfinite(b.x) || !std::isfinite(b.y) ||
        std::abs(b.x) > kMaxSectorMapExtent || std::abs(b.y) > kMaxSectorMapExtent) {
      LogMessage(5, "%s: the picture of key place \"%s\" is damaged; it takes the default sign", r.Path().c_str(),
                 name.c_str());
      continue;
    }
    g_keyPlaceBitmaps.insert_or_assign(name, std::move(b));
  }
  return !r.Failed();
}

// The pointer holds until the table is read again or freed.
const KeyPlaceBitmap* Find(const char* name) {
  if (!name) return nullptr;
  const auto it = g_keyPlaceBitmaps.find(name);
  return it == g_keyPlaceBitmaps.end() ? nullptr : &it->second;
}

void Free() { g_keyPlaceBitmaps.clear(); }

}  // namespace KeyPlaceBitmaps

void MarkNpcWithSide(ZMonster* actor, bool value) {
  if (actor) actor->m_Identity.IsNPCWithSide = value ? 1 : 0;
}

std::vector<std::string> ReadNpcWithSideList(TextReader& r) {
  std::vector<std::string> names;
  if (!r.IsKeyword("NPCWithSideListNode", true)) return names;
  while (!r.AtEnd() && !r.Failed() && !r.IsKeyword("END_NPCWithSideListNode", true)) {
    std::string name = r.ReadQuoted();
    if (name.empty()) break;
    if (names.size() >= kMaxNpcWithSideNames) {
      LogMessage(5, "%s: more than %zu sided characters; the rest are not marked", r.Path().c_str(),
                 kMaxNpcWithSideNames);
      // The surplus names are still read, so the reader gets to the block's end marker and what
      // follows in the save stays in step.
      continue;
    }
    names.push_back(std::move(name));
  }
  return names;
}

// For a name shared by several characters FindCharacterByName gives the newest entry, and that one
// is marked.
void MarkNpcsWithSide(const std::vector<std::string>& names) {
  for (const std::string& name : names)
    if (CharacterEntry* e = FindCharacterByName(name.c_str())) MarkNpcWithSide(e->actor, true);
}
