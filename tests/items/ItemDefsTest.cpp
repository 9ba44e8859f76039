// Definitions built from the base fixture: order, families, side files, cells.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "ItemFixtures.h"
#include "core/Maths.h"
#include "items/ItemDefs.h"

using itemtest::Files;
using itemtest::LoadGameItems;

namespace {

// Returns a reference so that checks can be chained. An unknown name is recorded as a failure and
// yields one shared empty definition, so the test goes on instead of dereferencing null.
ItemDef& Def(const char* name) {
  ItemDef* d = FindItemDef(name);
  EXPECT_NE(d, nullptr) << name;
  static ItemDef none;
  return d ? *d : none;
}

}  // namespace

// Walks a sample of definitions in build order. Indices need only rise from one to the next, so
// definitions may be added between them, but the last entry, Charge, must also be the last in the
// table.
TEST(ItemDefs, BuildOrderFixesTheIndices) {
  ASSERT_EQ(LoadGameItems().Total(), 0);
  ItemDefTable& t = ItemDefs();
  // Slot 0 stays empty, so index 0 can stand for no definition; Count() includes that slot.
  EXPECT_EQ(t.defs[0], nullptr);
  // General items, key items, weapons, armour, ammunition, magazines, add-ons, mines.
  const std::pair<const char*, int> order[] = {
      {"Medkit", ifStuff},       {"Turtle", ifStuff},    {"Key", ifKeyItem},       {"Rifle", ifWeapon},
      {"Grenade", ifWeapon},     {"Vest", ifBodyArmour}, {"Plate", ifArmourPlate}, {"Helmet", ifHeadArmour},
      {"Goggles", ifFaceArmour}, {"Ball", ifAmmo},       {"Wave", ifAmmo},         {"Double", ifClip},
      {"HE Box", ifClip},        {"Scope", ifAddon},     {"Bayonet", ifAddon},     {"Mine", ifMine},
      {"Charge", ifMine}};
  // Starting from 0 makes the first comparison also prove that real definitions begin above the
  // empty slot.
  int last = 0;
  for (auto [name, family] : order) {
    const ItemDef& d = Def(name);
    EXPECT_GT(d.Index, last) << name;
    EXPECT_EQ(d.Family, family) << name;
    // Looking up by index and by source record must both lead to the very same object, not to an
    // equal copy.
    EXPECT_EQ(GetItemDef(d.Index), &d);
    EXPECT_EQ(FindItemDefByInfo(d.Info), &d);
    last = d.Index;
  }
  EXPECT_EQ(last, t.Count() - 1);
  EXPECT_EQ(t.stringMineDef, Def("Wire Mine").Index);
  EXPECT_EQ(GetItemDef(0), nullptr);
  EXPECT_EQ(GetItemDef(t.Count()), nullptr);
  EXPECT_EQ(FindItemDef("rifle"), nullptr);  // exact
}

