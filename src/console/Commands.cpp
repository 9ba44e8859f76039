// The console's commands. Every command checks its arguments and prints its
// usage rather than reading words that are not there. Commands whose part of
// the game does not exist yet say so and do nothing else; each later part
// replaces its handlers here.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/Console.h"
#include "console/ConsoleHost.h"
#include "console/ConsoleVariables.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "core/Options.h"
#include "game/GameModes.h"
#include "platform/fs/FileSystem.h"
#include "platform/text/Encoding.h"
#include "render/Texture.h"
#include "rules/GameComplexity.h"

namespace {

// Turns the words typed at the console into calls on the console host, the global switches and
// variables, and the texture cache. The table near the end pairs command names with handlers and a
// cheat mark, and registration hands its rows to the console. A handler receives its own name as
// argv[0] and the typed words after it, checks them, calls the host and turns a failure answer
// (false, a negative number, an empty optional) into a printed line. Little is kept between calls:
// the side of the last loaded group and the hand-attachment tuning.
void Say(const char* text) { ConsolePrint(text, kConsoleText); }

// A localised text with its one placeholder filled.
std::string Filled(const char* format, const char* placeholder, const std::string& value) {
  // A null format counts as empty text. The value is put in by search and replace, not by printf,
  // so a localised text without the placeholder comes back unchanged: "%d left" with "12" gives
  // "12 left".
  std::string text = format ? format : "";
  const std::size_t at = text.find(placeholder);
  if (at != std::string::npos) text.replace(at, std::strlen(placeholder), value);
  return text;
}

// A null word matches nothing, so an absent argument can be passed in.
bool Is(const char* word, const char* name) { return word && strcasecmp(word, name) == 0; }

// The command exists but the part of the game it acts on does not yet.
void NotYet(const char* command, const char* missing) {
  ConsolePrintf("%s is not available yet: %s.", command, missing);
}

// These reasons complete the sentence NotYet prints, so they start in lower case and carry no full
// stop.
constexpr const char* kNoRecorder = "the gameplay recorder is not built";
constexpr const char* kNoChat = "multiplayer chat is not built";
constexpr const char* kNoNetMessages = "multiplayer messages are not built";
constexpr const char* kNoHudLog = "the HUD message log is not built";
constexpr const char* kNoTextureCache = "the texture cache is not open";
constexpr const char* kNoActors = "actors are not built";
constexpr const char* kNoEconomy = "the economy is not built";
constexpr const char* kNoTacticalAi = "the tactical AI is not built";
constexpr const char* kNoQuests = "quest scripts are not built";
constexpr const char* kNoQuestSides = "quest sides are not built";
constexpr const char* kNoVideo = "video playback is not built";
constexpr const char* kNoOutro = "the outro screen is not built";
constexpr const char* kNoSoundCache = "the sound cache is not built";
constexpr const char* kNoMusic = "music streams are not built";
constexpr const char* kNoController = "the tactical controller is not built";

// Names typed for files of the game's own folders (saves, recordings).
bool CheckFileName(const char* command, const std::string& name) {
  // The refusal is printed here, so callers simply return, or drop the name, without a message of
  // their own.
  if (IsSafeConsoleFileName(name.c_str())) return true;
  ConsolePrintf("%s: \"%s\" is not a file name (no folders, no \"..\").", command, name.c_str());
  return false;
}

// Paths typed below a fixed game folder (models, actor groups, videos).
bool CheckGamePath(const char* command, const char* path) {
  if (IsSafeConsoleGamePath(path)) return true;
  // A null path is refused as well and is shown as empty text, since printing it with %s would not
  // be defined.
  ConsolePrintf("%s: \"%s\" is not a path inside the game folder.", command, path ? path : "");
  return false;
}

// The separator goes between words, not at the ends: "a" and "b" with a blank give "a b". A count
// of zero gives an empty text.
std::string Join(int count, char** words, const char* separator) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    if (i) out += separator;
    out += words[i];
  }
  return out;
}

void Toggle(bool& flag) { flag = !flag; }

// ---- ordinary commands ----

// Prints the recorder's answer, or that there is none.
void RecorderSays(const char* command, const char* sub, const std::string& name) {
  // The host's answer has three cases: no value means there is no recorder, an empty line means
  // there is nothing to say, and other text is printed.
  const std::optional<std::string> line = GetConsoleHost().RecorderCommand(sub, name.c_str());
  if (!line) return NotYet(command, kNoRecorder);
  if (!line->empty()) Say(line->c_str());
}

