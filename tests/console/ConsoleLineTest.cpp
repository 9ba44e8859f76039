// Lines run through the console: variables, commands, cheat marks, unknown
// names, argument checks and typed file names.
#include <strings.h>

#include <algorithm>
#include <climits>
#include <thread>

#include "console/ConsoleFixture.h"
#include "game/GameModes.h"
#include "render/Texture.h"
#include "ui/ScreenManager.h"

using contest::ConsoleTest;
using contest::kOrdinaryList;
using contest::kUnknownText;

namespace {

// Runs whole lines through the console and compares what they print, colours included, and what
// they change in the variables, the switches and the recording host. The table lists lines with
// their exact output, and ConsoleLines makes a test of each row through Run, which returns just
// the lines added. The tests after it look at effects the output does not show, at the limits of
// the output list and at log lines. The last two check word splitting and typed names directly and
// need no console.
ConsoleLine Grey(const std::string& t) { return {t, kConsoleGrey}; }
ConsoleLine Red(const std::string& t) { return {t, kConsoleRed}; }
ConsoleLine Text(const std::string& t) { return {t, kConsoleText}; }
// The text an unmatched line gets: entry 937 followed by the ordinary commands.
ConsoleLine Unknown() { return Text(std::string(kUnknownText) + kOrdinaryList); }

// One table row. The output covers everything printed by the row's lines together, echoes
// included, and cheated says whether any of them marked the game.
struct LineCase {
  const char* name;
  std::vector<std::string> lines;
  std::vector<ConsoleLine> output;
  bool cheated;
};

// GoogleTest finds this by its name and argument; without it a failing row would be shown as raw
// bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

// The echo is grey when the line starts with a known name and red otherwise, which does not decide
// whether it runs: " DO_DRAW_FPS 1" is red and still sets the variable. In a query's answer the
// brackets hold the default, so "= 1 [0]" is a changed value. A cheat command marks the game even
// if it prints just its usage or cannot act yet.
const LineCase kLineCases[] = {
    {"VariableQuery", {"DO_DRAW_FPS"}, {Grey(">DO_DRAW_FPS"), Text("DO_DRAW_FPS = 0 [0]")}, false},
    {"VariableSetThenQueryInAnyCase",
     {"DO_DRAW_FPS 1", "do_draw_fps"},
     {Grey(">DO_DRAW_FPS 1"), Grey(">do_draw_fps"), Text("DO_DRAW_FPS = 1 [0]")},
     false},
    {"CheatVariableMarksTheGame", {"ImmortalCheat 1"}, {Grey(">ImmortalCheat 1")}, true},
    {"CheatCommandMarksTheGame", {"!"}, {Grey(">!")}, true},
    {"UnknownNameInRed", {"bogus 1"}, {Red(">bogus 1"), Unknown()}, false},
    {"EmptyLine", {""}, {Red(">"), Unknown()}, false},
    {"BareCheatVariableIsNoQuery", {"NoTex"}, {Grey(">NoTex"), Unknown()}, false},
    {"ThreeWordsAreNoAssignment", {"StdMMFade 0.5 x"}, {Grey(">StdMMFade 0.5 x"), Unknown()}, false},
    {"LeadingBlankStillSetsTheVariable", {" DO_DRAW_FPS 1"}, {Red("> DO_DRAW_FPS 1")}, false},
    {"LeadingBlankRunsNoCommand", {" dev_mode"}, {Red("> dev_mode"), Unknown()}, false},
    {"DollarPrintsTheQueryableVariables",
     {"DO_DRAW_FPS 2", "$"},
     {Grey(">DO_DRAW_FPS 2"), Grey(">$"), Text("DO_DRAW_FPS = 2 (Default: 0)"), Text("CheaterActive = 0")},
     false},
    {"DevModeGreetsOnce",
     {"dev_mode", "DEV_MODE"},
     {Grey(">dev_mode"), Text("Greetings, Master! <bmp\\HUD\\Cheater\\Master.sqb>"), Grey(">DEV_MODE"),
      Text("Already in developer mode!")},
     false},
    {"MultiplayerCommandOutsideMultiplayer", {"Ap 5"}, {Grey(">Ap 5"), Text("Only in a multiplayer game.")}, false},
    // Argument counts: the usage instead of missing words.
    {"SayWithoutText", {"say team"}, {Grey(">say team"), Text("Usage: say [team] <text>")}, false},
    {"CheatMoneyWithoutAmount", {"CheatMoney"}, {Grey(">CheatMoney"), Text(">CHEATMONEY: <NEWVALUE>")}, true},
    {"CheatSkillWithOneWord",
     {"CheatSkill skStrength"},
     {Grey(">CheatSkill skStrength"), Text(">CHEATSKILL: <SKILLNAME> <NEWVALUE>")},
     true},
    {"MercPhraseWithThreeArguments",
     {"DisplayMercPhrase hello 3 255"},
     {Grey(">DisplayMercPhrase hello 3 255"), Text("Usage: DisplayMercPhrase \"Phrase\" DelayTime Color Pause")},
     true},
    {"RecPlayWithoutName", {"rec play"}, {Grey(">rec play"), Text("Usage: rec play <filename>")}, false},
    {"RecUnknownSubcommand",
     {"Rec jump"},
     {Grey(">Rec jump"), Text("Usage: rec <command> ..."), Text("<command> - one of start, stop, play, render, sound")},
     false},
    {"SensitivityWithTwoValues",
     {"Sensitivity 1 2"},
     {Grey(">Sensitivity 1 2"), Text("Usage: SENSITIVITY <float value>")},
     false},
    {"ThrowWithoutEvent", {"throw"}, {Grey(">throw"), Text("Usage: throw \"quest event\"")}, true},
    {"RelationWithOneSide",
     {"glb_relation 1001"},
     {Grey(">glb_relation 1001"), Text("glb_relation: <side> <side>"), Text("1001 - NDF, 1006 - General")},
     true},
    {"UnknownEventKindStillMarks",
     {"throwevent Blast"},
     {Grey(">throwevent Blast"),
      Text("Usage: throwevent <Explosion|WillBeHit|UnderFire|GrenadeDown|GrenadeFly|Sound> [word x y z]")},
     true},
    // Typed file names.
    {"LoadSaveOutOfTheFolder",
     {"LoadSave ..\\Config"},
     {Grey(">LoadSave ..\\Config"), Text("LoadSave: \"..\\Config\" is not a file name (no folders, no \"..\").")},
     false},
    {"DoSaveIntoAFolder",
     {"DoSave a/b"},
     {Grey(">DoSave a/b"), Text("DoSave: \"a/b\" is not a file name (no folders, no \"..\").")},
     false},
    {"RecordingNameJoinedThenRefused",
     {"Rec play .. evil"},
     {Grey(">Rec play .. evil"), Text("Rec: \"..evil\" is not a file name (no folders, no \"..\").")},
     false},
    {"ModelPathOutOfTheFolder",
     {"ca ..\\..\\x"},
     {Grey(">ca ..\\..\\x"), Text("ca: \"..\\..\\x\" is not a path inside the game folder.")},
     true},
    // Without a game the save command saves nothing and says so.
    {"SaveWithoutAGame", {"DoSave quick"}, {Grey(">DoSave quick"), Text("DoSave: the game was not saved.")}, false},
    // Commands whose part of the game is not there yet.
    {"CheatNotBuiltYet",
     {"KillAll"},
     {Grey(">KillAll"), Text("KillAll is not available yet: actors are not built.")},
     true},
};

// Joins the console fixture with a table row as parameter, so every row gets a fresh folder, host
// and console.
class ConsoleLines : public ConsoleTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(ConsoleLines, PrintAndMark) {
  const LineCase& c = GetParam();
  EXPECT_EQ(Run(c.lines), c.output);
  // Looks at whether the game was marked, not how often. The host's counter is filled by Run, so
  // this has to follow it.
  EXPECT_EQ(host_.cheatMarks > 0, c.cheated);
}

// The row's name becomes part of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Table, ConsoleLines, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConsoleTest, VariablesAreSetByTheirType) {
  // Numbers are read as far as they make sense: "abc" gives 0, "-7x" gives -7, "1e3" gives 1000,
  // and a whole number that is too large stops at INT_MAX.
  Run({"StdMMFade 0.5", "TempFloat3 abc", "SectorToLoad Sector_3", "RandomAttackOn 99999999999", "AlwaysIK -7x",
       "ExplForce 1e3", " DO_DRAW_FPS 1"});
  EXPECT_FLOAT_EQ(gConsoleVars.StdMMFade, 0.5f);
  EXPECT_EQ(gConsoleVars.TempFloat3, 0.0f);
  EXPECT_EQ(gConsoleVars.SectorToLoad, "Sector_3");
  EXPECT_EQ(gConsoleVars.RandomAttackOn, INT_MAX);
  EXPECT_EQ(gConsoleVars.AlwaysIK, -7);
  EXPECT_FLOAT_EQ(gConsoleVars.ExplForce, 1000.0f);
  EXPECT_EQ(gConsoleVars.DO_DRAW_FPS, 1);
  EXPECT_TRUE(host_.showFps);
  // Seven lines with six marks: DO_DRAW_FPS is no cheat, and the unreadable "abc" still marks the
  // game.
  EXPECT_EQ(host_.cheatMarks, 6);
}