TEST(ItemDefs, FamilyFieldsModelsAndHands) {
  ASSERT_EQ(LoadGameItems().Total(), 0);
  const ItemDef& rifle = Def("Rifle");
  EXPECT_EQ(rifle.ModelName, "Items\\Rifle.act");
  EXPECT_EQ(rifle.AltModelName, "Items\\Rifle_Alt.act");
  EXPECT_EQ(rifle.AltPictureName, "Rifle_Alt.sqb");
  EXPECT_EQ(rifle.GetModelName(true), "Items\\Rifle_Alt.act");
  EXPECT_EQ(rifle.GetHandsType(true), ahtRifle);
  EXPECT_EQ(rifle.Weight, 3400);
  // Without a suffix the alternative is the normal model.
  EXPECT_EQ(Def("MG").GetModelName(true), "Items\\MG.act");
  EXPECT_EQ(Def("Bayonet").HandsType, ahtKnife);
  EXPECT_EQ(Def("Scope").HandsType, ahtItem);
  EXPECT_EQ(Def("Turtle").HandsType, ahtTurtle);
  EXPECT_EQ(Def("Vest Rig").PocketKind, 2);
  EXPECT_EQ(Def("Key").Weight, 40);
  EXPECT_EQ(Def("Key").Stuff()->StuffKind, skNone);

  const StuffInfo& medkit = *Def("Medkit").Stuff();
  EXPECT_EQ(medkit.StuffKind, skMedikit);
  EXPECT_TRUE(medkit.HealsDamages);
  EXPECT_FLOAT_EQ(medkit.Usages, 10);
  EXPECT_EQ(Def("Medkit").Weight, 1200);
  const StuffInfo& toolkit = *Def("Toolkit").Stuff();
  ASSERT_EQ(toolkit.ForWeapons.size(), 2u);
  EXPECT_EQ(toolkit.ForWeapons[0]->Name, "MG");  // newest first
  EXPECT_FLOAT_EQ(Def("Tape").Stuff()->Usages, 3);
  EXPECT_FLOAT_EQ(Def("Barrel").Stuff()->Speed, 1);

  // Hands type 9 holds its launcher as type 10.
  ItemTables t;
  // Loads into local tables, so the change to the weapon below does not reach the shared
  // definitions the other tests use.
  itemtest::LoadTables(t);
  // The hands type has to change before AddFamilyDefs builds the definitions from these tables.
  const_cast<WeaponInfo&>(*t.weapons[0]).HANDS = ahtGrenadeLauncher;
  ItemDefTable defs;
  defs.Clear();
  defs.AddFamilyDefs(t);
  EXPECT_EQ(defs.Find("Rifle")->GetHandsType(true), ahtGrenadeLauncherUsed);
  EXPECT_EQ(defs.Find("Rifle")->GetHandsType(false), ahtGrenadeLauncher);
}

TEST(ItemDefs, TextsPointsMapRotationsAndFlashes) {
  ASSERT_EQ(LoadGameItems().Total(), 0);
  const ItemDef& rifle = Def("Rifle");
  EXPECT_EQ(rifle.DisplayName, "Assault Rifle");
  ASSERT_EQ(rifle.Description.size(), 2u);
  // Description lines are stored with six spaces in front.
  EXPECT_EQ(rifle.Description[0], "      A rifle.");
  EXPECT_EQ(rifle.Description[1], "      Second line.");
  EXPECT_EQ(Def("MG").DisplayName, "MG");

  EXPECT_TRUE(rifle.ModelPoints.Test(mpLaserTL));  // written in lower case
  EXPECT_FALSE(rifle.ModelPoints.Test(mpLaser));
  // The rifle has LASER_TL but no LASER point, so both the laser and the light are placed at
  // LASER_TL.
  EXPECT_STREQ(rifle.GetAddonPointName(apLaser), "LASER_TL");
  EXPECT_STREQ(rifle.GetAddonPointName(apLight), "LASER_TL");
  EXPECT_STREQ(rifle.GetAddonPointName(apSilencer), "FLASH");
  // A null name means the model has no point for that kind of add-on.
  EXPECT_EQ(rifle.GetAddonPointName(apStock), nullptr);
  EXPECT_EQ(GetAddonPointIndex("MAG"), -1);
  EXPECT_EQ(GetAddonPointIndex("BUCK"), mpBuck);

  ItemDefTable& t = ItemDefs();
  // The first index picks the body-model list and the second the position in it. Positions count
  // from 1, so slot 0 is empty in a list that has names.
  EXPECT_EQ(t.modelMap[0][0], nullptr);
  EXPECT_EQ(t.modelMap[0][1], &Def("Vest"));
  EXPECT_EQ(t.modelMap[2][1], &Def("Vest Rig"));
  EXPECT_EQ(t.modelMap[3][1], nullptr);
  EXPECT_EQ(t.modelMap[5][1], &Def("Goggles"));

  EXPECT_FLOAT_EQ(rifle.GroundRotation.x, 0);
  EXPECT_NEAR(rifle.GroundRotation.y, kPi / 2, 1e-6);
  EXPECT_EQ(rifle.Weapon()->FlashKind, 2);
  EXPECT_FLOAT_EQ(rifle.Weapon()->FlashParam2, 0.35f);
}

// One side file to load along with the fixture's other files. problem tells whether that file must
// log anything, and check then looks at the shared definitions.
struct SideFileCase {
  const char* name;
  const char* file;
  const char* text;
  bool problem;
  std::function<void()> check;
};

