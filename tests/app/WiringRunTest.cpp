// The running game on the demo folder, headless, with the settings a player
// or a modder changes: key bindings and mouse sensitivity from "keys.cfg", a
// command file that uses the developer commands, the wheel and text from an
// input method reaching the console through the window's events.
#include <SDL.h>

#include <string>
#include <vector>

#include "DemoGameRun.h"
#include "SdlEvents.h"
#include "app/Entry.h"
#include "console/Console.h"
#include "core/LocalStrings.h"
#include "game/GameModes.h"
#include "platform/window/Window.h"
#include "tactical/hud/MainHud.h"
#include "ui/KeyBindings.h"
#include "ui/ScreenManager.h"
#include "ui/TextList.h"

namespace {

using apptest::PushKey;

class WiringRun : public apptest::DemoGameRun {
 protected:
  WiringRun() : DemoGameRun(800, 600, hooks_) {}
  void TearDown() override {
    // The demo folder is shared: leave it as it was.
    plat::fs::Remove("keys.cfg");
    plat::fs::Remove("autoexec");
    KeyBindings::Clear();
    DemoGameRun::TearDown();
  }
  // Passes of the main loop until the window's events are handled.
  void Pump(GameApplication* app) {
    for (int i = 0; i < 20; ++i) app->RunPass();
  }
  ShellHooks hooks_;
};

TEST_F(WiringRun, KeysCfgAutoexecWheelAndInputMethodTextReachTheGame) {
  ASSERT_TRUE(LoadLocalStrings());
  std::string take = GetLocalString(286, "");
  ASSERT_FALSE(take.empty());
  sqtest::WriteFile("keys.cfg", "\"" + take + "\" \"J\"\r\n\"Mouse Sensitivity\" \"0.0125\"\r\n");
  sqtest::WriteFile("autoexec", "dev_screen 18\r\n");

  GameApplication* app = StartBareGame();
  ASSERT_NE(app, nullptr);
  sqtest::KeepGlDriverLoaded();
  // keys.cfg: the binding and the sensitivity.
  EXPECT_FLOAT_EQ(app->m_MouseSensitivity, 0.0125f);
  EXPECT_EQ(KeyBindings::ActionForKey('J'), BoundAction::Take);
  // The command file could use the developer command.
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::Credits);
  ASSERT_NE(gConsole, nullptr);

  // Releasing the key bound to Take on screen 0 clears the HUD's
  // hold-to-show flags (its take button); another key leaves them.
  ShowHudOnTacticalScreen(true);
  gConsole->Close();
  gConsole->Execute("dev_screen 0");
  RunFrames(app, 1);
  ASSERT_NE(MainHud::Instance(), nullptr);
  Control* takeButton = MainHud::Instance()->Widget(MainHud::hwTakeBtn);
  PushKey(SDL_SCANCODE_J, true);
  PushKey(SDL_SCANCODE_J, false);
  Pump(app);
  EXPECT_FALSE(takeButton->m_On);
  EXPECT_FALSE(MainHud::Instance()->m_TakeLatch);
  takeButton->m_On = 1;
  PushKey(SDL_SCANCODE_K, true);
  PushKey(SDL_SCANCODE_K, false);
  Pump(app);
  EXPECT_TRUE(takeButton->m_On);
  takeButton->m_On = 0;

  // Tab on "dev" completes to the console's own dev_mode: the developer
  // commands stay out of completion.
  gConsole->Open(1, true);
  gConsole->EditLine().SetText("dev");
  ConsoleHandleKey(KeyCode(0x09));
  EXPECT_EQ(gConsole->EditLine().Text(), "dev_mode");
  gConsole->EditLine().Clear();

  // The wheel scrolls the console's output back.
  for (int i = 0; i < 120; ++i) gConsole->Print(("line " + std::to_string(i)).c_str());
  RunFrames(app, 1);
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = 2;
  SDL_PushEvent(&wheel);
  Pump(app);
  EXPECT_GT(gConsole->OutputScrollBack(), 0.0f);

  // Text from an input method, without key events, lands in the line as
  // Windows-1251; what 1251 lacks goes alone.
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::snprintf(text.text.text, sizeof text.text.text, "%s", "\xD0\x9F\xD1\x80\xE2\x9C\x93\xD0\xB8");  // P r (check) i
  SDL_PushEvent(&text);
  Pump(app);
  EXPECT_EQ(gConsole->EditLine().Text(), "\xCF\xF0\xE8");

  // The texture cache answers Pool.
  gConsole->Execute("Pool");
  std::vector<ConsoleLine> lines = gConsole->Lines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_NE(lines[lines.size() - 4].text.find(" elements in 5033 cells"), std::string::npos)
      << lines[lines.size() - 4].text;
  EXPECT_EQ(lines[lines.size() - 3].text.rfind("Distribution: ", 0), 0u);

  ShutDownGame(app);
  EXPECT_EQ(KeyBindings::Count(), 0);  // cleared at the end
}

}  // namespace
