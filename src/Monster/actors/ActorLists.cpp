/*
 * Walks the object lists of the sides and handles the entries that are actors; others are skipped.
 * One group of functions runs the per-tick work, updating actors and placing their portraits, and
 * the other answers searches by place, box, name or id. The portrait position is shared by all
 * sides, so a pass has to begin with side 0, which resets the column. Actors can leave a list
 * during their own update, so those loops check the iterator's flag before touching the actor
 * again.
 */
#include "Monster/actors/ActorLists.h"

#include <cstring>

#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/SideView.h"
#include "core/MathTypes.h"
#include "core/SafeList.h"
#include "game/GameModes.h"
#include "render/ScreenScale.h"

namespace {

ZMonster* Actor(void* v) { return AsActor(static_cast<WorldObject*>(v)); }

bool Out(const ZMonster* a) { return a->IsIncapacitated(); }

bool Meets(const ZMonster* a, const BoundBox& box) { return BoundBox::Intersect(a->WorldBox(), box, nullptr); }

// A cube two units wide around the point, so a point search also finds actors whose box comes
// within one unit on each axis.
BoundBox BoxAround(const Vec3& p) { return BoundBox({p.x - 1, p.y - 1, p.z - 1}, {p.x + 1, p.y + 1, p.z + 1}); }

// The portrait column of the side pass, in design units; shared by all sides.
constexpr float kColumnTop = 390, kColumnRight = 750, kRowStep = 27, kColumnStep = 63, kColumnBottom = 10;
// Survives from one side to the next, so a later side's portraits continue below those already
// placed.
float g_portraitY = kColumnTop;
float g_portraitX = -1;  // unset

// Returns the first actor in list order that satisfies the predicate, not the nearest one, or null
// when there is none.
template <class List, class Pred>
WorldObject* FirstActor(List& list, Pred pred) {
  for (SafeListNode* n = list.Head(); n; n = n->next)
    if (ZMonster* a = Actor(n->value); a && pred(a)) return a;
  return nullptr;
}

bool IsHostileToLocal(int side) {
  return gMultiPlayer && gMultiPlayer->LocalSide() && gMultiPlayer->IsHostileToLocal(side);
}

}  // namespace

// Incapacitated actors are left out of the count too, not only dead ones.
int ObjectList::CountAlive(SafeList& list) {
  int alive = 0;
  for (SafeListNode* n = list.Head(); n; n = n->next)
    if (ZMonster* a = Actor(n->value); a && !Out(a)) ++alive;
  return alive;
}

void ObjectList::UpdateActors(SafeList& list, float dt, float scaledDt) {
  for (SafeListIter it(list); it.Next();) {
    ZMonster* actor = Actor(it.Value());
    if (!actor) continue;
    actor->Update(dt, scaledDt);
    // An actor that left the list during its update may be gone already.
    if (it.Flag() == 0) continue;
    actor->UpdateTransform(true);
  }
}

// Ticks each actor of one side, then decides on its portrait: dead ones lose it, the local side's
// are drawn, visible hostile ones are stacked in the shared column, and the rest are hidden.
void ObjectList::UpdateSide(SafeList& list, float tickArg, int sideIndex) {
  ActorHooks& h = ActorNeighbours();
  if (sideIndex == 0) g_portraitY = kColumnTop;
  g_portraitX = -1;
  for (SafeListIter it(list); it.Next();) {
    ZMonster* a = Actor(it.Value());
    if (!a) continue;
    // A removed actor is not ticked but still goes through the portrait step below.
    if (!a->m_Removed) a->Tick(tickArg);
    if (it.Flag() == 0) continue;  // left the list during its tick
    // Portraits show on the tactical screen and over the recorder panel.
    const ScreenId screen = h.HudState();
    if (screen != ScreenId::MainHud && screen != ScreenId::RecorderPanel) continue;
    const int local = LocalSideIndex();
    if (a->IsDead()) {
      h.HidePortrait(a);
    } else if (sideIndex == local) {
      h.DrawPortrait(a);
    } else if (a->IsVisible() && IsHostileToLocal(sideIndex) && MainSelected()) {
      h.PostMusicEvent(kEnemyEncounteredEvent);
      if (g_portraitX < 0) g_portraitX = kColumnRight;
      h.ShowPortraitAt(a, g_portraitX * UiScaleX(), g_portraitY * UiScaleY());
      g_portraitY -= kRowStep;
      // Rows run from 390 down in steps of 27. The fifteenth sits at 12; the next would be at -15,
      // below the limit of 10, so the following portrait starts at 390 again, one column to the
      // left at 687.
      if (g_portraitY < kColumnBottom) {
        g_portraitX -= kColumnStep;
        g_portraitY = kColumnTop;
      }
    } else {
      h.HidePortrait(a);
    }
  }
}

float ObjectList::PortraitX() { return g_portraitX; }
float ObjectList::PortraitY() { return g_portraitY; }

WorldObject* ObjectList::FindAtPoint(SafeList& list, const Vec3& point) {
  const BoundBox box = BoxAround(point);
  return FirstActor(list, [&](ZMonster* a) { return !Out(a) && Meets(a, box); });
}

WorldObject* ObjectList::FindAtPoint(const PtrList& list, const Vec3& point) {
  const BoundBox box = BoxAround(point);
  return FirstActor(list, [&](ZMonster* a) { return !Out(a) && Meets(a, box); });
}

// The skipped object is usually the one asking, whose own box would otherwise match; null skips
// nobody.
WorldObject* ObjectList::FindOverlapping(SafeList& list, const BoundBox& box, const WorldObject* skip) {
  return FirstActor(list, [&](ZMonster* a) { return a != skip && !Out(a) && Meets(a, box); });
}

WorldObject* ObjectList::FindOverlapping(const PtrList& list, const BoundBox& box, const WorldObject* skip) {
  return FirstActor(list, [&](ZMonster* a) { return a != skip && !Out(a) && Meets(a, box); });
}

// Deselects every actor in the list; no callback is involved.
void ObjectList::ForEachActor(SafeList& list) {
  for (SafeListIter it(list); it.Next();)
    if (ZMonster* a = Actor(it.Value())) a->Deselect();
}

// The match is exact and case-sensitive. Unlike the place searches, it also finds incapacitated
// actors.
WorldObject* ObjectList::FindByName(SafeList& list, const char* name) {
  if (!name) return nullptr;
  return FirstActor(list, [&](ZMonster* a) { return a->Name && std::strcmp(a->Name, name) == 0; });
}

WorldObject* ObjectList::FindByIdSafe(SafeList& list, int id) {
  // An id of -1 stands for no actor, so it must not match one that carries that value.
  if (id == -1) return nullptr;
  return FirstActor(list, [&](ZMonster* a) { return a->GUMID == id; });
}
