// The tactical HUD in the running game: the tactical screen's window, the
// shell's HUD entries, and what the HUD asks of the game. What actors ask of
// the HUD is AppActorHooks' (defined in AppHudHooks.cpp and AppDollHooks.cpp).
#pragma once
#include "app/AppControllerHooks.h"

class ZMonster;
struct ControlLink;

// The shell's HUD entries, for any table of shell hooks.
namespace hud_shell {
void ClearHoldToShowFlags();
bool HasOpenHudPanel();
void ShowSlowMotionSign(bool on);
void ShowPauseSigns(bool main, bool hard, float blinkTime, float blinkPeriod);
bool ClickPauseControl(bool hard);
void ShowHudMessage(const char* text, std::uint32_t argb);
void ShowTimedText(const char* text, std::uint32_t argb, int font, float seconds, int x, int y);
void LoadHudPictures();
void SetMessageLogLayout();
void ResetLoadingScreen();
void DrawLoadingScreen(float progress);
float LoadingScreenProgress();
// The view-area overlay (AppViewAreaHooks.cpp).
void CreateHudOverlayState();
void ResetHudOverlayState();
void FreeHudOverlayState();
void DrawHudOverlayWindow();
}  // namespace hud_shell

// The automatic camera's shell entries (AppAutoCamera.cpp).
namespace autocam_shell {
void Update(float game, float real);
void ClearQueue();
void DropPauseEvents();
int Flags(int event);
void SetFlag(int event, int flag);
void Post(int event, float wait, WorldObject* actor, float duration, const Vec3* pos);
}  // namespace autocam_shell

// A table of shell hooks with the HUD's and the automatic camera's entries
// filled (the game's own, and the tests' recording tables that run the real
// game).
template <class Base>
class WithHudHooks : public Base {
 public:
  void AutoCameraUpdate(float game, float real) override { autocam_shell::Update(game, real); }
  void AutoCameraClearQueue() override { autocam_shell::ClearQueue(); }
  void AutoCameraDropPauseEvents() override { autocam_shell::DropPauseEvents(); }
  int AutoCameraFlags(int event) override { return autocam_shell::Flags(event); }
  void AutoCameraSetFlag(int event, int flag) override { autocam_shell::SetFlag(event, flag); }
  void AutoCameraPost(int event, float wait, WorldObject* actor, float duration, const Vec3* pos) override {
    autocam_shell::Post(event, wait, actor, duration, pos);
  }
  void ClearHoldToShowFlags() override { hud_shell::ClearHoldToShowFlags(); }
  bool HasOpenHudPanel() override { return hud_shell::HasOpenHudPanel(); }
  void ShowSlowMotionSign(bool on) override { hud_shell::ShowSlowMotionSign(on); }
  void ShowPauseSigns(bool main, bool hard, float a, float b) override { hud_shell::ShowPauseSigns(main, hard, a, b); }
  bool ClickPauseControl(bool hard) override { return hud_shell::ClickPauseControl(hard); }
  void ShowHudMessage(const char* text, std::uint32_t argb) override { hud_shell::ShowHudMessage(text, argb); }
  void ShowTimedText(const char* text, std::uint32_t argb, int font, float seconds, int x, int y) override {
    hud_shell::ShowTimedText(text, argb, font, seconds, x, y);
  }
  void LoadHudPictures() override { hud_shell::LoadHudPictures(); }
  void SetMessageLogLayout() override { hud_shell::SetMessageLogLayout(); }
  void ResetLoadingScreen() override { hud_shell::ResetLoadingScreen(); }
  void DrawLoadingScreen(float progress) override { hud_shell::DrawLoadingScreen(progress); }
  float LoadingScreenProgress() override { return hud_shell::LoadingScreenProgress(); }
  void CreateHudOverlayState() override { hud_shell::CreateHudOverlayState(); }
  void ResetHudOverlayState() override { hud_shell::ResetHudOverlayState(); }
  void FreeHudOverlayState() override { hud_shell::FreeHudOverlayState(); }
  void DrawHudOverlayWindow() override { hud_shell::DrawHudOverlayWindow(); }
};

// The main selected actor's doll on the HUD (AppDollHooks.cpp): open is its
// main layout, centred on the screen; closed its quick-slot bar.
bool DollIsOpen(ZMonster* actor);
void OpenDoll(ZMonster* actor, bool open);
// The quick-slot bars (the doll's and its containers') go under the HUD's own
// buttons, which share their corner.
void SinkDollQuickBar(ControlLink*& list);

// The automatic camera on the HUD (AppAutoCamera.cpp): its flags read with
// the options, the actions' posts, the portraits' icons and the event link.
void ConnectAutoCamera();
void DisconnectAutoCamera();
bool HudClickEventIcon(ZMonster* actor, int x, int y);
void HudJumpToEvent();
// The tactical camera flies back to its stored view (Num 0, the automatic
// camera's jump with nothing to jump to); nothing without one.
void FlyToStoredView();

// The HUD's host and the automatic camera. The tactical screen (screen 0)
// shows the HUD once asked below (ConnectGame does with the game's own shell
// hooks).
void ConnectHud();
// Makes the tactical screen the HUD (or a bare window) from its next opening.
void ShowHudOnTacticalScreen(bool on);
void DisconnectHud();
