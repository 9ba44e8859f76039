/*
 * Searches and updates lists of world objects through the hook table, casting each list value to
 * WorldObject*. The searches share FirstIn, which returns the first match in list order, with
 * predicates that reject null values before calling a hook. Passes that act on the objects walk
 * with SafeListIter, and those that touch an object again after its update or tick test the
 * iterator's flag first. The portrait height is file-wide state that carries over from one
 * UpdateSide call to the next, so side 0 has to come first in a frame.
 */
#include "Monster/objects/ObjectList.h"

#include <cstring>

#include "Monster/objects/ActorInterface.h"
#include "core/MathTypes.h"
#include "core/SafeList.h"

namespace {

WorldObjectHooks& H() { return WorldObjectHooks::Get(); }
WorldObject* Obj(void* v) { return static_cast<WorldObject*>(v); }

bool Out(const WorldObject* o) { return H().isIncapacitated(o); }

// Leaves box untouched when the object has no bounds; Meets then answers false, so such an object
// is never found by position.
bool BoundsOf(const WorldObject* o, BoundBox& box) {
  Vec3 mn, mx;
  if (!H().bounds(o, mn, mx)) return false;
  box.min = mn;
  box.max = mx;
  return true;
}

bool Meets(const WorldObject* o, const BoundBox& box) {
  BoundBox b;
  return BoundsOf(o, b) && BoundBox::Intersect(b, box, nullptr);
}

// Reaches one unit each way, so a point at x = 5 is tested as the range 4 to 6.
BoundBox BoxAround(const Vec3& p) {
  BoundBox box;
  box.min = {p.x - 1, p.y - 1, p.z - 1};
  box.max = {p.x + 1, p.y + 1, p.z + 1};
  return box;
}

// Portrait column of the side pass, in design units; shared by all sides.
constexpr float kColumnTop = 390, kColumnRight = 750, kRowStep = 27, kColumnStep = 63, kColumnBottom = 10;
// Lowered with each hostile portrait placed and reset by side 0, so the next hostile side
// continues the column instead of drawing over it.
float g_portraitY = kColumnTop;
float g_portraitX = -1;  // unset

template <class Pred>
WorldObject* FirstIn(SafeList& list, Pred pred) {
  for (SafeListNode* n = list.Head(); n; n = n->next)
    if (pred(Obj(n->value))) return Obj(n->value);
  return nullptr;
}
template <class Pred>
WorldObject* FirstIn(const PtrList& list, Pred pred) {
  for (SafeListNode* n = list.Head(); n; n = n->next)
    if (pred(Obj(n->value))) return Obj(n->value);
  return nullptr;
}

}  // namespace

// Counts actors that are not incapacitated. isDead is not asked, so a dead actor is left out only
// if isIncapacitated reports it too.
int ObjectList::CountAlive(SafeList& list) {
  int alive = 0;
  for (SafeListNode* n = list.Head(); n; n = n->next)
    if (n->value && H().isActor(Obj(n->value)) && !Out(Obj(n->value))) ++alive;
  return alive;
}

void ObjectList::UpdateActors(SafeList& list, float dt, float scaledDt) {
  for (SafeListIter it(list); it.Next();) {
    WorldObject* actor = Obj(it.Value());
    if (!actor) continue;
    H().update(actor, dt, scaledDt);
    // An actor that left the list during its update may be gone already.
    if (it.Flag() == 0) continue;
    H().updateTransform(actor);
  }
}

void ObjectList::UpdateSide(SafeList& list, float tickArg, int sideIndex) {
  if (sideIndex == 0) g_portraitY = kColumnTop;
  g_portraitX = -1;
  for (SafeListIter it(list); it.Next();) {
    WorldObject* o = Obj(it.Value());
    if (!o) continue;
    H().tick(o, tickArg);
    if (it.Flag() == 0) continue;  // left the list during its tick
    int screen = H().currentScreen();
    // Portraits and the encounter music are handled on screens 0 and 26 only; the tick above has
    // already run whatever screen is open.
    if (screen != 0 && screen != 26) continue;
    // Tested before the side, so a dead actor loses its portrait even when it belongs to the local
    // side.
    if (H().isActor(o) && H().isDead(o)) {
      H().hidePortrait(o);
    } else if (sideIndex == H().localSideIndex()) {
      H().drawPortrait(o);
    } else if (H().isVisible(o) && H().isHostileToLocalSide(sideIndex) && H().anyActorSelected()) {
      // Posted for each visible hostile object on each pass, not once per encounter, so the
      // receiver has to cope with repeats.
      H().postMusicEvent(kEnemyEncounteredEvent);
      if (g_portraitX < 0) g_portraitX = kColumnRight;
      H().showPortraitAt(o, g_portraitX * H().scaleX(), g_portraitY * H().scaleY());
      g_portraitY -= kRowStep;
      // From 390 in steps of 27 the fifteenth portrait sits at 12; the next height, -15, is under
      // 10, so the column moves from x 750 to 687 and restarts at 390.
      if (g_portraitY < kColumnBottom) {
        g_portraitX -= kColumnStep;
        g_portraitY = kColumnTop;
      }
    } else {
      H().hidePortrait(o);
    }
  }
}

