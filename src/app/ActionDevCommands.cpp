// Cheats that give actors orders through their action queues, so that
// walking, turning, poses and doors can be seen before the controller
// gives orders. WHO is an actor's name, "sel" (the selected actors) or
// "all" (the player's side).
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/OrderMarkers.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "app/ActorDevCommands.h"
#include "app/DevArgs.h"
#include "console/Console.h"
#include "core/SafeList.h"
#include "world/World.h"

namespace {

// Accepts a gait by name or by number, so "side" and "4" both give 4; the order of the names is
// therefore the numbering. On unknown text gait is left alone, and the caller's default of 0
// stays.
bool Gait(const char* text, int& gait) {
  static const char* const names[] = {"walk", "run", "fastrun", "back", "side", "sidelie", "creep", "runcreep"};
  for (int i = 0; i < 8; ++i)
    if (std::string(text) == names[i] || std::string(text) == std::to_string(i)) {
      gait = i;
      return true;
    }
  return false;
}

void DevMove(int argc, char** argv) {
  Vec3 p;
  int next = 0, gait = 0;
  // The tests depend on their order: argc is checked before argv[2] is read, and DevPoint moves
  // next past the words of the point. What follows may be one gait and nothing more. For "dev_move
  // sel here run", argc is 4, next becomes 3 and "run" is read as the gait.
  if (argc < 3 || !DevPoint(argc, argv, 2, p, next) || (next < argc && !Gait(argv[next], gait)) || next + 1 < argc)
    return ConsolePrint("Usage: dev_move WHO X Y Z|here [walk|run|fastrun|creep|runcreep]");
  for (ZMonster* a : DevActors(argv[0], argv[1])) {
    // The order is given first and the report reads the queue afterwards, so the count and the
    // seconds include what was just planned.
    const bool ok = a->m_Queue.MoveTo(p, gait, 1);
    ConsolePrintf("%s: %s %s (%d actions, %.1f s).", argv[0], a->Name ? a->Name : "?", ok ? "goes" : "has no way",
                  CountActions(a->m_Queue.Actions), double(a->m_Queue.GetQueueDuration()));
  }
}

void DevTurn(int argc, char** argv) {
  Vec3 p;
  int next = 0;
  // Unlike the move command, nothing may follow the point, so next has to land exactly on argc.
  if (argc < 3 || !DevPoint(argc, argv, 2, p, next) || next != argc)
    return ConsolePrint("Usage: dev_turn WHO X Y Z|here");
  for (ZMonster* a : DevActors(argv[0], argv[1])) a->m_Queue.TurnTo(p, 0, false);
}

void DevPose(int argc, char** argv) {
  static const char* const poses[] = {"lie", "sit", "stand"};
  // The index in the table is the pose number: 0 lies, 1 sits, 2 stands. The -1 survives both an
  // unknown word and a missing one, so a single test below catches the two.
  int pose = -1, gait = 0;
  if (argc >= 3)
    for (int i = 0; i < 3; ++i)
      if (std::string(argv[2]) == poses[i]) pose = i;
  if (pose < 0 || argc > 4 || (argc == 4 && !Gait(argv[3], gait)))
    return ConsolePrint("Usage: dev_pose WHO lie|sit|stand [walk|run|fastrun|creep|runcreep]");
  for (ZMonster* a : DevActors(argv[0], argv[1])) a->m_Queue.SetPose(pose, gait, false);
}

void DevUse(int argc, char** argv) {
  World* w = CurrentWorld();
  float n = -1;
  // The world is tested before its switch count is read. The number is compared as a float and cut
  // to a whole one later, so 2.7 means door 2. Without a world the usage line shows the range as
  // 0..-1.
  if (argc != 3 || !DevNumber(argv[2], n) || !w || n < 0 || n >= float(w->SwitchCount()))
    return ConsolePrintf("Usage: dev_use WHO DOOR   (0..%d, as dev_door numbers them)", w ? w->SwitchCount() - 1 : -1);
  for (ZMonster* a : DevActors(argv[0], argv[1])) {
    QueuedAction* door = NewQueuedAction(ActionKind::akDoor);
    if (!door) return;
    Vec3 at;
    // The action is placed where the orders already queued will leave the actor, so the command
    // can follow a move without waiting for it to finish.
    a->m_Queue.GetQueuedEndPosition(at);
    door->Origin = door->Destination = at;
    door->Options = int(n);
    // Records the state the switch has when the command is typed, not the one it has when the
    // actor gets there.
    door->Options1 = w->SwitchState(int(n));
    SetActionDuration(a, door);
    a->m_Queue.QueueActions(door);
  }
}

void DevStop(int argc, char** argv) {
  if (argc != 2) return ConsolePrint("Usage: dev_stop WHO");
  for (ZMonster* a : DevActors(argv[0], argv[1])) a->m_Queue.ClearActions(false);
}

void DevStun(int argc, char** argv) {
  // Left at -1 when no time is typed, and passed on like that to ask for the actor's own stun
  // time. A typed value must be above 0, so it can't be mistaken for this mark.
  float seconds = -1;
  if (argc < 2 || argc > 3 || (argc == 3 && (!DevNumber(argv[2], seconds) || seconds <= 0 || seconds > 60)))
    return ConsolePrint("Usage: dev_stun WHO [SECONDS]   (0..60; without: the actor's own stun time)");
  for (ZMonster* a : DevActors(argv[0], argv[1])) {
    a->m_Vitals.Stun(seconds, false);
    ConsolePrintf("%s: %s stunned (%d actions, %.1f s).", argv[0], a->Name ? a->Name : "?",
                  CountActions(a->m_Queue.Actions), double(a->m_Queue.GetQueueDuration()));
  }
}

void DevAdrenaline(int argc, char** argv) {
  float cause = 0, amount = 0;
  // The cause must be a whole number, so 2.5 is refused by the comparison with its floor. The
  // amount may be negative, down to -100, to lower the level.
  if (argc != 4 || !DevNumber(argv[2], cause) || cause < 1 || cause > 4 || cause != std::floor(cause) ||
      !DevNumber(argv[3], amount) || std::fabs(amount) > 100)
    return ConsolePrint(
        "Usage: dev_adrenaline WHO CAUSE AMOUNT   (cause 1 sight, 3 hit, 4 near miss; |amount| <= 100)");
  for (ZMonster* a : DevActors(argv[0], argv[1])) {
    a->m_Vitals.ChangeAdrenaline(int(cause), amount);
    ConsolePrintf("%s: %s adrenaline %.2f.", argv[0], a->Name ? a->Name : "?", double(a->m_Vitals.Adrenaline[0]));
  }
}

void DevQueue(int argc, char** argv) {
  if (argc != 2) return ConsolePrint("Usage: dev_queue WHO");
  // Indexed by the number of the action kind, so the order must follow that numbering and a new
  // kind needs its label in the same place. A dash fills the places that have no label.
  static const char* const names[kActionKindCount] = {
      "step",   "turn",     "step-turn", "pose",    "hold",    "wait",   "aim",       "-",        "shot",
      "throw",  "launch",   "set trap",  "disarm",  "prepare", "reload", "pick up",   "put down", "inventory",
      "kit",    "door",     "switch",    "climb",   "ladder",  "melee",  "hand over", "push",     "event",
      "hit",    "-",        "first aid", "-",       "talk",    "leave",  "resume",    "graph",    "check",
      "pocket", "deferred", "wake",      "victory", "-",       "-",      "-",         "-"};
  for (ZMonster* a : DevActors(argv[0], argv[1])) {
    ConsolePrintf("%s: pose %d, gait %d, ladder %d, adrenaline %.2f, %d actions:", a->Name ? a->Name : "?",
                  a->CurrentPose, a->m_CurWalkType, a->m_Path.OnLadderID, double(a->m_Vitals.Adrenaline[0]),
                  CountActions(a->m_Queue.Actions));
    int i = 0;
    // Prints at most 40 lines, while the count in the heading covers the whole queue, so a long
    // queue shows a larger number than the lines below it. Time and InitTime stand side by side to
    // show how far an action has come.
    for (const QueuedAction* q = a->m_Queue.Actions; q && i < 40; q = q->next, ++i)
      ConsolePrintf("  %2d %-9s %6.2f/%-6.2f %d (%.1f %.1f %.1f)", i, names[KindNumber(q->WType)], double(q->Time),
                    double(q->InitTime), q->Options.Int(), double(q->Destination.x), double(q->Destination.y),
                    double(q->Destination.z));
  }
}

// The order markers' switches: the head signs (the stun sign shows anyway)
// and the markers as a whole.
void DevSigns(int argc, char** argv) {
  // Anything but exactly one argument leaves the text empty. The bare command then matches no
  // branch, passes the argc test and only prints the current state.
  const std::string what = argc == 2 ? argv[1] : "";
  if (what == "1" || what == "on") {
    ShowOrderMarkers(true);
    ShowActionSigns(true);
  } else if (what == "0" || what == "off") {
    // Turning the signs off still turns the markers on, so "off" after "none" brings the markers
    // back without signs. "none" hides the markers and leaves the setting of the signs as it was.
    ShowOrderMarkers(true);
    ShowActionSigns(false);
  } else if (what == "none") {
    ShowOrderMarkers(false);
  } else if (argc != 1) {
    return ConsolePrint("Usage: dev_signs [on|off|none]   (none: no order markers at all)");
  }
  ConsolePrintf("order markers %s, action signs %s", OrderMarkersShown() ? "on" : "off",
                ActionSignsShown() ? "on" : "off");
}

}  // namespace

// A command can be typed only once it is registered here. The handlers share one signature and get
// the command's own name as argv[0], which is why their reports print it and their first real
// argument is argv[1].
void RegisterActionDevCommands(Console& console) {
  console.RegisterCommand(DevSigns, "dev_signs", true);
  console.RegisterCommand(DevMove, "dev_move", true);
  console.RegisterCommand(DevTurn, "dev_turn", true);
  console.RegisterCommand(DevPose, "dev_pose", true);
  console.RegisterCommand(DevUse, "dev_use", true);
  console.RegisterCommand(DevStop, "dev_stop", true);
  console.RegisterCommand(DevQueue, "dev_queue", true);
  console.RegisterCommand(DevStun, "dev_stun", true);
  console.RegisterCommand(DevAdrenaline, "dev_adrenaline", true);
}
