/*
 * Moves a multiplayer scenario between memory and three outside forms: a keyword text file, a
 * packed byte stream and a small fixed-size summary. Load and ReadNet both fill a fresh Scenario,
 * pass it through CheckRanges and only then replace the object's contents, so a half-read scenario
 * does not get into use. The text and the stream carry the setup itself, while pause sharing, slow
 * motion, the time-out penalty and the soldier slots travel in the summary alone. Models, items
 * and skills go through a ScenarioCodec, which knows their formats. The last part finds scenario
 * files on disk, caches their heads and picks a path for a received one.
 */
#include "MultiPlayer/Scenario.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/ByteCursor.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "game/PocketPlaces.h"
#include "platform/fs/FileSystem.h"

namespace {

// The text lengths and most counts below travel as one byte in WriteNet, so none of these limits
// may grow past 255 without a change to the stream. The GUID limit also leaves room for a closing
// zero in the summary's 32-byte field.
constexpr std::size_t kGuidMax = 31;
constexpr std::size_t kDescMax = 255;
constexpr std::size_t kSectorMax = 130;
constexpr std::size_t kNameMax = 127;
constexpr int kMaxGroundObjects = 255;
constexpr int kMaxInventory = 255;
constexpr int kMaxPlaces = 255;

// Stops the text reading at the first wrong key with the line it met.
class FileReading {
 public:
  FileReading(TextReader& r, ScenarioCodec& codec) : r_(r), codec_(codec) {}
  // Keeps the first error only, since later ones tend to follow from it. The answer is false so
  // that callers can return the call directly.
  bool Fail(const std::string& why) {
    if (error_.empty()) error_ = "line " + std::to_string(r_.Line()) + ": " + why;
    return false;
  }
  // On a mismatch the token found instead is put into the message, which makes a misplaced or
  // missing key easy to spot in the file.
  bool Key(const char* key) {
    if (r_.IsKeyword(key, true)) return true;
    const std::string got = r_.PeekToken();
    r_.Rewind();
    return Fail(std::string(key) + " expected, not \"" + got + "\"");
  }
  bool Text(const char* key, std::size_t max, std::string& out) {
    if (!Key(key)) return false;
    out = r_.ReadQuoted();
    if (out.size() > max) return Fail(std::string(key) + " longer than " + std::to_string(max));
    return true;
  }
  bool Int(const char* key, int& out) {
    if (!Key(key)) return false;
    out = r_.ReadInt();
    return true;
  }
  // The number is taken as it comes; NaN, infinity and negative values are left for CheckRanges at
  // the end of Whole.
  bool Float(const char* key, float& out) {
    if (!Key(key)) return false;
    out = r_.ReadFloat();
    return true;
  }
  bool Vector(const char* key, Vec3& out) {
    if (!Key(key)) return false;
    r_.ReadVector(&out);
    return true;
  }
  bool Soldier(ScenarioSoldier& s);
  bool Role(ScenarioRole& role);
  bool Rules(MatchRules& rules);
  bool Whole(Scenario& s);
  const std::string& Error() const { return error_; }

