// The demo's travel scene as a newcomer starts it, "./run --level DEMO
// --exec Demo\Travel": the truck at the gate becomes the squad's, the six
// walk into the gate's exit zone and out, and the strategic map opens with
// the squad, its car with it, south of Base.
#include <string>
#include <vector>

#include "E2eGame.h"
#include "strategic/StratSquad.h"
#include "strategic/StrategicWorld.h"
#include "ui/ScreenManager.h"

namespace {

using namespace e2e;

const Line kTravelSceneLines[] = {
    {"TheSquadWalksOutByTheGateWithItsTruck",
     [](Game& g) {
       ASSERT_EQ(StratSquads().size(), 1u);
       ASSERT_NE(StratSquads().front()->car, nullptr);
       for (int i = 0; i < 40 && ScreenManager::OpenScreen() != ScreenId::StrategicMap; ++i) g.Seconds(1);
       ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::StrategicMap) << Joined(g.Say("dev_strat"));
       ASSERT_EQ(StratSquads().size(), 1u) << Joined(g.Say("dev_strat"));
       const StratSquad& s = *StratSquads().front();
       EXPECT_EQ(s.MemberCount(), 6);
       ASSERT_NE(s.car, nullptr);
       EXPECT_EQ(s.car->Name, "Truck");
       const SectorInfo* base = TheStrategicWorld()->FindSectorByName("Base");
       EXPECT_GT(s.Pos.y, base->z);
     }},
};

SQ_E2E_LINES(TravelSceneLines, kTravelSceneLines, "--level", "DEMO", "--exec", "Demo\\Travel");

}  // namespace
