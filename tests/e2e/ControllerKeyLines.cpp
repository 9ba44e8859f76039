// The keys and buttons of the tactical screen as "./run --level DEMO" takes
// them, through window events only: a pose key cuts in while walking, P
// raises the weapon, Num 0 flies back to the stored view, a click on an
// enemy's portrait frames him without a walk, and Z plans orders that
// Shift+R hands to the man to carry out in turn.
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
#include "Monster/actions/Hits.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "MultiPlayer/Manager.h"
#include "app/GameApplication.h"
#include "core/Maths.h"
#include "core/SafeList.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "models/MeshObject.h"
#include "models/ModelActor.h"
#include "rules/GameComplexity.h"
#include "tactical/camera/AutoCamera.h"
#include "tactical/camera/TacticalCamera.h"
#include "tactical/controller/Controller.h"
#include "tactical/hud/ConsoleInfo.h"
#include "tactical/hud/HudPortraits.h"
#include "tactical/hud/MainHud.h"
#include "ui/LinkButton.h"
#include "world/LightSource.h"
#include "world/World.h"

namespace {

using namespace e2e;

bool KeyLinesHasAction(const ZMonster* a, ActionKind kind) {
  for (const QueuedAction* n = a->m_Queue.Actions; n; n = n->next)
    if (n->WType == kind) return true;
  return false;
}

// Hale alone and idle in the yard, the camera above him looking north.
ZMonster* KeyLinesHaleAlone(Game& g) {
  Unpause(g);
  ZMonster* hale = Actor("Hale");
  if (!hale) return nullptr;
  SelectOnly(hale);
  senses::ForEachActor([&](ZMonster* a) {
    if (a != hale && Vec3LengthSq(a->m_Position - hale->m_Position) < 64.0f)
      PutActorAt(a, hale->m_Position + Vec3(5, 0, -5));
  });
  hale->m_Queue.ClearActions(false);
  // The pointer over the level, off the HUD.
  MoveMouse(plat::window::BackBufferWidth() / 2, plat::window::BackBufferHeight() / 3);
  g.Frames(2);
  if (Controller* c = TheController()) {
    c->m_AimPointMode = false;
    c->SetMode(kModeMove, nullptr, false);
  }
  g.Seconds(1);
  const Vec3 p = hale->m_Position;
  char line[128];
  std::snprintf(line, sizeof line, "dev_camera %.2f %.2f %.2f 0 -50", double(p.x), double(p.y + 9), double(p.z - 8));
  g.Say(line);
  g.Frames(2);
  return hale;
}

Vec3 KeyLinesGroundNear(const ZMonster* a, float x, float z) {
  const Vec3 p = a->m_Position + Vec3(x, 0, z);
  return Vec3(p.x, GroundBelow(p + Vec3(0, 1, 0)), p.z);
}

float KeyLinesFlat(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// A key of the number pad with NumLock on (off, Num 0 would be Insert).
void KeyLinesNumPadKey(SDL_Scancode code, SDL_Keycode sym) {
  for (bool down : {true, false}) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = WindowId();
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = KMOD_NUM;
    SDL_PushEvent(&e);
  }
}

// A left-button drag from one pixel to another; the modifier key goes down
// once the frame is open (Ctrl held first is the take key) and up after the
// release.
void KeyLinesFrameDrag(Game& g, int x0, int y0, int x1, int y1, SDL_Scancode mod, SDL_Keycode modSym) {
  MoveMouse(x0, y0);
  g.Frames(2);
  Button(x0, y0, true);
  g.Frames(1);
  MoveMouse((x0 + x1) / 2, (y0 + y1) / 2);
  g.Frames(1);
  ASSERT_EQ(TheController()->Mode(), kModeFrame);
  KeyEvent(mod, modSym, true);
  MoveMouse(x1, y1);
  g.Frames(1);
  Button(x1, y1, false);
  g.Frames(2);
  KeyEvent(mod, modSym, false);
  g.Frames(1);
}

const Line kControllerKeyLines[] = {
    // Ctrl + frame adds the framed man, Alt + frame takes him out again; the
    // main man stays.
    {"CtrlFrameAddsAndAltFrameRemoves",
     [](Game& g) {
       ZMonster* hale = KeyLinesHaleAlone(g);
       ZMonster* quist = Actor("Quist");
       ASSERT_NE(hale, nullptr);
       ASSERT_NE(quist, nullptr);
       PutActorAt(quist, hale->m_Position + Vec3(2.5f, 0, 4));
       g.Frames(2);
       ASSERT_FALSE(quist->Selected);
       int x = 0, y = 0;
       ASSERT_TRUE(Pixel(quist->m_Position + Vec3(0, 0.9f, 0), &x, &y));
       KeyLinesFrameDrag(g, x - 30, y - 40, x + 30, y + 40, SDL_SCANCODE_LCTRL, SDLK_LCTRL);
       // Ctrl let go: the take key's button is off again.
       MoveMouse(x - 80, y - 80);
       g.Frames(3);
       EXPECT_EQ(TheController()->Mode(), kModeMove);
       EXPECT_TRUE(quist->Selected) << "Ctrl + frame did not add Quist";
       EXPECT_TRUE(hale->Selected) << "Ctrl + frame dropped Hale";
       EXPECT_EQ(MainSelected(), hale);
       KeyLinesFrameDrag(g, x - 30, y - 40, x + 30, y + 40, SDL_SCANCODE_LALT, SDLK_LALT);
       EXPECT_FALSE(quist->Selected) << "Alt + frame did not take Quist out";
       EXPECT_TRUE(hale->Selected);
       EXPECT_EQ(MainSelected(), hale);
     }},

    // C while walking: he crouches now and walks on crouched.
    {"APoseKeyWhileWalkingActsAtOnce",
     [](Game& g) {
       ZMonster* hale = KeyLinesHaleAlone(g);
       ASSERT_NE(hale, nullptr);
       ASSERT_EQ(hale->CurrentPose, 2);
       ClickAt(g, KeyLinesGroundNear(hale, 0, 6));
       g.Seconds(0.3f);
       ASSERT_TRUE(KeyLinesHasAction(hale, ActionKind::akStep)) << "no walk";
       Key(SDL_SCANCODE_C, SDLK_c);
       g.Seconds(1.5f);
       EXPECT_EQ(hale->CurrentPose, 1) << "the pose waits for the walk";
       EXPECT_TRUE(KeyLinesHasAction(hale, ActionKind::akStep)) << "the walk was dropped or is already over";
       hale->m_Queue.ClearActions(false);
       Key(SDL_SCANCODE_S, SDLK_s);
       g.Seconds(2);
       EXPECT_EQ(hale->CurrentPose, 2);
     }},

    {"PRaisesTheWeapon",
     [](Game& g) {
       ZMonster* hale = KeyLinesHaleAlone(g);
       ASSERT_NE(hale, nullptr);
       ASSERT_NE(hale->BodyInfo.GetItemInHands(), nullptr) << "Hale holds nothing";
       ASSERT_NE(hale->WalkType(), 6);
       Key(SDL_SCANCODE_P, SDLK_p);
       g.Seconds(2);
       EXPECT_TRUE(hale->WalkType() == 6 || hale->WalkType() == 7) << "gait " << hale->WalkType();
       // Num / with the weapon up: he stops creeping.
       KeyLinesNumPadKey(SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE);
       g.Seconds(1);
       EXPECT_NE(hale->WalkType(), 6);
       EXPECT_NE(hale->WalkType(), 7);
     }},

    {"NumZeroFliesBackToTheStoredViewAndAgainToggles",
     [](Game& g) {
       ASSERT_TRUE(HasTacticalCamera());
       TacticalCamera& cam = TheTacticalCamera();
       g.Say("dev_camera 4 10 -20 0 -40");
       g.Frames(1);
       const Vec3 first = cam.m_Position;
       cam.SaveView(false);
       g.Say("dev_camera -6 12 -30 30 -30");
       g.Frames(1);
       const Vec3 second = cam.m_Position;
       ASSERT_GT(Vec3Distance(first, second), 5.0f);
       KeyLinesNumPadKey(SDL_SCANCODE_KP_0, SDLK_KP_0);
       g.Seconds(4);
       EXPECT_LT(Vec3Distance(cam.m_Position, first), 0.2f) << "not back at the stored view";
       KeyLinesNumPadKey(SDL_SCANCODE_KP_0, SDLK_KP_0);
       g.Seconds(4);
       EXPECT_LT(Vec3Distance(cam.m_Position, second), 0.2f) << "the key does not toggle";
     }},

    {"AClickOnAnEnemyPortraitFramesHimAndGivesNoWalk",
     [](Game& g) {
       ZMonster* hale = KeyLinesHaleAlone(g);
       ASSERT_NE(hale, nullptr);
       LinkButton* portrait = nullptr;
       for (int s = 0; s < gMultiPlayer->SideCount() && !portrait; ++s) {
         if (!gMultiPlayer->IsHostileToLocal(s)) continue;
         for (SafeListIter it(gMultiPlayer->Side(s)->m_Members); it.Next();)
           if (ZMonster* a = AsActor(it.As<WorldObject>());
               a && !a->IsDead() && hud::EnemyPortrait(a) && !hud::EnemyPortrait(a)->IsHidden())
             portrait = hud::EnemyPortrait(a);
       }
       ASSERT_NE(portrait, nullptr) << "no enemy portrait shows";
       // The camera looks away, up in the sky.
       g.Say("dev_camera 0 30 -80 180 10");
       g.Frames(2);
       const Vec3 before = TheTacticalCamera().m_Position;
       const int x = portrait->m_X + portrait->m_Width / 2, y = portrait->m_Y + portrait->m_Height / 2;
       Click(g, x, y);
       g.Frames(1);
       EXPECT_EQ(hale->m_Queue.Actions, nullptr) << "the click gave Hale an order";
       g.Seconds(3);
       EXPECT_GT(Vec3Distance(TheTacticalCamera().m_Position, before), 1.0f) << "the camera did not move";
       EXPECT_EQ(hale->m_Queue.Actions, nullptr);
       EXPECT_EQ(MainSelected(), hale) << "the enemy's portrait changed the selection";
     }},

    // Z: planning in hard pause; three walks are rehearsed one after the
    // other; Shift+R makes them his queue and he walks them in order.
    {"ZPlansThreeWalksAndShiftRRunsThemInOrder",
     [](Game& g) {
       ZMonster* hale = KeyLinesHaleAlone(g);
       ASSERT_NE(hale, nullptr);
       const Vec3 start = hale->m_Position;
       const Vec3 points[3] = {KeyLinesGroundNear(hale, 1.5f, 2), KeyLinesGroundNear(hale, -1.5f, 3.5f),
                               KeyLinesGroundNear(hale, 0, 5)};
       Key(SDL_SCANCODE_Z, SDLK_z);
       g.Frames(3);
       ASSERT_TRUE(hale->m_Queue.IsPlanningOrders()) << "Z started no planning";
       ASSERT_TRUE(g.App().m_Pauser.m_HardPause);
       const int plannedBefore = hale->m_Queue.m_PlannedOrderCount;
       for (int i = 0; i < 3; ++i) {
         ClickAt(g, points[i]);
         g.Frames(3);
         EXPECT_EQ(hud::PlannedOrderCount(*hale), i + 1)
             << "click " << i << " in mode " << TheController()->Mode() << ", Hale at " << hale->m_Position.x << " "
             << hale->m_Position.z << ", point " << points[i].x << " " << points[i].z;
       }
       g.Frames(3);
       EXPECT_EQ(hale->m_Queue.m_PlannedOrderCount - plannedBefore, 3);
       EXPECT_EQ(hud::PlannedOrderCount(*hale), 3) << "the HUD's planning line counts otherwise";
       KeyEvent(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, true);
       g.Frames(1);
       Key(SDL_SCANCODE_R, SDLK_r);
       g.Frames(1);
       KeyEvent(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, false);
       g.Frames(2);
       ASSERT_FALSE(hale->m_Queue.IsPlanningOrders()) << "Shift+R did not end planning";
       EXPECT_FALSE(g.App().m_Pauser.m_HardPause);
       EXPECT_LT(KeyLinesFlat(hale->m_Position, start), 0.5f) << "the rehearsal left him elsewhere";
       ASSERT_NE(hale->m_Queue.Actions, nullptr) << "the plan did not become his queue";
       // He passes each point in turn.
       int reached = 0;
       for (int i = 0; i < 600 && reached < 3; ++i) {
         g.Frames(1);
         if (KeyLinesFlat(hale->m_Position, points[reached]) < 0.6f) ++reached;
       }
       EXPECT_EQ(reached, 3) << "he reached " << reached << " of the planned points in order";
       hale->m_Queue.ClearActions(false);
     }},
    // The HUD's buttons: take-aim raises the weapon; reload fills the empty
    // rifle from the pockets; end-turn leaves the idle men holding their aim.
    {"TheTakeAimReloadAndEndTurnButtonsAct",
     [](Game& g) {
       ZMonster* hale = KeyLinesHaleAlone(g);
       ASSERT_NE(hale, nullptr);
       MainHud* hud = MainHud::Instance();
       ASSERT_NE(hud, nullptr);
       auto clickWidget = [&](int id) {
         const Control* c = hud->Widget(id);
         Click(g, c->m_X + c->m_Width / 2, c->m_Y + c->m_Height / 2);
       };
       ASSERT_NE(hale->WalkType(), 6);
       clickWidget(MainHud::hwTakeAimBtn);
       g.Seconds(2);
       EXPECT_TRUE(hale->WalkType() == 6 || hale->WalkType() == 7) << "take-aim raised nothing";
       hale->m_Queue.ClearActions(false);
       CancelAiming(*hale, false);
       hale->SetCreeping(false, false);
       g.Seconds(1);
       Item* rifle = hale->BodyInfo.GetItemInHands();
       ASSERT_NE(rifle, nullptr);
       const int rounds = rifle->GetRounds();
       rifle->SetRounds(0);
       g.Frames(2);
       clickWidget(MainHud::hwReloadBtn);
       EXPECT_TRUE(KeyLinesHasAction(hale, ActionKind::akReload)) << "the reload button queued no reload";
       g.Seconds(4);
       EXPECT_GT(rifle->GetRounds(), 0) << "the rifle is still empty";
       if (rifle->GetRounds() == 0) rifle->SetRounds(rounds);
       // The pause, then the end of the turn: Hale, idle, holds his aim.
       hale->m_Queue.ClearActions(false);
       g.Frames(2);
       clickWidget(MainHud::hwPause);
       ASSERT_TRUE(g.App().m_Pauser.m_HardPause);
       clickWidget(MainHud::hwEndTurnBtn);
       EXPECT_FALSE(g.App().m_Pauser.m_HardPause);
       EXPECT_TRUE(KeyLinesHasAction(hale, ActionKind::akHold)) << "end-turn queued no aim for the idle";
       hale->m_Queue.ClearActions(false);
       CancelAiming(*hale, false);
     }},

    // The pointer resting on Quist: the floor cut-away follows him.
    {"TheFloorCutAwayFollowsTheMemberUnderThePointer",
     [](Game& g) {
       ZMonster* hale = KeyLinesHaleAlone(g);
       ZMonster* quist = Actor("Quist");
       ASSERT_NE(hale, nullptr);
       ASSERT_NE(quist, nullptr);
       PutActorAt(quist, hale->m_Position + Vec3(2.5f, 0, 4));
       g.Frames(2);
       World* w = CurrentWorld();
       ASSERT_NE(w, nullptr);
       int x = 0, y = 0;
       ASSERT_TRUE(Pixel(quist->m_Position + Vec3(0, 0.9f, 0), &x, &y));
       MoveMouse(x, y);
       g.Seconds(2);
       EXPECT_EQ(TheController()->Mode(), kModeOwnActor);
       EXPECT_EQ(w->Viewer(), static_cast<ModelActor*>(quist)) << "the cut-away does not follow Quist";
       MoveMouse(plat::window::BackBufferWidth() / 2, plat::window::BackBufferHeight() / 3);
       g.Frames(3);
     }},

    // Shift with the pointer pulled up raises the aim of the aim mode; the
    // pointer stays where it was.
    {"ShiftAndThePointerRaiseTheAimHeight",
     [](Game& g) {
       ZMonster* hale = KeyLinesHaleAlone(g);
       ASSERT_NE(hale, nullptr);
       const Vec3 spot = KeyLinesGroundNear(hale, 0, 6);
       int x = 0, y = 0;
       ASSERT_TRUE(Pixel(spot, &x, &y));
       MoveMouse(x, y);
       g.Frames(2);
       RightClick(x, y);
       g.Frames(3);
       Controller* c = TheController();
       ASSERT_EQ(c->Mode(), kModeAim) << "the right click readied no aim";
       const float before = c->m_AimHeight;
       KeyEvent(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, true);
       g.Frames(1);
       MoveMouse(x, y - 40);
       g.Frames(2);
       KeyEvent(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, false);
       g.Frames(1);
       // 0.005 a pixel: up by some tenths, as far as the pointer's pull went.
       EXPECT_GT(c->m_AimHeight, before + 0.05f);
       EXPECT_LE(c->m_AimHeight, before + 0.2f + 1e-4f);
       EXPECT_EQ(c->CursorY(), y) << "the pointer moved";
       RightClick(x, y);
       g.Frames(3);
       EXPECT_EQ(c->Mode(), kModeMove);
     }},

    // The aim-point key (\\): the next click turns him to aim at the point,
    // no shot; the button goes off again.
    {"TheAimPointKeyAimsAtTheClickedPointWithoutFiring",
     [](Game& g) {
       ZMonster* hale = KeyLinesHaleAlone(g);
       ASSERT_NE(hale, nullptr);
       Item* rifle = hale->BodyInfo.GetItemInHands();
       ASSERT_NE(rifle, nullptr);
       const int rounds = rifle->GetRounds();
       Key(SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH);
       g.Frames(2);
       Controller* c = TheController();
       EXPECT_EQ(c->Mode(), kModeAim);
       EXPECT_TRUE(c->m_AimPointMode);
       EXPECT_TRUE(MainHud::Instance()->Widget(MainHud::hwAimPointBtn)->m_On);
       ClickAt(g, KeyLinesGroundNear(hale, 1, 8));
       EXPECT_FALSE(c->m_AimPointMode);
       EXPECT_EQ(c->Mode(), kModeMove);
       g.Seconds(2);
       EXPECT_TRUE(IsAiming(*hale)) << "he does not aim";
       EXPECT_EQ(rifle->GetRounds(), rounds) << "he fired";
       EXPECT_FALSE(MainHud::Instance()->Widget(MainHud::hwAimPointBtn)->m_On);
       hale->m_Queue.ClearActions(false);
       CancelAiming(*hale, false);
     }},

    // The pointer over the light switch of the demo's house: a click walks
    // Hale up to it and the lamp changes over.
    {"AClickOnTheLightSwitchSwitchesTheLamp",
     [](Game& g) {
       ZMonster* hale = KeyLinesHaleAlone(g);
       ASSERT_NE(hale, nullptr);
       World* w = CurrentWorld();
       ASSERT_NE(w, nullptr);
       ASSERT_FALSE(w->m_LightSwitchOf.empty());
       const MeshObject* mesh = w->m_LightSwitchOf.begin()->first;
       const int index = w->m_LightSwitchOf.begin()->second;
       ASSERT_FALSE(w->m_SwitchLights[std::size_t(index)].empty());
       LightSource* lamp = w->m_SwitchLights[std::size_t(index)][0];
       const bool was = lamp->on;
       const Vec3 centre = mesh->boxCentre;
       const Vec3 home = hale->m_Position;
       TacticalCamera& cam = TheTacticalCamera();
       Controller* c = TheController();
       // From the side the switch faces: the pointer on it finds it.
       bool found = false;
       int x = 0, y = 0;
       for (int k = 0; k < 8 && !found; ++k) {
         const float a = float(k) * 0.7853982f;
         const Vec3 dir(std::sin(a), 0, std::cos(a));
         const Vec3 at = centre + dir * 2.5f + Vec3(0, 0.8f, 0);
         Vec3 d = centre - at;
         d = d * (1.0f / std::sqrt(Vec3LengthSq(d)));
         cam.SetPosition(at, false);
         CameraAngles angles;
         angles.yaw = std::atan2(-d.x, d.z);
         angles.pitch = std::asin(d.y);
         cam.SetAngles(angles);
         g.Frames(1);
         if (!Pixel(centre, &x, &y)) continue;
         // Hale beside the line of sight, a little off the wall.
         const Vec3 side(dir.z, 0, -dir.x);
         const Vec3 stand = centre + dir * 1.0f + side * 0.8f;
         PutActorAt(hale, Vec3(stand.x, GroundBelow(stand), stand.z));
         MoveMouse(x, y);
         g.Frames(3);
         found = c->Mode() == kModeUseTarget;
       }
       ASSERT_TRUE(found) << "the pointer never found the light switch";
       // What the pointer meets is this lamp switch (kind 3), not a door.
       CursorTarget under;
       ASSERT_TRUE(c->ClassifyUnderCursor(x, y, &under));
       EXPECT_EQ(under.kind, ckLightSwitch);
       EXPECT_EQ(under.value, index);
       Click(g, x, y);
       ASSERT_TRUE(KeyLinesHasAction(hale, ActionKind::akLightSwitch)) << "no use of the switch was queued";
       for (int i = 0; i < 40 && bool(lamp->on) == was; ++i) g.Seconds(0.25f);
       EXPECT_NE(bool(lamp->on), was) << "the lamp did not change";
       g.Say("dev_switch " + std::to_string(index));  // as it was
       hale->m_Queue.ClearActions(false);
       PutActorAt(hale, home);
       g.Frames(1);
       MoveMouse(5, 300);
       g.Frames(3);
     }},

    // The demo's supply crate is a quest object: over it the pointer offers
    // its use; a click from across the yard does nothing, a click with Hale
    // beside it searches it and the quest reports what it holds.
    {"AClickOnTheSupplyCrateBesideHaleSearchesIt",
     [](Game& g) {
       ZMonster* hale = KeyLinesHaleAlone(g);
       ASSERT_NE(hale, nullptr);
       World* w = CurrentWorld();
       ASSERT_NE(w, nullptr);
       ASSERT_EQ(w->m_QuestEventOf.size(), 1u) << "the demo level has one quest object";
       const MeshObject* crate = w->m_QuestEventOf.begin()->first;
       EXPECT_EQ(w->m_QuestEventOf.begin()->second, "Demo crate searched");
       const Vec3 centre = crate->boxCentre;
       const Vec3 home = hale->m_Position;
       TacticalCamera& cam = TheTacticalCamera();
       Controller* c = TheController();
       // The camera a few metres south of the crate, looking down at it.
       const Vec3 eye = centre + Vec3(0, 2.5f, -4.0f);
       Vec3 d = centre - eye;
       d = d * (1.0f / std::sqrt(Vec3LengthSq(d)));
       cam.SetPosition(eye, false);
       CameraAngles angles;
       angles.yaw = std::atan2(-d.x, d.z);
       angles.pitch = std::asin(d.y);
       cam.SetAngles(angles);
       const auto hasLine = [](const char* text) {
         const ConsoleInfo& log = TheConsoleInfo();
         for (int i = 0; i < log.Count(); ++i)
           if (std::string(log.Line(i)).find(text) != std::string::npos) return true;
         return false;
       };
       const char* kFound = "The crate holds field rations";
       ASSERT_FALSE(hasLine(kFound));
       // Far off: the pointer offers the crate, the click changes nothing.
       PutActorAt(hale, Vec3(centre.x + 8, GroundBelow(centre + Vec3(8, 0, 0)), centre.z - 6));
       int x = 0, y = 0;
       g.Frames(1);
       ASSERT_TRUE(Pixel(centre + Vec3(0, 0.3f, 0), &x, &y));
       MoveMouse(x, y);
       g.Frames(3);
       ASSERT_EQ(c->Mode(), kModeUseTarget) << "the pointer over the crate offers no use";
       CursorTarget under;
       ASSERT_TRUE(c->ClassifyUnderCursor(x, y, &under));
       EXPECT_EQ(under.kind, ckQuestObject);
       EXPECT_EQ(under.event, "Demo crate searched");
       Click(g, x, y);
       g.Frames(2);
       EXPECT_FALSE(hasLine(kFound)) << "searched from across the yard";
       // Beside it, on the camera's side: the search is reported.
       const Vec3 stand = centre + Vec3(1.2f, 0, -1.2f);
       PutActorAt(hale, Vec3(stand.x, GroundBelow(stand), stand.z));
       g.Frames(2);
       MoveMouse(x, y);
       g.Frames(3);
       ASSERT_EQ(c->Mode(), kModeUseTarget);
       Click(g, x, y);
       g.Frames(3);
       EXPECT_TRUE(hasLine(kFound)) << "the search raised no quest event";
       PutActorAt(hale, home);
       MoveMouse(5, 300);
       g.Frames(3);
     }},

    // A raider behind the north wall that no man of the squad has seen is no
    // target under the pointer, though the camera shows him; once Hale sees
    // him he is (kind 6, the target mode).
    {"ARaiderNotYetSeenIsNoTargetUnderThePointer",
     [](Game& g) {
       ZMonster* hale = KeyLinesHaleAlone(g);
       ZMonster* pike = Actor("Raider Pike");
       ASSERT_NE(hale, nullptr);
       ASSERT_NE(pike, nullptr);
       const int own = senses::LocalSide();
       const Vec3 haleWas = hale->m_Position, pikeWas = pike->m_Position;
       const Vec3 beyond(0, GroundBelow(Vec3(0, 1, 36)), 36);
       PutActorAt(pike, beyond);
       pike->m_Queue.ClearActions(false);
       // As a raider is made: hidden until the squad sees him.
       pike->SetVisible(false);
       g.Say("dev_camera 0 14 20 0 -42");
       g.Frames(3);
       ASSERT_FALSE(pike->m_Perception.SeenBySide[own]) << "the squad sees through the north wall";
       ASSERT_FALSE(pike->IsVisible());
       Controller* c = TheController();
       int x = 0, y = 0;
       ASSERT_TRUE(Pixel(pike->m_Position + Vec3(0, 1.0f, 0), &x, &y));
       MoveMouse(x, y);
       g.Frames(3);
       CursorTarget under;
       EXPECT_FALSE(c->ClassifyUnderCursor(x, y, &under));
       EXPECT_NE(under.kind, ckHostileActor);
       EXPECT_EQ(under.actor, nullptr);
       EXPECT_NE(c->Mode(), kModeTarget) << "the pointer aims at a man nobody has seen";
       // Hale beyond the wall, facing him: seen, and a target.
       const Vec3 stand(0, GroundBelow(Vec3(0, 1, 32)), 32);
       PutActorAt(hale, stand);
       hale->SetAngles({0, 0, 0});
       hale->UpdateTransform();
       for (int i = 0; i < 60 && !pike->m_Perception.SeenBySide[own]; ++i) g.Frames(1);
       ASSERT_TRUE(pike->m_Perception.SeenBySide[own]) << "Hale does not see Pike 4 m ahead";
       MoveMouse(x + 1, y);
       g.Frames(3);
       ASSERT_TRUE(c->ClassifyUnderCursor(x + 1, y, &under));
       EXPECT_EQ(under.kind, ckHostileActor);
       EXPECT_EQ(under.actor, pike);
       pike->m_Queue.ClearActions(false);
       hale->m_Queue.ClearActions(false);
       PutActorAt(pike, pikeWas);
       PutActorAt(hale, haleWas);
       MoveMouse(5, 300);
       g.Frames(3);
     }},

    // A blow wounds Hale out of the camera's sight: the Wounded event waits
    // beside his portrait, and Enter flies the camera to him.
    {"EnterFliesTheAutomaticCameraToAWoundedMan",
     [](Game& g) {
       ZMonster* hale = KeyLinesHaleAlone(g);
       ZMonster* raider = Actor("Raider Pike");
       ASSERT_NE(hale, nullptr);
       ASSERT_NE(raider, nullptr);
       g.Say("dev_camera 0 30 -90 180 10");
       g.Frames(2);
       const Vec3 away = TheTacticalCamera().m_Position;
       // The blow wounds him and never kills: the easy rule takes the fatal
       // roll off the squad, whatever the level's draws.
       const int easy = ComplexityFlags[2];
       ComplexityFlags[2] = 1;
       const float harm = TakeHit(*hale, raider, hkBlow, 20.0f, 1.0f, 0, true);
       ComplexityFlags[2] = easy;
       ASSERT_GT(harm, 0.0f) << "the blow did no harm";
       ASSERT_FALSE(hale->IsDead());
       g.Frames(2);
       ASSERT_TRUE(TheAutoCamera().HasEvent(ceWounded, hale)) << "no Wounded event was posted";
       Key(SDL_SCANCODE_RETURN, SDLK_RETURN);
       g.Seconds(4);
       const Vec3 cam = TheTacticalCamera().m_Position;
       EXPECT_GT(Vec3Distance(cam, away), 5.0f) << "the camera stayed where it was";
       EXPECT_TRUE(hale->m_Perception.IsSeenByCamera(true)) << "the camera does not show Hale";
       Unpause(g);
     }},

    // D drops what he holds; Ctrl (the take key) and a click on it, and he
    // goes and picks it up again.
    {"DDropsAndTheTakeKeyAndAClickPickUp",
     [](Game& g) {
       ZMonster* hale = KeyLinesHaleAlone(g);
       ASSERT_NE(hale, nullptr);
       std::vector<std::string> out = g.Say("dev_hold Hale Toolkit");
       ASSERT_TRUE(Has(out, "holds")) << Joined(out);
       g.Frames(2);
       const std::vector<WorldObject*> before = GroundItemsOf("Toolkit");
       Key(SDL_SCANCODE_D, SDLK_d);
       g.Seconds(2);
       const std::vector<WorldObject*> dropped = Added(GroundItemsOf("Toolkit"), before);
       ASSERT_EQ(dropped.size(), 1u) << "D dropped nothing";
       EXPECT_EQ(hale->BodyInfo.GetItemInHands(), nullptr);
       ASSERT_TRUE(g.UntilAtRest(dropped, 3));
       // Ctrl held: the take key.
       KeyEvent(SDL_SCANCODE_LCTRL, SDLK_LCTRL, true);
       g.Frames(1);
       int x = 0, y = 0;
       ASSERT_TRUE(Pixel(dropped[0]->m_Position + Vec3(0, 0.05f, 0), &x, &y));
       MoveMouse(x, y);
       g.Frames(3);
       EXPECT_EQ(TheController()->Mode(), kModeUse) << "the take key entered no take mode";
       Click(g, x, y);
       // (The ground item may be freed once taken: only the list is read.)
       for (int i = 0; i < 40 && !Added(GroundItemsOf("Toolkit"), before).empty(); ++i) g.Seconds(0.25f);
       EXPECT_EQ(Added(GroundItemsOf("Toolkit"), before).size(), 0u) << "the toolkit still lies there";
       KeyEvent(SDL_SCANCODE_LCTRL, SDLK_LCTRL, false);
       g.Frames(3);
       // What he picked up rides the pointer, as a pick-up from the ground does.
       Controller* c = TheController();
       ASSERT_EQ(c->Mode(), kModeItemOnCursor);
       ASSERT_NE(c->CursorItem(), nullptr);
       ASSERT_NE(c->CursorItem()->item, nullptr);
       EXPECT_EQ(c->CursorItem()->item->This->Name, "Toolkit");
     }},

    // E: the camera flies behind Hale's eyes, looking where he looks.
    {"ELooksAlongHalesLineOfFire",
     [](Game& g) {
       ZMonster* hale = KeyLinesHaleAlone(g);
       ASSERT_NE(hale, nullptr);
       g.Say("dev_camera 0 30 -80 180 10");
       g.Frames(2);
       const Vec3 before = TheTacticalCamera().m_Position;
       Vec3 head;
       hale->GetHeadPosition(head);
       ASSERT_GT(Vec3Distance(TheTacticalCamera().m_Position, head), 20.0f);
       Key(SDL_SCANCODE_E, SDLK_e);
       g.Seconds(4);
       EXPECT_LT(Vec3Distance(TheTacticalCamera().m_Position, head), 0.5f) << "the camera is not at his eyes";
       EXPECT_LT(std::fabs(std::remainder(TheTacticalCamera().m_Angles.yaw - hale->m_Angles.y, 6.2831853f)), 0.05f)
           << "the camera does not look along his heading";
       // The saved-view key brings back the view from before the flight.
       KeyLinesNumPadKey(SDL_SCANCODE_KP_0, SDLK_KP_0);
       g.Seconds(4);
       EXPECT_LT(Vec3Distance(TheTacticalCamera().m_Position, before), 0.2f) << "Num 0 did not fly back";
     }},

    // His number once selects him and leaves the camera; twice quickly, the
    // camera comes to him.
    {"HisNumberKeyTwiceBringsTheCameraToHim",
     [](Game& g) {
       ZMonster* hale = KeyLinesHaleAlone(g);
       ASSERT_NE(hale, nullptr);
       std::vector<ZMonster*> squad = senses::SideActors(gMultiPlayer->Side(hale->SideIndex), true);
       std::sort(squad.begin(), squad.end(), [](const ZMonster* a, const ZMonster* b) { return a->GUMID < b->GUMID; });
       const auto slot = std::find(squad.begin(), squad.end(), hale) - squad.begin();
       ASSERT_LT(slot, 9);
       const SDL_Scancode code = SDL_Scancode(SDL_SCANCODE_1 + slot);
       const SDL_Keycode sym = SDL_Keycode(SDLK_1 + slot);
       g.Say("dev_camera 0 30 -80 180 10");
       g.Seconds(1);
       const Vec3 away = TheTacticalCamera().m_Position;
       ASSERT_FALSE(hale->m_Perception.IsSeenByCamera(true));
       Key(code, sym);
       g.Seconds(1);
       EXPECT_LT(Vec3Distance(TheTacticalCamera().m_Position, away), 0.01f) << "one press moved the camera";
       EXPECT_EQ(MainSelected(), hale);
       Key(code, sym);
       g.Frames(1);
       Key(code, sym);
       g.Seconds(4);
       EXPECT_GT(Vec3Distance(TheTacticalCamera().m_Position, away), 5.0f) << "the second press left the camera";
       EXPECT_TRUE(hale->m_Perception.IsSeenByCamera(true)) << "the camera does not show Hale";
     }},

    // A charge's blast on Hale: the automatic camera gets its IsExploded
    // event (it lasts no time: the next tick acts on it and drops it).
    {"ABlastOnHalePostsTheExplodedEvent",
     [](Game& g) {
       ZMonster* hale = KeyLinesHaleAlone(g);
       ASSERT_NE(hale, nullptr);
       ASSERT_TRUE(TheAutoCamera().Flags(ceIsExploded) != 0) << "IsExploded has no reaction set";
       const Vec3 at = hale->m_Position + Vec3(0, 1, 0);
       TakeBulletHit(*hale, nullptr, kDamageExplosive, 1, nullptr, 0, at + Vec3(0, 0, 3), at);
       EXPECT_TRUE(TheAutoCamera().HasEvent(ceIsExploded, hale)) << "no IsExploded event";
       g.Frames(2);
       EXPECT_FALSE(TheAutoCamera().HasEvent(ceIsExploded, hale)) << "an event of no duration stays";
     }},
};

}  // namespace

SQ_E2E_LINES(ControllerKeyLines, kControllerKeyLines, "--level", "DEMO");
