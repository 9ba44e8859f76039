/*
 * Checks an actor's combat record: kills, shots, hits and wounds are reported as they happen, read
 * back by statistic number, saved and loaded, and turned into a nickname by rules read from text.
 * The fixture gives its tests a fake world with one merc and a hostile side, and the world
 * collects the phrases and game statistics that the events set off. Nickname rules live outside
 * that world, so they are loaded per test and freed in TearDown. Two further tests cover the
 * pacing of sighting phrases and the weighted choice.
 */
#include "Monster/actors/StatsInfo.h"

#include <gtest/gtest.h>

#include <string>

#include "Monster/ActorFakes.h"
#include "core/LocalStrings.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "support/TestSupport.h"

namespace {

// Runs in the actors' own temporary folder.
class StatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hostile = world.AddSide(true, atHostile);
    merc = world.Make("Quist");
  }
  void TearDown() override { FreeNickNames(); }
  void Rules(const std::string& text) { LoadNickNamesFrom(text.data(), text.size(), false); }
  actortest::ActorWorld world;
  int hostile = 0;
  ZMonster* merc = nullptr;
};

TEST_F(StatsTest, StatisticsTable) {
  StatsInfo& s = *merc->StatsInfo;
  s.kills[1] = 2;
  s.kills[3] = 4;
  s.kills[10] = 1;
  s.shots = 7;
  s.hits = 3;
  s.wounds[0] = 1;
  s.wounds[2] = 2;
  s.luck = 3.9f;
  s.civilians = 5;
  struct Case {
    int index, value;
  };
  // Some rows are worked out rather than stored: 4 is the kills 2 + 4 + 1 = 7, 14 is 3 hits in 7
  // shots cut to 42 percent, and 20 is the wounds 1 + 2 = 3. Numbers 22 and -1 give 0.
  const Case cases[] = {{0, 0},  {1, 5},  {4, 7},  {5, 1},  {6, 4},  {7, 2},  {14, 42},
                        {15, 4}, {17, 1}, {19, 2}, {20, 3}, {21, 3}, {22, 0}, {-1, 0}};
  for (const Case& c : cases) EXPECT_EQ(s.GetStat(c.index), c.value) << c.index;
  s.kills[5] = 4;  // a tie still names the sniper
  EXPECT_EQ(s.GetStat(15), 4);
  // Number 15 is a code for the leading kind, not a count: kills[5] at 5 passes kills[3] at 4, and
  // the answer becomes 0.
  s.kills[5] = 5;
  EXPECT_EQ(s.GetStat(15), 0);
  s.shots = 0;
  EXPECT_EQ(s.GetStat(14), 0);
}

TEST_F(StatsTest, KillsCountByVictimAndWeapon) {
  ZMonster* a = world.Make("Raider A", hostile);
  ZMonster* b = world.Make("Raider B", hostile);
  a->SpeechState->firstHit = 1;
  b->m_Position = {3, 0, 0};
  StatsInfo& s = *merc->StatsInfo;
  s.RecordKill(a, 5);
  EXPECT_EQ(world.neighbours.phrases.back().second, "PC kills target with one shot ");
  world.neighbours.gameTime = 0.5f;
  // wasHit without firstHit picks the plain phrase, where the first victim got the one about a
  // single shot.
  b->SpeechState->wasHit = 1;
  s.RecordKill(b, 3);
  // Two within a second and four units: both phrases.
  ASSERT_GE(world.neighbours.phrases.size(), 3u);
  EXPECT_EQ(world.neighbours.phrases[1].second, "More than one enemy killed ");
  EXPECT_EQ(world.neighbours.phrases[2].second, "PC kills target ");
  EXPECT_EQ(s.soldiers, 2);
  EXPECT_EQ(s.hostileKills, 2);
  EXPECT_EQ(s.kills[5] + s.kills[3], 2);
  // A kind outside the table is not counted by kind.
  s.RecordKill(b, 99);
  s.RecordKill(b, -3);
  EXPECT_EQ(s.TotalKills(), 2);
  // Civilians: not when they have a side of their own.
  ZMonster* c = world.Make("Farmer", hostile);
  c->m_Identity.InitialSideType = 2;
  c->m_Identity.IsNPCWithSide = 1;
  s.RecordKill(c, 1);
  EXPECT_EQ(s.civilians, 0);
  c->m_Identity.IsNPCWithSide = 0;
  s.RecordKill(c, 1);
  EXPECT_EQ(s.civilians, 1);
  int counted = 0;
  for (GameStat g : world.neighbours.stats) counted += g == gsCiviliansKilled;
  EXPECT_EQ(counted, 1);
}

