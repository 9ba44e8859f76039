// The demo's quest program in the running game: started as ./run starts it,
// the demo level entered, Demo\Quest run from the console, then the clock
// ticking the program's timers once the game is a campaign.
#include <string>
#include <vector>

#include "DemoGameRun.h"
#include "app/ConsoleLines.h"
#include "app/Entry.h"
#include "app/TimeManager.h"
#include "console/Console.h"
#include "game/GameModes.h"
#include "quest/script/Interpreter.h"

namespace {

// The demo program's own variables (data/quests/QAll_Demo.qsa).
constexpr int kStage = 30, kRulePasses = 31, kGateOpenings = 32;

class QuestRun : public apptest::DemoGameRun {
 protected:
  QuestRun() : DemoGameRun(320, 240, hooks_) {}
  void TearDown() override {
    GameQuestScript().FreeQuestProgram();
    DemoGameRun::TearDown();
  }
  ShellHooks hooks_;
};

std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

TEST_F(QuestRun, DemoQuestRunsInTheGameAndTheClockTicksItsTimers) {
  GameApplication* app = StartBareGame();
  ASSERT_NE(app, nullptr);
  sqtest::KeepGlDriverLoaded();
  RunFrames(app, 2);
  ASSERT_NE(gConsole, nullptr);
  ASSERT_TRUE(sqtest::Has(sqtest::Say("dev_level DEMO"), "entered"));

  const std::vector<std::string> out = sqtest::Say("dev_exec Demo\\Quest");
  EXPECT_TRUE(sqtest::Has(out, "Quests\\QST\\QAll_Demo loaded")) << Joined(out);
  EXPECT_TRUE(sqtest::Has(out, "int 30: 3 -> 4")) << Joined(out);
  EXPECT_TRUE(sqtest::Has(out, "event task 1 repeating")) << Joined(out);
  QuestInterpreter& q = GameQuestScript();
  EXPECT_EQ(q.IntVariable(kStage), 4);
  EXPECT_EQ(q.IntVariable(kRulePasses), 1);
  EXPECT_EQ(q.IntVariable(kGateOpenings), 1);
  // The watch's report is a line of the message log, shown in the console.
  EXPECT_TRUE(sqtest::Has(out, "The watch reports: the gate was opened.")) << Joined(out);

  // Half a minute of game time on the clock of a campaign game runs the timer
  // the gate's event set (one game second a frame at most).
  sqtest::Say("dev_quest restart");
  sqtest::Say("dev_quest event \"Demo gate opened\"");
  ASSERT_EQ(q.IntVariable(kStage), 2);
  SetGameType(GameKind::Campaign);
  app->m_Pauser.SetPause(false);
  app->m_Pauser.SetHardPause(false);
  gTimeManager->SetVelocity(20);
  for (int frame = 0; frame < 200 && q.IntVariable(kStage) == 2; ++frame) {
    gTimeManager->ForceNextStep(TimeManager::kMaxRealStep);
    RunFrames(app, 1);
  }
  EXPECT_EQ(q.IntVariable(kStage), 3);
  ShutDownGame(app);
}

}  // namespace
