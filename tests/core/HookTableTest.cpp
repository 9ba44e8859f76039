#include "core/HookTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Log.h"

namespace {

class Probe : public HookTable {
 public:
  Probe() : HookTable("Probe") {}
  SQ_HOOK(TacticalAi, Spark, (int))
  SQ_HOOK_R(Actors, bool, CanSee, (), false)
  void Called(const char* hook) override { calls.push_back(hook); }
  std::vector<std::string> calls;
};

class Connected : public Probe {
 public:
  bool CanSee() override { return true; }
};

std::vector<std::string> g_lines;
void Keep(const char* line) { g_lines.emplace_back(line); }

class HookTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ForgetUnconnectedHooks();
    g_lines.clear();
    SetLogSink(&Keep);
  }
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
  EXPECT_TRUE(UnconnectedHooks().empty());
  HookSlot<Probe>::Set(nullptr);
  EXPECT_TRUE(HookSlot<Probe>::IsDefault());
  EXPECT_FALSE(HookSlot<Probe>::Get().CanSee());
  EXPECT_EQ(UnconnectedHooks().size(), 1u);
}

}  // namespace
