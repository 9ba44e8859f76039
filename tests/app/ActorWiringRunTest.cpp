// The actors in the running game on the demo level, headless: the squad
// stands around the point under the cursor, a dropped item lands there, the
// camera's position reaches the actors, and the senses read the frame's game
// step and the pause record of the shell.
#include <cmath>
#include <string>
#include <vector>

#include "DemoGameRun.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "Monster/senses/SenseHooks.h"
#include "app/CompositionRoot.h"
#include "app/ConsoleLines.h"
#include "app/Entry.h"
#include "app/TimeManager.h"
#include "console/Console.h"
#include "core/HookTable.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "platform/window/Window.h"
#include "render/RenderContext.h"

namespace {

constexpr int kWiringWidth = 320, kWiringHeight = 240;

class ActorWiringRun : public apptest::DemoGameRun {
 protected:
  ActorWiringRun() : DemoGameRun(kWiringWidth, kWiringHeight, hooks_) {}
  // The game looks at the level through its tactical camera.
  ShellHooks hooks_;
};

TEST_F(ActorWiringRun, CursorCameraAndTheSensesOnTheDemoLevel) {
  GameApplication* app = StartBareGame();
  ASSERT_NE(app, nullptr);
  sqtest::KeepGlDriverLoaded();
  RunFrames(app, 2);
  ASSERT_NE(gConsole, nullptr);
  sqtest::Say("dev_level DEMO");
  // Looking down on the yard, the cursor in the middle of the picture.
  sqtest::Say("dev_camera 0 12 -30 0 -45");
  plat::window::SetCursorPos(kWiringWidth / 2, kWiringHeight / 2);
  RunFrames(app, 2);

  // The camera's position is the actors' camera position.
  ActorHooks& h = ActorNeighbours();
  Vec3 camera;
  ASSERT_TRUE(h.CameraPosition(&camera));
  EXPECT_LT(Vec3Distance(camera, {0, 12, -30}), 0.01f);
  // The point under the cursor lies on the ground in front of the camera.
  Vec3 picked;
  ASSERT_TRUE(h.PickWorldPoint(&picked));
  EXPECT_NEAR(picked.x, 0, 0.5f);
  EXPECT_GT(picked.z, -25);
  EXPECT_LT(picked.y, 0.5f);

  // A bare dev_drop drops there; the squad stands around it.
  const std::vector<std::string> drop = sqtest::Say("dev_drop Bandage");
  EXPECT_FALSE(sqtest::Has(drop, "nothing is under the cursor"));
  EXPECT_TRUE(sqtest::Has(drop, "1 x Bandage dropped")) << (drop.empty() ? "" : drop.back());
  SeedRandom(7);
  const std::vector<std::string> squad = sqtest::Say("dev_squad");
  ASSERT_TRUE(sqtest::Has(squad, "6 of the squad placed")) << (squad.empty() ? "" : squad.back());
  ZMonster* hale = FindMonsterByName("Hale");
  ASSERT_NE(hale, nullptr);
  EXPECT_LT(std::hypot(hale->m_Position.x - picked.x, hale->m_Position.z - picked.z), 9.5f);

  // Raiders out of sight: their records in Hale's list run down with the
  // frames' game steps.
  ASSERT_TRUE(sqtest::Has(sqtest::Say("dev_group Groups\\Raiders.ini line hostile"), "6 actors"));
  gConsole->Close();
  ZMonster* hidden = nullptr;
  senses::ForEachActor([&](ZMonster* a) {
    if (!hidden && a->SideIndex != hale->SideIndex && !hale->m_Perception.CanSee(a, true)) hidden = a;
  });
  ASSERT_NE(hidden, nullptr);
  hale->m_Perception.UpdateSeenEnemies();  // the first fill
  hale->m_Perception.m_SeenEnemies.Add(hidden, 0.5f);
  float timer = 0.5f, stepped = 0;
  for (int i = 0; i < 5; ++i) {
    RunFrames(app, 1);
    const float step = gTimeManager->m_GameStep;
    stepped += step;
    hale->m_Perception.UpdateSeenEnemies();
    const int at = hale->m_Perception.m_SeenEnemies.Find(hidden);
    if (timer - step < -1.0f) {
      EXPECT_EQ(at, -1);
      break;
    }
    ASSERT_GE(at, 0);
    timer -= step;
    EXPECT_FLOAT_EQ(hale->m_Perception.m_SeenEnemies.items[at].timer, timer);
  }
  EXPECT_GT(stepped, 0);

  // The senses' pause requests reach the shell's pause record, and read it.
  SenseHooks& senses = SenseNeighbours();
  EXPECT_EQ(senses.PauseFlags() & 1, 0);
  senses.RequestPause(true);
  RunFrames(app, 1);
  EXPECT_TRUE(app->m_Pauser.m_Pause);
  EXPECT_EQ(senses.PauseFlags() & 1, 1);
  EXPECT_EQ(senses.FrameGameStep(), 0.0f);
  ShutDownGame(app);
}

// The actors' own tables after a short scenario on the demo level: whatever
// answered its default waits for a subsystem that is not there yet.
TEST_F(ActorWiringRun, NoActorHookOfABuiltSubsystemAnswersItsDefault) {
  ForgetUnconnectedHooks();
  GameApplication* app = StartBareGame();
  ASSERT_NE(app, nullptr);
  sqtest::KeepGlDriverLoaded();
  RunFrames(app, 2);
  ASSERT_NE(gConsole, nullptr);
  sqtest::Say("dev_level DEMO");
  sqtest::Say("dev_camera 0 12 -30 0 -45");
  plat::window::SetCursorPos(kWiringWidth / 2, kWiringHeight / 2);
  RunFrames(app, 2);
  SeedRandom(3);
  ASSERT_TRUE(sqtest::Has(sqtest::Say("dev_exec Demo\\Actors"), "6 of the squad placed"));
  for (const char* line : {"dev_throw Quist Bandage", "dev_drop Bandage", "dev_toss Bandage", "dev_blast",
                           "dev_wound Venn 2 30 5", "dev_actorpath Hale 6 8", "dev_spot Hale", "dev_kill Brandt"})
    sqtest::Say(line);
  gConsole->Close();
  RunFrames(app, 20);
  ShutDownGame(app);

  std::vector<std::string> faults;
  for (const UnconnectedHook& h : UnconnectedHooks()) {
    const bool ours =
        h.table == "ActorHooks" || h.table == "SenseHooks" || h.table == "ObjectServices" || h.table == "ActionHooks";
    if (ours && IsBuiltSubsystem(h.waitsFor)) faults.push_back(h.table + "::" + h.hook);
  }
  EXPECT_TRUE(faults.empty()) << testing::PrintToString(faults);
}

}  // namespace
