#include "ui/ModalLoop.h"

#include "MultiPlayer/SideView.h"
#include "platform/window/Window.h"
#include "ui/ScreenManager.h"
#include "ui/UiHooks.h"

namespace win = plat::window;

namespace {

// While waiting with nothing to do, the loop sleeps this long without the
// game lock, so that threads waiting for the lock get it.
constexpr int kIdleWaitMs = 1;

}  // namespace

bool RunModalLoop(const std::function<bool()>& done, const std::function<void()>& idle) {
  UiHooks& hooks = GetUiHooks();
  const bool wasModal = ScreenManager::IsModal();
  ScreenManager::SetModal(true);
  hooks.SetModalMarker(true);
  win::Msg msg;
  bool finished = false;
  while (hooks.IsAppRunning()) {
    if (done()) {
      finished = true;
      break;
    }
    const bool active = hooks.IsAppActive();
    const int depth = ReleaseGameLock();
    bool got, quit = false;
    if (active) {
      got = win::PeekMessage(&msg, true);
      if (!got && win::WaitMessage(kIdleWaitMs)) got = win::PeekMessage(&msg, true);
    } else {
      quit = !win::GetMessage(&msg);
      got = !quit;
    }
    RetakeGameLock(depth);
    if (quit || (got && msg.message == win::WM_QUIT)) {
      // The main loop ends on it.
      win::PostQuitMessage(int(msg.wParam));
      break;
    }
    if (got) {
      win::TranslateMessage(&msg);
      win::DispatchMessage(&msg);
    } else if (active && hooks.CheckDevice()) {
      idle();
    }
  }
  hooks.SetModalMarker(wasModal);
  ScreenManager::SetModal(wasModal);
  return finished;
}
