// F5 and F6 from the game: the save screen opens only when the host allows a
// save (and has kept the game's picture for its thumbnail); the load screen
// opens whenever the game is shown; in the menus neither key acts.
#include <gtest/gtest.h>

#include "tactical/NoGameHost.h"
#include "tactical/controller/Controller.h"
#include "ui/InputCode.h"
#include "ui/KeyBindings.h"
#include "ui/ScreenManager.h"

namespace {

struct SaveKeysHost : NoGameHost {
  bool inMenus = false;
  bool canSave = false;
  int prepared = 0;
  bool InMenus() override { return inMenus; }
  bool PrepareSaveScreen() override {
    ++prepared;
    return canSave;
  }
};

TEST(SaveLoadKeys, OpenTheirScreensOnlyWhenAllowed) {
  constexpr int kF5 = 116, kF6 = 117;
  struct Case {
    const char* what;
    int key;
    bool inMenus, canSave;
    ScreenId opens;  // MainHud: nothing opened
    int prepared;
  } cases[] = {
      {"F5 in the game, saving allowed", kF5, false, true, ScreenId::Save, 1},
      {"F5 in the game, saving refused", kF5, false, false, ScreenId::MainHud, 1},
      {"F5 in the menus", kF5, true, true, ScreenId::MainHud, 0},
      {"F6 in the game", kF6, false, false, ScreenId::Load, 0},
      {"F6 in the menus", kF6, true, false, ScreenId::MainHud, 0},
  };
  KeyBindings::SetDefaults();
  for (const Case& c : cases) {
    SaveKeysHost host;
    host.inMenus = c.inMenus;
    host.canSave = c.canSave;
    Controller ctl(host);
    ScreenManager::Open(ScreenId::MainHud);
    ctl.HandleInput(KeyCode(c.key));
    EXPECT_EQ(ScreenManager::OpenScreen(), c.opens) << c.what;
    EXPECT_EQ(host.prepared, c.prepared) << c.what;
  }
  ScreenManager::CloseAll();
}

}  // namespace
