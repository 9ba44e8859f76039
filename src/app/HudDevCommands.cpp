/*
 * Drives parts of the tactical HUD from the console: the last phrase, the message log, camera
 * events, the fire-trigger panel and the pauses of the automatic camera. Arguments are parsed and
 * actors looked up before anything is changed, so a mistyped command leaves the HUD as it was.
 * DevAutoPause alone keeps state between calls, in g_pausesTakenOff, so that its "on" can undo its
 * "off".
 */
#include "app/HudDevCommands.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "console/Console.h"
#include "tactical/camera/AutoCamera.h"
#include "tactical/hud/ConsoleInfo.h"
#include "tactical/hud/FireTrigger.h"
#include "tactical/hud/LastPhrase.h"
#include "tactical/hud/MainHud.h"
#include "ui/Control.h"
#include "ui/FacePictures.h"

namespace {

constexpr float kPhraseSeconds = 5.0f;
// Long enough to find the icon; a paused game keeps it.
constexpr float kEventSeconds = 10.0f;

// Joins the arguments from index `from` on with single spaces: for dev_say Bob Hold the line, from
// = 2 gives "Hold the line". Empty when nothing is left.
std::string JoinArgs(int from, int argc, char** argv) {
  std::string text;
  for (int i = from; i < argc; ++i) {
    if (i > from) text += ' ';
    text += argv[i];
  }
  return text;
}

void DevSay(int argc, char** argv) {
  if (argc < 3) return ConsolePrint("Usage: dev_say NAME TEXT   (the actor's last phrase at the top right)");
  ZMonster* a = FindMonsterByName(argv[1]);
  if (!a) return ConsolePrintf("%s: no actor is named \"%s\".", argv[0], argv[1]);
  const std::string text = JoinArgs(2, argc, argv);
  if (!ShowLastPhrase(FacePicture(a->m_Identity.Face, FaceKind::Face), text.c_str(), kPhraseSeconds, 0xffffffffu,
                      a->Name))
    return ConsolePrintf("%s: no screen to show it on.", argv[0]);
  // An actor may have no name of its own; the name typed stands in for it.
  ConsolePrintf("%s says it for %.0f s.", a->Name ? a->Name : argv[1], double(kPhraseSeconds));
}

void DevLog(int argc, char** argv) {
  if (argc == 1) {
    // The message log's lines as the HUD shows them (chat, events).
    for (int i = 0; i < TheConsoleInfo().Count(); ++i) ConsolePrintf("hud: %s", TheConsoleInfo().Line(i));
    return ConsolePrintf("%d lines in the log.", TheConsoleInfo().Count());
  }
  // No arguments were handled above, so this catches a colour without a text.
  if (argc < 3) return ConsolePrint("Usage: dev_log [ARGB TEXT]   (ARGB in hex, -1 white; none: the lines)");
  char* end = nullptr;
  errno = 0;
  // Read as long long because a colour with a high alpha does not fit a signed 32-bit number:
  // ff00ff00 is 4278255360, above the limit of 2147483647.
  const long long v = std::strtoll(argv[1], &end, 16);
  // Rejects text left after the digits ("12g" stops at the g), overflow through errno, and values
  // beyond 32 bits. The one negative value let through is -1, which becomes opaque white below.
  if (!end || *end || errno || (v < -1 || v > 0xffffffffLL))
    return ConsolePrintf("%s: \"%s\" is no colour (hex ARGB or -1).", argv[0], argv[1]);
  const std::uint32_t argb = v == -1 ? 0xffffffffu : std::uint32_t(v);
  const std::string text = JoinArgs(2, argc, argv);
  TheConsoleInfo().AddText(text.c_str(), argb);
  ConsolePrintf("%d lines in the log.", TheConsoleInfo().Count());
}

// The event's name as the flag file writes it (the first one carries its number).
std::string EventName(int event) {
  const std::string name = CameraEventName(event);
  // Without a space, find gives npos and substr keeps the whole name.
  return name.substr(0, name.find(' '));
}

void DevEvent(int argc, char** argv) {
  if (argc < 3 || argc > 4)
    return ConsolePrint("Usage: dev_event N NAME [OTHER]   (automatic-camera event N, 0-12, for the actor)");
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(argv[1], &end, 10);
  // The test against argv[1] catches an argument without digits; for an empty one, *end alone
  // would look like a clean finish.
  if (end == argv[1] || *end || errno || n < 0 || n >= ceEventCount)
    return ConsolePrintf("%s: \"%s\" is no event (0-%d).", argv[0], argv[1], ceEventCount - 1);
  const int event = int(n);
  ZMonster* a = FindMonsterByName(argv[2]);
  if (!a) return ConsolePrintf("%s: no actor is named \"%s\".", argv[0], argv[2]);
  ZMonster* other = nullptr;
  if (argc > 3 && !(other = FindMonsterByName(argv[3])))
    return ConsolePrintf("%s: no actor is named \"%s\".", argv[0], argv[3]);
  if (other == a) return ConsolePrintf("%s: the other actor is %s himself.", argv[0], argv[2]);
  const std::string name = EventName(event);
  if (a->IsDead()) return ConsolePrintf("%s: %s is dead: no icon for him.", argv[0], argv[2]);
  // The enemy events drop an entry without the enemy at once.
  if (!other && (event == ceNewEnemy || event == ceOldEnemy))
    return ConsolePrintf("%s: %s needs the other actor (the enemy).", argv[0], name.c_str());
  AutoCamera& cam = TheAutoCamera();
  // Tested before posting so that the message can name the setting as the cause, where the check
  // after PostEvent could only say that nothing was queued.
  if (cam.Flags(event) == 0)
    return ConsolePrintf("%s: %s is off in AutoCamera.cfg: nothing queued.", argv[0], name.c_str());
  // A sound or a grenade happens where the other one stands, else at the actor.
  const Vec3 place = (other ? other->m_Position : a->m_Position) + Vec3(0, 1.0f, 0);
  // Only these two events are given a place; the others pass null.
  const bool placed = event == ceGrenade || event == ceNewSound;
  cam.PostEvent(event, a, other, kEventSeconds, placed ? &place : nullptr);
  // The queue itself is asked, so success is reported only when the event is really in it.
  if (!cam.HasEvent(event, a)) return ConsolePrintf("%s: %s was not queued.", argv[0], name.c_str());
  const bool icon = (cam.Flags(event) & cfDrawShortcut) != 0;
  ConsolePrintf("%s: %s queued for %s%s%s for %.0f s%s.", argv[0], name.c_str(), a->Name ? a->Name : argv[2],
                other ? " and " : "", other ? (other->Name ? other->Name : argv[3]) : "", double(kEventSeconds),
                icon ? ", its icon beside the portrait" : " (no icon: DrawShortcut is off)");
}

// The panel as its button opens it, so that a command file can show it.
void DevFirePanel(int argc, char** argv) {
  if (argc > 2) return ConsolePrint("Usage: dev_firepanel [BURST]   (the main man's fire-trigger panel, 1-99 rounds)");
  // 0 means no length was given and the actor keeps his own; it cannot be typed, as the range
  // starts at 1.
  int burst = 0;
  if (argc == 2) {
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(argv[1], &end, 10);
    if (end == argv[1] || *end || errno || n < 1 || n > 99)
      return ConsolePrintf("%s: \"%s\" is no burst length (1-99).", argv[0], argv[1]);
    burst = int(n);
  }
  MainHud* hud = MainHud::Instance();
  if (!hud) return ConsolePrintf("%s: no tactical screen.", argv[0]);
  ZMonster* a = MainSelected();
  if (!a) return ConsolePrintf("%s: nobody is selected.", argv[0]);
  if (ActionKindOf(*a) != hakFirearm) return ConsolePrintf("%s: %s holds no firearm.", argv[0], a->Name);
  if (burst) SetBurstLength(*a, burst);
  // An open panel is closed first, because the toggle below would otherwise close it instead of
  // opening it.
  if (hud->IsFireTriggerOpen()) hud->CloseFireTrigger(false);
  Control* button = hud->Widget(MainHud::hwFireTriggerBtn);
  // No click has happened, so the button's pressed state is set by hand before the toggle.
  button->m_On = button->m_PressedLook = 1;
  hud->ToggleFireTrigger();
  if (!hud->IsFireTriggerOpen()) return ConsolePrintf("%s: the panel did not open.", argv[0]);
  ConsolePrintf("%s: %s's fire-trigger panel is open, burst %d.", argv[0], a->Name, BurstLength(*a));
}

// The pauses of AutoCamera.cfg taken off for this run (the file stays as it
// is), so that a scripted scene plays on while the squad spots raiders.
int g_pausesTakenOff[ceEventCount] = {};

// Without an argument it changes no flag and just lists the events that pause.
void DevAutoPause(int argc, char** argv) {
  const std::string what = argc == 2 ? argv[1] : "";
  if (argc > 2 || (argc == 2 && what != "on" && what != "off"))
    return ConsolePrint("Usage: dev_autopause [on|off]   (off: the automatic camera pauses on no event this run)");
  int* flags = TheAutoCameraFlags();
  for (int e = 0; e < ceEventCount; ++e) {
    // Only a pause that is set gets noted, so "on" gives back exactly what "off" took. If events 2
    // and 5 pause, "off" clears and notes both; a second "off" finds nothing set and keeps the
    // notes; "on" then restores 2 and 5 and no other.
    if (what == "off" && (flags[e] & cfPause)) {
      g_pausesTakenOff[e] = 1;
      flags[e] &= ~cfPause;
    } else if (what == "on" && g_pausesTakenOff[e]) {
      g_pausesTakenOff[e] = 0;
      flags[e] |= cfPause;
    }
  }
  // Built from the flags after the change. Each name brings its own leading space, which is why
  // the format below has none before %s.
  std::string pausing;
  for (int e = 0; e < ceEventCount; ++e)
    if (flags[e] & cfPause) pausing += " " + EventName(e);
  ConsolePrintf("%s: the automatic camera pauses on%s.", argv[0], pausing.empty() ? " no event" : pausing.c_str());
}

}  // namespace

void RegisterHudDevCommands(Console& console) {
  console.RegisterCommand(DevSay, "dev_say", true);
  console.RegisterCommand(DevLog, "dev_log", true);
  console.RegisterCommand(DevEvent, "dev_event", true);
  console.RegisterCommand(DevFirePanel, "dev_firepanel", true);
  console.RegisterCommand(DevAutoPause, "dev_autopause", true);
}
