// The tactical controller as "./run --level DEMO" gives it to the player:
// clicks and drags on the level select mercenaries, a click on the ground
// makes them walk there, the console's tele puts them under the cursor and
// the screenshot key writes pictures. Everything goes in as window events;
// the pixels come from the actors projected through the game's camera.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <SDL.h>

#include "E2eGame.h"
#include "E2eInput.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "core/Maths.h"
#include "platform/window/Window.h"
#include "tactical/camera/TacticalCamera.h"
#include "tactical/controller/Controller.h"
#include "world/World.h"

namespace {

using namespace e2e;

// The middle of the actor's body on the screen.
bool BodyPixel(ZMonster* a, int* x, int* y) { return Pixel(a->m_Position + Vec3(0, 0.9f, 0), x, y); }

const Line kControllerLines[] = {
    {"AClickOnQuistSelectsHer",
     [](Game& g) {
       ASSERT_NE(TheController(), nullptr);
       LookAtTheSquad(g);
       ZMonster* quist = Actor("Quist");
       ASSERT_NE(quist, nullptr);
       // The HUD's portraits cover the screen's left edge: she steps in beside Hale.
       PutActorAt(quist, Actor("Hale")->m_Position + Vec3(1.5f, 0, 1.0f));
       g.Frames(1);
       int x = 0, y = 0;
       ASSERT_TRUE(BodyPixel(quist, &x, &y));
       Click(g, x, y);
       EXPECT_EQ(MainSelected(), quist);
       EXPECT_TRUE(quist->Selected);
       EXPECT_EQ(TheController()->Mode(), kModeMove);
     }},

    {"AFrameAroundHaleSelectsHimAloneAsMain",
     [](Game& g) {
       LookAtTheSquad(g);
       ZMonster* hale = Actor("Hale");
       int x = 0, y = 0;
       ASSERT_TRUE(BodyPixel(hale, &x, &y));
       // Out of the others' way: Hale stands alone for the frame.
       for (const char* name : {"Quist", "Venn", "Brandt", "Rey", "Lorne"})
         if (ZMonster* a = Actor(name))
           if (LengthSq(a->m_Position - hale->m_Position) < 4.0f) PutActorAt(a, hale->m_Position + Vec3(3, 0, 3));
       g.Frames(1);
       ASSERT_TRUE(BodyPixel(hale, &x, &y));
       MoveMouse(x - 30, y - 40);
       g.Frames(2);
       Button(x - 30, y - 40, true);
       g.Frames(1);
       MoveMouse(x, y);
       g.Frames(1);
       MoveMouse(x + 30, y + 40);
       g.Frames(1);
       EXPECT_EQ(TheController()->Mode(), kModeFrame);
       Button(x + 30, y + 40, false);
       g.Frames(2);
       EXPECT_EQ(MainSelected(), hale);
       int selected = 0;
       for (const char* name : {"Hale", "Quist", "Venn", "Brandt", "Rey", "Lorne"})
         if (ZMonster* a = Actor(name)) selected += a->Selected ? 1 : 0;
       EXPECT_EQ(selected, 1);
     }},

    {"AGroundClickSixMetresAheadWalksHaleThere",
     [](Game& g) {
       LookAtTheSquad(g);
       ZMonster* hale = Actor("Hale");
       ASSERT_EQ(MainSelected(), hale);
       const Vec3 target = hale->m_Position + Vec3(0, 0, 6);
       int x = 0, y = 0;
       ASSERT_TRUE(Pixel(target, &x, &y));
       MoveMouse(x, y);
       g.Frames(2);
       Vec3 picked;
       ASSERT_TRUE(TheController()->PickWorldPoint(&picked, 0, false));
       Button(x, y, true);
       g.Frames(1);
       Button(x, y, false);
       g.Frames(1);
       EXPECT_NE(hale->m_Queue.Actions, nullptr) << "no walk was ordered";
       g.Seconds(8);
       const float dx = hale->m_Position.x - picked.x, dz = hale->m_Position.z - picked.z;
       EXPECT_LT(std::sqrt(dx * dx + dz * dz), 0.05f)
           << "Hale stands at " << hale->m_Position.x << " " << hale->m_Position.z << ", the pick was " << picked.x
           << " " << picked.z;
     }},

    {"TelePutsHaleUnderTheCursor",
     [](Game& g) {
       LookAtTheSquad(g);
       ZMonster* hale = Actor("Hale");
       const Vec3 target = hale->m_Position + Vec3(-3, 0, 2);
       int x = 0, y = 0;
       ASSERT_TRUE(Pixel(target, &x, &y));
       MoveMouse(x, y);
       g.Frames(2);
       const std::vector<std::string> out = g.Say("tele");
       ASSERT_TRUE(Has(out, "tele: 1 moved under the cursor.")) << Joined(out);
       EXPECT_LT(std::fabs(hale->m_Position.x - target.x), 0.2f);
       EXPECT_LT(std::fabs(hale->m_Position.z - target.z), 0.2f);
     }},

    // The house's front door (switch 1): the hover is the use mode, a click
    // walks Hale up to it and he opens it.
    {"AClickOnTheHouseDoorOpensIt",
     [](Game& g) {
       World* w = CurrentWorld();
       ASSERT_NE(w, nullptr);
       ZMonster* hale = Actor("Hale");
       ASSERT_EQ(MainSelected(), hale);
       if (w->SwitchState(1)) g.Say("dev_door 1");
       ASSERT_EQ(w->SwitchState(1), 0);
       Vec3 lo, hi;
       ASSERT_TRUE(w->SwitchObjectBox(1, lo, hi));
       // Hale waits in the yard, five metres before the door; the camera
       // looks at it from a little above.
       PutActorAt(hale, Vec3((lo.x + hi.x) / 2, 0, lo.z - 5));
       g.Say("dev_camera 8.5 3 -2 0 -12");
       g.Frames(1);
       int x = 0, y = 0;
       ASSERT_TRUE(Pixel((lo + hi) * 0.5f, &x, &y));
       MoveMouse(x, y);
       g.Frames(3);
       EXPECT_EQ(TheController()->Mode(), kModeUseTarget);
       Button(x, y, true);
       g.Frames(1);
       Button(x, y, false);
       g.Frames(1);
       for (int i = 0; i < 40 && !w->SwitchState(1); ++i) g.Seconds(0.5f);
       EXPECT_EQ(w->SwitchState(1), 1) << "Hale did not open the door";
       g.Say("dev_door 1");
       g.Say("dev_camera 0 9 -33 0 -22");
     }},

    // Hale holds his rifle: a right click on the ground aims, another one
    // (the camera not turned) goes back to moving.
    {"ARightClickAimsAndAnotherOneGoesBack",
     [](Game& g) {
       LookAtTheSquad(g);
       ZMonster* hale = Actor("Hale");
       ASSERT_EQ(MainSelected(), hale);
       int x = 0, y = 0;
       ASSERT_TRUE(Pixel(hale->m_Position + Vec3(2, 0, 4), &x, &y));
       MoveMouse(x, y);
       g.Frames(2);
       ASSERT_EQ(TheController()->Mode(), kModeMove);
       RightClick(x, y);
       g.Frames(2);
       EXPECT_EQ(TheController()->Mode(), kModeAim);
       RightClick(x, y);
       g.Frames(2);
       EXPECT_EQ(TheController()->Mode(), kModeMove);
     }},

    {"TheScreenshotKeyTwiceInOneSecondWritesTwoFiles",
     [](Game& g) {
       namespace fs = std::filesystem;
       auto count = [] {
         int n = 0;
         if (fs::exists("Shots"))
           for (const auto& e : fs::directory_iterator("Shots")) n += e.path().extension() == ".jpg" ? 1 : 0;
         return n;
       };
       const int before = count();
       Key(SDL_SCANCODE_F8, SDLK_F8);
       Key(SDL_SCANCODE_F8, SDLK_F8);
       g.Frames(1);
       EXPECT_EQ(count(), before + 2);
     }},

    {"TheCameraKeysMoveTheTacticalCamera",
     [](Game& g) {
       ASSERT_TRUE(HasTacticalCamera());
       g.Say("dev_camera 0 9 -33 0 -22");
       const Vec3 before = TheTacticalCamera().m_Position;
       SDL_Event e{};
       e.type = SDL_KEYDOWN;
       e.key.windowID = WindowId();
       e.key.state = SDL_PRESSED;
       e.key.keysym.scancode = SDL_SCANCODE_UP;
       e.key.keysym.sym = SDLK_UP;
       SDL_PushEvent(&e);
       g.Frames(10);
       e.type = SDL_KEYUP;
       e.key.state = SDL_RELEASED;
       SDL_PushEvent(&e);
       g.Frames(1);
       EXPECT_GT(TheTacticalCamera().m_Position.z, before.z + 0.5f) << "the camera did not go forward";
       g.Say("dev_camera 0 9 -33 0 -22");
     }},
};

}  // namespace

SQ_E2E_LINES(ControllerLines, kControllerLines, "--level", "DEMO");
