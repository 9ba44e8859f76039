// The light add-on of a weapon in hands as a moving spot light, the laser
// sight's beam while its bearer aims, and the night vision an actor sees
// with. A weapon's light lives here, not in the item: it goes whenever the
// item, the hands, the actor or the light manager that lit it does, so no
// handle is ever left pointing at a freed light.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/ItemActions.h"
#include "Monster/actions/ItemUseHooks.h"
#include "Monster/actions/WeaponLight.h"
#include "Monster/actors/BodyModels.h"
#include "Monster/actors/ZMonster.h"
#include "collision/CollisionWorld.h"
#include "core/Maths.h"
#include "items/Item.h"
#include "items/ItemTables.h"
#include "world/DynamicLight.h"
#include "world/LightManager.h"
#include "world/LightSource.h"

namespace {

constexpr float kSpotInner = 0.13962634f, kSpotOuter = 0.17453294f;
constexpr float kDefaultLaserReach = 30.0f;
constexpr int kNightScope = 2;

struct LitWeapon {
  std::unique_ptr<LightSource> light;
  Item* weapon = nullptr;  // valid while listed: the item's end forgets its light first
  int actor = -1;          // GUMID of the actor whose hands lit it
};

std::vector<LitWeapon>& Lit() {
  static std::vector<LitWeapon> lit;
  return lit;
}

void Release(LitWeapon& l, bool clearHandle) {
  if (gLightManager) gLightManager->RemoveDynamicLight(l.light.get());
  if (clearHandle && l.weapon)
    if (WeaponData* w = l.weapon->Weapon(); w && w->Light == l.light.get()) w->Light = nullptr;
  l.light.reset();
}

Item* LightAddon(const Item* weapon) {
  const Item* a = weapon ? weapon->FindAddon(apLight) : nullptr;
  return const_cast<Item*>(a);
}

float LightReach(const Item* weapon) {
  const Item* a = LightAddon(weapon);
  const AddonInfo* info = a ? a->AddonInfoOf() : nullptr;
  return info ? std::fabs(info->LightDistance) : 0.0f;
}

// The light manager still lights it (a reset drops every dynamic light).
bool Registered(const LightSource* light) {
  if (!gLightManager || !light) return false;
  for (const auto& d : gLightManager->DynamicLights())
    if (d->light == light) return true;
  return false;
}

Vec3 Forward(const ZMonster& a) {
  const float yaw = a.m_Angles.y, pitch = a.m_Angles.x;
  return {-std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
}

// The two points of the weapon a beam or a light leaves along: the muzzle
// (or the hand) and a point ahead of it.
void BeamPoints(ZMonster& a, Vec3& from, Vec3& toward) {
  if (!a.m_Aim.GetMuzzlePosition(from, false)) a.GetRightHandPosition(from);
  if (!a.InHandsModel || !ModelPointPosition(a.InHandsModel, "FLASH_TARGET", &toward) ||
      LengthSq(toward - from) < 1e-8f)
    toward = from + Forward(a);
}

}  // namespace

void ForgetWeaponLight(void* light) {
  auto& lit = Lit();
  auto it = std::find_if(lit.begin(), lit.end(), [light](const LitWeapon& l) { return l.light.get() == light; });
  if (it == lit.end()) {
    if (gLightManager) gLightManager->RemoveDynamicLight(static_cast<LightSource*>(light));
    return;
  }
  Release(*it, true);
  lit.erase(it);
}

void SweepWeaponLights() {
  auto& lit = Lit();
  for (auto it = lit.begin(); it != lit.end();) {
    ZMonster* a = ActionWord::ActorId(it->actor).AsActor();
    const bool keep = a && !a->IsDead() && a->BodyInfo.GetItemInHands() == it->weapon && it->weapon &&
                      it->weapon->IsLightOn() && LightAddon(it->weapon) && Registered(it->light.get());
    if (keep) {
      ++it;
      continue;
    }
    Release(*it, true);
    it = lit.erase(it);
  }
}

void ForgetAllWeaponLights() {
  for (LitWeapon& l : Lit()) Release(l, true);
  Lit().clear();
}

int WeaponLightCount() { return int(Lit().size()); }

void ZMonster::UpdateWeaponLightAndLaser() {
  SweepWeaponLights();
  Item* weapon = BodyInfo.GetItemInHands();
  WeaponData* w = weapon ? weapon->Weapon() : nullptr;
  if (!w) return;
  if (weapon->IsLightOn() && LightAddon(weapon) && gLightManager) {
    if (!w->Light) {
      auto light = std::make_unique<LightSource>();
      const Vec3 origin;
      light->Init(&origin, 1.0f, 1.0f, 0.6f, 1.0f, 3.0f);
      // Registered while a point light: a weapon's light casts no drawn beam.
      gLightManager->AddLight(light.get());
      light->Type = 2;  // spot
      light->Direction = {0.1f, 0, 0};
      light->Theta = kSpotInner;
      light->Phi = kSpotOuter;
      light->Range = 0.75f * LightReach(weapon);
      light->OnChanged();
      w->Light = light.get();
      Lit().push_back({std::move(light), weapon, GUMID});
    }
    Vec3 from, toward;
    BeamPoints(*this, from, toward);
    Vec3 dir = Vec3Normalize(toward - from);
    if (Finite(from) && Finite(dir)) static_cast<LightSource*>(w->Light)->SetPosition(&from, &dir);
  }

  // The laser: only while its bearer aims (or is about to fire).
  const bool laser = weapon->GetAddonState(apLaser) != 0;
  const bool aiming =
      int(m_Aim.m_AimKind) >= 1 || (m_Queue.Actions && (m_Queue.Actions->WType == ActionKind::akAim ||
                                                        m_Queue.Actions->WType == ActionKind::akPrepareFire));
  if (!laser || !aiming || !InHandsModel || !(IsBotSideActor(this) || weapon->IsLaserOn())) return;
  const Item* addon = weapon->FindAddon(apLaser);
  const AddonInfo* info = addon ? addon->AddonInfoOf() : nullptr;
  const float reach = info && info->LaserDistance != 0 ? std::fabs(info->LaserDistance) : kDefaultLaserReach;
  const bool red = info ? info->LaserVisible : true;
  // An infrared beam shows only through the bearer's own night vision.
  if (!red && !GetNightVision(false, true)) return;
  Vec3 from, toward;
  BeamPoints(*this, from, toward);
  const Vec3 dir = Vec3Normalize(toward - from);
  if (!Finite(from) || !Finite(dir)) return;
  Vec3 end = from + dir * reach;
  if (CollisionWorld* world = CurrentCollisionWorld(); world && world->HasCollision()) {
    Vec3 a = from, b = end;
    SegmentHit hit;
    if (world->TestSegment(a, b, 0x1FBF, 3, hit) && hit.m_T < 1.0f) end = a + (b - a) * hit.m_T;
  }
  GetItemUseHooks().DrawLaserSight(from, end, red);
}

Item* ZMonster::GetNightVision(bool any, bool activeOnly) {
  Item* g = BodyInfo.GetPocket2Item();
  if (any) return g;
  if (g) {
    if (!g->Data) g->InitSpecificData(0);
    if (!activeOnly || m_Perception.NightVision != 0) return g;
  }
  if (m_Aim.GetPendingAimKind(false) == WeaponAim::Optic) {
    Item* weapon = BodyInfo.GetItemInHands();
    Item* scope = weapon ? weapon->FindAddon(apScope) : nullptr;
    const AddonInfo* info = scope ? scope->AddonInfoOf() : nullptr;
    if (info && info->ScopeKind == kNightScope) return scope;
  }
  return nullptr;
}
