/*
 * Checks how a match is timed and decided, and the small forms for timer sync, chat and clock
 * texts. The fixture joins a manager, a scenario and a map of fake actors. Its tests set the
 * rules, call Start, change the actors and then either step the timers or ask for a verdict. The
 * timers keep their counts in the scenario's rules, so the tests read results there and can also
 * plant values there. The MatchForms tests need no world and call the functions directly.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "MultiPlayer/Manager.h"
#include "MultiPlayer/Match.h"
#include "MultiPlayer/Scenario.h"

namespace {

// Makes a distinct, non-null address to serve as a map key, such as 0x2020 for n = 2. No object
// lies behind it, so it must not be dereferenced.
WorldObject* Token(int n) { return reinterpret_cast<WorldObject*>(std::uintptr_t(0x2000 + 16 * n)); }

struct QuietHooks : MultiPlayerHooks {
  // Does nothing with the pointer, because the members here are tokens and not real objects.
  void SetActorSide(WorldObject*, int) override {}
};

struct FakeWorld : MatchWorld {
  std::map<WorldObject*, MatchActorView> actors;
  bool frozen = false;
  float scale = 1.0f;
  // An actor that is not in the map gives false and leaves out as it was.
  bool View(WorldObject* a, MatchActorView& out) override {
    auto it = actors.find(a);
    if (it == actors.end()) return false;
    out = it->second;
    return true;
  }
  bool Frozen() override { return frozen; }
  float TimeScale() override { return scale; }
};

// Sides 0..2 with roles 0..2 (colours 0, 1, 2), hostile to each other; one
// living soldier each, far from the check place at (0, 0, 0).
struct MatchFixture : ::testing::Test {
  // hooks stands before mp so that it outlives the manager holding its address.
  QuietHooks hooks;
  MultiPlayerManager mp{&hooks};
  FakeWorld world;
  Scenario s;
  MatchTimers timers;
  void SetUp() override {
    // A new manager already has side 0, and the table test calls SetUp again for each case;
    // clearing first makes the sides 0 to 2 every time.
    mp.ClearSides();
    s.roles.resize(3);
    for (int i = 0; i < 3; ++i) {
      s.roles[std::size_t(i)].colour = i;
      const int side = mp.AddSide(true);
      mp.Side(side)->m_Player.assignedToRole = i;
      mp.AddMember(side, Token(i));
      // The soldiers stand at x = 50, 60 and 70 against a radius of 3, with full health and no
      // item in hand.
      world.actors[Token(i)] = {true, Vec3(50.0f + 10.0f * float(i), 0, 0), 100, -1};
    }
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) mp.SetAttitude(a, b, a == b ? atAllied : atHostile);
    s.rules.checkPlaceCenter = Vec3(0, 0, 0);
    s.rules.checkPlaceRadius = 3;
    s.rules.timeToSpendOnCheckPlace = 10;
    s.rules.defenderColour = 0;
    s.rules.itemDefinition = 7;
    s.rules.initialPlaces.push_back(Vec3(1, 0, 1));
    s.rules.timeToOwn = 30;
  }
  void Place(int n, const Vec3& p) { world.actors[Token(n)].pos = p; }
  // Steps as the server and drops the sync answer, so only the rules show what happened.
  float Step(float dt) {
    timers.Update(dt, true, mp, s, world);
    return s.rules.timeSpent;
  }
};

TEST_F(MatchFixture, CheckPlaceTimeRunsWithTheGameClockForOneAttackerAtATime) {
  s.rules.gameType = kGameCheckPlace;
  timers.Start(s);
  Place(0, Vec3(1, 0, 0));  // the defender on the place counts for nothing
  EXPECT_FLOAT_EQ(Step(0.5f), 0.0f);
  Place(1, Vec3(1, 0.5f, 1));
  EXPECT_FLOAT_EQ(Step(0.5f), 0.5f);
  Place(2, Vec3(-1, 0, 0));  // two attacking sides on it: one frame time, not two
  EXPECT_FLOAT_EQ(Step(0.5f), 1.0f);
  world.scale = 0.5f;  // slowed: half the frame
  EXPECT_FLOAT_EQ(Step(0.5f), 1.25f);
  world.frozen = true;  // a pause must not let attackers win
  EXPECT_FLOAT_EQ(Step(5.0f), 1.25f);
  world.frozen = false;
  world.scale = 1.0f;
  Place(1, Vec3(1, 1.5f, 0));  // above the place
  Place(2, Vec3(3.5f, 0, 0));  // outside the radius
  // With no attacker on the place the count falls from 1.25 back to zero, so the time has to be
  // spent without a break.
  EXPECT_FLOAT_EQ(Step(0.5f), 0.0f);
}

TEST_F(MatchFixture, TheOwnTimeStartsAgainWhenTheItemChangesHands) {
  s.rules.gameType = kGameOwnItem;
  timers.Start(s);
  Step(1);
  EXPECT_EQ(s.rules.holder, kNoHolder);
  EXPECT_FLOAT_EQ(s.rules.ownTimeLeft, 30);
  world.actors[Token(2)].handsItemDefinition = 7;
  Step(1);
  EXPECT_EQ(s.rules.holder, 2);
  // The frame in which the item is first seen in hand already counts: 30 - 1 = 29.
  EXPECT_FLOAT_EQ(s.rules.ownTimeLeft, 29);
  world.frozen = true;
  Step(4);
  EXPECT_FLOAT_EQ(s.rules.ownTimeLeft, 29);
  world.frozen = false;
  Step(4);
  EXPECT_FLOAT_EQ(s.rules.ownTimeLeft, 25);
  world.actors[Token(2)].handsItemDefinition = -1;
  world.actors[Token(1)].handsItemDefinition = 7;
  Step(1);
  EXPECT_EQ(s.rules.holder, 1);
  // The new holder starts from the full 30 and loses this one second; carrying on from 25 would
  // have given 24.
  EXPECT_FLOAT_EQ(s.rules.ownTimeLeft, 29);
}

TEST_F(MatchFixture, TheTimeLimitRunsUnpausedAndTheServerSyncsEveryEightSeconds) {
  s.rules.timeLimit = 20;
  timers.Start(s);
  int syncs = 0;
  for (int i = 0; i < 10; ++i) syncs += timers.Update(1.0f, true, mp, s, world);
  EXPECT_EQ(syncs, 1);
  EXPECT_FLOAT_EQ(s.rules.timeLimit, 10);
  world.frozen = true;
  for (int i = 0; i < 10; ++i) syncs += timers.Update(1.0f, true, mp, s, world);
  // Ten more running seconds would have reached 16 and a second sync, so the pause holds the sync
  // interval as well as the limit.
  EXPECT_EQ(syncs, 1);
  EXPECT_FLOAT_EQ(s.rules.timeLimit, 10);
  world.frozen = false;
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(timers.Update(1.0f, false, mp, s, world)) << "a client sends none";
  // Twenty seconds are taken from the 10 left, and the limit stops at zero. timeLimited stays
  // true, which tells a limit that ran out from a match without one.
  EXPECT_FLOAT_EQ(s.rules.timeLimit, 0);
  EXPECT_TRUE(timers.timeLimited);
}

TEST_F(MatchFixture, AMatchIsDecidedBySurvivorsTimeThePlaceOrTheItem) {
  const struct {
    const char* what;
    int gameType;
    std::vector<int> dead;
    bool computerSides;  // sides 1 and 2 are the computer's
    float limitLeft;     // with a time limit of 100
    float spent;
    int holder;
    float ownLeft;
    std::vector<float> health;
    bool decided;
    int result;
  } cases[] = {
      {"three sides fight on", 0, {}, false, 50, 0, 64, 30, {100, 100, 100}, false, 0},
      {"one side left", 0, {0, 2}, false, 50, 0, 64, 30, {100, 100, 100}, true, 1},
      {"nobody left", 0, {0, 1, 2}, false, 50, 0, 64, 30, {100, 100, 100}, true, 9},
      {"only the computer's sides fight", 0, {0}, true, 50, 0, 64, 30, {100, 100, 100}, true, 1},
      {"time out: the most health", 0, {}, false, 0, 0, 64, 30, {40, 90, 60}, true, 1},
      {"time out: a tie goes to the lower colour", 0, {}, false, 0, 0, 64, 30, {90, 40, 90}, true, 0},
      {"the place held long enough", 1, {}, false, 50, 10, 64, 30, {100, 100, 100}, true, 2},
      {"the place held not long enough", 1, {}, false, 50, 9, 64, 30, {100, 100, 100}, false, 0},
      {"the item owned long enough", 2, {}, false, 50, 0, 1, 0, {100, 100, 100}, true, 1},
      {"the item owned not long enough", 2, {}, false, 50, 0, 1, 3, {100, 100, 100}, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    s.rules.gameType = c.gameType;
    s.rules.timeLimit = 100;
    // Start sees the limit of 100 before limitLeft replaces it, so a 0 in the table means time has
    // run out.
    timers.Start(s);
    for (int d : c.dead) world.actors[Token(d)].alive = false;
    for (int i = 0; i < 3; ++i) world.actors[Token(i)].health = c.health[std::size_t(i)];
    mp.Side(1)->m_Player.ai = mp.Side(2)->m_Player.ai = c.computerSides;
    s.rules.timeLimit = c.limitLeft;
    s.rules.timeSpent = c.spent;
    // No Update runs here, so the side on the place is set by hand; 10 seconds spent meets
    // timeToSpendOnCheckPlace, 9 does not.
    timers.checkPlaceSide = c.spent > 0 ? 2 : kNoSide;
    s.rules.holder = c.holder;
    s.rules.ownTimeLeft = c.ownLeft;
    int result = -1;
    EXPECT_EQ(timers.IsDecided(mp, s, world, &result), c.decided);
    if (c.decided) {
      EXPECT_EQ(result, c.result);
    }
    // The result pointer may be null, and asking twice must give the same verdict.
    EXPECT_EQ(timers.IsDecided(mp, s, world, nullptr), c.decided);
    mp.ClearSides();
  }
}

TEST(MatchForms, TimerSyncAndChatRefuseWhatTheyCannotHold) {
  Scenario s;
  s.rules.timeLimit = 12;
  s.rules.ownTimeLeft = 3;
  s.rules.timeSpent = 1.5f;
  std::vector<std::uint8_t> sync;
  MatchTimers::WriteSync(s, sync);
  Scenario t;
  ASSERT_TRUE(MatchTimers::ApplySync(t, sync.data(), sync.size()));
  EXPECT_FLOAT_EQ(t.rules.timeLimit, 12);
  EXPECT_FLOAT_EQ(t.rules.ownTimeLeft, 3);
  EXPECT_FLOAT_EQ(t.rules.timeSpent, 1.5f);
  EXPECT_FALSE(MatchTimers::ApplySync(t, sync.data(), sync.size() - 1));
  sync[3] = 0xff;  // the time limit becomes not a number
  EXPECT_FALSE(MatchTimers::ApplySync(t, sync.data(), sync.size()));
  // A refused sync must leave the limit from the good one in place.
  EXPECT_FLOAT_EQ(t.rules.timeLimit, 12);

  std::vector<std::uint8_t> chat;
  WriteChatPayload("hold the yard", true, chat);
  std::string text;
  bool team = false;
  ASSERT_TRUE(ReadChatPayload(chat.data(), chat.size(), text, team));
  EXPECT_EQ(text, "hold the yard");
  EXPECT_TRUE(team);
  // The payload is the text, a zero and a flag byte, so dropping one byte loses the flag. The flag
  // itself may be only 0 or 1.
  EXPECT_FALSE(ReadChatPayload(chat.data(), chat.size() - 1, text, team)) << "no team flag";
  chat.back() = 2;
  EXPECT_FALSE(ReadChatPayload(chat.data(), chat.size(), text, team));
  std::vector<std::uint8_t> longText(300, 'a');
  longText.push_back(0);
  longText.push_back(0);
  EXPECT_FALSE(ReadChatPayload(longText.data(), longText.size(), text, team)) << "no zero within 255 bytes";
  chat.clear();
  WriteChatPayload(std::string(400, 'b'), false, chat);
  ASSERT_TRUE(ReadChatPayload(chat.data(), chat.size(), text, team));
  // The writer cuts 400 letters to 254, which with the closing zero fills the 255 bytes the reader
  // searches.
  EXPECT_EQ(text.size(), 254u);
}

TEST(MatchForms, ATeamTextReachesTheSendersAlliesOnly) {
  QuietHooks hooks;
  MultiPlayerManager mp(&hooks);
  for (int i = 0; i < 3; ++i) mp.AddSide(true);
  // The listener's side comes first and the sender's second in the attitudes that decide who gets
  // a team text.
  mp.SetAttitude(1, 0, atAllied);
  mp.SetAttitude(2, 0, atHostile);
  EXPECT_TRUE(ChatReaches(mp, 0, 0, true));
  EXPECT_TRUE(ChatReaches(mp, 0, 1, true));
  EXPECT_FALSE(ChatReaches(mp, 0, 2, true));
  EXPECT_TRUE(ChatReaches(mp, 0, 2, false));
}

TEST(MatchForms, ClockTextsAndResults) {
  const struct {
    // Fractions are dropped, not rounded, and hours appear from 3600 on: 7325 is 2 * 3600 + 2 * 60
    // + 5.
    float seconds;
    const char* text;
  } clocks[] = {{0, "00:00"}, {59.9f, "00:59"}, {3599, "59:59"}, {3600, "1:00:00"}, {7325, "2:02:05"}};
  for (const auto& c : clocks) EXPECT_EQ(FormatTimeLeft(c.seconds), c.text) << c.seconds;
  EXPECT_EQ(FormatOwnTime(125), "2:05");
  EXPECT_EQ(CheckPlaceMarkerCount(3), 56);
  EXPECT_EQ(CheckPlaceMarkerCount(0.05f), 2);
  // 9 is the verdict when nobody is left and gives 2 here. Otherwise equal numbers give 1 and
  // different ones 0, also for -1.
  EXPECT_EQ(LocalMatchResult(9, 0), 2);
  EXPECT_EQ(LocalMatchResult(1, 1), 1);
  EXPECT_EQ(LocalMatchResult(1, 0), 0);
  EXPECT_EQ(LocalMatchResult(1, -1), 0);
}

}  // namespace
