/*
 * Runs message boxes and the difficulty dialog through their modal loop, which blocks the caller
 * until an answer comes. A test therefore queues its steps first; the frame hook draws the screen
 * and then runs one step per frame, and the last step normally ends the loop. Steps act through
 * key and mouse input, and the returned flags are compared afterwards. One test answers through
 * window messages posted by a second thread instead, to check that the loop lets go of the game
 * lock.
 */
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "MultiPlayer/Manager.h"
#include "game/GameModes.h"
#include "platform/window/Messages.h"
#include "platform/window/Window.h"
#include "rules/GameComplexity.h"
#include "ui/BasicController.h"
#include "ui/DifficultyDialog.h"
#include "ui/MessageBox.h"
#include "ui/ScreenManager.h"
#include "ui/Scroller.h"
#include "ui/TextList.h"
#include "ui/UiTestSupport.h"

namespace win = plat::window;

namespace {

// Steps run one per frame of the modal loop, after the frame drew the screen.
std::deque<std::function<void()>> g_script;

// Drawing comes first so that a step meets the screen as this frame laid it out. With an empty
// script the loop just goes on, which suits a test that is answered from elsewhere.
void RunScript(TestHooks&) {
  ScreenManager::Draw(0.02f);
  if (g_script.empty()) return;
  // The step leaves the queue before it runs, so it may itself change the script.
  auto step = std::move(g_script.front());
  g_script.pop_front();
  step();
}

// Stands in for the application's window procedure: posted mouse messages become controller input,
// just as a direct click does.
win::LRESULT RouteToController(std::uint32_t msg, win::WPARAM w, win::LPARAM l) {
  GetBasicController().OnWindowMessage(msg, w, l);
  return 0;
}

class MessageBoxTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    render_.Define("bmp\\HUD\\MessageBox\\Back.sqb", 300, 200);  // at (250, 200)
    for (const char* b : {"YesBtn", "NoBtn", "OKBtn", "CancelBtn"})
      render_.Define(std::string("bmp\\HUD\\MessageBox\\") + b + ".sqb", 60, 20);
    render_.Define("bmp\\HUD\\MessageBox\\Scroller.sqb", 10, 100);
    render_.Define("bmp\\HUD\\MessageBox\\ScrollerPimpa.sqb", 10, 10);
    g_script.clear();
    hooks_.onFrame = RunScript;
    win::Msg m;
    // Empties the message queue, so that a message left by an earlier test cannot answer the next
    // box.
    while (win::PeekMessage(&m, true)) {
    }
  }
  void TearDown() override {
    // Steps capture locals of their test by reference, so none may be left for a later test.
    g_script.clear();
    win::SetWindowProc(nullptr);
    UiTest::TearDown();
  }
  static void Key(int vk) { GetBasicController().HandleInput(KeyCode(vk)); }
};

TEST_F(MessageBoxTest, AnswersByKeysAndClicksWithTheButtonFlags) {
  struct Case {
    const char* name;
    int buttons;
    std::function<void()> action;
    int expected;
  };
  const Case cases[] = {
      {"Escape on Yes/No", mbYes | mbNo, [] { Key(27); }, mbNo},
      {"Escape on OK", mbOk, [] { Key(27); }, mbOk},
      {"Escape on OK/Cancel", mbOk | mbCancel, [] { Key(27); }, mbCancel},
      {"Enter on Yes/No", mbYes | mbNo, [] { Key(13); }, mbYes},
      {"Space on OK", mbOk, [] { Key(32); }, mbOk},
      {"click Yes", mbYes | mbNo, [] { ClickAt(270, 330); }, mbYes},
      {"click No", mbYes | mbNo, [] { ClickAt(400, 330); }, mbNo},
      {"click OK", mbOk, [] { ClickAt(330, 330); }, mbOk},
      {"click Cancel", mbOk | mbCancel, [] { ClickAt(400, 330); }, mbCancel},
      {"click Cancel of three", mbYes | mbNo | mbCancel, [] { ClickAt(250 + 195 + 5, 330); }, mbCancel},
  };
  for (const Case& c : cases) {
    // The script must be ready before the call, since Show returns only after the box has been
    // answered or stopped.
    g_script = {c.action};
    EXPECT_EQ(MessageBoxWindow::Show("Question?", c.buttons), c.expected) << c.name;
    EXPECT_EQ(ScreenManager::Current(), nullptr) << c.name;  // the screen before it is current again
  }
}

