// Pockets and pocket sets on the demo folder's items (no pictures: an item's
// cells come from its definition, set here where a size matters).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorItems.h"
#include "PocketTestSupport.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "game/GameModes.h"
#include "inventory/PocketTestHooks.h"
#include "inventory/pockets/ContainmentRules.h"
#include "inventory/pockets/ItemIcon.h"
#include "inventory/pockets/ItemNet.h"
#include "inventory/pockets/PocketAnswers.h"
#include "inventory/pockets/PocketSet.h"
#include "items/CombineItems.h"
#include "items/ItemHooks.h"
#include "render/Texture.h"
#include "ui/Control.h"
#include "ui/ScreenManager.h"
#include "ui/UiHooks.h"
#include "ui/UiRender.h"
#include "ui/Window.h"

namespace {

using namespace pockettest;

// The definition's cells for the test's length.
struct Cells {
  Cells(const char* key, int cols, int rows) : def(FindItemDef(key)) {
    if (!def) return;
    old[0] = def->CellsX, old[1] = def->CellsY;
    def->CellsX = cols, def->CellsY = rows;
    ItemSizesChanged();
  }
  ~Cells() {
    if (def) def->CellsX = old[0], def->CellsY = old[1];
    ItemSizesChanged();
  }
  ItemDef* def;
  int old[2] = {};
};

// The pockets answer the item rules' questions (a container's own set) for each test.
class Pockets : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Demo().ok);
    SetItemHooks(&hooks_);
  }
  void TearDown() override { SetItemHooks(nullptr); }
  pockettest::ContainerItemHooks hooks_;
};

std::string Saved(const PocketSet& set) {
  std::string out;
  TextWriter w(&out);
  set.Save(w);
  w.Close();
  return out;
}

std::string Names(const PocketData* p) {
  std::string s;
  for (const Item* i = p->m_Items; i; i = i->next) s += (s.empty() ? "" : ",") + i->This->Name;
  return s;
}

TEST_F(Pockets, TestPlaceAnswersWithoutChangingAnything) {
  PocketData leg(ptLegLeft);
  ItemPtr first(NewItem("Falcon Magazine")), second(NewItem("Falcon Magazine")), rifle(NewItem("Falcon AR"));
  ASSERT_EQ(leg.PlaceItem(first.get(), 0, 0, false), first.get());
  Item* occupant = nullptr;
  EXPECT_EQ(leg.TestPlace(second.get(), 0, 0, &occupant), PlaceTest::kOccupied);
  EXPECT_EQ(occupant, first.get());
  EXPECT_EQ(leg.TestPlace(second.get(), 1, 1), PlaceTest::kFree);
  EXPECT_EQ(leg.TestPlace(second.get(), 2, 0), PlaceTest::kRefused) << "off the grid";
  EXPECT_EQ(leg.TestPlace(rifle.get(), 1, 1), PlaceTest::kRefused) << "not a leg pocket's item";
  EXPECT_EQ(leg.PlaceItem(second.get(), 1, 1, true), nullptr) << "testOnly on a free place";
  EXPECT_EQ(leg.PlaceItem(first.get(), 1, 1, false), first.get()) << "placing it again changes nothing";
  EXPECT_EQ(leg.ItemCount(), 1);
  EXPECT_EQ(first->CellX, 0);
  leg.RemoveItem(first.get());
}

TEST_F(Pockets, PlaceAnywhereFillsRowsFromTheTop) {
  PocketData leg(ptLegRight);
  ItemPtr a(NewItem("Bandage")), b(NewItem("Bandage")), c(NewItem("Bandage")), d(NewItem("Bandage")),
      e(NewItem("Bandage"));
  for (Item* i : {a.get(), b.get(), c.get(), d.get()}) ASSERT_TRUE(leg.PlaceAnywhere(i));
  EXPECT_EQ(b->CellX, 1);
  EXPECT_EQ(b->CellY, 0);
  EXPECT_EQ(c->CellX, 0);
  EXPECT_EQ(c->CellY, 1);
  EXPECT_FALSE(leg.PlaceAnywhere(e.get())) << "a full 2 x 2 grid";
  for (Item* i : {a.get(), b.get(), c.get(), d.get()}) leg.RemoveItem(i);
}

