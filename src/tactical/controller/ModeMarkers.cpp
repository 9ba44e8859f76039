// The world markers of the controller's modes: the end of a walk (or the
// disabled sign where no walk goes), the aim and its ground spot, the spot
// where a held item would land, the cross over a patient, the fist or knife
// over a fighter's target, the selection under an own actor. Made when a
// mode is entered, moved once a frame, run or suspended, gone with the mode.
// They are found again by id: the effects may free them meanwhile (a level
// change resets the effects).
#include <cmath>

#include "Monster/actions/AimOrders.h"
#include "Monster/actions/Trajectory.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "effects/EffectManager.h"
#include "effects/SpriteEffect.h"
#include "items/Item.h"
#include "render/Texture.h"
#include "tactical/controller/Controller.h"
#include "tactical/controller/ControllerInternal.h"
#include "tactical/controller/ControllerSprites.h"
#include "tactical/controller/ThrowArc.h"
#include "ui/ScreenManager.h"
#include "ui/Window.h"

namespace {

const Vec3 kFlat{-kQuarterTurn, 0, 0};
const Vec3 kUpright{kQuarterTurn, 0, 0};
constexpr float kSpriteScale = 0.0375f;
constexpr float kSpotSize = 0.01125f;
constexpr float kPathLift = 0.02f;
constexpr float kActorMiddle = 0.9f;
constexpr float kGiveReach = 2.0f;
constexpr float kLinkLift = 2.0f;

EffItem* Find(int id) { return gEffectManager && id >= 0 ? gEffectManager->FindByGEIID(id) : nullptr; }

int IdOf(EffItem* e, int depthBias) {
  if (!e) return -1;
  static_cast<SpriteEffect*>(e->data)->depthBias = depthBias;
  e->SetRunning(false);
  return e->GEIID;
}

// A sprite of the table, `size` its size factor.
int TableSprite(int index, float size, int drawingMode, const Vec3* angles, bool noDepthTest, int depthBias) {
  Texture* t = GetControllerSprite(index).texture;
  return t ? IdOf(SpawnSpriteEffect(t, Vec3(), size, 0, drawingMode, angles, noDepthTest), depthBias) : -1;
}

// A flat spot on the ground, depth tested.
int Spot(const char* picture, int depthBias) {
  Texture* t = TextureCache::IsOpen() ? LoadTexture(picture, {}, true, -1) : nullptr;
  return t ? IdOf(SpawnSpriteEffect(t, Vec3(), kSpotSize, 0, 1, &kFlat, false), depthBias) : -1;
}

// The aim picture by the aim kind preference (none for another kind).
int AimPicture(const ZMonster* a) {
  switch (a ? int(a->m_Aim.CursorAimingType) : 0) {
    case 1:
      return csAimSnap;
    case 2:
      return csAimRough;
    case 3:
      return csAimAimed;
    case 4:
      return csAimOptic;
    case 5:
      return csThrow;
    default:
      return -1;
  }
}

// The rifle grenade on the weapon in hands: ready to fire, without a round,
// or none there.
enum AddOnState { aoNone, aoReady, aoEmpty };
AddOnState AddOnTest(const ZMonster* a) {
  if (!a || !ActorHasRifleGrenadeAddon(a)) return aoNone;
  return ActorWeaponHasRounds(a, fkRifleGrenade) ? aoReady : aoEmpty;
}

// What the aim markers stand for: the item in hands and its rounds.
const void* HandsItem(ZMonster* a) { return a ? a->BodyInfo.GetItemInHands() : nullptr; }
int HandsRounds(ZMonster* a) {
  const Item* item = a ? a->BodyInfo.GetItemInHands() : nullptr;
  return item ? item->GetRounds() : -1;
}

int AimSprite(const ZMonster* a) {
  const int picture = AimPicture(a);
  return picture < 0 ? -1 : TableSprite(picture, 0.46f * 0.5f * kSpriteScale, 0, &kFlat, false, 5);
}

int TargetSprite() { return TableSprite(csTarget, 0.6f * kSpriteScale, 0, nullptr, true, 3); }

// Shows the marker at the point, or suspends it.
void Show(int id, bool on, const Vec3* at) {
  EffItem* e = Find(id);
  if (!e) return;
  if (on && at) {
    Vec3 p = *at;
    e->SetPosition(&p);
  }
  if ((e->List() == 0) != on) e->SetRunning(on);
}

}  // namespace

