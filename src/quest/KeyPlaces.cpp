#include "quest/KeyPlaces.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <unordered_map>

#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "MultiPlayer/Manager.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/SafeList.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "platform/text/Encoding.h"
#include "quest/QuestEvents.h"
#include "quest/QuestHooks.h"
#include "world/WorldFile.h"

namespace {

std::vector<std::unique_ptr<KeyPlace>> g_places;
int g_nextKeyPlaceId = 0;
// Who stands in which places (ids, in entering order), by GUMID.
std::unordered_map<int, std::vector<int>> g_inside;

constexpr int kMaxPlaces = 4096;
constexpr float kMaxCoordinate = 1.0e6f;

bool WithinWorld(const Vec3& v) {
  return Finite(v) && std::fabs(v.x) < kMaxCoordinate && std::fabs(v.y) < kMaxCoordinate &&
         std::fabs(v.z) < kMaxCoordinate;
}

struct WorldSector {
  std::string name, pack;
};
std::vector<WorldSector> g_sectors;
bool g_sectorsRead = false;

}  // namespace

bool KeyPlace::Holds(const Vec3& p) const {
  return std::fabs(p.x - center.x) <= size.x && std::fabs(p.y - center.y) <= size.y + 0.5f &&
         std::fabs(p.z - center.z) <= size.z;
}

int LoadKeyPlaces(TextReader& r, int sector) {
  r.DefineInt("Shop", kpShop);
  r.DefineInt("Quest", kpQuest);
  r.DefineInt("Other", kpOther);
  int read = 0;
  while (r.IsKeyword("Place", true)) {
    auto p = std::make_unique<KeyPlace>();
    p->name = r.ReadQuoted();
    p->sector = sector;
    r.SkipKeyword("Type");
    p->type = r.ReadInt();
    if (r.IsKeyword("Center", true)) {
      r.ReadVector(&p->center);
      r.SkipKeyword("Size");
      r.ReadVector(&p->size);
    } else {
      float xs[4], zs[4];
      for (int i = 0; i < 4; ++i) {
        if (!r.IsKeyword("Point", true)) {
          LogMessage(5, "Key place \"%s\" of %s has neither Center nor four Points; the list ends", p->name.c_str(),
                     r.Path().c_str());
          return read;
        }
        xs[i] = r.ReadFloat();
        zs[i] = r.ReadFloat();
      }
      p->center = {(xs[0] + xs[1] + xs[2] + xs[3]) / 4, 0, (zs[0] + zs[1] + zs[2] + zs[3]) / 4};
      float dx = 0, dz = 0;
      for (int i = 0; i < 4; ++i) {
        dx = std::max(dx, std::fabs(xs[i] - p->center.x));
        dz = std::max(dz, std::fabs(zs[i] - p->center.z));
      }
      p->size = {2 * dx, 0.5f, 2 * dz};
    }
    if (p->name.empty() || p->type < kpShop || p->type > kpOther || !WithinWorld(p->center) || !WithinWorld(p->size) ||
        int(g_places.size()) >= kMaxPlaces) {
      LogMessage(5, "Key place \"%s\" of %s refused (name, type %d or box)", p->name.c_str(), r.Path().c_str(),
                 p->type);
      continue;
    }
    p->id = g_nextKeyPlaceId++;
    g_places.push_back(std::move(p));
    ++read;
  }
  return read;
}

KeyPlace* FindKeyPlace(const char* name) {
  if (!name) return nullptr;
  for (auto& p : g_places)
    if (p->name == name) return p.get();
  return nullptr;
}

KeyPlace* FindKeyPlaceById(int id) {
  for (auto& p : g_places)
    if (p->id == id) return p.get();
  return nullptr;
}

const std::vector<std::unique_ptr<KeyPlace>>& KeyPlaces() { return g_places; }

void FreeKeyPlaces() {
  for (int i = 0; i < LiveActorCount(); ++i)
    if (ZMonster* a = LiveActor(i)) a->m_Path.CurPlace = nullptr;
  g_inside.clear();
  g_places.clear();
  g_nextKeyPlaceId = 0;
}

