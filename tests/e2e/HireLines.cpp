// Hiring in the game as "./run --level DEMO" starts it: two guns for hire
// come in through the gate once Kade has said who he is; the console's
// _hirechar, the quests' IDCode 101, Kade's hiring answer and Dace's own
// conversation open the hire screen with the named actors; OK raises
// "<name> selected", which the demo's program answers. The lines run in order on one game.
#include <string>
#include <vector>

#include "E2eGame.h"
#include "E2eInput.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "core/HookTable.h"
#include "core/LocalStrings.h"
#include "menus/HireScreen.h"
#include "platform/window/Window.h"
#include "quest/GameScriptHost.h"
#include "tactical/hud/ConsoleInfo.h"
#include "ui/Control.h"
#include "ui/ScreenManager.h"

namespace {

using e2e::Actor;
using e2e::AnsweredDefault;
using e2e::AnswersDefault;
using e2e::Game;
using e2e::Joined;
using e2e::Line;
namespace win = plat::window;

ScriptValue HireText(const char* s) {
  ScriptValue v;
  v.SetString(s);
  return v;
}

// A game function called as a script calls it.
void CallScript(int id, std::vector<ScriptValue> args) {
  const int count = int(args.size());
  args.resize(12);
  ScriptValue result;
  GameScriptHost::Instance().UserFunc(id, count, args.data(), &result);
}

// Keys the player presses while the dialogue waits (taken in order).
void HireKeys(std::initializer_list<int> keys) {
  for (int k : keys) {
    win::PostMessage(win::WM_KEYDOWN, win::WPARAM(k), 0);
    win::PostMessage(win::WM_KEYUP, win::WPARAM(k), 0);
  }
}

HireScreen* OpenHire() {
  return ScreenManager::OpenScreen() == ScreenId::Hire ? static_cast<HireScreen*>(ScreenManager::Current()) : nullptr;
}

// A click of the mouse on the control's middle, as the player gives it: a
// control covered by another gets none.
void ClickHireControl(Game& g, const Control* c) { e2e::Click(g, c->m_X + c->m_Width / 2, c->m_Y + c->m_Height / 2); }

bool LogHas(const char* text) {
  const ConsoleInfo& log = TheConsoleInfo();
  for (int i = 0; i < log.Count(); ++i)
    if (std::string(log.Line(i)).find(text) != std::string::npos) return true;
  return false;
}

const Line kHireLines[] = {
    // Kade's first answer ("Who are you?") brings them in, once.
    {"TwoGunsForHireComeInAfterKadesFirstAnswer",
     [](Game& g) {
       EXPECT_EQ(Actor("Dace"), nullptr) << "the scenes at the gate keep their cast";
       HireKeys({'1', 0x0d});
       g.Say("dev_talk Kade Hale");
       g.Frames(2);
       for (const char* name : {"Dace", "Orrin"}) {
         ZMonster* a = Actor(name);
         ASSERT_NE(a, nullptr) << name;
         EXPECT_EQ(a->m_Identity.QuestSide, 1003) << name;
         EXPECT_GT(a->m_Position.z, -26) << name << " stands inside the gate";
       }
       ASSERT_TRUE(Actor("Dace")->m_Identity.RoomName.has_value());
       EXPECT_EQ(Actor("Dace")->m_Identity.RoomName, "Hireling");
       HireKeys({'1', 0x0d});
       g.Say("dev_talk Kade Hale");
       g.Frames(2);
       int named = 0;
       for (int i = 0; i < LiveActorCount(); ++i)
         if (LiveActor(i)->Name && std::string(LiveActor(i)->Name) == "Dace") ++named;
       EXPECT_EQ(named, 1) << "a second answer brings nobody more";
     }},

    // Once they are in, Kade's hiring answer opens the screen with both.
    {"KadesHiringAnswerOffersBoth",
     [](Game& g) {
       HireKeys({'4'});
       g.Say("dev_talk Kade Hale");
       g.Frames(2);
       HireScreen* screen = OpenHire();
       ASSERT_NE(screen, nullptr) << ScreenManager::NameOf(ScreenManager::OpenScreen());
       const auto& slots = HireCandidates();
       EXPECT_EQ(slots[0].Actor(), Actor("Dace"));
       EXPECT_EQ(slots[1].Actor(), Actor("Orrin"));
       EXPECT_FALSE(slots[2].present);
       screen->m_Cancel->m_OnPress(screen->m_Cancel);
       EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud);
       g.Frames(2);
     }},

