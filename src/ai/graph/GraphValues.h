// The small records of behaviour graphs: the values nodes hand each other,
// the AI events, and the name tables of node kinds, parametrized action
// types, control types and event types.
#pragma once
#include <cstdint>
#include <string>

#include "core/MathTypes.h"

class TextReader;
class TextWriter;
class ZMonster;

namespace graph {

// Node kinds (the index of the kind name table).
enum NodeKind : int {
  nkNone = 0,
  nkEvent = 1,
  nkControl = 2,
  nkCustom = 3,
  nkParametrized = 4,
  nkDummy = 5,
  nkEndOfSubAction = 6,
  nkStartRecord = 7,
  nkEndRecord = 8,
  nkReplay = 9,
  nkPrimitive = 10,
  nkGo2Point = 11,
  nkStepTurn = 12,
  nkAim = 13,
  nkFire = 14,
  nkWait = 15,
  nkLay = 16,
  nkSit = 17,
  nkStand = 18,
  nkTakeDropGrenade = 19,
  nkRetreat = 20,
  nkSkip = 21,
  nkReloadAmmo = 22,
  nkGetLastViewedEnemy = 23,
  nkChooseEnemy = 24,
  nkFollowPlayer = 25,
  nkLookAround = 26,
};
inline constexpr int kNodeKindCount = 27;

// ActionType of a parametrized node.
enum ParamActionType : int {
  patNone = 0,
  patEvent = 1,
  patControl = 2,
  patCustom = 3,
  patFireToMonster = 4,
  patGetRoleOfEnemy = 5,
  patGetDistToEnemy = 6,
};
inline constexpr int kParamActionTypeCount = 7;

enum ControlType : int { ctNone = 0, ctIf = 1, ctSwitch = 2, ctGoto = 3 };
inline constexpr int kControlTypeCount = 4;

enum AIEventType : int {
  aeNone = 0,
  aeGrenadeDown = 1,
  aeSound = 2,
  aeGrenadeFly = 3,
  aeUnderFire = 4,
  aeExplosion = 5,
  aeWillBeHit = 6,
  aeEncounteredEnemy = 7,
  aeNoAmmo = 8,
  aeNoTarget = 9,
  aeLookAtSomeEnemy = 10,
  aeTooLight = 11,
  aeLightNormal = 12,
  aeNull = 13,
  aeDoorOpened = 14,
  aeFastTurn = 15,
};
inline constexpr int kAIEventTypeCount = 16;

// Value types of ActionValue.
enum ValueType : int { vtNone = 0, vtRole = 1, vtDistance = 2, vtBool = 3, vtActor = 4 };
inline constexpr int kValueTypeCount = 5;

// The longest node name a graph keeps (the rest of a longer one is refused).
inline constexpr int kMaxNodeNameLength = 79;
// Ids that files may carry: larger ones would overflow the running counters.
inline constexpr int kMaxGraphId = 1 << 30;

// Names (a kind, type or event outside its table gives "?").
const char* NodeKindName(int kind);
const char* ParamActionTypeName(int type);
const char* ControlTypeName(int type);
const char* AIEventTypeName(int type);
// The event's priority; larger is more important (type 0 has none: -1000).
int AIEventPriority(int type);

// A value one node hands another. The actor is held by GUMID and looked up
// at each use, so a value never points at an actor that was deleted.
struct ActionValue {
  int type = vtNone;
  int payload = 0;  // role, distance class, bool or the actor's GUMID (-1: none)

  ActionValue() = default;
  explicit ActionValue(int t) { Init(t); }
  // Type 1 starts unset (-1), the actor type without an actor (-1), others 0.
  void Init(int t);
  static ActionValue Actor(int gumid) {
    ActionValue v(vtActor);
    v.payload = gumid;
    return v;
  }
  // The value's meaning as a bool (type 0 has none: false).
  bool AsBool() const;
  // Assignment between values: equal types copy the payload; otherwise this
  // becomes a bool of the other's truth (from a type-0 value the payload
  // stays as it was).
  void Assign(const ActionValue& b);
  bool Equals(const ActionValue& b) const;
  ZMonster* ActorValue() const;

  // "Type", then "Value" or "EnemyID" as the type asks.
  void Save(TextWriter& w) const;
};

// An event for behaviour graphs.
struct AIEvent {
  int euid = 0;
  int type = aeNone;
  int priority = -1000;
  int enemy = -1;  // GUMID of the payload actor
  Vec3 point;
};
// Next id an event takes.
extern int NextEUID;
// A new event with the next EUID and the type's priority.
AIEvent MakeAIEvent(int type);

// Node ids: each node takes the next one at construction.
extern int NextAUID;

}  // namespace graph
