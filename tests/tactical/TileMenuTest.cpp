// The context menu on a tile of the ground window: which entries a tile
// gets, and that its open and close entries reach the window only while the
// window's panel is still on the screen.
#include <gtest/gtest.h>

#include <vector>

#include "tactical/NoGameHost.h"
#include "tactical/controller/Controller.h"
#include "ui/Control.h"
#include "ui/ScreenManager.h"
#include "ui/Window.h"

namespace {

// The action indices the tile menu offers.
constexpr int kUnloadClip = 0, kOpenBody = 28, kOpenCar = 29, kClose = 30;

// An item tile's entries are its item's (with a living main actor: the
// running game's lines show a bag's).
TEST(TileMenu, EntriesByKindAndWhetherItIsOpen) {
  int tile = 0;
  struct Case {
    const char* what;
    MenuTile tile;
    std::vector<int> entries;
  };
  const Case cases[] = {
      {"a body is searched", {&tile, 3, nullptr, false}, {kOpenBody}},
      {"an open body closes", {&tile, 3, nullptr, true}, {kClose}},
      {"a car's trunk opens", {&tile, 4, nullptr, false}, {kOpenCar}},
      {"an open trunk closes", {&tile, 4, nullptr, true}, {kClose}},
      {"no main actor: no item entries", {&tile, 1, nullptr, false}, {}},
      {"no tile", {nullptr, 3, nullptr, false}, {}},
  };
  NoGameHost host;
  Controller menu(host);
  for (const Case& c : cases) EXPECT_EQ(menu.BuildTileMenu(nullptr, c.tile), c.entries) << c.what;
}

struct TileHost : NoGameHost {
  struct Call {
    Control* control;
    const void* tile;
    bool close;
  };
  std::vector<Call> calls;
  bool RunGroundTile(Control* control, const void* tile, bool close) override {
    calls.push_back({control, tile, close});
    return true;
  }
};

struct PanelWindow : ControlAttachment {
  void Draw(float) override {}
};

TEST(TileMenu, OpenAndCloseReachTheWindowWhileItsPanelIsShown) {
  TileHost host;
  Controller c(host);
  Window screen;
  screen.m_Hidden = 0;
  ScreenManager::SetCurrent(&screen);
  PanelWindow window;
  auto* panel = new Control;
  panel->m_GroundWindow = &window;
  AppendControl(screen.m_Controls, panel, true);
  int tile = 0;
  const MenuTile body{&tile, 3, nullptr, false};
  EXPECT_TRUE(c.RunTileAction(kOpenBody, body, panel));
  EXPECT_TRUE(c.RunTileAction(kClose, body, panel));
  EXPECT_FALSE(c.RunTileAction(kUnloadClip, body, panel)) << "an item's entry is not the tile's";
  ASSERT_EQ(host.calls.size(), 2u);
  EXPECT_EQ(host.calls[0].control, panel);
  EXPECT_EQ(host.calls[0].tile, &tile);
  EXPECT_FALSE(host.calls[0].close);
  EXPECT_TRUE(host.calls[1].close);
  // The window closed while the menu was open: its panel left the screen.
  Control gone;
  gone.m_GroundWindow = &window;
  EXPECT_FALSE(c.RunTileAction(kOpenBody, body, &gone));
  EXPECT_EQ(host.calls.size(), 2u);
  ScreenManager::SetCurrent(nullptr);
}

}  // namespace
