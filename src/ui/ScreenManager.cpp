/*
 * Keeps one screen current and switches between screens by number. Open builds the new window
 * through its registered factory, or a placeholder when none is made, and moves the old window to
 * g_previous, where it stays until DeletePrevious or the next switch deletes it. Drawing, keys,
 * wheel and typed characters go to the current window. While the modal flag is set, a switch is
 * posted for later and the previous window is kept. ScreenStack remembers numbers, not windows, so
 * going back builds the screen anew.
 */
#include "ui/ScreenManager.h"

#include <cstdio>

#include "MultiPlayer/SideView.h"
#include "core/Log.h"
#include "game/GameModes.h"
#include "ui/ControllerLink.h"
#include "ui/EditBox.h"
#include "ui/MessageBox.h"
#include "ui/TextList.h"
#include "ui/UiHooks.h"
#include "ui/UiRender.h"
#include "ui/Window.h"

namespace {

struct ScreenInfo {
  const char* name;
  FrameMode frameMode;
  int controllerMode;
};

// Indexed by the numeric value of ScreenId, so the order of the rows must follow the enumeration.
// A row moved or left out gives every screen after it the wrong name, frame mode and controller
// mode.
const ScreenInfo kScreens[kScreenCount] = {
    {"MainHud", FrameMode::Tactical, cmMove},
    {"TalkScreen", FrameMode::Tactical, cmUserInterface},
    {"HireScreen", FrameMode::Tactical, cmUserInterface},
    {"StratMapScreen", FrameMode::Strategic, cmUserInterface},
    {"PersInfoScreen", FrameMode::Strategic, cmUserInterface},
    {"TradeScreen", FrameMode::Tactical, cmUserInterface},
    {"MainMenuScreen", FrameMode::Menus, cmUserInterface},
    {"NewGameMenu", FrameMode::Menus, cmUserInterface},
    {"LoadScreen", FrameMode::Menus, cmUserInterface},
    {"SaveScreen", FrameMode::Menus, cmUserInterface},
    {"OptionsSystemPage", FrameMode::Menus, cmUserInterface},
    {"OptionsEventsPage", FrameMode::Menus, cmUserInterface},
    {"OptionsGamePage", FrameMode::Menus, cmUserInterface},
    {"OptionsControlsPage", FrameMode::Menus, cmUserInterface},
    {"CharSelectScreen", FrameMode::Menus, cmUserInterface},
    {"ActionModelerScreen", FrameMode::Tactical, cmUserInterface},
    {"MultiplayerMenu", FrameMode::Menus, cmUserInterface},
    {"CharCreateDialogScreen", FrameMode::Menus, cmUserInterface},
    {"CreditsScreen", FrameMode::Menus, cmUserInterface},
    {"SkirmishSetupScreen", FrameMode::Menus, cmUserInterface},
    {"WaitScreen", FrameMode::Tactical, cmUserInterface},
    {"NetSetupScreen", FrameMode::Menus, cmUserInterface},
    {"FindGameScreen", FrameMode::Menus, cmUserInterface},
    {"LobbyScreen", FrameMode::Menus, cmUserInterface},
    {"TimedMessageScreen", FrameMode::Tactical, cmUserInterface},
    {"OutroScreen", FrameMode::Menus, cmUserInterface},
    {"RecorderPanel", FrameMode::Tactical, cmUserInterface},
    {"HallOfFameScreen", FrameMode::Menus, cmUserInterface},
    {"VideoScreen", FrameMode::Menus, cmUserInterface},
};

// Reads the table without a range check; NameOf tests IsScreen first and answers "none" for other
// numbers.
const ScreenInfo& ScreenInfoOf(ScreenId s) { return kScreens[int(s)]; }

bool g_showScreenNames = false;

// A screen whose subsystem is not there yet: its number and name, so that
// switching to it can be seen. Over the level view the name is in the way.
class PlaceholderScreen : public Window {
 public:
  // The number must be set before the first Draw, which compares it with MainHud. A longer name is
  // cut to fit the 64 bytes of m_Title.
  explicit PlaceholderScreen(ScreenId screen) {
    m_ScreenNumber = screen;
    std::snprintf(m_Title, sizeof(m_Title), "%d  %s", int(screen), ScreenManager::NameOf(screen));
  }
  void Draw(float dt) override {
    if (m_Hidden) return;
    Window::Draw(dt);
    if (m_ScreenNumber == ScreenId::MainHud && !g_showScreenNames) return;
    UiRenderer& r = UiRender();
    const int font = 3;
    // Near the top, where a message box over the screen leaves it readable.
    const int w = r.GetTextWidth(m_Title, font);
    r.DrawText2D((UiScreenWidth() - w) / 2, int(40 * UiScaleY()), m_Title, 0xffffffffu, font);
  }

