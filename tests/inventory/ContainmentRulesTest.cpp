// The containment rules read from text against the demo folder's items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PocketTestSupport.h"
#include "inventory/pockets/ContainmentRules.h"

namespace {

using namespace pockettest;

// Gives -1 for a key the demo items lack. The tests check for this first, since a refusal expected
// of a missing item could pass for the wrong reason.
int Id(const char* key) {
  const ItemDef* d = FindItemDef(key);
  return d ? d->Index : -1;
}

// The text may name a pocket type by word or by number, while type is always the number asked
// about. The skipped field is the count of records LoadText must report as bad.
struct RuleCase {
  const char* name;
  const char* text;
  int type;
  const char* item;
  bool allowed;
  int skipped;
};

class RulesTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(RulesTest, Answers) {
  ASSERT_TRUE(Demo().ok);
  const RuleCase& c = GetParam();
  ContainmentRules rules;
  EXPECT_EQ(rules.LoadText(c.text, ItemDefs()), c.skipped);
  ASSERT_GE(Id(c.item), 0) << c.item;
  EXPECT_EQ(rules.Allows(c.type, Id(c.item)), c.allowed);
}

// Records apply in order and a later one overrides an earlier one: everything and then no ammo
// refuses 5.56 Ball, while the reverse order allows it. A type without any record refuses all
// items. In the texts Head is 3, Hands 5, Neck 6, LegLeft 10 and Holster 39. Many of the
// bad-record cases put a good record after the bad one and ask about that, to show that the reader
// finds its place again.
const RuleCase kRuleCases[] = {
    {"UnnamedTypeRefusesAll", "Hands CAN_CONTAIN_EVERYTHING", 3, "Combat Helmet", false, 0},
    {"EverythingThenNoAmmo", "Head CAN_CONTAIN_EVERYTHING\nHead CANNOT_CONTAIN_FAMILY Ammo", 3, "5.56 Ball", false, 0},
    {"EverythingThenNoAmmoKeepsOthers", "Head CAN_CONTAIN_EVERYTHING\nHead CANNOT_CONTAIN_FAMILY Ammo", 3,
     "Combat Helmet", true, 0},
    {"NoAmmoThenEverything", "3 CANNOT_CONTAIN_FAMILY Ammo\n3 CAN_CONTAIN_EVERYTHING", 3, "5.56 Ball", true, 0},
    {"TwoHandedTakesARifle", "Neck CAN_CONTAIN_TWO_HANDED", 6, "Falcon AR", true, 0},
    {"TwoHandedTakesAMachineGun", "Neck CAN_CONTAIN_TWO_HANDED", 6, "Anvil MG", true, 0},
    {"TwoHandedRefusesAPistol", "Neck CAN_CONTAIN_TWO_HANDED", 6, "Kestrel P9", false, 0},
    {"TwoHandedRefusesAGrenade", "Neck CAN_CONTAIN_TWO_HANDED", 6, "Defensive Hand Grenade M61", false, 0},
    {"ItemByKey", "Holster CAN_CONTAIN_ITEM \"Kestrel P9\"", 39, "Kestrel P9", true, 0},
    {"CannotItemAfterFamily", "5 CAN_CONTAIN_FAMILY Weapon\n5 CANNOT_CONTAIN_ITEM \"Anvil MG\"", 5, "Anvil MG", false,
     0},
    {"FamilyByNumber", "LegLeft CAN_CONTAIN_FAMILY 7", 10, "Falcon Magazine", true, 0},
    // A key naming no item changes nothing; the next record reads normally.
    {"UnknownKeySkippedNextRead", "Hands CAN_CONTAIN_ITEM \"No Such\"\nHands CAN_CONTAIN_ITEM \"Bandage\"", 5,
     "Bandage", true, 1},
    // Repairs: each bad record is consumed, changes nothing, and is reported.
    {"TypeAboveTheTable", "75 CAN_CONTAIN_EVERYTHING\nHands CAN_CONTAIN_ITEM \"Bandage\"", 5, "Bandage", true, 1},
    {"NegativeType", "-1 CAN_CONTAIN_FAMILY Weapon\n5 CAN_CONTAIN_ITEM \"Toolkit\"", 5, "Toolkit", true, 1},
    {"UnquotedItemValue", "Hands CAN_CONTAIN_ITEM Bandage\nHands CAN_CONTAIN_ITEM \"Toolkit\"", 5, "Toolkit", true, 1},
    {"UnquotedItemChangesNothing", "Hands CAN_CONTAIN_ITEM Bandage\nHands CAN_CONTAIN_ITEM \"Toolkit\"", 5, "Bandage",
     false, 1},
    {"UndefinedFamilyIsNotWeapons", "Hands CAN_CONTAIN_FAMILY Weapons", 5, "Falcon AR", false, 1},
    {"UnknownRuleWord", "Hands CAN_HOLD_EVERYTHING\nHands CAN_CONTAIN_ITEM \"Toolkit\"", 5, "Toolkit", true, 1},
    {"UnknownTypeName", "Pocket9 CAN_CONTAIN_EVERYTHING\nHands CAN_CONTAIN_ITEM \"Toolkit\"", 5, "Toolkit", true, 1},
    // A bare type line: the records after it read as written.
    {"BareTypeLine", "Hands\nHead CAN_CONTAIN_FAMILY HeadArmour\nLegLeft CAN_CONTAIN_FAMILY 7", 10, "Falcon Magazine",
     true, 1},
    {"BareTypeLineKeepsTheNext", "Hands\nHead CAN_CONTAIN_FAMILY HeadArmour", 3, "Combat Helmet", true, 1},
};

// Each case's name ends up in a test name, so a new row needs a unique one without spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Rules, RulesTest, ::testing::ValuesIn(kRuleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Rules, EveryIndexOfTheTableHasItsBit) {
  ASSERT_TRUE(Demo().ok);
  ContainmentRules rules;
  rules.LoadText("Hands CAN_CONTAIN_EVERYTHING", ItemDefs());
  // Indices run from 0 to Count() - 1, so this is the highest valid one, where a table one entry
  // short would show.
  const int last = ItemDefs().Count() - 1;
  EXPECT_TRUE(rules.Allows(ptHands, last)) << "the last definition";
  EXPECT_FALSE(rules.Allows(ptHands, 0)) << "index 0 only by an explicit record";
  // An index past the table, or a pocket type below 0 or at the type count, is answered with a
  // refusal, even though Hands may contain everything.
  EXPECT_FALSE(rules.Allows(ptHands, last + 1));
  EXPECT_FALSE(rules.Allows(kPocketTypeCount, 1));
  EXPECT_FALSE(rules.Allows(-1, 1));
}

TEST(Rules, SkippedRecordsNameTheirLine) {
  ASSERT_TRUE(Demo().ok);
  ContainmentRules rules;
  rules.LoadText("// a comment\nHands CAN_CONTAIN_EVERYTHING\n\n80 CAN_CONTAIN_EVERYTHING\n", ItemDefs());
  ASSERT_EQ(rules.Skipped().size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this checks the message's
  // prefix and leaves the rest of its wording free.
  EXPECT_EQ(rules.Skipped()[0].rfind("line 4:", 0), 0u) << rules.Skipped()[0];
}

TEST(Rules, DemoFileReadsClean) {
  ASSERT_TRUE(Demo().ok);
  ContainmentRules rules;
  // This check does not stop the test, so the loop below can still print each skipped record as a
  // failure of its own.
  EXPECT_EQ(rules.Load(), 0);
  for (const std::string& s : rules.Skipped()) ADD_FAILURE() << s;
  EXPECT_TRUE(rules.Allows(ptVestPin, Id("Assault Vest")));
  EXPECT_FALSE(rules.Allows(ptBagPocketMain, Id("Assault Vest")));
}

}  // namespace
