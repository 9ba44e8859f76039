/*
 * Handles the weapon an actor holds: its model in his hand, what it lets him do, his aiming state,
 * the cost of a shot, bipod support and his familiarity with weapons. Most queries start from
 * HeldWeapon and answer no when it finds nothing. A change of item goes from TakeInHands through
 * the inventory, while RebuildHandModel and AttachHandModel make the visible model follow the
 * item. ExpendRound joins HeatAfterShot and WearFactor, and their order decides which heat and
 * dirt a shot is charged for.
 */
#include "Monster/actions/WeaponInHands.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/BodyModels.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "collision/CollisionWorld.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "game/GameModes.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemHooks.h"
#include "items/ItemTables.h"
#include "models/ModelRef.h"
#include "models/MotionData.h"
#include "models/SceneModel.h"

namespace {

// Null unless the item is of the weapon family and has its weapon data, so callers may use
// Weapon() on the result without another test.
Item* HeldWeapon(const ZMonster& a) {
  Item* item = a.BodyInfo.GetItemInHands();
  return item && item->Family() == ifWeapon && item->Weapon() ? item : nullptr;
}

const AddonInfo* ScopeOf(const Item& weapon) {
  const Item* scope = weapon.FindAddon(apScope);
  return scope ? scope->AddonInfoOf() : nullptr;
}

}  // namespace

// ---- the model in hands ----

void AttachHandModel(ZMonster& a, const char* name) {
  // The former model goes first, before the name is looked at; a null or empty name therefore just
  // empties the hand.
  if (a.InHandsModel) {
    ReleaseHandModel(a.InHandsModel);
    a.InHandsModel = nullptr;
  }
  SceneModel* body = a.BodyModel();
  if (!name || !*name || !body) return;
  // Owned here until the end, so that the early return below frees a model that failed to load or
  // attach.
  auto hand = std::make_unique<ModelRef>();
  hand->Load(name, 1, 0, !body->IsVisible(), false);
  const int bone = body->Point(kPointRightHand);
  if (!hand->IsLoaded() || hand->IsMissing() || bone < 0 || !body->Attach(hand->Model(), bone)) return;
  // Shots and picks meet the body, never the gun it holds.
  hand->Model()->m_ClassMask = 0;
  hand->Model()->UpdateAttachment(true);
  a.InHandsModel = hand.release();  // freed by ReleaseHandModel
  AttachWeaponModel(a, false);
  // Only the selected actor's cursor settings are looked after. A combination the new weapon does
  // not allow falls back to rough aim with single fire.
  if (MainSelected() == &a && HeldWeapon(a) && !CanUseAimKind(a, a.m_Aim.CursorAimingType, a.m_Aim.CursorBurstType)) {
    a.m_Aim.CursorAimingType = WeaponAim::Rough;
    a.m_Aim.CursorBurstType = fkSingle;
  }
}

void AttachWeaponModel(ZMonster& a, bool updateBones) {
  Item* weapon = HeldWeapon(a);
  if (!a.InHandsModel || !weapon) return;
  // The body's bones come first, because the hand model takes its place from one of them and the
  // weapon's parts hang on the hand model in turn.
  if (updateBones) {
    if (SceneModel* body = a.BodyModel()) body->UpdateBoneMatrices();
    if (SceneModel* hand = a.InHandsModel->Model()) hand->UpdateAttachment(true);
  }
  weapon->AttachModels(a.InHandsModel);
}

void RebuildHandModel(ZMonster& a) {
  Item* item = a.BodyInfo.GetItemInHands();
  if (!item || !item->This) return;
  // The item's models come off before AttachHandModel releases the hand model they were attached
  // to.
  item->DetachModels();
  AttachHandModel(a, item->This->GetModelName(item->AltMode != 0).c_str());
}

// ---- what the weapon allows ----

const WeaponInfo* GetHeldWeaponInfo(const ZMonster& a) {
  const Item* w = HeldWeapon(a);
  return w ? w->WeaponInfoOf() : nullptr;
}

