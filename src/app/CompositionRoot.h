// The one place where the game's seams are filled: ConnectGame installs
// every hook table, interface and setter a lower layer calls through, once,
// in the order of the one-time set-up, and DisconnectGame takes them away
// again after the final clean-up. No other function installs one (tests and
// the tools' commands may put a table of their own over the game's after
// connecting, as a test's recording table). The game's programs and every
// tool command that runs game code connect here.
//
// The seams that remain, each with the upward call it serves or the
// subsystem not built yet that it waits for (kSeams below lists them for the
// composition root's test, which walks every one):
//
// Hook tables
//   ShellHooks       waits: tactical AI, trade and economy, strategic map,
//                    saves, menus, multiplayer and recorder (no game table yet)
//   UiHooks          ui -> the shell's frame and pause record, actors, dialogue, console
//   PortraitHooks    ui -> actors, action queues, the HUD (and the strategic roster)
//   MultiPlayerHooks MultiPlayer -> actors, the shell's pause record (and AI, network)
//   QuestHooks       quest -> game type, level, clock, HUD, camera (and 16, 9, 12, 18, 17, 19)
//   ScriptHost       quest/script -> the quests' game functions
//   SceneHooks       world -> actors, game type, heard markers (and network zones)
//   EffectsHooks     effects -> the shell's clock and screen, controller and camera,
//                    sound, key places (and tactical AI, network)
//   WorldEnv         world -> the shell's clock, pause, screen and loading pump, sound, actors
//   RenderHooks      render -> the clock's frame counter, the camera, the message box
//   ConfigHooks      core -> automatic camera, music, device
//   ActorHooks, ActionHooks, ItemUseHooks, SenseHooks, ObjectServices,
//   GlassHooks, ItemHooks, ItemGridHooks, ModelHooks
//                    actors, actions, items and models -> the layers above them
//   TradeHooks, GroundCarHooks
//                    waits: trade and the strategic map's cars (no game table yet)
// Interfaces
//   ConsoleHost      console -> the game's answers to the console's commands
//   HudHost          tactical/hud -> the shell, pockets, ground window, controller
//   AutoCameraHost   tactical/camera -> selection, camera moves, HUD pictures
//   AudioServices    audio -> the shell's state and clock, camera, actors, quests
// Setters
//   msgbox, d3d, font and xfile log hooks   platform -> the game's log
//   key-state reader  core -> the window's keyboard
//   message hook      core -> the message box
//   console commands  console -> the shell's developer commands
//   switch listener   collision -> the senses' sight table
//   game physics      objects -> the current level (its panes burst into splinters)
//
// Not filled here, with their reasons: the controller's host goes to the
// controller when the set-up makes it, and the controller registers itself
// with the interface then (SetTheController, SetUiController); the window's
// procedure is set when the window opens; the console hands the log its
// hook while it exists; the world's HUD hit test (SetHudHitTest) stays
// unset (the HUD's hit test marks what it hovers, so it cannot answer for
// another caller yet); the UI renderer's default is the game's renderer
// (tests replace it). Registries of many slots (game message routes,
// action kinds, screens, timer kinds, the quests' game functions) are filled
// by the subsystems' own Connect functions, which ConnectGame calls.
#pragma once
#include <optional>
#include <string_view>

#include "core/HookTable.h"

// The subsystems this game is built with: a hook of one of them that answers
// its default is a wiring fault (dev_hooks marks it; the end-to-end tests
// fail on it). The others are expected to answer their defaults until they
// arrive.
bool IsBuiltSubsystem(Subsystem s);

// Connects every seam of the game.
void ConnectGame();
// Restores the defaults (the end of the run).
void DisconnectGame();

struct Seam {
  std::string_view name;
  // False for a seam whose every entry waits for a subsystem not built yet:
  // the game has no table for it, the defaults answer (logged).
  bool filled;
};

inline constexpr Seam kSeams[] = {
    {"ShellHooks", false},     {"UiHooks", true},         {"PortraitHooks", true},  {"MultiPlayerHooks", true},
    {"QuestHooks", true},      {"ScriptHost", true},      {"SceneHooks", true},     {"EffectsHooks", true},
    {"WorldEnv", true},        {"RenderHooks", true},     {"ConfigHooks", true},    {"ActorHooks", true},
    {"ActionHooks", true},     {"ItemUseHooks", true},    {"SenseHooks", true},     {"ObjectServices", true},
    {"GlassHooks", true},      {"ItemHooks", true},       {"ItemGridHooks", true},  {"ModelHooks", true},
    {"TradeHooks", false},     {"GroundCarHooks", false}, {"ConsoleHost", true},    {"HudHost", true},
    {"AutoCameraHost", true},  {"AudioServices", true},   {"MsgBoxLogHook", true},  {"D3dLogHook", true},
    {"FontLogHook", true},     {"XFileLogHook", true},    {"KeyStateReader", true}, {"MessageHook", true},
    {"ConsoleCommands", true}, {"SwitchListener", true},  {"GamePhysics", true},
};

// Whether the seam of that name stands filled by the game now; nothing for
// a name the composition root does not know.
std::optional<bool> IsSeamFilledByGame(std::string_view name);