// GoogleTest finds this overload through the parameter's type and prints the case name; without it
// a failure would show the struct's raw bytes.
void PrintTo(const SideFileCase& c, std::ostream* os) { *os << c.name; }

class ItemDefSideFiles : public ::testing::TestWithParam<SideFileCase> {};

TEST_P(ItemDefSideFiles, ReadAsTheFormatSays) {
  const SideFileCase& c = GetParam();
  auto res = LoadGameItems({{c.file, c.text}});
  // Counts problems of the tested file only, and compares just whether there were any, not how
  // many.
  EXPECT_EQ(res.problems[c.file] > 0, c.problem) << c.name;
  c.check();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ItemDefSideFiles,
    ::testing::Values(
        // The scrambled files hold line feeds only: a line must end at one.
        SideFileCase{"description lines end at a line feed", "ItemInfo",
                     "ITEM \"MG\" English\nOne.\nTwo words.\nEND\nITEM \"Rifle\" \"English\"\nEND\n", false,
                     [] {
                       ASSERT_EQ(Def("MG").Description.size(), 2u);
                       EXPECT_EQ(Def("MG").Description[1], "      Two words.");
                       // An END straight after the header leaves the description empty.
                       EXPECT_TRUE(Def("Rifle").Description.empty());
                     }},
        SideFileCase{"description lines end at CR LF", "ItemInfo", "ITEM \"MG\" English\r\nOne.\r\nTwo.\r\nEND\r\n",
                     false, [] { EXPECT_EQ(Def("MG").Description.size(), 2u); }},
        SideFileCase{"another language leaves the item alone", "ItemInfo",
                     "ITEM \"MG\" Russian RealName \"Pulemet\"\nOdin.\nEND", false,
                     [] {
                       // Both the name and the lines of the foreign block are passed over, so the
                       // item keeps its own name for display.
                       EXPECT_EQ(Def("MG").DisplayName, "MG");
                       EXPECT_TRUE(Def("MG").Description.empty());
                     }},
        SideFileCase{"text of an unknown item", "ItemInfo",
                     "ITEM \"Nothing\" English RealName \"X\"\nLine.\nEND\nITEM \"MG\" English RealName \"Gun\"\nEND",
                     true, [] { EXPECT_EQ(Def("MG").DisplayName, "Gun"); }},
        SideFileCase{"description without END", "ItemInfo", "ITEM \"MG\" English\nLine.\n", true, [] {}},
        SideFileCase{"points of an unknown item", "ItemBones",
                     R"(ITEM "Nothing" BONES "FLASH" ITEM "MG" BONES "bipod" "SCOPE" END)", true,
                     [] {
                       // Point names match in either case, and the list of the unknown item before
                       // this one does not stop the reading.
                       EXPECT_TRUE(Def("MG").ModelPoints.Test(mpBipod));
                       // FLASH belonged to the unknown item and must not end up on the next one.
                       EXPECT_FALSE(Def("MG").ModelPoints.Test(mpFlash));
                     }},
        SideFileCase{"32 names in a body-model list", "ModelMap",
                     R"(BodyArmour "Vest" "Vest" "Vest" "Vest" "Vest" "Vest" "Vest" "Vest" "Vest" "Vest" "Vest"
                        "Vest" "Vest" "Vest" "Vest" "Vest" "Vest" "Vest" "Vest" "Vest" "Vest" "Vest" "Vest"
                        "Vest" "Vest" "Vest" "Vest" "Vest" "Vest" "Vest" "Vest" "Helmet"
                        HeadArmour "Nothing" "Helmet" Vest Belt BackPack PNV END)",
                     true,
                     [] {
                       // The list holds 31 Vests and then a Helmet. Filling from slot 1 puts the
                       // last Vest in slot 31, and the thirty-second name must not replace it.
                       EXPECT_EQ(ItemDefs().modelMap[0][31], &Def("Vest"));
                       // An unknown name still uses up its position, so Helmet lands in slot 2 and
                       // later numbers do not shift.
                       EXPECT_EQ(ItemDefs().modelMap[1][1], nullptr);
                       EXPECT_EQ(ItemDefs().modelMap[1][2], &Def("Helmet"));
                     }},
        SideFileCase{"rotation with only Y", "ItemsRotation", R"("MG" Y 90 "Nothing" X 5 END)", true,
                     [] {
                       EXPECT_FLOAT_EQ(Def("MG").GroundRotation.x, 0);
                       // Files give degrees and definitions hold radians: 90 becomes pi / 2. Axes
                       // not named stay 0.
                       EXPECT_NEAR(Def("MG").GroundRotation.y, kPi / 2, 1e-6);
                       EXPECT_FLOAT_EQ(Def("MG").GroundRotation.z, 0);
                     }},
        SideFileCase{"flash of a name that is no weapon", "FlashParam", R"("Nothing" 7 1 1 "MG" 3 0.5 0.6 END)", true,
                     [] { EXPECT_EQ(Def("MG").Weapon()->FlashKind, 3); }},
        SideFileCase{"kit naming an unknown weapon", "Items", R"("Kit" Barrel None "" "" FOR "Nothing" FOR "MG" 5 END)",
                     true, [] { EXPECT_EQ(Def("Kit").Stuff()->ForWeapons.size(), 1u); }}));

