// The controller's further orders as "./run --level DEMO" gives them: the
// preview of a click, Alt + click's side step, the shake of an explosion
// and the game's own pointer, a throw's arc raised with Shift and a launch
// from the hip. Window events only; pixels from the actors projected
// through the game's camera.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <SDL.h>

#include "E2eGame.h"
#include "E2eInput.h"
#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/Trajectory.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "app/AppEffectsHooks.h"
#include "collision/CollisionWorld.h"
#include "core/Maths.h"
#include "core/SafeList.h"
#include "effects/EffectManager.h"
#include "effects/SpriteEffect.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"
#include "platform/window/Window.h"
#include "tactical/camera/TacticalCamera.h"
#include "tactical/controller/Controller.h"
#include "tactical/hud/MainHud.h"

namespace {

using namespace e2e;

void AltKey(bool down) { KeyEvent(SDL_SCANCODE_LALT, SDLK_LALT, down); }
void ShiftKey(bool down) { KeyEvent(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, down); }

constexpr const char* kGrenade = "Defensive Hand Grenade M61";

// The highest point of an arc (far below the level without one).
float Highest(const std::vector<Vec3>& arc) {
  float y = -1e6f;
  for (const Vec3& p : arc) y = std::max(y, p.y);
  return y;
}

const QueuedAction* Find(const ZMonster* a, ActionKind kind) {
  for (const QueuedAction* n = a->m_Queue.Actions; n; n = n->next)
    if (n->WType == kind) return n;
  return nullptr;
}

// Hale alone and idle in the yard, the camera above him.
ZMonster* HaleAlone(Game& g) {
  ZMonster* hale = Actor("Hale");
  if (!hale) return nullptr;
  SelectOnly(hale);
  // Everyone else near him (the squad, the gate's sergeant) steps aside.
  senses::ForEachActor([&](ZMonster* a) {
    if (a != hale && Vec3LengthSq(a->m_Position - hale->m_Position) < 64.0f)
      PutActorAt(a, hale->m_Position + Vec3(5, 0, -5));
  });
  hale->m_Queue.ClearActions(false);
  g.Seconds(1);
  const Vec3 p = hale->m_Position;
  char line[128];
  std::snprintf(line, sizeof line, "dev_camera %.2f %.2f %.2f 0 -50", double(p.x), double(p.y + 9), double(p.z - 8));
  g.Say(line);
  g.Frames(2);
  return hale;
}

// The remote charges lying in the level, not yet gone off.
std::vector<GroundItem*> LaidCharges() {
  std::vector<GroundItem*> out;
  for (SafeListIter it(*LevelLists().mines); it.Next();) {
    GroundItem* g = AsGroundItem(it.As<WorldObject>());
    const Item* item = g && !g->m_Removed ? g->GetItem() : nullptr;
    if (item && item->This && item->This->Name == "Remote Charge") out.push_back(g);
  }
  return out;
}

// A right click at the point, after a hover there.
void RightClickAt(Game& g, const Vec3& p) {
  int x = 0, y = 0;
  ASSERT_TRUE(Pixel(p, &x, &y));
  MoveMouse(x, y);
  g.Frames(2);
  RightClick(x, y);
  g.Frames(3);
}

const Line kControllerOrderLines[] = {
    {"TheCursorOnTheGroundPreviewsAWalkAndLeavesHaleAsHeWas",
     [](Game& g) {
       ZMonster* hale = HaleAlone(g);
       ASSERT_NE(hale, nullptr);
       ASSERT_EQ(hale->m_Queue.Actions, nullptr);
       const Vec3 position = hale->m_Position, angles = hale->m_Angles;
       const int pose = hale->CurrentPose;
       int x = 0, y = 0;
       ASSERT_TRUE(Pixel(position + Vec3(1, 0, 5), &x, &y));
       MoveMouse(x, y);
       g.Frames(3);
       ASSERT_EQ(TheController()->Mode(), kModeMove);
       const OrderPreview& p = TheController()->LastPreview();
       EXPECT_EQ(p.Mode, kModeMove);
       EXPECT_EQ(p.Kind, ActionKind::akStep) << "a walk";
       EXPECT_GT(p.Duration, 0.5f);
       EXPECT_EQ(hale->m_Queue.Actions, nullptr) << "the preview left actions";
       EXPECT_EQ(hale->CurrentPose, pose);
       EXPECT_EQ(hale->m_Position.x, position.x);
       EXPECT_EQ(hale->m_Position.z, position.z);
       EXPECT_EQ(hale->m_Angles.y, angles.y);
     }},

    {"AltClickBesideHaleStepsHimSideways",
     [](Game& g) {
       ZMonster* hale = HaleAlone(g);
       ASSERT_NE(hale, nullptr);
       const Vec3 from = hale->m_Position;
       // Two metres to his left: a quarter turn on from where he looks.
       const float yaw = hale->m_Angles.y + 1.5707964f;
       const Vec3 side = from + Vec3(-std::sin(yaw) * 2, 0, std::cos(yaw) * 2);
       int x = 0, y = 0;
       ASSERT_TRUE(Pixel(side, &x, &y));
       MoveMouse(x, y);
       g.Frames(2);
       AltKey(true);
       g.Frames(1);
       Button(x, y, true);
       g.Frames(1);
       Button(x, y, false);
       g.Frames(1);
       AltKey(false);
       g.Frames(1);
       ASSERT_NE(hale->m_Queue.Actions, nullptr) << "no step was queued";
       EXPECT_EQ(hale->m_Queue.Actions->WType, ActionKind::akStep);
       g.Seconds(4);
       const float moved = std::sqrt(Vec3LengthSq(hale->m_Position - from));
       EXPECT_GT(moved, 0.3f);
       // Sideways: he still looks the way he did.
       EXPECT_LT(std::fabs(hale->m_Angles.y + 1.5707964f - yaw), 0.2f);
     }},

    {"TheLinkModeMarksTheMercUnderThePointerAndAClickLinksHer",
     [](Game& g) {
       ZMonster* hale = HaleAlone(g);
       ZMonster* quist = Actor("Quist");
       ASSERT_NE(hale, nullptr);
       ASSERT_NE(quist, nullptr);
       PutActorAt(quist, hale->m_Position + Vec3(1, 0, 4));
       g.Frames(2);
       Controller* c = TheController();
       c->LockMode(kModeLink);
       int x = 0, y = 0;
       ASSERT_TRUE(Pixel(quist->m_Position + Vec3(0, 0.9f, 0), &x, &y));
       MoveMouse(x, y);
       g.Frames(3);
       ASSERT_EQ(c->Mode(), kModeLink);
       EffItem* mark = c->ModeMarker(Controller::mkMain);
       ASSERT_NE(mark, nullptr) << "no link mark";
       EXPECT_EQ(mark->List(), 0) << "the link mark does not show over her";
       Button(x, y, true);
       g.Frames(1);
       Button(x, y, false);
       g.Frames(2);
       EffItem* linked = c->LinkMarker();
       ASSERT_NE(linked, nullptr) << "the click linked nobody";
       const Vec3 at = static_cast<SpriteEffect*>(linked->data)->position;
       EXPECT_LT(Vec3LengthSq(at - (quist->m_Position + Vec3(0, 2, 0))), 0.01f);
       c->Unlock();
       c->SetMode(kModeMove, nullptr, false);
     }},

    {"TheLaunchModeShowsItsAimAndGroundSpot",
     [](Game& g) {
       ZMonster* hale = HaleAlone(g);
       ASSERT_NE(hale, nullptr);
       Controller* c = TheController();
       c->SetMode(kModeLaunch, nullptr, false);
       int x = 0, y = 0;
       ASSERT_TRUE(Pixel(hale->m_Position + HeadingDirection(hale->m_Angles.y) * 6, &x, &y));
       MoveMouse(x, y);
       g.Frames(3);
       ASSERT_EQ(c->Mode(), kModeLaunch);
       EffItem* spot = c->ModeMarker(Controller::mkSpot);
       ASSERT_NE(spot, nullptr);
       EXPECT_EQ(spot->List(), 0) << "the ground spot does not show";
       // Ahead of him, in the arc: his rifle's aim picture or the empty sign, never the disabled one.
       EffItem* aim = c->ModeMarker(Controller::mkMain);
       EffItem* empty = c->ModeMarker(Controller::mkNoAmmo);
       EffItem* disabled = c->ModeMarker(Controller::mkDisabled);
       ASSERT_NE(disabled, nullptr);
       EXPECT_NE(disabled->List(), 0);
       EXPECT_TRUE((aim && aim->List() == 0) != (empty && empty->List() == 0));
       c->SetMode(kModeMove, nullptr, false);
     }},

    {"AReloadRemakesTheAimMarkerAndAShotKeepsIt",
     [](Game& g) {
       ZMonster* hale = HaleAlone(g);
       ASSERT_NE(hale, nullptr);
       Item* rifle = hale->BodyInfo.GetItemInHands();
       ASSERT_NE(rifle, nullptr) << "Hale holds nothing";
       const int rounds = rifle->GetRounds();
       ASSERT_GT(rounds, 1);
       Controller* c = TheController();
       c->SetMode(kModeAim, nullptr, false);
       int x = 0, y = 0;
       ASSERT_TRUE(Pixel(hale->m_Position + HeadingDirection(hale->m_Angles.y) * 6, &x, &y));
       MoveMouse(x, y);
       g.Frames(3);
       ASSERT_EQ(c->Mode(), kModeAim);
       EffItem* before = c->ModeMarker(Controller::mkMain);
       ASSERT_NE(before, nullptr);
       const int id = before->GEIID;
       // A round spent: the same marker.
       rifle->SetRounds(rounds - 1);
       g.Frames(2);
       ASSERT_NE(c->ModeMarker(Controller::mkMain), nullptr);
       EXPECT_EQ(c->ModeMarker(Controller::mkMain)->GEIID, id);
       // Reloaded: a new one, showing under the pointer.
       rifle->SetRounds(rounds);
       g.Frames(2);
       EffItem* after = c->ModeMarker(Controller::mkMain);
       ASSERT_NE(after, nullptr);
       EXPECT_NE(after->GEIID, id);
       EXPECT_EQ(after->List(), 0);
       c->SetMode(kModeMove, nullptr, false);
     }},

    // Shift with a right click opens the fire-trigger panel at the pointer
    // and enters no aim mode; once more elsewhere it closes the panel.
    {"ShiftAndARightClickOpenAndCloseTheFireTriggerPanel",
     [](Game& g) {
       ZMonster* hale = HaleAlone(g);
       ASSERT_NE(hale, nullptr);
       MainHud* hud = MainHud::Instance();
       ASSERT_NE(hud, nullptr);
       ASSERT_FALSE(hud->IsFireTriggerOpen());
       const auto ground = [&](float x, float z) {
         const Vec3 p = hale->m_Position + Vec3(x, 0, z);
         return Vec3(p.x, GroundBelow(p + Vec3(0, 1, 0)), p.z);
       };
       KeyEvent(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, true);
       g.Frames(1);
       RightClickAt(g, ground(2, 3));
       EXPECT_TRUE(hud->IsFireTriggerOpen()) << "the panel did not open";
       EXPECT_NE(TheController()->Mode(), kModeAim);
       // Farther off: above the panel on the screen.
       RightClickAt(g, ground(-3, 9));
       KeyEvent(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, false);
       g.Frames(1);
       EXPECT_FALSE(hud->IsFireTriggerOpen()) << "the panel did not close";
       EXPECT_EQ(TheController()->Mode(), kModeMove);
       if (hud->IsFireTriggerOpen()) hud->CloseFireTrigger(false);
     }},

    {"AnExplosionShakesTheCameraAndLeavesItAsItWas",
     [](Game& g) {
       ASSERT_TRUE(HasTacticalCamera());
       TacticalCamera& cam = TheTacticalCamera();
       g.Say("dev_camera 0 9 -33 40 -30");  // a turned camera: the shake shows in pitch and roll
       g.Frames(1);
       const CameraAngles before = cam.m_Angles;
       AppEffectsHooks::Instance().ShakeCamera(cam.m_Position + Vec3(0, -9, 12), 100, 3, 900001);
       float largest = 0;
       for (int i = 0; i < 10; ++i) {
         g.Frames(1);
         largest = std::max(largest, std::fabs(cam.m_Angles.pitch - before.pitch) + std::fabs(cam.m_Angles.roll));
       }
       EXPECT_GT(largest, 0.001f) << "no shake";
       g.Seconds(3.5f);
       EXPECT_NEAR(cam.m_Angles.pitch, before.pitch, 1e-4f);
       EXPECT_NEAR(cam.m_Angles.roll, before.roll, 1e-4f);
     }},

    {"ThePoseKeysSitLieRunAndStandHale",
     [](Game& g) {
       ZMonster* hale = HaleAlone(g);
       ASSERT_NE(hale, nullptr);
       ASSERT_EQ(hale->CurrentPose, 2);
       Key(SDL_SCANCODE_C, SDLK_c);  // sit
       g.Seconds(2);
       EXPECT_EQ(hale->CurrentPose, 1);
       Key(SDL_SCANCODE_S, SDLK_s);  // stand
       g.Seconds(2);
       EXPECT_EQ(hale->CurrentPose, 2);
       Key(SDL_SCANCODE_L, SDLK_l);  // lie
       g.Seconds(3);
       EXPECT_EQ(hale->CurrentPose, 0);
       Key(SDL_SCANCODE_R, SDLK_r);  // up and run
       g.Seconds(3);
       EXPECT_EQ(hale->CurrentPose, 2);
       EXPECT_EQ(hale->WalkType(), 1);
       Key(SDL_SCANCODE_S, SDLK_s);  // back to a walk
       g.Seconds(1);
       EXPECT_EQ(hale->WalkType(), 0);
     }},

    {"TheCameraStaysBelowTheLevelsTopPlusTen",
     [](Game& g) {
       ASSERT_TRUE(HasTacticalCamera());
       CollisionWorld* w = CurrentCollisionWorld();
       ASSERT_NE(w, nullptr);
       g.Frames(1);
       TacticalCamera& cam = TheTacticalCamera();
       EXPECT_EQ(cam.m_BoundsMax.y, std::max(w->m_HighestY + 10, 20.0f));
       // Home held raises the camera; the ceiling stops it.
       g.Say("dev_camera 0 18 -33 0 -30");
       SDL_Event e{};
       e.type = SDL_KEYDOWN;
       e.key.windowID = WindowId();
       e.key.state = SDL_PRESSED;
       e.key.keysym.scancode = SDL_SCANCODE_HOME;
       e.key.keysym.sym = SDLK_HOME;
       SDL_PushEvent(&e);
       g.Frames(60);
       e.type = SDL_KEYUP;
       e.key.state = SDL_RELEASED;
       SDL_PushEvent(&e);
       g.Frames(1);
       EXPECT_GT(cam.m_Position.y, 18.5f) << "Home did not raise the camera";
       EXPECT_LE(cam.m_Position.y, cam.m_BoundsMax.y + 0.001f);
       g.Say("dev_camera 0 9 -33 0 -22");
     }},

    // An item pushed out of the hands (a forced placement) is put down
    // beside the actor, not lost.
    {"AnItemPushedOutOfTheHandsIsPutDown",
     [](Game& g) {
       ZMonster* hale = HaleAlone(g);
       ASSERT_NE(hale, nullptr);
       Item* item = hale->BodyInfo.GetItemInHands();
       ASSERT_NE(item, nullptr) << "Hale holds nothing";
       ASSERT_TRUE(hale->BodyInfo.RemoveItem(item));
       ActorNeighbours().DropItemFromCursor(hale, item);
       ASSERT_NE(hale->m_Queue.Actions, nullptr) << "nothing was queued";
       bool putDown = false;
       for (const QueuedAction* n = hale->m_Queue.Actions; n; n = n->next) putDown |= n->WType == ActionKind::akPutDown;
       EXPECT_TRUE(putDown);
       g.Seconds(3);
     }},

    // A charge Hale lays, bound to the detonator he carries; with the
    // detonator in his hands a right click readies it and a click sets the
    // charge off (Hale well away by then).
    {"ARightClickReadiesTheDetonatorAndAClickSetsOffTheLaidCharge",
     [](Game& g) {
       ZMonster* hale = HaleAlone(g);
       ASSERT_NE(hale, nullptr);
       Controller* c = TheController();
       // The cheats refuse what they cannot do.
       EXPECT_TRUE(Has(g.Say("dev_link"), "Usage: dev_link"));
       EXPECT_TRUE(Has(g.Say("dev_link Hale"), "holds no charge")) << "a rifle was bound";
       EXPECT_TRUE(Has(g.Say("dev_hold Hale \"No Such Thing\""), "carries no No Such Thing"));
       std::vector<std::string> out = g.Say("dev_give Hale \"Remote Charge\"");
       ASSERT_TRUE(Has(out, "holds")) << Joined(out);
       out = g.Say("dev_link Hale");
       ASSERT_TRUE(Has(out, "bound to the detonator")) << Joined(out);
       ASSERT_TRUE(LaidCharges().empty());
       // Laid a little ahead on his left, clear of the others.
       Vec3 spot = hale->m_Position + Vec3(-2.5f, 0, 3);
       spot.y = GroundBelow(spot + Vec3(0, 1, 0));
       RightClickAt(g, spot);
       ASSERT_EQ(c->Mode(), kModePlace);
       ClickAt(g, spot);
       // He may have a way round to walk first.
       for (int i = 0; i < 80 && LaidCharges().empty(); ++i) g.Seconds(0.25f);
       ASSERT_EQ(LaidCharges().size(), 1u) << "the charge was not laid";
       const int bound = LaidCharges()[0]->GetItem()->Mine()->ControllerID;
       EXPECT_GE(bound, 0) << "the laid charge lost its detonator";

       PutActorAt(hale, spot + Vec3(0, 0, -15));
       out = g.Say("dev_hold Hale Detonator");
       ASSERT_TRUE(Has(out, "holds Detonator")) << Joined(out);
       g.Frames(2);
       const Vec3 beside = spot + Vec3(1.5f, 0, 0);
       RightClickAt(g, beside);
       ASSERT_EQ(c->Mode(), kModeDetonate) << "the detonator was not readied";
       EXPECT_EQ(LaidCharges().size(), 1u) << "readying it set the charge off";
       ClickAt(g, beside);
       EXPECT_TRUE(LaidCharges().empty()) << "the click set nothing off";
       EXPECT_EQ(c->Mode(), kModeDetonate);
       // Put away, the mode ends by itself.
       out = g.Say("dev_hold Hale Toolkit");
       ASSERT_TRUE(Has(out, "holds")) << Joined(out);
       g.Frames(3);
       EXPECT_EQ(c->Mode(), kModeMove);
       g.Seconds(2);
     }},

    {"TheLevelShowsTheGamesOwnPointer",
     [](Game& g) {
       g.Frames(2);
       int hx = -1, hy = -1;
       EXPECT_NE(TheController()->CursorPicture(&hx, &hy), nullptr);
       EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE) << "the system pointer shows too";
     }},

