/*
 * Checks how the screen manager switches screens: building them by number, keeping the old one
 * until the next frame, refusing or deferring a switch, and going back through the screen stack. A
 * screen replaced by another becomes the previous one and is destroyed by a separate call, so
 * tests make that call themselves where a frame would. Small window types make lifetime, wheel
 * scrolling and typing visible. Hooks record state changes and deferred switches, and the
 * manager's state is compared with them.
 */
#include <memory>

#include "MultiPlayer/Manager.h"
#include "game/GameModes.h"
#include "ui/BasicController.h"
#include "ui/EditBox.h"
#include "ui/MessageBox.h"
#include "ui/ScreenManager.h"
#include "ui/TextList.h"
#include "ui/UiTestSupport.h"
#include "ui/Window.h"

namespace {

class ScreenManagerTest : public UiTest {};

// Number of counted screens in existence. It outlives a test, so a test that uses it sets it to 0
// first.
int g_alive = 0;

struct CountedScreen : Window {
  CountedScreen() { ++g_alive; }
  ~CountedScreen() override { --g_alive; }
};

std::unique_ptr<Window> MakeOwnedCounted() { return std::make_unique<CountedScreen>(); }

TEST_F(ScreenManagerTest, OpensByNumberAndFreesThePreviousScreenAtTheNextFrame) {
  g_alive = 0;
  ScreenManager::RegisterScreen(ScreenId::Load, MakeOwnedCounted);
  ScreenManager::Open(ScreenId::Load);
  Window* load = ScreenManager::Current();
  ASSERT_NE(load, nullptr);
  EXPECT_EQ(load->m_ScreenNumber, ScreenId::Load);
  EXPECT_EQ(load->m_Hidden, 0);
  EXPECT_EQ(ScreenManager::Instance(ScreenId::Load), load);
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::Load);
  // One entry per actual switch; the number and the frame mode are recorded together.
  ASSERT_EQ(hooks_.states.size(), 1u);
  EXPECT_EQ(hooks_.states[0], std::make_pair(ScreenId::Load, FrameMode::Menus));
  EXPECT_EQ(GetBasicController().Mode(), cmUserInterface);

  ScreenManager::Open(ScreenId::Load);  // already open: not even rebuilt
  EXPECT_EQ(ScreenManager::Current(), load);
  EXPECT_EQ(g_alive, 1);

  // No factory is registered for this number here, so a placeholder opens, and the counted screen
  // moves to the previous slot.
  ScreenManager::Open(ScreenId::StrategicMap);
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::StrategicMap);
  EXPECT_EQ(ScreenManager::Instance(ScreenId::Load), nullptr);  // no longer reachable...
  EXPECT_EQ(ScreenManager::Previous(), load);                   // ...but alive until the next frame
  EXPECT_EQ(g_alive, 1);
  EXPECT_EQ(hooks_.states.back(), std::make_pair(ScreenId::StrategicMap, FrameMode::Strategic));
  ScreenManager::DeletePrevious();
  EXPECT_EQ(g_alive, 0);
  EXPECT_EQ(ScreenManager::Previous(), nullptr);

  // A screen not built yet shows its number and name; over the level view
  // only when the developer asks.
  render_.draws.clear();
  ScreenManager::Draw(0.02f);
  EXPECT_TRUE(render_.Drew("3  StratMapScreen"));
  ScreenManager::Open(ScreenId::MainHud);
  render_.draws.clear();
  ScreenManager::Draw(0.02f);
  EXPECT_FALSE(render_.Drew("0  MainHud"));
  ScreenManager::SetShowScreenNames(true);
  ScreenManager::Draw(0.02f);
  EXPECT_TRUE(render_.Drew("0  MainHud"));
  // The setting is shared by the whole program and must not reach later tests.
  ScreenManager::SetShowScreenNames(false);
}

