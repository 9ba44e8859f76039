// A battle for skirmish and multiplayer: the sector and time of day, the rules
// by which the match is won, the objects on the ground and the roles sides
// take, each with its soldiers. Read from "Scenarios\" in the scrambled text
// form, sent by the server in a binary form, summed up for the lobby.
//
// Items, skill records and actor models belong to libraries above this one:
// the scenario keeps an item as its network form and a skill record as its
// packed form, and a ScenarioCodec installed by the game turns text into
// those forms and checks them. Every file and every received form is outside
// input: anything out of range refuses the whole scenario.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/MathTypes.h"

class TextReader;
class TextWriter;

inline constexpr int kScenarioMaxRoles = 8;
inline constexpr int kScenarioRoleSoldiers = 6;
inline constexpr int kScenarioColours = 8;
// A DefenderColor no role has, and the draw result code.
inline constexpr int kNoColour = 9;
inline constexpr int kDrawResult = 9;
// The holder of the item when nobody holds it.
inline constexpr int kNoHolder = 64;
// Pocket types an inventory entry may go into.
inline constexpr int kFirstPocketType = 1;
inline constexpr int kLastPocketType = 74;
// The packed skill record: current values, initial values, a zero.
inline constexpr std::size_t kScenarioSkillBytes = 53;
// The summary exchanged in the lobby.
inline constexpr std::size_t kSummaryBytes = 111;
inline constexpr std::size_t kGuidField = 32;

enum ScenarioGameType : int { kGameNone = 0, kGameCheckPlace = 1, kGameOwnItem = 2 };

// The name of pocket type 1..74 after "Into"; null for any other number.
const char* ScenarioPocketName(int type);
// The pocket type of a name, 0 for none.
int ScenarioPocketType(const std::string& name);

// What the scenario asks of the item, skill and model libraries.
class ScenarioCodec {
 public:
  virtual ~ScenarioCodec() = default;
  // An item in its saved block form (ground objects) or inventory entry form,
  // as its network form. False with `error` when refused.
  virtual bool ReadItemText(TextReader& r, bool inventoryForm, std::vector<std::uint8_t>& net, std::string& error) = 0;
  virtual void WriteItemText(const std::vector<std::uint8_t>& net, bool inventoryForm, TextWriter& w) = 0;
  // The bytes the item network form at `data` takes; 0 with `error` when refused.
  virtual std::size_t ItemNetSize(const std::uint8_t* data, std::size_t size, std::string& error) = 0;
  virtual std::string ItemDescription(const std::vector<std::uint8_t>& net) = 0;
  // The definition index of an item name, -1 for none.
  virtual int FindItemDefinition(const std::string& name) = 0;
  // The skill record's saved form to its packed form.
  virtual bool ReadSkills(TextReader& r, std::array<std::uint8_t, kScenarioSkillBytes>& packed) = 0;
  virtual void WriteSkills(const std::array<std::uint8_t, kScenarioSkillBytes>& packed, TextWriter& w) = 0;
  // The actor model list ("Ini\ActorsBase.ini"): index of a name, -1 for none.
  virtual int FindModel(const std::string& name) = 0;
  virtual std::string ModelName(int index) = 0;
  virtual int ModelCount() = 0;
};
// The game's codec (null until installed: no scenario can then be read).
ScenarioCodec* GetScenarioCodec();
void SetScenarioCodec(ScenarioCodec* codec);

struct ScenarioInventoryItem {
  std::vector<std::uint8_t> item;  // network form
  int pocketType = 0;              // 1..74
};

struct ScenarioSoldier {
  std::string name = "No name";
  int model = -1;  // index into the model list
  Vec3 pos, target;
  std::array<std::uint8_t, kScenarioSkillBytes> skills{};
  std::vector<ScenarioInventoryItem> inventory;
  // The description of the item bound for the hands; empty for none.
  std::string HandsItemDescription(ScenarioCodec& codec) const;
};

struct ScenarioRole {
  std::string name;
  std::array<bool, kScenarioRoleSoldiers> slots{true, true, true, true, true, true};
  std::vector<ScenarioSoldier> soldiers;
  int colour = 0;  // sides of one colour are allies
  int aiType = 0;  // 0, 1 or 2 (attack AttackPlace)
  Vec3 attackPlace;
  int NumSoldiers() const { return int(soldiers.size()); }
};

