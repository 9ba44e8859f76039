/*
 * Keeps the character entries and the dead records in two file-local vectors, both searched from
 * the front, where new items are put. An entry is made from a live actor or from an ini file.
 * SetSector and LeaveSector then move it between sectors and branch on whether the player is
 * there: if so, the actor itself enters or leaves the level, elsewhere the bookkeeping alone
 * changes. Squads hold plain pointers to entries, so the functions here that drop entries make the
 * squads let go first.
 */
#include "strategic/CharacterList.h"

#include <algorithm>
#include <string>

#include "Monster/actors/ActorDefs.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "core/Log.h"
#include "core/SafeList.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "game/GameModes.h"
#include "platform/text/Encoding.h"
#include "quest/QuestEvents.h"
#include "strategic/StratMapScreen.h"
#include "strategic/StratSquad.h"
#include "strategic/StrategicHooks.h"
#include "strategic/TravelOrders.h"
#include "world/SectorZones.h"

namespace {

// Held by pointer: an insert at the front shifts the vector's slots but not the entries, so raw
// pointers kept by squads and callers stay valid until the entry is erased.
std::vector<std::unique_ptr<CharacterEntry>> g_characters;
std::vector<DeadMonsterRecord> g_dead;

constexpr std::size_t kMaxDeadName = 255;

const char* NameOf(const ZMonster* a) { return a && a->Name ? a->Name : ""; }

// Takes the actor out of every side and the dead list before it goes.
void DeleteCharacterActor(ZMonster* a) {
  if (!a) return;
  if (gMultiPlayer)
    for (int s = 0; s < gMultiPlayer->SideCount(); ++s) gMultiPlayer->Side(s)->m_Members.Remove(a);
  if (SafeList* dead = ActorNeighbours().DeadActors()) dead->Remove(static_cast<WorldObject*>(a));
  delete a;
}

// Turns null into an empty string and cuts at 255 bytes, so a name of 300 bytes keeps its first
// 255. New and loaded records both pass through here.
std::string CutName(const char* s) {
  std::string out = s ? s : "";
  if (out.size() > kMaxDeadName) out.resize(kMaxDeadName);
  return out;
}

}  // namespace

// ---- entries ----

CharacterEntry::CharacterEntry(ZMonster* a, bool own) : GUMID(a ? a->GUMID : -1), actor(a), owned(own) {}

CharacterEntry::CharacterEntry(int gumid, int s, ZMonster* a, bool own)
    : GUMID(gumid), actor(a), sector(s), owned(own) {}

CharacterEntry::~CharacterEntry() = default;

void CharacterEntry::SetOwnedEntryZone(std::unique_ptr<SectorZone> zone) {
  ownedZone_ = std::move(zone);
  zone_ = ownedZone_.get();
}

// Returns at once when the sector is unchanged; the zone passed is then ignored.
void CharacterEntry::SetSector(int s, SectorZone* zone) {
  if (s == sector) return;
  sector = s;
  if (IsPlayerInSector(s)) {
    if (actor) actor->EnterSector(zone ? &zone->corners : nullptr);
    return;
  }
  // Kept for when the player comes: the zone it walks in by.
  if (zone != ownedZone_.get()) ownedZone_.reset();
  // Passing the zone the entry already owns skips the reset above, so this pointer does not end up
  // at a freed zone.
  zone_ = zone;
}

