// Message 29: a shot round-trips whole, and every damaged or hostile form is
// refused whole.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "app/ShotMessages.h"
#include "collision/CollisionWorld.h"
#include "items/ItemFixtures.h"
#include "support/SoldiersOnSides.h"

namespace {

// The item set and the actors' tables, before the soldiers are made.
struct ShotMessagesStatics {
  ShotMessagesStatics() {
    itemtest::LoadGameItems();
    InitActorStatics();
  }
};

class ShotMessages : public ::testing::Test {
 protected:
  // Builds a fresh message that the reader accepts, so a test can change one field and know that
  // this change decides the verdict. A missing "Ball" gives ammoDef 0, which the reader refuses.
  ShotMessage Good() const {
    ShotMessage m;
    m.shooter = actors[0]->GUMID;
    m.target = actors[1]->GUMID;
    m.report = 1;
    m.shotNo = 7;
    const ItemDef* ball = ItemDefs().Find("Ball");
    m.shot.ammoDef = std::uint16_t(ball ? ball->Index : 0);
    m.shot.speedFactor = 0.9f;
    m.shot.damageKind = 3;
    ShotPayload::Bullet b;
    b.actorGumid = actors[1]->GUMID;
    b.bodyPart = 1;
    b.start = {0, 1.5f, 0.5f};
    b.end = {0, 1.6f, 10};
    // The straight line from start to end is about 9.5005 long (9.5 along z, 0.1 along y), so the
    // reader has to accept a distance that is slightly off.
    b.distance = 9.5f;
    m.shot.bullets.push_back(b);
    return m;
  }
  // Returns the reader's verdict on the written bytes. `out` is filled even after a refusal, so
  // look at its fields only when the result is true.
  static bool Reads(const ShotMessage& m, ShotMessage* out = nullptr) {
    std::vector<std::uint8_t> bytes;
    WriteShotMessage(m, bytes);
    ShotMessage back;
    const bool ok = ReadShotMessage(bytes.data(), bytes.size(), back);
    if (out) *out = back;
    return ok;
  }

  // Members are constructed in the order they are declared, so this one must stay above soldiers.
  // For the same reason actors, a reference into soldiers, comes last.
  ShotMessagesStatics statics;
  // One side: the target stays off the side table.
  sqtest::SoldiersOnSides soldiers{{0, 0, 10}, 1};
  ZMonster* const (&actors)[2] = soldiers.actors;
};

TEST_F(ShotMessages, AShotRoundTripsWhole) {
  ShotMessage back;
  ASSERT_NE(Good().shot.ammoDef, 0) << "the fixture's ball rounds";
  ASSERT_TRUE(Reads(Good(), &back));
  EXPECT_EQ(back.shooter, actors[0]->GUMID);
  EXPECT_EQ(back.target, actors[1]->GUMID);
  EXPECT_EQ(back.report, 1);
  EXPECT_EQ(back.shotNo, 7);
  ASSERT_EQ(back.shot.bullets.size(), 1u);
  EXPECT_EQ(back.shot.bullets[0].bodyPart, 1);
  EXPECT_FLOAT_EQ(back.shot.bullets[0].end.z, 10);
}

// A shot from the level's edge whose miss flies on past it is read whole:
// refused, it took the hits of its other pellets with it.
TEST_F(ShotMessages, AMissPastTheLevelsEdgeIsKept) {
  CollisionWorld world;
  world.m_Extent = 64;
  CollisionWorld* const before = CurrentCollisionWorld();
  // The world is a local, so the earlier pointer has to be put back before the test returns. The
  // loop uses EXPECT, which carries on after a failure; an ASSERT would return with the global
  // still pointing at a dead object.
  SetCurrentCollisionWorld(&world);
  struct Case {
    const char* what;
    Vec3 start, end;
    bool kept;
  } cases[] = {
      {"a miss 150 past the edge", {60, 1.5f, 0}, {210, 1.5f, 0}, true},
      {"a miss out of a corner", {-60, 1, -60}, {-170, 1, -170}, true},
      {"a start beyond the margin", {200, 1.5f, 0}, {210, 1.5f, 0}, false},
      {"an end farther than any distance", {60, 1.5f, 0}, {1e6f, 1.5f, 0}, false},
  };
  // Start and end have different limits: with m_Extent at 64, an end at x = 210 passes, while a
  // start at x = 200 is refused although its end is that same 210.
  for (const Case& c : cases) {
    ShotMessage m = Good();
    m.shot.bullets[0].start = c.start;
    m.shot.bullets[0].end = c.end;
    m.shot.bullets[0].distance = Vec3Distance(c.start, c.end);
    EXPECT_EQ(Reads(m), c.kept) << c.what;
  }
  SetCurrentCollisionWorld(before);
}

TEST_F(ShotMessages, HostileShotsAreRefusedWhole) {
  struct Case {
    const char* why;
    void (*spoil)(ShotMessage&);
  } cases[] = {
      {"unknown shooter", [](ShotMessage& m) { m.shooter = 4242; }},
      {"unknown target", [](ShotMessage& m) { m.target = 4242; }},
      {"a flag of 2", [](ShotMessage& m) { m.grenade = 2; }},
      {"no ammunition", [](ShotMessage& m) { m.shot.ammoDef = 0; }},
      {"more bullets than pellets", [](ShotMessage& m) { m.shot.bullets.push_back(m.shot.bullets[0]); }},
      {"no bullet", [](ShotMessage& m) { m.shot.bullets.clear(); }},
      {"speed factor 0", [](ShotMessage& m) { m.shot.speedFactor = 0; }},
      {"speed factor 11", [](ShotMessage& m) { m.shot.speedFactor = 11; }},
      {"damage kind 13", [](ShotMessage& m) { m.shot.damageKind = 13; }},
      {"damage kind -1", [](ShotMessage& m) { m.shot.damageKind = -1; }},
      {"a point far outside", [](ShotMessage& m) { m.shot.bullets[0].end.x = 1e9f; }},
      {"a point not a number", [](ShotMessage& m) { m.shot.bullets[0].start.y = std::nanf(""); }},
      {"an unknown actor hit", [](ShotMessage& m) { m.shot.bullets[0].actorGumid = 4242; }},
      {"a negative distance", [](ShotMessage& m) { m.shot.bullets[0].distance = -1; }},
  };
  for (const Case& c : cases) {
    ShotMessage m = Good();
    c.spoil(m);
    EXPECT_FALSE(Reads(m)) << c.why;
  }
  std::vector<std::uint8_t> bytes;
  WriteShotMessage(Good(), bytes);
  // An empty buffer, a few leading bytes, and all but the last byte. What remains comes from a
  // good message, so the length alone causes the refusal.
  for (std::size_t cut : {std::size_t(0), std::size_t(5), bytes.size() - 1}) {
    ShotMessage out;
    EXPECT_FALSE(ReadShotMessage(bytes.data(), cut, out)) << "cut at " << cut;
  }
  // The whole message is still in front, so this refusal shows that the size must match exactly.
  bytes.push_back(0);
  ShotMessage out;
  EXPECT_FALSE(ReadShotMessage(bytes.data(), bytes.size(), out)) << "a byte too many";
}

}  // namespace