 private:
  TextReader& r_;
  ScenarioCodec& codec_;
  std::string error_;
};

// Which keys follow depends on GameType. A type outside the known ones matches neither branch and
// is refused later by CheckRanges.
bool FileReading::Rules(MatchRules& m) {
  if (!Key("Rules") || !Int("GameType", m.gameType) || !Float("PauseTime", m.pauseTime)) return false;
  // This key is optional: without it the limit keeps the value a new MatchRules starts with. Save
  // writes it every time.
  if (r_.IsKeyword("TimeLimit", true)) m.timeLimit = r_.ReadFloat();
  if (m.gameType == kGameCheckPlace) {
    if (!Vector("CheckPlaceCenter", m.checkPlaceCenter) || !Float("CheckPlaceRadius", m.checkPlaceRadius) ||
        !Float("TimeToSpendOnCheckPlace", m.timeToSpendOnCheckPlace) || !Int("DefenderColor", m.defenderColour))
      return false;
  } else if (m.gameType == kGameOwnItem) {
    int count = 0;
    if (!Int("InitialPlacesCount", count)) return false;
    // The count is checked before the resize, so a damaged number cannot ask for a huge list.
    if (count < 1 || count > kMaxPlaces) return Fail("InitialPlacesCount outside 1..255");
    m.initialPlaces.resize(std::size_t(count));
    for (Vec3& v : m.initialPlaces) r_.ReadVector(&v);
    if (!Float("TimeToOwn", m.timeToOwn)) return false;
    // The file does not name the item's number; it is looked up here. A result below zero passes
    // this point and is refused by CheckRanges.
    m.itemDefinition = codec_.FindItemDefinition("Golden Turtle");
  }
  return true;
}

bool FileReading::Soldier(ScenarioSoldier& s) {
  std::string model;
  if (!Text("Name", kNameMax, s.name) || !Text("Actor", 200, model)) return false;
  // The file holds the model's name while memory holds its index in the codec's list. Save turns
  // the index back into a name, so the file does not depend on the list's order.
  s.model = codec_.FindModel(model);
  if (s.model < 0) return Fail("actor model \"" + model + "\" is not in the model list");
  if (!Vector("Pos", s.pos)) return false;
  // Optional like TimeLimit; without the key the target keeps its default.
  if (r_.IsKeyword("Target", true)) r_.ReadVector(&s.target);
  if (!Key("Skills")) return false;
  if (!codec_.ReadSkills(r_, s.skills)) return Fail("skills cannot be read");
  int count = 0;
  if (!Key("Inventory") || !Int("ItemsCount", count)) return false;
  if (count < 0 || count > kMaxInventory) return Fail("ItemsCount outside 0..255");
  for (int i = 0; i < count; ++i) {
    ScenarioInventoryItem it;
    std::string why;
    if (!Key("Item")) return false;
    if (!codec_.ReadItemText(r_, true, it.item, why)) return Fail("item " + std::to_string(i) + ": " + why);
    if (!Key("Into")) return false;
    const std::string pocket = r_.ReadToken();
    // 0 means that the name is no pocket type, so a misspelt pocket stops the reading here with
    // the word that was found.
    it.pocketType = ScenarioPocketType(pocket);
    if (it.pocketType == 0) return Fail("no pocket type \"" + pocket + "\"");
    s.inventory.push_back(std::move(it));
  }
  return true;
}

// Colour and AI type come after the soldiers in the file, and a place to attack follows only for
// AI type 2. Save keeps the same order.
bool FileReading::Role(ScenarioRole& role) {
  int count = 0;
  if (!Text("Name", kNameMax, role.name) || !Int("NumSoldiers", count)) return false;
  if (count < 0 || count > kScenarioRoleSoldiers) return Fail("NumSoldiers outside 0..6");
  role.soldiers.resize(std::size_t(count));
  for (ScenarioSoldier& s : role.soldiers)
    if (!Soldier(s)) return false;
  if (!Int("Color", role.colour) || !Int("AIType", role.aiType)) return false;
  if (role.aiType == 2 && !Vector("AttackPlace", role.attackPlace)) return false;
  return true;
}

// Keys are expected in exactly this order, apart from the optional ones, so a key added here needs
// its counterpart at the same spot in Save.
bool FileReading::Whole(Scenario& s) {
  if (!Text("GUID", kGuidMax, s.guid) || !Text("Desc", kDescMax, s.desc) || !Text("Sector", kSectorMax, s.sector))
    return false;
  if (!Int("Time", s.hours)) return false;
  // The minutes have no key of their own: they are the second number after Time, as in "Time 14
  // 30".
  s.minutes = r_.ReadInt();
  if (!Rules(s.rules)) return false;
  int count = 0;
  if (!Int("GroundObjectsCount", count)) return false;
  if (count < 0 || count > kMaxGroundObjects) return Fail("GroundObjectsCount outside 0..255");
  s.groundObjects.resize(std::size_t(count));
  for (ScenarioGroundObject& g : s.groundObjects) {
    std::string why;
    if (!Key("This")) return false;
    if (!codec_.ReadItemText(r_, false, g.item, why)) return Fail("ground object: " + why);
    if (!Vector("Pos", g.pos)) return false;
  }
  if (!Int("NumRoles", count)) return false;
  if (count < 0 || count > kScenarioMaxRoles) return Fail("NumRoles outside 0..8");
  s.roles.resize(std::size_t(count));
  for (ScenarioRole& role : s.roles)
    if (!Role(role)) return false;
  // The whole scenario is complete by now, so the line number in this error is where the reader
  // stands at the end, not where the bad value was.
  if (const char* why = s.CheckRanges(codec_)) return Fail(why);
  return true;
}

void WriteText(TextWriter& w, const char* key, const std::string& text) {
  w.WriteKey(key);
  w.WriteQuoted(text, '"', 34);
}

// The length is cut to one byte: a text of 256 characters would announce 0 and shift all that
// follows. Callers have to check the length first, as WriteNet does.
void PutText(ByteSink& out, const std::string& s) {
  out.U8(std::uint8_t(s.size()));
  for (char c : s) out.U8(std::uint8_t(c));
}

// The length is compared with both the limit and the bytes left before anything is resized. A
// refusal leaves the output text as it was.
bool TakeText(ByteCursor& c, std::size_t max, std::string& out) {
  const std::size_t n = c.U8();
  if (c.Failed() || n > max || !c.Has(n)) return false;
  out.resize(n);
  for (char& ch : out) ch = char(c.U8());
  return true;
}

}  // namespace

