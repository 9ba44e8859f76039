// The ground window in the demo level: beside Hale a backpack, a magazine, a
// scope, a pistol, a locked toolkit and a dead raider are listed; a magazine
// taken to the cursor goes into his doll; a grenade dropped in is put down
// at his feet when the window closes. The lines run in order on one game.
#include <cmath>
#include <string>
#include <vector>

#include "E2eGame.h"
#include "E2eInput.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "inventory/pockets/PocketSet.h"
#include "inventory/windows/GroundWindow.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"
#include "objects/WorldObject.h"
#include "tactical/controller/Controller.h"
#include "tactical/hud/MainHud.h"
#include "ui/ControllerLink.h"
#include "ui/ScreenManager.h"
#include "ui/UiRender.h"
#include "ui/Window.h"

namespace {

using namespace e2e;

GroundTile* TileOf(GroundWindow& w, const char* key) {
  for (GroundTile* t : w.m_Shown)
    if (t->item && t->item->This && t->item->This->Name == key) return t;
  return nullptr;
}

// Where a tile lies on the screen (its middle), or false when scrolled away.
bool TileCentre(GroundWindow& w, GroundTile* tile, int* x, int* y) {
  int top = w.m_Panel->m_Y + w.m_TopMargin + w.m_ScrollOffset;
  for (GroundTile* t : w.m_Shown) {
    if (t == tile) {
      *x = w.m_Panel->m_X + w.m_LeftMargin + 20;
      *y = top + t->height / 2;
      return *y < w.m_Panel->m_Y + w.m_Panel->m_Height - w.m_TopMargin;
    }
    top += t->height;
  }
  return false;
}

const Line kGroundLines[] = {
    {"WindowListsWhatLiesBesideHale",
     [](Game& g) {
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       SelectOnly(hale);
       g.Exec("Demo\\Inventory");
       g.Seconds(2.0f);
       const std::vector<std::string> out = g.Say("dev_ground");
       ASSERT_TRUE(Has(out, "ground window lists")) << Joined(out);
       GroundWindow* w = TheGroundWindow();
       ASSERT_NE(w, nullptr);
       ASSERT_NE(FindControlNode(ScreenManager::Current()->m_Controls, w->m_Panel), nullptr);
       for (const char* key : {"Field Backpack", "Falcon Magazine", "Hawkeye Scope", "Kestrel P9", "Toolkit"})
         EXPECT_NE(TileOf(*w, key), nullptr) << key << " is not listed";
       GroundTile* toolkit = TileOf(*w, "Toolkit");
       ASSERT_NE(toolkit, nullptr);
       EXPECT_TRUE(toolkit->locked);
       int bodies = 0;
       for (GroundTile* t : w->m_Shown) bodies += t->kind == gtBody;
       EXPECT_EQ(bodies, 1) << "the dead raider";
       g.Frames(2);
     }},

    // A double click on the backpack opens its contents beside the window.
    {"DoubleClickedBackpackOpensBeside",
     [](Game& g) {
       GroundWindow* w = TheGroundWindow();
       ASSERT_NE(w, nullptr);
       GroundTile* bag = TileOf(*w, "Field Backpack");
       ASSERT_NE(bag, nullptr);
       int x = 0, y = 0;
       ASSERT_TRUE(TileCentre(*w, bag, &x, &y));
       MoveMouse(x, y);
       g.Frames(2);
       // The HUD's double click (its first press would pick the bag up).
       ASSERT_TRUE(MainHud::Instance()->OnKey(InputCode::DoubleClick));
       g.Frames(1);
       EXPECT_NE(UiController().Mode(), cmItemOnCursor) << "nothing left on the cursor";
       bag = TileOf(*w, "Field Backpack");
       ASSERT_NE(bag, nullptr) << "the bag is still listed";
       ASSERT_NE(bag->sub, nullptr) << "its contents are open";
       EXPECT_EQ(w->m_OpenTile, bag);
       EXPECT_EQ(bag->sub->m_Panel->m_X, w->m_Panel->m_X + w->m_Panel->m_Width);
     }},

    // A right click on a tile opens its menu: the open bag closes and opens
    // again; the dead raider is searched beside the window, then closed.
    {"TileMenuOpensAndClosesWhatTheTileHolds",
     [](Game& g) {
       GroundWindow* w = TheGroundWindow();
       ASSERT_NE(w, nullptr);
       Controller* c = TheController();
       constexpr int kOpenItem = 27, kOpenBody = 28, kClose = 30;
       const auto choose = [&](GroundTile* tile, int action) {
         int x = 0, y = 0;
         ASSERT_TRUE(TileCentre(*w, tile, &x, &y));
         ChooseMenuEntry(g, x, y, action);
         g.Frames(2);
         EXPECT_NE(c->Mode(), kModeMenu) << "the menu stayed open";
       };
       GroundTile* bag = TileOf(*w, "Field Backpack");
       ASSERT_NE(bag, nullptr);
       ASSERT_NE(bag->sub, nullptr) << "the bag was left open";
       choose(bag, kClose);
       EXPECT_EQ(bag->sub, nullptr);
       choose(bag, kOpenItem);
       EXPECT_NE(bag->sub, nullptr);
       GroundTile* body = nullptr;
       for (GroundTile* t : w->m_Shown)
         if (t->kind == gtBody) body = t;
       ASSERT_NE(body, nullptr);
       choose(body, kOpenBody);
       ASSERT_NE(body->sub, nullptr) << "the raider's kit is not open";
       EXPECT_EQ(bag->sub, nullptr) << "one open tile a window";
       choose(body, kClose);
       EXPECT_EQ(body->sub, nullptr);
     }},

    // Pressed on its tile, the magazine rides the cursor; let go over the
    // open doll, it goes into a pocket; its ground object goes at closing.
    {"TakenMagazineGoesIntoTheDoll",
     [](Game& g) {
       ZMonster* hale = Actor("Hale");
       GroundWindow* w = TheGroundWindow();
       ASSERT_NE(w, nullptr);
       ASSERT_TRUE(Has(g.Say("dev_inv Hale"), "doll is open"));
       g.Frames(2);
       GroundTile* tile = TileOf(*w, "Falcon Magazine");
       ASSERT_NE(tile, nullptr);
       Item* mag = tile->item;
       const int id = tile->groundId;
       int x = 0, y = 0;
       ASSERT_TRUE(TileCentre(*w, tile, &x, &y));
       MoveMouse(x, y);
       g.Frames(2);
       Button(x, y, true);
       g.Frames(2);
       ControllerLink& ui = UiController();
       ASSERT_EQ(ui.Mode(), cmItemOnCursor);
       ASSERT_EQ(ui.CursorItem()->item, mag);
       EXPECT_EQ(TileOf(*w, "Falcon Magazine"), nullptr) << "the tile went with it";
       EXPECT_TRUE(ui.DropDraggedItem(hale->Inventory->m_MainPanel));
       g.Frames(2);
       EXPECT_NE(hale->Inventory->FindPocketOf(mag), nullptr) << "in a pocket now";
       Button(x, y, false);
       g.Frames(1);
       GroundItem* object = AsGroundItem(FindObjectById(*LevelLists().ground, id));
       ASSERT_NE(object, nullptr) << "kept hidden while the window is open";
       EXPECT_EQ(object->m_Item, nullptr);
     }},

    // A grenade out of his pockets into the window, which then closes: Hale
    // puts it down at his feet.
    {"GrenadeDroppedInLiesAtHisFeetAfterClosing",
     [](Game& g) {
       ZMonster* hale = Actor("Hale");
       GroundWindow* w = TheGroundWindow();
       ASSERT_NE(w, nullptr);
       Item* grenade =
           hale->Inventory->FindItem([](Item* i, ZMonster*) { return i->This->Name == "Defensive Hand Grenade M61"; });
       ASSERT_NE(grenade, nullptr) << "Hale carries a grenade";
       ASSERT_TRUE(hale->Inventory->RemoveItem(grenade));
       ControllerLink& ui = UiController();
       ui.TakeItem(grenade, nullptr);
       ASSERT_EQ(ui.Mode(), cmItemOnCursor);
       const std::size_t before = w->m_Shown.size();
       ASSERT_TRUE(ui.DropDraggedItem(w->m_Panel));
       EXPECT_EQ(w->m_Shown.size(), before + 1);
       EXPECT_NE(ui.Mode(), cmItemOnCursor);
       const std::vector<WorldObject*> lying = GroundItemsOf("Defensive Hand Grenade M61");
       ASSERT_TRUE(Has(g.Say("dev_ground"), "closed"));
       EXPECT_EQ(TheGroundWindow(), nullptr);
       g.Seconds(4.0f);
       std::vector<WorldObject*> put = Added(GroundItemsOf("Defensive Hand Grenade M61"), lying);
       ASSERT_EQ(put.size(), 1u) << "put down once";
       EXPECT_EQ(AsGroundItem(put[0])->m_Item, grenade);
       EXPECT_LT(std::sqrt(LengthSq(put[0]->m_Position - hale->m_Position)), 3.0f);
       EXPECT_EQ(hale->Inventory->FindPocketOf(grenade), nullptr);
     }},

    // The inventory key opens the window beside the doll while something is
    // listed, the HUD shows a tile's hover text, and the key closes both.
    {"InventoryKeyOpensTheWindowBesideTheDoll",
     [](Game& g) {
       ZMonster* hale = Actor("Hale");
       PocketSet* doll = hale->Inventory;
       MainHud* hud = MainHud::Instance();
       ASSERT_NE(hud, nullptr);
       if (!doll->m_AltLayout) {
         Key(SDL_SCANCODE_I, SDLK_i);
         g.Frames(2);
       }
       ASSERT_TRUE(doll->m_AltLayout);
       ASSERT_EQ(TheGroundWindow(), nullptr);
       Key(SDL_SCANCODE_I, SDLK_i);
       g.Frames(2);
       ASSERT_FALSE(doll->m_AltLayout) << "I left the doll closed";
       GroundWindow* w = TheGroundWindow();
       ASSERT_NE(w, nullptr) << "the window did not open with the doll";
       EXPECT_TRUE(w->m_OpenedWithInventory);
       EXPECT_TRUE(hud->Widget(MainHud::hwGroundBtn)->m_On);
       Control* panel = doll->m_MainPanel;
       EXPECT_EQ(panel->m_X, UiScreenWidth() / 2 - panel->m_Width / 2 - w->m_Panel->m_Width) << "no room made";
       EXPECT_EQ(w->m_Panel->m_X, panel->m_X + panel->m_Width);
       EXPECT_EQ(w->m_Panel->m_Y, panel->m_Y);
       GroundTile* pistol = TileOf(*w, "Kestrel P9");
       ASSERT_NE(pistol, nullptr);
       int x = 0, y = 0;
       ASSERT_TRUE(TileCentre(*w, pistol, &x, &y));
       MoveMouse(x, y);
       g.Frames(2);
       ASSERT_NE(w->m_Panel->m_Hint, nullptr) << "no hover text over the tile";
       EXPECT_EQ(w->m_Panel->m_Hint->m_Text, pistol->item->GetDescription());
       MoveMouse(w->m_Panel->m_X + 2, w->m_Panel->m_Y + 2);
       g.Frames(2);
       EXPECT_EQ(w->m_Panel->m_Hint, nullptr) << "the text stayed off the tiles";
       Key(SDL_SCANCODE_I, SDLK_i);
       g.Frames(2);
       EXPECT_TRUE(doll->m_AltLayout);
       EXPECT_EQ(TheGroundWindow(), nullptr) << "the window stayed after the doll closed";
       // A window opened on its own makes the doll move over but outlives
       // the doll's Close button.
       ASSERT_TRUE(Has(g.Say("dev_ground"), "ground window lists"));
       Key(SDL_SCANCODE_I, SDLK_i);
       g.Frames(2);
       w = TheGroundWindow();
       ASSERT_NE(w, nullptr);
       EXPECT_FALSE(w->m_OpenedWithInventory);
       EXPECT_EQ(w->m_Panel->m_X, panel->m_X + panel->m_Width);
       Control* close = static_cast<DollPocketSet*>(doll)->m_Buttons[DollPocketSet::kClose];
       Click(g, close->m_X + close->m_Width / 2, close->m_Y + close->m_Height / 2);
       g.Frames(2);
       EXPECT_TRUE(doll->m_AltLayout);
       EXPECT_EQ(TheGroundWindow(), w) << "the doll's Close shut a window it did not open";
       ASSERT_TRUE(Has(g.Say("dev_ground"), "closed"));
     }},
};

SQ_E2E_LINES(GroundLines, kGroundLines, "--level", "DEMO");

}  // namespace
