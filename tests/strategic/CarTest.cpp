// A squad's car and its trunk: a trunk takes items up to its size (none at
// size 0) and refuses the rest, which stay with the giver; a second car takes
// the squad's items over (whatever its own size), and the first car goes
// with the trunk it is handed.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemFixtures.h"
#include "strategic/StratSquad.h"

namespace {

class Cars : public ::testing::Test {
 protected:
  Cars() { EXPECT_EQ(itemtest::LoadGameItems().Total(), 0); }
  ~Cars() override { FreeItemDefs(); }
  static Item* MakeItem(const char* name) {
    ItemDef* d = FindItemDef(name);
    EXPECT_NE(d, nullptr) << name;
    return d ? (new Item(0, 0, d, nullptr, 0))->InitSpecificData(0) : nullptr;
  }
  static std::unique_ptr<SquadCar> Car(const char* name, int size) {
    auto car = std::make_unique<SquadCar>();
    car->Name = name;
    car->InventorySize = size;
    return car;
  }
};

TEST_F(Cars, ATrunkTakesItemsUpToItsSize) {
  for (int size : {0, 1, 3}) {
    SCOPED_TRACE(size);
    std::unique_ptr<SquadCar> car = Car("Truck", size);
    std::vector<Item*> refused;
    for (int i = 0; i < 3; ++i) {
      Item* item = MakeItem(i % 2 ? "Rifle" : "Medkit");
      if (!car->PutItem(item)) refused.push_back(item);
    }
    EXPECT_EQ(int(car->ListItems().size()), std::min(size, 3));
    EXPECT_EQ(int(refused.size()), 3 - std::min(size, 3));
    // A refused item is still the giver's, and no other trunk's.
    for (Item* item : refused) {
      EXPECT_FALSE(car->RemoveItem(item));
      delete item;
    }
    EXPECT_FALSE(car->PutItem(nullptr));
  }
}

TEST_F(Cars, ASecondCarTakesOverTheSquadsItems) {
  StratSquad squad(100, 100);
  squad.SetCar(Car("Truck", 3));
  Item* medkit = MakeItem("Medkit");
  Item* rifle = MakeItem("Rifle");
  ASSERT_TRUE(squad.car->PutItem(medkit));
  ASSERT_TRUE(squad.car->PutItem(rifle));
  // The new car is smaller than what the squad carries, and came with an
  // item of its own: the swap keeps the squad's two, the old car takes the
  // newcomer's one away with it.
  std::unique_ptr<SquadCar> jeep = Car("Jeep", 1);
  ASSERT_TRUE(jeep->PutItem(MakeItem("Rifle")));
  squad.SetCar(std::move(jeep));
  ASSERT_NE(squad.car, nullptr);
  EXPECT_EQ(squad.car->Name, "Jeep");
  ASSERT_EQ(squad.car->trunk.size(), 2u);
  EXPECT_EQ(squad.car->trunk[0], rifle);  // newest first, as it was
  EXPECT_EQ(squad.car->trunk[1], medkit);
  // Over its size it takes nothing more, and gives back what is asked.
  Item* more = MakeItem("Medkit");
  EXPECT_FALSE(squad.car->PutItem(more));
  delete more;
  EXPECT_TRUE(squad.car->RemoveItem(medkit));
  delete medkit;
  // Without a car the squad loses nothing it still holds.
  std::unique_ptr<SquadCar> gone = squad.DetachCar();
  EXPECT_EQ(squad.car, nullptr);
  ASSERT_NE(gone, nullptr);
  EXPECT_EQ(gone->trunk.size(), 1u);
}

}  // namespace