// A press counts only when the release hits the same button. The press is on Yes and the final
// Escape gives No, so an answer taken too early would show as a different flag.
TEST_F(MessageBoxTest, ReleasingOffTheButtonAndClickingOutsideDoNotAnswer) {
  int frames = 0;
  g_script = {[] { PressAt(270, 330); }, [] { ReleaseAt(200, 100); },  // moved off the button
              [] { ClickAt(10, 10); },                                 // outside the panel: the catch control
              [&] { frames = hooks_.frames; }, [] { Key(27); }};
  EXPECT_EQ(MessageBoxWindow::Show("Question?", mbYes | mbNo), mbNo);
  // Press, release and outside click take frames 1 to 3; reaching the fourth step in frame 4
  // proves that the box was still open.
  EXPECT_EQ(frames, 4);
}

// In a single-player game the box adds bit 4 to the pause bits and puts the old value back at the
// end. In multiplayer it must not touch them: the step clears the bits from 2 to 0, and a restore
// would bring the 2 back.
TEST_F(MessageBoxTest, PausesTheGameUnlessMultiplayerAndRestoresIt) {
  hooks_.pauseBits = 1;  // soft pause on before
  int during = 0;
  g_script = {[&] { during = hooks_.pauseBits; }, [] { Key(13); }};
  MessageBoxWindow::Show("Paused?", mbOk);
  EXPECT_EQ(during, 1 | 4);  // the system pause meanwhile
  EXPECT_EQ(hooks_.pauseBits, 1);

  SetGameType(GameKind::Multiplayer);
  hooks_.systemPauseRequests = 0;
  hooks_.pauseBits = 2;
  g_script = {[&] { hooks_.pauseBits = 0; }, [] { Key(13); }};
  MessageBoxWindow::Show("Network game", mbOk);
  EXPECT_EQ(hooks_.systemPauseRequests, 0);
  EXPECT_EQ(hooks_.pauseBits, 0);  // not restored
}

TEST_F(MessageBoxTest, ShortTextIsCentredLongTextScrolls) {
  std::unique_ptr<MessageBoxWindow> box = MessageBoxWindow::Create(mbOk);
  box->Text()->AddLine("Short", 0xff000000u, 2, 0);
  int textY = 0;
  // Starts with the wrong value, so the check fails if the step never runs.
  bool scrollerShown = true;
  g_script = {[&] {
                textY = box->Text()->m_Y;
                scrollerShown = !box->GetScroller()->m_Hidden;
              },
              [] { Key(13); }};
  box->RunModal();
  // Panel top 200 + margin 10.15 + (115.85 - 10) / 2.
  EXPECT_EQ(textY, 263);
  EXPECT_FALSE(scrollerShown);

  std::string lines;
  // The '^' ends a line. Thirty lines of 10 pixels need 300, far more than the text area of
  // 115.85, so the scroller has to appear.
  for (int i = 0; i < 30; ++i) lines += "line " + std::to_string(i) + " of a text wide enough to reach the scroller^";
  render_.Define("bmp\\HUD\\MessageBox\\ScrollerPimpa.sqb", 30, 10);  // a wide thumb: the text must narrow
  box = MessageBoxWindow::Create(mbOk);
  box->Text()->AddLine(lines.c_str(), 0xff000000u, 2, 0);
  float top = 0, afterUp = 0, afterDown = 0;
  g_script = {[&] {
                EXPECT_FALSE(box->GetScroller()->m_Hidden);
                // The text keeps clear of the scroller.
                EXPECT_LE(box->Text()->m_X + box->Text()->WidestLine(), 250 + box->GetScroller()->m_OffsetX);
                top = box->GetScroller()->m_Pos;
                Key(38);
                afterUp = box->GetScroller()->m_Pos;
                Key(40);
                // Pressed twice: each Down lowers the position by 10, which gives the 20 expected
                // below.
                Key(40);
                afterDown = box->GetScroller()->m_Pos;
              },
              [] { Key(13); }};
  box->RunModal();
  // The text starts at its top: the maximum, which Up cannot pass.
  EXPECT_FLOAT_EQ(afterUp, top);
  EXPECT_FLOAT_EQ(afterDown, top - 20);
}

