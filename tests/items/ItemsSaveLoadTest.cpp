// The item block, the inventory entry and the ground list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DemoItems.h"
#include "ItemFixtures.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "items/CombineItems.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemHooks.h"

namespace {

using ItemPtr = std::unique_ptr<Item>;

// The writer works through a pointer to the local string, so it is closed before that string is
// handed back.
std::string SaveText(const Item* item) {
  std::string text;
  TextWriter w(&text);
  item->Save(w);
  w.Close();
  return text;
}

// The raw pointer from Item::Load goes straight into an ItemPtr, so the caller owns the item. A
// refused block gives null, with the reason in error when a string was passed.
ItemPtr LoadText(const std::string& text, std::string* error = nullptr) {
  TextReader r(text.data(), text.size(), false);
  return ItemPtr(Item::Load(r, nullptr, error));
}

// An unknown name records a test failure and gives null. The tests use the result without checking
// it, so every name passed here has to exist in the loaded definitions.
ItemPtr MakeNamedItem(const char* name) {
  ItemDef* d = FindItemDef(name);
  EXPECT_NE(d, nullptr) << name;
  return d ? MakeItem(d) : nullptr;
}

// Reads a single inventory entry. Text holding several entries needs one reader shared between
// LoadItemSpec calls, as the "Nothing" case below does.
ItemPtr Spec(const std::string& text) {
  TextReader r(text.data(), text.size(), false);
  return ItemPtr(LoadItemSpec(r));
}

std::string SpecText(const Item* item) {
  std::string text;
  TextWriter w(&text);
  item->SaveSpec(w);
  w.Close();
  return text;
}

// Saves, loads and saves again: the two texts and the two items agree.
void ExpectRoundTrip(const Item* item) {
  const std::string first = SaveText(item);
  std::string error;
  ItemPtr back = LoadText(first, &error);
  // A fatal assertion leaves only this helper, not the test that called it, so a loop over
  // definitions goes on to the next item.
  ASSERT_NE(back, nullptr) << item->This->Name << ": " << error;
  EXPECT_EQ(SaveText(back.get()), first) << item->This->Name;
  EXPECT_TRUE(back->IsSameAs(item, false)) << item->This->Name;
}

class ItemSaveLoad : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests can count on the
  // definitions being loaded.
  void SetUp() override { ASSERT_EQ(itemtest::LoadGameItems().Total(), 0); }
};

}  // namespace

TEST_F(ItemSaveLoad, EveryDefinitionRoundTrips) {
  for (const auto& d : ItemDefs().defs) {
    // The table can have empty slots, and there is nothing to build from one.
    if (!d) continue;
    // The cell is 3, 4 rather than 0, 0, so a position lost in saving or loading can't pass for a
    // default.
    ItemPtr item((new Item(3, 4, d.get(), nullptr, 0))->InitSpecificData(0));
    ExpectRoundTrip(item.get());
  }
}

