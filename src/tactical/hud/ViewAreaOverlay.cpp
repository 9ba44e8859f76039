/*
 * Feeds the world's ViewArea with the main selected actor's eye, angles and cone, and with a value
 * for each point it asks about. StepViewArea builds the inputs anew, lets the area decide whether
 * to recompute, and uploads the triangles; DrawViewArea then paints them. The overlay's state
 * lives in the World, so without a current world the functions here do nothing.
 */
#include "tactical/hud/ViewAreaOverlay.h"

#include <algorithm>
#include <cmath>

#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ActorShooterFacts.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/Spotting.h"
#include "collision/CollisionWorld.h"
#include "core/Log.h"
#include "game/GameModes.h"
#include "items/WeaponRules.h"
#include "tactical/hud/MainHud.h"
#include "ui/ControllerLink.h"
#include "ui/ScreenManager.h"
#include "world/World.h"

namespace {

constexpr int kStanding = 2;
constexpr float kUnseen = 100.0f;

// Sight: how long the actor needs to spot someone standing there; fire: how
// likely it misses there, scaled to the same 0..20.
class ActorValues final : public ViewAreaValues {
 public:
  // The fire value uses the aiming type chosen at the cursor when it lies in 0..Optic, else the
  // pending aim; sight uses the pending aim either way. Points beyond 99% of the extent count as
  // unseen, so an extent of 100 cuts at 99.
  ActorValues(ZMonster& actor, const ViewAreaInputs& in, bool fieldOfView, float extent)
      : actor_(actor), in_(in), fov_(fieldOfView), limit_(extent * 0.99f) {
    aimKind_ = int(actor.m_Aim.GetPendingAimKind(false));
    const int chosen = int(actor.m_Aim.CursorAimingType);
    fireAim_ = chosen >= 0 && chosen <= int(WeaponAim::Optic) ? chosen : aimKind_;
  }

  // Besides the value, *k is set: 0.05 where the actor is already aiming at that ground, otherwise
  // 2 for sight and the aim time for fire.
  float Value(const Vec3& p, float* k) override {
    *k = 2;
    Vec3 ground;
    DropPointToGround(p, ground);
    if (actor_.m_Aim.IsAimedAt(ground, true)) *k = 0.05f;
    if (fov_) {
      if (std::fabs(p.x) > limit_ || std::fabs(p.z) > limit_) return kUnseen;
      return EstimateSpotTime(in_.eye, aimKind_, in_.angles, ground, kStanding, nullptr, 0);
    }
    const float distance = std::hypot(p.x - in_.eye.x, p.z - in_.eye.z);
    float aimTime = 0;
    const float chance = GetHitChance(ActorShooterFacts(actor_), actor_.BodyInfo.GetItemInHands(), fireAim_, nullptr,
                                      distance, LightLevelAt(ground), aimTime);
    // The exact comparison holds because *k was set from the same constant; it keeps the mark of
    // an aimed-at point from being overwritten.
    if (*k != 0.05f) *k = aimTime;
    // A hit chance of 0.75 gives 5, a certain miss 20.
    return (1 - chance) * 20;
  }

 private:
  ZMonster& actor_;
  ViewAreaInputs in_;
  bool fov_;
  float limit_;
  int aimKind_ = 0, fireAim_ = 0;
};

bool OnTacticalScreen() { return ScreenManager::OpenScreen() == ScreenId::MainHud; }

}  // namespace

ViewAreaInputs hud::ViewAreaInputsOf(ZMonster& actor, bool fieldOfView) {
  ViewAreaInputs in;
  in.angles = actor.m_Angles;
  if (fieldOfView) {
    actor.GetHeadPosition(in.eye);
    in.halfAngle = actor.m_Perception.GetViewHalfAngle();
  } else {
    // Without a muzzle position the fire area starts from the head.
    if (!actor.m_Aim.GetMuzzlePosition(in.eye, false)) actor.GetHeadPosition(in.eye);
    in.halfAngle = actor.m_Aim.GetAimHalfAngle();
  }
  return in;
}

// The result keeps a reference to the actor, who must outlive it; the inputs are copied.
std::unique_ptr<ViewAreaValues> hud::ActorViewAreaValues(ZMonster& actor, const ViewAreaInputs& in, bool fieldOfView,
                                                         float extent) {
  return std::make_unique<ActorValues>(actor, in, fieldOfView, extent);
}

void hud::SetViewAreaMode(bool fieldOfView, bool on) {
  if (World* w = CurrentWorld()) w->m_ViewArea.SetMode(fieldOfView, on);
}

// The two flags are written only when the result is true. A mode of 0 means fire, anything else
// sight.
bool hud::ViewAreaShown(bool* sight, bool* fire) {
  const World* w = CurrentWorld();
  if (!w) return false;
  *sight = w->m_ViewArea.shown && w->m_ViewArea.mode != 0;
  *fire = w->m_ViewArea.shown && w->m_ViewArea.mode == 0;
  return true;
}

void hud::InvalidateViewArea() {
  if (World* w = CurrentWorld()) w->m_ViewArea.Invalidate();
}

void hud::StepViewArea(float real) {
  World* w = CurrentWorld();
  ZMonster* a = MainSelected();
  if (!w || !a || !w->m_ViewArea.shown || !OnTacticalScreen()) return;
  ViewArea& area = w->m_ViewArea;
  const bool fov = area.mode != 0;
  const ViewAreaInputs in = ViewAreaInputsOf(*a, fov);
  ActorValues values(*a, in, fov, w->m_Extent);
  const bool computed = area.Step(in, real, *w, values);
  // A device reset took the buffer: the kept triangles go in again.
  if (!computed && (area.vertexBuffer || area.vertexCount == 0 || area.vertexCount > ViewArea::kMaxVertices)) return;
  if (area.Upload()) return;
  MainHud* h = MainHud::Instance();
  const int id = fov ? MainHud::hwFOVBtn : MainHud::hwFOFBtn;
  // After a failed upload the button is clicked if it is on, so that button and overlay go off
  // together; with no such button the overlay is cleared directly.
  if (Control* c = h ? h->Widget(id) : nullptr; c && c->m_On)
    UiController().ClickWidget(c);
  else
    area.shown = false;
}

void hud::DrawViewArea() {
  World* w = CurrentWorld();
  if (!w || !w->m_ViewArea.shown || !MainSelected() || !OnTacticalScreen()) return;
  w->m_ViewArea.Draw();
}
