// The game's script host: game functions by IDCode and the exchange of the
// game's values with the script variables.
#include <string>
#include <vector>

#include "game/GameModes.h"
#include "quest/GameScriptHost.h"
#include "quest/QuestState.h"
#include "quest/script/Interpreter.h"
#include "questhost/QuestHostFixture.h"
#include "rules/GameComplexity.h"

namespace questhost {
namespace {

// Keeps the HUD lines in the order they arrive, so a test can compare the whole log.
class HudHooks : public FakeQuestHooks {
 public:
  std::vector<std::string> log;
  void HudLogLine(const char* text) override { log.emplace_back(text); }
};

class ScriptHost : public QuestHostTest {
 protected:
  void SetUp() override {
    QuestHostTest::SetUp();
    SetQuestHooks(&hud);
    RegisterQuestIdCodes();
    SetGameScriptHost(&GameScriptHost::Instance());
    // The flags sit behind a global accessor and would carry over from one test to the next, so
    // they go back to their defaults here.
    TheQuestFlags() = QuestFlags{};
  }
  void LoadGame(const std::string& source) {
    Load(source);
    // SetUp has set the host before the load; setting it again keeps it in place whatever Load did
    // to it.
    SetGameScriptHost(&GameScriptHost::Instance());
  }
  HudHooks hud;
};

TEST_F(ScriptHost, AScriptThatSetsTheGameTypeChangesTheGame) {
  SetGameType(GameKind::Campaign);
  // Int 3 carries the game type. It holds Campaign, 1, by the time startup runs, and int 30
  // records that; the 0 assigned last goes back to the game as Tutorial.
  LoadGame("(int GameType 3) (int Seen 30) (startup (Assign Seen GameType) (Assign GameType 0))");
  EXPECT_EQ(GameQuestScript().IntVariable(30), 1);
  EXPECT_EQ(GameType(), GameKind::Tutorial);
  // Only -1..3 are game types.
  LoadGame("(int GameType 3) (startup (Assign GameType 7))");
  EXPECT_EQ(GameType(), GameKind::Tutorial);
  LoadGame("(int GameType 3) (startup (Assign GameType -1))");
  EXPECT_EQ(GameType(), GameKind::None);
}

TEST_F(ScriptHost, VariablesTheProgramLacksAreSkipped) {
  TheQuestFlags().hitRuleFlag = 5;
  TheQuestFlags().WarStarted = 1;
  LoadGame("(int First 0) (int Second 1) (startup (Assign Second First))");
  QuestInterpreter& q = GameQuestScript();
  ASSERT_LT(q.IntCount(), 1144);
  EXPECT_EQ(q.IntVariable(0), 0);
  EXPECT_EQ(q.IntVariable(1), 0);
  // No variable of this program stands for the flag, so nothing is copied back over its 5.
  EXPECT_EQ(TheQuestFlags().hitRuleFlag, 5);
}

TEST_F(ScriptHost, FlagsAndTextsGoBothWays) {
  ComplexityFlags[3] = 1;
  TheQuestFlags().sectorName = "Base";
  // Copy takes Flag3 before Flag3 is cleared: the 1 in int 30 shows the way in, the 0 in
  // ComplexityFlags[3] the way out.
  LoadGame(R"((int WarStarted 7) (int Flag3 18) (int Copy 30) (string Sector 3) (string Host 1)
(startup (Assign Copy Flag3) (Assign WarStarted 1) (Assign Host Sector) (Assign Flag3 0)))");
  EXPECT_EQ(GameQuestScript().IntVariable(30), 1);
  EXPECT_EQ(TheQuestFlags().WarStarted, 1);
  EXPECT_EQ(TheQuestFlags().hostTexts[0], "Base");
  EXPECT_EQ(ComplexityFlags[3], 0);
}

TEST_F(ScriptHost, UnknownIdCodesGiveZeroAndDoNothing) {
  for (int id : {0, 181, 1000, -5}) {
    ScriptValue args[12];
    // Starts as a string, so the checks below fail if UserFunc leaves the result untouched.
    ScriptValue result(std::string_view("x"));
    EXPECT_EQ(GameScriptHost::Instance().UserFunc(id, 0, args, &result), 0);
    EXPECT_FALSE(result.IsString()) << id;
    EXPECT_EQ(result.PeekInt(), 0) << id;
  }
}

TEST_F(ScriptHost, LogLinesReachTheHud) {
  LoadGame(R"((startup (UserFunc 149 "The watch reports")))");
  EXPECT_EQ(hud.log, (std::vector<std::string>{"The watch reports"}));
}

TEST_F(ScriptHost, ATalkWithoutTheDialogueScreenAnswersNothing) {
  EXPECT_EQ(GameScriptHost::Instance().Talk(GameQuestScript(), true), 0);
}

}  // namespace
}  // namespace questhost