void CharacterEntry::LeaveSector(bool save) {
  if (sector < 0) return;
  const int left = sector;
  ownedZone_.reset();
  zone_ = nullptr;
  // The events go out while sector still holds the old value; it is cleared further down.
  RaiseQuestEvent(("Character " + std::string(NameOf(actor)) + " left sector").c_str());
  const StrategicWorld* world = TheStrategicWorld();
  const SectorInfo* s = world ? world->Sector(left) : nullptr;
  RaiseQuestEvent(("Sector " + (s ? s->Name : std::string()) + " left by character").c_str());
  const bool playerThere = IsPlayerInSector(left);
  if (actor) {
    if (playerThere) {
      actor->ResetState(true, save);
    } else if (actor->SideIndex != ZMonster::kNoSideIndex) {
      // Taken before group and side are cleared below: leaving sector 7 in group 2 on side 1 puts
      // {7, 2, 1} at the front.
      sectorRecords.insert(sectorRecords.begin(),
                           SectorData{left, actor->m_Identity.AssignedToGroup, int(actor->SideIndex)});
    }
  }
  sector = -1;
  if (actor) {
    actor->m_Identity.AssignedToGroup = -1;
    actor->SideIndex = ZMonster::kNoSideIndex;
    // Comes after the clearing, so the record is refreshed from an actor that has already left.
    if (!playerThere) StrategicNeighbours().RefreshStoredRecord(actor);
  }
}

bool CharacterEntry::CanTravel() const {
  const StrategicWorld* world = TheStrategicWorld();
  SectorInfo* s = world ? world->Sector(sector) : nullptr;
  if (!s) return true;
  if (!IsPlayerInSector(sector)) return s->CanLeave();
  // Where the player is, standing inside one of the sector's zones is enough even if the sector as
  // a whole cannot be left.
  return s->CanLeave() || (actor && FindSectorZone(actor->m_Position, sector) != nullptr);
}

void CharacterEntry::SetSelected(bool flag) {
  // Deselecting always works; selecting is dropped silently when the character is held in its
  // sector. With sector -1 there is nothing to hold it.
  if (flag && sector >= 0 && !CanTravel()) return;
  selected = flag;
}

// ---- the list ----

std::vector<std::unique_ptr<CharacterEntry>>& GMList() { return g_characters; }

CharacterEntry* FindCharacterByGUMID(int gumid) {
  for (const auto& e : g_characters)
    if (e->GUMID == gumid) return e.get();
  return nullptr;
}

CharacterEntry* FindCharacterByName(const char* name) {
  if (!name) return nullptr;
  for (const auto& e : g_characters)
    if (e->actor && e->actor->Name && std::string(e->actor->Name) == name) return e.get();
  return nullptr;
}

CharacterEntry* FindCharacterByActor(const ZMonster* actor) {
  if (!actor) return nullptr;
  for (const auto& e : g_characters)
    if (e->actor == actor) return e.get();
  return nullptr;
}

CharacterEntry* AddCharacter(ZMonster* actor, bool owned, int sector) {
  if (!actor) return nullptr;
  // A known GUMID returns the existing entry untouched; the owned and sector arguments are then
  // not used.
  if (CharacterEntry* old = FindCharacterByGUMID(actor->GUMID)) return old;
  g_characters.insert(g_characters.begin(), std::make_unique<CharacterEntry>(actor->GUMID, sector, actor, owned));
  return g_characters.front().get();
}

CharacterEntry* LoadCharacterFromIni(const char* name) {
  if (!name || !IsSafeDataName(name, "Character")) return nullptr;
  std::string file = name;
  if (GameType() == GameKind::Tutorial && plat::text::AsciiUpper(file) == "MAIN") file = "Tutorial_Main";
  TextReader r;
  const std::string path = "ActorsINI\\" + file + ".ini";
  if (!r.Open(path, true)) LogMessage(5, "Character file %s cannot be read: the character has no data", path.c_str());
  RegisterBehaviourKeywords(r);
  int sector = -1;
  if (r.IsKeyword("Sector", true)) {
    const std::string sectorName = r.ReadQuoted();
    const StrategicWorld* world = TheStrategicWorld();
    if (const SectorInfo* s = world ? world->FindSectorByName(sectorName) : nullptr)
      sector = s->index;
    else
      LogMessage(4, "%s names sector \"%s\", which the world does not hold", path.c_str(), sectorName.c_str());
  }
  ZMonster* a = LoadActorDef(r, ZMonster::kNoSideIndex, true, 0);
  if (!a) return nullptr;
  a->m_Identity.ININame = name ? name : "";
  g_characters.insert(g_characters.begin(), std::make_unique<CharacterEntry>(a->GUMID, sector, a, true));
  return g_characters.front().get();
}

