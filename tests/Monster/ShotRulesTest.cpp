// What a round stirs besides its hits: the calm bystander near its line, the
// AI's warning of a long burst, the luck of a round, the tutorial's fire
// events and the casing throws from the weapon's ejection point.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Monster/ActorFakes.h"
#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/Casings.h"
#include "Monster/actions/Hits.h"
#include "Monster/actions/ShotEffects.h"
#include "Monster/actions/ShotRules.h"
#include "Monster/actions/Shots.h"
#include "Monster/actors/StatsInfo.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "game/GameModes.h"
#include "items/Item.h"

namespace {

constexpr int kHands = 3;

// Action hooks that keep the arguments of the stir's two seams.
struct Stir : actortest::RecordingActions {
  std::vector<std::string> phrases;
  struct Warning {
    int kind, side;
    Vec3 point, destination;
    float seconds;
  };
  std::vector<Warning> warnings;
  void ShowLastPhrase(ZMonster*, const char* text, float) override { phrases.push_back(text); }
  void AddGlobalWarning(int kind, int side, const Vec3&, const Vec3& point, const Vec3& destination,
                        float seconds) override {
    warnings.push_back({kind, side, point, destination, seconds});
  }
};

class ShotRules : public ::testing::Test {
 protected:
  // The order matters: the rifle needs the pocket set to exist, and SetRounds needs the rifle in
  // the hands.
  ShotRules() {
    shooter = world.Make("Hale");
    shooter->Inventory = world.neighbours.CreateDollPocketSet(shooter);
    actortest::AsFakeSet(shooter->Inventory)->pockets[kHands] = actortest::NewItem("Rifle");
    shooter->BodyInfo.GetItemInHands()->SetRounds(30);
    shooter->m_Angles.y = 0;  // facing +z
    // The line runs straight along z at height 1.5, so a bystander's x is its distance to the side
    // and its z how far ahead it stands.
    round.start = {0, 1.5f, 0};
    round.end = {0, 1.5f, 100};
  }
  // Queued actions are freed by hand. The body runs before the members are destroyed, so the
  // shooter in world can still be reached.
  ~ShotRules() override { FreeActionList(&shooter->m_Queue.Actions); }
  ZMonster* Bystander(const char* name, int side, const Vec3& at) {
    ZMonster* m = world.Make(name, side);
    m->m_Position = at;
    m->SetVisible(true);
    return m;
  }

