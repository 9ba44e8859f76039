// The demo's travel scene as a newcomer plays it, "./run --level DEMO
// --exec Demo\Travel": the truck at the gate becomes the squad's and the six
// walk into the gate's exit zone; the leave button that comes up takes them
// out, and the strategic map opens with the squad, its car with it, south
// of Base. A click by the Outpost sets a flag, the play button lets time
// run, and Yes at the Outpost enters its level. Window events only: the
// leave button, the map and the play button are clicked where they are
// drawn, and the question is answered by a click on its Yes button.
#include <cmath>
#include <string>
#include <vector>

#include "E2eGame.h"
#include "E2eInput.h"
#include "Monster/actors/ZMonster.h"
#include "app/AppUiHooks.h"
#include "core/LocalStrings.h"
#include "strategic/CharacterList.h"
#include "strategic/StratMapScreen.h"
#include "strategic/StratSquad.h"
#include "strategic/StrategicWorld.h"
#include "tactical/hud/MainHud.h"
#include "ui/Control.h"
#include "ui/MessageBox.h"
#include "ui/ScreenManager.h"
#include "ui/TextList.h"
#include "ui/UiHooks.h"
#include "world/SectorZones.h"

namespace {

using namespace e2e;

// A press and release in the middle of a shown control.
void ClickShownControl(Game& g, const Control* c) {
  ASSERT_NE(c, nullptr);
  ASSERT_FALSE(c->IsHidden());
  Click(g, c->m_X + c->m_Width / 2, c->m_Y + c->m_Height / 2);
}

// While a message box waits, its own frames move the pointer onto its Yes
// (else OK) button and click it, as a player does; the texts asked are kept.
// A box left unanswered for long asks the game to quit rather than hang.
class AnsweringBoxes : public AppUiHooks {
 public:
  void FrameStep() override {
    MessageBoxWindow* box = MessageBoxWindow::Running();
    if (box != box_) {
      box_ = box, frames_ = 0;
      if (box && box->Text() && box->Text()->Count() > 0) asked.push_back(box->Text()->EntryText(0));
    }
    if (box) {
      const Control* b = box->m_Yes ? box->m_Yes : box->m_Ok;
      const int x = b ? b->m_X + b->m_Width / 2 : 0, y = b ? b->m_Y + b->m_Height / 2 : 0;
      const int step = frames_++ % 30;
      if (b && step == 2) MoveMouse(x, y);
      if (b && step == 4) Button(x, y, true);
      if (b && step == 5) Button(x, y, false);
      if (frames_ > 600) plat::window::PostQuitMessage(0);
    }
    AppUiHooks::FrameStep();
  }
  std::vector<std::string> asked;

