// The automatic camera in the running game: its reactions read from
// "AutoCamera.cfg", the posters' entries (shell, actions), the icons beside
// the portraits and the HUD's event link, and the camera moves it asks for.
#include <cstdio>

#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "app/AppActionHooks.h"
#include "app/AppActorHooks.h"
#include "app/AppEffectsHooks.h"
#include "app/AppHudHooks.h"
#include "app/AppPortraitHooks.h"
#include "app/GameApplication.h"
#include "app/GameState.h"
#include "core/Options.h"
#include "quest/QuestEvents.h"
#include "render/Texture.h"
#include "tactical/camera/AutoCamera.h"
#include "tactical/camera/TacticalCamera.h"
#include "tactical/hud/MainHud.h"
#include "ui/FacePictures.h"
#include "ui/LinkButton.h"
#include "ui/UiRender.h"
#include "world/View.h"

namespace {

// Indexed by the event number. Entry 0 has no picture, which is why Icon refuses 0 before it
// builds a path, and events 3 and 12 share one picture.
const char* const kIcons[ceEventCount] = {
    nullptr,       "NoActions", "Explosion", "Wound", "NewEnemy", "OldEnemy", "UnderFire",
    "EnemyKilled", "Fires",     "Grenade",   "Sound", "NoTarget", "Wound",
};

// Gives null for event 0 and for numbers outside the table. Each event has its own static slot,
// and the loader handed to it builds the path from the table: event 9 gives
// BMP\HUD\Events\Grenade.sqb.
Texture* Icon(int event) {
  static TextureSlot slots[ceEventCount];
  if (event <= 0 || event >= ceEventCount) return nullptr;
  return slots[event].Get([event] {
    char path[96];
    std::snprintf(path, sizeof path, "BMP\\HUD\\Events\\%s.sqb", kIcons[event]);
    return UiRender().LoadTexture(path, nullptr, true, 0);
  });
}

class AppAutoCameraHost : public AutoCameraHost {
 public:
  // The leading :: reaches the global function of the same name; without it the member would call
  // itself without end.
  ZMonster* MainSelected() override { return ::MainSelected(); }
  void SelectOnly(ZMonster* a, bool keepView) override { keepView ? SelectOnlyKeepView(a) : ::SelectOnly(a); }
  bool Seen(ZMonster* a) override { return a && a->m_Perception.IsSeenByCamera(true); }
  bool Near(ZMonster* a) override { return a && a->m_Perception.IsNearCamera(); }
  void Look(ZMonster* a) override {
    if (a) a->m_Perception.UpdateLookAtMe();
  }
  void LookAtPoint(ZMonster* a, const Vec3& point, bool fromPoint, ZMonster* other, bool both) override {
    if (a) a->m_Perception.CheckLookAtLine(point, fromPoint, other, both);
  }
  bool PointInView(const Vec3& p) override { return IsPointInView(p, nullptr, true, true); }
  Vec3 EyePosition() override { return TheTacticalCamera().m_Position; }
  // The camera check and the look both work from the actor's own position, so he is moved to the
  // place for a moment and put back. The floor is updated after each move because it goes with the
  // position; without the second update he would keep the floor of the place. The actor must not
  // be null.
  void LookAtPlace(ZMonster* main, const Vec3& place) override {
    const Vec3 at = main->m_Position;
    main->m_Position = place;
    main->m_Perception.UpdateFloor(true);
    // The camera is moved only when the place is not in view already.
    if (!main->m_Perception.IsSeenByCamera(true)) main->m_Perception.UpdateLookAtMe();
    main->m_Position = at;
    main->m_Perception.UpdateFloor(true);
  }
  // A flight back to the stored view; the main man keeps the view he leaves.
  void FlyBack() override {
    if (ZMonster* main = ::MainSelected()) main->m_Perception.RecordOrderView(main->m_Position, 0);
    FlyToStoredView();
  }
  bool AlliedToLocal(ZMonster* a) override {
    // Attitude 0 is the value that counts as allied, asked from the local side towards the
    // actor's. Without a multiplayer manager or an actor the answer is no.
    return gMultiPlayer && a && gMultiPlayer->Attitude(gMultiPlayer->LocalSideIndex(), a->SideIndex) == 0;
  }
  void TutorialEvent(const char* name) override {
    // The same events may come up in other kinds of game, where they are dropped here.
    if (GameType() == GameKind::Tutorial) RaiseTutorialEvent(name);
  }
  void HideEventLink() override {
    if (MainHud* h = MainHud::Instance()) h->Widget(MainHud::hwEventLink)->Hide();
  }
  void ShowEventLink(int event, ZMonster* a, bool main) override {
    MainHud* h = MainHud::Instance();
    Control* link = h ? h->Widget(MainHud::hwEventLink) : nullptr;
    Texture* face = a ? FacePicture(a->m_Identity.Face, main ? FaceKind::Face : FaceKind::Disabled) : nullptr;
    // With no HUD, no actor or no face picture for him the link is left as it was, neither shown
    // nor hidden.
    if (!link || !face) return;
    link->SetPicture(Icon(event));
    link->SetVisible(true);
  }
  // Gives the link's top right corner: a link at x 10 with a width of 50 yields 60 and its own top
  // edge. On false the outputs are not written.
  bool LinkCorner(ZMonster* a, int* x, int* y) override {
    MainHud* h = MainHud::Instance();
    const LinkButton* link = h ? h->LinkOf(a) : nullptr;
    if (!link) return false;
    *x = link->m_X + link->m_Width;
    *y = link->m_Y;
    return true;
  }
  // Reports the picture's full size, whereas DrawIcon draws it at a third.
  bool IconSize(int event, int* w, int* h) override {
    Texture* t = Icon(event);
    if (!t) return false;
    *w = int(PictureWidth(t));
    *h = int(PictureHeight(t));
    return true;
  }
  void DrawIcon(int event, int x, int y) override {
    // Scaled to a third both ways, so a picture of 48 by 48 covers 16 by 16 on the screen. An
    // event without a picture draws nothing.
    if (Texture* t = Icon(event)) UiRender().DrawSpriteScaled(t, float(x), float(y), 1.0f / 3, 1.0f / 3);
  }
};

AppAutoCameraHost g_autoCameraHost;

}  // namespace

