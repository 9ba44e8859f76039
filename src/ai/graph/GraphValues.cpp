/*
 * Holds the running id counters and the name and priority tables of behaviour graphs, and gives
 * typed values their meaning. Lookups are range-checked, so a bad index yields "?" or -1000
 * instead of a read past the table. A value's type decides how its payload is read: Init sets the
 * starting payload, AsBool judges it, and Assign and Equals can fall back on AsBool when types
 * differ.
 */
#include "ai/graph/GraphValues.h"

#include "Monster/actors/ActorRegistry.h"
#include "core/TextWriter.h"

namespace graph {

int NextAUID = 0;
int NextEUID = 0;

namespace {

const char* const kNodeKindNames[kNodeKindCount] = {
    "None",         "Event",         "Control",        "Custom",
    "Parametrized", "Dummy",         "EndOfSubAction", "StartRecord",
    "EndRecord",    "Replay",        "Primitive",      "Go2Point",
    "StepTurn",     "Aim",           "Fire",           "Wait",
    "Lay",          "Sit",           "Stand",          "Take and drop grenade",
    "Retreat",      "Skip",          "ReloadAmmo",     "GetLastViewedEnemy",
    "ChooseEnemy",  "Follow player", "Look around"};

// Types 4..6 keep their double quotes: they are drawn with them.
const char* const kParamActionTypeNames[kParamActionTypeCount] = {
    "None", "Event", "Control", "", "\"Fire to monster\"", "\"GetRoleOfEnemy\"", "\"GetDistToEnemy\""};

const char* const kControlTypeNames[kControlTypeCount] = {"None", "If", "Switch", "Goto"};

const char* const kAIEventTypeNames[kAIEventTypeCount] = {"None",
                                                          "GrenadeDown",
                                                          "Sound",
                                                          "GrenadeFly",
                                                          "UnderFire",
                                                          "Explosion",
                                                          "WillBeHit",
                                                          "EncounteredEnemy",
                                                          "Weapon has no ammo",
                                                          "NoTarget",
                                                          "LookAtSomeEnemy",
                                                          "Lightness  exceed liminal",
                                                          "Lightness became normal",
                                                          "NULL",
                                                          "Door was opened",
                                                          "FastTurn"};

// Indexed by event type, so the order must follow AIEventType: type 4 gives 8, type 7 gives 6. A
// row forgotten at the end would still compile and count as priority 0.
const int kAIEventPriorities[kAIEventTypeCount] = {-1000, -1, -1, 8, 8, 7, 7, 6, 5, 3, 0, 0, 0, 0, 0, 0};

template <int N>
const char* NameFromTable(const char* const (&table)[N], int index) {
  return index >= 0 && index < N ? table[index] : "?";
}

}  // namespace

const char* NodeKindName(int kind) { return NameFromTable(kNodeKindNames, kind); }
const char* ParamActionTypeName(int type) { return NameFromTable(kParamActionTypeNames, type); }
const char* ControlTypeName(int type) { return NameFromTable(kControlTypeNames, type); }
const char* AIEventTypeName(int type) { return NameFromTable(kAIEventTypeNames, type); }
int AIEventPriority(int type) { return type >= 0 && type < kAIEventTypeCount ? kAIEventPriorities[type] : -1000; }

void ActionValue::Init(int t) {
  type = t;
  // Minus one marks unset because 0 is a real role: AsBool takes role 0 as true.
  payload = (t == vtRole || t == vtActor) ? -1 : 0;
}

bool ActionValue::AsBool() const {
  switch (type) {
    case vtRole:
      return payload != -1;
    case vtDistance:
      return payload != 0;
    case vtBool:
      return payload == 1;
    case vtActor:
      return ActorValue() != nullptr;
    default:
      return false;
  }
}

void ActionValue::Assign(const ActionValue& b) {
  if (type == b.type) {
    payload = b.payload;
    return;
  }
  // A distance of 2 assigned to a role leaves a bool with payload 1; the old type is lost.
  type = vtBool;
  if (b.type != vtNone) payload = b.AsBool() ? 1 : 0;
}

bool ActionValue::Equals(const ActionValue& b) const {
  if (type == vtNone) return false;
  if (type == b.type) return payload == b.payload;
  // Only a bool on the left compares by truth: bool 1 equals distance 2, but distance 2 against
  // bool 1 compares the payloads 2 and 1 and fails.
  if (type == vtBool) return AsBool() == b.AsBool();
  return payload == b.payload;
}

ZMonster* ActionValue::ActorValue() const {
  return type == vtActor && payload != -1 ? FindActorByGUMID(payload) : nullptr;
}

void ActionValue::Save(TextWriter& w) const {
  // A type 0 value, or an actor value without an actor, ends after its type, so a reader has to
  // accept a record with neither payload key.
  w.WriteKey("Type");
  w.WriteInt(type);
  if (type == vtRole || type == vtDistance || type == vtBool) {
    w.WriteKey("Value");
    w.WriteInt(payload);
  } else if (type == vtActor && payload != -1) {
    w.WriteKey("EnemyID");
    w.WriteInt(payload);
  }
}

AIEvent MakeAIEvent(int type) {
  AIEvent e;
  // The counter moves on with each event made, even if the caller then replaces the id, as
  // SAEventData::Load does.
  e.euid = NextEUID++;
  e.type = type;
  e.priority = AIEventPriority(type);
  return e;
}

}  // namespace graph