EffItem* Controller::ModeMarker(int slot) const {
  return slot >= 0 && slot < kMarkerSlots ? Find(m_ModeMarkers[slot]) : nullptr;
}

bool Controller::IsModeSubject(const EffItem* item) const {
  if (!item) return false;
  for (int slot = 0; slot < kMarkerSlots; ++slot)
    if (ModeMarker(slot) == item) return true;
  return false;
}

void Controller::SpawnModeMarkers() {
  // Without effects yet (the start, a level loading) they come later.
  m_MarkersPending = !gEffectManager || !ControllerSpritesLoaded();
  if (m_MarkersPending) return;
  int* m = m_ModeMarkers;
  switch (m_Mode) {
    case kModeOwnActor:
      if (m_Payload.subject >= 0)
        m[mkMain] = IdOf(SpawnSpriteEffect2(Vec3(), "bmp\\NewController\\Select", nullptr, ".sqb", 18, 0, 0.0195f,
                                            0.0425f, 0, 4, false),
                         3);
      break;
    case kModeMove:
    case kModePathEnd:
      m[mkMain] = IdOf(SpawnMarker(Vec3(), "bmp\\NewController\\EndPath1", nullptr, ".sqb", 1, 0, kSpotSize, 0.1f,
                                   kQuarterTurn, kFlat, 1, false),
                       8);
      if (m_Mode == kModeMove) m[mkDisabled] = TableSprite(csDisabled, 0.35f * kSpriteScale, 0, &kFlat, true, 5);
      break;
    case kModeTarget:
      m_AimWeapon = HandsItem(MainSelected());
      m_AimRounds = HandsRounds(MainSelected());
      m[mkMain] = TargetSprite();
      m[mkDisabled] = TableSprite(csDisabled, 0.35f * kSpriteScale, 0, &kFlat, true, 3);
      break;
    case kModeAim:
    case kModeLaunch: {
      ZMonster* main = MainSelected();
      m[mkSpot] = Spot("bmp\\NewController\\Spot_Red.sqb", 5);
      if (m_Mode == kModeAim) {
        m[mkMain] = AimSprite(main);
      } else if (AddOnTest(main) == aoNone) {
        const int picture = AimPicture(main);
        if (picture >= 0) m[mkMain] = TableSprite(picture, 0.12f * kSpriteScale, 0, &kFlat, false, 5);
      } else {
        m[mkMain] = TableSprite(csAimSnap, 0.6f * kSpriteScale, 0, &kFlat, false, 5);
      }
      m[mkNoAmmo] = TableSprite(csNoAmmo, 0.6f * kSpriteScale, 0, &kFlat, false, 5);
      m[mkDisabled] = TableSprite(csDisabled, kSpotSize, 0, &kFlat, false, 5);
      m_AimWeapon = HandsItem(main);
      m_AimRounds = HandsRounds(main);
      break;
    }
    case kModeLink:
      m[mkMain] = IdOf(SpawnMarker(Vec3(), "bmp\\Controller\\G", nullptr, ".sqb", 12, 1, kSpriteScale, 0.1f,
                                   kQuarterTurn, kFlat, 1, false),
                       5);
      m[mkDisabled] = TableSprite(csDisabled, 0.35f * kSpriteScale, 0, &kFlat, true, 5);
      break;
    case kModePlace:
      m[mkSpot] = Spot("bmp\\NewController\\Spot_Red.sqb", 5);
      m[mkMain] = TableSprite(csPlace, 0.05f * kSpriteScale, 0, nullptr, false, 5);
      break;
    case kModeItemOnCursor:
      m[mkSpot] = Spot("bmp\\NewController\\Spot_Green.tga", 3);
      break;
    case kModeThrow:
      m[mkSpot] = Spot("bmp\\NewController\\Spot_Red.tga", 5);
      break;
    case kModeMedikitAim:
    case kModeMedikit:
      if (TextureCache::IsOpen())
        if (Texture* t = LoadTexture(
                m_Mode == kModeMedikit ? "bmp\\controller\\Krest_hi.tga" : "bmp\\controller\\Krest.tga", {}, true, -1))
          m[mkMain] = IdOf(SpawnSpriteEffect(t, Vec3(), 0.01875f, 0, 1, &kUpright, true), 3);
      break;
    case kModeHandToHand:
    case kModeKnife: {
      const bool knife = m_Mode == kModeKnife;
      m[mkMain] =
          IdOf(SpawnSpriteEffect2(Vec3(), knife ? "bmp\\NewController\\KnifeAim" : "bmp\\NewController\\Hand2Hand",
                                  nullptr, ".sqb", 15, 15, knife ? 0.7f * 0.008f : 1.15f * 0.01f, 0.025f, 0, 4, false),
               5);
      m[mkDisabled] = TableSprite(csDisabled, 0.35f * kSpriteScale, 0, &kFlat, true, 3);
      break;
    }
    default:
      break;
  }
}