// jammed is set to true for a jam alone, not for a ladder, an empty weapon or empty hands, so the
// caller can tell a jam from the other refusals.
bool CanFireEx(const ZMonster& a, bool strict, bool* jammed) {
  if (jammed) *jammed = false;
  const Item* w = HeldWeapon(a);
  if (!w || a.m_Path.OnLadderID != -1) return false;
  // A jam does not stop the weapon of a bot side.
  if (w->Weapon()->Jammed && !IsBotSide(a.SideIndex)) {
    if (jammed) *jammed = true;
    return false;
  }
  if (w->GetRounds() > 0) return true;
  // No rounds left: the strict question gets a no, the loose one a yes on screens other than the
  // main HUD.
  return !(strict || ActorNeighbours().HudState() == ScreenId::MainHud);
}

bool IsHoldingGrenade(const ZMonster& a) {
  const WeaponInfo* w = GetHeldWeaponInfo(a);
  return w && w->Class == wcGrenade;
}

// Both items are out of the inventory for a moment, since the hands have to be empty before the
// new item is placed. The result tells whether the hands pocket took it; false also covers an item
// that ended in another pocket or on the ground.
bool TakeInHands(ZMonster& a, Item* item) {
  if (!item || !a.Inventory) return false;
  Item* old = a.BodyInfo.GetItemInHands();
  if (old == item) return true;
  ActorHooks& h = ActorNeighbours();
  if (old) a.BodyInfo.RemoveItem(old);
  a.BodyInfo.RemoveItem(item);
  const bool taken = h.PlaceInPocket(a.Inventory, kHandsPocket, item, 0, 0) == item;
  // Whatever is left over finds a pocket, else the ground: nothing is lost.
  for (Item* rest : {taken ? nullptr : item, old})
    if (rest && !a.BodyInfo.TakeInHands(rest, false, 0, false)) h.DropItemFromCursor(&a, rest);
  return taken;
}

bool IsHoldingMineController(const ZMonster& a) {
  const Item* held = a.BodyInfo.GetItemInHands();
  return held && held->IsMineController();
}

// A mine in a State other than 0 cannot be placed, nor can a tired actor place one.
bool CanPlaceMine(const ZMonster& a) {
  if (a.IsTired()) return false;
  const Item* held = a.BodyInfo.GetItemInHands();
  const MineData* mine = held && held->Family() == ifMine ? held->Mine() : nullptr;
  return mine && mine->State == 0;
}

// Means a bayonet held as an item of its own. One mounted on a weapon is asked for through
// ActorWeaponHasBayonet in CanUseAimKind.
bool IsHoldingBayonet(const ZMonster& a) {
  if (a.CurrentPose == 0) return false;
  const Item* held = a.BodyInfo.GetItemInHands();
  const AddonInfo* info = held ? held->AddonInfoOf() : nullptr;
  return info && info->Place == apBayonet;
}

bool IsRifleGrenadeLoaded(const ZMonster& a, bool* emptyCup) {
  const Item* weapon = HeldWeapon(a);
  const Item* cup = weapon ? weapon->FindAddon(apILauncher) : nullptr;
  const AddonInfo* info = cup ? cup->AddonInfoOf() : nullptr;
  // Cup and launcher share one add-on place, and IsLauncher tells them apart. A launcher is
  // answered for by IsLauncherLoaded.
  if (!info || info->IsLauncher) return false;
  const AddonData* d = cup->Addon();
  const Item* grenade = d ? d->Loaded : nullptr;
  if (grenade && grenade->GetRounds() > 0) return true;
  // Set to true but never cleared here, so the caller has to start it at false.
  if (emptyCup) *emptyCup = true;
  return false;
}

