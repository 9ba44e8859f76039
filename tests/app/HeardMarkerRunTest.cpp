// A heard marker over an unseen raider: the demo level paused, a raider the
// squad does not see makes a noise, and the amber marker stands over him,
// drawn from a fixed camera behind him and held against a golden picture.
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
  // Paused as they arrive: nobody has looked yet.
  ASSERT_TRUE(sqtest::Has(sqtest::Say("dev_group Groups\\Raiders.ini line hostile"), "6 actors"));
  ZMonster* unseen = nullptr;
  senses::ForEachActor([&](ZMonster* a) {
    if (!unseen && !a->IsDead() && gMultiPlayer->IsHostileToLocal(a->SideIndex) &&
        !a->m_Perception.SeenBySide[senses::LocalSide()])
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
  ASSERT_FALSE(HeardMarkers().empty());
  EXPECT_EQ(CompareShot("heard_marker"), "");
  ShutDownGame(app);
}

}  // namespace
