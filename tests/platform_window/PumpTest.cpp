// The message queue across threads and signals, key state and the cursor.
#include <csignal>
#include <thread>

#include "platform_window/WindowFixture.h"

namespace {

using namespace wintest;

// Posts from several threads; each thread's messages arrive whole and in order.
void ExpectPostsArrive() {
  // Run both with and without a window, so it must not depend on one.
  constexpr int kThreads = 3, kEach = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      // The message number and lParam both name the thread and wParam counts its posts, so a
      // mixed-up message shows as a mismatch.
      for (int i = 0; i < kEach; ++i) PostMessage(WM_MUSIC_SLOT0 + std::uint32_t(t), WPARAM(i), LPARAM(t));
    });
  // The next number due from each thread. Order is checked within a thread only, since the threads
  // may interleave in any way.
  int next[kThreads] = {};
  int got = 0;
  Msg m;
  while (got < kThreads * kEach) {
    // The time limit turns a lost message into a failure instead of a hang.
    ASSERT_TRUE(WaitMessage(5000)) << "posted messages stopped after " << got;
    // One wake-up may stand for many posts, so the queue is emptied before waiting again.
    while (PeekMessage(&m, true)) {
      int t = int(m.message - WM_MUSIC_SLOT0);
      // Range checks come first because `t` indexes `next`.
      ASSERT_GE(t, 0);
      ASSERT_LT(t, kThreads);
      EXPECT_EQ(m.lParam, t);
      EXPECT_EQ(m.wParam, WPARAM(next[t]));
      ++next[t];
      ++got;
    }
  }
  for (auto& th : threads) th.join();
}

// GetMessage blocks until a message posted later from another thread arrives.
void ExpectGetMessageWakes() {
  std::thread poster([] {
    // Gives the main thread time to block inside GetMessage, so that the post has to wake it.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    PostMessage(WM_MUSIC_SPEECH, 0, 0);
  });
  Msg m;
  EXPECT_TRUE(GetMessage(&m));
  EXPECT_EQ(m.message, WM_MUSIC_SPEECH);
  poster.join();
  // The quit message makes GetMessage return false and carries the exit code in wParam. Reading it
  // also uses it up, which the windowless test relies on when it expects an empty queue
  // afterwards.
  PostQuitMessage(3);
  EXPECT_FALSE(GetMessage(&m));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
}

class PumpTest : public WindowTest {};

TEST_F(PumpTest, MessagesPostedFromOtherThreadsArriveInOrder) {
  ExpectPostsArrive();
  ExpectGetMessageWakes();
}

TEST(PumpWithoutWindow, MessagesPostedFromOtherThreadsArriveInOrder) {
  // The fixture is left out on purpose: posting and waiting must work before a window exists.
  ASSERT_FALSE(HasWindow());
  ExpectPostsArrive();
  ExpectGetMessageWakes();
  Msg m;
  EXPECT_FALSE(PeekMessage(&m, false));
  EXPECT_FALSE(WaitMessage(10));
}

TEST_F(PumpTest, PeekWithoutRemoveLeavesTheMessage) {
  PostMessage(WM_MUSIC_SLOT1, 5, 6);
  Msg m;
  // The first peek leaves the message in place, so the second finds the same one and removes it;
  // the last peek proves there was a single copy.
  ASSERT_TRUE(PeekMessage(&m, false));
  ASSERT_TRUE(PeekMessage(&m, true));
  EXPECT_EQ(m.message, WM_MUSIC_SLOT1);
  EXPECT_EQ(m.wParam, 5u);
  EXPECT_EQ(m.lParam, 6);
  EXPECT_FALSE(PeekMessage(&m, true));
}

TEST_F(PumpTest, TerminationSignalClosesLikeTheWindowButton) {
  InstallQuitSignalHandlers();
  std::raise(SIGTERM);
  std::vector<Seen> expect = {{WM_CLOSE, 0, 0}, {WM_DESTROY, 0, 0}};
  EXPECT_EQ(Drain(), expect);
  // Needed before the second signal: after one has been caught, the next would end the process, as
  // QuitSignal shows. Installing again starts afresh.
  InstallQuitSignalHandlers();
  std::raise(SIGINT);
  expect = {{WM_CLOSE, 0, 0}};  // the window is gone already: no second destroy
  EXPECT_EQ(Drain(), expect);
  // Puts the default actions back so that later tests don't run with these handlers.
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
}

TEST(QuitSignal, ASecondSignalEndsTheProcess) {
  // The threadsafe style runs the test again in a fresh process, so the child does not depend on
  // threads left in this one. Its exit(0) is reached only if the second signal failed to kill it,
  // and then the expected death does not match.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        InstallQuitSignalHandlers();
        std::raise(SIGTERM);
        std::raise(SIGTERM);
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "");
}