TEST_F(ItemSaveLoad, AFullInventoryRoundTripsInOrder) {
  ItemPtr rifle = MakeNamedItem("Rifle");
  rifle->AttachNewAddon(FindItemDef("Laser"), 0);
  rifle->AttachNewAddon(FindItemDef("Dot"), 0);
  rifle->AttachNewAddon(FindItemDef("GL"), 0);
  // The launcher is an add-on that holds a round of its own, which puts an item inside an item
  // inside the rifle.
  rifle->FindAddon(apILauncher)->AddRound(FindItemDef("HE"));
  rifle->Weapon()->Heat = 12.5f;
  rifle->Weapon()->Jammed = true;
  ExpectRoundTrip(rifle.get());
  // The add-ons load in the order they were written, so a copy is the same item.
  ItemPtr back = LoadText(SaveText(rifle.get()));
  std::vector<std::string> order, loaded;
  for (Item* a = rifle->Weapon()->Addons; a; a = a->next) order.push_back(a->This->Name);
  for (Item* a = back->Weapon()->Addons; a; a = a->next) loaded.push_back(a->This->Name);
  // Comparing whole vectors catches a missing or extra add-on as well as a changed order.
  EXPECT_EQ(order, loaded);

  ItemPtr vest = MakeNamedItem("Vest");
  // The slot is a raw pointer. Without release() the temporary would delete the plate at the end
  // of this line and leave the slot dangling.
  vest->Armour()->Plates[1] = MakeNamedItem("Plate").release();
  vest->Armour()->ZoneValues[0] = 0.25f;
  ExpectRoundTrip(vest.get());

  ItemPtr mags[10];
  for (auto& m : mags) {
    m = MakeNamedItem("Mag");
    m->AddRound(FindItemDef("Ball"));
    m->SetRounds(30);
    ExpectRoundTrip(m.get());
  }
  ItemPtr mine = MakeNamedItem("Wire Mine");
  mine->Mine()->Grenade = MakeNamedItem("Grenade").release();
  mine->Mine()->SeeMeInfo.push_back({true, 2.5f, 1, 7});
  mine->Mine()->Pos = {1, 2, 3};
  ExpectRoundTrip(mine.get());
  ItemPtr kit = MakeNamedItem("Medkit");
  kit->Usage()->Enabled = true;
  kit->Usage()->NumOfUsages = 2;
  ExpectRoundTrip(kit.get());
}

TEST_F(ItemSaveLoad, AHandWrittenBlockLoads) {
  // A rifle with a magazine of 20 AP over 5 ball rounds and a scope.
  const int rifle = FindItemDef("Rifle")->Index, mag = FindItemDef("Mag")->Index;
  const int ap = FindItemDef("AP")->Index, ball = FindItemDef("Ball")->Index;
  const int scope = FindItemDef("Scope")->Index;
  // Blocks nest. The magazine follows CurrentClip and holds two round blocks, each ending in its
  // own EndOfSpecificData; then the magazine ends, and the weapon's own numbers resume with 7000.
  // The single spaces, where saved text has two after a key, show that the spacing need not match.
  const std::string text = "2 1 0 " + std::to_string(rifle) + " UI 7 SpecificData WeaponInfo CurrentClip\n" + "0 0 7 " +
                           std::to_string(mag) +
                           " SpecificData ClipInfo Resource 300 BulletsCount 2\n"
                           "  0 0 6 " +
                           std::to_string(ap) +
                           " SpecificData AmmoInfo RoundsLeft 20 AmmoDeformationInfo 1 1 1 EndOfSpecificData\n"
                           "  0 0 6 " +
                           std::to_string(ball) +
                           " SpecificData AmmoInfo RoundsLeft 5 AmmoDeformationInfo 1 1 1 EndOfSpecificData\n"
                           "EndOfSpecificData\n"
                           "7000 2000 0 1 0 Jammed 0 AddonsCount 1\n"
                           "0 0 8 " +
                           std::to_string(scope) +
                           " SpecificData AddonInfo Resource 1000 BulletsCount 0 MasterBone -1 EndOfSpecificData\n"
                           "EndOfSpecificData\n";
  std::string error;
  ItemPtr item = LoadText(text, &error);
  ASSERT_NE(item, nullptr) << error;
  EXPECT_EQ(item->CellX, 2);
  // 20 AP and 5 ball rounds add up to 25; the ammunition reported is that of the first round
  // block, AP.
  EXPECT_EQ(item->GetRounds(), 25);
  EXPECT_EQ(item->GetAmmoDef(), FindItemDef("AP"));
  EXPECT_FLOAT_EQ(item->Weapon()->Resource, 7000);
  EXPECT_NE(item->FindAddon(apScope), nullptr);
  EXPECT_FLOAT_EQ(item->FindAddon(apScope)->Addon()->Resource, 1000);
}