 private:
  char m_Title[64];
};

// g_current and g_previous are raw owning pointers: Open releases the window into them, and Open,
// DeletePrevious and CloseAll delete it. g_instances only borrows, so an entry must be cleared
// once its window is replaced.
Window* g_current = nullptr;
Window* g_previous = nullptr;
bool g_modal = false;
ScreenId g_openScreen = ScreenId::None;
Window* g_instances[kScreenCount] = {};
ScreenFactory g_factories[kScreenCount] = {};

// Null when no factory is registered and also when the factory itself gives null; Open puts a
// placeholder in both cases.
std::unique_ptr<Window> MakeScreen(ScreenId screen) {
  const ScreenFactory f = g_factories[int(screen)];
  return f ? f() : nullptr;
}

// A null factory unregisters the screen. A window already built from the old factory is not
// touched; the change shows at the next Open.
void SetFactory(ScreenId screen, ScreenFactory factory) {
  if (!IsScreen(screen)) {
    LogMessage(5, "RegisterScreen: no screen %d", int(screen));
    return;
  }
  g_factories[int(screen)] = factory;
}

}  // namespace

ScreenStack gScreenStack;

void ScreenManager::SetShowScreenNames(bool show) { g_showScreenNames = show; }

const char* ScreenManager::NameOf(ScreenId screen) { return IsScreen(screen) ? ScreenInfoOf(screen).name : "none"; }

void ScreenManager::RegisterScreen(ScreenId screen, ScreenFactory factory) { SetFactory(screen, factory); }
void ScreenManager::UnregisterScreen(ScreenId screen) { SetFactory(screen, nullptr); }

Window* ScreenManager::Current() { return g_current; }
Window* ScreenManager::Previous() { return g_previous; }
ScreenId ScreenManager::OpenScreen() { return g_openScreen; }
bool ScreenManager::IsModal() { return g_modal; }
void ScreenManager::SetModal(bool modal) { g_modal = modal; }
void ScreenManager::SetCurrent(Window* w) { g_current = w; }

Window* ScreenManager::Instance(ScreenId screen) { return IsScreen(screen) ? g_instances[int(screen)] : nullptr; }

void ScreenManager::Open(ScreenId screen) {
  if (!IsScreen(screen)) {
    LogMessage(5, "Open screen: no screen %d", int(screen));
    return;
  }
  UiHooks& hooks = GetUiHooks();
  ControllerLink& controller = UiController();
  const int mode = controller.Mode();
  // The request is dropped without a log line while the selected actor is planning or something
  // hangs on the cursor or is being dragged. Callers get no result, so they can't take the switch
  // for granted.
  if (hooks.IsMainSelectedPlanning() || mode == cmItemOnCursor || mode == cmInventoryDrag || mode == cmGraphDrag)
    return;
  // Windows are compared here, not numbers. With a modal box set as the current window the test
  // fails even for the open screen, and the request goes on to the modal branch.
  if (g_current && g_current == g_instances[int(screen)]) return;
  if (g_modal) {
    // The box closes first; the switch runs after the frame.
    MessageBoxWindow::AnswerRunning(mbOk);
    hooks.PostOpenScreen(screen);
    return;
  }
  // Saved before the loop below overwrites g_openScreen; the purge test at the end needs to know
  // which screen was left.
  const ScreenId remembered = g_openScreen;
  // The factory runs before any switch state changes, so during construction Current and
  // OpenScreen still answer the screen being left.
  std::unique_ptr<Window> made = MakeScreen(screen);
  if (!made) made = std::make_unique<PlaceholderScreen>(screen);
  // The switch keeps it as the current window from here on.
  Window* w = made.release();
  w->m_ScreenNumber = screen;
  g_instances[int(screen)] = w;
  // With two switches before the next DeletePrevious, the window replaced first is deleted here,
  // so at most one replaced window stays alive.
  delete g_previous;
  Window* outgoing = g_current;
  g_previous = outgoing;
  w->m_Hidden = 0;
  // One pass does two jobs: it finds the new window's number and sets the game state and
  // controller mode from its table row, and it clears the outgoing window's entry so that Instance
  // no longer returns it. During these hook calls OpenScreen already answers the new screen while
  // Current still answers the old window.
  for (int k = 0; k < kScreenCount; ++k) {
    if (g_instances[k] == w) {
      g_openScreen = ScreenId(k);
      hooks.SetGameState(ScreenId(k), kScreens[k].frameMode);
      controller.SetMode(-1, nullptr, false);
      controller.SetMode(kScreens[k].controllerMode, nullptr, false);
    }
    if (outgoing && g_instances[k] == outgoing) g_instances[k] = nullptr;
  }
  g_current = w;
  hooks.SetMainSelected(hooks.MainSelectedActor());
  // Unused pictures are purged only on arrival at the main HUD, not during a level change and not
  // when coming from the talk or wait screen.
  if (screen == ScreenId::MainHud && !hooks.IsLevelChanging() && remembered != ScreenId::Talk &&
      remembered != ScreenId::MultiplayerWait)
    UiRender().PurgeUnused();
}