void Controller::FreeModeMarkers() {
  for (int& id : m_ModeMarkers) {
    if (EffItem* e = Find(id)) e->Remove();
    id = -1;
  }
  m_MarkersPending = false;
}

ZMonster* Controller::GiveTargetUnderCursor() {
  ZMonster* main = MainSelected();
  ZMonster* other = main ? OwnActorUnderCursor(m_CursorX, m_CursorY) : nullptr;
  if (!other || other == main || other->IsDead()) return nullptr;
  return LengthSq(other->m_Position - main->m_Position) < kGiveReach * kGiveReach ? other : nullptr;
}

void Controller::UpdateModeMarkers() {
  // A level change resets the effects: the mode's markers are made again.
  bool lost = m_MarkersPending;
  for (int id : m_ModeMarkers) lost |= id >= 0 && !Find(id);
  if (lost) {
    FreeModeMarkers();
    SpawnModeMarkers();
  }
  const int* m = m_ModeMarkers;
  bool any = false;
  for (int id : m_ModeMarkers) any |= id >= 0;
  if (!any) return;
  // Nothing shows while the camera turns or off the level's screen.
  if (m_Captured || !m_Host.OnTacticalScreen()) {
    for (int id : m_ModeMarkers) Show(id, false, nullptr);
    return;
  }
  ZMonster* main = MainSelected();
  ZMonster* subject = FindMonsterByGUMID(m_Payload.subject, false);
  Vec3 p;
  switch (m_Mode) {
    case kModeOwnActor: {
      const Vec3 at = subject ? subject->m_Position + Vec3(0, kActorMiddle, 0) : Vec3();
      Show(m[mkMain], subject != nullptr, &at);
      break;
    }
    case kModeMove: {
      const bool hit = PickWorldPoint(&p, kPathLift, false);
      // A preview that found nothing to queue shows the disabled sign.
      const bool walks = hit && !(m_LastPreview.Mode == kModeMove && m_LastPreview.Kind == ActionKind::akHold);
      m_Payload.secondMarker = !walks;
      Show(m[mkMain], walks, &p);
      Show(m[mkDisabled], hit && !walks, &p);
      break;
    }
    case kModePathEnd: {
      const bool hit = PickWorldPoint(&p, 0.2625f, false);
      Show(m[mkMain], hit, &p);
      break;
    }
    case kModeTarget: {
      if (WeaponReloaded()) RefreshAimMarkers();
      const Vec3 at = subject ? subject->m_Position + Vec3(0, kActorMiddle, 0) : Vec3();
      const bool fires = subject && main && CanFire(*main, false);
      Show(m[mkMain], fires, &at);
      Show(m[mkDisabled], subject && !fires, &at);
      break;
    }
    case kModePlace: {
      const bool hit = PickWorldPoint(&p, m_AimHeight, false);
      const Vec3 ground = PickGroundPoint(p, kSpotLift);
      Show(m[mkSpot], hit, &ground);
      Show(m[mkMain], hit, &p);
      break;
    }
    case kModeAim:
    case kModeLaunch: {
      // A reload (or another weapon) since the markers were made: new ones.
      if (m_Mode == kModeAim && WeaponReloaded()) RefreshAimMarkers();
      const bool hit = main && PickWorldPoint(&p, m_AimHeight, false);
      const Vec3 ground = PickGroundPoint(p, kSpotLift);
      bool armed = main && CanFire(*main, false);
      if (m_Mode == kModeLaunch) {
        const AddOnState addOn = AddOnTest(main);
        armed = addOn == aoReady || (addOn == aoNone && armed);
      }
      const bool inArc = hit && IsInAimArc(*main, p);
      // A launcher's markers stand where its arc comes down.
      if (m_Mode == kModeLaunch && !m_ThrowArc.empty()) p = m_ThrowArc.back() + Vec3(0, kPathLift, 0);
      Show(m[mkSpot], hit, m_Mode == kModeLaunch && !m_ThrowArc.empty() ? &p : &ground);
      Show(m[mkMain], inArc && armed, &p);
      Show(m[mkNoAmmo], inArc && !armed, &p);
      Show(m[mkDisabled], hit && !inArc, &p);
      break;
    }
    case kModeLink: {
      // An own actor to link under the cursor: the mark over it.
      ZMonster* own = OwnActorUnderCursor(m_CursorX, m_CursorY);
      const bool over = own && own != main;
      const Vec3 at = over ? own->m_Position + Vec3(0, kLinkLift, 0) : Vec3();
      const bool hit = !over && PickWorldPoint(&p, kPathLift, false);
      m_Payload.secondMarker = !over;
      Show(m[mkMain], over, &at);
      Show(m[mkDisabled], hit, &p);
      break;
    }
    case kModeItemOnCursor: {
      // Over a control or a member to hand it to, nothing lands on the ground.
      // Shift shows the arc: the spot marks where it ends.
      if (!m_ThrowArc.empty()) {
        p = m_ThrowArc.back() + Vec3(0, kPathLift, 0);
        Show(m[mkSpot], true, &p);
        break;
      }
      const bool hit = m_Payload.held.item && PickWorldPoint(&p, kSpotLift, false);
      Show(m[mkSpot], hit && !OverControl() && !GiveTargetUnderCursor(), &p);
      break;
    }
    case kModeThrow:
      if (!m_ThrowArc.empty()) p = m_ThrowArc.back() + Vec3(0, kPathLift, 0);
      Show(m[mkSpot], !m_ThrowArc.empty(), &p);
      break;
    case kModeMedikitAim:
    case kModeMedikit: {
      const bool hit = PickWorldPoint(&p, 0, false);
      Show(m[mkMain], hit, &p);
      break;
    }
    case kModeHandToHand:
    case kModeKnife: {
      const Vec3 at = subject ? subject->m_Position + Vec3(0, kActorMiddle, 0) : Vec3();
      Show(m[mkMain], subject != nullptr, &at);
      break;
    }
    default:
      break;
  }
}