// The free-cell search marks the taken cells once; it must find exactly the
// cell a scan of TestPlace, rows from the top, would: on the bag's own grid,
// on grids at the edges of the one-word board (8 wide, 8 tall, one row or
// column) and past it, with holes left by items taken out again.
TEST_F(Pockets, FindFreeCellAgreesWithACellByCellScan) {
  const Cells mag("Falcon Magazine", 1, 2), rifle("Falcon AR", 4, 2), kit("Bandage", 2, 1), box("Toolkit", 3, 3);
  const char* const sequence[] = {"Falcon AR", "Falcon Magazine", "Bandage",        "Falcon Magazine",
                                  "Toolkit",   "Bandage",         "Falcon AR",      "Falcon Magazine",
                                  "Bandage",   "Falcon AR",       "Falcon Magazine"};
  struct Shape {
    int cols, rows;  // 0: the bag's own
  };
  for (const Shape shape : {Shape{0, 0}, Shape{8, 8}, Shape{8, 3}, Shape{3, 8}, Shape{7, 1}, Shape{1, 7}, Shape{9, 4},
                            Shape{4, 11}, Shape{16, 16}}) {
    PocketData bag(ptBagPocketMain);
    if (shape.cols) bag.m_Cols = shape.cols, bag.m_Rows = shape.rows;
    const std::string where = std::to_string(bag.m_Cols) + "x" + std::to_string(bag.m_Rows);
    std::vector<ItemPtr> held;
    for (int round = 0; round < 6; ++round) {
      for (const char* key : sequence) {
        ItemPtr probe(NewItem(key));
        int fx = -1, fy = -1, sx = -1, sy = -1;
        const bool found = bag.FindFreeCell(probe.get(), &fx, &fy);
        for (int y = 0; y < bag.m_Rows && sx < 0; ++y)
          for (int x = 0; x < bag.m_Cols && sx < 0; ++x)
            if (bag.TestPlace(probe.get(), x, y) == PlaceTest::kFree) sx = x, sy = y;
        ASSERT_EQ(found, sx >= 0) << where << ": " << key << " after " << held.size();
        if (!found) continue;
        EXPECT_EQ(fx, sx) << where << ": " << key << " after " << held.size();
        EXPECT_EQ(fy, sy) << where << ": " << key << " after " << held.size();
        ASSERT_EQ(bag.PlaceItem(probe.get(), fx, fy, false), probe.get());
        held.push_back(std::move(probe));
      }
      // Every third item out again: holes for the next round.
      for (std::size_t i = std::size_t(round) % 3; i < held.size(); i += 3)
        if (held[i] && bag.RemoveItem(held[i].get())) held[i].reset();
    }
    EXPECT_GT(bag.ItemCount(), 1) << where;
    bag.m_Disabled = true;
    ItemPtr one(NewItem("Bandage"));
    int x, y;
    EXPECT_FALSE(bag.FindFreeCell(one.get(), &x, &y)) << where << ": a disabled pocket takes nothing";
    for (ItemPtr& i : held)
      if (i) bag.RemoveItem(i.get());
  }
}

// The first free cell for the item as FindFreeCell answers it, and as a
// scan of TestPlace (which reads the items every time) does; -1, -1: none.
std::pair<int, int> Found(const PocketData& p, const Item* item) {
  int x = -1, y = -1;
  return p.FindFreeCell(item, &x, &y) ? std::pair(x, y) : std::pair(-1, -1);
}

std::pair<int, int> Scanned(const PocketData& p, const Item* item) {
  for (int y = 0; y < p.m_Rows; ++y)
    for (int x = 0; x < p.m_Cols; ++x)
      if (p.TestPlace(item, x, y) == PlaceTest::kFree) return {x, y};
  return {-1, -1};
}

