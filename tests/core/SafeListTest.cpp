/*
 * Tests two linked lists of untyped pointers, SafeList and PtrList. A SafeList knows the iterators
 * that stand on it, so removing a node can move them on, and emptying or destroying the list can
 * detach them. The tests check this by removing elements in the middle of walks and by copying,
 * assigning and outliving iterators. For PtrList they check removal by index, value and condition,
 * and that appending still works afterwards.
 */
#include "core/SafeList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

int g_values[16];
void* ValueAt(int i) { return &g_values[i]; }
int I(void* v) { return static_cast<int>(static_cast<int*>(v) - g_values); }

std::vector<int> Contents(const SafeList& list) {
  std::vector<int> out;
  for (SafeListNode* n = list.Head(); n; n = n->next) out.push_back(I(n->value));
  return out;
}

SafeList* MakeList(SafeList& list, int n) {
  for (int i = 0; i < n; ++i) list.PushBack(ValueAt(i));
  return &list;
}

TEST(SafeList, PushRemoveAndTail) {
  SafeList list;
  MakeList(list, 3);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_TRUE(list.Contains(ValueAt(1)));
  EXPECT_TRUE(list.Remove(ValueAt(2)));  // the tail
  // Removing the tail must step Tail back to the node before it, or the next PushBack would link
  // behind a removed node.
  EXPECT_EQ(I(list.Tail()->value), 1);
  list.PushBack(ValueAt(5));
  EXPECT_EQ(Contents(list), (std::vector<int>{0, 1, 5}));
  EXPECT_FALSE(list.Remove(ValueAt(9)));
  EXPECT_TRUE(list.Remove(ValueAt(0)));  // the head
  EXPECT_TRUE(list.Remove(ValueAt(1)));
  EXPECT_TRUE(list.Remove(ValueAt(5)));
  EXPECT_EQ(list.Head(), nullptr);
  EXPECT_EQ(list.Tail(), nullptr);
  EXPECT_EQ(list.Count(), 0);
  // Appending to an emptied list has to set both the head and the tail anew.
  list.PushBack(ValueAt(7));
  EXPECT_EQ(Contents(list), (std::vector<int>{7}));
}