struct MatchRules {
  int gameType = kGameNone;
  float pauseTime = 0;
  bool timeOutPenalty = false;  // rule flag a, set in the lobby
  bool sharedPause = true;      // rule flag b: a team shares its pause time by members
  float timeLimit = 0;          // seconds, 0 = none; the time left while a match runs
  bool slomo = false;           // pause speed instead of a stop, set in the lobby
  float slomoSpeed = 0.1f;
  // Game type 1.
  Vec3 checkPlaceCenter;
  float checkPlaceRadius = 0;
  float timeToSpendOnCheckPlace = 0;
  float timeSpent = 0;  // not saved
  int defenderColour = kNoColour;
  // Game type 2.
  int itemDefinition = -1;  // "Golden Turtle"
  std::vector<Vec3> initialPlaces;
  float timeToOwn = 0;
  float ownTimeLeft = 0;   // not saved
  int holder = kNoHolder;  // not saved
};

struct ScenarioGroundObject {
  std::vector<std::uint8_t> item;  // network form
  Vec3 pos;
};

class Scenario {
 public:
  bool valid = false;
  std::string guid = "Invalid GUID";  // at most 31
  std::string desc = "No description";
  std::string sector = "No sector";
  int hours = 0, minutes = 0;
  std::vector<ScenarioGroundObject> groundObjects;
  std::vector<ScenarioRole> roles;
  MatchRules rules;

  int NumRoles() const { return int(roles.size()); }
  // The first role of that name, -1 for none.
  int FindRole(const std::string& name) const;

  // Reads the file form. A refused file leaves the defaults (not valid) and
  // says why in `error`, with the line it stopped at.
  bool Load(TextReader& r, ScenarioCodec& codec, std::string* error = nullptr);
  bool LoadFile(const std::string& gamePath, ScenarioCodec& codec, std::string* error = nullptr);
  void Save(TextWriter& w, ScenarioCodec& codec) const;

  // The network form; WriteNet false when a count does not fit its byte.
  bool WriteNet(std::vector<std::uint8_t>& out) const;
  // The bytes read, 0 (scenario unchanged) when refused.
  std::size_t ReadNet(const std::uint8_t* data, std::size_t size, ScenarioCodec& codec, std::string* error = nullptr);

  // Why the values cannot be played; null when they can.
  const char* CheckRanges(ScenarioCodec& codec) const;
};

// The lobby's short form of a scenario's lobby-side values.
struct ScenarioSummary {
  std::array<std::uint8_t, kSummaryBytes> bytes{};
  static ScenarioSummary FromScenario(const Scenario& s);
  // Copies the values back (roles the scenario has only). False (nothing
  // changed) for values out of range.
  bool ApplyTo(Scenario& s) const;
  void Write(std::vector<std::uint8_t>& out) const { out.insert(out.end(), bytes.begin(), bytes.end()); }
  bool Read(const std::uint8_t* data, std::size_t size);
  std::string Guid() const;
};

// The scenario of this game's session or match.
Scenario& CurrentScenario();

// One scenario file found under "Scenarios\".
struct ScenarioEntry {
  std::string guid;
  int gameType = 0;
  std::string path;  // game path
  std::string desc;
  std::string sector;
  int numRoles = 0;
};
// Reads the head of a scenario file: GUID, Desc, Sector, then GameType and
// NumRoles further on. False for a file that does not have them.
bool ReadScenarioHeader(TextReader& r, ScenarioEntry& e);
// Every readable scenario under `folder` and its subfolders, by path.
std::vector<ScenarioEntry> ListScenarios(const std::string& folder = "Scenarios");

// The list made on first use and dropped after a scenario was received.
class ScenarioList {
 public:
  const ScenarioEntry* Find(const std::string& guid);
  const ScenarioEntry* First();
  void Drop() {
    m_Made = false;
    m_Entries.clear();
  }
  const std::vector<ScenarioEntry>& Entries();

 private:
  bool m_Made = false;
  std::vector<ScenarioEntry> m_Entries;
};
ScenarioList& GameScenarioList();

// The file name a received scenario is stored under in "Scenarios\!Received!\":
// a safe form of the sent name with ".sqs"; a name already there gets a number.
std::string ReceivedScenarioPath(const std::string& sentName);