TEST(ItemDefs, CellsFromPictureSizes) {
  // A picture 50 pixels wide in 23-pixel cells takes 3 columns, offset 9; 46 takes 2, offset 0.
  CellLayout c = ComputeCellLayout(50, 23, 23, 23);
  // 50 / 23 is a little over 2 and rounds up to 3 columns. These are 69 pixels wide, and half of
  // the spare 19, truncated, gives the offset of 9.
  EXPECT_EQ(c.cellsX, 3);
  EXPECT_EQ(c.offsetX, 9);
  EXPECT_EQ(c.cellsY, 1);
  c = ComputeCellLayout(46, 46, 23, 23);
  EXPECT_EQ(c.cellsX, 2);
  EXPECT_EQ(c.offsetX, 0);
  // Scaled pictures keep their cells at every width (sizes truncated first).
  for (float scale : {1.0f, 1.28f, 1.6f, 1.7066667f}) {
    for (int n = 1; n <= 6; ++n) {
      // Picture and cell grow by the same factor, so the count must stay n. As part of a cell
      // takes a whole one, a tiny rounding excess could otherwise cost an extra column.
      c = ComputeCellLayout(23.0f * float(n) * scale, 23.0f * scale, 23.0f * scale, 23.0f * scale);
      EXPECT_EQ(c.cellsX, n) << scale;
      EXPECT_EQ(c.cellsY, 1) << scale;
    }
  }
  // An empty picture takes no cells, not a minimum of one.
  EXPECT_EQ(ComputeCellLayout(0, 0, 23, 23).cellsX, 0);
}

TEST(ItemDefs, TooManyDefinitionsAreRefused) {
  std::string text;
  // The number of keys must stay above kMaxItemDefs for the table to overflow; raise it if that
  // limit ever passes 2100.
  for (int i = 0; i < 2100; ++i) text += "\"K" + std::to_string(i) + "\" None \"\" \"\" 1\n";
  LoadGameItems({{"KeyItems", text + "END"}});
  // The count stops at the limit. Key items are built before weapons, so early keys such as K100
  // get in while the rifle finds no room.
  EXPECT_EQ(ItemDefs().Count(), kMaxItemDefs);
  EXPECT_EQ(FindItemDef("Rifle"), nullptr);  // refused: the table was full
  EXPECT_NE(FindItemDef("K100"), nullptr);
}

TEST(ItemDefs, HashTellsTablesApart) {
  LoadGameItems();
  // Kept by value, since each load rebuilds the one shared table.
  const std::uint64_t base = ItemDefs().Hash();
  LoadGameItems();
  // The same files loaded again must hash alike, so the hash may depend only on contents, not on
  // where the definitions sit in memory.
  EXPECT_EQ(ItemDefs().Hash(), base);
  LoadGameItems({{"KeyItems", R"("Key2" None "" "" 40 END)"}});
  EXPECT_NE(ItemDefs().Hash(), base);
}