float ObjectList::PortraitX() { return g_portraitX; }
float ObjectList::PortraitY() { return g_portraitY; }

WorldObject* ObjectList::FindAtPoint(SafeList& list, const Vec3& point) {
  BoundBox box = BoxAround(point);
  return FirstIn(list, [&](WorldObject* o) { return o && !Out(o) && Meets(o, box); });
}

WorldObject* ObjectList::FindAtPoint(const PtrList& list, const Vec3& point) {
  BoundBox box = BoxAround(point);
  return FirstIn(list, [&](WorldObject* o) { return o && !Out(o) && Meets(o, box); });
}

WorldObject* ObjectList::FindOverlapping(SafeList& list, const BoundBox& box, const WorldObject* skip) {
  // A null skip excludes nobody, since null values are rejected first. The cheap tests come before
  // Meets, which has to fetch bounds.
  return FirstIn(list, [&](WorldObject* o) { return o && o != skip && !Out(o) && Meets(o, box); });
}

WorldObject* ObjectList::FindOverlapping(const PtrList& list, const BoundBox& box, const WorldObject* skip) {
  return FirstIn(list, [&](WorldObject* o) { return o && o != skip && !Out(o) && Meets(o, box); });
}

WorldObject* ObjectList::FindIntersecting(const PtrList& list, const WorldObject* object) {
  BoundBox box;
  if (!object || !BoundsOf(object, box)) return nullptr;
  // Incapacitated actors do count here, unlike in FindOverlapping and FindAtPoint.
  return FirstIn(list, [&](WorldObject* o) { return o && o != object && Meets(o, box); });
}

void ObjectList::ForEachActor(SafeList& list) {
  for (SafeListIter it(list); it.Next();)
    if (WorldObject* o = Obj(it.Value())) H().deselect(o);
}

void ObjectList::SelectByHandler(SafeList& list, const void* handler) {
  for (SafeListIter it(list); it.Next();) {
    WorldObject* o = Obj(it.Value());
    // Handlers are compared by address, so a null handler matches the objects that have none.
    // Objects that do not match get no call, so this loop does not deselect them.
    if (o && H().handler(o) == handler) H().select(o, true);
  }
}

WorldObject* ObjectList::FindByHandler(SafeList& list, const void* handler) {
  return FirstIn(list, [&](WorldObject* o) { return o && H().handler(o) == handler; });
}

WorldObject* ObjectList::FindByHandler2(const PtrList& list, const void* handler) {
  return FirstIn(list, [&](WorldObject* o) { return o && H().handler(o) == handler; });
}

WorldObject* ObjectList::FindByName(SafeList& list, const char* name) {
  if (!name) return nullptr;
  return FirstIn(list, [&](WorldObject* o) {
    const char* own = o ? H().name(o) : nullptr;
    return own && std::strcmp(own, name) == 0;
  });
}

WorldObject* ObjectList::FindById(const PtrList& list, int id) {
  // There is no special case for -1 here: it matches the first object whose id is -1.
  return FirstIn(list, [&](WorldObject* o) { return o && H().id(o) == id; });
}

WorldObject* ObjectList::FindByIdSafe(SafeList& list, int id) {
  // The default gumid hook answers -1 for any object, so searching for it would return the first
  // object in the list.
  if (id == -1) return nullptr;
  return FirstIn(list, [&](WorldObject* o) { return o && H().gumid(o) == id; });
}

void ObjectList::SettleAll(SafeList& list) {
  for (SafeListIter it(list); it.Next();) {
    WorldObject* o = Obj(it.Value());
    if (o && H().needsSettling(o)) H().settle(o);
  }
}

// No flag test is needed after the hook, because the object is not touched again once its tick
// returns.
void ObjectList::TickAll(SafeList& list, float arg) {
  for (SafeListIter it(list); it.Next();)
    if (WorldObject* o = Obj(it.Value())) H().tick(o, arg);
}

void ObjectList::StepAll(SafeList& list, float arg) {
  for (SafeListIter it(list); it.Next();)
    if (WorldObject* o = Obj(it.Value())) H().step(o, arg);
}