bool IsLauncherLoaded(const ZMonster& a) {
  const Item* weapon = HeldWeapon(a);
  if (!weapon) return false;
  const Item* launcher = weapon->FindAddon(apILauncher);
  // A mounted launcher decides the answer alone: when it is empty the result is false, and the
  // weapon's own clip is not consulted.
  if (launcher && launcher->AddonInfoOf() && launcher->AddonInfoOf()->IsLauncher) {
    const AddonData* d = launcher->Addon();
    return d && d->Loaded && d->Loaded->GetRounds() > 0;
  }
  const WeaponInfo* w = weapon->WeaponInfoOf();
  const WeaponData* data = weapon->Weapon();
  if (!w || w->Class != wcLauncher || !data || !data->Clip) return false;
  const ClipData* clip = data->Clip->Clip();
  return clip && clip->Ammo && clip->Ammo->GetRounds() > 0;
}

Item* GetGrenadeToThrow(ZMonster& a) {
  // The grenade in hand goes before one found in the inventory.
  Item* g = IsHoldingGrenade(a) ? a.BodyInfo.GetItemInHands() : nullptr;
  if (!g)
    g = GetItemHooks().FindActorItem(&a, [](const Item* i) {
      const WeaponInfo* w = i ? i->WeaponInfoOf() : nullptr;
      return w && w->Class == wcGrenade;
    });
  // The type test applies to bot sides and judges the one grenade found; when it is refused the
  // answer is null, without a search for another.
  if (!g || !IsBotSide(a.SideIndex)) return g;
  // The launcher's high-explosive rounds, flares and the later kinds are
  // not thrown by hand.
  const GrenadeInfo* info = g->This ? g->This->Grenade() : nullptr;
  const int type = info ? info->GrenadeType : 0;
  // Types 0 to 3, 5 and 7 pass. A grenade without its record counts as type 0 and passes too.
  return type == 4 || type == 6 || type > 7 ? nullptr : g;
}

bool CanUseAimKind(const ZMonster& a, WeaponAim aimKind, int fireKind) {
  const Item* weapon = HeldWeapon(a);
  const WeaponInfo* w = weapon ? weapon->WeaponInfoOf() : nullptr;
  if (!w) return false;
  // The special fire kinds are settled first and return at once, so the weapon's own burst and
  // single modes below do not apply to them.
  switch (fireKind) {
    case fkRifleGrenade:
      return ActorHasRifleGrenadeAddon(&a) && aimKind != WeaponAim::Optic;
    case fkLauncher:
      return ActorLauncherFiresGrenade(&a) && aimKind != WeaponAim::Optic;
    case fkBayonet:
      return ActorWeaponHasBayonet(&a) && aimKind == WeaponAim::Snap;
    case fkNever:
      return false;
    default:
      break;
  }
  // A launcher that fires a wave has just one combination, and not in pose 0. Returning here keeps
  // it out of the final switch, where Launcher aim is refused.
  if (ActorLauncherFiresWave(&a)) return aimKind == WeaponAim::Launcher && fireKind == fkSingle && a.CurrentPose != 0;
  if (fireKind != fkSingle && !w->Burst) return false;
  // Grenades pass without a single-fire mode of their own.
  if (fireKind == fkSingle && !w->Single && w->Class != wcGrenade) return false;
  if (fireKind == fkCutOff && w->CutOff <= 0) return false;
  const bool standing = a.CurrentPose == 2;
  // In pose 2 a machine gun is left with Snap. In pose 1 it may use Rough, while Snap is refused
  // below because it needs pose 2.
  if (w->Class == wcMachinegun && standing && aimKind != WeaponAim::Snap) return false;
  const AddonInfo* scope = ScopeOf(*weapon);
  // A collimator gives no optic aim and does not stand in the way of plain aiming either.
  const bool realScope = scope && scope->ScopeKind != skCollimator;
  switch (aimKind) {
    case WeaponAim::Snap:
      return standing;
    case WeaponAim::Rough:
      return true;
    case WeaponAim::Aimed:
      return !(realScope && scope->BlocksAiming);
    case WeaponAim::Optic:
      return realScope;
    case WeaponAim::Launcher:
      return false;
    default:
      return true;
  }
}