void CmdRec(int argc, char** argv) {
  if (argc < 2) return RecorderSays(argv[0], "status", "");
  const char* sub = argv[1];
  if (Is(sub, "start")) {
    // The words are joined without a blank, so "rec start my demo" records as "mydemo". With no
    // words the name stays empty.
    std::string name = Join(argc - 2, argv + 2, "");
    // A name that is no plain file name is dropped: the recording is numbered.
    if (!name.empty() && !CheckFileName(argv[0], name)) name.clear();
    return RecorderSays(argv[0], "start", name);
  }
  if (Is(sub, "stop")) return RecorderSays(argv[0], "stop", "");
  if (Is(sub, "play")) {
    if (argc < 3) return Say("Usage: rec play <filename>");
    const std::string name = Join(argc - 2, argv + 2, "");
    // Unlike start, play has no numbered name to fall back on, so a bad name ends the command.
    if (!CheckFileName(argv[0], name)) return;
    return RecorderSays(argv[0], "play", name);
  }
  if (Is(sub, "render")) {
    if (argc < 4) return Say("Usage: rec render <directory name> <frame rate>");
    // Any rate goes on: the recorder's side refuses one that gives no frame time, and says so.
    const float rate = ConsoleAtof(argv[3]);
    if (!CheckFileName(argv[0], argv[2])) return;
    const std::string line = GetConsoleHost().RenderRecording(argv[2], rate);
    // An empty line is the host's sign that there is no recorder; a refused rate comes back as
    // text.
    if (line.empty()) return NotYet(argv[0], kNoRecorder);
    return Say(line.c_str());
  }
  if (Is(sub, "sound")) return Say("Compile project with SOUND_RECORDER #defined please.");
  Say("Usage: rec <command> ...");
  Say("<command> - one of start, stop, play, render, sound");
}

void CmdSay(int argc, char** argv) {
  // The first word decides: "say team" alone is a team message without text and gets the usage
  // line.
  bool team = argc >= 2 && Is(argv[1], "team");
  if (argc < 2 || (team && argc < 3)) return Say("Usage: say [team] <text>");
  // A team text starts with a blank: every further word follows one.
  std::string text = team ? std::string() : std::string(argv[1]);
  // "say hello all" becomes "hello all", and "say team go now" becomes " go now" with the leading
  // blank.
  for (int i = 2; i < argc; ++i) text += std::string(" ") + argv[i];
  // The text is shown locally before it is sent, so it appears even when the chat refuses it.
  Say(text.c_str());
  if (!GetConsoleHost().SendChat(text, team)) NotYet(argv[0], kNoChat);
}

void CmdAp(int argc, char** argv) {
  ConsoleHost& host = GetConsoleHost();
  if (!IsMultiplayerGame()) return Say(GetLocalString(259));
  if (argc < 2) return Say("Usage: ap time_to_add");
  // A client is told that it may not do this; a role that is neither client nor server ends
  // silently on the next line.
  if (host.NetworkMode() == NetworkRole::Client) return Say(GetLocalString(260));
  if (host.NetworkMode() != NetworkRole::Server) return;
  float seconds = ConsoleAtof(argv[1]);
  // Zero, negative and non-finite amounts are ignored without a message, and the host is not
  // called for them.
  if (std::isfinite(seconds) && seconds > 0 && !host.AddPauseTime(seconds))
    ConsolePrintf("%s: the pause time could not be added.", argv[0]);
}

void CmdSp(int argc, char** argv) {
  if (!IsMultiplayerGame()) return Say(GetLocalString(259));
  if (argc < 3) return Say("Usage: sp player_name time_to_share");
  ConsoleHost& host = GetConsoleHost();
  const int side = host.SideOfPlayerName(argv[1]);
  // A negative side means that no player has this name, and the typed name is put into the answer.
  if (side < 0) return Say(Filled(GetLocalString(261), "%s", argv[1]).c_str());
  const float seconds = ConsoleAtof(argv[2]);
  const float own = host.OwnPauseTime();
  // The own time must exceed the shared time, not just equal it: with 30 seconds left, 29 can be
  // given but 30 cannot.
  if (std::isfinite(seconds) && seconds > 0 && own > seconds) {
    if (!host.SharePauseTime(side, seconds)) NotYet(argv[0], kNoNetMessages);
    return;
  }
  // Reached for an amount that is not valid as well as for one that is too large. The fraction is
  // dropped, so 12.7 is reported as 12, and less than one second gets the other text.
  const int whole = own >= 1 ? int(own) : 0;
  if (whole >= 1) return Say(Filled(GetLocalString(262), "%d", std::to_string(whole)).c_str());
  Say(GetLocalString(263));
}

void CmdProb(int, char**) {
  // Flips the last of the complexity flags; a value other than 0 becomes 0, and 0 becomes 1.
  int& flag = ComplexityFlags[kComplexityFlagCount - 1];
  flag = flag ? 0 : 1;
}