TEST_F(StatsTest, OneHitPerShotAndWoundSeverity) {
  StatsInfo& s = *merc->StatsInfo;
  ZMonster* a = world.Make("A", hostile);
  ZMonster* b = world.Make("B", hostile);
  s.RecordShot();
  s.RecordHit(a);
  // One shot lets one hit count, so a second actor struck by the same shot leaves hits at 1.
  s.RecordHit(b);
  EXPECT_EQ(s.hits, 1);
  EXPECT_EQ(s.shots, 1);
  // Heavy (pending damage above health) counts as serious in the game statistics.
  merc->BodyInfo.AddWound(nullptr, 1, bpBody, 150, kNoBleed);
  merc->StatsInfo->RecordWound(nullptr);
  EXPECT_EQ(s.wounds[2], 1);
  EXPECT_EQ(world.neighbours.stats.back(), gsSeriousWounds);
  // The 150 of pending damage would otherwise still count and make the small wound heavy too.
  merc->BodyInfo.ClearWounds();
  merc->BodyInfo.AddWound(nullptr, 1, bpBody, 5, kNoBleed);
  s.RecordWound(nullptr);
  EXPECT_EQ(s.wounds[0], 1);
}

TEST_F(StatsTest, SaveBlockRoundTripsWithOptionalKeysMissing) {
  StatsInfo& s = *merc->StatsInfo;
  for (int i = 0; i < kDamageKinds; ++i) s.kills[i] = i;
  s.wounds[1] = 4;
  s.shots = 9;
  s.hits = 8;
  s.grenadeThrows = 2;
  s.soldiers = 3;
  s.civilians = 1;
  s.animals = 6;
  s.hostileKills = 5;
  s.luck = 1.5f;
  s.CanCountHit = true;
  {
    TextWriter w("stats.txt", false);
    s.Save(w);
    ASSERT_TRUE(w.Close());
  }
  StatsInfo back(nullptr);
  TextReader r("stats.txt", false);
  ASSERT_TRUE(back.Load(r));
  for (int i = 0; i < kDamageKinds; ++i) EXPECT_EQ(back.kills[i], i);
  EXPECT_EQ(back.wounds[1], 4);
  EXPECT_EQ(back.grenadeThrows, 2);
  EXPECT_EQ(back.animals, 6);
  EXPECT_FLOAT_EQ(back.luck, 1.5f);
  EXPECT_TRUE(back.CanCountHit);
  // Thirteen kill kinds, three wound grades, then shots, hits and throws. The keyed part is
  // absent, so soldiers and CanCountHit keep their defaults 0 and false.
  const std::string old = "1 2 3 4 5 6 7 8 9 10 11 12 13  1 1 1  4 3 0";
  TextReader ro(old.data(), old.size(), false);
  StatsInfo older(nullptr);
  ASSERT_TRUE(older.Load(ro));
  EXPECT_EQ(older.kills[12], 13);
  EXPECT_EQ(older.hits, 3);
  EXPECT_EQ(older.soldiers, 0);
  EXPECT_FALSE(older.CanCountHit);
  // Counters out of range come back within it, so that their sums stay ints.
  const std::string wild =
      "2147483647 2147483647 2147483647 2147483647 2147483647 2147483647 2147483647 2147483647 "
      "2147483647 2147483647 2147483647 2147483647 2147483647  2147483647 2147483647 2147483647 "
      "-4 9 1";
  TextReader rw(wild.data(), wild.size(), false);
  StatsInfo clamped(nullptr);
  clamped.Load(rw);
  EXPECT_EQ(clamped.shots, 0);
  EXPECT_EQ(clamped.GetStat(4), 13 * kMaxStatCounter);
  EXPECT_EQ(clamped.GetStat(20), 3 * kMaxStatCounter);
}

// A bound is an inclusive upper limit, tried from the top, with the word to add and the node to
// visit next: 0 kills give Rookie, 2 give Killer and 9 give Reaper. A set_nick holds when its
// statistics lie between their two limits, and the first that holds for a word number is used.
const char* const kRules = R"(
node Total_Kills
  bound 0 Str "Rookie" Shots_Made
  bound 5 Str "Killer" Sniper_Kills
  bound infinity Str "Reaper" Sniper_Kills
end_node
node Shots_Made
  bound 10 Str "" Total_Kills
  bound infinity Str "Gunner" Total_Kills
end_node
node Sniper_Kills
  bound 0 Str "" NULL
  bound infinity Str "Eagle" NULL
end_node
set_nick word# 2 Str "Second"
  Total_Kills 0 infinity
end_set_nick
set_nick word# 1 Str "Butcher"
  Civilians_Killed 3 infinity
  Total_Kills 5 infinity
end_set_nick
set_nick word# 2 Str "of the Farms"
  Civilians_Killed 3 infinity
end_set_nick
synonyms "reaper eagle"
  "Grim Hawk" 0.5
  "Death from Above" 0.5
end_synonyms
)";

int Stats(std::initializer_list<std::pair<int, int>> values, int (&out)[kStatCount]) {
  // Clears the array first, so one array can serve several cases without leftovers.
  for (int& v : out) v = 0;
  for (auto [i, v] : values) out[i] = v;
  return 0;
}