// Created on the first call and shared by all callers afterwards; they get a reference to the same
// object.
Scenario& CurrentScenario() {
  static Scenario scenario;
  return scenario;
}

const char* ScenarioPocketName(int type) {
  return type >= kFirstPocketType && type <= kLastPocketType ? PocketPlaceName(type) : nullptr;
}

// The name lookup may know places that are not pockets, so its result is narrowed to the pocket
// range; the rest becomes 0.
int ScenarioPocketType(const std::string& name) {
  const int type = PocketPlaceByName(name);
  return type >= kFirstPocketType && type <= kLastPocketType ? type : 0;
}

// The first item found in the hands decides; with empty hands the description is an empty text.
std::string ScenarioSoldier::HandsItemDescription(ScenarioCodec& codec) const {
  for (const ScenarioInventoryItem& it : inventory)
    if (it.pocketType == ScenarioPocketType("Hands")) return codec.ItemDescription(it.item);
  return {};
}

// Names are compared exactly, case included. If two roles share a name, the earlier one is found.
int Scenario::FindRole(const std::string& name) const {
  for (int i = 0; i < NumRoles(); ++i)
    if (roles[std::size_t(i)].name == name) return i;
  return -1;
}

// The common gate for Load and ReadNet: nullptr means all values hold, otherwise the answer is a
// fixed text that the caller need not free. Fields of one game type are tested only when that type
// is set, because the others are not read and have no effect on it.
const char* Scenario::CheckRanges(ScenarioCodec& codec) const {
  // 24 is accepted as an hour, and with it minutes up to 59.
  if (hours < 0 || hours > 24) return "hours outside 0..24";
  if (minutes < 0 || minutes > 59) return "minutes outside 0..59";
  const MatchRules& m = rules;
  if (m.gameType < kGameNone || m.gameType > kGameOwnItem) return "GameType outside 0..2";
  if (!FiniteNonNegative(m.pauseTime) || !FiniteNonNegative(m.timeLimit)) return "a time not finite or below zero";
  if (!FiniteNonNegative(m.slomoSpeed)) return "pause speed not finite or below zero";
  if (m.gameType == kGameCheckPlace) {
    if (!Finite(m.checkPlaceCenter)) return "CheckPlaceCenter not finite";
    if (!FiniteNonNegative(m.checkPlaceRadius) || !FiniteNonNegative(m.timeToSpendOnCheckPlace) ||
        !FiniteNonNegative(m.timeSpent))
      return "a check place value not finite or below zero";
    // Besides the real colours, kNoColour is allowed and stands for a check place without a
    // defending colour.
    if ((m.defenderColour < 0 || m.defenderColour >= kScenarioColours) && m.defenderColour != kNoColour)
      return "DefenderColor outside 0..7 and not 9";
  }
  if (m.gameType == kGameOwnItem) {
    if (m.initialPlaces.empty()) return "the item has no places";
    if (m.initialPlaces.size() > std::size_t(kMaxPlaces)) return "more than 255 item places";
    for (const Vec3& v : m.initialPlaces)
      if (!Finite(v)) return "an item place not finite";
    // FileReading::Rules stores the lookup's result unchecked, so an item missing from the
    // definitions is caught here.
    if (m.itemDefinition < 0) return "the item \"Golden Turtle\" is not defined";
    if (!FiniteNonNegative(m.timeToOwn) || !FiniteNonNegative(m.ownTimeLeft)) return "an item time not finite";
    // Either nobody holds the item or the holder is one of 16 sides, numbered from 0.
    if (m.holder != kNoHolder && (m.holder < 0 || m.holder >= 16)) return "holder side outside 0..15";
  }
  if (roles.size() > std::size_t(kScenarioMaxRoles)) return "more than 8 roles";
  if (groundObjects.size() > std::size_t(kMaxGroundObjects)) return "more than 255 ground objects";
  for (const ScenarioGroundObject& g : groundObjects)
    if (!Finite(g.pos)) return "a ground object's place is not finite";
  const int models = codec.ModelCount();
  for (const ScenarioRole& r : roles) {
    if (r.soldiers.size() > std::size_t(kScenarioRoleSoldiers)) return "a role of more than 6 soldiers";
    if (r.colour < 0 || r.colour >= kScenarioColours) return "Color outside 0..7";
    if (r.aiType < 0 || r.aiType > 2) return "AIType outside 0..2";
    // Tested for every role, even where the AI type makes no use of the place.
    if (!Finite(r.attackPlace)) return "AttackPlace not finite";
    for (const ScenarioSoldier& s : r.soldiers) {
      if (s.model < 0 || s.model >= models) return "a soldier's actor model is not in the model list";
      if (!Finite(s.pos) || !Finite(s.target)) return "a soldier's place is not finite";
      if (s.inventory.size() > std::size_t(kMaxInventory)) return "more than 255 items on a soldier";
      for (const ScenarioInventoryItem& it : s.inventory)
        if (it.pocketType < kFirstPocketType || it.pocketType > kLastPocketType) return "pocket type outside 1..74";
    }
  }
  return nullptr;
}