TEST_F(MessageBoxTest, DrawsTheScreenBehindAndKeepsThePreviousScreenAlive) {
  ScreenManager::Open(ScreenId::MainMenu);
  ScreenManager::Open(ScreenId::NewGame);
  Window* previous = ScreenManager::Previous();
  // Without a real previous screen the later comparison would only compare null with null.
  ASSERT_NE(previous, nullptr);
  bool drewBackground = false;
  g_script = {[&] {
                // What the application's frame does at its start and when it draws; the
                // modal flag tells it to leave the game update to the frame that opened the box.
                EXPECT_TRUE(ScreenManager::IsModal());
                // While the box is modal this call must free nothing; the same call after the box
                // has closed does free the screen.
                ScreenManager::DeletePrevious();
                render_.draws.clear();
                ScreenManager::Draw(0.02f);
                drewBackground = render_.Drew("7  NewGameMenu");
              },
              [] { Key(27); }};
  MessageBoxWindow::Show("Leave?", mbYes | mbNo);
  EXPECT_TRUE(drewBackground);
  EXPECT_EQ(ScreenManager::Previous(), previous);  // still alive: a callback of it may have asked
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::NewGame);
  ScreenManager::DeletePrevious();
  EXPECT_EQ(ScreenManager::Previous(), nullptr);
}

// A box opened in the middle of a frame, answered by clicks that another
// thread posts, while a network thread waits for the game lock.
TEST_F(MessageBoxTest, ModalLoopGivesTheGameLockAwayAndTakesClicksFromAnotherThread) {
  MultiPlayerManager manager;
  gMultiPlayer = &manager;
  // Routes the posted messages to the controller; without it the clicks would never reach the box.
  win::SetWindowProc(RouteToController);
  ScreenManager::Open(ScreenId::MainMenu);

  // Guards the two flags below. All waiting threads share one condition variable with different
  // predicates, hence notify_all.
  std::mutex m;
  std::condition_variable cv;
  bool networkDone = false, finished = false;
  std::atomic<bool> lockedWhileModal{false};
  std::atomic<int> depthSeen{-1};

  std::thread network([&] {
    while (!hooks_.modalMarker) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    manager.Lock();
    // Read while the lock is held: true means that the lock was obtained during the box and not
    // after it had closed.
    lockedWhileModal = hooks_.modalMarker.load();
    // Depth 1 is this thread's own lock, so nothing of the main thread's two levels was left.
    depthSeen = manager.LockDepth();
    manager.Unlock();
    std::lock_guard<std::mutex> g(m);
    networkDone = true;
    cv.notify_all();
  });
  std::thread input([&] {
    std::unique_lock<std::mutex> g(m);
    // The click waits for the network thread; otherwise the box could close before the lock had
    // been tried.
    cv.wait(g, [&] { return networkDone; });
    win::PostMessage(win::WM_MOUSEMOVE, 0, win::MakeLParam(270, 330));
    win::PostMessage(win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MakeLParam(270, 330));
    win::PostMessage(win::WM_LBUTTONUP, 0, win::MakeLParam(270, 330));
  });
  // Ends a stuck loop instead of hanging the test run.
  std::thread watchdog([&] {
    // Clearing the running flag makes the loop end with 0, so the comparison with Yes fails.
    // Setting the finished flag wakes this thread early in a normal run.
    std::unique_lock<std::mutex> g(m);
    if (!cv.wait_for(g, std::chrono::seconds(20), [&] { return finished; })) hooks_.running = false;
  });

  // The frame holds the lock twice: the main loop's pass and the frame's own.
  manager.Lock();
  manager.Lock();
  const int answer = MessageBoxWindow::Show("Leave the sector?", mbYes | mbNo);
  EXPECT_EQ(manager.LockDepth(), 2);
  EXPECT_TRUE(manager.HoldsLock());
  manager.Unlock();
  manager.Unlock();
  {
    std::lock_guard<std::mutex> g(m);
    finished = true;
    cv.notify_all();
  }
  // The threads use locals of this test by reference, so they must end before it returns. The
  // results are compared after the joins.
  network.join();
  input.join();
  watchdog.join();

  EXPECT_EQ(answer, mbYes);
  EXPECT_TRUE(lockedWhileModal);
  EXPECT_EQ(depthSeen, 1);
  EXPECT_FALSE(hooks_.modalMarker);
  EXPECT_FALSE(ScreenManager::IsModal());
  // The manager is a local object, so the global must not point to it any longer.
  gMultiPlayer = nullptr;
}