    // Shift with the pointer pulled up raises the throw's arc; the click
    // throws on that arc, not on the default one.
    {"AShiftRaisedArcIsTheThrowThatIsQueued",
     [](Game& g) {
       ZMonster* hale = HaleAlone(g);
       ASSERT_NE(hale, nullptr);
       const std::vector<std::string> out = g.Say(std::string("dev_give Hale \"") + kGrenade + "\"");
       ASSERT_TRUE(Has(out, "holds")) << Joined(out);
       Controller* c = TheController();
       c->SetMode(kModeThrow, nullptr, false);
       // The camera looks down at a spot 4 m north of him: the pointer has room above it.
       const Vec3 spot = hale->m_Position + Vec3(0, 0, 4);
       char view[128];
       std::snprintf(view, sizeof view, "dev_camera %.2f %.2f %.2f 0 -50", double(spot.x), double(spot.y + 9),
                     double(spot.z - 7.55f));
       g.Say(view);
       g.Frames(2);
       int x = 0, y = 0;
       ASSERT_TRUE(Pixel(spot, &x, &y));
       ASSERT_GT(y, 100) << "the pointer cannot go 100 pixels up";
       MoveMouse(x, y);
       g.Frames(3);
       ASSERT_EQ(c->Mode(), kModeThrow);
       const float flat = Highest(c->ThrowArc());
       ASSERT_GT(flat, -1000.0f) << "no arc";
       EXPECT_EQ(c->ThrowArcParameter(), kNoApexWanted);
       ShiftKey(true);
       g.Frames(1);
       MoveMouse(x, y - 100);
       g.Frames(2);
       ShiftKey(false);
       g.Frames(1);
       EXPECT_NEAR(c->ThrowArcParameter(), 0.3f + 100 * 0.005f, 1e-3f);
       int cx = -1, cy = -1;
       plat::window::GetCursorPos(&cx, &cy);
       EXPECT_EQ(cx, x);
       EXPECT_EQ(cy, y) << "the pointer moved with Shift held";
       // Its top climbs with the apex (0.5 higher).
       EXPECT_GT(Highest(c->ThrowArc()), flat + 0.4f) << "the arc did not rise";

       Button(x, y, true);
       g.Frames(1);
       Button(x, y, false);
       g.Frames(1);
       const QueuedAction* toss = Find(hale, ActionKind::akThrow);
       ASSERT_NE(toss, nullptr) << "no throw was queued";
       const auto* queued = toss->Options.AsRecord<ThrowVector>();
       ASSERT_NE(queued, nullptr);
       // The same throw solved for that point with the raised and the default apex.
       Vec3 release, raised, plain;
       float angle = 0;
       ThrowRange high, none;
       high.wantedApex = 0.3f + 100 * 0.005f;
       ASSERT_TRUE(hale->m_Queue.ComputeThrowTrajectory(release, raised, toss->Destination, angle, &high,
                                                        hale->CurrentPose, nullptr, hale->m_Position));
       ASSERT_TRUE(hale->m_Queue.ComputeThrowTrajectory(release, plain, toss->Destination, angle, &none,
                                                        hale->CurrentPose, nullptr, hale->m_Position));
       EXPECT_LT(Vec3LengthSq(queued->Velocity - raised), 1e-4f);
       EXPECT_GT(queued->Velocity.y, plain.y + 0.5f) << "thrown on the default arc";
       // Nothing flies in the yard while the other lines run.
       hale->m_Queue.ClearActions(true);
       c->SetMode(kModeMove, nullptr, false);
     }},

