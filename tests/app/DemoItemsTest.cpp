// The demo game folder's items: every file reads cleanly, and what other
// subsystems rely on by name is there.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/DevCommands.h"
#include "console/Console.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "items/DemoItems.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "platform/fs/FileSystem.h"
#include "render/RenderContext.h"
#include "render/Texture.h"
#include "support/DemoFolder.h"

namespace {

// Loads the demo folder's items into the global item tables and checks what comes out: first the
// log, the counts and the links between items, then the inventory cells at three screen sizes,
// then the text the console prints for an item. Each test makes its own DemoFolderItems, stops if
// it is not ok, and calls Load() before it looks anything up through FindItemDef, ItemDefs or
// Tables. These lines are filled in the first test alone; they stand at namespace scope so that a
// lambda without captures can append to them.
std::vector<std::string> g_lines;

}  // namespace

TEST(DemoItems, LoadWithoutALogLineOfLevelFourOrMore) {
  itemtest::DemoFolderItems folder;
  ASSERT_TRUE(folder.ok) << sqtest::DemoFolder().error;
  g_lines.clear();
  SetLogConsoleHook([](const char* line, std::uint32_t) { g_lines.emplace_back(line); });
  const int problems = folder.Load();
  // Unhooked before the checks, so g_lines holds what was logged during Load() and nothing later.
  // Each collected line then becomes a failure of its own that shows its text.
  SetLogConsoleHook(nullptr);
  EXPECT_EQ(problems, 0);
  for (const std::string& l : g_lines) ADD_FAILURE() << l;

  const ItemTables& t = Tables();
  EXPECT_EQ(t.weapons.size(), 10u);
  EXPECT_EQ(ItemDefs().Count(), 77);
  // Names other parts of the game look up.
  for (const char* name : {"Defensive Hand Grenade M61", "Golden Turtle", "Wave"})
    EXPECT_NE(FindItemDef(name), nullptr) << name;
  // Every definition but the blast wave and the fragments has a picture and a
  // model (the built-in shotgun tube and launcher chamber none), and a text.
  for (const auto& d : ItemDefs().defs) {
    // The list can hold empty slots, so the pointer is tested before the name is read.
    if (!d || d->Name == "Wave" || d->Name == "Expl") continue;
    if (d->Name != "Ranger Tube" && d->Name != "Thumper Chamber") {
      EXPECT_FALSE(d->PictureName.empty()) << d->Name;
      EXPECT_FALSE(d->ModelName.empty()) << d->Name;
    }
    // Either a display name that differs from the lookup name or a description counts as text; an
    // item fails when it has neither.
    EXPECT_TRUE(d->DisplayName != d->Name || !d->Description.empty()) << d->Name;
  }
  // The rifle's forms and the taped magazine.
  const WeaponInfo* folded = t.FindWeaponInfo("Falcon AR Folded");
  // Stops the test here, since the next line reads through the pointer.
  ASSERT_NE(folded, nullptr);
  EXPECT_EQ(folded->UnfoldTo, t.FindWeaponIndex("Falcon AR"));
  const ClipInfo& single = *t.clips[std::size_t(t.FindClipIndex("Falcon Magazine"))];
  EXPECT_EQ(single.PairedClip, t.FindClipIndex("Falcon Double Magazine"));
  EXPECT_TRUE(t.FindWeaponInfo("Anvil MG")->AllowedTypes[apBipod].Test(0));
  EXPECT_EQ(FindItemDef("40mm HE")->Ammo()->ExtraModel2, "Items\\40mm Case");
  EXPECT_NE(FindItemDef("40mm Case"), nullptr);
  EXPECT_EQ(FindItemDef("12ga Buckshot")->Ammo()->Pellets, 9);
}