// A failure empties the scenario instead of keeping the previous one, unlike ReadNet, which leaves
// it alone. The error text is written on failure only.
bool Scenario::Load(TextReader& r, ScenarioCodec& codec, std::string* error) {
  Scenario read;
  FileReading f(r, codec);
  if (!f.Whole(read)) {
    *this = Scenario();
    if (error) *error = f.Error();
    return false;
  }
  // Set last, after the reading and the range checks have passed, so that valid vouches for both.
  read.valid = true;
  *this = std::move(read);
  return true;
}

bool Scenario::LoadFile(const std::string& gamePath, ScenarioCodec& codec, std::string* error) {
  TextReader r;
  if (!r.Open(gamePath, true)) {
    *this = Scenario();
    if (error) *error = "cannot be read";
    return false;
  }
  return Load(r, codec, error);
}

// Writes the keys in the order FileReading::Whole expects them. The running state of a match, such
// as the time spent on the check place, the time left to own the item and its holder, is not saved
// here; WriteNet sends it.
void Scenario::Save(TextWriter& w, ScenarioCodec& codec) const {
  // Whole looks for GUID first, so loading depends on the reader passing over this dashed line,
  // and likewise over the ones between soldiers.
  w.WriteKey("//--------------------", false);
  WriteText(w, "GUID", guid);
  WriteText(w, "Desc", desc);
  WriteText(w, "Sector", sector);
  w.WriteKey("Time");
  w.WriteInt(hours);
  w.WriteInt(minutes);
  w.WriteKey("Rules");
  w.WriteKey("GameType");
  w.WriteInt(rules.gameType);
  w.WriteKey("PauseTime");
  w.WriteFloat(rules.pauseTime);
  w.WriteKey("TimeLimit");
  w.WriteFloat(rules.timeLimit);
  if (rules.gameType == kGameCheckPlace) {
    w.WriteKey("CheckPlaceCenter");
    w.WriteVector(rules.checkPlaceCenter);
    w.WriteKey("CheckPlaceRadius");
    w.WriteFloat(rules.checkPlaceRadius);
    w.WriteKey("TimeToSpendOnCheckPlace");
    w.WriteFloat(rules.timeToSpendOnCheckPlace);
    w.WriteKey("DefenderColor");
    w.WriteInt(rules.defenderColour);
  } else if (rules.gameType == kGameOwnItem) {
    w.WriteKey("InitialPlacesCount");
    w.WriteInt(int(rules.initialPlaces.size()));
    for (const Vec3& v : rules.initialPlaces) {
      w.NewLine();
      w.WriteVector(v);
    }
    w.WriteKey("TimeToOwn");
    w.WriteFloat(rules.timeToOwn);
  }
  w.WriteKey("GroundObjectsCount");
  w.WriteInt(int(groundObjects.size()));
  for (const ScenarioGroundObject& g : groundObjects) {
    w.WriteKey("This");
    codec.WriteItemText(g.item, false, w);
    w.WriteKey("Pos");
    w.WriteVector(g.pos);
  }
  w.WriteKey("NumRoles");
  w.WriteInt(NumRoles());
  for (const ScenarioRole& role : roles) {
    WriteText(w, "Name", role.name);
    w.WriteKey("NumSoldiers");
    w.WriteInt(role.NumSoldiers());
    for (const ScenarioSoldier& s : role.soldiers) {
      w.WriteKey("//----------", true);
      WriteText(w, "Name", s.name);
      WriteText(w, "Actor", codec.ModelName(s.model));
      w.WriteKey("Pos");
      w.WriteVector(s.pos);
      w.WriteKey("Target");
      w.WriteVector(s.target);
      w.WriteKey("Skills");
      codec.WriteSkills(s.skills, w);
      w.WriteKey("Inventory");
      w.WriteKey("ItemsCount");
      w.WriteInt(int(s.inventory.size()));
      for (const ScenarioInventoryItem& it : s.inventory) {
        w.WriteKey("Item");
        codec.WriteItemText(it.item, true, w);
        w.WriteKey("Into", false);
        if (const char* name = ScenarioPocketName(it.pocketType)) w.WriteKey(name, false);
      }
    }
    w.WriteKey("Color");
    w.WriteInt(role.colour);
    w.WriteKey("AIType");
    w.WriteInt(role.aiType);
    // Must match the condition in FileReading::Role; a place written for another AI type would be
    // met there as a wrong key.
    if (role.aiType == 2) {
      w.WriteKey("AttackPlace");
      w.WriteVector(role.attackPlace);
    }
  }
  w.NewLine();
}

