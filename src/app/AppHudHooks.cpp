/*
 * Connects the tactical HUD with the running game. AppHudHost answers what the HUD asks from the
 * application, the time manager and the controller, while the hud_shell functions and the actor,
 * item and portrait hooks carry requests the other way. The HUD window can be absent, so calls
 * that need it fetch MainHud::Instance() afresh and do nothing, or return false, without it.
 * ShowHudOnTacticalScreen registers the factory that makes the window, and GameHudHost hands out
 * the single host.
 */
#include "app/AppHudHooks.h"

#include <cmath>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "app/AppActorHooks.h"
#include "app/AppConsoleHost.h"
#include "app/AppItemHooks.h"
#include "app/AppMatchStats.h"
#include "app/AppPortraitHooks.h"
#include "app/AppTrade.h"
#include "app/GameApplication.h"
#include "app/GameState.h"
#include "app/Hooks.h"
#include "app/TimeManager.h"
#include "core/Colour.h"
#include "game/GameModes.h"
#include "inventory/pockets/PocketData.h"
#include "inventory/trade/Economy.h"
#include "inventory/windows/ClipBox.h"
#include "inventory/windows/GroundWindow.h"
#include "quest/QuestEvents.h"
#include "strategic/StratMapScreen.h"
#include "tactical/camera/TacticalCamera.h"
#include "tactical/controller/Controller.h"
#include "tactical/hud/ConsoleInfo.h"
#include "tactical/hud/HudPictures.h"
#include "tactical/hud/HudPortraits.h"
#include "tactical/hud/MainHud.h"
#include "ui/ScreenManager.h"
#include "ui/UiRender.h"
#include "world/SectorZones.h"
#include "world/World.h"

namespace {

// What the HUD asks of the running game.
class AppHudHost : public HudHost {
 public:
  void ShowMatchStats() override { ShowMatchStatsNow(); }
  int Money() override { return GetEconomy()->GetMoney(); }
  bool SlowMotionGame() override { return gApp && gApp->m_Pauser.m_Slomo; }
  bool GamePaused() override {
    // Slow motion outranks both pauses: with m_Pause and m_Slomo set together the answer is false.
    return gApp && (gApp->m_Pauser.m_Pause || gApp->m_Pauser.m_HardPause) && !gApp->m_Pauser.m_Slomo;
  }
  // The end-turn button ends the pause the player sees, whichever it was.
  void RequestHardPause(bool on) override {
    if (!gApp) return;
    // Turning on touches the hard pause alone; turning off releases both kinds.
    gApp->m_Pauser.RequestHardPause(on);
    if (!on) gApp->m_Pauser.RequestPause(false);
  }
  void PauseKey() override {
    if (gApp) gApp->m_Pauser.OnPauseButton();
  }
  // Without a time manager the game counts as running at normal speed, 1.0.
  float TimeScale() override { return gTimeManager ? gTimeManager->Velocity() : 1.0f; }
  void SetTimeScale(float v) override {
    if (gTimeManager) gTimeManager->SetVelocity(v);
  }
  void TutorialEvent(const char* name) override {
    if (GameType() == GameKind::Tutorial) ::RaiseTutorialEvent(name);
  }
  void OpenMainMenu() override {
    // The picture is captured before the menu opens, while the game's screen is still the current
    // one.
    if (gApp) gApp->CaptureBackBuffer(true, false);
    ScreenManager::Open(ScreenId::MainMenu);
  }
  void ClearGameInProgress() override {
    if (gApp) gApp->ClearGameInProgress();
  }
  void OpenStrategicMap() override {
    if (GameType() == GameKind::Tutorial) return;
    // The current screen is pushed before the map replaces it, so the stack holds the screen the
    // player came from.
    gScreenStack.PushCurrent();
    ScreenManager::Open(ScreenId::StrategicMap);
    // From the level the map shows the sector first.
    if (StratMapScreen* map = StratMapScreen::instance; map && map->m_ModeButtons[3]) {
      Control* sector = map->m_ModeButtons[3];
      // Press and release are called in the order of a real click, so the button's own handlers
      // switch the map's mode.
      sector->m_OnPress(sector);
      sector->m_OnRelease(sector);
    }
  }
  bool ClockTime(int& hours, int& minutes, float& seconds) override {
    // On false the three outputs are left untouched, so the caller must not read them.
    if (!gTimeManager) return false;
    hours = gTimeManager->m_Hour;
    minutes = gTimeManager->m_Minute;
    seconds = gTimeManager->m_Seconds;
    return true;
  }
  bool InExitZone(ZMonster* a) override {
    // The actor's position is tested against the zones of the loaded world's own sector; no actor
    // or no world means not in a zone.
    const World* w = CurrentWorld();
    return a && w && FindSectorZone(a->m_Position, w->m_Sector);
  }
  void LeaveSector() override { Hooks().LeaveSectorSquads(); }
  void OpenTestTrade(ZMonster* main) override {
    if (main && !IsMultiplayerGame()) ::OpenTestTrade(main);
  }
  const OrderPreview* LastPreview() override {
    Controller* c = TheController();
    // The preview is refreshed at every request. The pointer leads to the object RefreshPreview
    // refers to, not to a copy, so ask again instead of keeping it.
    return c ? &c->RefreshPreview() : nullptr;
  }
  void SetPocketHint(PocketData* pocket, const char* text) override {
    if (pocket) pocket->SetHint(text);
  }
  float RealTime() override { return gTimeManager ? gTimeManager->m_GlobalRealTime : 0.0f; }
  bool IsGroundWindowOpen() override { return ::IsGroundWindowOpen(); }
  // The HUD closes its panels: the magazine window goes with the ground window.
  void CloseGroundWindow() override {
    ::CloseGroundWindow();
    CloseClipBox();
  }
  void OpenGroundWindow() override { ::OpenGroundWindow(MainSelected()); }
  void FillGroundWindow() override { ::FillGroundWindow(); }
  void OpenGroundWindowWithDoll(ZMonster* actor) override { ::OpenGroundWindowWithDoll(actor); }
  Control* GroundWindowHintAt(int x, int y, const char** text) override { return ::GroundWindowHintAt(x, y, text); }
  bool GroundWindowDoubleClick(int x, int y) override { return ::GroundWindowDoubleClick(x, y); }
  float GameTime() override { return gTimeManager ? gTimeManager->m_GlobalTime : 0.0f; }
  bool IsInventoryOpen(ZMonster* actor) override { return DollIsOpen(actor); }
  void SetInventoryOpen(ZMonster* actor, bool open) override { OpenDoll(actor, open); }
  // The false is testOnly: the item is really moved, not just checked for a free slot.
  bool HolsterHandsItem(ZMonster* actor) override { return ::HolsterHandsItem(actor, false); }
  void SinkQuickBar(ControlLink*& list) override { SinkDollQuickBar(list); }
  bool ClickEventIcon(ZMonster* actor, int x, int y) override { return HudClickEventIcon(actor, x, y); }
  void JumpToEvent() override { HudJumpToEvent(); }
  void ReturnToSavedView() override { FlyToStoredView(); }
};

// Lives as long as the program, so the reference from GameHudHost stays good across HUD windows
// being made and freed.
AppHudHost g_hudHost;

std::unique_ptr<Window> MakeMainHud() { return std::make_unique<MainHud>(); }

}  // namespace

