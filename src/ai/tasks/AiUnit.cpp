/*
 * Manages singly linked lists of unit records: creating, finding, removing, counting, and writing
 * and reading them as text. A record keeps its actor's GUMID and looks the actor up on each use,
 * so a lookup can give null at any time. Each record owns its task list, so records must be freed
 * through the release functions here. Saving and loading share one field order and have to change
 * together.
 */
#include "ai/tasks/AiUnit.h"

#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "ai/tasks/AiTask.h"
#include "core/Log.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"

void AiUnit::Init(int role, ZMonster* actor, AiUnit* next) {
  m_Role = role;
  m_State = 0;
  m_Mark = 0;
  m_Timer = 0;
  m_Tasks = nullptr;
  m_ActorId = actor ? actor->GUMID : -1;
  m_Next = next;
}

ZMonster* AiUnit::Actor() const { return FindActorByGUMID(m_ActorId); }

// The test for a non-negative id keeps a record without an actor (-1) from matching anything.
bool AiUnit::Is(const ZMonster* actor) const { return actor && m_ActorId >= 0 && actor->GUMID == m_ActorId; }

void AiUnit::ClearTasks() { FreeUnitTasks(&m_Tasks); }

AiUnit* NewAiUnit(int role, ZMonster* actor, AiUnit* next) {
  auto* u = new AiUnit;
  u->Init(role, actor, next);
  return u;
}

void ReleaseAiUnit(AiUnit* unit) {
  if (!unit) return;
  unit->ClearTasks();
  delete unit;
}

void FreeUnitList(AiUnit** list) {
  if (!list) return;
  // The head moves on before the record is freed, because the next link lives inside that record.
  // The caller's pointer ends up null.
  while (AiUnit* u = *list) {
    *list = u->m_Next;
    ReleaseAiUnit(u);
  }
}

bool RemoveUnitRecord(AiUnit** list, const ZMonster* actor) {
  // p points at the link leading to the record, so the head is removed the same way as a middle
  // entry.
  for (AiUnit** p = list; p && *p; p = &(*p)->m_Next) {
    if ((*p)->Is(actor)) {
      AiUnit* u = *p;
      *p = u->m_Next;
      ReleaseAiUnit(u);
      return true;
    }
  }
  return false;
}

AiUnit* FindUnitRecord(AiUnit* list, const ZMonster* actor) {
  for (AiUnit* u = list; u; u = u->m_Next)
    if (u->Is(actor)) return u;
  return nullptr;
}

int CountUnits(const AiUnit* list) {
  int n = 0;
  for (; list; list = list->m_Next) ++n;
  return n;
}

void SaveUnitList(TextWriter& w, const AiUnit* list) {
  for (const AiUnit* u = list; u; u = u->m_Next) {
    w.WriteKey("SL");
    w.WriteInt(u->m_Role);
    w.WriteInt(u->m_State);
    w.WriteInt(u->m_Mark);
    w.WriteFloat(u->m_Timer);
    SaveUnitTasks(w, u->m_Tasks);
    // The actor as its GUMID; one that is gone is written as none.
    w.WriteInt(u->Actor() ? u->m_ActorId : -1);
  }
}

AiUnit* LoadUnitList(TextReader& r) {
  AiUnit* head = nullptr;
  AiUnit** tail = &head;
  int kept = 0;
  while (!r.Failed() && !r.AtEnd() && r.IsKeyword("SL", true)) {
    auto* u = NewAiUnit(0, nullptr, nullptr);
    u->m_Role = r.ReadInt();
    u->m_State = r.ReadInt();
    u->m_Mark = r.ReadInt();
    u->m_Timer = FiniteOrZero(r.ReadFloat());
    // The tasks and the id are read before any check, so a dropped record is still consumed whole
    // and the reader stands at the next one.
    u->m_Tasks = LoadUnitTasks(r);
    const int gumid = r.ReadInt();
    // A saved -1, written for an actor already gone, skips the lookup and ends in the drop below.
    ZMonster* actor = gumid == -1 ? nullptr : FindActorByGUMID(gumid);
    if (!actor || r.Failed()) {
      LogMessage(5, "AI unit record of actor %d dropped (line %llu): no such actor", gumid,
                 static_cast<unsigned long long>(r.Line()));
      ReleaseAiUnit(u);
      continue;
    }
    if (kept >= kMaxLoadedRecords) {
      LogMessage(5, "AI unit record of actor %d dropped (line %llu): more than %d in one list", gumid,
                 static_cast<unsigned long long>(r.Line()), kMaxLoadedRecords);
      ReleaseAiUnit(u);
      continue;
    }
    u->m_ActorId = actor->GUMID;
    *tail = u;
    // tail is the address of the last link; appending there keeps the saved order.
    tail = &u->m_Next;
    ++kept;
  }
  return head;
}