TEST_F(ItemSaveLoad, DamagedBlocksAreRefusedWhole) {
  // The temporary rifle lives until the end of the full statement, so the pointer is good for the
  // whole save.
  const std::string rifle = SaveText(MakeNamedItem("Rifle").get());
  const int mag = FindItemDef("Mag")->Index, ball = FindItemDef("Ball")->Index;
  const int scope = FindItemDef("Scope")->Index;
  // Takes the text by value and changes the first match only, so each case damages a fresh copy in
  // one place. A pattern that isn't found is reported, which shows when the saved format has moved
  // on.
  auto replace = [](std::string s, const std::string& from, const std::string& to) {
    const std::size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
  };
  // Each add-on block is well formed by itself, so what is wrong in the nine add-ons case is their
  // number.
  const std::string addon = " 0 0 8 " + std::to_string(scope) +
                            " SpecificData AddonInfo Resource 1 BulletsCount 0 MasterBone -1 EndOfSpecificData ";
  std::string nine;
  for (int i = 0; i < 9; ++i) nine += addon;
  // Left open at its one round item, so the next copy lands inside it. Ten copies go ten blocks
  // deep, past the eight allowed.
  std::string deep = "0 0 7 " + std::to_string(mag) + " SpecificData ClipInfo Resource 1 BulletsCount 1 ";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {{"index off the table", replace(rifle, "0 " + std::to_string(FindItemDef("Rifle")->Index), "0 5000")},
               {"empty index 0", replace(rifle, "0 " + std::to_string(FindItemDef("Rifle")->Index), "0 0")},
               {"rounds above capacity", replace(rifle, "RoundsLeft  30", "RoundsLeft  31")},
               {"negative rounds", replace(rifle, "RoundsLeft  30", "RoundsLeft  -3")},
               {"more round items than capacity", replace(rifle, "BulletsCount  1", "BulletsCount  40")},
               {"nine add-ons", replace(rifle, "AddonsCount  0", "AddonsCount  9" + nine)},
               {"a magazine that is no magazine", replace(rifle, "CurrentClip  \n0 0 7 " + std::to_string(mag),
                                                          "CurrentClip  \n0 0 7 " + std::to_string(ball))},
               {"not-finite condition", replace(rifle, "8000", "nan")},
               {"a fixed key out of place", replace(rifle, "EndOfSpecificData", "Whatever")},
               {"truncated", rifle.substr(0, rifle.size() / 2)},
               {"nested deeper than eight", [&] {
                  std::string s;
                  for (int i = 0; i < 10; ++i) s += deep;
                  return s;
                }()}};
  for (const auto& c : cases) {
    // Declared afresh for each case, so a message from an earlier one can't satisfy the check.
    std::string error;
    EXPECT_EQ(LoadText(c.text, &error), nullptr) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
  // An add-on without data writes no data and loads back without it.
  ItemPtr bare(new Item(0, 0, FindItemDef("Scope"), nullptr, 0));
  // InitSpecificData was not called on this scope, so its Data is null when it is saved.
  ItemPtr back = LoadText(SaveText(bare.get()));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Data, nullptr);
  // "Nothing" in an armour slot loads an empty slot.
  back = LoadText(SaveText(MakeNamedItem("Vest").get()));
  ASSERT_NE(back, nullptr);
  for (Item* p : back->Armour()->Plates) EXPECT_EQ(p, nullptr);
}