// The flight becomes the running one (the frame steps and frees it).
void FlyToStoredView() {
  if (!gApp || !HasTacticalCamera()) return;
  // An empty result leaves a flight already under way alone; otherwise the new path takes its
  // place in m_CameraPath.
  if (auto path = TheTacticalCamera().ReturnToSavedView()) gApp->m_CameraPath = std::move(path);
}

// ---- the shell's entries ----

bool hud_shell::PointUnderHud(int x, int y) {
  const MainHud* hud = MainHud::Instance();
  return hud && hud->Covers(x, y);
}

void hud_shell::ClearHoldToShowFlags() {
  if (MainHud* h = MainHud::Instance()) {
    Control* take = h->Widget(MainHud::hwTakeBtn);
    // The on state, the pressed look and the latch are cleared together, so that no part of the
    // button still reads as held.
    take->m_On = take->m_PressedLook = 0;
    h->m_TakeLatch = false;
  }
}

bool hud_shell::HasOpenHudPanel() {
  MainHud* h = MainHud::Instance();
  return h && h->HasOpenPanel();
}

void hud_shell::ShowSlowMotionSign(bool on) {
  if (MainHud* h = MainHud::Instance()) h->ShowSlowMotionSign(on);
}

void hud_shell::ShowPauseSigns(bool main, bool hard, float blinkTime, float blinkPeriod) {
  if (MainHud* h = MainHud::Instance()) h->ShowPauseSigns(main, hard, blinkTime, blinkPeriod);
}

bool hud_shell::ClickPauseControl(bool hard) {
  MainHud* h = MainHud::Instance();
  return h && h->ClickPauseControl(hard);
}

// Goes to the message log, not to the HUD window, so text is accepted even while no HUD exists.
void hud_shell::ShowHudMessage(const char* text, std::uint32_t argb) { TheConsoleInfo().AddText(text, argb); }

void hud_shell::ShowTimedText(const char* text, std::uint32_t argb, int font, float seconds, int x, int y) {
  if (MainHud* h = MainHud::Instance()) h->ShowTimedText(text, argb, font, seconds, x, y);
}

// Size and scales are read at this moment; after a change of resolution the layout has to be set
// again.
void hud_shell::SetMessageLogLayout() { TheConsoleInfo().Reset(UiScreenWidth(), UiScaleX(), UiScaleY()); }

// The flag is true only for an application that exists and is not windowed.
void hud_shell::ResetLoadingScreen() { TheLoadingProgress().Init(gApp && !gApp->m_Windowed); }
void hud_shell::DrawLoadingScreen(float progress) { TheLoadingProgress().Show(progress); }
float hud_shell::LoadingScreenProgress() { return TheLoadingProgress().Last(); }

