#include "ui/ScreenManager.h"

#include <cstdio>

#include "MultiPlayer/SideView.h"
#include "core/Log.h"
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
  int frameMode;
  int controllerMode;
};

const ScreenInfo kScreens[kScreenCount] = {
    {"MainHud", 1, cmMove},
    {"TalkScreen", 1, cmUserInterface},
    {"HireScreen", 1, cmUserInterface},
    {"StratMapScreen", 2, cmUserInterface},
    {"PersInfoScreen", 2, cmUserInterface},
    {"TradeScreen", 1, cmUserInterface},
    {"MainMenuScreen", 0, cmUserInterface},
    {"NewGameMenu", 0, cmUserInterface},
    {"LoadScreen", 0, cmUserInterface},
    {"SaveScreen", 0, cmUserInterface},
    {"OptionsSystemPage", 0, cmUserInterface},
    {"OptionsEventsPage", 0, cmUserInterface},
    {"OptionsGamePage", 0, cmUserInterface},
    {"OptionsControlsPage", 0, cmUserInterface},
    {"CharSelectScreen", 0, cmUserInterface},
    {"ActionModelerScreen", 1, cmUserInterface},
    {"MultiplayerMenu", 0, cmUserInterface},
    {"CharCreateDialogScreen", 0, cmUserInterface},
    {"CreditsScreen", 0, cmUserInterface},
    {"SkirmishSetupScreen", 0, cmUserInterface},
    {"WaitScreen", 1, cmUserInterface},
    {"NetSetupScreen", 0, cmUserInterface},
    {"FindGameScreen", 0, cmUserInterface},
    {"LobbyScreen", 0, cmUserInterface},
    {"TimedMessageScreen", 1, cmUserInterface},
    {"OutroScreen", 0, cmUserInterface},
    {"RecorderPanel", 1, cmUserInterface},
    {"HallOfFameScreen", 0, cmUserInterface},
    {"VideoScreen", 0, cmUserInterface},
};

bool g_showScreenNames = false;

// A screen whose subsystem is not there yet: its number and name, so that
// switching to it can be seen. Over the level view the name is in the way.
class PlaceholderScreen : public Window {
 public:
  explicit PlaceholderScreen(int screen) {
    m_ScreenNumber = screen;
    std::snprintf(m_Title, sizeof(m_Title), "%d  %s", screen, ScreenManager::NameOf(screen));
  }
  void Draw(float dt) override {
    if (m_Hidden) return;
    Window::Draw(dt);
    if (m_ScreenNumber == 0 && !g_showScreenNames) return;
    UiRenderer& r = UiRender();
    const int font = 3;
    // Near the top, where a message box over the screen leaves it readable.
    const int w = r.GetTextWidth(m_Title, font);
    r.DrawText2D((UiScreenWidth() - w) / 2, int(40 * UiScaleY()), m_Title, 0xffffffffu, font);
  }

 private:
  char m_Title[64];
};

Window* g_current = nullptr;
Window* g_previous = nullptr;
bool g_modal = false;
int g_openScreen = kNoScreen;
Window* g_instances[kScreenCount] = {};
ScreenFactory g_factories[kScreenCount] = {};

}  // namespace

ScreenStack gScreenStack;

int ScreenManager::FrameModeOf(int screen) {
  return screen >= 0 && screen < kScreenCount ? kScreens[screen].frameMode : 0;
}

int ScreenManager::ControllerModeOf(int screen) {
  return screen >= 0 && screen < kScreenCount ? kScreens[screen].controllerMode : cmUserInterface;
}

void ScreenManager::SetShowScreenNames(bool show) { g_showScreenNames = show; }
bool ScreenManager::ShowScreenNames() { return g_showScreenNames; }

const char* ScreenManager::NameOf(int screen) {
  return screen >= 0 && screen < kScreenCount ? kScreens[screen].name : "none";
}

void ScreenManager::RegisterScreen(int screen, ScreenFactory factory) {
  if (screen < 0 || screen >= kScreenCount) {
    LogMessage(5, "RegisterScreen: no screen %d", screen);
    return;
  }
  g_factories[screen] = factory;
}

