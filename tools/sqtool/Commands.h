// sqtool commands. Each takes the words after its own name and returns the
// process exit code; usage and errors go to `err`.
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

namespace sqtool {

using Args = std::vector<std::string>;

// Takes both streams as parameters instead of writing to the standard ones, so a caller such as a
// test can collect the output and the errors separately. The return value has the same meaning as
// a command's. Only iosfwd is included here, so a caller that passes or writes to a stream needs
// the full stream header itself.
int RunTool(const Args& args, std::ostream& out, std::ostream& err);

// The tool keeps no log: while a command runs, the lines the game's code logs
// are kept, and this gives (and forgets) them as one reason, "; " between
// lines ("" when none was logged).
std::string LoggedReason();

// The commands from here on share one signature, so they can sit in one table of function
// pointers; a change to the parameters has to be made to all of them together. The exit codes to
// follow are those of LevelMap and PrepareScreenCommand: 0 for success, 2 for words that make no
// sense (bad usage, a level that cannot be loaded, a screen size out of range), 1 when the words
// were fine but the work failed, such as a picture that cannot be written or a game folder that
// cannot be entered.
int CmdMsg(const Args& args, std::ostream& out, std::ostream& err);        // msg decode
int CmdNetProbe(const Args& args, std::ostream& out, std::ostream& err);   // netprobe
int CmdScenario(const Args& args, std::ostream& out, std::ostream& err);   // scenario
int CmdScenarios(const Args& args, std::ostream& out, std::ostream& err);  // scenarios
int CmdRec(const Args& args, std::ostream& out, std::ostream& err);        // rec info
int CmdScramble(const Args& args, std::ostream& out, std::ostream& err);   // scramble / unscramble
int CmdTokens(const Args& args, std::ostream& out, std::ostream& err);
int CmdGraph(const Args& args, std::ostream& out, std::ostream& err);
int CmdPack(const Args& args, std::ostream& out, std::ostream& err);
int CmdDemo(const Args& args, std::ostream& out, std::ostream& err);
int CmdFonts(const Args& args, std::ostream& out, std::ostream& err);
int CmdGauss(const Args& args, std::ostream& out, std::ostream& err);
int CmdHandToHand(const Args& args, std::ostream& out, std::ostream& err);
int CmdHit(const Args& args, std::ostream& out, std::ostream& err);
int CmdShot(const Args& args, std::ostream& out, std::ostream& err);
int CmdUiShot(const Args& args, std::ostream& out, std::ostream& err);
int CmdKeyPlaces(const Args& args, std::ostream& out, std::ostream& err);
int CmdStrat(const Args& args, std::ostream& out, std::ostream& err);
int CmdSave(const Args& args, std::ostream& out, std::ostream& err);
int CmdTalkShot(const Args& args, std::ostream& out, std::ostream& err);
int CmdHudShot(const Args& args, std::ostream& out, std::ostream& err);
int CmdInfoShot(const Args& args, std::ostream& out, std::ostream& err);
int CmdTradeShot(const Args& args, std::ostream& out, std::ostream& err);
int CmdModelerShot(const Args& args, std::ostream& out, std::ostream& err);
int CmdStratShot(const Args& args, std::ostream& out, std::ostream& err);
int CmdMenuShot(const Args& args, std::ostream& out, std::ostream& err);
int CmdHof(const Args& args, std::ostream& out, std::ostream& err);
int CmdCredits(const Args& args, std::ostream& out, std::ostream& err);
int CmdOutro(const Args& args, std::ostream& out, std::ostream& err);
int CmdQuestionnaire(const Args& args, std::ostream& out, std::ostream& err);
int CmdAutoCamera(const Args& args, std::ostream& out, std::ostream& err);
// LevelMap, LevelLightmap and LevelShot in LevelLoad.h have this same signature, so the words can
// be handed on as they are. LevelMap counts on that: it reads LEVEL from args[2] and the output
// from args[3], which means the two words "level map" must still stand in front at args[0] and
// args[1].
int CmdLevel(const Args& args, std::ostream& out, std::ostream& err);
int CmdRaycast(const Args& args, std::ostream& out, std::ostream& err);
int CmdSweep(const Args& args, std::ostream& out, std::ostream& err);
// The door list of ListLevelThings names "path --open N" as a user of its numbers, so N has to
// stay the index of the door in that list.
int CmdPath(const Args& args, std::ostream& out, std::ostream& err);
int CmdX(const Args& args, std::ostream& out, std::ostream& err);
int CmdSky(const Args& args, std::ostream& out, std::ostream& err);
int CmdModel(const Args& args, std::ostream& out, std::ostream& err);
// "actorpath --lock N" is named by the same door list, so its N follows the same numbering.
int CmdActorPath(const Args& args, std::ostream& out, std::ostream& err);
int CmdWalk(const Args& args, std::ostream& out, std::ostream& err);
int CmdActions(const Args& args, std::ostream& out, std::ostream& err);
int CmdSight(const Args& args, std::ostream& out, std::ostream& err);
int CmdSpotTime(const Args& args, std::ostream& out, std::ostream& err);
int CmdActor(const Args& args, std::ostream& out, std::ostream& err);
int CmdNickname(const Args& args, std::ostream& out, std::ostream& err);
int CmdKeys(const Args& args, std::ostream& out, std::ostream& err);
int CmdPick(const Args& args, std::ostream& out, std::ostream& err);
int CmdGauss(const Args& args, std::ostream& out, std::ostream& err);
int CmdModelShot(const Args& args, std::ostream& out, std::ostream& err);
// The flight itself is FlyItem's, shared with "trajectory --fly", so a change there shows in both.
// With ItemFlight's defaults a flight runs for 3 s, which at one line every 0.05 s makes about 60
// lines.
int CmdThrow(const Args& args, std::ostream& out, std::ostream& err);
// Its --fly form goes through FlyItem too, so the item definitions must be loaded before that
// call.
int CmdTrajectory(const Args& args, std::ostream& out, std::ostream& err);
int CmdCrash(const Args& args, std::ostream& out, std::ostream& err);
int CmdSeeds(const Args& args, std::ostream& out, std::ostream& err);
int CmdItems(const Args& args, std::ostream& out, std::ostream& err);
int CmdPockets(const Args& args, std::ostream& out, std::ostream& err);
int CmdEconomy(const Args& args, std::ostream& out, std::ostream& err);
int CmdMarket(const Args& args, std::ostream& out, std::ostream& err);
int CmdBulletMaps(const Args& args, std::ostream& out, std::ostream& err);
int CmdInventory(const Args& args, std::ostream& out, std::ostream& err);
int CmdPicture(const Args& args, std::ostream& out, std::ostream& err);
int CmdInvShot(const Args& args, std::ostream& out, std::ostream& err);
int CmdItem(const Args& args, std::ostream& out, std::ostream& err);
int CmdCombine(const Args& args, std::ostream& out, std::ostream& err);
int CmdItemSheet(const Args& args, std::ostream& out, std::ostream& err);
int CmdQuest(const Args& args, std::ostream& out, std::ostream& err);
int CmdEffects(const Args& args, std::ostream& out, std::ostream& err);
int CmdRicochet(const Args& args, std::ostream& out, std::ostream& err);
int CmdSound(const Args& args, std::ostream& out, std::ostream& err);
int CmdMusic(const Args& args, std::ostream& out, std::ostream& err);
int CmdPhrases(const Args& args, std::ostream& out, std::ostream& err);
int CmdVideo(const Args& args, std::ostream& out, std::ostream& err);
int CmdBlast(const Args& args, std::ostream& out, std::ostream& err);
int CmdSmoke(const Args& args, std::ostream& out, std::ostream& err);
int CmdNotice(const Args& args, std::ostream& out, std::ostream& err);
int CmdAi(const Args& args, std::ostream& out, std::ostream& err);
int CmdNoise(const Args& args, std::ostream& out, std::ostream& err);
int CmdAtlas(const Args& args, std::ostream& out, std::ostream& err);
int CmdLevelCheck(const Args& args, std::ostream& out, std::ostream& err);

}  // namespace sqtool