// A pocket keeps its taken cells between searches: an item that grows where
// it lies (its other picture, another definition, records swapped with a
// wider item) must show in the next search, or a drop would overlap it.
TEST_F(Pockets, KeptCellsSeeItemsChangeSizeWhereTheyLie) {
  const Cells one("Bandage", 1, 1), probeCells("Falcon Magazine", 1, 1), wideCells("Toolkit", 3, 1);
  const float cellW = ItemDefs().cellWidth, cellH = ItemDefs().cellHeight;
  SetItemCellSize(23, 23);
  // Pictures of 1 x 1 and 3 x 1 cells for the bandage, for this test only.
  ItemDef* bandage = FindItemDef("Bandage");
  ASSERT_NE(bandage, nullptr);
  Texture small, broad;
  small.displayWidth = small.displayHeight = broad.displayHeight = 23;
  broad.displayWidth = 69;
  Texture* const oldPictures[] = {bandage->Picture, bandage->AltPicture};
  bandage->Picture = &small;
  bandage->AltPicture = &broad;
  ItemSizesChanged();
  const std::pair<const char*, std::function<void(Item*, Item*)>> changes[] = {
      {"its other picture", [](Item* lying, Item*) { lying->SetAltMode(1); }},
      {"another definition", [](Item* lying, Item*) { lying->SetDefinition(FindItemDef("Toolkit")); }},
      {"records swapped", [](Item* lying, Item* wide) { SwapItemRecords(lying, wide); }},
  };
  for (const auto& [what, grow] : changes) {
    PocketData bag(ptBagPocketMain);
    bag.m_Cols = 4, bag.m_Rows = 1;
    ItemPtr lying(NewItem("Bandage")), wide(NewItem("Toolkit")), probe(NewItem("Falcon Magazine"));
    ASSERT_EQ(bag.PlaceItem(lying.get(), 0, 0, false), lying.get()) << what;
    EXPECT_EQ(Found(bag, probe.get()), std::pair(1, 0)) << what;
    grow(lying.get(), wide.get());
    EXPECT_EQ(Scanned(bag, probe.get()), std::pair(3, 0)) << what;
    EXPECT_EQ(Found(bag, probe.get()), std::pair(3, 0)) << what;
    bag.RemoveItem(lying.get());
  }
  bandage->Picture = oldPictures[0];
  bandage->AltPicture = oldPictures[1];
  SetItemCellSize(cellW, cellH);
  ItemSizesChanged();
}

// Puts and removals between searches, an item searched for where it lies
// (its own cells count as free), and a whole set read over one searched
// before: each search as the scan, the read set as a fresh one.
TEST_F(Pockets, KeptCellsFollowPutsRemovalsAndReads) {
  const Cells one("Bandage", 1, 1), mag("Falcon Magazine", 1, 2);
  PocketData bag(ptBagPocketMain);
  bag.m_Cols = 3, bag.m_Rows = 2;
  ItemPtr a(NewItem("Bandage")), b(NewItem("Bandage")), probe(NewItem("Falcon Magazine"));
  EXPECT_EQ(Found(bag, probe.get()), std::pair(0, 0));
  ASSERT_EQ(bag.PlaceItem(a.get(), 0, 0, false), a.get());
  EXPECT_EQ(Found(bag, probe.get()), std::pair(1, 0));
  ASSERT_EQ(bag.PlaceItem(b.get(), 1, 1, false), b.get());
  EXPECT_EQ(Found(bag, probe.get()), std::pair(2, 0));
  EXPECT_EQ(Found(bag, a.get()), Scanned(bag, a.get())) << "the item's own cell";
  EXPECT_EQ(Found(bag, a.get()), std::pair(0, 0));
  bag.RemoveItem(a.get());
  EXPECT_EQ(Found(bag, probe.get()), std::pair(0, 0));
  bag.RemoveItem(b.get());
  EXPECT_EQ(Found(bag, b.get()), std::pair(0, 0));

  std::unique_ptr<PocketSet> full(CreatePocketSet(pkMonster)), searched(CreatePocketSet(pkMonster)),
      fresh(CreatePocketSet(pkMonster));
  for (const char* key : {"Assault Vest", "Falcon AR", "Falcon Magazine", "Falcon Magazine", "Bandage",
                          "Falcon Magazine", "Falcon Magazine"})
    ASSERT_TRUE(full->AutoPlace(NewItem(key))) << key;
  ASSERT_TRUE(searched->AutoPlace(NewItem("Bandage")));
  const std::string text = Saved(*full);
  for (PocketSet* set : {searched.get(), fresh.get()}) {
    TextReader r(text.data(), text.size(), false);
    std::string why;
    ASSERT_TRUE(set->Load(r, &why)) << why;
  }
  Item* fromSearched = NewItem("Falcon Magazine");
  Item* fromFresh = NewItem("Falcon Magazine");
  ASSERT_TRUE(searched->AutoPlace(fromSearched));
  ASSERT_TRUE(fresh->AutoPlace(fromFresh));
  EXPECT_EQ(searched->FindPocketOf(fromSearched)->m_Type, fresh->FindPocketOf(fromFresh)->m_Type);
  EXPECT_EQ(std::pair(fromSearched->CellX, fromSearched->CellY), std::pair(fromFresh->CellX, fromFresh->CellY));
  EXPECT_EQ(Saved(*searched), Saved(*fresh));
}

