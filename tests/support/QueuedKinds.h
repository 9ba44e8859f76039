// The kinds of an action list, head first, for comparing a queue with what a
// test expects.
#pragma once
#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actors/ZMonster.h"

inline std::vector<ActionKind> QueuedKinds(const QueuedAction* list) {
  std::vector<ActionKind> out;
  for (const QueuedAction* a = list; a; a = a->next) out.push_back(a->WType);
  return out;
}

inline std::vector<ActionKind> QueuedKinds(const ZMonster* actor) { return QueuedKinds(actor->m_Queue.Actions); }
