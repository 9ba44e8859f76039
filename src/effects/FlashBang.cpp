/*
 * Sets off a flash: sound, a brief dynamic light, then a loss of hearing and sight for living
 * actors on each side. FlashBang does the dulling at once and only starts the light, which lives
 * on as an effect item. The effect list then steps the light until its time is gone, and the free
 * callback gives back both light and data.
 */
#include "effects/FlashBang.h"

#include <cmath>
#include <memory>

#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "MultiPlayer/Manager.h"
#include "core/Maths.h"
#include "core/SafeList.h"
#include "effects/EffectManager.h"
#include "effects/EffectsHooks.h"
#include "effects/Explosions.h"
#include "objects/WorldObject.h"
#include "world/LightManager.h"
#include "world/LightSource.h"

namespace {

constexpr float kFlashRange = 15.0f;
constexpr float kFlashTime = 1.0f;
// Close by, a flash blinds even outside the view cone.
constexpr float kNearAngle = 1.4137167f;
constexpr float kNearDistance = 10.0f;

struct FlashLight {
  std::unique_ptr<LightSource> light;
  Vec3 position;
  float range = kFlashRange;
  float timeLeft = kFlashTime, totalTime = kFlashTime;
};

void ReleaseFlashLight(FlashLight& f) {
  if (f.light && gLightManager) gLightManager->RemoveDynamicLight(f.light.get());
  f.light.reset();
}

// The time is tested before it is reduced, so the step that uses it up still updates the light, at
// range 0, and the following step releases it and ends the effect.
bool StepFlashLight(void* p, float dt) {
  auto* f = static_cast<FlashLight*>(p);
  if (!(f->timeLeft > 0)) {
    ReleaseFlashLight(*f);
    return false;
  }
  f->timeLeft -= dt;
  if (!f->light && gLightManager) {
    f->light = std::make_unique<LightSource>();
    f->light->Init(&f->position, 1, 1, 1, 1, f->range);
    gLightManager->AddLight(f->light.get());
  }
  if (f->light) {
    // The second half of its time it shrinks to nothing.
    const float half = f->totalTime * 0.5f;
    // With 0.25 s left of 1 s the range is 0.25 * 15 * 2 / 1 = 7.5; at the half it is 15, so there
    // is no jump.
    f->light->Range = f->timeLeft < half ? std::fmax(0.0f, f->timeLeft) * f->range * 2 / f->totalTime : f->range;
    f->light->OnChanged();
  }
  return true;
}

void FreeFlashLight(void* p, int) {
  auto* f = static_cast<FlashLight*>(p);
  ReleaseFlashLight(*f);
  delete f;
}

}  // namespace

// For r = 20, a distance of 8 gives 1, 15 gives 0.5 and 20 gives 0. The negated test also turns a
// NaN radius into 0.
float FlashEffect(float d, float r) {
  if (!(r > 0) || !std::isfinite(d)) return 0;
  if (d < r / 2) return 1;
  if (d < r) return (r - d) / (r / 2);
  return 0;
}

EffItem* StartFlashLight(const Vec3& at) {
  if (!gEffectManager) return nullptr;
  auto* f = new FlashLight;
  f->position = at;
  auto* item = new EffItem(etFlashLight, f);
  item->pausable = true;
  item->realTime = false;
  item->onStep = &StepFlashLight;
  item->onFree = &FreeFlashLight;
  item->LinkInto(0);
  return item;
}

void FlashBang(ExplosionRecord& r, WorldObject* explosive, const ItemDef* def) {
  ExplosiveFigures f;
  if (!FiguresOf(def, f)) return;
  if (f.sound && *f.sound) GetEffectsHooks().PlaySoundAt(f.sound, r.position, 30.0f, 100.0f);
  if (explosive) explosive->SetVisible(false);
  const Vec3 point = r.position + Vec3(0, 1, 0);
  StartFlashLight(point);
  if (!gMultiPlayer) return;
  const float radius = f.waveForce;
  for (int s = 0; s < gMultiPlayer->SideCount(); ++s) {
    GameSide* side = gMultiPlayer->Side(s);
    if (!side) continue;
    for (SafeListIter it(side->m_Members); it.Next();) {
      auto* a = it.As<ZMonster>();
      if (!a || a->IsDead()) continue;
      const float d = Vec3Distance(a->m_Position, point);
      const float g = FlashEffect(d, radius);
      float sight = g;
      // A day scope at the eye takes the whole flash.
      ScopeFacts scope;
      if (g > 0 && a->m_Aim.GetPendingAimKind(false) == WeaponAim::Optic && HeldScope(*a, scope) && scope.kind != 2)
        sight = 1;
      if (!(g > 0) && !(sight > 0)) continue;
      // Hearing suffers whichever way the actor faces. The factors multiply, so two flashes of 0.5
      // leave a quarter.
      a->m_Perception.HearVisCam[1] *= 1 - g;
      // 1.4137 radians is 81 degrees. Even this near, sight is lost only if CanSeePoint finds the
      // flash in view.
      const bool near = YawDifference(a->m_Angles, a->m_Position, point) <= kNearAngle && d < kNearDistance;
      if ((near || a->m_Perception.IsInViewCone(point)) && a->m_Perception.CanSeePoint(point, false, nullptr))
        a->m_Perception.HearVisCam[2] *= 1 - sight;
    }
  }
}