TEST_F(Pockets, SingleSlotTakesOneItemUpToItsSize) {
  const Cells big("Anvil MG", 6, 2);
  PocketData neck(ptNeck);
  ItemPtr rifle(NewItem("Falcon AR")), mg(NewItem("Anvil MG")), other(NewItem("Longbow SR"));
  EXPECT_EQ(neck.PlaceItem(mg.get(), 0, 0, false), nullptr) << "6 x 2 in a 5 x 2 slot";
  ASSERT_EQ(neck.PlaceItem(rifle.get(), 3, 1, false), rifle.get());
  EXPECT_EQ(rifle->CellX, 0) << "a single slot holds its item at 0, 0";
  EXPECT_EQ(neck.PlaceItem(other.get(), 0, 0, false), rifle.get()) << "the occupant comes back";
  neck.m_Disabled = true;
  EXPECT_EQ(neck.TestPlace(other.get(), 0, 0), PlaceTest::kRefused);
  neck.RemoveItem(rifle.get());
}

TEST_F(Pockets, ItemsCoverAtLeastOneCell) {
  const Cells none("Bandage", 0, 0);
  PocketData leg(ptLegLeft);
  ItemPtr a(NewItem("Bandage")), b(NewItem("Bandage"));
  ASSERT_EQ(leg.PlaceItem(a.get(), 0, 0, false), a.get());
  EXPECT_EQ(leg.PlaceItem(b.get(), 0, 0, false), a.get()) << "a 0 x 0 item still takes its cell";
  leg.RemoveItem(a.get());
}

TEST_F(Pockets, DollPutsArmourFirstAndPinsBeforePockets) {
  std::unique_ptr<PocketSet> doll(CreatePocketSet(pkMonster));
  for (const char* key :
       {"Guardian Vest", "Combat Helmet", "Assault Vest", "Field Backpack", "Falcon Magazine", "Kestrel P9", "Bandage"})
    ASSERT_TRUE(doll->AutoPlace(NewItem(key))) << key;
  EXPECT_EQ(Names(doll->FindPocket(ptBack)), "Guardian Vest");
  EXPECT_EQ(Names(doll->FindPocket(ptHead)), "Combat Helmet");
  EXPECT_EQ(Names(doll->Pin(1)), "Assault Vest");
  EXPECT_EQ(Names(doll->Pin(2)), "Field Backpack");
  // The magazine fits a leg pocket and the vest: the pinned container comes first.
  Item* mag = doll->FindItem([](Item* i, ZMonster*) { return i->This->Name == "Falcon Magazine"; });
  ASSERT_NE(mag, nullptr);
  EXPECT_EQ(doll->FindPocketOf(mag)->m_Owner, doll->Pin(1)->Nested());
  // The pistol fits the hands and the bag: the pinned bag comes first.
  Item* pistol = doll->FindItem([](Item* i, ZMonster*) { return i->This->Name == "Kestrel P9"; });
  EXPECT_EQ(doll->FindPocketOf(pistol)->m_Type, ptBagPocketMain);
  const std::vector<Item*> flat = doll->CollectItems(true, false);
  const std::vector<Item*> deep = doll->CollectItems(false, true);
  EXPECT_EQ(flat.size(), 4u) << "armour, helmet, then the two containers without their contents";
  EXPECT_EQ(deep.size(), 7u);
}

// Rules that let every pocket take everything still leave the pins to
// containers: a rifle AutoPlace puts on a pin would make a save its own
// reader refuses.
TEST_F(Pockets, PinsHoldOnlyContainersWhateverTheRules) {
  std::string everything;
  for (int t = 0; t < kPocketTypeCount; ++t) everything += std::to_string(t) + " CAN_CONTAIN_EVERYTHING\n";
  ContainmentRules::Game().LoadText(everything, ItemDefs());
  std::unique_ptr<PocketSet> doll(CreatePocketSet(pkMonster));
  std::unique_ptr<Item> rifle(NewItem("Falcon AR"));
  for (int k = 0; k < doll->PinCount(); ++k) EXPECT_EQ(doll->Pin(k)->TestPlace(rifle.get(), 0, 0), PlaceTest::kRefused);
  for (int i = 0; i < 12; ++i) doll->AutoPlace(NewItem("Falcon AR"));
  doll->AutoPlace(NewItem("Assault Vest"));
  const std::string text = Saved(*doll);
  std::unique_ptr<PocketSet> back(CreatePocketSet(pkMonster));
  TextReader r(text.data(), text.size(), false);
  std::string why;
  EXPECT_TRUE(back->Load(r, &why)) << why;
  ContainmentRules::Game().Load();
}