TEST_F(ConsoleTest, CheaterActiveIsTheOpenFlag) {
  Console& c = Make();
  c.Open(1, true);
  EXPECT_EQ(gConsoleVars.CheaterActive, 1);
  // Writing 0 closes the console at once, without a slide, and does not count as a cheat.
  Run({"CheaterActive 0"});
  EXPECT_FALSE(c.IsOpen());
  EXPECT_EQ(c.Top(), -float(c.BodyHeight()));
  EXPECT_FALSE(ConsoleHandleKey(KeyCode(0x41)));
  EXPECT_EQ(host_.cheatMarks, 0);
}

TEST_F(ConsoleTest, SayAndSpSpeakAndShareInTheMatch) {
  // Say and Sp work in a multiplayer game only; the host starts out in a campaign.
  SetGameType(GameKind::Multiplayer);
  const std::vector<ConsoleLine> said = Run({"say team hold the gate", "Say well met"});
  // The word team picks the receivers and is cut off, but the blank after it stays in the text.
  // Without that word the message goes to everyone.
  EXPECT_EQ(host_.chats, (std::vector<std::pair<std::string, bool>>{{" hold the gate", true}, {"well met", false}}));
  EXPECT_EQ(said.back().text, "well met") << "the text is printed as it is sent";
  host_.players = {{"Ann", 2}};
  host_.ownPause = 30;
  const struct {
    const char* line;
    const char* printed;  // null: nothing printed, the time shared
  } cases[] = {
      {"Sp Ann 10", nullptr},
      {"Sp ann 10", "No player 'ann'."},  // names match exactly
      {"Sp Ann 40", "Only 30 s to share."},
      {"Sp Ann 0", "Only 30 s to share."},
      {"Sp Ann", "Usage: sp player_name time_to_share"},
  };
  for (const auto& c : cases) {
    // A share that succeeds prints nothing, so the echo is the one line added. Asking for 0
    // seconds is answered like asking for too much.
    const std::vector<ConsoleLine> out = Run({c.line});
    if (c.printed)
      EXPECT_EQ(out.back().text, c.printed) << c.line;
    else
      EXPECT_EQ(out.size(), 1u) << c.line;
  }
  // Of the five lines just the first shared time, with side 2, the side listed for Ann.
  EXPECT_EQ(host_.shares, (std::vector<std::pair<int, float>>{{2, 10.0f}}));
  // Half a second is less than one whole second and counts as nothing to share.
  host_.ownPause = 0.5f;
  EXPECT_EQ(Run({"Sp Ann 10"}).back().text, "No pause time to share.");
}