void CmdConsLines(int argc, char** argv) {
  if (argc < 2) return Say("Usage: ConsLines <lines>");
  char* end = nullptr;
  const long lines = std::strtol(argv[1], &end, 10);
  // Refuses a word without leading digits and one with something after them, such as "12x".
  if (end == argv[1] || *end) return Say("Usage: ConsLines <lines>");
  // The clamp comes before the cast because a long can hold more than an int. strtol stops at the
  // limits of long, so an oversized number ends up as 1000 or -1000.
  if (!GetConsoleHost().SetHudLogLines(int(std::clamp(lines, -1000L, 1000L)))) NotYet(argv[0], kNoHudLog);
}

void CmdLoadSave(int argc, char** argv) {
  if (argc < 2) return Say("Usage: LoadSave <save name>");
  if (!CheckFileName(argv[0], argv[1])) return;
  if (GetConsoleHost().LoadGameNamed(argv[1]))
    ConsolePrintf("%s: loading %s.", argv[0], argv[1]);
  else
    ConsolePrintf("%s: %s could not be loaded.", argv[0], argv[1]);
}

void CmdDoSave(int argc, char** argv) {
  if (argc >= 2 && !CheckFileName(argv[0], argv[1])) return;
  // Without a typed name the host gets null rather than an empty name, and no name check is made.
  if (!GetConsoleHost().SaveGameAs(argc >= 2 ? argv[1] : nullptr))
    ConsolePrintf("%s: the game was not saved.", argv[0]);
}

void CmdSensitivity(int argc, char** argv) {
  // The word is read only when there is exactly one; the 0 used otherwise never reaches the host,
  // because the next line ends the command.
  float value = argc == 2 ? ConsoleAtof(argv[1]) : 0;
  if (argc != 2 || !std::isfinite(value)) return Say("Usage: SENSITIVITY <float value>");
  if (!GetConsoleHost().SetMouseSensitivity(value)) ConsolePrintf("%s: no game is running.", argv[0]);
}

void CmdShowVariables(int, char**) {
  const struct {
    const char* name;
    int value;
  } shown[] = {{"DO_DRAW_FPS", gConsoleVars.DO_DRAW_FPS}, {"CheaterActive", gConsoleVars.CheaterActive}};
  for (const auto& v : shown) {
    // The default is shown just for values that differ from it: 1 prints "= 1 (Default: 0)", while
    // 0 prints "= 0".
    if (v.value)
      ConsolePrintf("%s = %d (Default: %d)", v.name, v.value, 0);
    else
      ConsolePrintf("%s = %d", v.name, 0);
  }
}

void CmdEnlargeFps(int, char** argv) {
  if (!GetConsoleHost().PurgeUnusedTextures()) return NotYet(argv[0], kNoTextureCache);
  Say("Enlarged! <bmp\\HUD\\Cheater\\Smiley.sqb>");
}

void CmdDevMode(int, char**) {
  // The command switches in one direction: a second call prints this line and changes nothing.
  if (gConsoleSwitches.DeveloperMode) return Say("Already in developer mode!");
  gConsoleSwitches.DeveloperMode = true;
  Say("Greetings, Master! <bmp\\HUD\\Cheater\\Master.sqb>");
  GetConsoleHost().PlayUiSound("Greetings.wav");
}

// ---- cheats ----

void CmdVisibility(int argc, char** argv) {
  if (argc == 1) return Toggle(gConsoleSwitches.Visibility);
  if (argc == 3 && Is(argv[1], "name")) {
    // Giving a name leaves the switch itself as it was; the bare command toggles it.
    gConsoleSwitches.VisibilityName = argv[2];
    return;
  }
  Say("Usage: _visibility [name <text>]");
}

void CmdNothing(int, char**) {}

// The skill whose constant name matches without regard to case, -1 for none.
int FindSkill(const char* word) {
  // The host returns null past its last skill, which ends the loop. Counting starts at 0 without
  // gaps, so the position found is the skill number the host's other calls take.
  for (int i = 0; const char* name = GetConsoleHost().SkillConstant(i); ++i)
    if (Is(word, name)) return i;
  return -1;
}