// A pair that already works is kept. Otherwise the aim kinds are tried in the listed order, each
// with the fire kinds from -1 to 6, so the earliest aim kind wins over a preferred fire kind.
bool FindUsableAimKind(const ZMonster& a, WeaponAim* aimKind, int* fireKind) {
  if (!aimKind || !fireKind) return false;
  if (CanUseAimKind(a, *aimKind, *fireKind)) return true;
  for (WeaponAim aim : {WeaponAim::Snap, WeaponAim::Rough, WeaponAim::Aimed, WeaponAim::Optic, WeaponAim::Launcher})
    for (int fire = -1; fire <= 6; ++fire) {
      *aimKind = aim;
      *fireKind = fire;
      if (CanUseAimKind(a, aim, fire)) return true;
    }
  // The pair tried last, Launcher with 6, is left in both outputs, so they mean something only
  // when the answer is true.
  return false;
}

// ---- the aiming state ----

void BeginAim(ZMonster& a, WeaponAim aimKind) {
  a.m_Aim.m_AimKind = aimKind;
  a.m_Aim.m_AimedInfo = 0;
  Vec3 head;
  a.GetHeadPosition(head);
  // A starting point 300 units ahead of the head along the actor's heading, so that there is a
  // point to aim at from the first moment.
  a.m_Aim.m_AimPoint = head + HeadingDirection(a.m_Angles.y) * 300.0f;
  a.m_Aim.IsAimingPoint = 1;
}

bool IsAiming(const ZMonster& a) { return a.m_Aim.m_AimKind != WeaponAim::None; }

void CancelAiming(ZMonster& a, bool notify) {
  const Item* weapon = HeldWeapon(a);
  const WeaponInfo* w = weapon ? weapon->WeaponInfoOf() : nullptr;
  // A raised launcher stays raised.
  if (w && w->Class == wcLauncher && weapon->AltMode != 0 && a.CurrentPose != 0) return;
  if (a.m_Aim.m_AimKind != WeaponAim::None) {
    // Indexed by pose, which is clamped first to stay inside the table: pose 0 gives state 4, pose
    // 1 gives 3 and pose 2 gives 2. Snap aim has one state of its own.
    static constexpr int kAimState[3] = {4, 3, 2};
    const int pose = std::clamp(a.CurrentPose, 0, 2);
    const int state = a.m_Aim.m_AimKind == WeaponAim::Snap ? 80 : kAimState[pose];
    float ahead = 0;
    bool found = false;
    // Adds up the time of the nodes before the next akPrepareFire. With 0.3 s and 0.5 s ahead of
    // it, the weapon takes 0.8 s to fade into the lowered state.
    for (const QueuedAction* n = a.m_Queue.Actions; n; n = n->next) {
      if (n->WType == ActionKind::akPrepareFire) {
        found = true;
        break;
      }
      ahead += n->Time;
    }
    a.PlayAnimState(state);
    if (found && ahead > 0 && a.MotionData) a.MotionData->SetFadeTime(state | (a.GetHandsType() << 16), ahead);
    for (QueuedAction* n = a.m_Queue.Actions; n; n = n->next)
      if (n->WType == ActionKind::akHold) n->Options = -1;
  }
  // Cleared even when he was not aiming, so a second call does no harm to the state.
  a.m_Aim.m_AimKind = WeaponAim::None;
  a.m_Aim.m_AimingTime = 0;
  a.m_Aim.m_AimedInfo = 0;
  a.m_Aim.IsAimingPoint = 0;
  // The part from here on changes the way he walks, and is left to the machine that owns him.
  if (!notify || !ActorNeighbours().IsAppRunning()) return;
  const NetworkRole mode = CurrentNetworkRole();
  const bool owner = mode == NetworkRole::None || mode == NetworkRole::Local || a.IsOnLocalSide() ||
                     (mode == NetworkRole::Server && IsBotSide(a.SideIndex));
  if (!owner) return;
  if (a.m_CurWalkType == 6 || a.m_CurWalkType == 7) {
    a.SetCreeping(false, true);
    // Read again after SetCreeping, which is called to end the creeping and may have changed the
    // walk type tested above.
    const int walk = a.m_CurWalkType;
    a.m_Queue.ApplyGait(a.CurrentPose, walk == 1 || walk == 2 || walk == 7 ? 1 : 0);
  }
}

