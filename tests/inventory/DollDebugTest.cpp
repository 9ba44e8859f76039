/*
 * Prints, for reading by eye, the skipped rule entries, the items allowed for four types and a
 * monster doll after one rifle placement; the test itself checks just that the demo loads and the
 * rifle exists.
 */
#include <gtest/gtest.h>
#include "PocketTestSupport.h"
#include "inventory/pockets/ContainmentRules.h"
#include "inventory/pockets/PocketSet.h"
using namespace pockettest;
TEST(Dbg, Hale) {
  ASSERT_TRUE(Demo().ok);
  ContainmentRules& r = ContainmentRules::Game();
  for (auto& s : r.Skipped()) printf("skip %s\n", s.c_str());
  for (int t : {5, 7, 9, 10}) { printf("type %d:", t); for (int i : r.AllowedIndexes(t)) printf(" %s", GetItemDef(i)->Name.c_str()); printf("\n"); }
  std::unique_ptr<PocketSet> doll(CreatePocketSet(pkMonster));
  Item* rifle = NewItem("Falcon AR");
  ASSERT_NE(rifle, nullptr);
  printf("place %p %p\n", (void*)doll->Pocket(3)->PlaceItem(rifle, 0, 0, false), (void*)rifle);
  printf("%s", DescribePocketSet(*doll).c_str());
}