// Appends the scenario to the output in the layout ReadNet takes apart; a change of order, width
// or condition has to be made in both. False means that a text or list is over its limit.
bool Scenario::WriteNet(std::vector<std::uint8_t>& out) const {
  if (guid.size() > kGuidMax || desc.size() > kDescMax || sector.size() > kSectorMax) return false;
  if (groundObjects.size() > std::size_t(kMaxGroundObjects) || roles.size() > std::size_t(kScenarioMaxRoles) ||
      rules.initialPlaces.size() > std::size_t(kMaxPlaces))
    return false;
  // Everything is gathered here first and appended at the end, because the limits of roles and
  // soldiers are checked along the way. A refusal halfway leaves the caller's buffer untouched.
  std::vector<std::uint8_t> bytes;
  ByteSink o(bytes);
  PutText(o, guid);
  PutText(o, desc);
  PutText(o, sector);
  o.U8(std::uint8_t(hours));
  o.U8(std::uint8_t(minutes));
  o.I32(rules.gameType);
  o.F32(rules.pauseTime);
  o.F32(rules.timeLimit);
  if (rules.gameType == kGameCheckPlace) {
    o.V3(rules.checkPlaceCenter);
    o.F32(rules.checkPlaceRadius);
    o.F32(rules.timeToSpendOnCheckPlace);
    o.F32(rules.timeSpent);
    o.I32(rules.defenderColour);
  } else if (rules.gameType == kGameOwnItem) {
    o.I32(rules.itemDefinition);
    o.I32(int(rules.initialPlaces.size()));
    for (const Vec3& v : rules.initialPlaces) o.V3(v);
    o.F32(rules.timeToOwn);
    o.F32(rules.ownTimeLeft);
    o.U8(std::uint8_t(rules.holder));
  }
  o.U8(std::uint8_t(groundObjects.size()));
  for (const ScenarioGroundObject& g : groundObjects) {
    // Item bytes go out without a length in front. The reader asks the codec's ItemNetSize where
    // each one ends.
    bytes.insert(bytes.end(), g.item.begin(), g.item.end());
    o.V3(g.pos);
  }
  o.U8(std::uint8_t(roles.size()));
  for (const ScenarioRole& r : roles) {
    if (r.name.size() > kNameMax || r.soldiers.size() > std::size_t(kScenarioRoleSoldiers)) return false;
    PutText(o, r.name);
    o.U8(std::uint8_t(r.soldiers.size()));
    for (const ScenarioSoldier& s : r.soldiers) {
      if (s.name.size() > kNameMax || s.inventory.size() > std::size_t(kMaxInventory)) return false;
      PutText(o, s.name);
      o.I32(s.model);
      o.V3(s.pos);
      o.V3(s.target);
      // The skill record has a fixed size, so no count is sent with it.
      bytes.insert(bytes.end(), s.skills.begin(), s.skills.end());
      o.U8(std::uint8_t(s.inventory.size()));
      for (const ScenarioInventoryItem& it : s.inventory) {
        bytes.insert(bytes.end(), it.item.begin(), it.item.end());
        o.U8(std::uint8_t(it.pocketType));
      }
    }
    o.U8(std::uint8_t(r.colour));
    o.U8(std::uint8_t(r.aiType));
    if (r.aiType == 2) o.V3(r.attackPlace);
  }
  out.insert(out.end(), bytes.begin(), bytes.end());
  return true;
}