void CmdGetSkill(int argc, char** argv) {
  ConsoleHost& host = GetConsoleHost();
  if (argc > 2) return Say(">GETSKILL: <SKILLNAME>");
  // A missing skill 0 is the sign, here and in other commands, that actors do not exist yet. It is
  // checked before the search so that this case is not reported as a wrong skill name.
  if (!host.SkillConstant(0)) return NotYet(argv[0], kNoActors);
  if (argc == 1) {
    std::string all = "<Select skill:";
    for (int i = 0; const char* name = host.SkillConstant(i); ++i) all += std::string(name) + " ";
    return Say(all.c_str());
  }
  const int skill = FindSkill(argv[1]);
  int value = 0;
  if (skill < 0) return Say("<Incorrect skill name");
  // If the host has no value to give, the command ends without a message.
  if (!host.MainActorSkill(skill, &value)) return;
  ConsolePrintf("<%s:%d", host.SkillConstant(skill), value);
}

void CmdMoney(int argc, char** argv) {
  if (argc > 2) return Say("Usage: money [amount]");
  ConsoleHost& host = GetConsoleHost();
  int money = 0;
  // The current amount is read even when a new one was typed, because a failed read is how a
  // missing economy shows.
  if (!host.PlayerMoney(&money)) return NotYet(argv[0], kNoEconomy);
  if (argc == 1)
    ConsolePrintf("Money:  %d", money);
  else
    money = ConsoleAtoi(argv[1]);
  // Without an amount this writes back the value just read, so showing the money does not change
  // it.
  host.SetPlayerMoney(money);
}

void CmdCheatMoney(int argc, char** argv) {
  if (argc != 2) return Say(">CHEATMONEY: <NEWVALUE>");
  ConsoleHost& host = GetConsoleHost();
  int money = 0;
  // Writing comes first and reading second, so the printed figure is what the host holds
  // afterwards, not what was typed.
  if (!host.SetPlayerMoney(ConsoleAtoi(argv[1])) || !host.PlayerMoney(&money)) return NotYet(argv[0], kNoEconomy);
  ConsolePrintf(">Money:%d", money);
}

void CmdCheatSkill(int argc, char** argv) {
  ConsoleHost& host = GetConsoleHost();
  if (argc != 3) return Say(">CHEATSKILL: <SKILLNAME> <NEWVALUE>");
  if (!host.SkillConstant(0)) return NotYet(argv[0], kNoActors);
  // Values outside 0..200 are pulled to the nearer end: 500 becomes 200 and -5 becomes 0.
  const int value = std::clamp(ConsoleAtoi(argv[2]), 0, 200);
  const int skill = FindSkill(argv[1]);
  if (skill < 0) return Say("<Skill not found");
  if (!host.SetMainActorSkill(skill, value)) return;
  ConsolePrintf("<%s:%d", host.SkillConstant(skill), value);
}

void CmdKillAll(int, char** argv) {
  const int struck = GetConsoleHost().KillAllHostiles();
  // Zero is a valid count and is printed; just a negative one means there are no actors.
  if (struck < 0) return NotYet(argv[0], kNoActors);
  ConsolePrintf("%s: %d hostile %s struck.", argv[0], struck, struck == 1 ? "actor" : "actors");
}

void CmdGlobalRelation(int argc, char** argv) {
  // Both ends of the range belong to it: 1001 and 1007 are accepted, 1008 brings up the usage
  // text.
  auto isSide = [](const char* word) {
    int side = ConsoleAtoi(word);
    return side >= 1001 && side <= 1007;
  };
  if (argc != 3 || !isSide(argv[1]) || !isSide(argv[2])) {
    Say("glb_relation: <side> <side>");
    Say("1001 - NDF, 1006 - General");
    return;
  }
  if (!GetConsoleHost().SetGlobalRelation(ConsoleAtoi(argv[1]), ConsoleAtoi(argv[2]), 1))
    NotYet(argv[0], kNoQuestSides);
}

void CmdThrowEvent(int argc, char** argv) {
  // The console names and their event types.
  struct EventName {
    const char* name;
    int type;
  };
  static const EventName kKinds[] = {{"Explosion", 5},   {"WillBeHit", 6},  {"UnderFire", 4},
                                     {"GrenadeDown", 1}, {"GrenadeFly", 3}, {"Sound", 2}};
  // Stays -1 when no kind is typed or the word matches none, and both cases end in the usage line.
  int type = -1;
  if (argc >= 2)
    for (const EventName& kind : kKinds)
      if (Is(argv[1], kind.name)) type = kind.type;
  // Only the kind (the point under the cursor), or the kind, a word and x y z.
  if (type < 0 || (argc > 2 && argc < 6))
    return Say("Usage: throwevent <Explosion|WillBeHit|UnderFire|GrenadeDown|GrenadeFly|Sound> [word x y z]");
  float point[3] = {0, 0, 0};
  // The word at argv[2] is not read; the coordinates are argv[3] to argv[5]. "throwevent Sound at
  // 10 0 5" gives the point 10, 0, 5.
  if (argc >= 6)
    for (int i = 0; i < 3; ++i) point[i] = float(std::atof(argv[3 + i]));
  const int code = GetConsoleHost().ThrowGraphEvent(type, argc >= 6 ? point : nullptr);
  // Codes -2 and -1 are dealt with before the table is indexed. Of the rest, 0 to 4 have a text,
  // so 1 prints "a handler started (1)", and another code prints "?".
  if (code == -2) return NotYet(argv[0], kNoTacticalAi);
  if (code == -1) return Say("throwevent: no selected actor");
  static const char* const kAnswers[] = {"not handled", "a handler started", "?", "one of its kind is in hand",
                                         "refused for a more important one"};
  ConsolePrintf("throwevent: %s: %s (%d)", argv[1], code >= 0 && code <= 4 ? kAnswers[code] : "?", code);
}

