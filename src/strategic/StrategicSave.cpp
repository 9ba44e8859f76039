// The strategic map's block of a save: the sectors' flags and map places,
// the player's squads with their members (by GUMID), way points, cars and
// trunks, and the map's clock. Read into scratch records first: a damaged
// block is refused whole, and what the game held stays.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Monster/actors/ActorDefs.h"
#include "core/Log.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "items/Item.h"
#include "strategic/CharacterList.h"
#include "strategic/StratMapScreen.h"
#include "strategic/StratSquad.h"
#include "strategic/StrategicSave.h"
#include "strategic/StrategicWorld.h"
#include "strategic/ai/AIManager.h"
#include "strategic/ai/AISave.h"

namespace {

// Upper limits for counts read from a save: the readers check a count against them before looping,
// so a damaged number cannot start a huge read.
constexpr int kMaxSavedWayPoints = 10000;
constexpr int kMaxSavedMembers = 1000;
constexpr int kMaxTrunkItems = 1000;
constexpr int kMaxSavedTowns = 1000;
constexpr int kMaxSavedInfoLines = 80;  // as many as the map keeps
constexpr int kMaxSavedNotes = 10000;

// The quoted form has no escape of its own (a double quote would come back
// as a single one): texts of scripts and messages are written with "\q" for
// a double quote and "\\" for a backslash, after the key "TextEscapes".
// Blocks written before that key existed hold plain texts.
std::string EscapeStrategicSaveText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '"')
      out += "\\q";
    else if (c == '\\')
      out += "\\\\";
    else
      out += c;
  }
  return out;
}

