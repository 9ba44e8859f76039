// The game started twice in one program, as the test programs do: a start
// over a running game is refused and leaves it running, and the second game
// after the first has ended finds none of the first one's items, actors or
// developer overlays.
#include <string>

#include "AppTestSupport.h"
#include "DemoShotRun.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"

namespace {

using sqtest::Has;
using sqtest::Say;

class RestartRun : public apptest::DemoShotRunOf<> {
 protected:
  // The names the next frame writes over the level.
  apptest::OverlayTexts NamesOfNextFrame(GameApplication* app) {
    apptest::OverlayTexts names;
    names.Arm();
    RunFrames(app, 1);
    return names;
  }
};

TEST_F(RestartRun, ASecondGameStartsCleanAfterTheFirstEnds) {
  GameApplication* first = StartInDemo(12);
  ASSERT_NE(first, nullptr);
  // A dead actor (his body keeps its items) and the boxes with every name.
  EXPECT_TRUE(Has(Say("dev_kill Hale"), "dev_kill: Hale is dead."));
  ASSERT_TRUE(Has(Say("dev_boxes 1"), "pose boxes and names shown"));
  ASSERT_TRUE(CloseConsole(first));
  EXPECT_TRUE(NamesOfNextFrame(first).Has("Lorne")) << "the boxes show names";

  // Started again while it runs: refused, and the first game goes on.
  GameApplication* over = StartUpGame("");
  EXPECT_EQ(over, nullptr);
  if (over) ShutDownGame(over);
  EXPECT_EQ(gApp, first);
  RunFrames(first, 2);
  EXPECT_TRUE(first->m_Running);
  ShutDownGame(first);

  GameApplication* second = StartInDemo(12);
  ASSERT_NE(second, nullptr);
  ZMonster* hale = FindMonsterByName("Hale");
  ASSERT_NE(hale, nullptr);
  EXPECT_FALSE(hale->IsDead()) << "the first game's body is gone";
  ASSERT_TRUE(CloseConsole(second));
  EXPECT_FALSE(NamesOfNextFrame(second).Has("Lorne")) << "the boxes start hidden in a new game";
  ShutDownGame(second);
}

}  // namespace
