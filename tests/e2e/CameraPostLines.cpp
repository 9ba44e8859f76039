// The actors' own posts to the automatic camera in the demo level: a raider
// newly seen by the squad is an EncounteredNewEnemy event of his spotter,
// with its icon beside the spotter's portrait, and the shipped settings
// pause the game on it; so does a raider's grenade by the squad. The
// harness's settings keep those pauses off (its other suites script whole
// scenes); the lines here set them back where they need them.
#include <string>
#include <vector>

#include "E2eGame.h"
#include "Monster/actions/ActionHooks.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "app/GameApplication.h"
#include "core/HookTable.h"
#include "core/Maths.h"
#include "tactical/camera/AutoCamera.h"
#include "tactical/hud/MainHud.h"
#include "ui/LinkButton.h"

namespace {

using namespace e2e;

// The pause on a new enemy and on a grenade, as "autocamera.def" ships them.
void ShippedFlags() {
  AutoCamera& cam = TheAutoCamera();
  ASSERT_TRUE(cam.Load("autocamera.def"));
  ASSERT_NE(cam.Flags(ceNewEnemy) & cfPause, 0) << "the shipped settings no longer pause on a new enemy";
}

struct Sighting {
  ZMonster* spotter = nullptr;
  bool posted = false;
  bool paused = false;
};

// Raider Dunn, long unseen, stands five metres in front of Quist until
// someone of the squad sees him; then he goes back out of sight.
Sighting SightDunn(Game& g) {
  Sighting s;
  ZMonster* quist = Actor("Quist");
  ZMonster* dunn = Actor("Raider Dunn");
  if (!quist || !dunn) return s;
  const int own = senses::LocalSide();
  AutoCamera& cam = TheAutoCamera();
  cam.ClearQueue();
  g.App().m_Pauser.ClearAll();
  SelectOnly(quist);
  g.Frames(1);
  const Vec3 was = dunn->m_Position;
  // Unseen for longer than a returning enemy is: a new one.
  dunn->m_Perception.LastTimeSinceIWasSeen[own] = 30.0f;
  PutActorAt(dunn, quist->m_Position + HeadingDirection(quist->m_Angles.y) * 5.0f);
  for (int i = 0; i < 60 && !dunn->m_Perception.SeenBySide[own]; ++i) g.Frames(1);
  s.spotter = dunn->m_Perception.GetLocalSideSpotter();
  s.posted = s.spotter && cam.HasEvent(ceNewEnemy, s.spotter);
  s.paused = g.App().m_Pauser.m_HardPause;
  g.Frames(1);
  PutActorAt(dunn, was);
  return s;
}

// Restores the harness's settings and an unpaused, empty camera.
void SettleCamera(Game& g) {
  AutoCamera& cam = TheAutoCamera();
  cam.ClearQueue();
  cam.Load("AutoCamera.cfg");
  g.App().m_Pauser.ClearAll();
  g.Frames(2);
}

const Line kCameraPostLines[] = {
    {"ANewlySeenRaiderPausesWithItsIconBesideTheSpotter",
     [](Game& g) {
       ShippedFlags();
       const Sighting s = SightDunn(g);
       ASSERT_NE(s.spotter, nullptr) << "nobody of the squad sees Dunn in front of Quist";
       EXPECT_TRUE(s.posted) << "no EncounteredNewEnemy for " << s.spotter->Name;
       EXPECT_TRUE(s.paused) << "the new enemy did not pause the game";
       EXPECT_TRUE(TheAutoCamera().HasEvent(ceNewEnemy, s.spotter)) << "the event left the queue at once";
       const LinkButton* link = MainHud::Instance() ? MainHud::Instance()->LinkOf(s.spotter) : nullptr;
       ASSERT_NE(link, nullptr) << s.spotter->Name << " has no portrait";
       EXPECT_TRUE(GetPortraitHooks().EventIconAt(s.spotter, link->m_X + link->m_Width + 1, link->m_Y + 1))
           << "no icon beside " << s.spotter->Name << "'s portrait";
       // The actions asked the camera itself, not a default.
       EXPECT_EQ(GetActionHooks().AutoCameraFlags(ceNewEnemy), TheAutoCamera().Flags(ceNewEnemy));
       for (const char* hook : {"AutoCameraFlags", "AutoCameraQueueEvent", "AutoCameraHasEvent"})
         EXPECT_FALSE(AnsweredDefault(hook)) << hook << " answered its default";
       SettleCamera(g);
     }},

    {"WithThePauseOffTheSightingPostsWithoutPausing",
     [](Game& g) {
       ASSERT_EQ(TheAutoCamera().Flags(ceNewEnemy) & cfPause, 0) << "the harness's settings pause on a new enemy";
       const Sighting s = SightDunn(g);
       ASSERT_NE(s.spotter, nullptr);
       EXPECT_TRUE(s.posted);
       EXPECT_FALSE(s.paused);
       SettleCamera(g);
     }},
    // A raider's grenade lands by Quist: the nearest of the squad who hears
    // it gets the Grenade event, looking where it falls, and its pause.
    {"ARaidersGrenadeNearTheSquadPauses",
     [](Game& g) {
       AutoCamera& cam = TheAutoCamera();
       cam.ClearQueue();
       cam.SetFlag(ceGrenade, cfPause);
       g.App().m_Pauser.ClearAll();
       ZMonster* quist = Actor("Quist");
       ZMonster* dunn = Actor("Raider Dunn");
       ASSERT_TRUE(quist && dunn);
       PutActorAt(dunn, quist->m_Position - HeadingDirection(quist->m_Angles.y) * 10.0f);
       std::vector<std::string> out = g.Say("dev_give \"Raider Dunn\" \"Defensive Hand Grenade M61\"");
       ASSERT_TRUE(Has(out, "holds")) << Joined(out);
       const Vec3 target = quist->m_Position + HeadingRight(quist->m_Angles.y) * 3.0f;
       out = g.Say("dev_lob \"Raider Dunn\" " + std::to_string(target.x) + " " + std::to_string(target.y) + " " +
                   std::to_string(target.z));
       ASSERT_TRUE(Has(out, "throws")) << Joined(out);
       const CameraEvent* posted = nullptr;
       for (int i = 0; i < 120 && !posted; ++i) {
         g.Frames(1);
         for (const CameraEvent& e : cam.Queue())
           if (e.m_Event == ceGrenade) posted = &e;
       }
       ASSERT_NE(posted, nullptr) << "no Grenade event for the squad";
       // The camera is sent where the grenade falls, not to the thrower.
       EXPECT_EQ(posted->m_Other, nullptr);
       EXPECT_LT(Vec3Distance(posted->m_Pos, target + Vec3(0, 1.0f, 0)), 1.0f)
           << "the event does not look where the grenade falls";
       EXPECT_GT(Vec3Distance(posted->m_Pos, dunn->m_Position + Vec3(0, 1.0f, 0)), 5.0f)
           << "the event looks at the thrower";
       EXPECT_TRUE(g.App().m_Pauser.m_HardPause) << "the grenade did not pause the game";
       SettleCamera(g);
     }},

};

SQ_E2E_LINES(CameraPostLines, kCameraPostLines, "--level", "DEMO");

}  // namespace