// ---- the actors' entries ----

void AppActorHooks::HudMessage(const char* text, std::uint32_t argb) { TheConsoleInfo().AddText(text, argb); }
bool AppActorHooks::HasMainHud() { return MainHud::Instance() != nullptr; }
void AppActorHooks::RebuildLinks() {
  if (MainHud* h = MainHud::Instance()) h->RebuildLinks();
}
// The fire controls in the HUD's corner (the trigger or the action button);
// a new selection brings them back for its actor but never pops the trigger's
// table open.
bool AppActorHooks::IsFirePanelShown() {
  MainHud* h = MainHud::Instance();
  // Either control being visible is enough.
  return h && (!h->Widget(MainHud::hwFireTriggerBtn)->IsHidden() || !h->Widget(MainHud::hwActionButton)->IsHidden());
}
// The actor is not used: the whole set of link buttons is rebuilt.
void AppActorHooks::AddLinkButton(ZMonster*) { RebuildLinks(); }
// The selection's: the hover record cleared for the new main actor.
void AppActorHooks::ShowTargetInfo(ZMonster*) {
  if (MainHud* h = MainHud::Instance()) h->ShowTargetInfo(nullptr, nullptr, 0, true);
}
void AppActorHooks::UpdateFireTrigger(ZMonster* actor) {
  if (MainHud* h = MainHud::Instance()) h->UpdateFireTrigger(actor, true);
}
// The widgets follow the new main actor at once.
void AppActorHooks::ClickHudPanel() {
  if (MainHud* h = MainHud::Instance()) h->UpdateState();
}
void AppActorHooks::ToggleFirePanel() {
  if (MainHud* h = MainHud::Instance()) h->UpdateState();
}
void AppActorHooks::HidePortrait(ZMonster* actor) { hud::HidePortrait(actor); }
void AppActorHooks::DrawPortrait(ZMonster* actor) { hud::DrawPortrait(actor); }
void AppActorHooks::ShowPortraitAt(ZMonster* actor, float x, float y) { hud::ShowPortraitAt(actor, x, y); }
void AppActorHooks::DropActorWidgets(ZMonster* actor) { hud::ForgetPortrait(actor); }

void AppItemHooks::UpdateFireTrigger() {
  // Items name no actor here, so the trigger is refreshed for whoever is the main selected one at
  // the time.
  if (MainHud* h = MainHud::Instance()) h->UpdateFireTrigger(MainSelected(), true);
}

PortraitHooks::Queue AppPortraitHooks::QueueOf(WorldObject* actor) {
  Queue q;
  const ZMonster* a = AsActor(actor);
  // Anything that is not an actor gets the default, empty answer.
  if (!a) return q;
  // One pass sums the queue. A hold of 2 s, an action whose time is still kTimeFromAnimation and
  // one of 1.5 s add 3.5 s to the time; the first kind is the hold's, and allHold ends false.
  for (const QueuedAction* n = a->m_Queue.Actions; n; n = n->next) {
    // q.any is still unset only at the head of the queue, so the first kind and option are taken
    // once.
    if (!q.any) {
      q.firstKind = KindNumber(n->WType);
      q.firstOption = n->Options.Int();
    }
    q.any = true;
    // A time still to come from the animation counts nothing yet.
    if (n->Time != kTimeFromAnimation && std::isfinite(n->Time) && n->Time > 0) q.time += n->Time;
    // One action of another kind is enough to clear it. An empty queue never gets here, so read
    // allHold together with any.
    if (n->WType != ActionKind::akHold) q.allHold = false;
  }
  return q;
}

WorldObject* AppPortraitHooks::CurrentTarget() {
  const Controller* c = TheController();
  // A negative subject id means the controller has no target, and the registry is not searched.
  return c && c->SubjectId() >= 0 ? FindMonsterByGUMID(c->SubjectId(), false) : nullptr;
}

// The controller's target is marked steadily (a negative value): nothing
// asks it to blink.
int AppPortraitHooks::TargetHighlight() { return -1; }

int AppPortraitHooks::PendingActions(WorldObject* actor) {
  const ZMonster* a = AsActor(actor);
  // The count of planned orders, not the length of the action queue that QueueOf walks.
  return a ? a->m_Queue.m_PlannedOrderCount : 0;
}
// Idle until the frame's check has seen the actor busy (and again once it ran out of orders).
bool AppPortraitHooks::IsMarkedIdle(WorldObject* actor) {
  const ZMonster* a = AsActor(actor);
  // Something that is not an actor is never marked idle.
  return a && !a->m_Queue.m_MarkedBusy;
}

bool AppConsoleHost::SetHudLogLines(int lines) {
  TheConsoleInfo().SetLimit(lines);
  return true;
}

// Switching off registers a null factory in place of MakeMainHud.
void ShowHudOnTacticalScreen(bool on) { ScreenManager::RegisterScreen(ScreenId::MainHud, on ? &MakeMainHud : nullptr); }

HudHost& GameHudHost() { return g_hudHost; }