TEST_F(Pockets, WeightsCountTheSetsOwn) {
  std::unique_ptr<PocketSet> doll(CreatePocketSet(pkMonster));
  EXPECT_EQ(doll->TotalWeight(), 0.0f);
  ItemPtr vest(NewItem("Assault Vest"));
  ASSERT_NE(vest->Stuff, nullptr);
  EXPECT_EQ(vest->Stuff->TotalWeight(), 1000.0f);
  EXPECT_EQ(vest->GetWeight(), 1000.0f);
  ASSERT_TRUE(doll->AutoPlace(vest.release()));
  ASSERT_TRUE(doll->AutoPlace(NewItem("Falcon Magazine")));
  EXPECT_GT(doll->TotalWeight(), 1000.0f);
}

TEST_F(Pockets, RemovingAPinnedVestClearsItsOwnerAndPin) {
  std::unique_ptr<PocketSet> doll(CreatePocketSet(pkMonster));
  Item* vest = NewItem("Assault Vest");
  ASSERT_TRUE(doll->AutoPlace(vest));
  ASSERT_TRUE(doll->RemoveItem(vest));
  ItemPtr owned(vest);
  EXPECT_EQ(doll->Pin(1)->m_Items, nullptr);
  EXPECT_EQ(vest->Stuff->m_Actor, nullptr);
  EXPECT_EQ(doll->FindPocketOf(vest), nullptr);
}

TEST_F(Pockets, DisableRandomPocketsKeepsItsShare) {
  ItemPtr vest(NewItem("Assault Vest"));
  PocketSet& set = *vest->Stuff;
  auto disabled = [&] {
    int n = 0;
    for (int k = 0; k < set.PocketCount(); ++k) n += set.Pocket(k)->m_Disabled;
    return n;
  };
  set.DisableRandomPockets(1.0f);
  EXPECT_EQ(disabled(), 0);
  set.DisableRandomPockets(std::nanf(""));
  EXPECT_EQ(disabled(), 0);
  set.DisableRandomPockets(7.0f);
  EXPECT_EQ(disabled(), 0) << "clamped to 1";
  set.DisableRandomPockets(0.0f);
  EXPECT_GT(disabled(), 0);
  set.EnableAllPockets();
  EXPECT_EQ(disabled(), 0);
}

TEST_F(Pockets, SaveLoadSaveIsIdenticalAndClonesKeepOrder) {
  std::unique_ptr<PocketSet> doll(CreatePocketSet(pkMonster));
  for (const char* key : {"Falcon AR", "Assault Vest", "Falcon Magazine", "Falcon Magazine", "Bandage", "Toolkit",
                          "Defensive Hand Grenade M61"})
    ASSERT_TRUE(doll->AutoPlace(NewItem(key))) << key;
  const std::string first = Saved(*doll);
  std::unique_ptr<PocketSet> copy(CreatePocketSet(pkMonster));
  TextReader r;
  r.OpenMemory(first.data(), first.size(), false);
  std::string why;
  ASSERT_TRUE(copy->Load(r, &why)) << why;
  EXPECT_EQ(Saved(*copy), first);
  std::unique_ptr<PocketSet> clone(doll->Clone(nullptr));
  EXPECT_EQ(Saved(*clone), first);
}

// Orders planned on the copy of the pockets name their items by id: the
// copy's items answer to the ids of the real ones, contents included.
TEST_F(Pockets, PlanningCopyNamesTheSameItems) {
  std::unique_ptr<PocketSet> doll(CreatePocketSet(pkMonster));
  for (const char* key : {"Falcon AR", "Utility Belt", "Ammo Pouch", "Falcon Magazine"})
    ASSERT_TRUE(doll->AutoPlace(NewItem(key))) << key;
  std::vector<int> ids, copyIds;
  doll->ForEachItemDeep([&](Item* i) { ids.push_back(i->m_Id); });
  std::unique_ptr<PocketSet> copy(PlanningCopyOf(doll.get()));
  ASSERT_NE(copy, nullptr);
  copy->ForEachItemDeep([&](Item* i) {
    copyIds.push_back(i->m_Id);
    EXPECT_EQ(FindItemById(i->m_Id), i) << "the newest copy answers";
  });
  EXPECT_EQ(copyIds, ids);
  EXPECT_GE(ids.size(), 4u);
  copy.reset();
  doll->ForEachItemDeep([&](Item* i) { EXPECT_EQ(FindItemById(i->m_Id), i); });
}