void CheckKeyPlaces() {
  MultiPlayerManager* mp = gMultiPlayer;
  if (!mp || g_places.empty()) return;
  const int sector = QuestNeighbours().CurrentSector();
  if (sector < 0) return;
  HoldQuestEvents();
  const int local = mp->LocalSideIndex();
  bool shopOpened = false;
  for (auto& place : g_places) {
    if (place->sector != sector) continue;
    for (int s = 0; s < mp->SideCount(); ++s) {
      for (ZMonster* a : senses::SideActors(mp->Side(s))) {
        const bool isLocal = s == local;
        if (!isLocal && !(a->m_Identity.RoomName && *a->m_Identity.RoomName)) continue;
        std::vector<int>& in = g_inside[a->GUMID];
        const bool was = std::find(in.begin(), in.end(), place->id) != in.end();
        const bool inside = place->Holds(a->m_Position);
        if (inside == was) continue;
        const std::string by = isLocal ? "" : std::string(" by ") + (a->Name ? a->Name : "");
        if (inside) {
          in.push_back(place->id);
          a->m_Path.CurPlace = place.get();
          if (place->type == kpQuest) RaiseQuestEvent(("Key place reached " + place->name + by).c_str());
          // A shop opens its trade screen once on reaching it, for the first actor of the frame.
          if (place->type == kpShop && !shopOpened) {
            shopOpened = true;
            QuestNeighbours().OpenTradeScreen(place->name.c_str(), "", a);
          }
        } else {
          std::erase(in, place->id);
          KeyPlace* last = in.empty() ? nullptr : FindKeyPlaceById(in.back());
          a->m_Path.CurPlace = last;
          if (place->type == kpQuest) RaiseQuestEvent(("Key place abandoned " + place->name + by).c_str());
        }
      }
    }
  }
  FlushQuestEvents();
}

std::vector<const KeyPlace*> PlacesOf(const ZMonster* actor) {
  std::vector<const KeyPlace*> out;
  if (!actor) return out;
  const auto it = g_inside.find(actor->GUMID);
  if (it == g_inside.end()) return out;
  for (int id : it->second)
    if (const KeyPlace* p = FindKeyPlaceById(id)) out.push_back(p);
  return out;
}

void SaveKeyPlaceStates(TextWriter& w) {
  w.WriteKey("KeyPlacesStates");
  for (const auto& p : g_places) {
    w.WriteQuoted(p->name);
    w.WriteByte(std::uint8_t(p->active));
    w.WriteQuoted(p->stateText);
    w.NewLine();
  }
  w.WriteKey("END_KeyPlacesStates");
}

bool LoadKeyPlaceStates(TextReader& r) {
  if (!r.IsKeyword("KeyPlacesStates", true)) return false;
  for (int n = 0; n <= kMaxPlaces; ++n) {
    if (r.IsKeyword("END_KeyPlacesStates", true)) return true;
    if (r.AtEnd()) break;
    const std::string name = r.ReadQuoted();
    const int active = r.ReadInt();
    const std::string text = r.ReadQuoted();
    if (KeyPlace* p = FindKeyPlace(name.c_str())) {
      p->active = active & 0xff;
      p->stateText = text;
      p->hasStateText = !text.empty();
    }
  }
  LogMessage(5, "Key place states of %s end without \"END_KeyPlacesStates\"", r.Path().c_str());
  return false;
}

bool LoadWorldSectors() {
  if (g_sectorsRead) return true;
  TextReader r;
  if (!r.Open(kWorldFilePath, true)) {
    LogMessage(5, "%s could not be read: no sectors, no key places", kWorldFilePath);
    return false;
  }
  g_sectorsRead = true;
  FreeKeyPlaces();
  g_sectors.clear();
  bool named = false;
  WorldFileWalk walk;
  walk.sector = [&] {
    if (int(g_sectors.size()) >= 100) return false;
    g_sectors.push_back({});
    named = false;
    return true;
  };
  walk.key = [&](const std::string& t, TextReader& in) {
    if (t == "Place") {
      in.Rewind();
      LoadKeyPlaces(in, int(g_sectors.size()) - 1);
      return true;
    }
    if (t == "Name" && !named) {
      in.Commit();
      g_sectors.back().name = in.ReadQuoted();
      named = true;
      return true;
    }
    if (t == "Pack") {
      in.Commit();
      g_sectors.back().pack = plat::text::AsciiUpper(in.ReadQuoted());
      return true;
    }
    return false;
  };
  WalkWorldFile(r, walk);
  LogMessage(4, "%d sectors and %d key places from %s", int(g_sectors.size()), int(g_places.size()), kWorldFilePath);
  return true;
}

void FreeWorldSectors() {
  FreeKeyPlaces();
  g_sectors.clear();
  g_sectorsRead = false;
}

int SectorOfPackage(const std::string& package) {
  std::string name = plat::text::AsciiUpper(package);
  if (const auto slash = name.find_last_of("\\/"); slash != std::string::npos) name = name.substr(slash + 1);
  for (std::size_t i = 0; i < g_sectors.size(); ++i)
    if (!g_sectors[i].pack.empty() && g_sectors[i].pack == name) return int(i);
  return -1;
}

const char* SectorName(int sector) {
  return sector >= 0 && sector < int(g_sectors.size()) ? g_sectors[std::size_t(sector)].name.c_str() : nullptr;
}
