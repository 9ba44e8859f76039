// sqtool ricochet, phrases and music simulate on the demo folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/DemoFolder.h"
#include "tools/ToolRun.h"

namespace {

// Runs one round against one material at a time. The 70 degree result is kept in metal, because
// the later check that metal stops a round reads the same output.
TEST(SqtoolRicochet, FollowsTheMaterialAndTheAngle) {
  const auto& demo = sqtest::DemoFolder();
  ASSERT_TRUE(demo.ok) << demo.error;
  const std::string game = demo.game.string();
  // Metal glances off from 1.05 rad (60 deg); the demo's ball rounds always do.
  const auto metal = tooltest::Tool({"ricochet", game, "5.56 Ball", "--material", "Metal", "--angle", "70"});
  // No --trials is given here, so the 100000 in the output is the tool's default count.
  ASSERT_EQ(metal.code, 0) << metal.err;
  EXPECT_TRUE(tooltest::Contains(metal.out, "100000 of 100000 trials")) << metal.out;
  EXPECT_TRUE(tooltest::Contains(metal.out, "glances off with energy 0.500")) << metal.out;
  // 50 degrees is about 0.87 rad, under metal's 1.05, while the 70 above is about 1.22. A larger
  // angle is a flatter hit.
  const auto steep = tooltest::Tool({"ricochet", game, "5.56 Ball", "--material", "Metal", "--angle", "50"});
  EXPECT_TRUE(tooltest::Contains(steep.out, "ricochet: never")) << steep.out;
  // Same round, metal and 70 degrees as the first run; only the energy of 0.3 differs, so it alone
  // rules the glance out.
  const auto spent = tooltest::Tool(
      {"ricochet", game, "5.56 Ball", "--material", "Metal", "--angle", "70", "--energy", "0.3", "--trials", "10"});
  EXPECT_TRUE(tooltest::Contains(spent.out, "ricochet: never")) << spent.out;
  // Leaves take 5%: a round goes on through them; metal stops it.
  const auto leaves = tooltest::Tool({"ricochet", game, "9mm Ball", "--material", "Leaves", "--angle", "0"});
  EXPECT_TRUE(tooltest::Contains(leaves.out, "-> goes on")) << leaves.out;
  EXPECT_TRUE(tooltest::Contains(metal.out, "-> stops")) << metal.out;
  // Each row breaks one thing: no angle, an angle over 90, an unknown material, an unknown round,
  // no trials at all. All are usage errors with code 2, not failed simulations.
  for (const sqtool::Args& bad : std::vector<sqtool::Args>{
           {"ricochet", game, "5.56 Ball", "--material", "Metal"},
           {"ricochet", game, "5.56 Ball", "--material", "Metal", "--angle", "91"},
           {"ricochet", game, "5.56 Ball", "--material", "Plasma", "--angle", "10"},
           {"ricochet", game, "Slingshot", "--material", "Metal", "--angle", "10"},
           {"ricochet", game, "5.56 Ball", "--material", "Metal", "--angle", "10", "--trials", "0"}})
    EXPECT_EQ(tooltest::Tool(bad).code, 2) << bad[2] << " " << bad.back();
}

// Checks the phrase table's totals, then plays four timed requests, written as time, speaker and
// phrase with semicolons between, through the rules that decide who may speak.
TEST(SqtoolPhrases, ListsTheTableAndSimulatesWhoSpeaks) {
  const auto& demo = sqtest::DemoFolder();
  ASSERT_TRUE(demo.ok) << demo.error;
  const std::string game = demo.game.string();
  const auto table = tooltest::Tool({"phrases", game});
  ASSERT_EQ(table.code, 0) << table.err;
  EXPECT_TRUE(tooltest::Contains(table.out, "20 phrase(s) on 3 level(s)")) << table.out;
  const auto run =
      tooltest::Tool({"phrases", game, "--simulate",
                      "0 Rey Confirms Order; 0.5 Hale Confirms Order; 1 Rey Close Call; 1.2 Hale PC sees an enemy"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(tooltest::Contains(run.out, "0.00 s  spoken: \"Confirms Order Rey\"")) << run.out;
  // Hale's confirmation falls within Rey's 4 s: dropped. The sighting
  // (level 0) goes first once the common 2 s pause has passed.
  EXPECT_FALSE(tooltest::Contains(run.out, "spoken: \"Confirms Order Hale\"")) << run.out;
  EXPECT_TRUE(tooltest::Contains(run.out, "2.00 s  spoken: \"PC sees an enemy Hale\"")) << run.out;
  // The two are Rey's confirmation at 0.00 and Hale's sighting at 2.00. The sighting was asked for
  // at 1.2 and had to wait; Rey's Close Call, asked for earlier at 1, is not spoken.
  EXPECT_TRUE(tooltest::Contains(run.out, "2 of 4 spoken")) << run.out;
  // An unknown phrase and a time that is not a number are both refused with code 2.
  EXPECT_EQ(tooltest::Tool({"phrases", game, "--simulate", "0 Rey Sings"}).code, 2);
  EXPECT_EQ(tooltest::Tool({"phrases", game, "--simulate", "x Rey Close Call"}).code, 2);
}

// Plays a list of events and compares the whole sequence of music states. An event has either one
// moment, as in 0.5 EnterSector, or a span, as in 20-80 EnemyEncountered; the 150 s run on past
// the last span, leaving time to return to peace.
TEST(SqtoolMusic, SimulatesAFightInASector) {
  const auto& demo = sqtest::DemoFolder();
  ASSERT_TRUE(demo.ok) << demo.error;
  const std::string game = demo.game.string();
  const auto run = tooltest::Tool({"music", "simulate", game, "--events",
                                   "0 Mode 1; 0.5 EnterSector; 20-80 EnemyEncountered; 30-60 UnderFire", "--seconds",
                                   "150", "--hour", "14"});
  ASSERT_EQ(run.code, 0) << run.err;
  // Peace, anxiety at the encounter, war when the anxious track ends under
  // fire, anxiety and peace again as the fight and the encounter end.
  std::vector<std::string> states;
  // The marker is 8 characters long, so the name runs from at + 8 to the end of the line. Stepping
  // at by one keeps the next search from finding the same marker again.
  for (std::size_t at = 0; (at = run.out.find("  state ", at)) != std::string::npos; ++at)
    states.push_back(run.out.substr(at + 8, run.out.find('\n', at) - at - 8));
  EXPECT_EQ(states, (std::vector<std::string>{"Undefined", "PeaceSector", "AnxietySector", "War", "AnxietySector",
                                              "PeaceSector"}))
      << run.out;
  EXPECT_TRUE(tooltest::Contains(run.out, "track MP3\\Battle")) << run.out;
  // An unknown event, a span that ends before it starts and an hour past the day are refused with
  // code 2.
  EXPECT_EQ(tooltest::Tool({"music", "simulate", game, "--events", "3 Dance"}).code, 2);
  EXPECT_EQ(tooltest::Tool({"music", "simulate", game, "--events", "9-3 UnderFire"}).code, 2);
  EXPECT_EQ(tooltest::Tool({"music", "simulate", game, "--hour", "25"}).code, 2);
}

}  // namespace
