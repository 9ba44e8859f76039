// The tactical HUD in the running game: the tactical screen's window, the
// shell's HUD entries, and what the HUD asks of the game. What actors ask of
// the HUD is AppActorHooks' (defined in AppHudHooks.cpp and AppDollHooks.cpp).
#pragma once
#include <cstdint>

#include "app/AppControllerHooks.h"

class WorldObject;
class ZMonster;
struct ControlLink;

// The HUD as the shell loads, shows and steps it.
namespace hud_shell {
void ClearHoldToShowFlags();
bool HasOpenHudPanel();
void ShowSlowMotionSign(bool on);
void ShowPauseSigns(bool main, bool hard, float blinkTime, float blinkPeriod);
bool ClickPauseControl(bool hard);
void ShowHudMessage(const char* text, std::uint32_t argb);
void ShowTimedText(const char* text, std::uint32_t argb, int font, float seconds, int x, int y);
void SetMessageLogLayout();
void ResetLoadingScreen();
void DrawLoadingScreen(float progress);
float LoadingScreenProgress();
// The world's view test: whether the HUD, when it exists, shows a control
// at the pixel (a point of the level there counts as hidden).
bool PointUnderHud(int x, int y);
// The view-area overlay (AppViewAreaHooks.cpp).
void CreateHudOverlayState();
void ResetHudOverlayState();
void FreeHudOverlayState();
void DrawHudOverlayWindow();
}  // namespace hud_shell

// The automatic camera as the shell steps and feeds it (AppAutoCamera.cpp).
namespace autocam_shell {
void Update(float game, float real);
void ClearQueue();
void DropPauseEvents();
int Flags(int event);
void SetFlag(int event, int flag);
// The automatic camera's own form: delay and wait, the actor and the other
// one (or null), how long the entry lasts, the place it is about (or null).
void QueueEvent(float delay, float wait, int event, WorldObject* actor, WorldObject* other, float duration,
                const Vec3* pos);
}  // namespace autocam_shell

// The main selected actor's doll on the HUD (AppDollHooks.cpp): open is its
// main layout, centred on the screen; closed its quick-slot bar.
bool DollIsOpen(ZMonster* actor);
void OpenDoll(ZMonster* actor, bool open);
// The quick-slot bars (the doll's and its containers') go under the HUD's own
// buttons, which share their corner.
void SinkDollQuickBar(ControlLink*& list);

// The automatic camera on the HUD (AppAutoCamera.cpp): its flags read with
// the options, the actions' posts, the portraits' icons and the event link.
class AutoCameraHost;
AutoCameraHost& GameAutoCameraHost();
bool HudClickEventIcon(ZMonster* actor, int x, int y);
void HudJumpToEvent();
// The tactical camera flies back to its stored view (Num 0, the automatic
// camera's jump with nothing to jump to); nothing without one.
void FlyToStoredView();

// What the HUD asks of the running game (ConnectGame installs it).
class HudHost;
HudHost& GameHudHost();
// Makes the tactical screen the HUD (or a bare window) from its next opening
// (ConnectGame asks for the HUD; tests that want the level bare do not).
void ShowHudOnTacticalScreen(bool on);
