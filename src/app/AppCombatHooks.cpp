// The fire code's answers to the seams of the items, the effects and the actors.
#include "Monster/actions/Casings.h"
#include "Monster/actions/HandToHand.h"
#include "Monster/actions/HitSpread.h"
#include "Monster/actions/Hits.h"
#include "Monster/actions/Shots.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/StatsInfo.h"
#include "Monster/actors/ZMonster.h"
#include "app/AppActorHooks.h"
#include "app/AppEffectsHooks.h"
#include "app/AppItemHooks.h"
#include "app/ShotMessages.h"
#include "effects/ShootData.h"
#include "items/Item.h"

void AppItemHooks::DeviationDraw(float spreadX, float spreadY, float chance, float distanceTerm, float* x, float* y) {
  const GaussDraw d = SampleGaussianHit(spreadX, spreadY, chance, distanceTerm);
  if (x) *x = d.x;
  if (y) *y = d.y;
}

void AppItemHooks::RebuildHandModel(ZMonster* actor) {
  if (actor) ::RebuildHandModel(*actor);
}

void AppItemHooks::EjectLauncherCase(ZMonster* actor, Item* launcher) {
  const AddonData* d = actor && launcher ? launcher->Addon() : nullptr;
  for (const Item* i = d ? d->Loaded : nullptr; i; i = i->next)
    if (i->Grenade && i->Grenade->IsCase) {
      ::EjectLauncherShell(*actor, *i);
      return;
    }
}

void AppActorHooks::FireRound(ZMonster* shooter, const RoundRecord& round, int bullets) {
  BulletTemplate t;
  t.speedFactor = round.speedFactor;
  t.ammo = round.ammo;
  t.start = round.start;
  t.end = round.end;
  t.distance = round.distance;
  t.objectHit = round.objectHit;
  t.hitNormal = round.normal;
  t.actorHit = round.actor;
  t.bodyPart = round.bodyPart;
  t.targetObject = round.triangle;
  t.damageKind = round.damageKind;
  t.lightTime = 0.05f;
  // The peers play the same round from its message.
  if (shooter) SendShotMessage(*shooter, round, bullets);
  for (int i = 0; i < bullets; ++i) CreateBullet(t, shooter, nullptr);
}
