// A second game in one process meets what a fresh start meets: the suite's
// fixture plays a first "./run --level DEMO" a little (a cheat, console
// lines waiting for later, a walk that ends on the left foot, the grace
// kills), ends it as closing the window does, and starts the second one, on
// which the lines look. The lines run in order on that second game.
#include <string>
#include <vector>

#include "E2eGame.h"
#include "Monster/actions/Shots.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "app/LaterCommands.h"
#include "audio/ActorSounds.h"
#include "rules/Cheats.h"
#include "tactical/hud/NameLabels.h"

namespace {

using namespace e2e;

// What the first game left behind, as it stood when it ended.
struct FirstGame {
  bool cheated = false;
  std::size_t waiting = 0;
  bool rightFootNext = false;
  int grace = 0;
  int actors = 0;
  bool fired = false;
};
FirstGame gFirstGame;

class SecondGameLines : public GameTest, public ::testing::WithParamInterface<Line> {
 protected:
  static void SetUpTestSuite() {
    gFirstGame = FirstGame{};
    StartGame({"--level", "DEMO"});
    if (Game* g = game()) {
      // Hale's walk is the only one: the raiders' patrol rests.
      RestComputerSides(*g);
      g->Say("dev_grace 3");
      // Rounds fly between the squad and two raiders: the console keeps the last.
      g->Exec("Demo\\Firefight");
      g->Seconds(2);
      if (ZMonster* hale = Actor("Hale")) {
        g->Say("dev_move Hale " + PointWords(hale->m_Position + Vec3(3, 0, 0)) + " walk");
        for (int i = 0; i < 240 && !NextFootstepIsRight(); ++i) {
          Unpause(*g);
          g->Frames(1);
        }
      }
      // Lines due in the second game's first seconds, were they kept.
      g->Say("dev_after 1 dev_drop Bandage 2 at 3 0.15 -12");
      g->Say("dev_after 2 dev_grace 7");
      g->Say("dev_ai 0");
      gFirstGame = {Cheats().used, GameLaterCommands().Waiting(), NextFootstepIsRight(), GraceKillsLeft,
                    NextGUMID,     LastRound().distance > 0};
    }
    StopGame();
    StartGame({"--level", "DEMO"});
  }
  static void TearDownTestSuite() { StopGame(); }
};

const Line kSecondGameLines[] = {
    // Else the lines below would show nothing.
    {"TheFirstGameLeftItsMarks",
     [](Game&) {
       const FirstGame& f = gFirstGame;
       EXPECT_TRUE(f.cheated);
       EXPECT_GE(f.waiting, 2u);
       EXPECT_TRUE(f.rightFootNext) << "Hale's walk did not end on his left foot";
       EXPECT_EQ(f.grace, 3);
       EXPECT_GT(f.actors, 1);
       EXPECT_TRUE(f.fired) << "no round of the firefight was recorded";
     }},

    {"TheHeroIsGumidZeroAndUncheated",
     [](Game&) {
       EXPECT_FALSE(Cheats().used);
       ZMonster* hero = FindActorByGUMID(0);
       ASSERT_NE(hero, nullptr) << "no actor numbered 0: the numbers run on from the first game";
       EXPECT_STREQ(hero->Name, "Hale");
       EXPECT_STREQ(NameLabels::LabelText(*hero), "Hale");
       EXPECT_EQ(NextGUMID, gFirstGame.actors) << "the same cast, numbered from 0";
     }},

    {"TheFirstStepIsALeftOneAndNoGraceIsLeft",
     [](Game&) {
       EXPECT_FALSE(NextFootstepIsRight());
       EXPECT_EQ(GraceKillsLeft, 0);
     }},

    // Nothing waits, and the first game's lines do not run later either.
    {"NoConsoleLineOfTheFirstGameRuns",
     [](Game& g) {
       EXPECT_EQ(GameLaterCommands().Waiting(), 0u);
       Unpause(g);
       g.Seconds(3);
       EXPECT_TRUE(GroundItemsOf("Bandage").empty()) << "the first game's dev_drop ran";
       EXPECT_EQ(GraceKillsLeft, 0) << "the first game's dev_grace ran";
       EXPECT_FALSE(Cheats().used);
     }},

    // The console's record of the last round named the first game's actors
    // (gone with it: under the sanitizers a look at one stops the program).
    // Last: a console dev command marks the game cheated.
    {"TheLastRoundIsNotTheFirstGames",
     [](Game& g) {
       EXPECT_EQ(LastRound().distance, 0.0f);
       EXPECT_EQ(LastRound().actor, nullptr);
       const std::vector<std::string> out = g.Say("dev_shots");
       EXPECT_TRUE(Has(out, "no round was fired yet")) << Joined(out);
     }},
};

}  // namespace

TEST_P(SecondGameLines, Run) { Run(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Line, SecondGameLines, ::testing::ValuesIn(kSecondGameLines), ::e2e::LineName);