TEST_F(ConsoleTest, CommandsActOnWhatExists) {
  SetGameType(GameKind::Multiplayer);
  host_.networkMode = NetworkRole::Server;
  Run({"Ap 2.5", "Ap -1", "Sensitivity 0.004", "Prob", "FreeCamera", "_visibility name Joe"});
  // "Ap -1" adds nothing; had it been passed on, the sum would be 1.5.
  EXPECT_FLOAT_EQ(host_.pauseAdded, 2.5f);
  EXPECT_FLOAT_EQ(host_.sensitivity, 0.004f);
  // Prob sets the last of the complexity flags, which SetUp had cleared.
  EXPECT_EQ(ComplexityFlags[kComplexityFlagCount - 1], 1);
  EXPECT_TRUE(gConsoleSwitches.FreeCamera);
  EXPECT_EQ(gConsoleSwitches.VisibilityName, "Joe");
  host_.networkMode = NetworkRole::Client;
  // The same command that worked as server is refused as client, with a text from the table.
  EXPECT_EQ(Run({"Ap 1"}).back().text, "Only the server adds pause time.");
  Run({"dev_mode"});
  EXPECT_EQ(host_.sounds, std::vector<std::string>{"Greetings.wav"});
  gConfig.ShowVideo = 0;
  EXPECT_EQ(Run({"showvideo"}).back().text, "MainConfig.ShowVideo = false");
  Run({"_hirechar", "_hirechar Ann Bob"});
  // Both forms open the screen: the bare one through OpenScreen, the one with names through
  // OpenHireScreen, which the host also records as a screen.
  EXPECT_EQ(host_.screens, (std::vector<ScreenId>{ScreenId::Hire, ScreenId::Hire}));
  EXPECT_EQ(host_.hireNames, (std::vector<std::string>{"Ann", "Bob"}));
  // sky: a value names a size; every use resets the device, which builds the sky again.
  EXPECT_EQ(Run({"sky scale"}).back().text, "Usage: sky <scale|bottom_height|size|max_height> <value>");
  Run({"sky size 600", "sky brightness 3"});
  // The host receives brightness although the usage text does not list it. The line without a
  // value printed its usage and reset nothing, hence two resets and not three.
  EXPECT_EQ(host_.skySet, (std::vector<std::string>{"size=600", "brightness=3"}));
  EXPECT_EQ(host_.deviceResets, 2);
}