void CmdDrawSides(int, char**) { Toggle(gConsoleSwitches.DrawSides); }
void CmdSkyGlow(int, char**) { Toggle(gConsoleSwitches.SkyGlow); }
void CmdWorldPos(int, char**) { Toggle(gConsoleSwitches.WorldPos); }
void CmdAiDisable(int, char**) { Toggle(gConsoleSwitches.AiDisable); }
void CmdFreeCamera(int, char**) { Toggle(gConsoleSwitches.FreeCamera); }
void CmdSuperShot(int, char**) { Toggle(gConsoleSwitches.SuperShot); }
void CmdUnlockAllDoors(int, char**) { Toggle(gConsoleSwitches.UnlockAllDoors); }

void CmdHireChar(int argc, char** argv) {
  // Seven words are the command and six names. Without names the host gets a count of 0.
  if (argc > 7) return Say("Usage: _hirechar [name ...] (at most six names)");
  // The names go to the hire screen, which opens with them.
  if (!GetConsoleHost().OpenHireScreen(argv + 1, argc - 1))
    ConsolePrintf("%s: the hire screen could not take the names.", argv[0]);
}

void CmdThrow(int argc, char** argv) {
  if (argc < 2) return Say("Usage: throw \"quest event\"");
  std::string name = argv[1];
  // Words are joined with single blanks, so an event name of several words works with or without
  // quotes.
  for (int i = 2; i < argc; ++i) name += std::string(" ") + argv[i];
  if (!GetConsoleHost().RaiseQuestEvent(name.c_str())) NotYet(argv[0], kNoQuests);
}

void CmdChangeModel(int argc, char** argv) {
  if (argc < 2) return Say("Usage: ca <model>");
  // The path is checked before the actors, so a bad path is reported even while there are no
  // actors.
  if (!CheckGamePath(argv[0], argv[1])) return;
  if (!GetConsoleHost().SkillConstant(0)) return NotYet(argv[0], kNoActors);
  GetConsoleHost().ChangeMainActorModel(argv[1]);
}

// The side the last "lg" added (kept after "ulg", as the game keeps it).
int g_lastGroupSide = -1;

void CmdLoadGroup(int argc, char** argv) {
  if (argc < 2) return Say("Usage: lg <file>");
  if (!CheckGamePath(argv[0], argv[1])) return;
  if (!GetConsoleHost().SkillConstant(0)) return NotYet(argv[0], kNoActors);
  int placed = 0;
  const int side = GetConsoleHost().LoadActorGroupFile(argv[1], &placed);
  // A group that cannot be read leaves the remembered side alone, so ulg can still remove the
  // group loaded before it.
  if (side < 0) return ConsolePrintf("%s: ActorsINI\\%s cannot be read; nothing is placed.", argv[0], argv[1]);
  // One side is remembered: a second lg replaces it, and ulg then reaches just the newer group.
  g_lastGroupSide = side;
  ConsolePrintf("%s: %d actors of ActorsINI\\%s placed on side %d, allied to yours.", argv[0], placed, argv[1], side);
}

void CmdUnloadGroup(int, char** argv) {
  if (!GetConsoleHost().SkillConstant(0)) return NotYet(argv[0], kNoActors);
  if (g_lastGroupSide < 0) return ConsolePrintf("%s: lg has loaded no group.", argv[0]);
  const int removed = GetConsoleHost().RemoveSide(g_lastGroupSide);
  // The side number is kept after removal, so a repeated ulg gets a negative count from the host
  // and lands here.
  if (removed < 0) return ConsolePrintf("%s: side %d is gone already.", argv[0], g_lastGroupSide);
  ConsolePrintf("%s: side %d and its %d actors removed.", argv[0], g_lastGroupSide, removed);
}

// The hand-attachment tuning of the attach command: rotation (radians) and
// offset. Only GEN reads them back; the attachment itself does not.
float g_attachRotation[3] = {};
float g_attachOffset[3] = {};