// A pouch on the belt's right pin turns to that side; read back, it must
// stay turned (a left pouch refused the block and with it the whole belt).
TEST_F(Pockets, PouchesOnBothBeltPinsReadBackTheSame) {
  std::unique_ptr<PocketSet> doll(CreatePocketSet(pkMonster));
  for (const char* key : {"Utility Belt", "Ammo Pouch", "Magazine Pouch", "Falcon Magazine", "Falcon Magazine"})
    ASSERT_TRUE(doll->AutoPlace(NewItem(key))) << key;
  const PocketData* right = doll->FindPocket(ptBeltPinR);
  ASSERT_NE(right, nullptr);
  ASSERT_NE(right->m_Items, nullptr);
  ASSERT_NE(right->m_Items->Stuff, nullptr);
  const int turned = right->m_Items->Stuff->m_Kind;
  EXPECT_TRUE(turned == pkCartoucheRight || turned == pkCartoucheVertRight) << turned;
  const std::string first = Saved(*doll);
  std::unique_ptr<PocketSet> copy(CreatePocketSet(pkMonster));
  TextReader r;
  r.OpenMemory(first.data(), first.size(), false);
  std::string why;
  ASSERT_TRUE(copy->Load(r, &why)) << why;
  EXPECT_EQ(Saved(*copy), first);
  EXPECT_EQ(copy->FindPocket(ptBeltPinR)->m_Items->Stuff->m_Kind, turned);
}

TEST_F(Pockets, RestoreBringsBackTheSnapshot) {
  std::unique_ptr<PocketSet> doll(CreatePocketSet(pkMonster));
  for (const char* key : {"Falcon AR", "Assault Vest", "Falcon Magazine", "Bandage"})
    ASSERT_TRUE(doll->AutoPlace(NewItem(key)));
  const std::string before = Saved(*doll);
  doll->SaveLayoutPosition(true);
  Item* mag = doll->FindItem([](Item* i, ZMonster*) { return i->This->Name == "Falcon Magazine"; });
  ASSERT_TRUE(doll->RemoveItem(mag));
  delete mag;
  ASSERT_TRUE(doll->AutoPlace(NewItem("Toolkit")));
  ASSERT_NE(Saved(*doll), before);
  doll->RestoreLayoutPosition(true);
  EXPECT_EQ(Saved(*doll), before);
}

struct BadBlock {
  const char* name;
  const char* find;     // a piece of the good block ...
  const char* replace;  // ... and what it becomes
};

class RefusedBlock : public Pockets, public ::testing::WithParamInterface<BadBlock> {};

TEST_P(RefusedBlock, LeavesTheSetUnchanged) {
  ItemPtr vest(NewItem("Assault Vest"));
  PocketSet& set = *vest->Stuff;
  for (const char* key : {"Falcon Magazine", "Falcon Magazine"}) ASSERT_TRUE(set.AutoPlace(NewItem(key)));
  const std::string good = Saved(set);
  std::string bad = good;
  const std::size_t at = bad.find(GetParam().find);
  ASSERT_NE(at, std::string::npos) << good;
  bad.replace(at, std::string(GetParam().find).size(), GetParam().replace);
  TextReader r;
  r.OpenMemory(bad.data(), bad.size(), false);
  std::string why;
  EXPECT_FALSE(set.Load(r, &why)) << bad;
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(Saved(set), good);
}

const BadBlock kBadBlocks[] = {
    {"AnotherKind", "2 \nPockets", "3 \nPockets"},
    {"CutShort", "Pins", ""},
    {"RecordOfAnotherType", "\n23", "\n24"},
    {"ItemOffTheGrid", "\n0 0 7", "\n5 0 7"},
};

INSTANTIATE_TEST_SUITE_P(Pockets, RefusedBlock, ::testing::ValuesIn(kBadBlocks),
                         [](const auto& info) { return std::string(info.param.name); });

std::vector<std::uint8_t> Net(const PocketSet& set) {
  std::vector<std::uint8_t> out;
  EXPECT_TRUE(WritePocketSetNet(set, out));
  return out;
}