  actortest::ActorWorld world;
  Stir stir;
  ZMonster* shooter = nullptr;
  RoundRecord round;
};

// The two calls differ only in the state the first leaves behind. With m_Provoked at 0 the
// bystander gets the phrase and the mark; with the mark already at 1 it turns, SideType going from
// 2 to 1, and the quest hook is called. Both calls return the bystander, so the result alone does
// not tell a warning from a turn.
TEST_F(ShotRules, ANeutralBystanderIsWarnedFirstAndTurnsTheSecondTime) {
  const int strangers = world.AddSide(true, atNeutral);
  ZMonster* n = Bystander("Trader", strangers, {1, 0, 10});
  n->m_Identity.SideType = 2;  // calm
  EXPECT_EQ(ProvokeNearLine(*shooter, round), n);
  EXPECT_EQ(stir.phrases, std::vector<std::string>{kProvokedPhrase});
  EXPECT_EQ(n->m_Aim.m_Provoked, 1);
  EXPECT_NE(n->m_Identity.SideType, 1) << "not yet turned";
  EXPECT_EQ(world.neighbours.Count("OnAttackQuestHook"), 0);
  EXPECT_EQ(ProvokeNearLine(*shooter, round), n);
  EXPECT_EQ(n->m_Identity.SideType, 1);
  EXPECT_EQ(world.neighbours.Count("OnAttackQuestHook"), 1);
  EXPECT_EQ(stir.phrases.size(), 1u);
}

// The first row is the one that provokes; each later row changes a single condition from it, so a
// failure names the rule that broke.
TEST_F(ShotRules, OnlyACalmNeutralNearTheLineAheadIsProvoked) {
  const int strangers = world.AddSide(true, atNeutral);
  const int enemies = world.AddSide(true, atHostile);
  struct Case {
    const char* what;
    Vec3 at;
    bool reacts, bot, hit;
    int side;  // 0 strangers, 1 enemies
    bool provoked;
  } cases[] = {
      {"near the line ahead", {1, 0, 10}, true, false, false, 0, true},
      {"four metres off", {4, 0, 10}, true, false, false, 0, false},
      {"behind the shooter", {1, 0, -10}, true, false, false, 0, false},
      {"its reaction cleared", {1, 0, 10}, false, false, false, 0, false},
      {"fired by a bot side", {1, 0, 10}, true, true, false, 0, false},
      {"the one the round hit", {1, 0, 10}, true, false, true, 0, false},
      {"an enemy", {1, 0, 10}, true, false, false, 1, false},
  };
  for (const Case& c : cases) {
    ZMonster* m = Bystander("Passer", c.side ? enemies : strangers, c.at);
    m->m_Aim.m_AttackReaction = c.reacts ? 1 : 0;
    world.mp.Side(shooter->SideIndex)->m_Player.ai = c.bot;
    round.actor = c.hit ? m : nullptr;
    stir.phrases.clear();
    ProvokeNearLine(*shooter, round);
    EXPECT_EQ(m->m_Aim.m_Provoked == 1, c.provoked) << c.what;
    EXPECT_EQ(stir.phrases.size(), c.provoked ? 1u : 0u) << c.what;
    world.mp.Side(shooter->SideIndex)->m_Player.ai = false;
    m->SetVisible(false);  // out of the next case
  }
  // An enemy counts as nearer: one 5 m off hides a stranger 2 m off.
  Bystander("Raider", enemies, {5, 0, 20});
  ZMonster* s = Bystander("Trader", strangers, {2, 0, 20});
  round.actor = nullptr;
  // The Trader is nearer by plain distance, 2 against 5, yet is neither returned nor marked. The
  // check leaves open what is returned instead.
  EXPECT_NE(ProvokeNearLine(*shooter, round), s);
  EXPECT_EQ(s->m_Aim.m_Provoked, 0);
}

TEST_F(ShotRules, MoreThanEightRoundsWarnTheAIOfTheFarthestDestination) {
  shooter->m_Position = {0, 0, 0};
  const Vec3 point{0, 1, 10};
  // Replaces the shooter's queue with n shots, keeping their order by appending through the
  // address of the last next pointer. Shot 4 goes far, shot 5 to the shooter's own position, which
  // has no direction from there and must not be chosen, and the rest stay within 0.8 of the point.
  auto queue = [&](int n, const Vec3& far) {
    FreeActionList(&shooter->m_Queue.Actions);
    QueuedAction** tail = &shooter->m_Queue.Actions;
    for (int i = 0; i < n; ++i) {
      QueuedAction* r = NewQueuedAction(ActionKind::akShot);
      r->Destination = i == 4 ? far : i == 5 ? shooter->m_Position : point + Vec3(0.1f * float(i), 0, 0);
      *tail = r;
      tail = &r->next;
    }
  };
  queue(8, {20, 1, 10});
  EXPECT_FALSE(WarnOfLongBurst(*shooter, point)) << "eight rounds are no long burst";
  EXPECT_TRUE(stir.warnings.empty());
  queue(9, {20, 1, 10});
  ASSERT_TRUE(WarnOfLongBurst(*shooter, point));
  ASSERT_EQ(stir.warnings.size(), 1u);
  EXPECT_EQ(stir.warnings[0].kind, 2);
  // Seen from the shooter, {20, 1, 10} lies about 63 degrees round from the point, against less
  // than 5 for the small steps along x.
  EXPECT_EQ(stir.warnings[0].destination.x, 20.0f) << "the round farthest round the sphere";
  EXPECT_FLOAT_EQ(stir.warnings[0].seconds, 1.0f);
  // The nine shots are still queued, so the refusal comes from the side's flag and not from the
  // count.
  world.mp.Side(shooter->SideIndex)->m_Player.ai = true;
  EXPECT_FALSE(WarnOfLongBurst(*shooter, point)) << "bot sides warn nobody";
  world.mp.Side(shooter->SideIndex)->m_Player.ai = false;
}

// The same round is judged with only round.actor changed, so the results can be ranked: a friend
// hit below a miss, a miss below either enemy hit.
TEST_F(ShotRules, LuckRewardsAHitAgainstTheOddsAndAnEnemyHitByChance) {
  const int enemies = world.AddSide(true, atHostile);
  ZMonster* target = Bystander("Raider", enemies, {0, 0, 30});
  ZMonster* other = Bystander("Raider Two", enemies, {0, 0, 20});
  ZMonster* friendly = Bystander("Quist", 0, {0, 0, 20});
  round.actor = target;
  const float hit = RoundLuck(*shooter, round, target);
  EXPECT_GE(hit, 0.0f);
  round.actor = nullptr;
  const float miss = RoundLuck(*shooter, round, target);
  EXPECT_LE(miss, 0.0f);
  // The two bounds above would both accept 0, so this one makes sure that hit and miss really
  // differ.
  EXPECT_GT(hit - miss, 0.0f);
  round.actor = other;
  EXPECT_GT(RoundLuck(*shooter, round, target), miss) << "an enemy hit by chance";
  round.actor = friendly;
  EXPECT_LT(RoundLuck(*shooter, round, target), miss) << "a friend hit";
  // Comes last, because the comparisons above need a living target. The friend is still the one
  // hit, which cost luck a moment ago, so the 0 is due to the target's death.
  target->BodyInfo.SetHP(0);
  EXPECT_EQ(RoundLuck(*shooter, round, target), 0.0f) << "no luck against the dead";
}

TEST_F(ShotRules, AMisfireCostsLuck) {
  Item* rifle = shooter->BodyInfo.GetItemInHands();
  rifle->Weapon()->Resource = 0;  // worn out: it jams nearly every time
  SeedRandom(2);
  bool jammed = false;
  for (int i = 0; i < 5 && !jammed; ++i) {
    RoundRecord r;
    ComputeRound(*shooter, nullptr, {0, 1.2f, 20}, 0, r);
    jammed = r.misfire;
  }
  ASSERT_TRUE(jammed);
  EXPECT_LT(shooter->StatsInfo->luck, 0.0f);
}

TEST_F(ShotRules, TheTutorialHearsOfAFireOrder) {
  SetGameType(GameKind::Tutorial);
  shooter->m_Aim.CursorAimingType = WeaponAim::Snap;
  shooter->m_Aim.CursorBurstType = 2;
  shooter->m_Queue.FireAt(nullptr, {0, 1.2f, 20}, false, false, false);
  EXPECT_EQ(world.neighbours.Count("RaiseTutorialEvent"), 3) << "fire, burst fire, snap fire";
  FreeActionList(&shooter->m_Queue.Actions);
  SetGameType(GameKind::Campaign);
  shooter->m_Queue.FireAt(nullptr, {0, 1.2f, 20}, false, false, false);
  EXPECT_EQ(world.neighbours.Count("RaiseTutorialEvent"), 3) << "outside the tutorial";
}

// Tries headings round the circle, since a mistake in a sign or axis can pass at 0 and fail
// elsewhere. Speeds are filled in but not checked here.
TEST(CasingThrows, WithoutAnEjectionPointTheyFlyUpToTheShootersRight) {
  SeedRandom(4);
  for (float heading : {0.0f, 1.0f, kPi / 2, 2.6f, kPi, 4.2f, 3 * kPi / 2, 5.7f}) {
    Vec3 direction[2];
    float speed[2];
    CasingThrows(heading, direction, speed);
    for (const Vec3& d : direction) {
      EXPECT_GT(Dot(d, HeadingRight(heading)), 0.6f) << heading;
      EXPECT_GT(d.y, 0.2f) << heading;
    }
  }
}

TEST(CasingThrows, FromTheEjectionPointAlongItsAxisAtATenthOfItsLength) {
  SeedRandom(9);
  Vec3 direction[2];
  float speed[2];
  ExtractThrows({1, 0, 0}, 20, direction, speed);
  for (int i = 0; i < 2; ++i) {
    // A tenth of the length 20 is 2, and the bounds allow a fifth either way: 1.6 to 2.4.
    EXPECT_GE(speed[i], 1.6f);
    EXPECT_LE(speed[i], 2.4f);
    EXPECT_NEAR(std::sqrt(LengthSq(direction[i])), 1.0f, 1e-5f);
    EXPECT_GT(direction[i].x, 0.8f) << "tilted at most 0.2 on each axis";
  }
  // Eight draws: two speeds, six tilts.
  SeedRandom(9);
  for (int i = 0; i < 8; ++i) RandomFloat();
  // The ninth number of the seed. If ExtractThrows drew more or fewer than eight, the next draw
  // would differ, and so would later random results from the same seed.
  const float next = RandomFloat();
  SeedRandom(9);
  ExtractThrows({1, 0, 0}, 20, direction, speed);
  EXPECT_EQ(RandomFloat(), next);
}

// A muzzle flash stays dark only for an enemy (a side hostile to the local
// side) that nobody of the local side sees; another side's flash shows.
TEST(ShotEffects, OnlyAHiddenEnemysFlashStaysDark) {
  const struct {
    std::uint8_t attitude;
    bool flash;
  } cases[] = {{atHostile, false}, {atNeutral, true}, {atAllied, true}};
  for (const auto& c : cases) {
    // A new world for each case, so the flash count starts at nothing and the sides of earlier
    // cases are gone.
    actortest::ActorWorld world;
    const int side = world.AddSide(true, c.attitude);
    ZMonster* shooter = world.Make("Raider", side);
    Item* rifle = actortest::NewItem("Rifle");
    ASSERT_NE(rifle, nullptr);
    EXPECT_EQ(PlayShotEffects(*shooter, *rifle, Vec3(0, 1.5f, 0), false), c.flash) << int(c.attitude);
    EXPECT_EQ(world.neighbours.flashes.size(), c.flash ? 1u : 0u) << int(c.attitude);
    delete rifle;
  }
}

}  // namespace