void CmdAttach(int argc, char** argv) {
  const char* usage = "Usage: attach ANGLE <axis> <degrees> | POS <axis> <value> | RESET | GEN";
  if (argc < 2) return Say(usage);
  // The word is changed in place, which needs writable argument text, so that the plain strcmp
  // calls below accept either case.
  for (char* p = argv[1]; *p; ++p) *p = plat::text::AsciiUpper(*p);
  const bool angle = std::strcmp(argv[1], "ANGLE") == 0, pos = std::strcmp(argv[1], "POS") == 0;
  const bool reset = std::strcmp(argv[1], "RESET") == 0, gen = std::strcmp(argv[1], "GEN") == 0;
  // ANGLE and POS need an axis and a value after them; RESET and GEN take nothing more.
  if (((angle || pos) && argc < 4) || (!angle && !pos && !reset && !gen)) return Say(usage);
  ConsoleHost& host = GetConsoleHost();
  if (gen) {
    std::string file;
    if (!host.WriteHandAttachFile(g_attachRotation, g_attachOffset, &file))
      return ConsolePrintf("%s: no hand model of a selected actor to write for.", argv[0]);
    return ConsolePrintf("%s: %s written.", argv[0], file.c_str());
  }
  if (reset) {
    for (int i = 0; i < 3; ++i) g_attachRotation[i] = g_attachOffset[i] = 0;
  } else {
    // Just ANGLE and POS get this far, and the count check above ensures that their axis and value
    // words exist.
    for (char* p = argv[2]; *p; ++p) *p = plat::text::AsciiUpper(*p);
    // The letter may stand anywhere in the word and X wins over Y. A word with neither counts as
    // the third axis, so "z" and "up" do the same.
    const int axis = std::strchr(argv[2], 'X') ? 0 : std::strchr(argv[2], 'Y') ? 1 : 2;
    const float value = float(std::atof(argv[3]));
    // Infinity and not-a-number are refused before anything is stored. An angle is turned into
    // radians, so 90 is kept as about 1.5708, while an offset is kept as typed.
    if (!std::isfinite(value)) return Say(usage);
    (angle ? g_attachRotation : g_attachOffset)[axis] = angle ? value * 0.017453293f : value;
  }
  // The new tuning is already stored here, so it stays for a later GEN even if no actor is
  // selected.
  if (!host.ReattachMainHandModel(reset)) ConsolePrintf("%s: no actor is selected.", argv[0]);
}

void CmdSky(int argc, char** argv) {
  if (argc < 3) return Say("Usage: sky <scale|bottom_height|size|max_height> <value>");
  ConsoleHost& host = GetConsoleHost();
  // Neither the parameter name nor the value is checked here, and the device is reset whatever
  // name was typed.
  host.SetSkyParameter(argv[1], float(std::atof(argv[2])));
  host.ResetDevice();
}

void CmdUnblockDoors(int, char** argv) {
  if (!GetConsoleHost().UnblockDoors()) ConsolePrintf("%s: no level is loaded.", argv[0]);
}

void CmdShowVideo(int argc, char** argv) {
  if (!gConfig.ShowVideo) return Say("MainConfig.ShowVideo = false");
  if (argc >= 2 && !CheckGamePath(argv[0], argv[1])) return;
  // The words after the path form the text, joined with blanks; with just a path, or nothing at
  // all, it is empty.
  const std::string text = argc > 2 ? Join(argc - 2, argv + 2, " ") : "";
  if (!GetConsoleHost().ShowVideo(argc >= 2 ? argv[1] : "Media\\Video\\logo.bik", text.c_str(), ScreenId::MainHud))
    NotYet(argv[0], kNoVideo);
}

void CmdShowDeathVideo(int argc, char** argv) {
  const std::string text = argc > 1 ? Join(argc - 1, argv + 1, " ") : "";
  // Null tells the host that no text was typed, as distinct from an empty one.
  if (!GetConsoleHost().ShowDeathVideo(argc > 1 ? text.c_str() : nullptr)) NotYet(argv[0], kNoVideo);
}

void CmdDeath(int argc, char** argv) {
  if (argc < 2) return Say("Usage: death <text>");
  // The joined text is a temporary that lives until the call returns, so the host must copy it if
  // it needs the text longer.
  if (!GetConsoleHost().EndWithDeathVideo(Join(argc - 1, argv + 1, " ").c_str())) NotYet(argv[0], kNoVideo);
}

void CmdWin(int argc, char** argv) {
  if (argc < 2) return Say("Usage: win <outcome>");
  if (!GetConsoleHost().ShowGameOver(argv[1])) NotYet(argv[0], kNoOutro);
}