    // _hirechar: the named actors with their faces, skills and equipment;
    // Cancel leaves on its press.
    {"TheConsoleOffersTheNamedActors",
     [](Game& g) {
       g.Say("_hirechar Dace Orrin");
       HireScreen* screen = OpenHire();
       ASSERT_NE(screen, nullptr);
       const auto& slots = HireCandidates();
       EXPECT_EQ(slots[0].Actor(), Actor("Dace"));
       EXPECT_EQ(slots[1].Actor(), Actor("Orrin"));
       EXPECT_FALSE(slots[2].present);
       const std::string head = GetLocalString(910, "");
       EXPECT_EQ(slots[0].equipment.rfind(head, 0), 0u) << slots[0].equipment;
       EXPECT_GT(slots[0].equipment.size(), head.size()) << "Dace carries a pistol";
       g.Frames(2);
       EXPECT_EQ(screen->m_Selected, 0);
       screen->m_Cancel->m_OnPress(screen->m_Cancel);
       EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud);
       g.Frames(2);
     }},

    // IDCode 101: the non-empty names fill the first slots in order.
    {"IdCode101FillsTheFirstSlots",
     [](Game& g) {
       CallScript(101, {HireText(""), HireText("Orrin"), HireText(""), HireText("Dace"), HireText(""), HireText("")});
       HireScreen* screen = OpenHire();
       ASSERT_NE(screen, nullptr);
       const auto& slots = HireCandidates();
       EXPECT_EQ(slots[0].Actor(), Actor("Orrin"));
       EXPECT_EQ(slots[1].Actor(), Actor("Dace"));
       for (int i = 2; i < kHireSlots; ++i) EXPECT_FALSE(slots[std::size_t(i)].present) << i;
       g.Frames(2);
       screen->m_Cancel->m_OnPress(screen->m_Cancel);
       g.Frames(2);
     }},

    // Dace's conversation opens the screen; the second face chosen, OK
    // raises "Orrin selected" and the demo's program answers it.
    {"DaceOffersBothAndOkRaisesTheChoice",
     [](Game& g) {
       ASSERT_FALSE(LogHas("Orrin takes the job"));
       HireKeys({'1'});
       g.Say("dev_talk Dace Hale");
       g.Frames(2);
       HireScreen* screen = OpenHire();
       ASSERT_NE(screen, nullptr) << ScreenManager::NameOf(ScreenManager::OpenScreen());
       EXPECT_EQ(HireCandidates()[0].Actor(), Actor("Dace"));
       ClickHireControl(g, screen->m_Slots[1]);
       EXPECT_EQ(screen->m_Selected, 1);
       ClickHireControl(g, screen->m_Ok);
       EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud);
       g.Frames(2);
       EXPECT_TRUE(LogHas("Orrin takes the job")) << "the program heard \"Orrin selected\"";
     }},

    {"TheHireHookIsConnected",
     [](Game& g) {
       const std::vector<std::string> out = g.Say("dev_hooks");
       EXPECT_FALSE(AnswersDefault(out, "OpenHireScreen")) << Joined(out);
       EXPECT_FALSE(AnsweredDefault("OpenHireScreen"));
     }},
};

SQ_E2E_LINES(HireLines, kHireLines, "--level", "DEMO");

}  // namespace
