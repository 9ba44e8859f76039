/*
 * Answers what world objects ask about actors, time, sound, effects and the ground window. Objects
 * arrive as plain WorldObject pointers and are turned into actors with AsActor where an actor is
 * needed; each question has a fixed answer for when there is none. The class keeps no state of its
 * own: it reads the game's globals at each call.
 */
#include "app/AppObjectServices.h"

#include "Monster/actors/ActorItems.h"
#include "Monster/actors/ActorNetwork.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/OrderPlanning.h"
#include "Monster/senses/SenseCommon.h"
#include "MultiPlayer/Manager.h"
#include "app/AppAudio.h"
#include "app/TimeManager.h"
#include "core/Maths.h"
#include "core/SafeList.h"
#include "effects/Explosions.h"
#include "effects/TransientObjects.h"
#include "inventory/windows/GroundWindow.h"

AppObjectServices& AppObjectServices::Instance() {
  static AppObjectServices services;
  return services;
}

// Without a time manager, time runs at normal speed.
float AppObjectServices::TimeScale() { return gTimeManager ? gTimeManager->Velocity() : 1.0f; }

bool AppObjectServices::IsFallAnimationOver(WorldObject* object) {
  const ZMonster* actor = AsActor(object);
  // An object that is no actor has no fall to wait for, so it counts as finished.
  return !actor || actor->IsFallAnimationOver();
}

// The value for no actor is -1 because 0 is a real number, the hero's.
int AppObjectServices::ActorGumid(const ZMonster* actor) { return actor ? actor->GUMID : -1; }

bool AppObjectServices::IsMainSelectedPlanning() { return ::IsMainSelectedPlanning(MainSelected()); }

// The answer is 2 when a member in range sees the point, 1 when members are in range but none sees
// it, and 0 when none is in range or there is no local side.
int AppObjectServices::LocalSideSees(const Vec3& point, float range) {
  const int local = senses::LocalSide();
  GameSide* side = gMultiPlayer && local >= 0 && local < kMaxSides ? gMultiPlayer->Side(local) : nullptr;
  if (!side) return 0;
  int answer = 0;
  for (SafeListIter it(side->m_Members); it.Next();) {
    ZMonster* actor = AsActor(it.As<WorldObject>());
    // Squares are compared to spare the root, and the limit itself is outside: with range 10, a
    // member 6 and 8 units away on two axes gives 100, which is not below 100.
    if (!actor || !(LengthSq(actor->m_Position - point) < range * range)) continue;
    if (actor->m_Perception.CanSeePoint(point, true, nullptr)) return 2;
    // The loop goes on, because a later member may still see the point and raise the answer to 2.
    answer = 1;
  }
  return answer;
}

bool AppObjectServices::KnifeMeetsActor(WorldObject* knife, WorldObject* actor) {
  ZMonster* target = AsActor(actor);
  // A network client or a playback meets the actor as any body would.
  if (!target || !knife || IsNetworkClient() || IsPlayingBack()) return true;
  // The record is dropped on return; only the yes or no reaches the caller.
  KnifeHitRecord record;
  return target->m_Carried.TryStickKnife(knife, knife->m_Velocity, record);
}

bool AppObjectServices::HasImpactSounds(int c) { return AudioHasImpactSounds(c); }

void AppObjectServices::PlayImpactSound(int c, int m, const Vec3& at, float n, float f) {
  AudioPlayImpactSound(c, m, at, n, f);
}

ObjectServices::ContactCallback AppObjectServices::ExplosiveContactCallback() { return &::ExplosiveContactCallback; }

EffItem* AppObjectServices::NewTransientEffect(WorldObject* o) { return ::NewTransientEffect(o); }

void AppObjectServices::EndTransientEffect(EffItem* item) { ::EndTransientEffect(item); }

void AppObjectServices::GroundItemGone(GroundItem* ground) {
  if (GroundWindow* w = TheGroundWindow()) w->RemoveGroundItem(ground);
}