TEST_F(Pockets, NetworkFormRoundTripsAndRefusesWhole) {
  std::unique_ptr<PocketSet> doll(CreatePocketSet(pkMonster));
  for (const char* key : {"Falcon AR", "Guardian Vest", "Assault Vest", "Falcon Magazine", "Falcon Magazine",
                          "Defensive Hand Grenade M61", "Field Backpack", "Toolkit", "5.56 Box"})
    ASSERT_TRUE(doll->AutoPlace(NewItem(key))) << key;
  const std::vector<std::uint8_t> first = Net(*doll);
  std::unique_ptr<PocketSet> copy(CreatePocketSet(pkMonster));
  std::size_t used = 0;
  std::string why;
  ASSERT_TRUE(ReadPocketSetNet(*copy, first.data(), first.size(), &used, &why)) << why;
  EXPECT_EQ(used, first.size());
  EXPECT_EQ(Net(*copy), first);
  EXPECT_EQ(Saved(*copy), Saved(*doll));

  // Each damaged form is refused and the set keeps what it had.
  const std::string before = Saved(*copy);
  auto refused = [&](std::vector<std::uint8_t> bytes, const char* what) {
    std::size_t n = 0;
    std::string w;
    EXPECT_FALSE(ReadPocketSetNet(*copy, bytes.data(), bytes.size(), &n, &w)) << what;
    EXPECT_FALSE(w.empty()) << what;
    EXPECT_EQ(Saved(*copy), before) << what;
  };
  refused(std::vector<std::uint8_t>(first.begin(), first.end() - 1), "cut short");
  refused({}, "nothing");
  std::vector<std::uint8_t> noDef(11, 0);
  noDef[3] = 1;  // hands: one item of definition 0
  refused(noDef, "no definition");
  std::vector<std::uint8_t> crowded(first);
  crowded[3] = 2;  // two items in the single-slot hands
  refused(crowded, "two in a single slot");
}

TEST_F(Pockets, PlacesFindTheirItemsNestedOrNot) {
  std::unique_ptr<PocketSet> doll(CreatePocketSet(pkMonster));
  for (const char* key : {"Falcon AR", "Assault Vest", "Falcon Magazine", "Bandage"})
    ASSERT_TRUE(doll->AutoPlace(NewItem(key)));
  for (Item* item : doll->CollectItems(false, true)) {
    ItemPlace place;
    ASSERT_TRUE(GetItemPlace(*doll, item, &place)) << item->This->Name;
    EXPECT_EQ(FindPlaceItemIn(*doll, place), item) << item->This->Name;
  }
  ItemPlace nowhere{40, 0, 0, 0, 0, 0};
  EXPECT_EQ(FindPlaceItemIn(*doll, nowhere), nullptr);
  ItemPlace noContainer{0, 0, 0, 3, 0, 0};
  EXPECT_EQ(FindPlaceItemIn(*doll, noContainer), nullptr) << "the hands hold no container";
}

TEST_F(Pockets, IconTextsShowRoundsAndWarnings) {
  ItemPtr rifle(NewItem("Falcon AR")), grenade(NewItem("Defensive Hand Grenade M61")), mag(NewItem("Falcon Magazine"));
  EXPECT_STREQ(ItemIconTextsOf(mag.get()).rounds, "0") << "a new magazine is empty";
  ASSERT_NE(rifle->Weapon()->Clip, nullptr);
  EXPECT_STREQ(ItemIconTextsOf(rifle->Weapon()->Clip).rounds, "30");
  EXPECT_STREQ(ItemIconTextsOf(grenade.get()).rounds, "") << "a grenade shows no rounds";
  EXPECT_STREQ(ItemIconTextsOf(rifle.get()).rounds, "30") << "a new rifle comes loaded";
  rifle->Weapon()->Jammed = true;
  EXPECT_NE(ItemIconTextsOf(rifle.get()).warning, nullptr);
  // Worn out as well: both texts, the jam is not hidden by the wear.
  rifle->SetConditionRatio(0.1f, 0);
  EXPECT_NE(ItemIconTextsOf(rifle.get()).warning, nullptr);
  EXPECT_NE(ItemIconTextsOf(rifle.get()).worn, nullptr);
  // A spare barrel hotter than its machine gun takes warns; a cool one does not.
  ItemPtr barrel(NewItem("Spare Barrel"));
  ASSERT_NE(barrel->Usage(), nullptr);
  EXPECT_EQ(ItemIconTextsOf(barrel.get()).warning, nullptr);
  barrel->Usage()->HeatAmount = 1e6f;
  EXPECT_NE(ItemIconTextsOf(barrel.get()).warning, nullptr);
}

