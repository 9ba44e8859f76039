// The magazine window's model on the demo folder's items: single rounds in,
// the first entry out, a taken entry dropped back, the loaded pattern
// repeated; and the bullet picture file.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "PocketTestSupport.h"
#include "core/TextReader.h"
#include "inventory/windows/ClipBox.h"
#include "items/Item.h"
#include "items/ItemDefs.h"

namespace {

using pockettest::Demo;
using pockettest::NewItem;

// Sets the count directly, with no check against any limit, so a test can also make an empty entry
// (0). The caller owns the new item.
Item* Rounds(const char* key, int n) {
  Item* a = NewItem(key);
  a->Ammo()->RoundsLeft = n;
  return a;
}

// The magazine's chain as (key, count), first round first.
std::vector<std::pair<std::string, int>> Chain(const Item* magazine) {
  // Neighbouring entries of one kind are listed apart, so a missing merge shows up as an extra
  // pair.
  std::vector<std::pair<std::string, int>> out;
  for (const Item* e = magazine->Clip()->Ammo; e; e = e->next) out.emplace_back(e->This->Name, e->GetRounds());
  return out;
}

class ClipBoxModel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Demo().ok);
    magazine.reset(NewItem("Falcon Magazine"));
    ASSERT_NE(magazine, nullptr);
    // The magazine's own rounds are freed and the pointer cleared, so each test starts from an
    // empty chain and Load can write at its head without losing items.
    DeleteItemChain(magazine->Clip()->Ammo);
    magazine->Clip()->Ammo = nullptr;
    ball.reset(Rounds("5.56 Ball", 100));
    ap.reset(Rounds("5.56 AP", 100));
    s.magazine = magazine.get();
    // The state holds bare pointers. The fixture's ItemPtr members own the magazine and both
    // sources, 100 rounds each.
    s.sources = {ball.get(), ap.get()};
  }
  // Expects an empty chain, as SetUp leaves it, because the first entry overwrites the head
  // pointer. The rounds are made new: neither the sources nor roundsMoved change, so a test counts
  // only what the tested call moves.
  void Load(std::vector<std::pair<const char*, int>> entries) {
    Item** link = &magazine->Clip()->Ammo;
    for (auto [key, n] : entries) {
      *link = Rounds(key, n);
      // The link moves on to the new entry's next field, which keeps the entries in the order
      // given.
      link = &(*link)->next;
    }
    // The state's entry list mirrors the chain and must be rebuilt after the chain is changed by
    // hand.
    s.entries.clear();
    for (Item* e = magazine->Clip()->Ammo; e; e = e->next) s.entries.push_back(e);
  }
  pockettest::ItemPtr magazine, ball, ap;
  ClipBoxState s;
};

TEST_F(ClipBoxModel, SingleRoundsJoinTheFirstEntryOfTheirKind) {
  ASSERT_TRUE(AddClipBoxRound(s, ball.get()));
  ASSERT_TRUE(AddClipBoxRound(s, ball.get()));
  ASSERT_TRUE(AddClipBoxRound(s, ap.get()));
  // The second ball round raises the existing entry to 2, and the AP round, a new kind, goes in
  // front of it. The sources drop to 98 and 99, three rounds moved in all.
  EXPECT_EQ(Chain(magazine.get()), (std::vector<std::pair<std::string, int>>{{"5.56 AP", 1}, {"5.56 Ball", 2}}));
  EXPECT_EQ(ball->GetRounds(), 98);
  EXPECT_EQ(ap->GetRounds(), 99);
  EXPECT_EQ(s.roundsMoved, 3);
  EXPECT_EQ(s.entries.size(), 2u);
}

TEST_F(ClipBoxModel, AFullMagazineTakesNoMore) {
  const int capacity = magazine->GetCapacity();
  ASSERT_GT(capacity, 0);
  Load({{"5.56 Ball", capacity}});
  EXPECT_FALSE(AddClipBoxRound(s, ball.get()));
  EXPECT_EQ(ball->GetRounds(), 100);
  EXPECT_EQ(s.roundsMoved, 0);
}

TEST_F(ClipBoxModel, AnEmptiedSourceLeavesTheStrip) {
  pockettest::ItemPtr last(Rounds("5.56 Ball", 1));
  s.sources = {last.get()};
  ASSERT_TRUE(AddClipBoxRound(s, last.get()));
  EXPECT_TRUE(s.sources.empty());
  // Leaving the strip does not delete the item. The test still owns it, so it may be offered
  // again, and with no rounds left it is refused.
  EXPECT_FALSE(AddClipBoxRound(s, last.get()));
}

