// The unit record of the tactical AI: one entry of a group's members, a
// sub-plan's members, a side's enemy reports or the undiscovered dead. It
// names its actor by GUMID, looked up when used: an actor deleted meanwhile
// reads as none.
#pragma once

class TextReader;
class TextWriter;
class ZMonster;
struct AiTask;

struct AiUnit {
  // A group's unit: the role 0..3; a report: the reacting group's index; an
  // undiscovered dead: the dead actor's side.
  int m_Role = 0;
  int m_State = 0;
  int m_Mark = 0;
  float m_Timer = 0;
  AiTask* m_Tasks = nullptr;
  int m_ActorId = -1;  // GUMID, -1 none
  AiUnit* m_Next = nullptr;

  void Init(int role, ZMonster* actor, AiUnit* next);
  // The actor (dead ones included), or null when it is gone.
  ZMonster* Actor() const;
  bool Is(const ZMonster* actor) const;
  void ClearTasks();
};

// A new record (role, actor, next), the caller links it.
AiUnit* NewAiUnit(int role, ZMonster* actor, AiUnit* next);
// Frees one record with its tasks.
void ReleaseAiUnit(AiUnit* unit);
void FreeUnitList(AiUnit** list);
// Unlinks and frees the first record of the actor; false when none.
bool RemoveUnitRecord(AiUnit** list, const ZMonster* actor);
AiUnit* FindUnitRecord(AiUnit* list, const ZMonster* actor);
int CountUnits(const AiUnit* list);
// The records in list order, as "SL" records.
void SaveUnitList(TextWriter& w, const AiUnit* list);
// Reads "SL" records in saved order; a record whose actor is not found is
// dropped with its tasks (logged). At most kMaxLoadedRecords are kept.
AiUnit* LoadUnitList(TextReader& r);