TEST(DemoItems, PicturesKeepTheirCellsAtEveryScreenSize) {
  itemtest::DemoFolderItems folder;
  ASSERT_TRUE(folder.ok);
  // The sizes the inventory pockets are made for.
  const std::pair<const char*, std::pair<int, int>> expected[] = {{"Kestrel P9", {2, 1}},
                                                                  {"Falcon AR", {5, 2}},
                                                                  {"Falcon AR Folded", {4, 2}},
                                                                  {"Longbow SR", {5, 2}},
                                                                  {"Ranger 12", {5, 1}},
                                                                  {"Anvil MG", {5, 2}},
                                                                  {"Falcon Magazine", {1, 2}},
                                                                  {"Guardian Vest", {2, 2}},
                                                                  {"Combat Helmet", {2, 2}},
                                                                  {"Depot Key", {1, 1}},
                                                                  {"Defensive Hand Grenade M61", {1, 1}}};
  std::vector<std::vector<int>> cells;
  for (auto [w, h] : {std::pair{800, 600}, std::pair{1024, 768}, std::pair{1280, 1024}}) {
    // The size is set before the cache opens and the items load, so each pass does its whole load
    // under its own size.
    gRender.screenWidth = w;
    gRender.screenHeight = h;
    TextureCache::Init();
    folder.Load();
    std::vector<int> now;
    for (const auto& d : ItemDefs().defs)
      if (d) {
        // Packs both sides into one number: 5 by 2 cells becomes 502, 1 by 2 becomes 102. Plain
        // numbers can outlive the definitions, which are freed at the end of each pass.
        now.push_back(d->CellsX * 100 + d->CellsY);
        // Pictures made for the inventory fit the largest doll pocket.
        if (d->Picture) {
          EXPECT_TRUE(d->CellsX >= 1 && d->CellsX <= 5 && d->CellsY >= 1 && d->CellsY <= 2) << d->Name;
        }
        EXPECT_GE(d->CellOffsetX, 0);
        EXPECT_GE(d->CellOffsetY, 0);
      }
    for (auto [name, c] : expected) {
      const ItemDef* d = FindItemDef(name);
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(std::pair(d->CellsX, d->CellsY), c) << name << " at " << w;
    }
    const ItemDef* rifle = FindItemDef("Falcon AR");
    ASSERT_NE(rifle->AltPicture, nullptr);
    EXPECT_NE(rifle->AltPicture, rifle->Picture);
    // Index 0 is left out; classes 1 to 9 must have a picture.
    for (int i = 1; i < 10; ++i) EXPECT_NE(ItemDefs().classPictures[i], nullptr);
    cells.push_back(now);
    FreeItemDefs();
    TextureCache::Free();
  }
  // gRender is shared with the other tests in the program, so the last pass's 1280 x 1024 must not
  // stay behind.
  gRender.screenWidth = 800;
  gRender.screenHeight = 600;
  // The vectors compare element by element, so the items must also load in the same number and
  // order at each size.
  EXPECT_EQ(cells[0], cells[1]);
  EXPECT_EQ(cells[0], cells[2]);
}

TEST(DemoItems, TheConsoleDescribesAnItem) {
  itemtest::DemoFolderItems folder;
  ASSERT_TRUE(folder.ok);
  ASSERT_EQ(folder.Load(), 0);
  CreateConsole();
  ASSERT_NE(gConsole, nullptr);
  RegisterItemDevCommands(*gConsole);
  // Copies the console's texts afresh on each call: got stays a snapshot of the first command, and
  // the second command needs a new call.
  auto lines = [] {
    std::vector<std::string> out;
    for (const ConsoleLine& l : gConsole->Lines()) out.push_back(l.text);
    return out;
  };
  gConsole->Execute("dev_item Falcon AR");
  std::vector<std::string> got = lines();
  ASSERT_GE(got.size(), 3u);
  EXPECT_NE(std::find(got.begin(), got.end(), "Falcon Assault Rifle, magazine: Falcon Magazine (30)"), got.end());
  // Searching backwards from position 0 can match only at the start, so this is a prefix test and
  // whatever follows the weight is free.
  EXPECT_NE(std::find_if(got.begin(), got.end(), [](const std::string& l) { return l.rfind("Weight 4000 g", 0) == 0; }),
            got.end());
  gConsole->Execute("dev_item No Such Thing");
  // The reply quotes all three words, so the name runs to the end of the command line, spaces
  // included.
  EXPECT_EQ(lines().back(), "dev_item: no item \"No Such Thing\".");
  DestroyConsole();
}