bool Controller::WeaponReloaded() {
  // Shots only spend rounds: the markers (and a height the player set) stay.
  ZMonster* main = MainSelected();
  const bool changed = HandsItem(main) != m_AimWeapon || HandsRounds(main) > m_AimRounds;
  m_AimRounds = HandsRounds(main);
  return changed;
}

void Controller::RefreshAimMarkers() {
  ZMonster* main = MainSelected();
  m_AimWeapon = HandsItem(main);
  m_AimRounds = HandsRounds(main);
  if (m_Mode != kModeAim && m_Mode != kModeTarget) return;
  int& id = m_ModeMarkers[mkMain];
  if (EffItem* e = Find(id)) e->Remove();
  id = -1;
  if (!gEffectManager || !ControllerSpritesLoaded()) return;
  if (m_Mode == kModeTarget) {
    id = TargetSprite();
    return;
  }
  m_AimHeight = AimHeightOnEntry();
  id = AimSprite(main);
  Vec3 p;
  if (PickWorldPoint(&p, m_AimHeight, false)) Show(id, !m_Captured, &p);
}

float Controller::AimHeightOnEntry() {
  ZMonster* main = MainSelected();
  float height = 0;
  if (ZMonster* hostile = HostileUnderCursor()) {
    const BoundBox* box = hostile->GetCollisionBox();
    height = box ? box->height * 0.65f : 0;
  } else if (main) {
    height = main->m_Aim.GetMuzzleHeight();
  }
  // Never into the ground: at least 0.2 above what lies under the point.
  Vec3 p;
  if (PickWorldPoint(&p, height, false)) {
    const float above = p.y - PickGroundPoint(p, 0).y;
    if (std::isfinite(above) && above < 0.2f) height += 0.2f - above;
  }
  return std::isfinite(height) ? height : 0;
}