TEST_F(PumpTest, KeyStateFollowsTheTranslatedEvents) {
  // Both Shifts go down and only the left comes up, so VK_SHIFT must stay down on account of the
  // right one.
  PushKey(SDL_SCANCODE_LSHIFT, true);
  PushKey(SDL_SCANCODE_RSHIFT, true);
  PushKey(SDL_SCANCODE_LSHIFT, false);
  PushKey(SDL_SCANCODE_KP_8, true, 0);  // Num Lock off: the Up key
  PushButton(SDL_BUTTON_LEFT, true, 5, 5);
  // Key state changes as events are translated, not when they are pushed, so the queue has to be
  // drained before asking.
  Drain();
  EXPECT_TRUE(IsKeyDown(VK_SHIFT));
  EXPECT_TRUE(IsKeyDown(VK_RSHIFT));
  EXPECT_FALSE(IsKeyDown(VK_LSHIFT));
  EXPECT_TRUE(IsKeyDown(VK_UP));
  EXPECT_FALSE(IsKeyDown(VK_NUMPAD0 + 8));
  EXPECT_TRUE(IsKeyDown(VK_LBUTTON));
  EXPECT_FALSE(IsKeyDown(VK_RBUTTON));
  // Codes outside the key range count as up, whether negative or too large.
  EXPECT_FALSE(IsKeyDown(-99));
  EXPECT_FALSE(IsKeyDown(0x1234));
  // Losing the focus lets go of everything.
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  Drain();
  EXPECT_FALSE(IsKeyDown(VK_SHIFT));
  EXPECT_FALSE(IsKeyDown(VK_UP));
  EXPECT_FALSE(IsKeyDown(VK_LBUTTON));
}

TEST_F(PumpTest, CursorCounterHidesBelowZero) {
  // ShowCursor returns the new counter, so taking off 1 gives the value before the call; the next
  // line undoes the increment.
  int base = ShowCursor(true) - 1;
  ShowCursor(false);
  EXPECT_EQ(base, 0);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
  // The cursor shows while the counter is 0 or more. Two hides reach -2, so one show, back to -1,
  // is not enough and it takes a second.
  EXPECT_EQ(ShowCursor(false), -1);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  EXPECT_EQ(ShowCursor(false), -2);
  EXPECT_EQ(ShowCursor(true), -1);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  EXPECT_EQ(ShowCursor(true), 0);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(PumpTest, WarpLandsOnTheSamePixel) {
  // Scaled by a half, so pixel centres matter.
  SetBackBufferSize(400, 300);
  // Each back-buffer pixel covers two window pixels here: 123 covers 246 and 247, and both halve
  // back to 123. Rounding the wrong way would land on a neighbour.
  SetCursorPos(123, 45);
  int x = 0, y = 0;
  GetCursorPos(&x, &y);
  EXPECT_EQ(x, 123);
  EXPECT_EQ(y, 45);
  // The warp comes back as a move, as SetCursorPos does on Windows.
  std::vector<Seen> expect = {{WM_MOUSEMOVE, 0, MakeLParam(123, 45)}};
  EXPECT_EQ(Drain(), expect);
  // Positions outside are held to the 400 by 300 back buffer, whose last row is 299.
  SetCursorPos(-5, 9999);
  GetCursorPos(&x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 299);
}

TEST_F(PumpTest, CaptureWhereWarpingIsRefusedMovesTheGamesCursorByTheMotion) {
  // Simulates a system that won't let a program move the pointer.
  SetWarpAllowed(0);
  CaptureCursor(true);
  EXPECT_TRUE(IsCursorCaptured());
  SetCursorPos(400, 300);
  // Discards anything the positioning queued, so only the motions below are compared.
  Drain();
  // The first pair is the pointer position, ignored during capture; the second is the movement.
  // From (400, 300) the two add up to 400 + 10 + 3 = 413 and 300 - 5 + 1 = 296, sent as one
  // coalesced move.
  PushMotion(0, 0, 10, -5);
  PushMotion(0, 0, 3, 1);
  std::vector<Seen> expect = {{WM_MOUSEMOVE, 0, MakeLParam(413, 296)}};
  EXPECT_EQ(Drain(), expect);
  // Buttons report where the game's cursor is, not the pointer.
  PushButton(SDL_BUTTON_RIGHT, false, 1, 1);
  expect = {{WM_RBUTTONUP, 0, MakeLParam(413, 296)}};
  EXPECT_EQ(Drain(), expect);
  CaptureCursor(false);
  EXPECT_FALSE(IsCursorCaptured());
  // With capture off the pointer position counts again and the movement (1, 1) is ignored.
  PushMotion(20, 30, 1, 1);
  expect = {{WM_MOUSEMOVE, 0, MakeLParam(20, 30)}};
  EXPECT_EQ(Drain(), expect);
}

}  // namespace
