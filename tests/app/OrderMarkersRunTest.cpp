// The order markers over the demo level: the squad placed and paused, one
// soldier sent on a walk (footprints and the end mark), one turned (the
// arrow), one told to stand up (the "Stand" sign) and one stunned (the
// "Shock" sign), drawn from a fixed camera and held against a golden picture.
#include "DemoShotRun.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/OrderMarkers.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "app/TimeManager.h"
#include "game/GameModes.h"
#include "render/Texture.h"

namespace {

// A clock that moves on a sixtieth of a second each time the frame reads
// it: the soldiers' animations reach the same frame on any machine.
double g_orderMarkersClock = 0;
double SteppingClock() { return g_orderMarkersClock += 1.0 / 60; }

class OrderMarkersRun : public apptest::DemoShotRun {
 protected:
  void SetUp() override {
    g_orderMarkersClock = 0;
    TimeManager::SetClock(&SteppingClock);
    DemoShotRun::SetUp();
  }
  void TearDown() override {
    ShowActionSigns(false);
    DemoShotRun::TearDown();
    TimeManager::SetClock(nullptr);
  }

  // The demo's squad given its orders (a walk, a turn, a stand-up, a stun)
  // and drawn twice from a fixed camera; the game is left running.
  GameApplication* OrderTheSquad() {
    // A skirmish: the campaign's quest program would place the gate's
    // sergeant, seen sooner or later depending on the machine's speed.
    GameApplication* app = StartInDemo(12, GameKind::Skirmish);
    if (!app) return nullptr;
    app->m_Pauser.SetPause(true);
    ZMonster* lorne = FindMonsterByName("Lorne");
    ZMonster* hale = FindMonsterByName("Hale");
    ZMonster* venn = FindMonsterByName("Venn");
    EXPECT_TRUE(lorne && hale && venn);
    if (!lorne || !hale || !venn) return app;
    lorne->ForcePose(0, 0);
    EXPECT_TRUE(sqtest::Has(sqtest::Say("dev_signs on"), "action signs on"));
    const Vec3 h = hale->m_Position;
    EXPECT_TRUE(sqtest::Has(sqtest::Say(("dev_move Hale " + std::to_string(h.x - 6) + " " + std::to_string(h.y) + " " +
                                         std::to_string(h.z - 5))
                                            .c_str()),
                            "Hale goes"));
    const Vec3 v = venn->m_Position;
    sqtest::Say(("dev_turn Venn " + std::to_string(v.x - 5) + " " + std::to_string(v.y) + " " + std::to_string(v.z - 3))
                    .c_str());
    sqtest::Say("dev_pose Lorne stand");
    sqtest::Say("dev_stun Quist 5");
    sqtest::Say("dev_camera 0 13 -9 0 -50");
    EXPECT_GE(CountActions(hale->m_Queue.Actions), 1);
    EXPECT_GE(CountActions(venn->m_Queue.Actions), 1);
    EXPECT_TRUE(CloseConsole(app));
    RunFrames(app, 2);
    return app;
  }
};

TEST_F(OrderMarkersRun, FootprintsEndMarkTurnArrowAndSigns) {
  GameApplication* app = OrderTheSquad();
  ASSERT_NE(app, nullptr);
  ASSERT_TRUE(FindMonsterByName("Lorne") && FindMonsterByName("Hale") && FindMonsterByName("Venn"));
  EXPECT_EQ(CompareShot("order_markers"), "");
  ShutDownGame(app);
}

// A second game in the same program, after the first game's pictures went
// with their cache (as a test that made the cache frees it): the markers are
// the new cache's pictures, and they draw as in the first game.
TEST_F(OrderMarkersRun, ASecondGameDrawsItsOwnMarkerPictures) {
  GameApplication* first = OrderTheSquad();
  ASSERT_NE(first, nullptr);
  ShutDownGame(first);
  TextureCache::Free();
  GameApplication* second = OrderTheSquad();
  ASSERT_NE(second, nullptr);
  for (int picture = 0; picture < kMarkerPictureCount; ++picture) {
    Texture* t = MarkerTexture(picture);
    ASSERT_NE(t, nullptr) << picture;
    EXPECT_EQ(TextureCache::Find(t->Key()), t) << "marker picture " << picture << " is not the new cache's";
  }
  EXPECT_EQ(CompareShot("order_markers"), "");
  ShutDownGame(second);
}

}  // namespace