AutoCameraHost& GameAutoCameraHost() { return g_autoCameraHost; }

void autocam_shell::Update(float game, float real) { TheAutoCamera().Tick(game, real); }
void autocam_shell::ClearQueue() { TheAutoCamera().ClearQueue(); }
void autocam_shell::DropPauseEvents() { TheAutoCamera().DropPauseEvents(); }
int autocam_shell::Flags(int event) { return TheAutoCamera().Flags(event); }
void autocam_shell::SetFlag(int event, int flag) { TheAutoCamera().SetFlag(event, flag); }
// The shell's posters give the wait before the entry may act.
void autocam_shell::QueueEvent(float delay, float wait, int event, WorldObject* actor, WorldObject* other,
                               float duration, const Vec3* pos) {
  // The shell names world objects while the camera works with actors, hence the conversion of
  // both.
  TheAutoCamera().QueueEvent(delay, wait, event, AsActor(actor), AsActor(other), duration, pos);
}

void AppEffectsHooks::PostKilledEnemy(ZMonster* shooter, ZMonster* target) {
  TheAutoCamera().PostEvent(ceKilledEnemy, shooter, target, 0.5f, nullptr);
  // The event is posted whatever its flags say; only the hard pause depends on the pause flag and
  // on there being an application.
  if ((TheAutoCamera().Flags(ceKilledEnemy) & cfPause) && gApp) gApp->m_Pauser.RequestHardPause(true);
}

void AppEffectsHooks::PostChargeNoticed(ZMonster* actor, const Vec3& at) {
  // One unit is added to the height, so a charge at (4, 0, 7) is shown to the camera as (4, 1, 7),
  // above the ground it lies on.
  const Vec3 point = at + Vec3(0, 1.0f, 0);
  TheAutoCamera().PostEvent(ceGrenade, actor, nullptr, 5.0f, &point);
  if ((TheAutoCamera().Flags(ceGrenade) & cfPause) && gApp) gApp->m_Pauser.RequestHardPause(true);
}

int AppActionHooks::AutoCameraFlags(int event) { return TheAutoCamera().Flags(event); }
bool AppActionHooks::AutoCameraHasEvent(int event, const ZMonster* watcher) {
  return TheAutoCamera().HasEvent(event, watcher);
}
// The poster requests the hard pause itself when the event pauses.
void AppActionHooks::AutoCameraQueueEvent(float delay, float wait, int event, ZMonster* actor, ZMonster* other,
                                          float duration, const Vec3* pos) {
  TheAutoCamera().QueueEvent(delay, wait, event, actor, other, duration, pos);
}

// The position offered by the hook is not used: DrawIcons is given the actor alone and finds the
// place for his icons itself.
void AppPortraitHooks::DrawEventIcons(WorldObject* actor, int, int) { TheAutoCamera().DrawIcons(AsActor(actor)); }
bool AppPortraitHooks::EventIconAt(WorldObject* actor, int x, int y) {
  return TheAutoCamera().IconAt(x, y, AsActor(actor)) != nullptr;
}

// True tells the caller that the click met an icon and has been dealt with; false leaves the click
// for other uses.
bool HudClickEventIcon(ZMonster* actor, int x, int y) {
  CameraEvent* e = TheAutoCamera().IconAt(x, y, actor);
  if (!e) return false;
  TheAutoCamera().ClickIcon(e);
  return true;
}
void HudJumpToEvent() { TheAutoCamera().JumpToEvent(); }

void AppActorHooks::DropCameraEvents(ZMonster* actor) {
  if (actor) TheAutoCamera().RemoveActor(actor);
}
