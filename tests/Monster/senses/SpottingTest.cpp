// Spotting: the spot time formula, the per-frame countdown of observers, the
// floor under an actor, the saved spot state and received seen messages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "Monster/senses/SenseFixture.h"
#include "Monster/senses/SenseHooks.h"
#include "Monster/senses/SpotState.h"
#include "Monster/senses/Spotting.h"
#include "MultiPlayer/Manager.h"
#include "collision/LMPlane.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"

namespace {

using sensetest::SenseWorld;

SpotInputs Daylight(float distance, float light) {
  SpotInputs in;
  in.eyeSight = 0.5f;
  in.distance = distance;
  in.light = light;
  return in;
}

TEST(SpotTimeFormula, Cases) {
  ScopeFacts night{2, 10, 300, 0.65f};
  struct Case {
    const char* name;
    SpotInputs in;
    float range, exposure, time;
  };
  SpotInputs dark = Daylight(30, 0.28f);
  SpotInputs edge = Daylight(30, 1);
  edge.yawDifference = 1.41472f;  // exactly the half-angle: still considered
  SpotInputs past = edge;
  past.yawDifference = 1.4148f;
  // A short sight range so that an exposure of 2 is past it.
  SpotInputs local = Daylight(2.0f, 1);
  local.yawDifference = 1.0f;
  local.visionFactor = 0.01f;
  local.observerIsLocal = true;
  SpotInputs computer = local;
  computer.observerIsLocal = false;
  SpotInputs localFar = local;
  localFar.distance = 2.01f;
  SpotInputs launcher = Daylight(30, 1);
  launcher.aimKind = 5;
  SpotInputs nightScope = Daylight(30, 1);
  nightScope.aimKind = 4;
  nightScope.scope = &night;
  nightScope.daylight = 0.65f;  // equal to its light threshold
  SpotInputs nightByDay = nightScope;
  nightByDay.daylight = 0.7f;
  const Case cases[] = {
      {"daylight, in the inner angle", Daylight(30, 1), 45, 30, 0},
      {"dim light", dark, 45, 104.73f, 1},
      {"cone edge", edge, 45, 30, 0},
      {"past the cone edge", past, 45, kNotSpotted, kNotSpotted},
      {"local side at 2.0", local, 0.45f, 2.0f, 0},
      {"computer side at 2.0", computer, 0.45f, 2.0f, 7.5f},
      {"local side past 2.0", localFar, 0.45f, 2.01f, 7.5f},
      {"launcher kind uses the plain row", launcher, 45, 30, 0},
      {"night scope at its threshold", nightScope, 300, 35.25f, 0},
      {"night scope by day", nightByDay, 5, 34.5f, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SpotResult r = ComputeSpotTime(c.in);
    EXPECT_NEAR(r.range, c.range, 0.01f);
    EXPECT_NEAR(r.exposure, c.exposure, 0.05f);
    EXPECT_FLOAT_EQ(r.time, c.time);
  }
}

// One observer and one target on two hostile sides, in the open yard.
struct Watch : ::testing::Test {
  SenseWorld w;
  ZMonster* observer = nullptr;
  ZMonster* target = nullptr;
  void SetUp() override {
    w.Level();
    const int enemy = w.AddSide(true, atHostile);
    observer = w.Make("Raider", enemy, {0, 0, -30 + 8});
    target = w.Make("Hale", 0, {0, 0, 0});
    observer->m_Angles.y = 0;
  }
  SpottedByEntry* Entry() { return target->m_Perception.SpotState.FindObserver(observer); }
};

TEST_F(Watch, EntriesAgeOutUnlessLookedAt) {
  w.Night();  // it takes a while
  target->m_Perception.UpdateSpottedBy(observer);
  ASSERT_NE(Entry(), nullptr);
  const float first = Entry()->time;
  EXPECT_GT(first, 0);
  EXPECT_LT(first, kNotSpotted);
  // Looked at: the time counts down by the frame.
  target->m_Perception.UpdateSpottedBy(observer);
  target->m_Perception.TickSpottedBy(0.25f);
  EXPECT_NEAR(Entry()->time, first - 0.25f, 1e-4f);
  // Not looked at for 3.01 s: dropped.
  target->m_Perception.TickSpottedBy(1.5f);
  target->m_Perception.TickSpottedBy(1.5f);
  ASSERT_NE(Entry(), nullptr);
  target->m_Perception.TickSpottedBy(0.01f);
  EXPECT_EQ(Entry(), nullptr);
}

TEST_F(Watch, ALostTargetFoundNearbyIsQuicker) {
  w.Night();
  for (float moved : {1.0f, 4.0f}) {
    SCOPED_TRACE(moved);
    target->m_Perception.SpotState.ClearSpottedBy();
    target->m_Position = {0, 0, 0};
    target->m_Perception.UpdateSpottedBy(observer);
    ASSERT_NE(Entry(), nullptr);
    const float fresh = Entry()->time;
    target->m_Perception.SpotState.lastLightSample = target->m_Position;
    Entry()->time = kNotSpotted;  // lost
    target->m_Position.x += moved;
    target->m_Perception.UpdateSpottedBy(observer);
    // Nearly the same distance along the heading: nearly the same time.
    EXPECT_NEAR(Entry()->time, moved < 3 ? 0.2f * fresh : fresh, 0.6f);
  }
}

TEST_F(Watch, APoseChangeRescalesTheTimeLeft) {
  w.Night();
  target->m_Perception.UpdateSpottedBy(observer);
  ASSERT_NE(Entry(), nullptr);
  const float standing = Entry()->time;
  Entry()->time = standing / 2;  // half way there
  target->CurrentPose = 0;       // lying down is harder to see
  Entry()->looked = 1;
  target->m_Perception.TickSpottedBy(0);
  ASSERT_NE(Entry(), nullptr);
  EXPECT_TRUE(Entry()->time > standing || Entry()->time == kNotSpotted);
  EXPECT_EQ(target->m_Perception.SpotState.savedPose, 0);
}

// The sight check reads from the update itself whether the side has still
// not spotted the target: it must be what the list gives afterwards,
// whatever the list held (the observer new, lost, half way or spotted; a
// mate of its side ahead of it or behind it; an actor of another side; the
// observer looking away).
TEST_F(Watch, TheUpdateAnswersTheSidesLeastTimeAfterIt) {
  w.Night();
  const int stranger = w.AddSide(true, atNeutral);
  ZMonster* mate = w.Make("Mate", observer->SideIndex, {2, 0, -22});
  ZMonster* other = w.Make("Other", stranger, {-2, 0, -22});
  constexpr float kNone = -1;  // no entry
  struct Case {
    const char* name;
    float own, mate, other;
    bool lookAway;
    bool ownLast = false;  // the observer's entry behind the others in the list
  };
  const Case cases[] = {
      {"nobody yet", kNone, kNone, kNone, false},
      {"half way", 5, kNone, kNone, false},
      {"spotted", 0, kNone, kNone, false},
      {"lost", kNotSpotted, kNone, kNone, false},
      {"a mate spotted it", 5, 0, kNone, false},
      {"a mate spotted it, behind", 5, 0, kNone, false, true},
      {"a mate half way, none own", kNone, 3, kNone, false},
      {"another side spotted it", 5, kNone, 0, false},
      {"another side spotted it, behind", 5, kNone, 0, false, true},
      {"spotted, a mate half way behind", 0, 3, kNone, false},
      {"spotted, behind a mate half way", 0, 3, kNone, false, true},
      {"looking away", 5, 2, kNone, true},
      {"looking away, none own", kNone, kNone, 0, true},
      {"looking away, spotted", 0, 2, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpotState& s = target->m_Perception.SpotState;
    s.ClearSpottedBy();
    if (c.ownLast && c.own != kNone) s.AddObserver(observer, c.own);
    if (c.other != kNone) s.AddObserver(other, c.other);
    if (c.mate != kNone) s.AddObserver(mate, c.mate);
    if (!c.ownLast && c.own != kNone) s.AddObserver(observer, c.own);
    observer->m_Angles.y = c.lookAway ? 3.1415927f : 0;
    const bool answer = UpdateSpottedByFor(*target, observer);
    EXPECT_EQ(answer, s.MinTimeForSide(observer->SideIndex) > 0);
    if (c.own == kNone && !c.lookAway && c.mate != 0) {
      EXPECT_NE(Entry(), nullptr);
    }
  }
}

// An observer of a side neutral to the local side that has spotted a local
// actor but now fails to see it loses its spot; whether its side still has
// the target then rests on its allies' entries, wherever they stand.
TEST_F(Watch, ANeutralObserverLosingItsSpotLeavesItToItsAllies) {
  w.Night();
  const int stranger = w.AddSide(true, atNeutral);
  ZMonster* looker = w.Make("Looker", stranger, {-2, 0, -22});
  ZMonster* ally = w.Make("Ally", stranger, {2, 0, -22});
  looker->m_Angles.y = 3.1415927f;  // looking away: it cannot see the target
  for (float allyTime : {0.0f, 3.0f, kNotSpotted}) {
    for (bool allyFirst : {true, false}) {
      SCOPED_TRACE(testing::Message() << "ally " << allyTime << (allyFirst ? " first" : " behind"));
      SpotState& s = target->m_Perception.SpotState;
      s.ClearSpottedBy();
      if (!allyFirst) s.AddObserver(ally, allyTime);
      s.AddObserver(looker, 0);
      if (allyFirst) s.AddObserver(ally, allyTime);
      const bool answer = UpdateSpottedByFor(*target, looker);
      ASSERT_EQ(s.FindObserver(looker)->time, kNotSpotted);
      EXPECT_EQ(answer, allyTime > 0);
      EXPECT_EQ(answer, s.MinTimeForSide(stranger) > 0);
    }
  }
}

// The sight table keeps where the observer's entry stands in the target's
// list. Whatever changed the list since (an entry dropped by the countdown,
// a forgetting, the list cleared or loaded, an entry added or resolved
// elsewhere), the next update finds what a walk would: one entry of the
// observer, and the side's answer.
TEST_F(Watch, AKeptEntryIsTrustedOnlyWhileTheListStaysAsItWas) {
  w.Night();
  SpotState& s = target->m_Perception.SpotState;
  const auto saved = [&](float time) {
    return "SeeMeInfo\nSpec " + std::to_string(time) + " 0 1 " + std::to_string(observer->GUMID) +
           "\nLastLookedAt 0 0 0\nSavedPose 2\nSavedWalkType 0\nLightStale 1\nLightmapLight 0.5\n"
           "LastLightSample 0 0 0\n";
  };
  const auto load = [&](const std::string& text) {
    TextReader r(text.data(), text.size(), false);
    ASSERT_TRUE(s.Load(r));
  };
  struct Case {
    const char* name;
    bool keptNone;  // the first update finds no entry and makes none (looking away)
    std::function<void(SpotEntryMemo&)> change;
  };
  const Case cases[] = {
      {"the countdown drops it", false,
       [&](SpotEntryMemo&) {
         Entry()->time = kNotSpotted;
         target->m_Perception.TickSpottedBy(0);
       }},
      {"forgotten", false, [&](SpotEntryMemo&) { target->m_Perception.ForgetActor(observer); }},
      {"cleared", false, [&](SpotEntryMemo&) { s.ClearSpottedBy(); }},
      {"loaded again", false,
       [&](SpotEntryMemo&) {
         load(saved(4));
         s.ResolveObservers();
       }},
      {"added by an update without the table", true,
       [&](SpotEntryMemo&) {
         observer->m_Angles.y = 0;
         target->m_Perception.UpdateSpottedBy(observer);
       }},
      {"loaded, then resolved", true,
       [&](SpotEntryMemo& memo) {
         load(saved(4));
         UpdateSpottedByFor(*target, observer, &memo);  // still unresolved: none of its own
         s.ResolveObservers();
         observer->m_Angles.y = 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.ClearSpottedBy();
    observer->m_Angles.y = c.keptNone ? 3.1415927f : 0;
    SpotEntryMemo memo;
    UpdateSpottedByFor(*target, observer, &memo);
    ASSERT_EQ(memo.entry, Entry());
    ASSERT_EQ(memo.entry == nullptr, c.keptNone);
    c.change(memo);
    const bool answer = UpdateSpottedByFor(*target, observer, &memo);
    int own = 0;
    for (const SpottedByEntry* e = s.spottedBy; e; e = e->next) own += e->observer == observer;
    EXPECT_EQ(own, 1);
    EXPECT_EQ(memo.entry, Entry());
    EXPECT_EQ(answer, s.MinTimeForSide(observer->SideIndex) > 0);
  }
}

TEST_F(Watch, FloorSnapsOnlyWithinReach) {
  struct Case {
    float above;
    bool force, snaps;
  } cases[] = {{0.35f, false, true}, {0.45f, false, false}, {0.45f, true, true}, {-0.25f, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.above);
    target->m_Position = {-8, c.above, -8};
    EXPECT_EQ(target->m_Perception.UpdateFloor(c.force), c.snaps);
    EXPECT_NEAR(target->m_Position.y, c.snaps ? 0.0f : c.above, 1e-3f);
  }
  // Over the hole in the yard's ground nothing is found within 50 below.
  target->m_Position = {5, 0.2f, 0};
  target->m_Perception.m_HasFloorRecord = 1;
  EXPECT_FALSE(target->m_Perception.UpdateFloor(true));
  EXPECT_EQ(target->m_Perception.m_HasFloorRecord, 1);
}

// The light at a point is the brightest texel under it, over a floor of
// daylight; a plane whose texel falls off its page is not read. The pages'
// texels are scripted: every texel of every page sums to g_texelSum.
int g_texelSum = -1;  // < 0: no page
std::vector<std::pair<int, int>> g_texelsRead;
bool ScriptedTexels(int, int s, int t, int* sum) {
  if (g_texelSum < 0) return false;
  g_texelsRead.push_back({s, t});
  *sum = g_texelSum;
  return true;
}

TEST_F(Watch, LightLevelReadsTheTexelsUnderThePoint) {
  const Vec3 p{-8, 0, -8};
  const float daylight = 0.5f;
  g_texelSum = -1;
  g_texelsRead.clear();
  EXPECT_FLOAT_EQ(LightLevelAt(p, daylight, ScriptedTexels), 0.2f);  // no page: the floor of 0.2
  g_texelSum = 306;
  // 306 / 765 = 0.4 over a base of 0.19, plus 0.6 of the daylight.
  EXPECT_NEAR(LightLevelAt(p, daylight, ScriptedTexels), (0.4f - 0.19f) / (0.8f - 0.19f) + 0.3f, 1e-4f);
  ASSERT_FALSE(g_texelsRead.empty());
  const int dim = w.level->m_LightmapDim * (w.level->m_DoubleLightmaps ? 2 : 1);
  for (auto [s, t] : g_texelsRead) {
    EXPECT_TRUE(s >= 0 && s < dim) << s;
    EXPECT_TRUE(t >= 0 && t < dim) << t;
  }
  g_texelSum = 700;  // past 0.8: full light
  EXPECT_FLOAT_EQ(LightLevelAt(p, daylight, ScriptedTexels), 1.0f);

  // The planes under the point moved off their page: nothing is read.
  LightmapRayHits hits;
  ASSERT_TRUE(w.level->TraceLightmapPlanes(p + Vec3(0, 0.5f, 0), p - Vec3(0, 10, 0), hits));
  for (int i = 0; i < hits.m_Count; ++i) hits.m_Planes[i]->x += float(dim);
  g_texelsRead.clear();
  EXPECT_FLOAT_EQ(LightLevelAt(p, daylight, ScriptedTexels), 0.2f);
  EXPECT_TRUE(g_texelsRead.empty());
  for (int i = 0; i < hits.m_Count; ++i) hits.m_Planes[i]->x -= float(dim);
  // The game's own pages: none without a level's lighting, the floor again.
  EXPECT_FLOAT_EQ(LightLevelAt(p, daylight), 0.2f);
}

TEST_F(Watch, SpotStateRoundTripAndDamagedEntries) {
  w.Night();
  target->m_Perception.UpdateSpottedBy(observer);
  ASSERT_NE(Entry(), nullptr);
  const float time = Entry()->time;
  target->m_Perception.SpotState.lastLookedAt = {1, 2, 3};
  target->m_Perception.SpotState.savedPose = 1;
  std::string text;
  {
    TextWriter wr(&text);
    target->m_Perception.SpotState.Save(wr);
    ASSERT_TRUE(wr.Close());
  }
  SpotState back;
  {
    TextReader r(text.data(), text.size(), false);
    ASSERT_TRUE(back.Load(r));
  }
  back.ResolveObservers();
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(back.spottedBy->observer, observer);
  EXPECT_FLOAT_EQ(back.spottedBy->time, time);
  EXPECT_EQ(back.lastLookedAt, Vec3(1, 2, 3));
  EXPECT_EQ(back.savedPose, 1);
  EXPECT_EQ(back.lightStale, 1);

  // Observers that do not resolve and times that are no number are dropped.
  const std::string damagedText =
      "SeeMeInfo\nSpec nan 0 1 " + std::to_string(observer->GUMID) + "\nSpec 2 0 1 99999\nSpec 1.5 0.5 1 " +
      std::to_string(observer->GUMID) +
      "\nLastLookedAt 0 0 0\nSavedPose 2\nSavedWalkType 0\nLightStale 0\nLightmapLight 0.5\n"
      "LastLightSample 0 0 0\n";
  TextReader r(damagedText.data(), damagedText.size(), false);
  SpotState damaged;
  ASSERT_TRUE(damaged.Load(r));
  damaged.ResolveObservers();
  ASSERT_EQ(damaged.Count(), 1);
  EXPECT_FLOAT_EQ(damaged.spottedBy->time, 1.5f);
}

TEST(SeenMessages, OnlyWholeMessagesFromTheServer) {
  SenseWorld w;
  ZMonster* a = w.Make("Hale", 0, {0, 0, 0});
  ZMonster* s = w.Make("Spotter", 0, {1, 0, 0});
  std::uint8_t seen[5];
  std::memcpy(seen, &a->GUMID, 4);
  seen[4] = 1;
  EXPECT_FALSE(ApplySeenFlagPayload(seen, 5, false, 2));  // not from the server
  EXPECT_FALSE(ApplySeenFlagPayload(seen, 4, true, 2));
  EXPECT_FALSE(ApplySeenFlagPayload(seen, 5, true, 16));
  EXPECT_EQ(a->m_Perception.SeenBySide[2], 0);
  EXPECT_TRUE(ApplySeenFlagPayload(seen, 5, true, 2));
  EXPECT_EQ(a->m_Perception.SeenBySide[2], 1);

  std::int32_t ids[2] = {s->GUMID, a->GUMID};
  std::uint8_t spot[8];
  std::memcpy(spot, ids, 8);
  EXPECT_FALSE(ApplySpotterPayload(spot, 8, true, -1));
  ids[0] = 424242;
  std::memcpy(spot, ids, 8);
  EXPECT_FALSE(ApplySpotterPayload(spot, 8, true, 1));  // the spotter does not resolve
  EXPECT_EQ(a->m_Perception.SpotterSlots[1], nullptr);
  ids[0] = s->GUMID;
  std::memcpy(spot, ids, 8);
  EXPECT_TRUE(ApplySpotterPayload(spot, 8, true, 1));
  EXPECT_EQ(a->m_Perception.SpotterSlots[1], s);
  ids[0] = -1;
  std::memcpy(spot, ids, 8);
  EXPECT_TRUE(ApplySpotterPayload(spot, 8, true, 1));
  EXPECT_EQ(a->m_Perception.SpotterSlots[1], nullptr);
}

}  // namespace