// ---- wear, heat and rounds ----

float HeatAfterShot(float heat, float capacity, float perShot) {
  // A capacity of 0 or less, heat at twice the capacity or more, and values that are not numbers
  // leave the heat as it was.
  if (!(capacity > 0) || !(heat < 2 * capacity)) return heat;
  if (heat < capacity) return heat + perShot;
  // Above the capacity each shot adds less, from the full amount at the capacity down to nothing
  // at twice that. With capacity 100 and 10 per shot, 50 becomes 60, but 150 becomes 152.5, as k
  // is 0.5.
  const float k = 2 - heat / capacity;
  return heat + k * k * perShot;
}

// Takes dirt and heat as fractions of their limits and multiplies the wear of a shot. Dirt 0.5 at
// heat ratio 1 gives 7.5 + 10 + 1 = 18.5; a negative dirt gives 1, whatever the heat.
float WearFactor(float dirt, float heatRatio) {
  if (dirt < 0) return 1;
  return 60 * dirt * dirt * dirt + 10 * heatRatio * heatRatio + 1;
}

void ExpendRound(ZMonster& a, bool launcher) {
  Item* weapon = HeldWeapon(a);
  // A launcher's shot costs its add-on a round and leaves the heat, dirt and wear of the weapon
  // alone.
  if (launcher) {
    if (Item* l = weapon ? weapon->FindAddon(apILauncher) : nullptr) l->TakeRound();
    a.m_Queue.PerformIdleChecks = 0;
    return;
  }
  if (!CanFire(a, false)) return;
  const WeaponInfo* info = weapon->WeaponInfoOf();
  WeaponData* data = weapon->Weapon();
  const ItemDef* ammoDef = weapon->GetAmmoDef();
  const AmmoInfo* ammo = ammoDef ? ammoDef->Ammo() : nullptr;
  // Unknown ammunition or a load that is not finite counts as 0: the round is still taken, but
  // nothing that is not a number gets into the stored heat, wear and dirt.
  const float h = ammo && std::isfinite(ammo->ShotLoad) ? ammo->ShotLoad : 0.0f;
  // The stored Dirt counts down from DirtResource, so this is the share already used up, 0 for a
  // fresh weapon.
  const float d = info->DirtResource > 0 ? 1 - data->Dirt / info->DirtResource : 0.0f;
  const float C = info->HeatCapacity;
  data->Heat = HeatAfterShot(data->Heat, C, h);
  const float r = C > 0 ? data->Heat / C : 0.0f;
  // Uses the heat after this shot but the dirt before it, so the Dirt line has to stay below. With
  // h 0.5, d 0.5 and r 1 the weapon loses 18.5 * 0.5 * 0.2 = 1.85 of Resource and then 100 of
  // Dirt.
  if (info->Resource > 0) data->Resource = std::max(0.0f, data->Resource - WearFactor(d, r) * h * 0.2f);
  if (info->DirtResource > 0) data->Dirt = std::max(0.0f, data->Dirt - h * 200);
  weapon->TakeRound();
  a.m_Queue.PerformIdleChecks = 0;
}

// ---- the bipod ----