// Answers the number of bytes used, so the caller can go on reading behind the scenario, or 0 when
// it is refused. A refusal leaves this scenario unchanged, since all reading goes into a local
// one.
std::size_t Scenario::ReadNet(const std::uint8_t* data, std::size_t size, ScenarioCodec& codec, std::string* error) {
  auto refuse = [&](const char* why) -> std::size_t {
    if (error) *error = why;
    return 0;
  };
  if (!data) return refuse("no bytes");
  ByteCursor c(data, size);
  Scenario s;
  auto item = [&](std::vector<std::uint8_t>& out) {
    std::string why;
    // The codec measures the item from its own bytes. A size of 0 means it could not, and a size
    // beyond the bytes left is refused before the copy.
    const std::size_t n = codec.ItemNetSize(data + c.Pos(), c.Left(), why);
    if (n == 0 || n > c.Left()) return false;
    out.assign(data + c.Pos(), data + c.Pos() + n);
    return c.Skip(n);
  };
  if (!TakeText(c, kGuidMax, s.guid) || !TakeText(c, kDescMax, s.desc) || !TakeText(c, kSectorMax, s.sector))
    return refuse("a head text is cut short or too long");
  s.hours = c.U8();
  s.minutes = c.U8();
  MatchRules& m = s.rules;
  m.gameType = c.I32();
  m.pauseTime = c.F32();
  m.timeLimit = c.F32();
  // Checked before the game type is used, because it decides how the bytes after it are read.
  if (c.Failed()) return refuse("rules cut short");
  if (m.gameType == kGameCheckPlace) {
    m.checkPlaceCenter = c.V3();
    m.checkPlaceRadius = c.F32();
    m.timeToSpendOnCheckPlace = c.F32();
    m.timeSpent = c.F32();
    m.defenderColour = c.I32();
  } else if (m.gameType == kGameOwnItem) {
    m.itemDefinition = c.I32();
    const std::int32_t count = c.I32();
    // The count arrives as a full 32-bit number, so its range must be settled before the resize
    // below.
    if (c.Failed() || count < 1 || count > kMaxPlaces) return refuse("item place count outside 1..255");
    m.initialPlaces.resize(std::size_t(count));
    for (Vec3& v : m.initialPlaces) v = c.V3();
    m.timeToOwn = c.F32();
    m.ownTimeLeft = c.F32();
    m.holder = c.U8();
    // Definition numbers are only comparable when both ends have the same definitions. The
    // received number must therefore equal the one found here by name.
    if (!c.Failed() && m.itemDefinition != codec.FindItemDefinition("Golden Turtle"))
      return refuse("the item is not \"Golden Turtle\"");
  }
  if (c.Failed()) return refuse("rules cut short");
  s.groundObjects.resize(c.U8());
  for (ScenarioGroundObject& g : s.groundObjects) {
    if (!item(g.item)) return refuse("a ground object cannot be read");
    g.pos = c.V3();
  }
  const int roles = c.U8();
  if (c.Failed()) return refuse("cut short before the roles");
  if (roles > kScenarioMaxRoles) return refuse("more than 8 roles");
  s.roles.resize(std::size_t(roles));
  for (ScenarioRole& r : s.roles) {
    if (!TakeText(c, kNameMax, r.name)) return refuse("a role name is cut short or too long");
    const int soldiers = c.U8();
    if (c.Failed() || soldiers > kScenarioRoleSoldiers) return refuse("a role of more than 6 soldiers");
    r.soldiers.resize(std::size_t(soldiers));
    for (ScenarioSoldier& sd : r.soldiers) {
      if (!TakeText(c, kNameMax, sd.name)) return refuse("a soldier's name is cut short or too long");
      sd.model = c.I32();
      sd.pos = c.V3();
      sd.target = c.V3();
      for (std::uint8_t& b : sd.skills) b = c.U8();
      // The last byte of the skill record must be zero; a record with anything else there is
      // refused.
      if (!c.Failed() && sd.skills.back() != 0) return refuse("a skill record with progress");
      sd.inventory.resize(c.U8());
      if (c.Failed()) return refuse("a soldier is cut short");
      for (ScenarioInventoryItem& it : sd.inventory) {
        if (!item(it.item)) return refuse("an inventory item cannot be read");
        it.pocketType = c.U8();
      }
    }
    r.colour = c.U8();
    r.aiType = c.U8();
    // Present only for AI type 2, just as WriteNet sends it. Reading it for other types would
    // swallow the start of the next role.
    if (r.aiType == 2) r.attackPlace = c.V3();
    if (c.Failed()) return refuse("a role is cut short");
  }
  if (c.Failed()) return refuse("cut short");
  // The counts and lengths were checked on the way; this covers the values, such as model indexes,
  // colours, pocket types and finite places.
  if (const char* why = s.CheckRanges(codec)) return refuse(why);
  s.valid = true;
  *this = std::move(s);
  return c.Pos();
}

// ---- Summary ----
// 0..31 GUID with its zero, int hours, int minutes, int PauseTime, byte flag
// b, int TimeLimit, byte flag a, byte pause flag, int pause value (the speed
// in thousandths), 48 slot flags, 8 colours.

namespace {
// Byte offsets without padding: the flag at 44 pushes the time limit to the odd offset 45. The
// slots take 8 times 6 bytes from 55, which puts the colours at 103, and the assertion below ties
// their end to the summary's size.
constexpr std::size_t kSumHours = 32, kSumMinutes = 36, kSumPause = 40, kSumFlagB = 44, kSumLimit = 45, kSumFlagA = 49,
                      kSumSlomo = 50, kSumSlomoValue = 51, kSumSlots = 55, kSumColours = 103;
static_assert(kSumColours + kScenarioMaxRoles == kSummaryBytes);

// Writes the lowest byte first whatever the machine's own order, and byte by byte because the
// offsets need not be aligned. 300 becomes 44, 1, 0, 0.
void PutI32(std::uint8_t* at, std::int32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = std::uint8_t(std::uint32_t(v) >> (8 * i));
}
std::int32_t GetI32(const std::uint8_t* at) {
  return std::int32_t(std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 |
                      std::uint32_t(at[3]) << 24);
}
// Drops the fraction, so 90.7 becomes 90. NaN, infinity, negative values and those from 2e9
// upwards become 0, since converting a float that does not fit the integer is undefined.
std::int32_t WholeSeconds(float v) { return std::isfinite(v) && v >= 0 && v < 2e9f ? std::int32_t(v) : 0; }
}  // namespace

