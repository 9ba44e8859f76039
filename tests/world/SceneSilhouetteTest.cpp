// Actors inside a two-floor house that the camera cannot see are drawn as
// silhouettes (the player's and hostile computer sides' living actors below
// the top floor, or the viewer anywhere in it); a picked actor always is.
// On a baked house whose walls stand between the camera and its rooms.
#include <gtest/gtest.h>

#include <string>

#include "models/PreviewActor.h"
#include "models/SceneModel.h"
#include "world/SceneFakes.h"
#include "world/World.h"
#include "world/WorldTestSupport.h"

namespace {

// Building 1 is the house: a hall and, 3 higher, a loft, each closed by four walls 3 high on the
// same 10 by 10 square. The loft floor stops 0.125 short of the wall lines, half their thickness
// of 0.25. Building 0 is only the open ground around it.
constexpr const char* kHouseLevel = R"(
Name "House"
Dim 64
Building 0
  Storey 0
  Floor  Name "Ground"  Min -30 -30  Max 30 30  Material "Ground"  End
End
Building 1
  Storey 0
  Floor  Name "Hall floor"  Min 0 0  Max 10 10  Height 0.15  Thick 0.15  Material "Wood"  End
  Wall   Name "Hall south"  From 0 0  To 10 0    Height 3  Thick 0.25  Material "Stone"  End
  Wall   Name "Hall east"   From 10 0  To 10 10  Height 3  Thick 0.25  Material "Stone"  End
  Wall   Name "Hall north"  From 10 10  To 0 10  Height 3  Thick 0.25  Material "Stone"  End
  Wall   Name "Hall west"   From 0 10  To 0 0    Height 3  Thick 0.25  Material "Stone"  End
  Storey 3
  Floor  Name "Loft floor"  Min 0.125 0.125  Max 9.875 9.875  Thick 0.2  Material "Wood"  End
  Wall   Name "Loft south"  From 0 0  To 10 0    Height 3  Thick 0.25  Material "Stone"  End
  Wall   Name "Loft east"   From 10 0  To 10 10  Height 3  Thick 0.25  Material "Stone"  End
  Wall   Name "Loft north"  From 10 10  To 0 10  Height 3  Thick 0.25  Material "Stone"  End
  Wall   Name "Loft west"   From 0 10  To 0 0    Height 3  Thick 0.25  Material "Stone"  End
End
)";

// Body and head height in the middle of the hall. From the camera at {5, 20, -30} the line to {5,
// 1, 5} crosses the south side (z 0) at about y 3.7, above the 3 high hall wall, so it is the
// upper storey that hides the point.
const Vec3 kInside[2] = {{5, 1, 5}, {5, 1.7f, 5}};
const Vec3 kOutside{-20, 1, -20};

// The actors carry no state of their own here: their addresses are keys into scene_.facts, and the
// tests steer the world by changing those facts and scene_.main.
class Silhouettes : public wtest::WorldTest {
 protected:
  void SetUp() override {
    wtest::WorldTest::SetUp();
    wtest::BakeInto(kHouseLevel, "HOUSE");
    world_ = World::Load("Media.pack\\HOUSE", -1);
    ASSERT_NE(world_, nullptr);
    // The tests use complex 0 with level 0 as the hall and level 1 as the top floor, so the bake
    // must give exactly one complex of two levels; the ground must not count as another.
    ASSERT_EQ(world_->m_Complexes.size(), 1u);
    ASSERT_EQ(world_->m_Complexes[0].levelCount, 2);
    wtest::LookFrom({5, 20, -30}, {5, 0, 5});
    gRender.realTimeStep = 0;
    SceneActorFacts v;
    v.alive = v.playerSide = true;
    v.points[0] = v.points[1] = kOutside;
    v.pointCount = 2;
    scene_.facts[&viewer_] = v;
    scene_.main = &viewer_;
  }
  // Runs even when an ASSERT in SetUp failed, and world_ may then be null, which delete accepts.
  // The current world is cleared first so that it never points at a deleted one.
  void TearDown() override {
    SetCurrentWorld(nullptr);
    delete world_;
    wtest::WorldTest::TearDown();
  }
  wtest::FakeScene scene_;
  World* world_ = nullptr;
  PreviewActor viewer_, actor_;
};

