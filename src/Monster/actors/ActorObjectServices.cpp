/*
 * Answers questions world objects ask about actors by casting the object to an actor and passing
 * the question to its own tests. Where no actor is found, a fixed fallback answers, such as -1 for
 * the GUMID.
 */
#include "Monster/actors/ActorObjectServices.h"

#include "Monster/actors/ActorItems.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/OrderPlanning.h"
#include "Monster/senses/SenseCommon.h"

bool ActorObjectServices::IsFallAnimationOver(WorldObject* object) {
  const ZMonster* actor = AsActor(object);
  return !actor || actor->IsFallAnimationOver();
}

int ActorObjectServices::ActorGumid(const ZMonster* actor) { return actor ? actor->GUMID : -1; }

bool ActorObjectServices::IsMainSelectedPlanning() { return ::IsMainSelectedPlanning(MainSelected()); }

// Gives 0 when no member of the local side is within range, 1 when some are but none sees the
// point, and 2 at the first who does. Squared distances are compared strictly: at range 10, a
// member 9 away passes (81 < 100) and one exactly 10 away does not.
int ActorObjectServices::LocalSideSees(const Vec3& point, float range) {
  const int local = senses::LocalSide();
  GameSide* side = gMultiPlayer && local >= 0 && local < kMaxSides ? gMultiPlayer->Side(local) : nullptr;
  if (!side) return 0;
  int answer = 0;
  for (SafeListIter it(side->m_Members); it.Next();) {
    ZMonster* actor = AsActor(it.As<WorldObject>());
    if (!actor || !(LengthSq(actor->m_Position - point) < range * range)) continue;
    if (actor->CanSeePoint(point, true, nullptr)) return 2;
    answer = 1;
  }
  return answer;
}

bool ActorObjectServices::KnifeMeetsActor(WorldObject* knife, WorldObject* actor) {
  ZMonster* target = AsActor(actor);
  // A network client or a playback meets the actor as any body would.
  if (!target || !knife || IsNetworkClient() || IsPlayingBack()) return true;
  KnifeHitRecord record;
  return target->TryStickKnife(knife, knife->m_Velocity, record);
}
