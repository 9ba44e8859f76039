// The one place where the game's seams are filled: ConnectGame installs
// every hook table, interface and setter a lower layer calls through, once,
// in the order of the one-time set-up, and DisconnectGame takes them away
// again after the final clean-up. No other function installs one (tests and
// the tools' commands may put a table of their own over the game's after
// connecting, as a test's recording table). The game's programs and every
// tool command that runs game code connect here.
//
// The seams that remain, each with the upward call it serves and the
// subsystems still to come that some of its entries wait for (those
// IsBuiltSubsystem counts as not built: the tactical AI's plans, the
// strategic map's campaign). Entries tagged with a
// built subsystem (trade, saves, menus, the recorder, the network game) are upward calls the
// game answers. kSeams below lists them for the composition root's test,
// which walks every seam and every entry of every table.
//
// Hook tables                 upward call                     waits for
//   ShellHooks        app -> tactical AI, strategic map, network (a test's
//                     recording table)                         tactical AI, strategic map
//   StrategicHooks    strategic -> commands, clock, menu, saves tactical AI
//   TradeHooks        pockets -> trade screen, economy
//   GroundCarHooks    ground window -> the squads' cars        strategic map
//   UiHooks           ui -> pause record, frame, commands, actors, dialogue, console
//   PortraitHooks     ui -> actors, action queues, HUD         strategic map
//   ItemGridHooks     ui -> item pictures and cells
//   MultiPlayerHooks  MultiPlayer -> actors, pause record       tactical AI
//   RecorderHooks     MultiPlayer -> saves, actors, quests
//   QuestHooks        quest -> level, HUD, camera, trade, saves strategic map, tactical AI
//   ScriptHost        quest/script -> the quests' game functions
//   SceneHooks        world -> actors, sound markers
//   WorldEnv          world -> clock, pause, screen, loading, sound, actors
//   EffectsHooks      effects -> clock, screen, controller, sound, key places
//                                                              tactical AI
//   RenderHooks       render -> frame counter, camera, message box
//   ConfigHooks       core -> automatic camera, music, device
//   ModelHooks        models -> level scene, lights, shadows, effects, highlight
//   ItemHooks         items -> actors, pockets, models, sound, trade, saves
//                                                              tactical AI
//   GlassHooks        objects -> the effects' hit marks
//   ObjectServices    objects -> actors, clock, sound, effects, saves
//   ActorHooks        actors -> controller, HUD, effects, sound, quests, pockets, saves, menus, recorder
//                                                              tactical AI, strategic map
//   ActionHooks       actions -> explosives, HUD, camera, sound, worn items
//                                                              tactical AI
//   ItemUseHooks      actions -> controller, camera, explosives, talk
//                                                              tactical AI, strategic map
//   SenseHooks        senses -> controller, camera, ground window, smoke, pause, pockets, trade
//   MenuHooks         menus -> the shell, saving and loading
// Interfaces
//   ConsoleHost       console -> the game's answers to the console's commands
//   HudHost           tactical/hud -> shell, pockets, ground window, controller
//   ActorLabels       actors, effects -> the HUD's name labels over the actors
//   AutoCameraHost    tactical/camera -> selection, camera moves, HUD pictures
//   AudioServices     audio -> shell state and clock, camera, actors, quests
//   AiTaskUpcalls     ai/tasks -> the unit and group plans, cover, exit zones, level removal
//   RecorderState     actors, effects -> the gameplay recorder's state (their tests' own)
// Setters
//   msgbox, d3d, font, xfile log hooks   platform -> the game's log
//   key-state reader  core -> the window's keyboard
//   console commands  console -> the shell's developer commands
//   log console hook  core -> the console's output (while a console exists)
//   switch listener   collision -> the senses' sight table
//   game physics      objects -> the current level (its panes burst into splinters)
//   HUD hit test      world -> the HUD's controls (the view test's points under it)
//   action item form  actions -> the pockets' item form (a put-down's item over the network)
//   loading background  tactical/hud -> the strategic map's loading view behind the bar
//
// Not filled here, with their reasons: the controller's host goes to the
// controller when the set-up makes it, and the controller registers itself
// with the interface then (SetTheController, SetUiController); the window's
// procedure is set when the window opens; the level's object lists are
// handed to the objects when the set-up makes them (SetLevelObjectLists);
// the UI renderer's default is the game's renderer (tests replace it); a
// developer command may put a physics level of its own over the game's
// while it runs.
// Registries of many slots (game message routes, action kinds, screens,
// timer kinds, the quests' game functions) are filled by the subsystems' own
// Connect functions, which ConnectGame calls.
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
    {"ShellHooks", true},        {"UiHooks", true},           {"PortraitHooks", true},  {"MultiPlayerHooks", true},
    {"QuestHooks", true},        {"ScriptHost", true},        {"SceneHooks", true},     {"EffectsHooks", true},
    {"WorldEnv", true},          {"RenderHooks", true},       {"ConfigHooks", true},    {"ActorHooks", true},
    {"ActionHooks", true},       {"ItemUseHooks", true},      {"SenseHooks", true},     {"ObjectServices", true},
    {"GlassHooks", true},        {"ItemHooks", true},         {"ItemGridHooks", true},  {"ModelHooks", true},
    {"TradeHooks", true},        {"GroundCarHooks", true},    {"MenuHooks", true},      {"ConsoleHost", true},
    {"HudHost", true},           {"AutoCameraHost", true},    {"AudioServices", true},  {"MsgBoxLogHook", true},
    {"D3dLogHook", true},        {"FontLogHook", true},       {"XFileLogHook", true},   {"KeyStateReader", true},
    {"ConsoleCommands", true},   {"LogConsoleHook", true},    {"SwitchListener", true}, {"GamePhysics", true},
    {"HudHitTest", true},        {"StrategicHooks", true},    {"RecorderHooks", true},  {"AiTaskUpcalls", true},
    {"ActionNetItemForm", true}, {"LoadingBackground", true}, {"RecorderState", true},  {"ActorLabels", true},
};

// Whether the seam of that name stands filled by the game now; nothing for
// a name the composition root does not know.
std::optional<bool> IsSeamFilledByGame(std::string_view name);
