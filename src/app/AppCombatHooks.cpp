// The fire code's answers to the seams of the items, the effects and the actors.
#include "Monster/actions/Casings.h"
#include "Monster/actions/HandToHand.h"
#include "Monster/actions/HitSpread.h"
#include "Monster/actions/Hits.h"
#include "Monster/actions/Shots.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/StatsInfo.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "app/AppActorHooks.h"
#include "app/AppEffectsHooks.h"
#include "app/AppItemHooks.h"
#include "app/ShotMessages.h"
#include "effects/EffectManager.h"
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
  t.damageKind = round.damageKind;
  t.lightTime = 0.05f;
  // The peers play the same round from its message; its bullets carry the shot's numbers so that the
  // server's arrivals (sent or recorded) name them. A client's own bullets stay local.
  const int shotNo = gEffectManager ? gEffectManager->NextID : 0;
  const bool numbered = !IsNetworkClient();
  int made = 0;
  if (shooter) SendShotMessage(*shooter, round, bullets);
  // Each pellet flies its own traced line.
  for (int i = 0; i < bullets; ++i) {
    const PelletTrace p = round.Pellet(i);
    t.start = p.start;
    t.end = p.end;
    t.distance = p.distance;
    t.objectHit = p.objectHit;
    t.hitNormal = p.normal;
    t.actorHit = p.actor;
    t.bodyPart = p.bodyPart;
    t.targetObject = p.triangle;
    EffItem* item = CreateBullet(t, shooter, nullptr);
    if (numbered) NumberShotBullet(item, shotNo, made);
  }
}