TEST_F(Silhouettes, OnlyActorsTheCameraCannotSeeInsideTheFloorsOrPickedOnesAreMarked) {
  struct Case {
    const char* what;
    bool highlighted, alive, player, bot;
    int complex, level;
    bool hidden, isMain;
    int mark;
  };
  // Complex and level come from the facts, not from the points: the top floor rows use the same
  // kInside points as the downstairs ones, yet the player's actor gets 1 on level 0 and 0 on level
  // 1. -1 stands for no complex.
  const Case cases[] = {
      {"picked, in the open", true, true, true, false, -1, -1, false, false, 1},
      {"player's, downstairs, hidden", false, true, true, false, 0, 0, true, false, 1},
      {"hostile computer's, downstairs, hidden", false, true, false, true, 0, 0, true, false, 1},
      {"player's, on the top floor", false, true, true, false, 0, 1, true, false, 0},
      {"viewer, on the top floor, hidden", false, true, true, false, 0, 1, true, true, 1},
      {"dead, downstairs, hidden", false, false, true, false, 0, 0, true, false, 0},
      {"neutral, downstairs, hidden", false, true, false, false, 0, 0, true, false, 0},
      {"player's, in a complex but in sight", false, true, true, false, 0, 0, false, false, 0},
      {"player's, in the open", false, true, true, false, -1, -1, false, false, 0},
  };
  SceneModel body(nullptr, "body", nullptr), weapon(nullptr, "weapon", nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SceneActorFacts f;
    f.highlighted = c.highlighted, f.alive = c.alive, f.playerSide = c.player, f.hostileBot = c.bot;
    f.complex = c.complex, f.level = c.level;
    f.points[0] = c.hidden ? kInside[0] : kOutside;
    f.points[1] = c.hidden ? kInside[1] : kOutside;
    f.pointCount = 2;
    f.secondModel = &weapon;
    scene_.facts[&actor_] = f;
    // A row may have made actor_ the main one, so both the scene and the world are told again for
    // each row.
    scene_.main = c.isMain ? &actor_ : &viewer_;
    world_->SetViewerActor(scene_.main);
    // 7 is neither expected mark, so a 0 afterwards proves that the call wrote it, on the second
    // model as well as on the body.
    body.silhouette = weapon.silhouette = 7;
    world_->UpdateActorCutAway(&actor_, &body);
    EXPECT_EQ(body.silhouette, c.mark);
    EXPECT_EQ(weapon.silhouette, c.mark);
  }
}

TEST_F(Silhouettes, TheMainSelectedActorIsAlsoLookedForAtItsHands) {
  SceneModel body(nullptr, "body", nullptr);
  SceneActorFacts f;
  f.alive = f.playerSide = true;
  f.complex = 0, f.level = 0;
  f.points[0] = kInside[0], f.points[1] = kInside[1];
  // One point in sight is enough to count as seen, but points 2 and 3 are tried only for the main
  // actor. The same facts therefore give 1 while viewer_ is main and 0 once actor_ is.
  f.points[2] = kOutside;  // a hand in a window, say
  f.points[3] = kInside[0];
  f.pointCount = 4;
  scene_.facts[&actor_] = f;
  world_->UpdateActorCutAway(&actor_, &body);  // another actor: body and head only
  EXPECT_EQ(body.silhouette, 1);
  EXPECT_FALSE(world_->IsActorSeenFromCamera(&actor_, false));
  scene_.main = &actor_;
  world_->UpdateActorCutAway(&actor_, &body);
  EXPECT_EQ(body.silhouette, 0);
  EXPECT_TRUE(world_->IsActorSeenFromCamera(&actor_, true));
}

TEST_F(Silhouettes, WithoutAnyViewerNothingIsMarked) {
  scene_.main = nullptr;
  SceneModel body(nullptr, "body", nullptr);
  SceneActorFacts f;
  // Being picked is enough for a mark in the open, so only the missing main actor can keep this
  // one at 0.
  f.highlighted = true;
  scene_.facts[&actor_] = f;
  body.silhouette = 0;
  world_->UpdateActorCutAway(&actor_, &body);
  EXPECT_EQ(body.silhouette, 0);
}

TEST_F(Silhouettes, TheFrameMarksAnActorsBodyAndDrawsItWithTheTransparentObjects) {
  SceneActorFacts f;
  f.alive = f.playerSide = true;
  f.complex = 0, f.level = 0;
  f.points[0] = kInside[0], f.points[1] = kInside[1];
  f.pointCount = 2;
  scene_.facts[&actor_] = f;
  auto* body = new SceneModel(nullptr, "body", world_);
  body->name = "body";
  wtest::PlaceModel(*body, {5, 1, 5}, {0.3f, 0.85f, 0.3f});
  // The owner is the link by which Render gets from the model to the actor's facts; nothing here
  // calls UpdateActorCutAway directly.
  body->owner = &actor_;
  body->modelFlags = 0;  // as model handles load them
  world_->AddDynamicObject(body);
  world_->Render();
  EXPECT_EQ(body->silhouette, 1);
  bool transparent = false;
  for (const World::DrawItem& i : world_->LastTransparent()) transparent |= i.mesh == body;
  EXPECT_TRUE(transparent);
  // The world must let go of the body before it is deleted, as world_ lives on until TearDown. The
  // checks above are EXPECTs, so this cleanup is reached even when they fail.
  world_->RemoveDynamicObject(body);
  body->owner = nullptr;
  delete body;
}

}  // namespace