    // A launch from the hip: snap flags the launch and its aim; the player's
    // own choice of aim is untouched and gives the plain launch.
    {"ASnapLaunchIsQueuedAsSnapAndTheHooksAreFilled",
     [](Game& g) {
       ZMonster* hale = HaleAlone(g);
       ASSERT_NE(hale, nullptr);
       std::vector<std::string> out = g.Say("dev_give Hale \"Falcon AR\" Plugged \"GL40 Launcher\"");
       ASSERT_TRUE(Has(out, "holds")) << Joined(out);
       const Vec3 ahead = hale->m_Position + HeadingDirection(hale->m_Angles.y) * 20;
       char line[128];
       std::snprintf(line, sizeof line, "dev_launch Hale %.2f %.2f %.2f", double(ahead.x), double(ahead.y),
                     double(ahead.z));
       hale->m_Aim.CursorAimingType = WeaponAim::Aimed;
       for (const bool snap : {true, false}) {
         hale->m_Queue.ClearActions(true);
         out = g.Say(std::string(line) + (snap ? " snap" : ""));
         ASSERT_TRUE(Has(out, "fires")) << Joined(out);
         const QueuedAction* launch = Find(hale, ActionKind::akLaunch);
         const QueuedAction* aim = Find(hale, ActionKind::akAim);
         ASSERT_NE(launch, nullptr);
         ASSERT_NE(aim, nullptr);
         ASSERT_NE(launch->Options.AsRecord<LaunchOrder>(), nullptr);
         EXPECT_EQ(launch->Options.AsRecord<LaunchOrder>()->Ricochet, snap ? 1 : 0) << snap;
         EXPECT_EQ(launch->Options1.Int(), snap ? 0x10000 : 0) << snap;
         ASSERT_NE(aim->Options.AsRecord<AimOrder>(), nullptr);
         EXPECT_EQ(aim->Options.AsRecord<AimOrder>()->AimKind, snap ? WeaponAim::Snap : WeaponAim::Aimed) << snap;
         EXPECT_EQ(hale->m_Aim.CursorAimingType, WeaponAim::Aimed);
       }
       hale->m_Queue.ClearActions(true);
       out = g.Say("dev_hooks");
       for (const char* hook : {"ControllerThrowApex", "CursorAimingType", "ControllerEventsSuppressed"})
         EXPECT_FALSE(AnswersDefault(out, hook)) << hook << " answers its default";
     }},
};

}  // namespace

SQ_E2E_LINES(ControllerOrderLines, kControllerOrderLines, "--level", "DEMO");