ScenarioSummary ScenarioSummary::FromScenario(const Scenario& s) {
  ScenarioSummary out;
  std::uint8_t* b = out.bytes.data();
  // Copies at most one byte less than the field holds, which keeps the last byte free for the
  // closing zero that ApplyTo demands.
  std::memcpy(b, s.guid.data(), std::min(s.guid.size(), kGuidField - 1));
  PutI32(b + kSumHours, s.hours);
  PutI32(b + kSumMinutes, s.minutes);
  PutI32(b + kSumPause, WholeSeconds(s.rules.pauseTime));
  b[kSumFlagB] = s.rules.sharedPause ? 1 : 0;
  PutI32(b + kSumLimit, WholeSeconds(s.rules.timeLimit));
  b[kSumFlagA] = s.rules.timeOutPenalty ? 1 : 0;
  b[kSumSlomo] = s.rules.slomo ? 1 : 0;
  // Sent in thousandths to keep part of the fraction: a speed of 0.25 travels as 250. ApplyTo
  // divides it again.
  PutI32(b + kSumSlomoValue, WholeSeconds(s.rules.slomoSpeed * 1000.0f));
  for (int r = 0; r < s.NumRoles() && r < kScenarioMaxRoles; ++r) {
    const ScenarioRole& role = s.roles[std::size_t(r)];
    for (int k = 0; k < kScenarioRoleSoldiers; ++k)
      b[kSumSlots + std::size_t(r * kScenarioRoleSoldiers + k)] = role.slots[std::size_t(k)] ? 1 : 0;
    b[kSumColours + std::size_t(r)] = std::uint8_t(role.colour);
  }
  return out;
}

// Takes only the first kSummaryBytes and ignores what follows. The contents are not judged here
// but in ApplyTo.
bool ScenarioSummary::Read(const std::uint8_t* data, std::size_t size) {
  if (!data || size < kSummaryBytes) return false;
  std::copy(data, data + kSummaryBytes, bytes.begin());
  return true;
}

std::string ScenarioSummary::Guid() const {
  const auto* b = reinterpret_cast<const char*>(bytes.data());
  // strnlen stops at the end of the field, so a GUID without its closing zero gives a full-length
  // text instead of running on into the hours.
  return std::string(b, strnlen(b, kGuidField));
}

// All checks come before the first assignment, so a refused summary leaves the scenario as it was.
// The GUID is only checked for its closing zero, not compared with the scenario's own; a caller
// who needs that match has Guid for it.
bool ScenarioSummary::ApplyTo(Scenario& s) const {
  const std::uint8_t* b = bytes.data();
  if (std::memchr(b, 0, kGuidField) == nullptr) return false;
  const int hours = GetI32(b + kSumHours), minutes = GetI32(b + kSumMinutes);
  const int pause = GetI32(b + kSumPause), limit = GetI32(b + kSumLimit), slomo = GetI32(b + kSumSlomoValue);
  if (hours < 0 || hours > 24 || minutes < 0 || minutes > 59 || pause < 0 || limit < 0 || slomo < 0) return false;
  if (b[kSumFlagA] > 1 || b[kSumFlagB] > 1 || b[kSumSlomo] > 1) return false;
  // All 48 slots and, below, all 8 colours are checked, including those of roles the scenario does
  // not have.
  for (std::size_t i = 0; i < std::size_t(kScenarioMaxRoles * kScenarioRoleSoldiers); ++i)
    if (b[kSumSlots + i] > 1) return false;
  for (int r = 0; r < kScenarioMaxRoles; ++r)
    if (b[kSumColours + std::size_t(r)] >= kScenarioColours) return false;
  s.hours = hours;
  s.minutes = minutes;
  // Whole seconds come back, so a pause time of 90.7 returns from a round trip as 90.
  s.rules.pauseTime = float(pause);
  s.rules.sharedPause = b[kSumFlagB] != 0;
  s.rules.timeLimit = float(limit);
  s.rules.timeOutPenalty = b[kSumFlagA] != 0;
  s.rules.slomo = b[kSumSlomo] != 0;
  s.rules.slomoSpeed = float(slomo) / 1000.0f;
  for (int r = 0; r < s.NumRoles() && r < kScenarioMaxRoles; ++r) {
    ScenarioRole& role = s.roles[std::size_t(r)];
    for (int k = 0; k < kScenarioRoleSoldiers; ++k)
      role.slots[std::size_t(k)] = b[kSumSlots + std::size_t(r * kScenarioRoleSoldiers + k)] != 0;
    role.colour = b[kSumColours + std::size_t(r)];
  }
  return true;
}

