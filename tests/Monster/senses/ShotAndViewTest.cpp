// Where shots at an actor go, and the camera views kept for an actor.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "Monster/actors/BodyModels.h"
#include "Monster/actors/LastLookAtMe.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/LookAtViews.h"
#include "Monster/senses/SenseFixture.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "models/SceneModel.h"

namespace {

using sensetest::SenseWorld;

// Takes the actor's model away for a while: no body to hit, no skeleton.
struct WithoutModel {
  // The model comes back when this goes out of scope. Declare it after the SenseWorld, so that it
  // is destroyed first and the actor still exists when its model is restored.
  explicit WithoutModel(ZMonster* a) : actor(a), model(a->m_Model) { a->m_Model = nullptr; }
  ~WithoutModel() { actor->m_Model = model; }
  ZMonster* actor;
  ModelRef* model;
};

TEST(ShotPoints, EveryTryMissingAimsAtTheHead) {
  SenseWorld w;
  ZMonster* target = w.Make("Raider", 0, {0, 0, 0});
  WithoutModel bodiless(target);
  Vec3 aim{0, 1, 0};
  target->m_Aim.TraceShot(aim, {10, 1.5f, 0}, true, false);
  Vec3 head;
  // Asked while the model is still away, so both sides of the comparison are the head point of an
  // actor without a skeleton.
  target->GetHeadPosition(head);
  EXPECT_EQ(aim, head);
}

// The head point is kept by the body between questions: every way the game
// moves or poses a body shows at the next one, to the bit.
TEST(ShotPoints, TheHeadPointFollowsEveryMoveAndPose) {
  SenseWorld w;
  ZMonster* a = w.Make("Raider", 0, {3, 0, 2});
  SceneModel* body = a->BodyModel();
  ASSERT_NE(body, nullptr);
  const int bone = body->Point(kPointHead);
  // The index goes straight into boneMatrices below, so a negative one must stop the test here.
  ASSERT_GE(bone, 0);
  // The steps run in order on one actor and build on each other, each being compared with the head
  // left by the step before. The last one moves only the model's world matrix and leaves
  // m_Position alone, so a head worked out from the actor's position would be caught out.
  const struct {
    const char* what;
    std::function<void()> change;
  } steps[] = {
      {"moved",
       [&] {
         SenseWorld::Place(a, {5, 0, -1});
       }},
      {"lying", [&] { a->CurrentPose = 0, a->StandIdle(); }},
      {"sitting", [&] { a->CurrentPose = 1, a->StandIdle(); }},
      {"bone written", [&] { body->boneMatrices[std::size_t(bone)].m[3][1] += 0.25f, body->UpdateBoneMatrices(); }},
      {"placed alone",
       [&] {
         Matrix4 m = body->WorldMatrix();
         m.m[3][0] += 1;
         body->SetWorldMatrix(&m);
       }},
  };
  Vec3 before;
  a->GetHeadPosition(before);
  for (const auto& s : steps) {
    s.change();
    Vec3 head, fresh;
    // The kept answer is taken before the direct lookup by name, so the lookup cannot be what
    // brings it up to date.
    a->GetHeadPosition(head);
    ASSERT_TRUE(ModelPointPosition(a->m_Model, "HEAD", &fresh));
    // Proves that the step really moved the head; without this a stale point could equal the fresh
    // one by not having changed at all.
    EXPECT_NE(head, before) << s.what;
    EXPECT_EQ(head, fresh) << s.what;
    EXPECT_EQ(a->GetHeadHeight(), fresh.y) << s.what;
    before = head;
  }
}

TEST(ShotPoints, TriesLieAcrossTheShotAndReachTheBody) {
  SenseWorld w;
  ZMonster* target = w.Make("Raider", 0, {3, 0, 2});
  struct Case {
    // Shots along x, along z and across both; the last row repeats the first with the flag set.
    Vec3 shooter;
    bool tryGiven;
  } cases[] = {{{13, 1.5f, 2}, false}, {{3, 1.5f, 12}, false}, {{10, 1.5f, 9}, false}, {{13, 1.5f, 2}, true}};
  for (const Case& c : cases) {
    Vec3 aim{3, 5, 2};  // above the head: never reached itself
    target->m_Aim.TraceShot(aim, c.shooter, c.tryGiven, false);
    // m_Bounds is relative to the actor, so its middle needs the position added.
    const Vec3 centre = target->m_Position + (target->m_Bounds.min + target->m_Bounds.max) * 0.5f;
    // TraceShot overwrites aim, so the shot's direction is taken from the point that was first
    // asked for.
    const Vec3 d = Vec3{3, 5, 2} - c.shooter;
    const Vec3 off = aim - centre;
    // A zero dot product on the ground plane means the point lies square across the shot, level
    // with the box centre. For the shooter at x 13, d is (-10, 3.5, 0), so off.x must stay within
    // 0.0001 while off.z is free.
    EXPECT_NEAR(off.x * d.x + off.z * d.z, 0, 1e-3f) << c.shooter.x << " " << c.shooter.z;
    // The point found is one the shot reaches on the posed body.
    float t = 0;
    // The doubled vector runs as far beyond the found point as the shooter stands before it, so
    // skin lying behind that point counts as reached too.
    EXPECT_TRUE(target->BodyModel()->IntersectExact(c.shooter, (aim - c.shooter) * 2.0f, t))
        << c.shooter.x << " " << c.shooter.z;
  }
}

TEST(ShotPoints, AFullAccuracyMissJustClearsTheBox) {
  SenseWorld w;
  ZMonster* target = w.Make("Raider", 0, {0, 0, 0});
  WithoutModel bodiless(target);  // no posed body to try misses against
  const Vec3 p0{0, 1, 0}, shooter{0, 1, -10};
  Vec3 aim = p0;
  target->m_Aim.ComputeShotDirection(aim, shooter, 1.0f);
  const BoundBox& box = ActorPoseBoxes[2];
  // From the middle of a box its side is half a width away, so a shift of 0.6 widths passes it by
  // a tenth of the width. For a box 1 wide and 2 high the aim {0, 1, 0} would become {-0.6, 0, 0}.
  const float width = box.max.x - box.min.x, height = box.max.y - box.min.y;
  // Across a shot along +z the sideways direction is +x.
  const Vec3 expected = p0 - Vec3(0.6f * width, 0, 0) - Vec3(0, height / 2, 0);
  EXPECT_NEAR(aim.x, expected.x, 1e-4f);
  EXPECT_NEAR(aim.y, expected.y, 1e-4f);
  EXPECT_NEAR(aim.z, expected.z, 1e-4f);
}

TEST(ShotPoints, AMissOfTheBodyPassesItsSkin) {
  SenseWorld w;
  ZMonster* target = w.Make("Raider", 0, {0, 0, 0});
  const Vec3 shooter{0, 1, -10};
  Vec3 aim{0, 1, 0};
  // Unlike the test before, the model stays on, so the miss is judged against the posed body and
  // not by a fixed offset.
  target->m_Aim.ComputeShotDirection(aim, shooter, 0.5f);
  float t = 0;
  EXPECT_FALSE(target->BodyModel()->IntersectExact(shooter, (aim - shooter) * 2.0f, t));
}

TEST(ShotPoints, BoundsFollowTheSkeletonAndStayRelative) {
  SenseWorld w;
  ZMonster* a = w.Make("Raider", 0, {10, 2, 10});
  a->UpdateBounds();
  // The posed skeleton's box, raised 0.2 off its lowest bone (the feet stand
  // a little above the floor), kept relative to the actor and given to the
  // model in world coordinates.
  EXPECT_GE(a->m_Bounds.min.y, 0.2f - 1e-4f);
  EXPECT_LT(a->m_Bounds.min.y, 0.3f);
  EXPECT_GT(a->m_Bounds.max.y, 1.2f);
  // The actor stands at x 10, so a box that straddles zero can only be a relative one.
  EXPECT_LT(a->m_Bounds.min.x, 0);
  EXPECT_GT(a->m_Bounds.max.x, 0);
  const SceneModel* body = a->BodyModel();
  EXPECT_NEAR(Vec3Distance(body->m_BoxMin, a->m_Position + a->m_Bounds.min), 0, 1e-4f);
  EXPECT_NEAR(Vec3Distance(body->m_BoxMax, a->m_Position + a->m_Bounds.max), 0, 1e-4f);
  // A skeleton lying below its own floor: the box keeps a height of 0.1.
  a->m_Position.y += 5;
  // Only m_Position was raised; the posed bones stay where they were, now 5 units too low. Their
  // top would fall under the box's bottom at 0.2, so the box is expected to run from 0.2 to 0.3.
  a->UpdateBounds();
  EXPECT_NEAR(a->m_Bounds.max.y - a->m_Bounds.min.y, 0.1f, 1e-4f);
  EXPECT_NEAR(a->m_Bounds.min.y, 0.2f, 1e-4f);
}

TEST(CameraViews, FramingPutsTheFirstPointOnItsPixel) {
  CameraRecord camera;
  camera.position = {0, 30, 0};
  // The last four values are the places wanted for a and b as fractions of the viewport: 0.5
  // across a view 800 wide is pixel 400.
  struct Case {
    Vec3 a, b;
    float ax, ay, bx, by;
  } cases[] = {
      // Five solver steps settle within a pixel once B lies a shot away (40 m here).
      {{0, 0, 0}, {30, 0, 30}, 0.7959f, 0.59375f, 0.168f, 0.203f},
      {{5, 1, -3}, {-20, 0, 4}, 0.23535f, 0.664f, 0.859375f, 0.21615f},
      {{0, 0, 0}, {0, 0, 25}, 0.5f, 0.65885f, 0.5f, 0.207f},
  };
  for (const Case& c : cases) {
    Vec3 pos, angles;
    SolveFramingCamera(camera, c.a, c.b, 12, c.ax, c.ay, c.bx, c.by, pos, angles);
    EXPECT_EQ(camera.position, Vec3(0, 30, 0));  // left as it was
    // The answer is tried on a copy, whose view matrix must be rebuilt after its position and
    // angles are written and before anything is projected.
    CameraRecord solved = camera;
    solved.position = pos;
    solved.angles = angles;
    solved.UpdateViewMatrix();
    float x = 0, y = 0;
    ASSERT_TRUE(solved.Project(c.a, x, y));
    // Only the first point is held to its pixel; the place of b feeds the solver but is not
    // checked.
    EXPECT_NEAR(x, c.ax * camera.viewportWidth, 1.0f);
    EXPECT_NEAR(y, c.ay * camera.viewportHeight, 1.0f);
  }
}

// Camera angles that look from one point straight at another.
Vec3 LookingAt(const Vec3& from, const Vec3& to) {
  // Looking down gives a negative pitch: from {0, 10, 0} to {0, 0, -20} it is -atan(10 / 20),
  // about -0.46. The yaw is taken to a point lifted to the viewer's height. The two points must
  // not coincide, or the division is 0 / 0.
  const float dx = to.x - from.x, dz = to.z - from.z;
  return {-std::atan2((from.y - to.y) / std::sqrt(dx * dx + dz * dz), 1.0f), Vec3YawTo(from, {to.x, from.y, to.z}), 0};
}
// Turns the yaw by half a circle and keeps the pitch; the sum is not wrapped.
Vec3 LookingAway(const Vec3& from, const Vec3& to) { return LookingAt(from, to) + Vec3(0, kPi, 0); }

TEST(CameraViews, RecordOrderView) {
  SenseWorld w;
  CameraRecord camera;
  camera.angles = {-0.5f, 1, 0};
  w.senses.camera = &camera;
  ZMonster* a = w.Make("Hale", 0, {0, 0, 0});
  // Near and far are meant from the camera. In the first row the target is about 11 away and the
  // actor 27; in the fourth the actor is 11 away and the target 20; in the last two they are 41
  // and 46. The field before is the status already kept when the order comes.
  struct Case {
    const char* name;
    Vec3 camera, target;
    int type;
    bool seen;
    int before, status;
  } cases[] = {
      {"target near the camera, actor seen", {0, 10, -25}, {0, 0, -20}, 1, true, 0, LastLookAtMe::kOrder},
      {"order of type 2", {0, 10, -25}, {0, 0, -20}, 2, true, 0, LastLookAtMe::kOrderType2},
      {"type 3 is always relative", {0, 10, -25}, {0, 0, -20}, 3, true, 0, LastLookAtMe::kRelative},
      {"actor nearer than the target", {0, 10, -5}, {0, 0, 12}, 1, true, 0, LastLookAtMe::kRelative},
      {"near target, actor unseen", {0, 10, -25}, {0, 0, -20}, 1, false, 1, LastLookAtMe::kNone},
      {"far target, far actor keeps an order view", {0, 10, -40}, {0, 0, 5}, 1, true, 1, LastLookAtMe::kOrder},
      {"far target, far actor keeps a relative view", {0, 10, -40}, {0, 0, 5}, 1, true, 3, LastLookAtMe::kRelative},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    camera.position = c.camera;
    // The camera looks at the actor, or away from it.
    a->m_Perception.GetAnglesFrom(c.camera, camera.angles);
    if (!c.seen) camera.angles.y += kPi;
    // A view is planted even where before is 0, so the status alone decides whether there is one
    // to keep. In the far rows it lies about 11 from the target.
    a->m_Perception.LastLookAtMe.Status = c.before;
    a->m_Perception.LastLookAtMe.Pos = {0, 10, 0};  // a kept view near every target, looking at it
    a->m_Perception.LastLookAtMe.Angle = LookingAt(a->m_Perception.LastLookAtMe.Pos, c.target);
    a->m_Perception.RecordOrderView(c.target, c.type);
    EXPECT_EQ(a->m_Perception.LastLookAtMe.Status, c.status);
    // Only a newly recorded view takes its place from the camera; a kept one still holds the
    // planted Pos. Relative views store the offset from the actor, order views the world position.
    if (c.before == 0 && c.status == LastLookAtMe::kRelative) {
      EXPECT_EQ(a->m_Perception.LastLookAtMe.Pos, c.camera - a->m_Position);
    }
    if (c.before == 0 && c.status == LastLookAtMe::kOrder) {
      EXPECT_EQ(a->m_Perception.LastLookAtMe.Pos, c.camera);
    }
  }
  // A kept order view that no longer sees the target is dropped.
  camera.position = {0, 10, -40};
  // Camera and target are those of the far rows above, where an order view was kept. Only the kept
  // view's yaw differs, so the loss comes from its no longer facing the target.
  a->m_Perception.GetAnglesFrom(camera.position, camera.angles);
  a->m_Perception.LastLookAtMe.Status = LastLookAtMe::kOrder;
  a->m_Perception.LastLookAtMe.Angle = LookingAway(a->m_Perception.LastLookAtMe.Pos, {0, 0, 5});
  a->m_Perception.RecordOrderView({0, 0, 5}, 1);
  EXPECT_EQ(a->m_Perception.LastLookAtMe.Status, LastLookAtMe::kNone);
}

TEST(CameraViews, AnglesFromAboveAndBeside) {
  SenseWorld w;
  ZMonster* a = w.Make("Hale", 0, {0, 0, 0});
  Vec3 angles;
  // Straight above or below there is no horizontal distance, and the pitch must still come out as
  // a quarter turn, negative when looking down.
  a->m_Perception.GetAnglesFrom({0, 20, 0}, angles);
  EXPECT_FLOAT_EQ(angles.x, -kPi / 2);
  a->m_Perception.GetAnglesFrom({0, -20, 0}, angles);
  EXPECT_FLOAT_EQ(angles.x, kPi / 2);
  // The angles aim at half the height of the pose box, so a camera 10 aside and 10 above that
  // point looks down at 45 degrees.
  const float centre = ActorPoseBoxes[2].max.y * 0.5f;
  a->m_Perception.GetAnglesFrom({10, centre + 10, 0}, angles);
  EXPECT_NEAR(angles.x, -kPi / 4, 1e-5f);
}

TEST(CameraViews, LastLookAtMeRoundTripAndDamage) {
  LastLookAtMe v;
  v.Pos = {1, 2, 3};
  v.Angle = {-0.5f, 1.5f, 0};
  v.Status = LastLookAtMe::kOrderType2;
  v.AutomaticOffsetValid = true;
  v.AutomaticPos = {4, 5, 6};
  // Values such as 0.1 have no exact binary form, and the comparison below is exact, so the text
  // must carry enough digits to give back the same float.
  v.AutomaticAngle = {0.1f, 0.2f, 0.3f};
  std::string text;
  {
    TextWriter wr(&text);
    v.Save(wr);
    ASSERT_TRUE(wr.Close());
  }
  LastLookAtMe back;
  {
    TextReader r(text.data(), text.size(), false);
    ASSERT_TRUE(back.Load(r));
  }
  EXPECT_EQ(back.Pos, v.Pos);
  EXPECT_EQ(back.Angle, v.Angle);
  EXPECT_EQ(back.Status, v.Status);
  EXPECT_TRUE(back.AutomaticOffsetValid);
  EXPECT_EQ(back.AutomaticPos, v.AutomaticPos);
  EXPECT_EQ(back.AutomaticAngle, v.AutomaticAngle);

  // A status out of range, or a position that is not finite, leaves no view at all. An infinite
  // automatic position costs only the automatic part: the last row keeps status 3.
  struct Case {
    const char* text;
    int status;
    bool automatic;
  } cases[] = {
      {"LastLookAtMe Pos 1 2 3 Angle 0 0 0 Status 7 AutomaticOffsetValid 0", 0, false},
      {"LastLookAtMe Pos 1 2 3 Angle 0 0 0 Status -1 AutomaticOffsetValid 0", 0, false},
      {"LastLookAtMe Pos nan 2 3 Angle 0 0 0 Status 1 AutomaticOffsetValid 0", 0, false},
      {"LastLookAtMe Pos 1 2 3 Angle 0 0 0 Status 3 AutomaticOffsetValid 1 AutomaticPos inf 0 0 AutomaticAngle 0 0 0",
       3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The reader is given a pointer and a length, so the string is held in a local that outlives
    // it.
    const std::string line = c.text;
    TextReader r(line.data(), line.size(), false);
    LastLookAtMe l;
    l.Load(r);
    EXPECT_EQ(l.Status, c.status);
    EXPECT_EQ(l.AutomaticOffsetValid, c.automatic);
  }
}

}  // namespace