void ScreenManager::DeletePrevious() {
  // A modal box may have been opened by a callback of the previous screen.
  if (g_modal) return;
  delete g_previous;
  g_previous = nullptr;
}

void ScreenManager::Draw(float dt) {
  if (g_current) g_current->Draw(dt);
}

bool ScreenManager::OnKey(InputCode code) { return g_current ? g_current->OnKey(code) : false; }

void ScreenManager::OnWheel(float delta) {
  if (!g_current) return;
  // A shown information window scrolls its text first; the screen then has
  // its own turn (the trade screen leaves its desk while the window shows).
  if (g_current->m_InfoPart) g_current->m_InfoPart->OnWheel(delta);
  g_current->OnWheel(delta);
}

void ScreenManager::CloseAll() {
  // SetCurrent can make both pointers name the same window; without this test it would be deleted
  // twice.
  if (g_previous == g_current) g_previous = nullptr;
  delete g_previous;
  delete g_current;
  g_previous = g_current = nullptr;
  for (Window*& w : g_instances) w = nullptr;
  g_openScreen = ScreenId::None;
  g_modal = false;
}

// ---- screen stack ----

void ScreenStack::Clear() {
  m_Top = 0;
  m_Remembered = ScreenId::None;
}

// False also when the open screen is the remembered one, not only when the stack is full. The
// remembered mark holds for one call: it is cleared either way, so a second call pushes the same
// screen.
bool ScreenStack::PushCurrent() {
  const ScreenId open = ScreenManager::OpenScreen();
  bool pushed = false;
  if (open != m_Remembered) {
    if (m_Top >= kCapacity) {
      LogMessage(5, "Screen stack full: screen %d not remembered", int(open));
    } else {
      m_Numbers[m_Top++] = open;
      pushed = true;
    }
  }
  m_Remembered = ScreenId::None;
  return pushed;
}

ScreenId ScreenStack::Pop() {
  m_Remembered = ScreenId::None;
  if (m_Top <= 0) {
    LogMessage(5, "Screen stack empty: nothing to go back to");
    return ScreenId::None;
  }
  return m_Numbers[--m_Top];
}

ScreenId ScreenStack::Back() {
  const ScreenId screen = Pop();
  // Must follow Pop, which clears the mark, and precede Open. A PushCurrent made while the
  // reopened screen is being built still sees the screen being left, finds it equal to the mark
  // and doesn't push it.
  m_Remembered = ScreenManager::OpenScreen();
  UiHooks& hooks = GetUiHooks();
  switch (screen) {
    case ScreenId::Talk:
      // When the talk can't be restarted, the case falls through and leads to the main HUD
      // instead.
      if (hooks.RestartTalk()) break;
      [[fallthrough]];
    case ScreenId::MainHud:
      // Back to the tactical screen while the local side has members.
      if (LocalSideHasMembers()) ScreenManager::Open(ScreenId::MainHud);
      break;
    case ScreenId::StrategicMap:
    case ScreenId::PersonalInfo:
    case ScreenId::Trade:
    case ScreenId::MainMenu:
    case ScreenId::TimedMessage:
      ScreenManager::Open(screen);
      break;
    default:
      break;
  }
  // This is the number popped, not proof that a screen opened: other numbers reopen nothing, and
  // None comes back from an empty stack.
  return screen;
}

bool ScreenManager::ScrollByWheel(float steps) {
  Window* w = Current();
  if (!w || !w->m_WheelList) return false;
  return w->m_WheelList->ScrollByWheel(steps, w->m_WheelScroller);
}

bool ScreenManager::TypeCharacter(int c) {
  Window* w = Current();
  EditBox* box = w ? EditBox::Focused(w->m_Controls) : nullptr;
  return box && box->InsertCharacter(c);
}
