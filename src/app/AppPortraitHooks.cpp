/*
 * Answers the HUD portrait buttons' questions about an actor, so the UI needs to know only
 * WorldObject. Most methods first pass the object through AsActor and then read the resulting
 * ZMonster. When that gives null, they return a neutral value instead of failing. The one shared
 * instance holds no data, so each answer shows the actor's state at the moment of the call.
 */
#include "app/AppPortraitHooks.h"

#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "MultiPlayer/Manager.h"
#include "ui/FacePictures.h"

AppPortraitHooks& AppPortraitHooks::Instance() {
  static AppPortraitHooks hooks;
  return hooks;
}

int AppPortraitHooks::SideIndex(WorldObject* actor) {
  const ZMonster* a = AsActor(actor);
  return a ? a->SideIndex : kNoSide;
}

bool AppPortraitHooks::IsSelected(WorldObject* actor) {
  const ZMonster* a = AsActor(actor);
  return a && a->IsSelected();
}

// An actor who is not selected gets the Disabled picture, so the flag chooses between two pictures
// of the same face.
Texture* AppPortraitHooks::Face(WorldObject* actor, bool selected) {
  const ZMonster* a = AsActor(actor);
  return a ? FacePicture(a->m_Identity.Face, selected ? FaceKind::Face : FaceKind::Disabled) : nullptr;
}

bool AppPortraitHooks::IsDead(WorldObject* actor) {
  const ZMonster* a = AsActor(actor);
  return a && a->IsDead();
}

bool AppPortraitHooks::IsIncapacitated(WorldObject* actor) {
  const ZMonster* a = AsActor(actor);
  return a && a->IsIncapacitated();
}

float AppPortraitHooks::PH(WorldObject* actor) {
  const ZMonster* a = AsActor(actor);
  return a ? a->BodyInfo.PH : 0.0f;
}

const char* AppPortraitHooks::Name(WorldObject* actor) {
  const ZMonster* a = AsActor(actor);
  return a && a->Name ? a->Name : "";
}

int AppPortraitHooks::Id(WorldObject* actor) {
  const ZMonster* a = AsActor(actor);
  return a ? a->GUMID : -1;
}

void AppPortraitHooks::DrawHealthBar(WorldObject* actor, float x, float y, float fx, float fy) {
  if (const ZMonster* a = AsActor(actor)) a->BodyInfo.DrawHealthBar(int(x), int(y), fx, fy);
}

// Works for any world object, since the position is read without AsActor. On false, out is left as
// it was.
bool AppPortraitHooks::Position(WorldObject* actor, Vec3* out) {
  if (!actor || !out) return false;
  *out = actor->m_Position;
  return true;
}

bool AppPortraitHooks::HasLineOfFire(WorldObject* from, WorldObject* to) {
  ZMonster* a = AsActor(from);
  ZMonster* b = AsActor(to);
  return a && b && a->m_Perception.HasLineOfFire(b, false, false);
}

bool AppPortraitHooks::CanSee(WorldObject* from, WorldObject* to) {
  ZMonster* a = AsActor(from);
  ZMonster* b = AsActor(to);
  return a && b && a->m_Perception.CanSee(b, false);
}

// A side knows its own members without any sighting. The range check comes first, so a side
// outside 0 to kMaxSides - 1 never reaches IsSeenBy.
bool AppPortraitHooks::KnowsOf(int side, WorldObject* actor) {
  const ZMonster* a = AsActor(actor);
  if (!a || side < 0 || side >= kMaxSides) return false;
  return a->SideIndex == side || senses::IsSeenBy(*a, side);
}

WorldObject* AppPortraitHooks::SeenBy(int side, WorldObject* enemy) {
  const ZMonster* a = AsActor(enemy);
  return a ? a->m_Perception.GetSpotter(side) : nullptr;
}