TEST_F(Pockets, DollStartsOnItsQuickBarWithTheLeftShoulderTab) {
  std::unique_ptr<PocketSet> set(CreatePocketSet(pkMonster));
  auto* doll = static_cast<DollPocketSet*>(set.get());
  EXPECT_TRUE(doll->m_AltLayout);
  EXPECT_EQ(doll->SelectedTab(), 0);
  EXPECT_FALSE(doll->FindPocket(ptShoulderLeft)->m_Widget->IsHidden());
  EXPECT_TRUE(doll->FindPocket(ptNeck)->m_Widget->IsHidden());
  // A weapon put on the neck shows the neck's tab; the left shoulder keeps its item.
  ItemPtr rifle(NewItem("Falcon AR")), sniper(NewItem("Longbow SR"));
  ASSERT_EQ(doll->FindPocket(ptShoulderLeft)->PlaceItem(rifle.get(), 0, 0, false), rifle.get());
  ASSERT_EQ(doll->FindPocket(ptNeck)->PlaceItem(sniper.get(), 0, 0, false), sniper.get());
  EXPECT_EQ(doll->SelectedTab(), 2);
  EXPECT_EQ(doll->FindPocket(ptShoulderLeft)->m_Items, rifle.get());
  doll->FindPocket(ptShoulderLeft)->RemoveItem(rifle.get());
  doll->FindPocket(ptNeck)->RemoveItem(sniper.get());
}

// The Duty Belt shows both its pockets on the quick bar: the holster and
// the magazine pocket, each at its place on the belt's panel.
TEST_F(Pockets, TheDutyBeltsMagazinePocketIsOnTheQuickBar) {
  std::unique_ptr<PocketSet> belt(CreatePocketSet(pkBelt2));
  ASSERT_NE(belt, nullptr);
  for (int type : {39, 40}) {
    PocketData* p = belt->FindPocket(type);
    ASSERT_NE(p, nullptr) << type;
    EXPECT_NE(p->m_HudWidget, nullptr) << type;
  }
  const Control* clip = belt->FindPocket(40)->m_HudWidget;
  ASSERT_NE(clip, nullptr);
  const Control* panel = clip->m_Parent;
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(clip->m_X - panel->m_X, int(std::lround(50 * UiScaleX())));
  EXPECT_EQ(clip->m_Y - panel->m_Y, int(std::lround(2 * UiScaleY())));
}

// Sets are put on the screen's list only while the tactical, personal or
// trade screen is open, or while a sector is entered, a game started or a
// save read (the screen being made then gets them).
TEST_F(Pockets, SetsAttachOnTheirScreensAndWhileTheLevelChanges) {
  struct ChangingHooks : UiHooks {
    bool changing = false;
    bool IsLevelChanging() override { return changing; }
  } ui;
  struct ScreenHooks : ActorHooks {
    ScreenId open = ScreenId::None;
    ScreenId HudState() override { return open; }
  } actors;
  SetUiHooks(&ui);
  SetActorHooks(&actors);
  Window screen;
  ScreenManager::SetCurrent(&screen);
  // The information view's set: shown whoever owns it.
  std::unique_ptr<PocketSet> view(CreatePocketSet(pkInfoScreen));
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->m_MainPanel, nullptr);
  struct Case {
    ScreenId open;
    bool changing, attached;
  } cases[] = {
      {ScreenId::None, false, false},        {ScreenId::None, true, true},   {ScreenId::MainHud, false, true},
      {ScreenId::PersonalInfo, false, true}, {ScreenId::Trade, false, true}, {ScreenId::MainMenu, false, false},
      {ScreenId::MainMenu, true, true},
  };
  for (const Case& c : cases) {
    RemoveControl(screen.m_Controls, view->m_MainPanel, true);
    actors.open = c.open;
    ui.changing = c.changing;
    view->AttachAll();
    EXPECT_EQ(FindControlNode(screen.m_Controls, view->m_MainPanel) != nullptr, c.attached)
        << int(c.open) << (c.changing ? " changing" : "");
  }
  // A drag of its panel ends with the set on the screen again.
  RemoveControl(screen.m_Controls, view->m_MainPanel, true);
  actors.open = ScreenId::MainHud;
  ui.changing = false;
  view->EndPanelDrag();
  EXPECT_NE(FindControlNode(screen.m_Controls, view->m_MainPanel), nullptr) << "back after the drag";
  // Switching the layout while the level changes keeps it listed, once.
  actors.open = ScreenId::None;
  ui.changing = true;
  view->UseMainLayout(true);
  int listed = 0;
  for (ControlLink* l = screen.m_Controls; l; l = l->next) listed += l->control == view->m_MainPanel;
  EXPECT_EQ(listed, 1);
  RemoveControl(screen.m_Controls, view->m_MainPanel, true);
  ScreenManager::SetCurrent(nullptr);
  SetActorHooks(nullptr);
  SetUiHooks(nullptr);
}

}  // namespace