void RemoveCharacterEntry(int gumid) {
  // No squad keeps an entry that goes.
  for (const auto& e : g_characters)
    if (e->GUMID == gumid) ForgetSquadMember(e.get());
  // The actor is not deleted here, even when the entry owns it; FreeGMList does that.
  std::erase_if(g_characters, [&](const auto& e) { return e->GUMID == gumid; });
}

void FreeGMList() {
  // The squads hold entries of the list: they go first.
  FreeStratSquads();
  std::vector<std::unique_ptr<CharacterEntry>> gone;
  // The global list is empty before the first actor is deleted, so a lookup made during a deletion
  // finds no entry with a dead actor.
  gone.swap(g_characters);
  for (auto& e : gone)
    if (e->owned) DeleteCharacterActor(e->actor);
}

void ClearStrategicState() {
  // The squads hold entries of the list: they go first.
  ClearStrategicMapState();
  FreeGMList();
  FreeDeadMonsterList();
  ResetDismissedQuestSide();
}

// Without the test for 0 and above, a character in no sector (-1) would match a current sector of
// -1.
bool IsPlayerInSector(int sector) { return sector >= 0 && sector == CurrentSector(); }

// ---- the dead ----

DeadMonsterRecord::DeadMonsterRecord(const ZMonster& a)
    : GUMID(a.GUMID),
      Name(CutName(a.Name)),
      ININame(CutName(a.m_Identity.ININame.c_str())),
      FaceMapName(CutName(a.m_Identity.Face.SavedName.c_str())),
      SectorID(CurrentSector()) {}

// The order of the keys is the format: Load reads them back in this order.
void DeadMonsterRecord::Save(TextWriter& w) const {
  w.WriteKey("GUMID", false);
  w.WriteInt(GUMID);
  w.NewLine();
  w.WriteKey("Name", false);
  w.WriteQuoted(Name);
  w.NewLine();
  w.WriteKey("ININame", false);
  w.WriteQuoted(ININame);
  w.NewLine();
  w.WriteKey("FaceMapName", false);
  w.WriteQuoted(FaceMapName);
  w.NewLine();
  w.WriteKey("SectorID", false);
  w.WriteInt(SectorID);
  w.NewLine();
}

bool DeadMonsterRecord::Load(TextReader& r) {
  r.SkipKeyword("GUMID");
  GUMID = r.ReadInt();
  r.SkipKeyword("Name");
  Name = CutName(r.ReadQuoted().c_str());
  r.SkipKeyword("ININame");
  ININame = CutName(r.ReadQuoted().c_str());
  r.SkipKeyword("FaceMapName");
  FaceMapName = CutName(r.ReadQuoted().c_str());
  // The one optional key; a record without it gets -1.
  SectorID = r.IsKeyword("SectorID", true) ? r.ReadInt() : -1;
  // An unusable face name is emptied, and the record still counts as loaded.
  if (!FaceMapName.empty() && !IsSafeDataName(FaceMapName.c_str(), "Dead character's face")) FaceMapName.clear();
  return !r.Failed();
}

std::vector<DeadMonsterRecord>& DeadMonsterList() { return g_dead; }

void AddDeadMonsterRecord(const ZMonster& actor) { g_dead.insert(g_dead.begin(), DeadMonsterRecord(actor)); }

// Compares without case and returns the newest match; the pointer holds until the list next
// changes.
const DeadMonsterRecord* FindDeadRecordByFile(const char* iniName) {
  if (!iniName) return nullptr;
  const std::string wanted = plat::text::AsciiUpper(iniName);
  for (const DeadMonsterRecord& d : g_dead)
    if (plat::text::AsciiUpper(d.ININame) == wanted) return &d;
  return nullptr;
}

void FreeDeadMonsterList() { g_dead.clear(); }