TEST_F(ClipBoxModel, OnlyTheFirstEntryLeavesAndItsNeighboursMerge) {
  Load({{"5.56 AP", 2}, {"5.56 Ball", 3}, {"5.56 Ball", 4}});
  // The taken entry passes to the caller, cut off from the chain. With the AP entry gone the two
  // ball entries touch and become one of 3 + 4 = 7.
  pockettest::ItemPtr taken(TakeFirstClipBoxEntry(s));
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->This->Name, "5.56 AP");
  EXPECT_EQ(taken->GetRounds(), 2);
  EXPECT_EQ(taken->next, nullptr);
  EXPECT_EQ(Chain(magazine.get()), (std::vector<std::pair<std::string, int>>{{"5.56 Ball", 7}}));
  EXPECT_EQ(s.entries.size(), 1u);
}

struct DropCase {
  const char* name;
  int loaded;    // ball rounds in the magazine before
  int held;      // AP rounds on the cursor
  int moved;     // rounds that go in
  bool emptied;  // the held entry is used up
};

class ClipBoxDrops : public ClipBoxModel, public ::testing::WithParamInterface<DropCase> {};

TEST_P(ClipBoxDrops, ADropBackMovesAtMostTheFreeCapacity) {
  const DropCase& c = GetParam();
  const int capacity = magazine->GetCapacity();
  // The case's number is subtracted from the capacity, so it is the room left in the magazine. In
  // PartFits there is room for 5 and 8 are held: 5 go in and 3 stay on the cursor.
  Load({{"5.56 Ball", capacity - c.loaded}});
  Item* held = Rounds("5.56 AP", c.held);
  // The held pointer is passed by reference and comes back null once its last round has gone in.
  // Otherwise the item is still the caller's, which is why the test deletes it only when it is not
  // null.
  EXPECT_EQ(DropBackIntoMagazine(s, held), c.moved);
  EXPECT_EQ(held == nullptr, c.emptied);
  EXPECT_EQ(magazine->GetRounds(), capacity - c.loaded + c.moved);
  EXPECT_EQ(s.roundsMoved, c.moved);
  if (held) {
    EXPECT_EQ(held->GetRounds(), c.held - c.moved);
    delete held;
  }
}