// A stopped game ends the loop without a button: the answer is 0, and a caller must not take it
// for OK or Cancel.
TEST_F(MessageBoxTest, EndsUnansweredWhenTheGameStops) {
  g_script = {[&] { hooks_.running = false; }};
  EXPECT_EQ(MessageBoxWindow::Show("Bye", mbOk), 0);
  hooks_.running = true;
}

class DifficultyTest : public MessageBoxTest {
 protected:
  void SetUp() override {
    MessageBoxTest::SetUp();
    // The position fits a panel centred on 800 by 600: (800 - 300) / 2 = 250 and (600 - 160) / 2 =
    // 220.
    render_.Define("bmp\\HUD\\GameComplexity\\GC_Back.sqb", 300, 160);  // at (250, 220)
    render_.Define("bmp\\HUD\\GameComplexity\\GC_Ok.sqb", 30, 20);
    for (const char* b : {"Easy", "Normal", "Hard", "Custom"}) {
      render_.Define(std::string("bmp\\HUD\\GameComplexity\\GC_") + b + "_off.sqb", 60, 20);
      render_.Define(std::string("bmp\\HUD\\GameComplexity\\gc_") + b + "_on.sqb", 60, 20);
    }
  }
  // Level buttons: a gap of (300 - 180) / 4 = 30: easy at 30, normal at 120, hard at 210 (y 43); custom at 120 (y 71).
  static void ClickLevel(int level) {
    const int xs[4] = {30, 120, 210, 120}, ys[4] = {43, 43, 43, 71};
    ClickAt(250 + xs[level] + 5, 220 + ys[level] + 5);
  }
};

// The result reports a choice of custom and a cancel as separate bits, which can come together;
// the other levels give 0. The level itself is read from the global.
TEST_F(DifficultyTest, ResultBitsAndTheLevelAppliedLast) {
  g_script = {[] { Key(13); }};
  EXPECT_EQ(OpenDifficultyDialog(), 0);
  EXPECT_EQ(GameComplexity, gcMedium);

  // The OK button is 30 wide and centred: (300 - 30) / 2 = 135.
  g_script = {[] { ClickLevel(3); }, [] { ClickAt(250 + 135 + 5, 220 + 117 + 5); }};  // custom, then OK
  EXPECT_EQ(OpenDifficultyDialog(), ddCustomChosen);
  EXPECT_EQ(GameComplexity, gcCustom);

  g_script = {[] { ClickLevel(3); }, [] { Key(27); }};
  EXPECT_EQ(OpenDifficultyDialog(), ddCustomChosen | ddCancelled);

  bool onlyEasyLit = false;
  // Hard and then easy: the later choice must put out the earlier button and be the one applied.
  g_script = {[] { ClickLevel(2); }, [] { ClickLevel(0); },
              [&] {
                // The dialog can be reached this way only while it runs, so its buttons are
                // examined inside a step.
                DifficultyDialog* d = RunningDifficultyDialog();
                onlyEasyLit = d->LevelButton(0)->m_PressedLook && !d->LevelButton(1)->m_PressedLook &&
                              !d->LevelButton(2)->m_PressedLook && !d->LevelButton(3)->m_PressedLook;
              },
              [] { Key(32); }};
  EXPECT_EQ(OpenDifficultyDialog(), 0);
  EXPECT_TRUE(onlyEasyLit);
  EXPECT_EQ(GameComplexity, gcEasy);
  EXPECT_EQ(RunningDifficultyDialog(), nullptr);
}

}  // namespace
