// The sight and fire area as "./run --level DEMO" shows it: F on the
// tactical screen steps the overlay through sight, fire and off, the area
// is computed for the main mercenary and drawn over the level every frame.
#include <string>

#include <SDL.h>

#include "E2eGame.h"
#include "E2eInput.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "tactical/hud/MainHud.h"
#include "world/World.h"

namespace {

using namespace e2e;

bool On(int id) {
  MainHud* h = MainHud::Instance();
  return h && h->Widget(id) && h->Widget(id)->m_On;
}

const Line kViewAreaLines[] = {
    {"FShowsTheSightAreaThenTheFireAreaThenNothing",
     [](Game& g) {
       g.Frames(2);
       World* w = CurrentWorld();
       ASSERT_NE(w, nullptr);
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       SelectOnly(hale);
       ViewArea& area = w->m_ViewArea;
       EXPECT_FALSE(area.shown);

       Key(SDL_SCANCODE_F, SDLK_f);
       g.Frames(3);
       EXPECT_TRUE(area.shown);
       EXPECT_EQ(area.mode, 1);
       EXPECT_TRUE(On(MainHud::hwFOVBtn));
       EXPECT_FALSE(On(MainHud::hwFOFBtn));
       ASSERT_FALSE(area.spans.empty()) << "no area computed";
       EXPECT_GT(area.vertexCount, 0);
       EXPECT_LE(area.vertexCount, ViewArea::kMaxVertices);
       EXPECT_NE(area.vertexBuffer, nullptr);
       Vec3 head;
       hale->GetHeadPosition(head);
       // Hale breathes: his head is where it was a frame or two ago.
       EXPECT_LT(LengthSq(area.last.eye - head), 0.05f * 0.05f) << "the area is Hale's";
       const int drawn = area.draws;
       g.Frames(2);
       EXPECT_EQ(area.draws, drawn + 2) << "drawn once a frame";

       Key(SDL_SCANCODE_F, SDLK_f);
       g.Frames(2);
       EXPECT_TRUE(area.shown);
       EXPECT_EQ(area.mode, 0);
       EXPECT_FALSE(On(MainHud::hwFOVBtn));
       EXPECT_TRUE(On(MainHud::hwFOFBtn));

       Key(SDL_SCANCODE_F, SDLK_f);
       g.Frames(2);
       EXPECT_FALSE(area.shown);
       EXPECT_FALSE(On(MainHud::hwFOFBtn));
       const int after = area.draws;
       g.Frames(2);
       EXPECT_EQ(area.draws, after) << "drawn while off";
     }},

    {"TheOverlaysHooksAreFilled",
     [](Game& g) {
       const std::string out = Joined(g.Say("dev_hooks"));
       for (const char* hook :
            {"CreateHudOverlayState", "ResetHudOverlayState", "FreeHudOverlayState", "DrawHudOverlayWindow"})
         for (const char* before : {"| ", "CONNECTED "})
           EXPECT_EQ(out.find(before + std::string(hook) + ":"), std::string::npos) << hook << " answers its default";
     }},
};

}  // namespace

SQ_E2E_LINES(ViewAreaLines, kViewAreaLines, "--level", "DEMO");
