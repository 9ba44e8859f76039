// A heard marker over an unseen raider: the demo level paused, the squad has
// looked around, a raider it still does not see makes a noise, and the amber
// marker stands over him, drawn from a fixed camera behind him and held
// against a golden picture.
#include <string>

#include "DemoShotRun.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "MultiPlayer/Manager.h"
#include "audio/Noise.h"

namespace {

using HeardMarkerRun = apptest::DemoShotRun;

TEST_F(HeardMarkerRun, AnAmberMarkerOverTheUnseenRaider) {
  GameApplication* app = StartInDemo(12);
  ASSERT_NE(app, nullptr);
  app->m_Pauser.SetPause(true);
  ASSERT_TRUE(sqtest::Has(sqtest::Say("dev_group Groups\\Raiders.ini line hostile"), "6 actors"));
  // The squad looks (the paused level still updates who sees whom).
  ASSERT_TRUE(CloseConsole(app));
  RunFrames(app, 2);
  ZMonster* unseen = nullptr;
  senses::ForEachActor([&](ZMonster* a) {
    if (!unseen && !a->IsDead() && gMultiPlayer->IsHostileToLocal(a->SideIndex) && !senses::IsSeenByLocalSide(*a))
      unseen = a;
  });
  ASSERT_NE(unseen, nullptr) << "every raider is in sight";
  ASSERT_TRUE(sqtest::Has(sqtest::Say((std::string("dev_noise 1000 ") + unseen->Name).c_str()), "heard and marked"));
  const Vec3 p = unseen->m_Position;
  sqtest::Say(("dev_camera " + std::to_string(p.x) + " " + std::to_string(p.y + 3.2f) + " " +
               std::to_string(p.z - 6.0f) + " 0 -18")
                  .c_str());
  ASSERT_TRUE(CloseConsole(app));
  RunFrames(app, 2);
  // The marker stays while nobody of the squad sees him.
  ASSERT_FALSE(unseen->m_Perception.SeenBySide[senses::LocalSide()]);
  ASSERT_EQ(HeardMarkers().size(), 1u);
  EXPECT_EQ(CompareShot("heard_marker"), "");
  ShutDownGame(app);
}

}  // namespace