// A walk that removes elements as it goes visits every element that stays
// in the list exactly once, in order.
TEST(SafeList, WalkSurvivesRemovalOfTheCurrentElement) {
  struct Case {
    const char* name;
    std::vector<int> removeWhenVisiting;  // per visited value: value to remove, or -1
    std::vector<int> visited;
    std::vector<int> left;
  };
  const Case cases[] = {
      {"remove self in the middle", {-1, 1, -1, -1, -1}, {0, 1, 2, 3, 4}, {0, 2, 3, 4}},
      {"remove self at head and tail", {0, -1, -1, -1, 4}, {0, 1, 2, 3, 4}, {1, 2, 3}},
      {"remove every element", {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}, {}},
      {"remove the next one", {1, -1, -1, -1, -1}, {0, 2, 3, 4}, {0, 2, 3, 4}},
      {"remove an earlier one", {-1, -1, 0, -1, -1}, {0, 1, 2, 3, 4}, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SafeList list;
    MakeList(list, 5);
    std::vector<int> visited;
    for (SafeListIter it(list); it.Next();) {
      int v = I(it.Value());
      visited.push_back(v);
      // Removing the current value moves the iterator to the following node, and the coming Next
      // stays there instead of skipping it. Removing 1 while on 0 leaves the iterator alone, and
      // the walk goes on with 2.
      if (c.removeWhenVisiting[v] >= 0) list.Remove(ValueAt(c.removeWhenVisiting[v]));
    }
    EXPECT_EQ(visited, c.visited) << c.name;
    EXPECT_EQ(Contents(list), c.left) << c.name;
    EXPECT_EQ(list.IteratorCount(), 0) << c.name;
  }
}

// Flag is 1 after a normal step and 0 when a removal has moved the iterator. Here a goes from 1 to
// 2 with flag 0; its next step stays on 2 and sets the flag to 1, and the one after that finds the
// end, since 3 is gone.
TEST(SafeList, RemovalMovesOnlyTheIteratorsOnTheNode) {
  SafeList list;
  MakeList(list, 4);
  SafeListIter a(list), b(list);
  a.Next();
  a.Next();  // on 1
  b.Next();  // on 0
  list.Remove(ValueAt(1));
  EXPECT_EQ(a.Flag(), 0);
  EXPECT_EQ(I(a.Value()), 2);
  EXPECT_EQ(b.Flag(), 1);
  EXPECT_EQ(I(b.Value()), 0);
  list.Remove(ValueAt(3));  // not under any iterator
  EXPECT_EQ(I(a.Value()), 2);
  // The next step of a does not skip its new element.
  ASSERT_TRUE(a.Next());
  EXPECT_EQ(I(a.Value()), 2);
  EXPECT_EQ(a.Flag(), 1);
  EXPECT_FALSE(a.Next());
}

TEST(SafeList, ManyIteratorsAreAllFixedUp) {
  SafeList list;
  MakeList(list, 3);
  std::vector<SafeListIter> its;
  its.reserve(20);
  for (int i = 0; i < 20; ++i) {
    its.emplace_back(list);
    its.back().Next();
    its.back().Next();  // all on 1
  }
  EXPECT_EQ(list.IteratorCount(), 20);
  list.Remove(ValueAt(1));
  for (auto& it : its) {
    EXPECT_EQ(I(it.Value()), 2);
    EXPECT_EQ(it.Flag(), 0);
  }
  // Six of the 20 go. The later iterators are assigned down over the gap and the six left over at
  // the end are destroyed, so 14 must stay registered.
  its.erase(its.begin() + 3, its.begin() + 9);  // copies move around: registration follows
  EXPECT_EQ(list.IteratorCount(), 14);
  list.Remove(ValueAt(2));
  // 2 was the last element, so there is no following node to move to and the value becomes null.
  for (auto& it : its) EXPECT_EQ(it.Value(), nullptr);
  its.clear();
  EXPECT_EQ(list.IteratorCount(), 0);
}

TEST(SafeList, CopiedIteratorRegistersAndAssignmentMovesLists) {
  SafeList one, two;
  MakeList(one, 3);
  MakeList(two, 2);
  SafeListIter a(one);
  a.Next();
  a.Next();
  SafeListIter copy(a);
  EXPECT_EQ(one.IteratorCount(), 2);
  EXPECT_EQ(I(copy.Value()), 1);
  one.Remove(ValueAt(1));
  EXPECT_EQ(I(copy.Value()), 2);
  // The temporary is registered with the second list too, but it is destroyed at the end of the
  // statement, so one registration remains on each list.
  copy = SafeListIter(two);
  EXPECT_EQ(one.IteratorCount(), 1);
  EXPECT_EQ(two.IteratorCount(), 1);
  ASSERT_TRUE(copy.Next());
  EXPECT_EQ(I(copy.Value()), 0);
  SafeListIter& same = copy;
  copy = same;  // self-assignment keeps it registered
  EXPECT_EQ(two.IteratorCount(), 1);
}

// Shared by several tests, so each sets it to 0 before counting.
int g_destroyed;
// Frees nothing, since the values passed to it are elements of g_values.
void CountDestroy(void*) { ++g_destroyed; }

TEST(SafeList, DeleteAllDetachesIteratorsAndClearKeepsValues) {
  g_destroyed = 0;
  SafeList list;
  MakeList(list, 3);
  SafeListIter it(list);
  it.Next();
  list.DeleteAll(CountDestroy);
  EXPECT_EQ(g_destroyed, 3);
  EXPECT_EQ(list.Count(), 0);
  // The iterator stood on a node that is now gone; with its list pointer cleared, Next returns
  // false without touching that node.
  EXPECT_EQ(it.List(), nullptr);
  EXPECT_EQ(it.Current(), nullptr);
  EXPECT_EQ(it.Flag(), 0);
  EXPECT_FALSE(it.Next());

  MakeList(list, 2);
  list.Clear();
  // Still 3: Clear drops the two new nodes without calling a destroy function.
  EXPECT_EQ(g_destroyed, 3);
  EXPECT_EQ(list.Count(), 0);
}

// A value whose destruction removes it from the list it is being deleted from.
struct SelfRemoving {
  SafeList* list;
  static void Destroy(void* v) {
    auto* s = static_cast<SelfRemoving*>(v);
    EXPECT_FALSE(s->list->Remove(s));  // already unlinked
    delete s;
  }
};

TEST(SafeList, DeleteValuesUnlinksBeforeDestroying) {
  SafeList list;
  for (int i = 0; i < 3; ++i) list.PushBack(new SelfRemoving{&list});
  // Were a value destroyed while still linked, the Remove inside Destroy would find it and change
  // the list in the middle of the deletion.
  list.DeleteValues(SelfRemoving::Destroy);
  EXPECT_EQ(list.Count(), 0);
}

TEST(SafeList, ListDestroyedBeforeItsIterator) {
  auto* list = new SafeList;
  MakeList(*list, 2);
  SafeListIter it(*list);
  it.Next();
  // The iterator outlives the list, so the list must detach it; otherwise the iterator's own
  // destructor would unregister from freed memory.
  delete list;
  EXPECT_EQ(it.List(), nullptr);
  EXPECT_FALSE(it.Next());
}

TEST(SafeList, ForEachMayRemoveAnything) {
  SafeList list;
  MakeList(list, 6);
  std::vector<int> seen;
  list.ForEach([&](void* v) {
    seen.push_back(I(v));
    list.Remove(v);
    // Removes the element that would come next, so 3 is never visited, while 4 and 5 still are.
    if (I(v) == 2) list.Remove(ValueAt(3));
  });
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 4, 5}));
  EXPECT_EQ(list.Count(), 0);
}