void CmdSetNear(int, char** argv) {
  // No value means there are no actors, an empty text means there is nothing to report, and other
  // text is the reason to print.
  const std::optional<std::string> why = GetConsoleHost().WalkToMainCharacter();
  if (!why) return NotYet(argv[0], kNoActors);
  if (!why->empty()) ConsolePrintf("%s: %s.", argv[0], why->c_str());
}

void CmdDisplayMercPhrase(int argc, char** argv) {
  if (argc < 5) return Say("Usage: DisplayMercPhrase \"Phrase\" DelayTime Color Pause");
  const float seconds = float(std::atof(argv[2]));
  // Read as 64 bits and then cut to 32, so a colour with a high top byte can be typed as a
  // positive number: 4294901760 gives 0xFFFF0000. -1 gives 0xFFFFFFFF.
  const auto argb = static_cast<std::uint32_t>(std::strtoll(argv[3], nullptr, 10));
  if (!std::isfinite(seconds) || seconds < 0) return Say("Usage: DisplayMercPhrase \"Phrase\" DelayTime Color Pause");
  if (!GetConsoleHost().ShowMainActorPhrase(argv[1], seconds, argb, ConsoleAtoi(argv[4]) != 0))
    ConsolePrintf("%s: no actor is selected.", argv[0]);
}

void CmdPool(int argc, char** argv) {
  if (argc >= 2 && Is(argv[1], "Sound")) {
    int entries = 0, buckets = 0;
    double mean = 0, deviation = 0;
    if (!GetConsoleHost().SoundCacheStatistics(&entries, &buckets, &mean, &deviation))
      return NotYet(argv[0], kNoSoundCache);
    ConsolePrintf("%d elements in %d cells", entries, buckets);
    return ConsolePrintf("Distribution: %3.2f [+|-] %3.2f", mean, deviation);
  }
  // A word other than Sound is ignored and leads to the texture figures. They are gathered just
  // when the cache is open.
  if (!TextureCache::IsOpen()) return ConsolePrintf("%s: there is no texture cache.", argv[0]);
  TextureCache::Statistics st = TextureCache::Gather();
  ConsolePrintf("%d elements in %d cells", st.entries, st.buckets);
  ConsolePrintf("Distribution: %3.2f [+|-] %3.2f", st.meanChain, st.chainDeviation);
  ConsolePrintf("%d virtual bitmaps and %d real textures (%d unloaded)", st.subPictures, st.realTextures, st.unloaded);
  ConsolePrintf("Totally %.1f MPx (%.1f MBytes)", st.megaPixels, st.megaBytes);
}

void CmdFreeTextureMemory(int, char** argv) {
  std::uint64_t bytes = 0;
  bool estimate = false;
  if (!GetConsoleHost().AvailableTextureMemory(&bytes, &estimate))
    return ConsolePrintf("%s: there is no graphics device.", argv[0]);
  // Bytes are divided by 1024 * 1024, so 268435456 prints as 256.0.
  double mb = double(bytes) / 1048576.0;
  ConsolePrintf("Free Mem: %3.1f Mb", mb);
  // The console shows the figure the same way in both cases; that it is an estimate goes to the
  // log alone.
  if (estimate)
    LogMessage(4, "getfreetexmem: the driver does not report free texture memory; %.1f Mb is an estimate", mb);
}

void CmdDumpOutput(int, char** argv) {
  if (!gConsole) return;
  std::string text;
  // The whole text is put together first, each line ended by a carriage return and line feed, and
  // then written in one call.
  for (const ConsoleLine& line : gConsole->Lines()) {
    text += line.text;
    text += "\r\n";
  }
  if (!plat::fs::WriteAtomic("dumpph", text.data(), text.size()))
    ConsolePrintf("%s: the file \"dumpph\" could not be written.", argv[0]);
}

void CmdShockMe(int, char** argv) {
  if (!GetConsoleHost().ShockMainActor()) ConsolePrintf("%s: no actor is selected.", argv[0]);
}
void CmdUnconMe(int, char** argv) {
  // The actors are checked beforehand because the result of the knock-out call is not looked at.
  if (!GetConsoleHost().SkillConstant(0)) return NotYet(argv[0], kNoActors);
  GetConsoleHost().KnockOutMainActor();
}

void CmdTrackPos(int argc, char** argv) {
  float seconds = 0;
  // Written as a negated range so that not-a-number is refused too, since it fails both
  // comparisons. sscanf takes a leading number, so "12abc" counts as 12.
  if (argc < 2 || std::sscanf(argv[1], "%f", &seconds) != 1 || !(seconds >= 0 && seconds <= 36000))
    return Say("Usage: trackpos <seconds>");
  if (!GetConsoleHost().SetMusicPosition(seconds)) NotYet(argv[0], kNoMusic);
}

