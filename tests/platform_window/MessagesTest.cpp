// Synthetic SDL events in, Win32-shaped messages out.
#include <functional>

#include "platform/window/Keys.h"
#include "platform/window/Window.h"
#include "platform_window/WindowFixture.h"

namespace {

using namespace wintest;

// Key messages pack their details into lParam: repeat count in the low word, scan code in bits
// 16-23, then bit 24 for an extended key, 29 for Alt held, 30 for already down and 31 for a
// release. So 0xC01E0001 is one release of scan code 0x1E.
constexpr LPARAM L(std::uint32_t v) { return LPARAM(v); }
// The wheel distance goes in the high word. Casting through 16 bits keeps a negative one inside
// it: -240 becomes 0xFF10.
constexpr WPARAM Wheel(int delta, unsigned keys = 0) { return MakeWParam(keys, unsigned(std::uint16_t(delta))); }

// `push` queues the SDL events; `expect` is the complete list of messages, so an extra one fails
// the row as surely as a missing one.
struct Row {
  const char* name;
  std::function<void()> push;
  std::vector<Seen> expect;
};

class MessageTableTest : public WindowTest {};

// The rows share one window, so key, button and focus state carries over from row to row. A new
// row should release whatever it presses, or the next one will see changed flags.
TEST_F(MessageTableTest, EventsBecomeTheMessagesWindowsSends) {
  const Row rows[] = {
      {"key down and up",
       [] { PushKey(SDL_SCANCODE_A, true), PushKey(SDL_SCANCODE_A, false); },
       {{WM_KEYDOWN, 'A', L(0x001E0001)}, {WM_KEYUP, 'A', L(0xC01E0001)}}},
      {"auto-repeat sets the previous-state bit",
       [] {
         // The last argument marks the second press as a repeat. It alone gets bit 30: 0x401F0001
         // against 0x001F0001.
         PushKey(SDL_SCANCODE_S, true), PushKey(SDL_SCANCODE_S, true, KMOD_NUM, true);
         PushKey(SDL_SCANCODE_S, false);
       },
       {{WM_KEYDOWN, 'S', L(0x001F0001)}, {WM_KEYDOWN, 'S', L(0x401F0001)}, {WM_KEYUP, 'S', L(0xC01F0001)}}},
      {"Alt makes system keys",
       [] {
         // X carries bit 29 both ways because Alt is held. Alt's own release does not: 0xC0380001,
         // since by then Alt is up.
         PushKey(SDL_SCANCODE_LALT, true), PushKey(SDL_SCANCODE_X, true);
         PushKey(SDL_SCANCODE_X, false), PushKey(SDL_SCANCODE_LALT, false);
       },
       {{WM_SYSKEYDOWN, VK_MENU, L(0x20380001)},
        {WM_SYSKEYDOWN, 'X', L(0x202D0001)},
        {WM_SYSKEYUP, 'X', L(0xE02D0001)},
        {WM_SYSKEYUP, VK_MENU, L(0xC0380001)}}},
      {"Ctrl+Alt (AltGr) stays ordinary; right Alt is extended",
       [] {
         // Ctrl must go down first, because it is what keeps the Alt press an ordinary WM_KEYDOWN.
         // Right Alt shares scan code 0x38 with the left one and differs by bit 24, giving
         // 0x01380001.
         PushKey(SDL_SCANCODE_LCTRL, true), PushKey(SDL_SCANCODE_RALT, true);
         PushKey(SDL_SCANCODE_RALT, false), PushKey(SDL_SCANCODE_LCTRL, false);
       },
       {{WM_KEYDOWN, VK_CONTROL, L(0x001D0001)},
        {WM_KEYDOWN, VK_MENU, L(0x01380001)},
        {WM_KEYUP, VK_MENU, L(0xC1380001)},
        {WM_KEYUP, VK_CONTROL, L(0xC01D0001)}}},
      {"F10 is a system key",
       [] { PushKey(SDL_SCANCODE_F10, true), PushKey(SDL_SCANCODE_F10, false); },
       {{WM_SYSKEYDOWN, VK_F10, L(0x00440001)}, {WM_SYSKEYUP, VK_F10, L(0xC0440001)}}},
      {"arrows are extended",
       [] { PushKey(SDL_SCANCODE_RIGHT, true), PushKey(SDL_SCANCODE_RIGHT, false); },
       {{WM_KEYDOWN, VK_RIGHT, L(0x014D0001)}, {WM_KEYUP, VK_RIGHT, L(0xC14D0001)}}},
      {"keypad with Num Lock on and off",
       [] {
         // The trailing 0 clears the modifiers, which turns Num Lock off for the second pair. The
         // virtual key changes to VK_UP, but scan code 0x48 stays without the extended bit that a
         // real arrow key has.
         PushKey(SDL_SCANCODE_KP_8, true), PushKey(SDL_SCANCODE_KP_8, false);
         PushKey(SDL_SCANCODE_KP_8, true, 0), PushKey(SDL_SCANCODE_KP_8, false, 0);
       },
       {{WM_KEYDOWN, VK_NUMPAD0 + 8, L(0x00480001)},
        {WM_KEYUP, VK_NUMPAD0 + 8, L(0xC0480001)},
        {WM_KEYDOWN, VK_UP, L(0x00480001)},
        {WM_KEYUP, VK_UP, L(0xC0480001)}}},
      {"a key released after Num Lock changed reports the key it was pressed as",
       [] { PushKey(SDL_SCANCODE_KP_4, true), PushKey(SDL_SCANCODE_KP_4, false, 0); },
       {{WM_KEYDOWN, VK_NUMPAD0 + 4, L(0x004B0001)}, {WM_KEYUP, VK_NUMPAD0 + 4, L(0xC04B0001)}}},
      {"Enter also types a carriage return",
       [] { PushKey(SDL_SCANCODE_RETURN, true), PushKey(SDL_SCANCODE_RETURN, false); },
       {{WM_KEYDOWN, VK_RETURN, L(0x001C0001)}, {WM_CHAR, '\r', L(0x001C0001)}, {WM_KEYUP, VK_RETURN, L(0xC01C0001)}}},
      {"text becomes Windows-1251 characters; what 1251 lacks is dropped",
       [] { PushText("a\xD0\xB6\xE2\x82\xAC\xF0\x9F\x98\x80"); },  // a, zhe, euro, emoji
       {{WM_CHAR, 'a', 1}, {WM_CHAR, 0xE6, 1}, {WM_CHAR, 0x88, 1}}},
      {"Alt+key types nothing",
       [] {
         // The "q" text event is pushed on purpose: no WM_CHAR may come of it while Alt is held.
         PushKey(SDL_SCANCODE_LALT, true), PushKey(SDL_SCANCODE_Q, true), PushText("q");
         PushKey(SDL_SCANCODE_Q, false), PushKey(SDL_SCANCODE_LALT, false);
       },
       {{WM_SYSKEYDOWN, VK_MENU, L(0x20380001)},
        {WM_SYSKEYDOWN, 'Q', L(0x20100001)},
        {WM_SYSKEYUP, 'Q', L(0xE0100001)},
        {WM_SYSKEYUP, VK_MENU, L(0xC0380001)}}},
      {"keys the game does not know send nothing",
       [] { PushKey(SDL_SCANCODE_AUDIOPLAY, true), PushKey(SDL_SCANCODE_AUDIOPLAY, false); },
       {}},
      {"moves coalesce to the newest position",
       [] { PushMotion(10, 20), PushMotion(100, 50); },
       {{WM_MOUSEMOVE, 0, MakeLParam(100, 50)}}},
      {"a click, then a double click",
       [] {
         // The last argument is SDL's click count. Only the second press becomes a double click;
         // the third is a plain press again, so three fast clicks read as down, double, down.
         PushButton(SDL_BUTTON_LEFT, true, 100, 50, 1), PushButton(SDL_BUTTON_LEFT, false, 100, 50, 1);
         PushButton(SDL_BUTTON_LEFT, true, 100, 50, 2), PushButton(SDL_BUTTON_LEFT, false, 100, 50, 2);
         PushButton(SDL_BUTTON_LEFT, true, 100, 50, 3), PushButton(SDL_BUTTON_LEFT, false, 100, 50, 3);
       },
       {{WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(100, 50)},
        {WM_LBUTTONUP, 0, MakeLParam(100, 50)},
        {WM_LBUTTONDBLCLK, MK_LBUTTON, MakeLParam(100, 50)},
        {WM_LBUTTONUP, 0, MakeLParam(100, 50)},
        {WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(100, 50)},
        {WM_LBUTTONUP, 0, MakeLParam(100, 50)}}},
      {"right and middle buttons carry the held keys",
       [] {
         // wParam shows the state after the event: a press includes its own button, a release no
         // longer does. Middle goes up while right is still held, so MK_RBUTTON stays in that
         // message.
         PushKey(SDL_SCANCODE_LSHIFT, true);
         PushButton(SDL_BUTTON_RIGHT, true, 7, 8), PushButton(SDL_BUTTON_MIDDLE, true, 7, 8);
         PushButton(SDL_BUTTON_MIDDLE, false, 7, 8), PushButton(SDL_BUTTON_RIGHT, false, 7, 8);
         PushKey(SDL_SCANCODE_LSHIFT, false);
       },
       {{WM_KEYDOWN, VK_SHIFT, L(0x002A0001)},
        {WM_RBUTTONDOWN, MK_RBUTTON | MK_SHIFT, MakeLParam(7, 8)},
        {WM_MBUTTONDOWN, MK_RBUTTON | MK_MBUTTON | MK_SHIFT, MakeLParam(7, 8)},
        {WM_MBUTTONUP, MK_RBUTTON | MK_SHIFT, MakeLParam(7, 8)},
        {WM_RBUTTONUP, MK_SHIFT, MakeLParam(7, 8)},
        {WM_KEYUP, VK_SHIFT, L(0xC02A0001)}}},
      {"wheel notches are 120 each; fractions wait for a whole notch; flipped wheels turn round",
       [] {
         // Sets the position that the wheel messages below report.
         PushMotion(30, 40);
         // The fractions add up: 0.5 and 0.25 make 0.75 and send nothing, then the last 0.25
         // completes a notch and sends 120. Five calls therefore give three messages.
         PushWheel(1.0f), PushWheel(-2.0f), PushWheel(0.5f), PushWheel(0.25f), PushWheel(0.25f);
         PushWheel(1.0f, true);
       },
       {{WM_MOUSEMOVE, 0, MakeLParam(30, 40)},
        {WM_MOUSEWHEEL, Wheel(120), MakeLParam(30, 40)},
        {WM_MOUSEWHEEL, Wheel(-240), MakeLParam(30, 40)},
        {WM_MOUSEWHEEL, Wheel(120), MakeLParam(30, 40)},
        {WM_MOUSEWHEEL, Wheel(-120), MakeLParam(30, 40)}}},
      {"focus",
       [] {
         // The repeated gain sends nothing, as the window is active already. Losing focus sends
         // the pair in reverse order, WM_ACTIVATE before WM_ACTIVATEAPP.
         PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
         PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
       },
       {{WM_ACTIVATEAPP, 1, 0}, {WM_ACTIVATE, WA_ACTIVE, 0}, {WM_ACTIVATE, WA_INACTIVE, 0}, {WM_ACTIVATEAPP, 0, 0}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    r.push();
    // Emptying the queue after every row keeps one row's messages out of the next row's
    // comparison.
    EXPECT_EQ(Drain(), r.expect);
  }
}

TEST_F(MessageTableTest, ClosingTheWindowClosesAndDestroysThroughTheDefaultProcedure) {
  // Only the close event is pushed. WM_DESTROY must follow from handling WM_CLOSE, and the window
  // is gone once the queue is drained.
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  std::vector<Seen> expect = {{WM_CLOSE, 0, 0}, {WM_DESTROY, 0, 0}};
  EXPECT_EQ(Drain(), expect);
  EXPECT_FALSE(HasWindow());
  // A quit request after that does not destroy twice.
  SDL_Event quit{};
  // A quit request still arrives as WM_CLOSE without a window, but there is nothing left to
  // destroy.
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  expect = {{WM_CLOSE, 0, 0}};
  EXPECT_EQ(Drain(), expect);
}

TEST_F(MessageTableTest, AltF4AsksToClose) {
  // Neither key is released: the press of F4 alone sets off the chain from WM_SYSCOMMAND through
  // WM_CLOSE to WM_DESTROY.
  PushKey(SDL_SCANCODE_LALT, true), PushKey(SDL_SCANCODE_F4, true);
  std::vector<Seen> expect = {{WM_SYSKEYDOWN, VK_MENU, L(0x20380001)},
                              {WM_SYSKEYDOWN, VK_F4, L(0x203E0001)},
                              {WM_SYSCOMMAND, SC_CLOSE, 0},
                              {WM_CLOSE, 0, 0},
                              {WM_DESTROY, 0, 0}};
  EXPECT_EQ(Drain(), expect);
}

TEST_F(MessageTableTest, TheKeyThatTypedACharacterReportsIt) {
  // A Russian layout: the ';' key types zhe.
  PushKey(SDL_SCANCODE_SEMICOLON, true), PushText("\xD0\xB6");
  // A second key that types nothing, used below to show that the character of the first is
  // forgotten.
  PushKey(SDL_SCANCODE_LEFT, true);
  Msg m;
  // Takes the semicolon's key-down. Its text is still queued behind it, yet once the key-down is
  // dispatched CharacterForKey can already name the character.
  ASSERT_TRUE(PeekMessage(&m, true));
  DispatchMessage(&m);
  // 0xE6 is zhe in Windows-1251. Other keys give -1, so a character is tied to the key that typed
  // it.
  EXPECT_EQ(CharacterForKey(VK_OEM_1), 0xE6);
  EXPECT_EQ(CharacterForKey('A'), -1);
  ASSERT_TRUE(PeekMessage(&m, true));
  EXPECT_EQ(m.message, WM_CHAR);
  // Marked: the key path types it already.
  EXPECT_NE(m.lParam & kCharTypedByKey, 0);
  // Next is the Left key-down. Dispatching it replaces the remembered key, so the semicolon has no
  // character any more.
  ASSERT_TRUE(PeekMessage(&m, true));
  DispatchMessage(&m);
  EXPECT_EQ(CharacterForKey(VK_LEFT), -1);
  EXPECT_EQ(CharacterForKey(VK_OEM_1), -1);
}

TEST_F(MessageTableTest, MousePositionsAreBackBufferPixelsInsideTheBars) {
  // A wider back buffer sits in a band 400 pixels high, 100 from the top.
  SetBackBufferSize(800, 400);
  // The rectangle is in window pixels, and mouse positions are measured from its corner. Window
  // row 300 is therefore back-buffer row 300 - 100 = 200, and row 50, above the picture, is held
  // at 0.
  PixelRect r = GetPresentRect();
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.y, 100);
  EXPECT_EQ(r.width, 800);
  EXPECT_EQ(r.height, 400);
  PushMotion(100, 300);
  std::vector<Seen> expect = {{WM_MOUSEMOVE, 0, MakeLParam(100, 200)}};
  EXPECT_EQ(Drain(), expect);
  // Over the bar: held at the edge.
  PushMotion(10, 50);
  expect = {{WM_MOUSEMOVE, 0, MakeLParam(10, 0)}};
  EXPECT_EQ(Drain(), expect);
  // A smaller back buffer of the same aspect is scaled.
  SetBackBufferSize(400, 300);
  // The picture is now shown at twice its size, so window position (100, 50) is back-buffer pixel
  // (50, 25).
  PushButton(SDL_BUTTON_LEFT, true, 100, 50);
  expect = {{WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(50, 25)}};
  EXPECT_EQ(Drain(), expect);
}

}  // namespace