TEST_F(ItemSaveLoad, InventoryEntries) {
  // A count above the magazine's capacity takes the first magazine kind large enough.
  ItemPtr rifle = Spec(R"("Rifle" Loaded "AP" 60)");
  ASSERT_NE(rifle, nullptr);
  // 60 rounds don't fit the 30-round "Mag", so the loader moves on to "Double".
  EXPECT_EQ(rifle->Weapon()->Clip->This, FindItemDef("Double"));
  EXPECT_EQ(rifle->GetRounds(), 60);
  EXPECT_EQ(rifle->GetAmmoDef(), FindItemDef("AP"));
  // Add-ons: a built-in one is never written; Plugged then AND.
  rifle = Spec(R"("Rifle" Loaded "Ball" 12 Plugged "Scope" AND "Laser" AND "Bipod")");
  ASSERT_NE(rifle, nullptr);
  EXPECT_EQ(rifle->GetRounds(), 12);
  EXPECT_NE(rifle->FindAddon(apScope), nullptr);
  EXPECT_NE(rifle->FindAddon(apBipod), nullptr);
  // Writes the entry and reads it back. If the built-in add-on were written, it would come back as
  // a plugged one.
  ItemPtr again = Spec(SpecText(rifle.get()));
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->IsSameAs(rifle.get(), true));
  // A magazine entry; an unknown name reads its entry on and makes nothing.
  const std::string two = R"("Nothing" Loaded "Ball" 3 Plugged "Scope" "Mag" Loaded "AP" 7)";
  // Both calls share this reader: the second entry is found only if the first call read past
  // "Nothing" and everything belonging to it.
  TextReader r(two.data(), two.size(), false);
  EXPECT_EQ(LoadItemSpec(r), nullptr);
  ItemPtr mag(LoadItemSpec(r));
  ASSERT_NE(mag, nullptr);
  // The 7 is the magazine's own count; a 3 would have leaked from the skipped entry.
  EXPECT_EQ(mag->GetRounds(), 7);
  // Rounds named for an item that holds none, or rounds that are no ammunition.
  EXPECT_NE(Spec(R"("Scope" Loaded "Ball" 3)"), nullptr);
  ItemPtr odd = Spec(R"("Mag" Loaded "Rifle" 3)");
  ASSERT_NE(odd, nullptr);
  // The magazine is still made, but stays empty because "Rifle" is not ammunition.
  EXPECT_EQ(odd->GetRounds(), 0);
  // An add-on that does not fit is dropped; the MG's bipod is built in.
  ItemPtr mg = Spec(R"("MG" Plugged "Bipod" AND "Bayonet")");
  ASSERT_NE(mg, nullptr);
  // FindAddon gives null for the built-in bipod, so the requested one was not attached on top of
  // it.
  EXPECT_EQ(mg->FindAddon(apBipod), nullptr);
  EXPECT_EQ(mg->FindAddon(apBayonet), nullptr);
  // Nesting past eight entries is refused.
  std::string deep = R"("Rifle")";
  // Each Plugged rifle is an entry inside the one before, making eleven with the outermost.
  for (int i = 0; i < 10; ++i) deep += R"( Plugged "Rifle")";
  EXPECT_EQ(Spec(deep), nullptr);

  // A count equal to the capacity still fits: 30 gives "Mag". One past the 60 that "Double" took
  // above, 61, finds no kind.
  const ClipInfo* kind = FindClipForWeapon(FindItemDef("Rifle")->Weapon(), 30);
  ASSERT_NE(kind, nullptr);
  EXPECT_EQ(kind->Name, "Mag");
  EXPECT_EQ(FindClipForWeapon(FindItemDef("Rifle")->Weapon(), 61), nullptr);
}

TEST(DemoItemSaveLoad, TheDemoInventoryRoundTrips) {
  // This test loads the demo folder's definitions instead of the fixture's, so it stands outside
  // ItemSaveLoad.
  itemtest::DemoFolderItems folder;
  ASSERT_TRUE(folder.ok);
  ASSERT_EQ(folder.Load(), 0);
  for (const auto& d : ItemDefs().defs) {
    if (!d) continue;
    ItemPtr item((new Item(0, 0, d.get(), nullptr, 0))->InitSpecificData(0));
    ExpectRoundTrip(item.get());
    // The same item also goes through the shorter inventory entry, so every demo definition is
    // tried in both text forms.
    ItemPtr again = Spec(SpecText(item.get()));
    ASSERT_NE(again, nullptr) << d->Name;
    EXPECT_TRUE(again->IsSameAs(item.get(), true)) << d->Name;
  }
}
