// The dispatcher: the head of a queue is performed by its kind's handler.
// A kind without a handler ends at once (logged once per kind).
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ZMonster.h"

bool DispatchHeadAction(ZMonster& a, float step, bool instant) {
  QueuedAction* head = a.Actions;
  if (!head) return true;
  if (ActionKindHandler handler = GetActionKindHandler(head->WType)) return handler(a, *head, step, instant);
  LogOncePerKey("Nothing performs action kind", head->WType);
  head->Time = 0;
  return true;
}
