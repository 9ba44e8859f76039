// The actor picks of one frame (hover, mode marks, classification) cast the
// screen ray into the level once; another pixel, frame or a forgotten pick
// casts it again, and the level's answer then is the one used.
#include <gtest/gtest.h>

#include "collision/CollisionWorld.h"
#include "tactical/BlockLevel.h"
#include "tactical/controller/Controller.h"

namespace {

// A level host whose frame number the test moves on.
struct FrameHost : stancetest::LevelHost {
  using LevelHost::LevelHost;
  std::int64_t frame = 1;
  std::int64_t FrameNumber() override { return frame; }
};

using CursorPicks = stancetest::BlockLevel;

TEST_F(CursorPicks, ActorPicksOfOneFrameCastTheLevelRayOnce) {
  FrameHost host({-3, 0, -3});
  Controller c(host);
  CollisionWorld& w = *CurrentCollisionWorld();
  // Each segment query takes a new stamp.
  auto casts = [&](auto&& ask) {
    const std::uint32_t before = w.m_QueryStamp;
    ask();
    return w.m_QueryStamp - before;
  };
  EXPECT_EQ(casts([&] { c.OwnActorUnderCursor(400, 300); }), 1u);
  EXPECT_EQ(casts([&] {
              c.OwnActorUnderCursor(400, 300);
              c.NonHostileActorUnderCursor(400, 300);
              c.OtherSideActorUnderCursor(400, 300, nullptr);
            }),
            0u);
  EXPECT_EQ(casts([&] { c.OwnActorUnderCursor(401, 300); }), 1u);
  ++host.frame;
  EXPECT_EQ(casts([&] { c.OwnActorUnderCursor(401, 300); }), 1u);
  c.ForgetPick();
  EXPECT_EQ(casts([&] { c.OwnActorUnderCursor(401, 300); }), 1u);
  // Another level: cast again.
  SetCurrentCollisionWorld(nullptr);
  EXPECT_EQ(c.OwnActorUnderCursor(401, 300), nullptr);
  SetCurrentCollisionWorld(&w);
  EXPECT_EQ(casts([&] { c.OwnActorUnderCursor(401, 300); }), 1u);
  c.Shutdown();
}

}  // namespace
