// Actors' orders in the running demo: walkers that meet resolve it, and the
// squad's orders show as markers from the game's own pictures.
#include <cmath>
#include <string>
#include <vector>

#include "E2eGame.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/OrderMarkers.h"
#include "Monster/actors/ZMonster.h"
#include "core/Maths.h"

namespace {

using namespace e2e;

bool Arrived(const ZMonster* a, const Vec3& p) {
  return !a->m_Queue.Actions && std::hypot(a->m_Position.x - p.x, a->m_Position.z - p.z) < 0.3f;
}

std::string At(const ZMonster* a) { return std::to_string(a->m_Position.x) + " " + std::to_string(a->m_Position.z); }

std::string MoveLine(const char* who, const Vec3& p) {
  return std::string("dev_move ") + who + " " + std::to_string(p.x) + " " + std::to_string(p.y) + " " +
         std::to_string(p.z) + " walk";
}

const Line kActionLines[] = {
    // Brandt and Lorne are sent along one line toward each other's place
    // on the open ground by the gate: they meet and both get through.
    {"TwoSoldiersCrossingBothArrive",
     [](Game& g) {
       ZMonster* a = Actor("Brandt");
       ZMonster* b = Actor("Lorne");
       ASSERT_TRUE(a && b);
       const Vec3 west(-4, GroundBelow(Vec3(-4, 1, -3)), -3), east(4, GroundBelow(Vec3(4, 1, -3)), -3);
       PutActorAt(a, west);
       PutActorAt(b, east);
       g.Frames(1);
       ASSERT_TRUE(Has(g.Say(MoveLine("Brandt", east)), "Brandt goes"));
       ASSERT_TRUE(Has(g.Say(MoveLine("Lorne", west)), "Lorne goes"));
       bool aside = false;
       for (int i = 0; i < 30 * 40 && !(Arrived(a, east) && Arrived(b, west)); ++i) {
         g.Frames(1);
         aside = aside || std::fabs(a->m_Position.z + 3) > 0.3f || std::fabs(b->m_Position.z + 3) > 0.3f;
       }
       EXPECT_TRUE(aside) << "nobody stepped off the line";
       EXPECT_TRUE(Arrived(a, east)) << "Brandt stands at " << At(a);
       EXPECT_TRUE(Arrived(b, west)) << "Lorne stands at " << At(b);
     }},

    // Hale's walk shows footprints and its end; a stun shows its sign. The
    // pictures come from the game folder.
    {"OrdersShowAsMarkers",
     [](Game& g) {
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       const std::vector<std::string> signs = g.Say("dev_signs on");
       ASSERT_TRUE(Has(signs, "action signs on")) << Joined(signs);
       const Vec3 to = hale->m_Position + Vec3(3, 0, 3);
       ASSERT_TRUE(Has(g.Say(MoveLine("Hale", to)), "Hale goes"));
       g.Frames(1);
       std::vector<OrderMarker> markers;
       CollectOrderMarkers(*hale, MarkerView{}, markers);
       int steps = 0, ends = 0;
       for (const OrderMarker& m : markers) {
         steps += m.picture == mpPath;
         ends += m.picture == mpEndPath;
       }
       EXPECT_GT(steps, 2);
       EXPECT_EQ(ends, 1);
       for (int p = 0; p < kMarkerPictureCount; ++p) EXPECT_NE(MarkerTexture(p), nullptr) << MarkerPictureName(p);
       g.Say("dev_stop Hale");
       g.Say("dev_signs off");
       g.Frames(1);
     }},
};

SQ_E2E_LINES(ActionLines, kActionLines, "--level", "DEMO");

}  // namespace