TEST_F(StatsTest, NicknameFromSetWordsThenTheNodeWalk) {
  Rules(kRules);
  EXPECT_EQ(NickNameNodeCount(), 3);
  EXPECT_EQ(NickNameSetCount(), 3);
  EXPECT_EQ(NickNameSynonymCount(), 1);
  int v[kStatCount];
  std::string why;
  // Set words: word 1 qualifies, then word 2 ("Second" was tested first and holds).
  Stats({{1, 4}, {4, 6}}, v);
  EXPECT_EQ(ComposeNicknameFor(v, false, &why), "Butcher Second");
  // Without a word 1 no word 2 is used: the node walk names it.
  Stats({{4, 2}, {6, 1}}, v);
  EXPECT_EQ(ComposeNicknameFor(v, false, &why), "Killer Eagle");
  Stats({{4, 0}, {12, 50}}, v);
  EXPECT_EQ(ComposeNicknameFor(v, false, &why), "Rookie Gunner");
  // A walk that comes back to a node stops there.
  Stats({{4, 0}, {12, 3}}, v);
  EXPECT_EQ(ComposeNicknameFor(v, false, &why), "Rookie");
  EXPECT_EQ(why, std::string(GetLocalString(759, "Total_Kills")) + ": 0.");
}

TEST_F(StatsTest, SynonymsIgnoreLetterCase) {
  Rules(kRules);
  int v[kStatCount];
  Stats({{4, 9}, {6, 9}}, v);
  EXPECT_EQ(ComposeNicknameFor(v, false, nullptr), "Reaper Eagle");
  SeedRandom(7);
  const std::string nick = ComposeNicknameFor(v, true, nullptr);
  // Either synonym is accepted, so the test does not depend on which one the seed picks.
  EXPECT_TRUE(nick == "Grim Hawk" || nick == "Death from Above") << nick;
}

TEST_F(StatsTest, NicknameStaysWithinItsLengthAndEndsOnAWord) {
  std::string rules = "node Total_Kills\n";
  const std::string word(100, 'w');
  rules += "bound infinity Str \"" + word + "\" Shots_Made\nend_node\n";
  rules += "node Shots_Made\nbound infinity Str \"" + word + "\" Hits_Made\nend_node\n";
  rules += "node Hits_Made\nbound infinity Str \"" + word + "\" Luck\nend_node\n";
  Rules(rules);
  int v[kStatCount] = {};
  const std::string nick = ComposeNicknameFor(v, false, nullptr);
  // Three words would need 302 characters with their spaces and two need 201. The third is dropped
  // whole and not cut.
  EXPECT_EQ(nick, word + " " + word);
}

TEST_F(StatsTest, ALocalActorsKillRenamesIt) {
  Rules(kRules);
  ZMonster* victim = world.Make("Raider", hostile);
  merc->StatsInfo->RecordKill(victim, 3);
  EXPECT_STREQ(merc->StatsInfo->Nickname(), "Killer Eagle");
  // Unknown statistic names count as 0; a file cut short ends the reading.
  Rules("node Bogus bound 1 Str \"Odd\" NULL end_node set_nick word# 1 Str \"x\" Bogus 0");
  int v[kStatCount] = {};
  // Also shows that loading replaces the old rules: "Second" from kRules holds at zero kills and
  // would have followed the x.
  EXPECT_EQ(ComposeNicknameFor(v, false, nullptr), "x");
}

TEST_F(StatsTest, SightReactionsArePaced) {
  ::SpeechState& s = *merc->SpeechState;
  s.OnEnemySighted();
  EXPECT_EQ(s.sightState, 1);
  const int first = s.callCounter;
  s.OnEnemySighted();  // a second one within half a second
  EXPECT_EQ(world.neighbours.phrases.back().second, "PC sees multiple enemies ");
  EXPECT_EQ(s.sightState, 2);
  // A new sighting changes callCounter, so the timer started for the first no longer matches and
  // is ignored.
  s.OnTimer(first);  // stale: nothing
  EXPECT_EQ(s.sightState, 2);
  s.OnTimer(s.callCounter);
  EXPECT_EQ(s.sightState, 0);
  s.OnEnemySighted();
  // With no second sighting before the timer runs out, the single phrase is said and the state
  // goes to 3, where a further sighting is "another enemy".
  s.OnTimer(s.callCounter);
  EXPECT_EQ(world.neighbours.phrases.back().second, "PC sees an enemy ");
  EXPECT_EQ(s.sightState, 3);
  s.OnEnemySighted();
  EXPECT_EQ(world.neighbours.phrases.back().second, "PC sees another enemy ");
}

TEST(WeightedPick, LastTakesTheRest) {
  const float w[] = {0, 0, 0};
  EXPECT_EQ(PickWeighted(w, 3), 2);
  const float sure[] = {2.0f, 0.5f};
  // Weights are not scaled to a sum of 1. If they were, 2.0 out of 2.5 would leave the second
  // entry a chance of a fifth.
  EXPECT_EQ(PickWeighted(sure, 2), 0);
  EXPECT_EQ(PickWeighted(w, 0), -1);
}

}  // namespace
