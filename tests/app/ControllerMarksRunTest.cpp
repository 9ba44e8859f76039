// The controller's marks over the paused demo level, held against golden
// pictures: the end of a walk under the pointer, the selection frame being
// dragged over the squad, and a grenade's arc ribbon with the red spot
// where it lands. The pointer is put where a projected point lies.
#include <string>

#include "DemoShotRun.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "app/TimeManager.h"
#include "core/TextReader.h"
#include "effects/EffectManager.h"
#include "game/GameModes.h"
#include "items/Item.h"
#include "platform/window/Window.h"
#include "tactical/controller/Controller.h"

namespace {

namespace win = plat::window;

class ControllerMarksRun : public apptest::DemoShotRun {
 protected:
  // Frames of a fixed real step: the marks spin and the arc's arrows crawl
  // by the real clock.
  void Steps(GameApplication* app, int frames) {
    for (int pass = 0; frames > 0 && pass < 1000 && app->m_Running; ++pass) {
      if (gTimeManager) gTimeManager->ForceNextStep(1.0f / 30.0f);
      if (app->RunPass()) --frames;
    }
    GrabFrame();
  }
  // The pointer over a world point, read by the controller's frame.
  bool PointAt(GameApplication* app, const Vec3& p) {
    Controller* c = TheController();
    float x = 0, y = 0;
    if (!c || !c->ProjectToScreen(p, &x, &y)) return false;
    win::SetCursorPos(int(x), int(y));
    Steps(app, 2);
    return true;
  }
};

TEST_F(ControllerMarksRun, WalkEndFrameAndGrenadeArc) {
  GameApplication* app = StartInDemo(12, GameKind::Skirmish);
  ASSERT_NE(app, nullptr);
  ZMonster* quist = FindMonsterByName("Quist");
  ASSERT_NE(quist, nullptr);
  SelectOnly(quist);
  const Vec3 h = quist->m_Position;
  // Close behind Quist, looking down past her.
  sqtest::Say(
      ("dev_camera " + std::to_string(h.x) + " " + std::to_string(h.y + 6) + " " + std::to_string(h.z - 4) + " 0 -55")
          .c_str());
  // A grenade in her hands.
  const std::string spec = "\"Defensive Hand Grenade M61\"";
  TextReader r(spec.data(), spec.size(), false);
  Item* grenade = LoadItemSpec(r);
  ASSERT_NE(grenade, nullptr);
  Item* rifle = quist->BodyInfo.GetItemInHands();
  if (rifle) quist->BodyInfo.RemoveItem(rifle);
  ASSERT_TRUE(quist->BodyInfo.TakeInHands(grenade, true, 0, false));
  if (rifle) quist->BodyInfo.TakeInHands(rifle, false, 0, false);
  quist->BodyInfo.RefreshHandsModel();
  ASSERT_TRUE(CloseConsole(app));
  app->m_Pauser.SetPause(true);
  Controller* c = TheController();
  ASSERT_NE(c, nullptr);
  // The ring under her turned while the console slid by the real clock: a new one.
  if (EffItem* ring = c->UnderSelectedMarker()) ring->Remove();
  c->SetMode(kModeMove, nullptr, false);
  ASSERT_TRUE(PointAt(app, h + Vec3(-1.5f, 0, 2.5f)));
  ASSERT_EQ(c->Mode(), kModeMove);
  EffItem* end = c->ModeMarker(Controller::mkMain);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->List(), 0) << "the walk's end does not show";
  EXPECT_EQ(CompareShot("controller_walk_end"), "");

  // A press and a drag of more than 8 pixels: the frame.
  c->OnLeftButton(true);
  float x = 0, y = 0;
  ASSERT_TRUE(c->ProjectToScreen(h + Vec3(1.5f, 0, 0.5f), &x, &y));
  win::SetCursorPos(int(x), int(y));
  Steps(app, 2);
  ASSERT_EQ(c->Mode(), kModeFrame);
  EXPECT_EQ(CompareShot("controller_frame"), "");
  c->SetMode(kModeMove, nullptr, false);
  c->OnLeftButton(false);

  // The grenade's throw: the arc crawls toward the red spot.
  c->PushMode();
  c->SetMode(kModeThrow, nullptr, false);
  ASSERT_TRUE(PointAt(app, h + Vec3(-1.5f, 0, 3.5f)));
  ASSERT_EQ(c->Mode(), kModeThrow);
  EXPECT_GT(c->ThrowArc().size(), 2u);
  EXPECT_EQ(CompareShot("controller_throw_arc"), "");
  ShutDownGame(app);
}

}  // namespace
