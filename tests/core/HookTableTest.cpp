/*
 * Checks hook tables, whose entries answer with a default until a table that overrides them is
 * installed in the class's slot. A default answer notes the call, logs one line per hook and
 * counts each use, and the tests read these records back. The records, the log sink and the slot
 * are shared by the whole process, so the fixture clears them around each test.
 */
#include "core/HookTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Log.h"

namespace {

// A table with one hook that returns nothing and one that answers false by default. Each macro
// names the subsystem the hook waits for, and the defaults report to Called, which keeps their
// order.
class Probe : public HookTable {
 public:
  Probe() : HookTable("Probe") {}
  SQ_HOOK(TacticalAi, Spark, (int))
  SQ_HOOK_R(Actors, bool, CanSee, (), false)
  void Called(const char* hook) override { calls.push_back(hook); }
  std::vector<std::string> calls;
};

// Overrides CanSee alone, so Spark still falls to its default and one table shows both outcomes.
class Connected : public Probe {
 public:
  bool CanSee() override { return true; }
};

// Global because the log sink is a plain function pointer and can carry no state of its own.
std::vector<std::string> g_lines;
void Keep(const char* line) { g_lines.emplace_back(line); }

class HookTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ForgetUnconnectedHooks();
    g_lines.clear();
    SetLogSink(&Keep);
  }
  // The slot is emptied because tests install tables that live on their own stack and are gone by
  // now.
  void TearDown() override {
    SetLogSink(nullptr);
    ForgetUnconnectedHooks();
    HookSlot<Probe>::Set(nullptr);
  }
};

TEST_F(HookTableTest, DefaultsAreLoggedOnceCountedAndListedWithTheirSubsystem) {
  Probe& p = HookSlot<Probe>::Get();
  p.Spark(1);
  p.Spark(2);
  EXPECT_FALSE(p.CanSee());
  EXPECT_EQ(p.calls, (std::vector<std::string>{"Spark", "Spark", "CanSee"}));

  // Three calls give two lines: the second Spark only raises its count to 2.
  ASSERT_EQ(g_lines.size(), 2u);  // once per hook and run
  EXPECT_NE(g_lines[0].find("Spark is not connected; answered nothing"), std::string::npos) << g_lines[0];
  EXPECT_NE(g_lines[1].find("CanSee is not connected; answered false"), std::string::npos) << g_lines[1];

  std::vector<UnconnectedHook> hooks = UnconnectedHooks();
  ASSERT_EQ(hooks.size(), 2u);
  EXPECT_EQ(hooks[0].hook, "Spark");
  EXPECT_EQ(hooks[0].table, "Probe");
  EXPECT_EQ(hooks[0].count, 2);
  EXPECT_EQ(hooks[0].waitsFor, Subsystem::TacticalAi);
  EXPECT_EQ(hooks[1].answer, "false");
  EXPECT_EQ(hooks[1].waitsFor, Subsystem::Actors);
  EXPECT_STREQ(SubsystemName(hooks[1].waitsFor), "world objects and actors");
}

TEST_F(HookTableTest, AnInstalledTableAnswersAndNullRestoresTheDefaults) {
  Connected c;
  HookSlot<Probe>::Set(&c);
  EXPECT_FALSE(HookSlot<Probe>::IsDefault());
  EXPECT_TRUE(HookSlot<Probe>::Get().CanSee());
  // An overridden hook never reaches the default, so nothing is recorded until the slot is emptied
  // and CanSee is asked again.
  EXPECT_TRUE(UnconnectedHooks().empty());
  HookSlot<Probe>::Set(nullptr);
  EXPECT_TRUE(HookSlot<Probe>::IsDefault());
  EXPECT_FALSE(HookSlot<Probe>::Get().CanSee());
  EXPECT_EQ(UnconnectedHooks().size(), 1u);
}

// Each entry notes itself with its table and subsystem, and an installed
// table is seen to answer an entry itself or leave it to its default.
TEST_F(HookTableTest, EntriesAreListedAndAnInstalledTableIsSeenToAnswerThemOrNot) {
  const HookEntry* spark = nullptr;
  const HookEntry* canSee = nullptr;
  // Held in a named vector because spark and canSee point into it for the rest of the test.
  const std::vector<HookEntry> entries = HookEntries();
  // Probe has just two entries, so whichever is not Spark must be CanSee.
  for (const HookEntry& e : entries)
    if (std::string(e.table) == "Probe") (std::string(e.name) == "Spark" ? spark : canSee) = &e;
  ASSERT_NE(spark, nullptr);
  ASSERT_NE(canSee, nullptr);
  EXPECT_EQ(spark->waitsFor, Subsystem::TacticalAi);
  EXPECT_EQ(canSee->waitsFor, Subsystem::Actors);

  Probe defaults;
  Connected connected;
  EXPECT_TRUE(LeavesEntryToDefault(defaults, *spark));
  EXPECT_TRUE(LeavesEntryToDefault(defaults, *canSee));
  EXPECT_TRUE(LeavesEntryToDefault(connected, *spark));
  EXPECT_FALSE(LeavesEntryToDefault(connected, *canSee));
  // A table of another class answers none of Probe's entries.
  struct Other : HookTable {
    Other() : HookTable("Other") {}
  } other;
  // False here does not mean that the table overrides Spark; the entry simply does not belong to
  // its class.
  EXPECT_FALSE(LeavesEntryToDefault(other, *spark));

  // Probe is installed through its slot: listed with the table in use.
  bool listed = false;
  HookSlot<Probe>::Set(&connected);
  for (const InstalledHookTable& t : InstalledHookTables())
    if (std::string(t.table) == "Probe") {
      listed = true;
      // Compared by address, to show that the very object put in the slot is reported.
      EXPECT_EQ(&t.installed(), &connected);
      EXPECT_FALSE(t.isDefault());
    }
  EXPECT_TRUE(listed);
}

}  // namespace
