/*
 * Puts a take-cover task in front of an actor's task chain when a danger is close. The builder
 * looks first at members of sides whose attitude is not neutral, then at bullets in flight, and
 * the first match, not the nearest, supplies the danger point. Without a match the chain and the
 * actor's action queue stay as they were.
 */
#include "ai/CoverTasks.h"

#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "ai/tasks/AiTask.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "core/SafeList.h"
#include "effects/EffectManager.h"
#include "effects/ShootData.h"

namespace {

constexpr int kBulletEffectType = 6;

// The nearest point of the first bullet's flight (ahead of it) within r2 of
// the chest point.
bool BulletDanger(const Vec3& chest, float r2, Vec3* out) {
  if (!gEffectManager) return false;
  for (EffItem* e = gEffectManager->FindNextOfType(kBulletEffectType, nullptr); e;
       e = gEffectManager->FindNextOfType(kBulletEffectType, e)) {
    const auto* b = static_cast<const ShootData*>(e->data);
    if (!b || b->stopped) continue;
    // The rest of the flight as one segment: speed 100 with 0.5 s left reaches 50 units along a
    // unit direction. The t > 0 test then drops bullets already flying away from the chest.
    const Vec3 flight = b->direction * (b->speed * b->timeLeft);
    float t = 0;
    if (PointSegmentDistSq(chest, b->position, flight, &t) < r2 && t > 0) {
      *out = b->position + flight * t;
      return true;
    }
  }
  return false;
}

}  // namespace

AiTask* BuildTakeCoverTask(ZMonster* actor, float r2, float holdChance, AiTask* next) {
  if (!actor || !gMultiPlayer) return next;
  bool found = false;
  Vec3 danger;
  const int local = gMultiPlayer->LocalSideIndex();
  for (int s = 0; s < gMultiPlayer->SideCount() && !found; ++s) {
    if (gMultiPlayer->Attitude(s, local) == atNeutral) continue;
    GameSide* side = gMultiPlayer->Side(s);
    if (!side) continue;
    for (SafeListIter it(side->m_Members); it.Next();) {
      const ZMonster* m = AsActor(it.As<WorldObject>());
      // The actor is no danger to itself.
      if (m && m != actor && LengthSq(m->m_Position - actor->m_Position) < r2) {
        danger = m->m_Position;
        found = true;
        break;
      }
    }
  }
  if (!found) {
    Vec3 near;
    if (BulletDanger(actor->m_Position + Vec3(0, 0.8f, 0), r2, &near)) {
      danger = Vec3(near.x, actor->m_Position.y, near.z);
      found = true;
    }
  }
  if (!found) return next;
  actor->m_Queue.ClearActions(false);
  // The draw happens only once a danger is found, so a quiet call leaves the random stream alone.
  return NewAiTask(utTakeCover, &danger, RandomFloat() < holdChance ? 1 : 0, next);
}
