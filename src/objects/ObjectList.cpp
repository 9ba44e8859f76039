/*
 * Walks lists of world objects, passing over empty nodes, to find a first match or to run one
 * operation on each object that qualifies. The searches follow the raw links and leave the list
 * alone. The passes go through SafeListIter, because the operation they call may take its own
 * object out of the list.
 */
#include "objects/ObjectList.h"

#include "core/SafeList.h"
#include "objects/WorldObject.h"

WorldObject* ObjectList::FindById(const PtrList& list, int id) {
  for (SafeListNode* n = list.Head(); n; n = n->next)
    if (auto* o = static_cast<WorldObject*>(n->value); o && o->m_Id == id) return o;
  return nullptr;
}

WorldObject* ObjectList::FindIntersecting(const PtrList& list, const WorldObject* object) {
  if (!object) return nullptr;
  // Taken once, since the object stays put during the search.
  const BoundBox box = object->WorldBox();
  for (SafeListNode* n = list.Head(); n; n = n->next) {
    auto* o = static_cast<WorldObject*>(n->value);
    if (o && o != object && BoundBox::Intersect(o->WorldBox(), box, nullptr)) return o;
  }
  return nullptr;
}

void ObjectList::StepAll(SafeList& list, float arg) {
  for (SafeListIter it(list); it.Next();)
    if (WorldObject* o = it.As<WorldObject>(); o && !o->m_Removed) o->Step(arg);
}

void ObjectList::TickAll(SafeList& list, float arg) {
  for (SafeListIter it(list); it.Next();)
    if (WorldObject* o = it.As<WorldObject>(); o && !o->m_Removed) o->Tick(arg);
}

void ObjectList::SettleAll(SafeList& list) {
  for (SafeListIter it(list); it.Next();)
    if (WorldObject* o = it.As<WorldObject>(); o && o->m_PhysicsActive && !o->m_Removed) SettleObject(o);
}
