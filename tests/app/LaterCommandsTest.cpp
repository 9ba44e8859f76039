// Console lines that wait on the game's clock: their order and timing on a
// clock moved by hand, and "dev_after" in the running frame, where a pause
// holds the lines and leaving the level drops them.
#include "AppTestSupport.h"
#include "app/AppConsoleHost.h"
#include "app/ConsoleLines.h"
#include "app/LaterCommands.h"
#include "game/GameModes.h"

namespace {

TEST(LaterCommandsQueue, RunsLinesWhenDueEarliestFirstThenInTheOrderAdded) {
  LaterCommands q;
  std::vector<std::string> ran;
  const LaterCommands::Runner note = [&](const std::string& line) { ran.push_back(line); };
  ASSERT_TRUE(q.Add(2, "b"));
  ASSERT_TRUE(q.Add(1, "a"));
  ASSERT_TRUE(q.Add(2, "c"));
  ASSERT_TRUE(q.Add(0, "now"));
  EXPECT_FALSE(q.Add(-1, "x"));
  EXPECT_FALSE(q.Add(LaterCommands::kMaxDelay + 1, "x"));
  EXPECT_FALSE(q.Add(std::numeric_limits<float>::quiet_NaN(), "x"));
  EXPECT_EQ(q.List().front(), (std::pair<float, std::string>{0.0f, "now"}));
  struct Step {
    float seconds;
    std::vector<std::string> ran;
  } steps[] = {
      {0.0f, {"now"}},                                  // a paused frame still runs what is due already
      {0.5f, {}},      {0.0f, {}},                      // paused: the clock stands
      {0.5f, {"a"}},   {0.9f, {}}, {0.1f, {"b", "c"}},  // both due together run in the order added
      {5.0f, {}},
  };
  for (const Step& s : steps) {
    ran.clear();
    q.Tick(s.seconds, note);
    EXPECT_EQ(ran, s.ran) << "after a step of " << s.seconds;
  }
  EXPECT_EQ(q.Waiting(), 0u);
  // Thirty frames of a thirtieth of a second make a whole second.
  ASSERT_TRUE(q.Add(1, "second"));
  ran.clear();
  for (int i = 0; i < 30; ++i) q.Tick(1.0f / 30, note);
  EXPECT_EQ(ran, std::vector<std::string>{"second"});
}

TEST(LaterCommandsQueue, LinesAddedOrClearedWhileRunningAndAFullQueue) {
  LaterCommands q;
  std::vector<std::string> ran;
  // A line that adds itself again with no delay waits for the next step.
  const LaterCommands::Runner again = [&](const std::string& line) {
    ran.push_back(line);
    q.Add(0, line);
  };
  q.Add(0, "loop");
  q.Tick(0.1f, again);
  EXPECT_EQ(ran.size(), 1u);
  EXPECT_EQ(q.Waiting(), 1u);
  // A line that empties the queue (the level left) ends the step.
  q.Add(0, "later");
  const LaterCommands::Runner leave = [&](const std::string& line) {
    ran.push_back(line);
    q.Clear();
  };
  ran.clear();
  q.Tick(0.1f, leave);
  EXPECT_EQ(ran, std::vector<std::string>{"loop"});
  EXPECT_EQ(q.Waiting(), 0u);
  for (std::size_t i = 0; i < LaterCommands::kMaxWaiting; ++i) ASSERT_TRUE(q.Add(1, "x"));
  EXPECT_FALSE(q.Add(1, "one too many"));
}

std::vector<std::vector<std::string>> g_noted;
void Note(int argc, char** argv) { g_noted.emplace_back(argv + 1, argv + argc); }

class LaterCommandsInTheFrame : public apptest::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    app->CreateLevelLists();
    SetGameType(GameKind::Campaign);
    GameState = FrameMode::Tactical;
    HUDState = ScreenId::MainHud;
    EnsureConsole();
    gConsole->RegisterCommand(Note, "t_note", false);
    g_noted.clear();
  }
  void TearDown() override {
    GameLaterCommands().Clear();
    AppFixture::TearDown();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame(0.05);
  }
};

TEST_F(LaterCommandsInTheFrame, WaitsOnTheGameClockAndIsDroppedWithTheLevel) {
  using sqtest::Has;
  using sqtest::Say;
  EXPECT_TRUE(Has(Say("dev_after 1 t_note x"), "no level is loaded"));
  EnterEmptyLevel();
  for (const char* bad : {"dev_after", "dev_after 1", "dev_after x t_note", "dev_after -1 t_note",
                          "dev_after 3601 t_note", "dev_after inf t_note", "dev_after list x"})
    EXPECT_TRUE(Has(Say(bad), "Usage: dev_after")) << bad;
  EXPECT_EQ(GameLaterCommands().Waiting(), 0u);

  Say("dev_after 1 t_note a \"b c\" \"\"");
  Say("dev_after 0.5 t_note first");
  EXPECT_TRUE(Has(Say("dev_after list"), "in 0.5 s: t_note first"));
  Frames(11);
  ASSERT_EQ(g_noted, (std::vector<std::vector<std::string>>{{"first"}}));
  // Paused, the game's clock stands and the line waits.
  app->m_Pauser.RequestPause(true);
  Frames(20);
  EXPECT_EQ(g_noted.size(), 1u);
  app->m_Pauser.RequestPause(false);
  Frames(11);
  ASSERT_EQ(g_noted.size(), 2u);
  EXPECT_EQ(g_noted[1], (std::vector<std::string>{"a", "b c", ""})) << "the words as typed";

  // Lines that fail say so when their time comes; the game goes on.
  Say("dev_after 0 no_such_command");
  Say("dev_after 0 dev_after nonsense");
  const std::uint64_t before = gConsole->LinesAdded();
  Frames(1);
  EXPECT_GT(gConsole->LinesAdded(), before);
  EXPECT_TRUE(Has(Say("dev_after list"), "0 lines wait"));

  Say("dev_after 2 t_note never");
  EXPECT_TRUE(Has(Say("dev_after clear"), "1 waiting line dropped"));
  Say("dev_after 2 t_note never");
  app->UnloadLevel();
  EXPECT_EQ(GameLaterCommands().Waiting(), 0u);
  EnterEmptyLevel();
  Frames(50);
  EXPECT_EQ(g_noted.size(), 2u);
}

}  // namespace