std::vector<int> Contents(const PtrList& list) {
  std::vector<int> out;
  list.ForEach([&](void* v) { out.push_back(I(v)); });
  return out;
}

TEST(PtrList, RemoveAtRemoveIfAndDeleteAll) {
  PtrList list;
  for (int i = 0; i < 6; ++i) list.PushBack(ValueAt(i));
  EXPECT_TRUE(list.RemoveAt(0));
  EXPECT_TRUE(list.RemoveAt(4));  // the tail
  // Four elements are left, with indexes 0 to 3, so the index that worked a moment ago is now out
  // of range.
  EXPECT_FALSE(list.RemoveAt(4));
  EXPECT_FALSE(list.RemoveAt(-1));
  EXPECT_EQ(Contents(list), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(I(list.At(2)), 3);
  EXPECT_EQ(list.At(9), nullptr);
  list.PushBack(ValueAt(8));  // the tail pointer was kept right
  EXPECT_TRUE(list.Remove(ValueAt(2)));
  EXPECT_EQ(Contents(list), (std::vector<int>{1, 3, 4, 8}));

  g_destroyed = 0;
  // From 1, 3, 4, 8 this takes 4 and 8. As 8 was the tail, the tail must go back to 3 for the
  // PushBack of 9 to land behind it.
  int removed = list.RemoveIf([](void* v) { return I(v) % 2 == 0; }, CountDestroy);
  EXPECT_EQ(removed, 2);
  EXPECT_EQ(g_destroyed, 2);
  EXPECT_EQ(Contents(list), (std::vector<int>{1, 3}));
  list.PushBack(ValueAt(9));
  EXPECT_EQ(Contents(list), (std::vector<int>{1, 3, 9}));

  list.DeleteAll(CountDestroy);
  // The two from RemoveIf plus the three values still in the list.
  EXPECT_EQ(g_destroyed, 5);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Head(), nullptr);
}

}  // namespace