EffItem* Controller::LinkMarker() const { return Find(m_LinkMarkerId); }

int Controller::LinkedActor() const {
  if (m_Mode == kModeLink) return m_Payload.subject;
  for (auto it = m_Stack.rbegin(); it != m_Stack.rend(); ++it)
    if (it->mode == kModeLink) return it->payload.subject;
  return -1;
}

bool Controller::PlaceLinkMarker() {
  ZMonster* main = MainSelected();
  ZMonster* linked = OwnActorUnderCursor(m_CursorX, m_CursorY);
  if (m_Preview || !main || !linked || linked == main) return false;
  // One link at a time: the last one's mark goes.
  if (EffItem* old = Find(m_LinkMarkerId)) old->Remove();
  m_LinkMarkerId = -1;
  m_Payload.subject = linked->GUMID;
  if (!gEffectManager) return true;
  const Vec3 at = linked->m_Position + Vec3(0, kLinkLift, 0);
  if (EffItem* e = SpawnMarker(at, "bmp\\Controller\\G", nullptr, ".sqb", 12, 1, kSpriteScale, 0.1f, kQuarterTurn,
                               kFlat, 1, false)) {
    e->SetRunning(true);
    m_LinkMarkerId = e->GEIID;
  }
  return true;
}

void Controller::UpdateLaunchArc() {
  m_ThrowArc.clear();
  ZMonster* a = MainSelected();
  Vec3 target;
  if (!a || AddOnTest(a) != aoNone || !PickWorldPoint(&target, m_AimHeight, false)) return;
  const bool snap = a->m_Aim.CursorAimingType == WeaponAim::Snap;
  Vec3 from, release, launch;
  a->m_Queue.GetQueuedEndPosition(from);
  float angle = 0;
  Vec3 aim = target;
  if (!a->m_Queue.ComputeLaunchTrajectory(release, launch, aim, angle, a->m_Queue.GetQueuedEndPose(), nullptr, snap,
                                          from))
    return;
  // A blast-wave launcher's charge falls slowly; a snap shot flies on past the point.
  LevelArcQuery q;
  m_ThrowArc = BuildTrajectory(q, release, launch, snap ? nullptr : &target, ActorLauncherFiresWave(a) ? 0.1f : 1.0f);
}
