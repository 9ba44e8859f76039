// The world markers of the controller's modes: the end of a walk (or the
// disabled sign where no walk goes), the aim and its ground spot, the spot
// where a held item would land, the cross over a patient, the fist or knife
// over a fighter's target, the selection under an own actor. Made when a
// mode is entered, moved once a frame, run or suspended, gone with the mode.
// They are found again by id: the effects may free them meanwhile (a level
// change resets the effects).
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "effects/EffectManager.h"
#include "effects/SpriteEffect.h"
#include "render/Texture.h"
#include "tactical/controller/Controller.h"
#include "tactical/controller/ControllerSprites.h"
#include "ui/ScreenManager.h"
#include "ui/Window.h"

namespace {

constexpr float kQuarterTurn = 1.5704822f;
const Vec3 kFlat{-kQuarterTurn, 0, 0};
const Vec3 kUpright{kQuarterTurn, 0, 0};
constexpr float kSpriteScale = 0.0375f;
constexpr float kSpotSize = 0.01125f;
constexpr float kPathLift = 0.02f, kSpotLift = 0.0375f;
constexpr float kActorMiddle = 0.9f;
constexpr float kGiveReach = 2.0f;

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

int AimPicture(const ZMonster* a) {
  switch (a ? a->CursorAimingType : 0) {
    case 1:
      return csAimSnap;
    case 2:
      return csAimRough;
    case 4:
      return csAimOptic;
    default:
      return csAimAimed;
  }
}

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
      m[mkMain] = TableSprite(csTarget, 0.6f * kSpriteScale, 0, nullptr, true, 3);
      m[mkDisabled] = TableSprite(csDisabled, 0.35f * kSpriteScale, 0, &kFlat, true, 3);
      break;
    case kModeAim:
      m[mkSpot] = Spot("bmp\\NewController\\Spot_Red.sqb", 5);
      m[mkMain] = TableSprite(AimPicture(MainSelected()), 0.46f * 0.5f * kSpriteScale, 0, &kFlat, false, 5);
      m[mkDisabled] = TableSprite(csDisabled, kSpotSize, 0, &kFlat, false, 5);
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
      const bool walks = hit && !(m_LastPreview.Mode == kModeMove && m_LastPreview.Kind == 4);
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
      const Vec3 at = subject ? subject->m_Position + Vec3(0, kActorMiddle, 0) : Vec3();
      const bool fires = subject && main && CanFire(*main, false);
      Show(m[mkMain], fires, &at);
      Show(m[mkDisabled], subject && !fires, &at);
      break;
    }
    case kModeAim:
    case kModePlace: {
      const bool hit = PickWorldPoint(&p, m_AimHeight, false);
      const Vec3 ground = PickGroundPoint(p, kSpotLift);
      const bool fires = m_Mode == kModePlace || (main && CanFire(*main, false));
      Show(m[mkSpot], hit, &ground);
      Show(m[mkMain], hit && fires, &p);
      Show(m[mkDisabled], hit && !fires, &p);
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