void CmdTeleport(int, char** argv) {
  const int moved = GetConsoleHost().TeleportSelected();
  // A negative count means there is no controller; 0 is a normal answer and is printed.
  if (moved < 0) return NotYet(argv[0], kNoController);
  ConsolePrintf("%s: %d moved under the cursor.", argv[0], moved);
}

// One console command: the name to type, the handler to run and the cheat mark that registration
// passes on.
struct CommandEntry {
  const char* name;
  ConsoleCommandHandler handler;
  bool cheat;
};

// A handler can be reached from the console only through a row here. Handlers print argv[0], not
// this name, in their messages.
const CommandEntry kCommands[] = {
    {"Rec", CmdRec, false},
    {"Say", CmdSay, false},
    {"Ap", CmdAp, false},
    {"Sp", CmdSp, false},
    {"Prob", CmdProb, false},
    {"ConsLines", CmdConsLines, false},
    {"LoadSave", CmdLoadSave, false},
    {"DoSave", CmdDoSave, false},
    {"Sensitivity", CmdSensitivity, false},
    {"$", CmdShowVariables, false},
    {"EnlargeFPS", CmdEnlargeFps, false},
    {"dev_mode", CmdDevMode, false},
    {"_visibility", CmdVisibility, true},
    {"!", CmdNothing, true},
    {"getskill", CmdGetSkill, true},
    {"money", CmdMoney, true},
    {"CheatMoney", CmdCheatMoney, true},
    {"CheatSkill", CmdCheatSkill, true},
    {"KillAll", CmdKillAll, true},
    {"glb_relation", CmdGlobalRelation, true},
    {"throwevent", CmdThrowEvent, true},
    {"_drawsides", CmdDrawSides, true},
    {"skyglow", CmdSkyGlow, true},
    {"_hirechar", CmdHireChar, true},
    {"throw", CmdThrow, true},
    {"ca", CmdChangeModel, true},
    {"lg", CmdLoadGroup, true},
    {"ulg", CmdUnloadGroup, true},
    {"attach", CmdAttach, true},
    {"sky", CmdSky, true},
    {"wpos", CmdWorldPos, true},
    {"ai_disable", CmdAiDisable, true},
    {"FreeCamera", CmdFreeCamera, true},
    {"SwitchSuperShot", CmdSuperShot, true},
    {"UnlockAllDoors", CmdUnlockAllDoors, true},
    {"Unblock_doors", CmdUnblockDoors, true},
    {"showvideo", CmdShowVideo, true},
    {"showdeathvideo", CmdShowDeathVideo, true},
    {"death", CmdDeath, true},
    {"win", CmdWin, true},
    {"setnear", CmdSetNear, true},
    {"DisplayMercPhrase", CmdDisplayMercPhrase, true},
    {"Pool", CmdPool, true},
    {"getfreetexmem", CmdFreeTextureMemory, true},
    {"dumpph", CmdDumpOutput, true},
    {"ShockMe", CmdShockMe, true},
    {"UnconMe", CmdUnconMe, true},
    {"trackpos", CmdTrackPos, true},
    {"tele", CmdTeleport, true},
};

}  // namespace

// Accepts a relative path by going through it once, part by part, with both slashes as separators.
// "Models\a.b" passes; "a\..\b", "C:\x" and a path starting with a slash are refused. A part made
// of a single dot and an empty part are let through.
bool IsSafeConsoleGamePath(const char* path) {
  if (!path || !*path || path[0] == '\\' || path[0] == '/') return false;
  const char* part = path;
  // The loop has no end condition because the terminating zero is handled as the end of the last
  // part, which must be checked like the others before true is returned.
  for (const char* p = path;; ++p) {
    // Read as unsigned so that bytes above 0x7F do not turn negative and get refused as control
    // characters.
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == 0 || c == '\\' || c == '/') {
      // "..", and "..." whose trailing dot the file layer drops.
      bool dotsOnly = p - part >= 2;
      for (const char* q = part; dotsOnly && q < p; ++q) dotsOnly = *q == '.';
      if (dotsOnly) return false;
      if (c == 0) return true;
      part = p + 1;
    } else if (c < 0x20 || c == 0x7F || std::strchr(":*?\"<>|", c)) {
      return false;
    }
  }
}

void RegisterConsoleCommands(Console& console) {
  // The name pointers refer to string literals, so they stay valid for as long as the console
  // keeps them.
  for (const CommandEntry& c : kCommands) console.RegisterCommand(c.handler, c.name, c.cheat);
}