Window* ScreenManager::Current() { return g_current; }
Window* ScreenManager::Previous() { return g_previous; }
int ScreenManager::OpenScreen() { return g_openScreen; }
bool ScreenManager::IsModal() { return g_modal; }
void ScreenManager::SetModal(bool modal) { g_modal = modal; }
void ScreenManager::SetCurrent(Window* w) { g_current = w; }

Window* ScreenManager::Instance(int screen) {
  return screen >= 0 && screen < kScreenCount ? g_instances[screen] : nullptr;
}

void ScreenManager::Open(int screen) {
  if (screen < 0 || screen >= kScreenCount) {
    LogMessage(5, "Open screen: no screen %d", screen);
    return;
  }
  UiHooks& hooks = GetUiHooks();
  ControllerLink& controller = UiController();
  const int mode = controller.Mode();
  if (hooks.IsMainSelectedPlanning() || mode == cmItemOnCursor || mode == cmInventoryDrag || mode == cmGraphDrag)
    return;
  if (g_current && g_current == g_instances[screen]) return;
  if (g_modal) {
    // The box closes first; the switch runs after the frame.
    MessageBoxWindow::AnswerRunning(mbOk);
    hooks.PostOpenScreen(screen);
    return;
  }
  const int remembered = g_openScreen;
  Window* w = g_factories[screen] ? g_factories[screen]() : nullptr;
  if (!w) w = new PlaceholderScreen(screen);
  w->m_ScreenNumber = screen;
  g_instances[screen] = w;
  delete g_previous;
  Window* outgoing = g_current;
  g_previous = outgoing;
  w->m_Hidden = 0;
  for (int k = 0; k < kScreenCount; ++k) {
    if (g_instances[k] == w) {
      g_openScreen = k;
      hooks.SetGameState(k, kScreens[k].frameMode);
      controller.SetMode(-1, nullptr, false);
      controller.SetMode(kScreens[k].controllerMode, nullptr, false);
    }
    if (outgoing && g_instances[k] == outgoing) g_instances[k] = nullptr;
  }
  g_current = w;
  hooks.SetMainSelected(hooks.MainSelectedActor());
  if (screen == 0 && !hooks.IsLevelChanging() && remembered != 1 && remembered != 20) UiRender().PurgeUnused();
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

bool ScreenManager::OnKey(int key) { return g_current ? g_current->OnKey(key) : false; }

void ScreenManager::OnWheel(float delta) {
  if (g_current) g_current->OnWheel(delta);
}

void ScreenManager::CloseAll() {
  if (g_previous == g_current) g_previous = nullptr;
  delete g_previous;
  delete g_current;
  g_previous = g_current = nullptr;
  for (Window*& w : g_instances) w = nullptr;
  g_openScreen = kNoScreen;
  g_modal = false;
}

// ---- screen stack ----

void ScreenStack::Clear() {
  m_Top = 0;
  m_Remembered = kNoScreen;
}

bool ScreenStack::PushCurrent() {
  const int open = ScreenManager::OpenScreen();
  bool pushed = false;
  if (open != m_Remembered) {
    if (m_Top >= kCapacity) {
      LogMessage(5, "Screen stack full: screen %d not remembered", open);
    } else {
      m_Numbers[m_Top++] = open;
      pushed = true;
    }
  }
  m_Remembered = kNoScreen;
  return pushed;
}

int ScreenStack::Pop() {
  m_Remembered = kNoScreen;
  if (m_Top <= 0) {
    LogMessage(5, "Screen stack empty: nothing to go back to");
    return kNoScreen;
  }
  return m_Numbers[--m_Top];
}

int ScreenStack::Back() {
  const int screen = Pop();
  m_Remembered = ScreenManager::OpenScreen();
  UiHooks& hooks = GetUiHooks();
  switch (screen) {
    case 1:
      if (hooks.RestartTalk()) break;
      [[fallthrough]];
    case 0:
      // Back to the tactical screen while the local side has members.
      if (LocalSideHasMembers()) ScreenManager::Open(0);
      break;
    case 3:
    case 4:
    case 5:
    case 6:
    case 24:
      ScreenManager::Open(screen);
      break;
    default:
      break;
  }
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
