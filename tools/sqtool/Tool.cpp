/*
 * Dispatches the first word of the command line to a handler from a fixed table and turns the
 * result into an exit code. While a handler runs, the game's log goes into a small list instead of
 * its usual place, and the game's code is connected through a GameConnection. A handler may fetch
 * the logged lines itself with LoggedReason, which also empties the list; whatever is left when it
 * returns is printed as one line on the error stream. The list is shared by the whole process, so
 * commands have to run one after another, not nested or in parallel.
 */
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/Log.h"
#include "platform/d3d/Device.h"

#include "sqtool/Commands.h"
#include "sqtool/GameConnection.h"

namespace sqtool {
namespace {

// Log lines kept since the current command began or since LoggedReason last emptied the list. It
// lives at file level because the log sink is a plain function with no object of its own to write
// to. There is no lock around it.
std::vector<std::string> gLogged;
void KeepLogLine(const char* line) {
  // A tool runs parts of the game without all of its managers: the hooks
  // left at their defaults are noted by the hook tables, not the command's answer.
  if (std::strstr(line, " is not connected; answered ")) return;
  // The first 20 lines are kept and later ones dropped, so the earliest messages survive a flood
  // and the closing error line stays bounded. The text is copied, so `line` need not outlive the
  // call.
  if (gLogged.size() < 20) gLogged.emplace_back(line);
}

// Routes the log to the tool while a command runs.
struct LogToTool {
  // Clearing before the sink is set gives each command an empty list, even when RunTool is called
  // several times in one process and an earlier run left lines behind.
  LogToTool() {
    gLogged.clear();
    SetLogSink(&KeepLogLine);
  }
  // Runs on every way out of the command's scope, an exception included. The sink is set to null,
  // not to whichever sink was there before, so these objects must not be nested.
  ~LogToTool() { SetLogSink(nullptr); }
};

// One row of the command table: dispatch uses `name` and `run`, the printed list uses `usage`
// alone. The views point at string literals, so a row owns nothing and stays valid for the whole
// run.
struct Command {
  std::string_view name;
  // Receives the complete argument list, so args[0] is still the command name and the command's
  // own words start at args[1]. The first stream is for the answer, the second for errors, and the
  // returned value becomes the exit code unchanged.
  int (*run)(const Args&, std::ostream&, std::ostream&);
  // Printed as it stands, and it repeats the command's name, so renaming a command means changing
  // both strings in its row.
  std::string_view usage;
};

// Searched from the top and left at the first match, so a second row with the same name would
// never run. The list of commands is printed in this order too. A new command needs just its row
// here and a handler of the right signature: both the dispatch and the help text walk this table.
// Two names may share a handler, as scramble and unscramble do, and the handler can still tell
// them apart by args[0]. The help words are tested before the table is searched, so a row named
// "help" could not be reached.
const Command kCommands[] = {
    {"scramble", CmdScramble, "scramble IN OUT            scramble a data file (the same operation unscrambles)"},
    {"unscramble", CmdScramble, "unscramble IN OUT          restore a scrambled data file"},
    {"tokens", CmdTokens, "tokens FILE [--scrambled]  print the tokens the text reader sees, one a line"},
    {"graph", CmdGraph,
     "graph FILE [--level NAME] [--save OUT] [--layout]  a behaviour graph file, executor section or save's graphs as "
     "the game reads them"},
    {"pack", CmdPack, "pack create|list|extract   pack archives (.sqi index + .sqp data)"},
    {"fonts", CmdFonts, "fonts OUT [--ini FILE]      rasterise the font sets into a folder or the pack OUT"},
    {"demo", CmdDemo, "demo build OUT | sheet PNG  build the demo game folder / a sheet of its pictures"},
    {"level", CmdLevel,
     "level bake|info|map|gen|shot|lightmap|help  bake, inspect, draw, generate levels; the language"},
    {"raycast", CmdRaycast, "raycast LEVEL x y z x y z   the segment query: t, point, normal, triangle, cells"},
    {"sweep", CmdSweep, "sweep LEVEL x y z x y z     the swept-box query: blocked, blocker, closed doors"},
    {"path", CmdPath, "path LEVEL x y z x y z      a path over the navigation marks: legs, doors, ladders"},
    {"uishot", CmdUiShot, "uishot GAME OUT.bmp|.png [W H] [TEXT]  a message box over a screen, drawn off-screen"},
    {"keyplaces", CmdKeyPlaces, "keyplaces GAME [--at X Y Z]  the world's key places; whether a point stands in each"},
    {"save", CmdSave,
     "save info FILE | check GAMEDIR FILE | list GAMEDIR [--replays]  a save's sections and stores; loaded "
     "headless; a folder's saves"},
    {"strat", CmdStrat,
     "strat world|cost|route|graph GAME ...  the strategic world as read; a leg's cost; a route; a route graph"},
    {"talkshot", CmdTalkShot,
     "talkshot GAME ROOM OUT.png [--answer N]...  each step of a conversation, drawn off-screen"},
    {"hudshot", CmdHudShot,
     "hudshot GAMEDIR OUT.png [W H] [--level NAME] [--time HH:MM] [--seed N] [--exec FILE]  the HUD over a level, "
     "paused"},
    {"infoshot", CmdInfoShot,
     "infoshot GAMEDIR OUT.png ENTRY [W H] [--addon KEY]... [--graph]  the item information window, off-screen"},
    {"modelershot", CmdModelerShot,
     "modelershot GAMEDIR OUT.png [--graph NAME|FILE] [--select AUID] [--size W H]  the action modeler, off-screen"},
    {"tradeshot", CmdTradeShot,
     "tradeshot GAMEDIR OUT.png [W H] [--exec FILE]  the trade screen on the quartermaster's stores, off-screen"},
    {"stratshot", CmdStratShot,
     "stratshot GAMEDIR OUT.png [W H] [--travel SECTOR] [--seed N] [--view map|sector|persinfo|field]  the strategic "
     "map after the demo's walk out, the base camp's sector view, the main character's personal info, or the "
     "crossing's sector view with raiders"},
    {"menushot", CmdMenuShot,
     "menushot GAMEDIR SCREEN OUT.png [--size W H] [--exec FILE] [--seed N] [--time S] [--click X Y]... [--clock "
     "T]  a front-end screen, off-screen"},
    {"hof", CmdHof, "hof [GAMEDIR]  the hall of fame's entries: name, score, hours, loads, finished, shot"},
    {"credits", CmdCredits, "credits [GAMEDIR]  the credits' pictures and lines as the screen reads them"},
    {"outro", CmdOutro, "outro [GAMEDIR]  the outros and their frames as the outro screen reads them"},
    {"questionnaire", CmdQuestionnaire,
     "questionnaire GAMEDIR [--character N] [--spec K] [--answers 1,1+2,...] ...  the hero's questionnaire walked, "
     "with the skills it makes"},
    {"autocamera", CmdAutoCamera, "autocamera [FILE]  the automatic camera's reactions as read (AutoCamera.cfg)"},
    {"x", CmdX, "x dump FILE | convert IN OUT --text|--binary  DirectX .x files"},
    {"sky", CmdSky, "sky HH:MM [--fog FILE]      the sun, light, sky colours and lamps at a time of day"},
    {"modelshot", CmdModelShot, "modelshot GAME MODEL STATE OUT.png ...  an actor playing a state, drawn off-screen"},
    {"model", CmdModel, "model info GAME MODEL [--check]  an actor model's bones, parts, animations and traps"},
    {"actorpath", CmdActorPath,
     "actorpath GAMEDIR PACK x y z x y z  the actions that walk an actor there, and the cost"},
    {"walk", CmdWalk, "walk GAMEDIR PACK x y z x y z  an actor walked there frame by frame: actions, doors, time"},
    {"actions", CmdActions, "actions FILE               saved action records, each read as a save reads it"},
    {"sight", CmdSight,
     "sight GAMEDIR PACK x y z x y z [--time HH:MM]  an actor's sight ray and the light at the target"},
    {"msg", CmdMsg, "msg decode [--server|--client] BATCH  each game message of a packet and its verdict"},
    {"netprobe", CmdNetProbe, "netprobe [HOST[:PORT]] [--seconds S]  the sessions that answer a search"},
    {"scenario", CmdScenario, "scenario FILE [--game DIR]  a scenario file as the game reads it"},
    {"scenarios", CmdScenarios, "scenarios GAMEDIR  the game folder's scenarios and their verdicts"},
    {"rec", CmdRec,
     "rec info FILE [--records] | thin FILE.rcm [--dry-run]  a gameplay recording: its save, records by kind, "
     "total time, camera path; a camera path thinned"},
    {"spottime", CmdSpotTime,
     "spottime --eye E --aim K --dist D --light L ...  the seconds an observer needs to notice"},
    {"actor", CmdActor, "actor [--data DIR] FILE [--group] ...  an actor definition or group as the game reads it"},
    {"keys", CmdKeys, "keys [--data DIR] [FILE] [--save OUT]  the key bindings as read (defaults without a file)"},
    {"pick", CmdPick,
     "pick [GAMEDIR] LEVEL --camera x y z yaw pitch --at X Y [--size W H]  what a click at the pixel meets"},
    {"nickname", CmdNickname, "nickname [--data DIR] STAT=V ...  the nickname the rules give for statistic values"},
    {"throw", CmdThrow, "throw GAME LEVEL KEY x y z vx vy vz  an item thrown through a level: its flight and rest"},
    {"trajectory", CmdTrajectory,
     "trajectory GAME LEVEL --to X Y Z --from X Y Z ...  the arc a throw or launch takes, and its end"},
    {"crash", CmdCrash, "crash LOGFILE               print a run log's crash reports with readable names"},
    {"seeds", CmdSeeds, "seeds OUT GAMEDIR [TARGET]  seed inputs for the fuzz targets"},
    {"items", CmdItems, "items [GAME]               the item definitions, their cells and figures, and the table hash"},
    {"item", CmdItem, "item GAME KEY|--block F|--spec E  one item: contents, weight, text, combinations, hit chances"},
    {"combine", CmdCombine, "combine GAME DROPPED TARGET  drop one inventory entry on another and show the result"},
    {"itemsheet", CmdItemSheet, "itemsheet GAME OUT.png [W H]  every item picture in its cells, drawn off-screen"},
    {"pockets", CmdPockets, "pockets [GAME] [--type T] [--item KEY] [--check]  pocket types and what each takes"},
    {"economy", CmdEconomy, "economy [GAME] [--check]  base prices, rarities and price levels, and the shops"},
    {"market", CmdMarket,
     "market [GAME] [--shop S] [--days N] [--seed N] [--item KEY]... [--buy|--sell DAY SHOP KEY N]... [--load F] "
     "[--save F]  the markets day by day"},
    {"bulletmaps", CmdBulletMaps, "bulletmaps [GAME] [--check]  the magazine window's cartridge pictures"},
    {"inventory", CmdInventory,
     "inventory GAMEDIR [FILE] [--strict] [--save OUT] [--net OUT] ...  an actor's kit in the real doll"},
    {"invshot", CmdInvShot,
     "invshot GAMEDIR OUT.png FILE [W H] [--quick]  an actor's doll with its kit, drawn off-screen"},
    {"picture", CmdPicture, "picture info FILE | convert IN OUT.png  a BMP, TGA, JPEG or layout as the game reads it"},
    {"sound", CmdSound,
     "sound info FILE | tables|pick GAMEDIR ... | render GAMEDIR OUT.wav --play NAME x y z ...  a wave as read; the "
     "sound tables (--check: every name reads), weighted picks; sounds heard at the camera"},
    {"music", CmdMusic,
     "music GAMEDIR [--check] | decode FILE OUT.wav | simulate GAMEDIR --events ...  the music configuration; a "
     "track decoded; the music's choices over timed events"},
    {"phrases", CmdPhrases, "phrases GAMEDIR [--simulate \"T ACTOR PHRASE; ...\"]  the phrase table; who speaks when"},
    {"video", CmdVideo,
     "video info FILE | frame FILE N OUT.png | shot GAMEDIR OUT.png FILE N [TEXT]  a video decoded; the video screen"},
    {"gauss", CmdGauss, "gauss W H P MAXF [--seed S --n N]  a missed shot's spread: sigma, acceptance, offsets, draws"},
    {"hit", CmdHit,
     "hit GAME AMMO [--dist M --part P --armour K[+PLATE] --from SIDE ...] [--draw U | --seed S --trials T]  a "
     "round through armour and the hit rules"},
    {"shot", CmdShot,
     "shot GAME WEAPON [--ammo A --dist M --skills K=V,... --pose P ...] [--burst N --seed S]  a weapon's fire "
     "rules: aim kinds by fire mode, heat and wear, a burst's rounds"},
    {"h2h", CmdHandToHand, "h2h [GAME] KIND [--poses A,T --skills HtH=a,STR=s --target-hth b ...]  one blow's rules"},
    {"quest", CmdQuest, "quest build|dump|run|state|parse  the quest assembler and interpreter (docs/quests.md)"},
    {"effects", CmdEffects,
     "effects read FILE | blood --damage D --maxhp H  the effects' save section, a wound's blood"},
    {"blast", CmdBlast,
     "blast GAME KEY [--level PKG --at X Y Z] [--seed S] [--fps F] [--probe D]  an explosive's fragments, its wave, "
     "when it reaches D"},
    {"smoke", CmdSmoke,
     "smoke [--level PKG --at X Y Z] --param P --seconds T [--fps F] [--png OUT]  a smoke cloud, each smoke second, "
     "its top view"},
    {"notice", CmdNotice,
     "notice GAME MINE --aim rough|aimed|optic|other --perception P --distance D --angle DEG --light C [--lit] "
     "[--sap S] [--optic DEG [--optic-light G] | --wide]  the terms of the time to notice a placed explosive"},
    {"ai", CmdAi,
     "ai section FILE ... | zones GAME LEVEL [--png OUT] | group GAME FILE ... | cover GAME LEVEL --actor X Y Z ...  "
     "the tactical AI's section, zones, groups and cover as the game makes them"},
    {"ricochet", CmdRicochet,
     "ricochet GAMEDIR AMMO --material M --angle DEG [--energy E ...]  a round glancing off or going through"},
    {"noise", CmdNoise,
     "noise OUT.bmp [--at A B]   the grey value noise texture; one lookup as the data tools read it"},
    {"atlas", CmdAtlas,
     "atlas FOLDER LIST [--recurse] [--local FILE]  the atlas lines (LIST.tgawr) of a folder's layout pictures"},
    {"levelcheck", CmdLevelCheck,
     "levelcheck GAMEDIR PACK OUTDIR  a level package unpacked into a new folder, its records checked against limits"},
};

// Writes to whichever stream the caller hands in, despite the parameter's name: the output stream
// when help was asked for, the error stream after a wrong call.
void ToolUsage(std::ostream& err) {
  err << "usage: sqtool COMMAND ...\ncommands:\n";
  for (const auto& c : kCommands) err << "  " << c.usage << "\n";
  // Added by hand because help is answered in RunTool and has no row in the table.
  err << "  help                        this list\n";
}

}  // namespace

// Returns 0 for help, 2 when the command is absent or unknown, and otherwise what the handler
// returned. A handler may itself return 2, so that value alone does not prove that the name was
// unknown.
int RunTool(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    ToolUsage(err);
    return 2;
  }
  // Asked-for help is a normal answer, so it goes to `out` with code 0, unlike the same list
  // printed after a mistake.
  if (args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
    ToolUsage(out);
    return 0;
  }
  // Names are compared whole and with case: "Pack" or "pac" does not find "pack".
  for (const auto& c : kCommands)
    if (args[0] == c.name) {
      // Made before the game connection and destroyed after it, so lines logged while the game's
      // code is being connected or taken down are caught as well.
      LogToTool capture;
      int code = 0;
      {
        // The command runs the game's code connected as the game connects it;
        // the device's description stays out of the command's answer (the
        // device layer reports its errors itself).
        GameConnection game;
        // Has to follow the connection and precede the handler, so that a hook set up by then is
        // already off when the command creates a device.
        plat::d3d::SetLogHook(nullptr);
        // The code is held in a variable because the connection must end, at the closing brace,
        // before the leftover log lines are collected.
        code = c.run(args, out, err);
      }
      // What the game's code logged and the command did not report itself.
      std::string rest = LoggedReason();
      // Leftover lines are information only: they do not alter `code`, so a command that succeeded
      // still returns its own value even if something was logged.
      if (!rest.empty()) err << "sqtool: " << rest << "\n";
      return code;
    }
  // Reached only when no row matched, since a match returns from inside the loop.
  err << "sqtool: unknown command '" << args[0] << "'\n";
  ToolUsage(err);
  return 2;
}

// Joins the kept lines into one text and empties the list, so each line is handed out once. A
// handler that puts this text in its own error message thereby keeps RunTool from printing it
// again. With nothing logged the result is an empty string.
std::string LoggedReason() {
  std::string reason;
  // Each line is taken by value because its end is trimmed below. For example, "no file\r\n" and
  // "bad size\n" come out as "no file; bad size".
  for (std::string line : gLogged) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // Testing `reason` rather than a position keeps the separator from leading the text.
    if (!reason.empty()) reason += "; ";
    reason += line;
  }
  // Without this the next call would return the same lines again, and a full list would take no
  // new ones.
  gLogged.clear();
  return reason;
}

}  // namespace sqtool