// ---- The list ----

bool ReadScenarioHeader(TextReader& r, ScenarioEntry& e) {
  if (!r.IsKeyword("GUID", true)) return false;
  e.guid = r.ReadQuoted();
  if (!r.IsKeyword("Desc", true)) return false;
  e.desc = r.ReadQuoted();
  if (!r.IsKeyword("Sector", true)) return false;
  e.sector = r.ReadQuoted();
  // Searches forward instead of expecting the key next, because Time and the rest of the rules
  // stand in between. The same goes for NumRoles, which follows the ground objects.
  if (!r.FindKeyword("GameType", true)) return false;
  e.gameType = r.ReadInt();
  if (!r.FindKeyword("NumRoles", true)) return false;
  e.numRoles = r.ReadInt();
  return e.guid.size() <= kGuidMax && !e.guid.empty() && e.numRoles >= 0 && e.numRoles <= kScenarioMaxRoles;
}

namespace {
// Goes through subfolders as well, down to eight levels below the starting folder, which also puts
// an end to the recursion. A file without a usable head is logged and skipped, and the walk goes
// on.
void Walk(const std::string& folder, std::vector<ScenarioEntry>& out, int depth) {
  if (depth > 8) return;
  for (const plat::fs::FoundEntry& f : plat::fs::Find(folder + "\\*")) {
    const std::string path = folder + "\\" + f.name;
    if (f.folder) {
      Walk(path, out, depth + 1);
      continue;
    }
    TextReader r;
    ScenarioEntry e;
    if (!r.Open(path, true) || !ReadScenarioHeader(r, e)) {
      LogMessage(4, "Scenario %s has no readable head; left out of the list", path.c_str());
      continue;
    }
    e.path = path;
    out.push_back(std::move(e));
  }
}
}  // namespace

std::vector<ScenarioEntry> ListScenarios(const std::string& folder) {
  std::vector<ScenarioEntry> out;
  Walk(folder, out, 0);
  // Sorted by path so that the order does not depend on how the file system lists its entries.
  // ScenarioList::First and the choice between equal GUIDs in Find rest on it.
  std::sort(out.begin(), out.end(), [](const ScenarioEntry& a, const ScenarioEntry& b) { return a.path < b.path; });
  return out;
}

// The folder is searched at the first call only. The separate flag keeps an empty result from
// being searched for again, and files added later stay unseen while it is set.
const std::vector<ScenarioEntry>& ScenarioList::Entries() {
  if (!m_Made) {
    m_Entries = ListScenarios("Scenarios");
    m_Made = true;
  }
  return m_Entries;
}

// The pointer leads into the cached list and lives no longer than its entries. Of several files
// with one GUID, the first by path is found.
const ScenarioEntry* ScenarioList::Find(const std::string& guid) {
  for (const ScenarioEntry& e : Entries())
    if (e.guid == guid) return &e;
  return nullptr;
}

const ScenarioEntry* ScenarioList::First() { return Entries().empty() ? nullptr : &Entries().front(); }

ScenarioList& GameScenarioList() {
  static ScenarioList list;
  return list;
}

// Only a path is made up here; nothing is created. A sent name of "maps/My Level.v2.sqs" loses its
// folder, its ending, the space and the remaining dot, and gives "MyLevelv2.sqs" in the folder for
// received scenarios.
std::string ReceivedScenarioPath(const std::string& sentName) {
  // The base name only: whatever folders the sender names are dropped, and
  // only letters, digits, '-', '_' and '.' remain (no leading dot).
  std::string base = sentName;
  const std::size_t cut = base.find_last_of("\\/");
  if (cut != std::string::npos) base = base.substr(cut + 1);
  const std::size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.resize(dot);
  std::string safe;
  for (char c : base) {
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '-' || c == '_') safe += c;
    if (safe.size() >= 64) break;
  }
  // A name made up entirely of dropped characters, or an empty one, still needs a file name.
  if (safe.empty()) safe = "Scenario";
  const std::string folder = "Scenarios\\!Received!\\";
  std::string path = folder + safe + ".sqs";
  // A file that is already there is not to be overwritten, so a number is tried behind the name:
  // Foo.sqs, then Foo1.sqs, then Foo2.sqs.
  for (int n = 1; plat::fs::Exists(path) && n < 10000; ++n) path = folder + safe + std::to_string(n) + ".sqs";
  return path;
}
