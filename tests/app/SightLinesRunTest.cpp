// The developer's sight lines over the demo level: the demo's squad and
// raiders placed, the game paused so that nothing moves, dev_sight on, drawn
// at noon and at night from a fixed camera and held against golden pictures.
#include "DemoShotRun.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "Monster/senses/SpotState.h"
#include "game/GameModes.h"

namespace {

using SightLinesRun = apptest::DemoShotRun;

TEST_F(SightLinesRun, LinesBetweenTheSquadAndTheRaidersAtNoonAndAtNight) {
  // A skirmish: the raiders' group stands on its line, and no quest program runs.
  GameApplication* app = StartInDemo(12, GameKind::Skirmish);
  ASSERT_NE(app, nullptr);
  EXPECT_TRUE(sqtest::Has(sqtest::Say("dev_group Groups\\Raiders.ini line hostile"), "6 actors"));
  app->m_Pauser.SetPause(true);
  sqtest::Say("dev_camera -44 7 -46 44 -8");
  EXPECT_TRUE(sqtest::Has(sqtest::Say("dev_sight 1"), "sight lines on"));
  ASSERT_TRUE(CloseConsole(app));

  RunFrames(app, 2);
  EXPECT_EQ(CompareShot("sight_lines_1200"), "");
  // At night every observer starts again: the light at each actor is sampled
  // anew and the seconds to notice run longer (the pause holds them).
  sqtest::Say("dev_time 23 0");
  senses::ForEachActor([](ZMonster* a) {
    a->m_Perception.SpotState.ClearSpottedBy();
    a->m_Perception.SpotState.lightStale = 1;
  });
  RunFrames(app, 2);
  EXPECT_EQ(CompareShot("sight_lines_2300"), "");
  ShutDownGame(app);
}

}  // namespace