 private:
  MessageBoxWindow* box_ = nullptr;
  int frames_ = 0;
};

const Line kTravelSceneLines[] = {
    // The six reach the gate's zone; the leave plate comes up with its
    // button, and a click on the button takes the squad out.
    {"TheLeaveButtonTakesTheSquadOutByTheGateWithItsTruck",
     [](Game& g) {
       ASSERT_EQ(StratSquads().size(), 1u);
       ASSERT_NE(StratSquads().front()->car, nullptr);
       const SectorInfo* base = TheStrategicWorld()->FindSectorByName("Base");
       ASSERT_NE(base, nullptr);
       const SectorZone* gate = FindSectorZone({0, 0, -30}, base->index);
       ASSERT_NE(gate, nullptr);
       auto allInGate = [&] {
         for (const CharacterEntry* e : StratSquads().front()->members)
           if (!e->actor || !gate->Holds(e->actor->m_Position)) return false;
         return true;
       };
       for (int i = 0; i < 60 && !allInGate(); ++i) g.Seconds(1);
       ASSERT_TRUE(allInGate()) << "the six did not reach the gate's zone";
       g.Frames(3);
       ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud) << "the squad left without the button";
       ASSERT_NE(MainHud::Instance(), nullptr);
       const Control* leave = MainHud::Instance()->Widget(MainHud::hwLeaveButton);
       ClickShownControl(g, leave);
       for (int i = 0; i < 10 && ScreenManager::OpenScreen() != ScreenId::StrategicMap; ++i) g.Seconds(1);
       ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::StrategicMap) << Joined(g.Say("dev_strat"));
       ASSERT_EQ(StratSquads().size(), 1u) << Joined(g.Say("dev_strat"));
       const StratSquad& s = *StratSquads().front();
       EXPECT_EQ(s.state, ssTravelling);
       EXPECT_EQ(s.MemberCount(), 6);
       ASSERT_NE(s.car, nullptr);
       EXPECT_EQ(s.car->Name, "Truck");
       EXPECT_GT(s.Pos.y, base->z);
     }},

    // A click on the map by the Outpost gives the selected squad a flag
    // there; play lets time run; at the Outpost the game asks whether to
    // enter, Yes enters its level with the six in it.
    {"AClickByTheOutpostAndPlayTakeTheSquadIntoItsLevel",
     [](Game& g) {
       StratMapScreen* map = StratMapScreen::instance;
       ASSERT_NE(map, nullptr);
       const SectorInfo* outpost = TheStrategicWorld()->FindSectorByName("Outpost");
       ASSERT_NE(outpost, nullptr);
       StratSquad& s = *StratSquads().front();
       ASSERT_TRUE(s.Selected);
       ASSERT_FALSE(s.HasWayPoints());
       const Point2 at = MapToScreen(outpost->x, outpost->z);
       Click(g, int(at.x) + 2, int(at.y) + 2);
       ASSERT_TRUE(s.HasWayPoints()) << "the click set no way point";
       EXPECT_LT(std::hypot(s.LongDest.x - outpost->x, s.LongDest.y - outpost->z), 10.0f);
       ASSERT_EQ(TheStratMapState().timeButtonState, 1) << "the map opened with time running";
       // Resting on the flag, the pointer is told whose way point it is; the
       // date bar and the car's picture have their hints.
       int squad = -1, index = -1;
       const Point2 flag = MapToScreen(s.LongDest.x, s.LongDest.y);
       ASSERT_TRUE(map->FlagAt(int(flag.x) + 3, int(flag.y) - 3, squad, index));
       MoveMouse(int(flag.x) + 3, int(flag.y) - 3);
       g.Frames(110);  // the squad hints are made again every 102 frames
       ASSERT_NE(map->m_MapArea->m_Hint, nullptr);
       EXPECT_EQ(map->m_MapArea->m_Hint->m_Text, "Way point of " + s.Name());
       ASSERT_NE(map->m_DateBar->m_Hint, nullptr);
       EXPECT_EQ(map->m_DateBar->m_Hint->m_Text, GetLocalString(121, "?"));
       const StratMapScreen::SquadButtons* b = map->ButtonsOf(s.ID);
       ASSERT_TRUE(b && b->car) << "the truck's picture has no control";
       EXPECT_FALSE(b->car->IsHidden());
       EXPECT_GT(b->car->m_Width, 0);
       ASSERT_NE(b->car->m_Hint, nullptr);
       EXPECT_EQ(b->car->m_Hint->m_Text, GetLocalString(503, "?"));
       UiHooks* before = &GetUiHooks();
       AnsweringBoxes answering;
       SetUiHooks(&answering);
       ClickShownControl(g, map->m_Play);
       EXPECT_EQ(TheStratMapState().timeButtonState, 0) << "play did not let time run";
       for (int i = 0; i < 1800; ++i) {
         g.Frames(1);
         if (ScreenManager::OpenScreen() == ScreenId::MainHud && CurrentSector() == outpost->index) break;
       }
       SetUiHooks(before);
       ASSERT_EQ(CurrentSector(), outpost->index) << Joined(answering.asked) << Joined(g.Say("dev_strat"));
       EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud);
       ASSERT_FALSE(answering.asked.empty());
       EXPECT_EQ(answering.asked.back(), "Enter " + outpost->Name + "?");
       EXPECT_EQ(s.state, ssInSector);
       for (const CharacterEntry* e : s.members) {
         ASSERT_NE(e->actor, nullptr);
         EXPECT_EQ(e->sector, outpost->index);
         EXPECT_FALSE(e->leftLevel) << e->actor->Name;
       }
     }},
};

SQ_E2E_LINES(TravelSceneLines, kTravelSceneLines, "--level", "DEMO", "--exec", "Demo\\Travel");

}  // namespace