// The case name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ClipBoxDrops,
                         ::testing::Values(DropCase{"AllFits", 10, 4, 4, true}, DropCase{"PartFits", 5, 8, 5, false},
                                           DropCase{"Full", 0, 3, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClipBoxModel, RepeatFillsThePatternUntilCapacityOrSourcesEnd) {
  const int capacity = magazine->GetCapacity();
  // The pattern is 1 + 4 = 5 rounds, so the exact counts below hold only if the capacity divides
  // by 5.
  ASSERT_EQ(capacity % 5, 0);
  Load({{"5.56 AP", 1}, {"5.56 Ball", 4}});
  const int times = RepeatClipBoxPattern(s);
  // The loaded pattern already fills one share. A capacity of 30, for instance, would give 5
  // repeats, 25 rounds moved and 12 entries.
  EXPECT_EQ(times, capacity / 5 - 1);
  EXPECT_EQ(magazine->GetRounds(), capacity);
  EXPECT_EQ(s.roundsMoved, capacity - 5);
  // The same five rounds, again and again, the first round an AP one.
  const auto chain = Chain(magazine.get());
  ASSERT_EQ(chain.size(), std::size_t(2 * (capacity / 5)));
  for (std::size_t k = 0; k < chain.size(); ++k)
    EXPECT_EQ(chain[k],
              (k % 2 == 0 ? std::make_pair(std::string("5.56 AP"), 1) : std::make_pair(std::string("5.56 Ball"), 4)));
}

TEST_F(ClipBoxModel, RepeatStopsWhenAKindRunsOut) {
  ap->Ammo()->RoundsLeft = 2;
  Load({{"5.56 AP", 1}, {"5.56 Ball", 4}});
  // Each repeat needs 1 AP and 4 ball rounds. Two repeats use up the AP and leave 100 - 8 = 92
  // ball; a third does not start, so no ball rounds go in without their AP round.
  EXPECT_EQ(RepeatClipBoxPattern(s), 2);
  EXPECT_EQ(ap->GetRounds(), 0);
  EXPECT_EQ(ball->GetRounds(), 92);
}

TEST_F(ClipBoxModel, RepeatTakesFromTheSmallestSourceFirst) {
  pockettest::ItemPtr small(Rounds("5.56 Ball", 3));
  // The small source stands last in the list, so it can only be emptied first because of its size.
  // The first repeat needs 4 rounds: its 3 and 1 more from the other.
  s.sources = {ball.get(), small.get()};
  Load({{"5.56 Ball", 4}});
  ASSERT_GE(RepeatClipBoxPattern(s), 1);
  EXPECT_EQ(small->GetRounds(), 0);
}

// Repeating zero rounds would never fill the magazine, so the call has to end by itself with
// nothing moved.
TEST_F(ClipBoxModel, APatternOfNoRoundsDoesNothing) {
  Load({{"5.56 Ball", 0}});
  EXPECT_EQ(RepeatClipBoxPattern(s), 0);
  EXPECT_EQ(s.roundsMoved, 0);
  EXPECT_EQ(ball->GetRounds(), 100);
}

// A box magazine whose first entry holds n rounds.
Item* BoxOf(const char* key, const char* rounds, int n) {
  Item* box = NewItem(key);
  // A new box may come with rounds of its own, which are freed before the chain is replaced.
  DeleteItemChain(box->Clip()->Ammo);
  box->Clip()->Ammo = Rounds(rounds, n);
  return box;
}

TEST_F(ClipBoxModel, BoxMagazinesOfOneKindShowAsOnePictureOfBoxesAndRounds) {
  pockettest::ItemPtr first(BoxOf("5.56 Box", "5.56 Ball", 60)), second(BoxOf("5.56 Box", "5.56 Ball", 25)),
      other(BoxOf("5.56 AP Box", "5.56 AP", 10));
  ASSERT_TRUE(IsBoxMagazine(first.get()));
  const std::vector<Item*> list = {first.get(), ball.get(), second.get(), other.get()};
  const std::vector<ClipStripNode> nodes = ClipStripNodes(list);
  std::vector<std::pair<Item*, std::string>> shown;
  for (const ClipStripNode& n : nodes) shown.emplace_back(n.item, n.count);
  // The two ball boxes share one node, placed at and pointing to the first of them, with 60 + 25 =
  // 85 rounds. Loose rounds show a plain count, and a box of another kind gets its own node even
  // when it is alone.
  EXPECT_EQ(shown, (std::vector<std::pair<Item*, std::string>>{
                       {first.get(), "2:85"}, {ball.get(), "100"}, {other.get(), "1:10"}}));
}

struct BulletMapCase {
  const char* name;
  const char* text;
  bool ok;
  std::size_t pairs;
};

class BulletMaps : public ::testing::TestWithParam<BulletMapCase> {};

TEST_P(BulletMaps, TheFileIsReadOrRefusedWithWhatCameBefore) {
  const BulletMapCase& c = GetParam();
  BulletMap map;
  TextReader r(c.text, std::char_traits<char>::length(c.text), false);
  std::string why;
  EXPECT_EQ(map.Read(r, &why), c.ok) << why;
  EXPECT_EQ(map.Pairs().size(), c.pairs);
  // A reason is given exactly when the file is refused.
  EXPECT_EQ(why.empty(), c.ok);
}

// Pairs read before the fault stay in the map: a count of 3 followed by one pair is refused but
// leaves 1, and a picture path that climbs out of its folder leaves the good pair before it.
INSTANTIATE_TEST_SUITE_P(
    Cases, BulletMaps,
    ::testing::Values(BulletMapCase{"Good", "2 \"5.56 Ball\" \"556.sqb\" \"9mm Ball\" \"9mm.sqb\"", true, 2},
                      BulletMapCase{"Empty", "0", true, 0},
                      BulletMapCase{"CountBeyondThePairs", "3 \"5.56 Ball\" \"556.sqb\"", false, 1},
                      BulletMapCase{"NotACount", "two \"a\" \"b\"", false, 0},
                      BulletMapCase{"NegativeCount", "-1", false, 0},
                      BulletMapCase{"NameTooLong",
                                    "1 \"0123456789012345678901234567890123456789012345678901\" \"x.sqb\"", false, 0},
                      BulletMapCase{"PictureOutOfItsFolder",
                                    "2 \"9mm Ball\" \"9mm.sqb\" \"5.56 Ball\" \"..\\\\..\\\\Config.sqc\"", false, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BulletMapLookup, LaterPairsAreFoundFirst) {
  const std::string text = "2 \"5.56 Ball\" \"old.sqb\" \"5.56 Ball\" \"new.sqb\"";
  BulletMap map;
  TextReader r(text.data(), text.size(), false);
  ASSERT_TRUE(map.Read(r));
  ASSERT_NE(map.PictureOf("5.56 Ball"), nullptr);
  EXPECT_EQ(*map.PictureOf("5.56 Ball"), "new.sqb");
  // Keys are matched with their case, and an unknown key gives null.
  EXPECT_EQ(map.PictureOf("5.56 ball"), nullptr);
}

}  // namespace