bool CanDeployBipod(ZMonster& a) {
  Item* weapon = HeldWeapon(a);
  if (!weapon || weapon->GetAddonState(apBipod) == 0) return false;
  // Pose 0 needs no test of the ground, just a bipod whose state is not 0.
  if (a.CurrentPose == 0) return true;
  const Vec3& p = a.m_Position;
  const Vec3& was = a.m_Aim.BipodTest[0];
  // The answers are kept while he stays within 0.05 on each axis and 0.005 in heading of the last
  // test. Beyond that both become -1, not known, because the place underneath has changed for
  // either pose.
  if (std::fabs(p.x - was.x) > 0.05f || std::fabs(p.y - was.y) > 0.05f || std::fabs(p.z - was.z) > 0.05f ||
      std::fabs(a.m_Angles.y - a.m_Aim.BipodTest[1].y) > 0.005f) {
    a.m_Aim.BipodSupport[0] = a.m_Aim.BipodSupport[1] = -1;
    a.m_Aim.BipodTest[0] = p;
    a.m_Aim.BipodTest[1] = a.m_Angles;
  }
  // A reference into the kept answers, one for pose 1 and one for the other, so that storing the
  // result below also saves the trace on the next call.
  int& result = a.m_Aim.BipodSupport[a.CurrentPose == 1 ? 0 : 1];
  if (result == -1) {
    Vec3 muzzle, s;
    const bool hasMuzzle = a.m_Aim.GetMuzzlePosition(muzzle, false);
    Matrix4 bipod;
    // The model's own point is preferred. Without it the place is put 70% of the way from hand to
    // muzzle, or at the hand when there is no muzzle.
    if (a.InHandsModel && ModelPointWorldMatrix(a.InHandsModel, "BIPOD", &bipod)) {
      s = {bipod.m[3][0], bipod.m[3][1], bipod.m[3][2]};
    } else {
      a.GetRightHandPosition(s);
      if (hasMuzzle) s = s * 0.3f + muzzle * 0.7f;
    }
    CollisionWorld* world = CurrentCollisionWorld();
    auto below = [world](const Vec3& from) {
      if (!world || !world->HasCollision()) return false;
      SegmentHit hit;
      // Support has to be found within 0.4 straight below the point; without a world or its
      // collision there is none.
      return world->TraceSegmentGrid(from, from - Vec3(0, 0.4f, 0), 0x1009F, 0xFFFFFFFFu, hit) && hit.m_T < 1.0f;
    };
    result = below(s) ? 1 : 0;
    // Actors outside the bot sides get a second try, halfway between the bipod and the muzzle.
    if (!result && !IsBotSide(a.SideIndex) && hasMuzzle) result = below((s + muzzle) * 0.5f) ? 1 : 0;
  }
  return result == 1;
}

// ---- familiarity ----

WeaponAdoption* ActorAim::FindWeaponAdoption(int weapon) {
  // Searched from the end, so that the latest entry wins if a weapon is listed twice.
  for (auto it = WeaponAdoptationList.rbegin(); it != WeaponAdoptationList.rend(); ++it)
    if (it->weapon == weapon) return &*it;
  return nullptr;
}

const WeaponAdoption* ActorAim::FindWeaponAdoption(int weapon) const {
  // The cast is harmless because the other form only searches and changes nothing.
  return const_cast<ActorAim*>(this)->FindWeaponAdoption(weapon);
}

float GetWeaponAdoptation(ZMonster& a, const Item* item) {
  if (!item || !item->This) return 0;
  WeaponAdoption* w = a.m_Aim.FindWeaponAdoption(item->This->Index);
  if (!w) return 0;
  // The stored value itself is cut to 100, which is why the actor is not const here. A stored 250
  // becomes 100 and gives 1; 45 gives 0.45.
  w->value = std::min(w->value, 100.0f);
  return w->value * 0.01f;
}

void AddWeaponAdoptation(ZMonster& a, const Item* item, int amount) {
  if (!item || !item->This) return;
  if (WeaponAdoption* w = a.m_Aim.FindWeaponAdoption(item->This->Index)) {
    // Keeps a known weapon between 0 and 100: 95 with 10 added stops at 100, and a negative amount
    // cannot go below 0.
    w->value = std::clamp(w->value + float(amount), 0.0f, 100.0f);
    return;
  }
  // The first entry takes the amount as given; anything above 100 is cut when GetWeaponAdoptation
  // next reads it.
  a.m_Aim.WeaponAdoptationList.push_back({item->This->Index, float(amount)});
}
