#include <gtest/gtest.h>

#include <vector>

#include "app/AppSavePending.h"
#include "core/SafeList.h"

namespace {

// A "GrenadeID" found nowhere leaves no empty slot in the ground list, and
// the others keep their order.
TEST(SavePending, EmptyGroundSlotsAreDropped) {
  int a = 1, b = 2, c = 3;
  const std::vector<std::vector<void*>> cases = {
      {nullptr, &a, nullptr, &b, &c, nullptr}, {nullptr}, {&a, &b}, {}, {nullptr, nullptr, &c}};
  for (const std::vector<void*>& values : cases) {
    SafeList list;
    std::vector<void*> kept;
    for (void* v : values) {
      list.PushBack(v);
      if (v) kept.push_back(v);
    }
    EXPECT_EQ(DropEmptyGroundSlots(list), int(values.size() - kept.size()));
    std::vector<void*> now;
    for (SafeListNode* n = list.Head(); n; n = n->next) now.push_back(n->value);
    EXPECT_EQ(now, kept);
    EXPECT_EQ(list.Count(), int(kept.size()));
    if (!kept.empty()) EXPECT_EQ(list.Tail()->value, kept.back());
    list.Clear();
  }
}

}  // namespace