TEST_F(ConsoleTest, ScreensOpenThroughTheScreenSwitch) {
  // Without a host the command falls back to ScreenManager. That is global state, so the test
  // closes the screens at its end.
  SetConsoleHost(nullptr);
  Run({"_hirechar"});
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::Hire);
  // Without the game's hire screen the names have nowhere to go.
  std::vector<ConsoleLine> out = Run({"_hirechar Ann Bob"});
  EXPECT_EQ(out.back().text, "_hirechar: the hire screen could not take the names.");
  ScreenManager::CloseAll();
}

TEST_F(ConsoleTest, EnlargeFpsPurgesTheTextureCache) {
  // Must run while the cache is closed, so every test that opens it also frees it.
  EXPECT_EQ(Run({"EnlargeFPS"}).back().text, "EnlargeFPS is not available yet: the texture cache is not open.");
  TextureCache::Init();
  EXPECT_EQ(Run({"EnlargeFPS"}).back().text, "Enlarged! <bmp\\HUD\\Cheater\\Smiley.sqb>");
  TextureCache::Free();
}

TEST_F(ConsoleTest, FreeTextureMemorySaysWhenItIsAnEstimate) {
  std::vector<ConsoleLine> out = Run({"getfreetexmem"});
  // Three lines are the echo, the figure and the log line, which arrives through the hook set in
  // SetUp. The figure is 64 times 2^20 bytes divided by 2^20.
  ASSERT_GE(out.size(), 3u);
  EXPECT_EQ(out[1].text, "Free Mem: 64.0 Mb");
  // The log line reaches the console as well.
  EXPECT_NE(out[2].text.find("is an estimate"), std::string::npos);
  // A figure the driver reported is no estimate.
  host_.textureEstimated = false;
  out = Run({"getfreetexmem"});
  // Exactly two lines prove that the note about the estimate is gone.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].text, "Free Mem: 64.0 Mb");
  host_.hasDevice = false;
  EXPECT_EQ(Run({"getfreetexmem"}).back().text, "getfreetexmem: there is no graphics device.");
}

TEST_F(ConsoleTest, DumpWritesTheOutputLines) {
  Run({"DO_DRAW_FPS", "dumpph"});
  // The dump contains its own echo, because a line is echoed before its command runs. Lines end in
  // CR LF.
  EXPECT_EQ(sqtest::ReadFile("dumpph"), ">DO_DRAW_FPS\r\nDO_DRAW_FPS = 0 [0]\r\n>dumpph\r\n");
}