// Both cases open the same number. With a factory the counted screen is built; after
// unregistering, a placeholder with the right number stands there and the counter stays 0.
TEST_F(ScreenManagerTest, FactoriesBuildTheScreenAndForgottenOnesStandAsPlaceholders) {
  struct Case {
    const char* name;
    void (*connect)();
    bool counted;
  };
  const Case cases[] = {
      {"owned", [] { ScreenManager::RegisterScreen(ScreenId::Hire, &MakeOwnedCounted); }, true},
      {"forgotten",
       [] {
         ScreenManager::RegisterScreen(ScreenId::Hire, &MakeOwnedCounted);
         ScreenManager::UnregisterScreen(ScreenId::Hire);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_alive = 0;
    c.connect();
    ScreenManager::Open(ScreenId::Hire);
    ASSERT_NE(ScreenManager::Current(), nullptr);
    EXPECT_EQ(ScreenManager::Current()->m_ScreenNumber, ScreenId::Hire);
    EXPECT_EQ(g_alive, c.counted ? 1 : 0);
    ScreenManager::Open(ScreenId::Load);
    // Opening another screen only made the counted one the previous screen; this call destroys it.
    ScreenManager::DeletePrevious();
    EXPECT_EQ(g_alive, 0);
    ScreenManager::UnregisterScreen(ScreenId::Hire);
  }
}

// A refused switch leaves the same window current, so comparing the pointer is enough. Each of the
// three carrying modes must block it on its own, and returning to the interface mode allows it
// again.
TEST_F(ScreenManagerTest, RefusedWhilePlanningOrCarryingSomething) {
  ScreenManager::Open(ScreenId::MainMenu);
  Window* menu = ScreenManager::Current();
  hooks_.planning = true;
  ScreenManager::Open(ScreenId::NewGame);
  EXPECT_EQ(ScreenManager::Current(), menu);
  hooks_.planning = false;
  for (int mode : {cmItemOnCursor, cmInventoryDrag, cmGraphDrag}) {
    GetBasicController().SetMode(mode, nullptr, false);
    ScreenManager::Open(ScreenId::NewGame);
    EXPECT_EQ(ScreenManager::Current(), menu) << mode;
  }
  GetBasicController().SetMode(cmUserInterface, nullptr, false);
  ScreenManager::Open(ScreenId::NewGame);
  EXPECT_NE(ScreenManager::Current(), menu);
  ScreenManager::Open(ScreenId(99));  // no such screen
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::NewGame);
}

// Entering the tactical screen from the main menu purges once; coming from dialogue or the
// multiplayer wait, or during a level change, it does not. The controller mode and the frame mode
// are the same in all four cases.
TEST_F(ScreenManagerTest, TacticalScreenPurgesTexturesUnlessComingFromDialogueOrWaiting) {
  struct Case {
    ScreenId from;
    bool levelChange;
    int purges;
  };
  const Case cases[] = {{ScreenId::MainMenu, false, 1},
                        {ScreenId::Talk, false, 0},
                        {ScreenId::MultiplayerWait, false, 0},
                        {ScreenId::MainMenu, true, 0}};
  for (const Case& c : cases) {
    // Each case starts without an open screen, so the one named in the case is really the one
    // before the HUD.
    ScreenManager::CloseAll();
    render_.purges = 0;
    hooks_.levelChanging = c.levelChange;
    ScreenManager::Open(c.from);
    ScreenManager::Open(ScreenId::MainHud);
    EXPECT_EQ(render_.purges, c.purges) << "from " << int(c.from);
    EXPECT_EQ(GetBasicController().Mode(), cmMove);
    EXPECT_EQ(hooks_.states.back(), std::make_pair(ScreenId::MainHud, FrameMode::Tactical));
  }
}

TEST_F(ScreenManagerTest, SwitchDuringAModalBoxIsDeferredAndAnswersTheBox) {
  ScreenManager::Open(ScreenId::MainMenu);
  Window* menu = ScreenManager::Current();
  // A callback of the box asks for a switch while the loop runs.
  hooks_.onFrame = [](TestHooks& h) {
    // Asks once, in the first frame, while the box is still modal.
    if (h.frames == 1) ScreenManager::Open(ScreenId::Load);
  };
  const int answer = MessageBoxWindow::Show("Question", mbYes | mbNo);
  // The box has no OK button, so this answer can only come from the refused switch that closed it.
  // The wanted screen is posted for later instead.
  EXPECT_EQ(answer, mbOk);
  ASSERT_EQ(hooks_.posted.size(), 1u);
  EXPECT_EQ(hooks_.posted[0], ScreenId::Load);
  EXPECT_EQ(ScreenManager::Current(), menu);  // nothing switched yet
  EXPECT_FALSE(ScreenManager::IsModal());
}

// The stack stores screen numbers, not windows. Going back pops a number and remembers the screen
// being left, so that pushing that screen again is refused once.
TEST_F(ScreenManagerTest, ScreenStackRemembersAndGoesBack) {
  ScreenStack& s = gScreenStack;
  ScreenManager::Open(ScreenId::StrategicMap);
  EXPECT_TRUE(s.PushCurrent());
  ScreenManager::Open(ScreenId::PersonalInfo);
  EXPECT_TRUE(s.PushCurrent());
  ScreenManager::Open(ScreenId::Trade);
  // The stack held the strategic map and the personal screen; the top one is popped and opened,
  // and one entry remains.
  EXPECT_EQ(s.Back(), ScreenId::PersonalInfo);
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::PersonalInfo);
  EXPECT_EQ(s.m_Remembered, ScreenId::Trade);
  // Pushing the remembered screen does nothing (but forgets it).
  ScreenManager::Open(ScreenId::Trade);
  s.m_Remembered = ScreenId::Trade;
  EXPECT_FALSE(s.PushCurrent());
  EXPECT_EQ(s.m_Remembered, ScreenId::None);
  EXPECT_EQ(s.Count(), 1);

  // Back to the dialogue without partners: the tactical HUD, when the local
  // side has members.
  struct QuietSides : MultiPlayerHooks {
    void SetActorSide(WorldObject*, int) override {}
  } quiet;
  MultiPlayerManager sides(&quiet);
  gMultiPlayer = &sides;
  s.Clear();
  ScreenManager::Open(ScreenId::Talk);
  s.PushCurrent();
  ScreenManager::Open(ScreenId::Trade);
  // The number is popped and returned although no dialogue opens: without partners or members of
  // the local side the trade screen stays.
  EXPECT_EQ(s.Back(), ScreenId::Talk);
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::Trade);
  s.PushCurrent();  // remembered is 5: not pushed
  // Written directly, because PushCurrent could only store the open screen, which is Trade.
  s.m_Numbers[s.m_Top++] = ScreenId::Talk;
  int member = 0;
  sides.AddMember(sides.LocalSideIndex(), reinterpret_cast<WorldObject*>(&member));
  EXPECT_EQ(s.Back(), ScreenId::Talk);
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud);
  // Taken out before the int and the manager go out of scope.
  sides.RemoveMember(sides.LocalSideIndex(), reinterpret_cast<WorldObject*>(&member));
  gMultiPlayer = nullptr;

  // Numbers that are not reopened, and the bounds.
  s.Clear();
  s.m_Numbers[s.m_Top++] = ScreenId::OptionsControls;
  // The return value tells what was popped, not what is open: this number is not reopened and the
  // HUD stays.
  EXPECT_EQ(s.Back(), ScreenId::OptionsControls);
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud);
  EXPECT_EQ(s.Pop(), ScreenId::None);  // empty: refused
  EXPECT_EQ(s.Count(), 0);
  for (int i = 0; i < ScreenStack::kCapacity; ++i) {
    // Going back has remembered the HUD, which would make the first push refuse. The same screen
    // may be pushed repeatedly until the stack is full.
    s.m_Remembered = ScreenId::None;
    EXPECT_TRUE(s.PushCurrent());
  }
  EXPECT_FALSE(s.PushCurrent());  // full: refused
  EXPECT_EQ(s.Count(), ScreenStack::kCapacity);
}

}  // namespace

