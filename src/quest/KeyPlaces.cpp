/*
 * Loads named boxes, then compares actors' positions with them to turn crossings into quest events
 * and trade screens. The check remembers, per GUMID, the ids of the places an actor stands in; the
 * difference between that memory and the present position makes an entry or exit count once.
 * Actors also hold a raw pointer to their current place, so places must go through FreeKeyPlaces,
 * which clears it first. Saved states find their place by name, so places have to be loaded before
 * their states.
 */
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
#include "quest/QuestEvents.h"
#include "quest/QuestHooks.h"

namespace {

// Places are held by pointer so that the addresses actors keep in CurPlace survive the vector's
// growth.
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

}  // namespace

// size counts from the centre to each side, edges included: centre x 10 with size x 4 holds 6 to
// 14.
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
      // Points carry no height; with centre y 0 and size 0.5, Holds accepts y from -1 to 1.
      p->size = {2 * dx, 0.5f, 2 * dz};
    }
    // The block has been read in full by now, so a refused place costs only itself: it takes no id
    // and is not counted. kMaxPlaces limits all loaded sectors together.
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
  // Ids start again from 0, so g_inside had to be emptied too, or old ids would match new places.
  g_nextKeyPlaceId = 0;
}

void CheckKeyPlaces() {
  MultiPlayerManager* mp = gMultiPlayer;
  if (!mp || g_places.empty()) return;
  const int sector = QuestNeighbours().CurrentSector();
  if (sector < 0) return;
  // Events raised in the loop wait for the flush at the end, so they do not run in the middle of
  // the walk. The early returns stand above this line to keep hold and flush paired.
  HoldQuestEvents();
  const int local = mp->LocalSideIndex();
  bool shopOpened = false;
  for (auto& place : g_places) {
    if (place->sector != sector) continue;
    for (int s = 0; s < mp->SideCount(); ++s) {
      for (ZMonster* a : senses::SideActors(mp->Side(s))) {
        const bool isLocal = s == local;
        if (!isLocal && !a->m_Identity.HasRoom()) continue;
        std::vector<int>& in = g_inside[a->GUMID];
        const bool was = std::find(in.begin(), in.end(), place->id) != in.end();
        const bool inside = place->Holds(a->m_Position);
        if (inside == was) continue;
        // Local men give "Key place reached Mill", others "Key place reached Mill by Tom".
        const std::string by = isLocal ? "" : std::string(" by ") + (a->Name ? a->Name : "");
        if (inside) {
          in.push_back(place->id);
          a->m_Path.CurPlace = place.get();
          if (place->type == kpQuest) RaiseQuestEvent(("Key place reached " + place->name + by).c_str());
          // A shop opens its trade screen once on reaching it, for the first of
          // the player's men of the frame: a trader who walks in is no customer.
          if (place->type == kpShop && isLocal && !shopOpened) {
            shopOpened = true;
            QuestNeighbours().OpenTradeScreen(place->name.c_str(), "", a);
          }
        } else {
          std::erase(in, place->id);
          // With overlapping boxes the latest one still occupied becomes current: entered 2 then
          // 5, leaving 5 brings back 2, while leaving 2 keeps 5.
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
  // One pass more than kMaxPlaces leaves room for the end word after 4096 entries.
  for (int n = 0; n <= kMaxPlaces; ++n) {
    if (r.IsKeyword("END_KeyPlacesStates", true)) return true;
    if (r.AtEnd()) break;
    const std::string name = r.ReadQuoted();
    const int active = r.ReadInt();
    const std::string text = r.ReadQuoted();
    // The three fields are read before the lookup, so an unknown name is passed over with the
    // reader still in step. States set before a missing end word stay set.
    if (KeyPlace* p = FindKeyPlace(name.c_str())) {
      p->active = active & 0xff;
      p->stateText = text;
      p->hasStateText = !text.empty();
    }
  }
  LogMessage(5, "Key place states of %s end without \"END_KeyPlacesStates\"", r.Path().c_str());
  return false;
}