TEST_F(ConsoleTest, CommandsAreKeptInNameOrder) {
  Console& c = Make();
  std::vector<std::string> names = c.CommandNames();
  // A command added to or removed from the console changes this number.
  ASSERT_EQ(names.size(), 49u);
  for (std::size_t i = 1; i < names.size(); ++i)
    EXPECT_LT(strcasecmp(names[i - 1].c_str(), names[i].c_str()), 0) << names[i - 1] << " " << names[i];
  // A later one sorts in among them.
  c.RegisterCommand([](int, char**) {}, "Mid", false);
  names = c.CommandNames();
  auto at = std::find(names.begin(), names.end(), "Mid");
  ASSERT_NE(at, names.end());
  EXPECT_EQ(*(at - 1), "LoadSave");
  EXPECT_EQ(*(at + 1), "money");
}

TEST_F(ConsoleTest, OutputKeepsTheNewestLines) {
  Console& c = Make();
  for (int i = 0; i < 100; ++i) c.Print(std::to_string(i).c_str());
  std::vector<ConsoleLine> lines = c.Lines();
  ASSERT_EQ(lines.size(), std::size_t(kConsoleMaxLines));
  // 100 lines were printed and 80 are kept, so 0 to 19 have dropped out.
  EXPECT_EQ(lines.front().text, "20");
  EXPECT_EQ(lines.back().text, "99");
  // Lines printed once the output is full are still counted as new.
  EXPECT_EQ(c.LinesAdded(), 100u);
  // The list is full and its size stays at 80, so Run has to find the two new lines by the
  // counter.
  std::vector<ConsoleLine> more = Run({"bogus 1"});
  ASSERT_EQ(more.size(), 2u);
  EXPECT_EQ(more.front().text, ">bogus 1");
}

TEST_F(ConsoleTest, LogLinesFromAnyThreadReachTheConsole) {
  Console& c = Make();
  // Level 5 shows in red, level 4 in white, and level 3 does not reach the console.
  LogMessage(5, "bad %d", 1);
  LogMessage(4, "note");
  LogMessage(3, "quiet");
  // Joined at once, so the line is there before the list is read and the order is fixed.
  std::thread([] { LogMessage(4, "from a thread"); }).join();
  std::vector<ConsoleLine> lines = c.Lines();
  // Guards the subtraction below: with fewer than three lines, the unsigned size - 3 would wrap
  // round.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3], (ConsoleLine{"bad 1", kConsoleRed}));
  EXPECT_EQ(lines[lines.size() - 2], (ConsoleLine{"note", kConsoleWhite}));
  EXPECT_EQ(lines[lines.size() - 1], (ConsoleLine{"from a thread", kConsoleWhite}));
}

struct SplitCase {
  const char* line;
  std::vector<std::string> words;
};

TEST(ConsoleWords, SplitAtBlanksAndQuotes) {
  // A quote opens a word only at the word's start, so x"y z" splits at the blank and keeps its
  // quotes. An empty pair of quotes gives an empty word, an unclosed quote runs to the end of the
  // line, and a tab does not separate.
  const SplitCase cases[] = {
      {"say \"two words\"", {"say", "two words"}},
      {"  a   b  ", {"a", "b"}},
      {"a \"\" b", {"a", "", "b"}},
      {"\"open to the end", {"open to the end"}},
      {"x\"y z\"", {"x\"y", "z\""}},
      {"tab\tstays", {"tab\tstays"}},
      {"", {}},
  };
  for (const SplitCase& c : cases) EXPECT_EQ(SplitConsoleLine(c.line), c.words) << c.line;
}

TEST(ConsoleWords, TypedFileNamesAndPaths) {
  // A file name may not contain ".." anywhere, so "a..b" fails as a name but passes as a path,
  // where just a folder part made of dots is refused. Both refuse an empty text, a leading slash
  // of either kind, a colon and a star. Letters above 0x7F are accepted.
  const struct {
    const char* text;
    bool fileName;
    bool gamePath;
  } cases[] = {
      {"Save1", true, true},
      {"my save.sav", true, true},
      {"..", false, false},
      {"a..b", false, true},
      {"..\\Config.sqc", false, false},
      {"sub\\file", false, true},
      {"sub/../../x", false, false},
      {"sub\\...\\x", false, false},
      {"\\abs", false, false},
      {"/abs", false, false},
      {"c:x", false, false},
      {"wild*", false, false},
      {"", false, false},
      {"\xC8\xE3\xF0\xE0", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsSafeConsoleFileName(c.text), c.fileName) << c.text;
    EXPECT_EQ(IsSafeConsoleGamePath(c.text), c.gamePath) << c.text;
  }
}

}  // namespace