namespace {

// The list is a member of the screen, so the wheel pointer stays valid exactly as long as the
// window does.
struct ListScreen : Window {
  ListScreen() : list(100, 30, 20, 40, 0) {
    for (const char* t : {"one", "two", "three", "four", "five"}) list.AddLine(t, 0xffffffffu, 0, 0);
    m_WheelList = &list;
  }
  TextList list;
};

struct EditScreen : Window {
  EditScreen() {
    box = new EditBox(10, 10, 2, 2, 200, nullptr, nullptr, 0, 0xffffffffu);
    AppendControl(m_Controls, box, true);
  }
  EditBox* box;
};

// The manager passes wheel and typed input to the open screen and returns false when there is no
// taker: no screen, no list for the wheel, no edit box, or one without focus.
TEST_F(ScreenManagerTest, TheWheelScrollsTheScreensListAndTypedTextReachesItsFocusedBox) {
  EXPECT_FALSE(ScreenManager::ScrollByWheel(1));  // no screen
  ScreenManager::RegisterScreen(ScreenId::StrategicMap,
                                []() -> std::unique_ptr<Window> { return std::make_unique<ListScreen>(); });
  ScreenManager::Open(ScreenId::StrategicMap);
  // The cast holds because the factory registered above builds this very type.
  auto* screen = static_cast<ListScreen*>(ScreenManager::Current());
  float before = screen->list.m_Offset;
  EXPECT_TRUE(ScreenManager::ScrollByWheel(-1));
  EXPECT_LT(screen->list.m_Offset, before);
  EXPECT_FALSE(ScreenManager::TypeCharacter('x'));  // no edit box there

  ScreenManager::RegisterScreen(ScreenId::PersonalInfo,
                                []() -> std::unique_ptr<Window> { return std::make_unique<EditScreen>(); });
  ScreenManager::Open(ScreenId::PersonalInfo);
  auto* edit = static_cast<EditScreen*>(ScreenManager::Current());
  EXPECT_FALSE(ScreenManager::ScrollByWheel(1));
  EXPECT_FALSE(ScreenManager::TypeCharacter('x'));  // not focused
  edit->box->SetFocus(true);
  // Of the four codes the box keeps 0xCF and x; 0x98 and the control code 0x01 are dropped.
  for (int c : {0xCF, 0x98, int('x'), 0x01}) ScreenManager::TypeCharacter(c);
  // The hex escape ends before x, which is no hex digit, so the string has two characters.
  EXPECT_STREQ(edit->box->Text(), "\xCFx");
}

}  // namespace