// A backslash before anything else stays as it stands.
std::string UnescapeStrategicSaveText(const std::string& text) {
  // One pass from left to right that consumes both characters of a pair at once: the text \\q
  // gives a backslash and a q, not a quote. Replacing the two pairs in separate passes would get
  // this wrong. At the end of the text `next` is zero, so a last lone backslash is copied.
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (text[i] == '\\' && (next == 'q' || next == '\\')) {
      out += next == 'q' ? '"' : '\\';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Accepts a margin of one world size on either side of the map, from -kWorldSize to twice
// kWorldSize; infinite and not-a-number values are refused.
bool FiniteOnMap(float v) { return std::isfinite(v) && v >= -kWorldSize && v <= 2 * kWorldSize; }

// A Point2 on the map keeps the map's z in its y, so the second number written is z.
void WritePoint(TextWriter& w, const char* key, Point2 p) {
  w.WriteKey(key);
  w.WriteFloat(p.x);
  w.WriteFloat(p.y);
}

bool ReadPoint(TextReader& r, const char* key, Point2& p) {
  if (!r.IsKeyword(key, true)) return false;
  p.x = r.ReadFloat();
  p.y = r.ReadFloat();
  return !r.Failed() && FiniteOnMap(p.x) && FiniteOnMap(p.y);
}

bool ReadFloatKey(TextReader& r, const char* key, float& v) {
  if (!r.IsKeyword(key, true)) return false;
  v = r.ReadFloat();
  return !r.Failed() && std::isfinite(v);
}

bool ReadIntKey(TextReader& r, const char* key, int& v) {
  if (!r.IsKeyword(key, true)) return false;
  v = r.ReadInt();
  return !r.Failed();
}

bool ReadIntKeyless(TextReader& r, int& v) {
  v = r.ReadInt();
  return !r.Failed();
}

// A sector's flags as saved.
struct SavedSector {
  // The name links the record to the world's sector when the block is applied; the record itself
  // holds no slot index.
  std::string name;
  bool Visible = false, Visited = false, ForceHidden = false, InitiallyHidden = false, RandomLocation = false,
       Leavable = true;
  float x = 0, z = 0;
  int owner = kNoSectorOwner;
};

}  // namespace

// ---- cars ----

void SquadCar::Save(TextWriter& w) const {
  // "Name" has to come first: StratSquad::Load reads it before this record's own reader runs,
  // because the car is built from its type's name.
  w.WriteKey("Name");
  w.WriteQuoted(Name);
  w.WriteKey("Pos");
  w.WriteMatrix(placement);
  w.WriteKey("Health");
  w.WriteFloat(Health);
  w.WriteKey("ArmourCoeff");
  w.WriteFloat(ArmourCoeff);
  w.WriteKey("CarItems");
  w.WriteInt(int(trunk.size()));
  // Oldest first, so that reading pushes them back in order.
  for (auto it = trunk.rbegin(); it != trunk.rend(); ++it) {
    w.WriteKey("Item");
    (*it)->Save(w);
  }
}

// Only "Pos" may be missing; then the placement stays as it was. The other keys are required in
// the order Save writes them.
bool SquadCar::Load(TextReader& r) {
  if (r.IsKeyword("Pos", true)) r.ReadMatrix(&placement);
  if (!ReadFloatKey(r, "Health", Health) || !ReadFloatKey(r, "ArmourCoeff", ArmourCoeff)) return false;
  int count = 0;
  if (!ReadIntKey(r, "CarItems", count) || count < 0 || count > kMaxTrunkItems) return false;
  // The trunk owns its items through plain pointers, so old ones are deleted before the list is
  // cleared. This comes after the count check, so a bad count leaves the trunk untouched.
  for (Item* i : trunk) delete i;
  trunk.clear();
  for (int k = 0; k < count; ++k) {
    if (!r.IsKeyword("Item", true)) return false;
    Item* item = Item::Load(r);
    if (!item) return false;
    // Inserting at the head turns the saved order round again: items saved as A (oldest), B, C end
    // as C, B, A, newest first as the trunk requires.
    trunk.insert(trunk.begin(), item);
  }
  return true;
}

// ---- squads ----

void StratSquad::Save(TextWriter& w, bool chosen) const {
  // The keys form a fixed sequence that Load reads back in the same order, so a key added or moved
  // here has to change there too. The map buttons, `arrived`, `cameFrom` and `aiCode` are not
  // written.
  w.WriteKey("ID");
  w.WriteInt(ID);
  w.WriteKey("MovingType");
  w.WriteFloat(MovingType);
  WritePoint(w, "Pos", Pos);
  WritePoint(w, "Dest", Dest);
  w.WriteKey("Selected");
  w.WriteByte(Selected);
  w.WriteKey("Chosen");
  w.WriteByte(chosen);
  w.WriteKey("PathLen");
  w.WriteFloat(PathLen);
  if (car) {
    w.WriteKey("CAR");
    car->Save(w);
  }
  w.WriteKey("Mercs");
  w.WriteInt(int(members.size()));
  for (const CharacterEntry* e : members) {
    w.WriteKey("Merc");
    w.WriteInt(e->GUMID);
    w.WriteByte(e->selected);
  }
  w.WriteKey("WPoints");
  w.WriteInt(int(wayPoints.size()));
  for (const WayPoint& p : wayPoints) {
    w.WriteKey("WayPoint");
    w.WriteFloat(p.x);
    w.WriteFloat(p.z);
    w.WriteByte(p.flagged);
  }
  w.WriteKey("SquadState");
  w.WriteInt(state);
  w.WriteKey("PrevSquadState");
  w.WriteInt(prevState);
  const float figures[8] = {CurSpeed, CurCam, CurStamina, CurAllertness, SpeedMod, CamMod, StaminaMod, AllertnessMod};
  const char* keys[8] = {"CurSpeed", "CurCam", "CurStamina", "CurAllertness",
                         "SpeedMod", "CamMod", "StaminaMod", "AllertnessMod"};
  for (int i = 0; i < 8; ++i) {
    w.WriteKey(keys[i]);
    w.WriteFloat(figures[i]);
  }
  WritePoint(w, "LongDest", LongDest);
  w.WriteKey("Sector");
  w.WriteInt(sector);
  w.WriteKey("JustLeavedSectorID");
  w.WriteInt(JustLeavedSectorID);
  w.WriteKey("EncounterCountdown");
  // The two fields share one number: -1 stands for a countdown not drawn yet, and Load sets
  // `countdownDrawn` for a value of zero or more.
  w.WriteFloat(countdownDrawn ? encounterCountdown : -1.0f);
}

// Fills the squad in place and stops at the first bad value, so after false the squad is half
// read. LoadStrategicMap therefore reads into a new squad and drops it on failure.
bool StratSquad::Load(TextReader& r, bool& chosen) {
  int id = -1;
  // The ID is checked against the slot range here but its slot is not taken; TakeSlot does that
  // once the whole block has been accepted.
  if (!ReadIntKey(r, "ID", id) || id < 0 || id >= kSquadSlots) return false;
  ID = id;
  // The pace slider runs from 0 to 100 and is stored less 50, which gives the range -50 to 50.
  if (!ReadFloatKey(r, "MovingType", MovingType) || MovingType < -50 || MovingType > 50) return false;
  if (!ReadPoint(r, "Pos", Pos) || !ReadPoint(r, "Dest", Dest)) return false;
  int flag = 0;
  if (!ReadIntKey(r, "Selected", flag)) return false;
  Selected = flag != 0;
  if (!ReadIntKey(r, "Chosen", flag)) return false;
  chosen = flag != 0;
  if (!ReadFloatKey(r, "PathLen", PathLen)) return false;
  if (r.IsKeyword("CAR", true)) {
    if (!r.IsKeyword("Name", true)) return false;
    const std::string name = r.ReadQuoted();
    if (r.Failed() || !IsSafeDataName(name.c_str(), "car name")) return false;
    auto loaded = std::make_unique<SquadCar>(name);
    // The constructor gave the type's figures; this puts the saved placement, health, armour and
    // trunk over them. The squad gets the car only after the record has been read whole.
    if (!loaded->Load(r)) return false;
    car = std::move(loaded);
  }
  int count = 0;
  if (!ReadIntKey(r, "Mercs", count) || count < 0 || count > kMaxSavedMembers) return false;
  members.clear();
  for (int i = 0; i < count; ++i) {
    int gumid = -1;
    if (!ReadIntKey(r, "Merc", gumid)) return false;
    const bool selected = r.ReadInt() != 0;
    // Needs the character list to be loaded already. An unknown GUMID drops that member alone: its
    // flag was read above, so the reader stands at the next "Merc" key.
    CharacterEntry* e = FindCharacterByGUMID(gumid);
    if (!e) {
      LogMessage(5, "Squad %d: member %d is no character of the list; left out", ID, gumid);
      continue;
    }
    e->selected = selected;
    AddMember(e, true);
  }
  if (!ReadIntKey(r, "WPoints", count) || count < 0 || count > kMaxSavedWayPoints) return false;
  wayPoints.clear();
  for (int i = 0; i < count; ++i) {
    WayPoint p;
    if (!r.IsKeyword("WayPoint", true)) return false;
    p.x = r.ReadFloat();
    p.z = r.ReadFloat();
    p.flagged = r.ReadInt() != 0;
    if (r.Failed() || !FiniteOnMap(p.x) || !FiniteOnMap(p.z)) return false;
    wayPoints.push_back(p);
  }
  if (!ReadIntKey(r, "SquadState", state) || state < ssInSector || state > ssTravelling) return false;
  if (!ReadIntKey(r, "PrevSquadState", prevState)) return false;
  float* figures[8] = {&CurSpeed, &CurCam, &CurStamina, &CurAllertness,
                       &SpeedMod, &CamMod, &StaminaMod, &AllertnessMod};
  const char* keys[8] = {"CurSpeed", "CurCam", "CurStamina", "CurAllertness",
                         "SpeedMod", "CamMod", "StaminaMod", "AllertnessMod"};
  for (int i = 0; i < 8; ++i)
    if (!ReadFloatKey(r, keys[i], *figures[i])) return false;
  if (!ReadPoint(r, "LongDest", LongDest)) return false;
  if (!ReadIntKey(r, "Sector", sector) || sector < -1 || sector >= kSectorSlots) return false;
  if (!ReadIntKey(r, "JustLeavedSectorID", JustLeavedSectorID) || JustLeavedSectorID < -1 ||
      JustLeavedSectorID >= kSectorSlots)
    return false;
  if (!ReadFloatKey(r, "EncounterCountdown", encounterCountdown)) return false;
  countdownDrawn = encounterCountdown >= 0;
  RecalcStats();
  return true;
}

// ---- the block ----

void SaveStrategicMap(TextWriter& w) {
  w.WriteKey("StrategicMap");
  const StrategicWorld* world = TheStrategicWorld();
  int sectors = 0;
  // The reader needs the number of records before the first one, so the filled slots are counted
  // in a pass of their own; empty slots are skipped in both passes.
  for (int i = 0; world && i < kSectorSlots; ++i) sectors += world->Sector(i) != nullptr;
  w.WriteKey("Sectors");
  w.WriteInt(sectors);
  for (int i = 0; world && i < kSectorSlots; ++i) {
    const SectorInfo* s = world->Sector(i);
    if (!s) continue;
    w.WriteKey("Sector");
    w.WriteQuoted(s->Name);
    w.WriteKey("Flags");
    // The six flags carry no keys of their own: their order here must match the pointer array in
    // LoadStrategicMap.
    for (bool f : {s->Visible, s->Visited, s->ForceHidden, s->InitiallyHidden, s->RandomLocation, s->Leavable})
      w.WriteByte(f);
    WritePoint(w, "Pos", {s->x, s->z});
    // "Owner" (0 for nobody) in saves made before the player's side could
    // hold a sector.
    w.WriteKey("OwnerSlot");
    w.WriteInt(s->OwnerSideId);
  }
  // The town section: which towns the player has seen.
  w.WriteKey("TownSection");
  w.WriteInt(world ? int(world->Towns().size()) : 0);
  if (world)
    for (const auto& t : world->Towns()) {
      w.WriteKey("Town");
      w.WriteQuoted(t->Name);
      w.WriteKey("Visible");
      w.WriteByte(t->Visible);
    }
  const auto& squads = StratSquads();
  w.WriteKey("Squads");
  w.WriteInt(int(squads.size()));
  for (const auto& s : squads) {
    w.WriteKey("Squad");
    s->Save(w, s->ID == ChosenSquadId());
    w.WriteKey("EndSquad");
  }
  const StratMapState& map = TheStratMapState();
  w.WriteKey("TimeButtonState");
  w.WriteInt(map.timeButtonState);
  w.WriteKey("TimeFlowingRate");
  w.WriteFloat(map.timeFlowingRate);
  w.WriteKey("Filters");
  w.WriteByte(map.gridFilter);
  w.WriteByte(map.schemaFilter);
  // The info lines and the quests' notes: a loaded game keeps them.
  w.WriteKey("TextEscapes");
  w.WriteKey("InfoLines");
  w.WriteInt(int(map.infoLines.size()));
  for (const std::string& line : map.infoLines) w.WriteQuoted(EscapeStrategicSaveText(line));
  w.WriteKey("Notes");
  w.WriteInt(int(map.notes.size()));
  for (const MapNote& n : map.notes) {
    w.WriteKey("Note");
    w.WriteInt(n.status);
    for (const std::string* t : {&n.title, &n.third, &n.sector, &n.caption, &n.second, &n.text})
      w.WriteQuoted(EscapeStrategicSaveText(*t));
    for (int v : n.values) w.WriteInt(v);
  }
  // The computer sides go on where they stood (the files only start them).
  SaveAISides(w);
  // The loader insists on this key, so a block that was cut short or holds extra data before it is
  // refused.
  w.WriteKey("EndOfStrategicMap");
  w.NewLine();
}

// Works in two stages: the whole block is first read into local records, and only after the end
// key is found do they replace the live squads, map state, sides, towns and sectors. Until the
// squads are set aside a plain `refuse` is enough; afterwards failures go through `restore`.
bool LoadStrategicMap(TextReader& r) {
  const auto refuse = [&](const char* what) {
    LogMessage(5, "The strategic map's block of the save is refused (%s, line %d); the map stays as it was", what,
               int(r.Line()));
    return false;
  };
  StrategicWorld* world = TheStrategicWorld();
  if (!world) return refuse("no strategic world");
  if (!r.IsKeyword("StrategicMap", true)) return refuse("no StrategicMap");
  int count = 0;
  if (!ReadIntKey(r, "Sectors", count) || count < 0 || count > kSectorSlots) return refuse("sector count");
  std::vector<SavedSector> sectors;
  for (int i = 0; i < count; ++i) {
    SavedSector s;
    if (!r.IsKeyword("Sector", true)) return refuse("Sector");
    s.name = r.ReadQuoted();
    if (!r.IsKeyword("Flags", true)) return refuse("Flags");
    bool* flags[6] = {&s.Visible, &s.Visited, &s.ForceHidden, &s.InitiallyHidden, &s.RandomLocation, &s.Leavable};
    for (bool* f : flags) *f = r.ReadInt() != 0;
    Point2 p;
    if (!ReadPoint(r, "Pos", p)) return refuse("sector position");
    s.x = p.x, s.z = p.y;
    // "OwnerSlot" marks a newer save, in which 0 is a real side slot. Under the older key "Owner"
    // 0 meant nobody, so there, and only there, it is turned into kNoSectorOwner.
    const bool before = !r.IsKeyword("OwnerSlot", true);
    if (before && !r.IsKeyword("Owner", true)) return refuse("Owner");
    s.owner = r.ReadInt();
    if (r.Failed()) return refuse("Owner");
    if (before && s.owner == 0) s.owner = kNoSectorOwner;
    sectors.push_back(std::move(s));
  }
  if (!ReadIntKey(r, "TownSection", count) || count < 0 || count > kMaxSavedTowns) return refuse("town count");
  std::vector<std::pair<std::string, bool>> towns;
  for (int i = 0; i < count; ++i) {
    if (!r.IsKeyword("Town", true)) return refuse("Town");
    std::string name = r.ReadQuoted();
    int visible = 0;
    if (!ReadIntKey(r, "Visible", visible)) return refuse("town Visible");
    towns.emplace_back(std::move(name), visible != 0);
  }
  if (!ReadIntKey(r, "Squads", count) || count < 0 || count > kSquadSlots) return refuse("squad count");
  // The squads are read over the list's slots: the old ones go first.
  std::vector<std::unique_ptr<StratSquad>> kept;
  // The live list is emptied by swapping, not destroyed, so the old squads can be put back.
  // `restore` swaps them back together with the chosen ID.
  kept.swap(StratSquads());
  const int chosenBefore = ChosenSquadId();
  const auto restore = [&](const char* what) {
    StratSquads().clear();
    kept.swap(StratSquads());
    ChosenSquadId() = chosenBefore;
    return refuse(what);
  };
  std::vector<std::unique_ptr<StratSquad>> read;
  int chosen = -1;
  for (int i = 0; i < count; ++i) {
    if (!r.IsKeyword("Squad", true)) return restore("Squad");
    // Its slot is taken once the whole block stands.
    auto squad = std::make_unique<StratSquad>(0.0f, 0.0f, false);
    bool isChosen = false;
    if (!squad->Load(r, isChosen)) return restore("squad record");
    // An ID names a slot and also the car's object in the level, 10000 + ID; two squads with ID 3
    // would both claim 10003.
    for (const auto& other : read)
      if (other->ID == squad->ID) return restore("two squads of one ID");
    if (!r.IsKeyword("EndSquad", true)) return restore("EndSquad");
    if (isChosen) chosen = squad->ID;
    read.push_back(std::move(squad));
  }
  // A copy of the live state: sections that are missing from the block keep the current values,
  // and a failure further down throws the copy away.
  StratMapState map = TheStratMapState();
  int flag = 0;
  if (!ReadIntKey(r, "TimeButtonState", map.timeButtonState) || (map.timeButtonState != 0 && map.timeButtonState != 1))
    return restore("TimeButtonState");
  if (!ReadFloatKey(r, "TimeFlowingRate", map.timeFlowingRate) || map.timeFlowingRate < 0 || map.timeFlowingRate > 1)
    return restore("TimeFlowingRate");
  if (!r.IsKeyword("Filters", true)) return restore("Filters");
  map.gridFilter = r.ReadInt() != 0;
  flag = r.ReadInt();
  map.schemaFilter = flag != 0;
  // A block written before the lines and notes were saved leaves the map's own.
  bool linesRead = false;
  const bool escaped = r.IsKeyword("TextEscapes", true);
  // Picks the decoding once for the info lines and the notes. Unescaping an old plain text would
  // damage it where it happens to hold a backslash followed by q.
  const auto text = [&] { return escaped ? UnescapeStrategicSaveText(r.ReadQuoted()) : r.ReadQuoted(); };
  if (r.IsKeyword("InfoLines", true)) {
    if (!ReadIntKeyless(r, count) || count < 0 || count > kMaxSavedInfoLines) return restore("info line count");
    map.infoLines.clear();
    for (int i = 0; i < count; ++i) map.infoLines.push_back(text());
    if (r.Failed()) return restore("info lines");
    linesRead = true;
  }
  if (r.IsKeyword("Notes", true)) {
    if (!ReadIntKeyless(r, count) || count < 0 || count > kMaxSavedNotes) return restore("note count");
    map.notes.clear();
    for (int i = 0; i < count; ++i) {
      MapNote n;
      if (!r.IsKeyword("Note", true)) return restore("Note");
      n.status = r.ReadInt();
      for (std::string* t : {&n.title, &n.third, &n.sector, &n.caption, &n.second, &n.text}) *t = text();
      for (int& v : n.values) v = r.ReadInt();
      if (r.Failed()) return restore("note");
      // The index is not saved; it is found again from the sector's name, and a name the world
      // lacks gives -1.
      const SectorInfo* named = world->FindSectorByName(n.sector);
      n.sectorIndex = named ? named->index : -1;
      map.notes.push_back(std::move(n));
    }
  }
  // Older blocks and games without sides leave the sides as the files make them.
  AISidesRead sides;
  // A missing key passes with `sides` empty; a key that is there but cannot be read refuses the
  // block.
  if (r.IsKeyword("AISides", true) && !(sides = ReadAISides(r))) return restore("computer sides");
  if (!r.IsKeyword("EndOfStrategicMap", true) || r.Failed()) return restore("EndOfStrategicMap");
  // Whole: it takes the place of what the game held.
  kept.clear();
  for (auto& squad : read) squad->TakeSlot();
  StratSquads().swap(read);
  ChosenSquadId() = chosen;
  ApplyAISides(std::move(sides));
  // For a block without info lines the live ones are taken afresh, so lines added since the copy
  // was made are not lost.
  if (!linesRead) map.infoLines = TheStratMapState().infoLines;
  TheStratMapState() = map;
  InfoLinesChanged();
  // Towns and sectors are matched by name, and a name the world does not hold is skipped without
  // refusing the rest. World entries that the save does not mention keep their current values.
  for (const auto& [name, visible] : towns) {
    if (TownInfo* t = world->FindTownByName(name))
      t->Visible = visible;
    else
      LogMessage(5, "The save names a town \"%s\" the world does not hold; skipped", name.c_str());
  }
  for (const SavedSector& s : sectors) {
    SectorInfo* info = world->FindSectorByName(s.name);
    if (!info) {
      LogMessage(5, "The save names a sector \"%s\" the world does not hold; skipped", s.name.c_str());
      continue;
    }
    info->Visible = s.Visible, info->Visited = s.Visited, info->ForceHidden = s.ForceHidden;
    info->InitiallyHidden = s.InitiallyHidden, info->RandomLocation = s.RandomLocation, info->Leavable = s.Leavable;
    info->x = s.x, info->z = s.z;
    // A slot without a side (a network game has none, or another game's
    // data) leaves the sector to nobody.
    SetSectorOwnerId(*info, s.owner);
  }
  return true;
}
