/*
 * Kills actors in the yard of the demo level and checks what follows: quest events, kill counts,
 * sounds, the next selection and references by saved id. A death takes two steps, joined in the
 * fixture's Kill: PostDeath leaves a record with the recording neighbours, and Die then carries
 * that record out. The neighbours also keep the events, sounds and phrases in lists that the tests
 * read back, so a test that looks for exact contents empties the list first. The Selection tests
 * at the end need no level and look at who may be selected and what selecting changes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "Monster/ActorFakes.h"
#include "Monster/actions/Shots.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/BodyModels.h"
#include "collision/HeadlessWorld.h"
#include "collision/NavMark.h"
#include "core/TextReader.h"
#include "models/ActorModelInstance.h"
#include "support/DemoLevel.h"
#include "world/SkyManager.h"

namespace {

// Side 0 holds Quist and Rey; raiders are hostile and farmers neutral. The world is declared after
// the level and so is destroyed before it, while TearDown has already unset the global pointer to
// the level.
class DeathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The demo level: its yard is where everyone dies and falls.
    ASSERT_TRUE(level.Load(DemoMembers()));
    SetCurrentCollisionWorld(&level);
    // The lookup is given only a point, so the level has to be the current collision world by now.
    NavMark* mark = FindAreaAt({0, 0.2f, -24}, true);
    ASSERT_NE(mark, nullptr);
    yard = mark->Centre();
    raiders = world.AddSide(true, atHostile);
    farmers = world.AddSide(false, atNeutral);
    quist = Make("Quist", 0, {0, 0, 0});
    rey = Make("Rey", 0, {0, 0, 0});
  }
  void TearDown() override { SetCurrentCollisionWorld(nullptr); }
  // An actor standing in the yard, offset from its middle.
  ZMonster* Make(const char* name, int side, const Vec3& offset) {
    ZMonster* a = world.Make(name, side);
    a->m_Position = yard + offset;
    // The floor depends on where the actor stands, so this follows the placing.
    a->m_Perception.UpdateFloor(true);
    return a;
  }
  // The victim is looked up again by the id in the newest record. The record is copied, so it
  // stays good if Die posts another death and the list grows. A failed assertion here leaves only
  // this helper, not the calling test.
  void Kill(ZMonster* victim, ZMonster* killer, int kind) {
    victim->PostDeath(killer, kind);
    ASSERT_FALSE(world.neighbours.deaths.empty());
    DeathRecord r = world.neighbours.deaths.back().second;
    FindMonsterByGUMID(world.neighbours.deaths.back().first, true)->Die(&r);
  }
  bool Raised(const std::string& e) const {
    const auto& q = world.neighbours.questEvents;
    return std::find(q.begin(), q.end(), e) != q.end();
  }
  HeadlessWorld level;
  Vec3 yard;
  actortest::ActorWorld world;
  int raiders = 0, farmers = 0;
  ZMonster* quist = nullptr;
  ZMonster* rey = nullptr;
};

TEST_F(DeathTest, TheLastHostileBringsNoMoreEnemies) {
  // A global, set so that the count can be followed: two raiders bring 5 down to 3, and the farmer
  // between them costs nothing. It goes back to 0 at the end because it outlives the test.
  GraceKillsLeft = 5;
  ZMonster* r1 = world.Make("Raider 1", raiders);
  ZMonster* r2 = world.Make("Raider 2", raiders);
  ZMonster* farmer = world.Make("Farmer", farmers);
  Kill(r1, quist, 5);
  EXPECT_TRUE(Raised("Killed enemy"));
  EXPECT_FALSE(Raised("No More Enemies"));
  EXPECT_TRUE(Raised("Killed Raider 1"));
  Kill(farmer, quist, 5);
  EXPECT_FALSE(Raised("No More Enemies"));
  Kill(r2, quist, 3);
  EXPECT_TRUE(Raised("No More Enemies"));
  // Events raised during the death wait until its end.
  EXPECT_EQ(world.neighbours.questEvents.front(), "<hold>");
  EXPECT_EQ(world.neighbours.questEvents.back(), "<flush>");
  // Only the two raiders count as hostile kills, while the list of the dead below holds the farmer
  // too.
  EXPECT_EQ(quist->StatsInfo->hostileKills, 2);
  EXPECT_EQ(world.neighbours.dead.Count(), 3);
  EXPECT_EQ(world.mp.Side(raiders)->MemberCount(), 0);
  EXPECT_FLOAT_EQ(r2->BodyInfo.HP, -1);
  // Each hostile kill uses up one of the easy start's kills.
  EXPECT_EQ(GraceKillsLeft, 3);
  GraceKillsLeft = 0;
}

TEST_F(DeathTest, ADeathWithoutKillerStillRaisesItsEvents) {
  ZMonster* r = world.Make("Raider", raiders);
  r->SetDeathEvent("Bridge guard fell");
  r->Kill();
  DeathRecord rec = world.neighbours.deaths.back().second;
  // Kill without arguments posts a record whose killer is -1, so no kill is credited to anyone.
  // The actor's own death event is raised in place of the text with its name.
  EXPECT_EQ(rec.killer, -1);
  r->Die(&rec);
  EXPECT_TRUE(Raised("Bridge guard fell"));
  EXPECT_FALSE(Raised("Killed Raider"));
  EXPECT_EQ(quist->StatsInfo->TotalKills(), 0);
  ASSERT_FALSE(world.neighbours.hud.empty());
  // A second death is ignored.
  const std::size_t events = world.neighbours.questEvents.size();
  r->Die(&rec);
  EXPECT_EQ(world.neighbours.questEvents.size(), events);
}

// A death event that is given but empty says nothing: the death is told by
// the actor's name, as for one without any.
TEST_F(DeathTest, AnEmptyDeathEventFallsBackToTheName) {
  struct Case {
    std::optional<std::string> event;
    const char* raised;
  };
  const Case cases[] = {{std::nullopt, "Killed Raider"}, {std::string(), "Killed Raider"}, {"Gate fell", "Gate fell"}};
  for (const Case& c : cases) {
    ZMonster* r = world.Make("Raider", raiders);
    r->SetDeathEvent(c.event);
    // The first two cases expect the same text. Without emptying the list, the second would pass
    // on the event the first one raised.
    world.neighbours.questEvents.clear();
    r->Kill();
    DeathRecord rec = world.neighbours.deaths.back().second;
    r->Die(&rec);
    EXPECT_TRUE(Raised(c.raised)) << c.raised;
    EXPECT_FALSE(Raised("")) << "an empty event was raised";
  }
}

TEST_F(DeathTest, SoundsByPoseAndSide) {
  ZMonster* standing = Make("A", raiders, {2, 0, 0});
  ZMonster* lying = Make("B", raiders, {-2, 0, 0});
  // Pose 0 is lying: such a victim still cries but has no way to fall, so the second sound is
  // missing.
  lying->CurrentPose = 0;
  world.neighbours.sounds.clear();
  Kill(standing, quist, 1);
  EXPECT_EQ(world.neighbours.sounds, (std::vector<std::string>{"cry_m.wav", "fall.wav"}));
  world.neighbours.sounds.clear();
  Kill(lying, quist, 1);
  EXPECT_EQ(world.neighbours.sounds, (std::vector<std::string>{"cry_m.wav"}));
  // One of ours does not cry; the nearest team-mate that saw it speaks.
  world.neighbours.sounds.clear();
  ZMonster* lorne = Make("Lorne", 0, {1, 0, 0});
  quist->m_Position = yard + Vec3(9, 0, 0);
  // Both must see Rey, so that distance alone decides who speaks: Lorne stands 1 from him and
  // Quist 9.
  ASSERT_TRUE(lorne->m_Perception.CanSee(rey, false));
  ASSERT_TRUE(quist->m_Perception.CanSee(rey, false));
  Kill(rey, nullptr, 0);
  EXPECT_EQ(world.neighbours.sounds, (std::vector<std::string>{"fall.wav"}));
  EXPECT_EQ(world.neighbours.phrases.back().first, lorne);
  EXPECT_EQ(world.neighbours.phrases.back().second, "Sees brutal death of a team member ");
}

// Only Rey and Quist are on side 0. The selection therefore goes to Quist first, and to nobody
// once he dies as well.
TEST_F(DeathTest, TheSelectionPassesOnFromADyingMainSelected) {
  SelectOnly(rey);
  ASSERT_EQ(MainSelected(), rey);
  EXPECT_TRUE(rey->Selected);
  Kill(rey, nullptr, 0);
  EXPECT_EQ(MainSelected(), quist);
  EXPECT_TRUE(quist->Selected);
  EXPECT_FALSE(rey->Selected);
  Kill(quist, nullptr, 0);
  EXPECT_EQ(MainSelected(), nullptr);
}

TEST_F(DeathTest, ReferencesBySavedGumid) {
  ZMonster* r = world.Make("Raider", raiders);
  Kill(r, quist, 1);
  // Four ids in reading order: -1 for nobody, a dead raider who is still found, Quist for the
  // deferred read, and an id no actor has, which gives null.
  const std::string text = "-1 " + std::to_string(r->GUMID) + " " + std::to_string(quist->GUMID) + " 99999";
  TextReader reader(text.data(), text.size(), false);
  EXPECT_EQ(ReadMonsterRefNow(reader), nullptr);
  EXPECT_EQ(ReadMonsterRefNow(reader), r);
  // The slot starts out filled, so the null afterwards shows that a deferred read clears it and
  // leaves the id in the list of references to be resolved.
  ZMonster* slot = rey;
  ReadMonsterRef(reader, &slot);
  EXPECT_EQ(slot, nullptr);
  ASSERT_EQ(world.services.refs.size(), 1u);
  EXPECT_EQ(world.services.refs[0].id, quist->GUMID);
  EXPECT_EQ(ReadMonsterRefNow(reader), nullptr);
}

TEST_F(DeathTest, OverdueRecords) {
  world.neighbours.gameTime = 100;
  rey->m_Identity.OverdueStamp = -1;
  EXPECT_FALSE(IsActorOverdue(rey));
  rey->m_Identity.OverdueStamp = 50;
  EXPECT_FALSE(IsActorOverdue(rey));
  // The limit is two days in seconds: 50 + 172800 + 1 lies one second past it. A stamp of -1 was
  // not overdue at time 100.
  world.neighbours.gameTime = 50 + 2 * 24 * 3600 + 1;
  EXPECT_TRUE(IsActorOverdue(rey));
}

TEST_F(DeathTest, StandingActorsBlockAPlaceWalkersDoNot) {
  rey->m_Position = yard;
  // Near enough to block the spot. Rey stands on it himself, yet the later checks pass, so an
  // actor does not block his own place.
  quist->m_Position = yard + Vec3(0.3f, 0.2f, 0);
  for (ZMonster* a : {rey, quist}) a->SetVisible(true);
  EXPECT_FALSE(rey->CanStandAt(yard));
  EXPECT_TRUE(rey->CanStandAt(yard + Vec3(2, 0, 0)));
  EXPECT_TRUE(rey->CanStandAt(yard + Vec3(0.3f, 1.5f, 0)));      // another storey
  quist->m_Queue.Actions = NewQueuedAction(ActionKind::akStep);  // walking on
  EXPECT_TRUE(rey->CanStandAt(yard));
  FreeActionList(&quist->m_Queue.Actions);
  quist->BodyInfo.PH = 0;  // down: not in the way
  EXPECT_TRUE(rey->CanStandAt(yard));
  // Back in the way, so that only MoveFreely can explain the next result.
  quist->BodyInfo.PH = 50;
  rey->m_Path.MoveFreely = 1;
  EXPECT_TRUE(rey->CanStandAt(yard));
}

TEST(Selection, OnlyLivingActorsOfTheLocalSide) {
  actortest::ActorWorld world;
  const int other = world.AddSide(false, atNeutral);
  ZMonster* hale = world.Make("Hale");
  ZMonster* venn = world.Make("Venn");
  ZMonster* stranger = world.Make("Stranger", other);
  SelectOnly(stranger);
  EXPECT_EQ(MainSelected(), nullptr);
  stranger->Select(false);  // others only take the mark
  EXPECT_TRUE(stranger->Selected);
  venn->BodyInfo.HP = 0;
  SelectOnly(venn);
  EXPECT_EQ(MainSelected(), nullptr);
  SelectOnly(hale);
  EXPECT_EQ(MainSelected(), hale);
  // With an item on the cursor the main selected stays, except on the trade screen.
  struct CursorHooks : actortest::RecordingNeighbours {
    int ControllerMode() override { return 10; }
  } cursor;
  // Alive again, so only the item on the cursor can keep him from becoming the main selected.
  venn->BodyInfo.HP = 50;
  SetMainSelected(venn);
  EXPECT_EQ(MainSelected(), hale);
  cursor.hudState = ScreenId::Trade;
  SetMainSelected(venn);
  EXPECT_EQ(MainSelected(), venn);
  // The cursor hooks are destroyed before the world is, so the world's own must be in place again
  // by then.
  SetActorHooks(&world.neighbours);
}

TEST(Selection, NightHighlightAndTheCursorAim) {
  actortest::ActorWorld world;
  ZMonster* hale = world.Make("Hale");
  // A reference into the model's skin, so each check below reads the current value.
  const float& colour = SkinOf(hale->m_Model)->colourBoost;
  {
    // A sky without a clock: the sun stands below the horizon.
    SkyManager night;
    gSkyManager = &night;
    ASSERT_TRUE(night.IsNight());
    hale->Select(false);
    // Selecting twice does not add up: the boost stays at 0.3, and two deselections later bring it
    // to 0, not below.
    hale->Select(false);
    EXPECT_FLOAT_EQ(colour, 0.3f);
    gSkyManager = nullptr;
  }
  hale->Deselect();  // at day: the highlight still goes
  hale->Deselect();
  EXPECT_FLOAT_EQ(colour, 0);
  hale->Select(false);  // no sky: day, no highlight
  EXPECT_FLOAT_EQ(colour, 0);
  hale->Deselect();
  // A weapon that cannot take the cursor's aim kind (a rifle without a
  // scope) falls back to rough aim.
  actortest::AsFakeSet(hale->Inventory)->pockets[3] = actortest::NewItem("Rifle");
  hale->m_Aim.CursorAimingType = WeaponAim::Optic;
  hale->m_Aim.CursorBurstType = 2;
  hale->Select(false);
  EXPECT_EQ(hale->m_Aim.CursorAimingType, WeaponAim::Rough);
  EXPECT_EQ(hale->m_Aim.CursorBurstType, 0);
}

}  // namespace
