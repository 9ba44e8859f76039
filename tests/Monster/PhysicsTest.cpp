/*
 * Drives the physics of world objects against a scripted level of planes and checks how bodies
 * bounce, break panes, tip over, come to rest and sound. ScriptedLevel is the physics level while
 * it lives and answers which plane a box touches, where, and with what facts. A typical test adds
 * planes, makes a body, calls StartFalling and then steps it by hand or settles it in one call.
 * Planes are tried in list order, so one that must win over another has to stand before it.
 */
#include <cmath>
#include <memory>
#include <vector>

#include "Monster/ObjectFixtures.h"
#include "collision/SweepBox.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "objects/PhysicsLevel.h"
#include "objects/WorldObject.h"
#include "support/TestSupport.h"

namespace {

using objtest::Body;
using objtest::LowestCorner;

// A scripted level of planes. A solid plane is a half-space (solid where
// n.p < d); a thin one (a pane) is touched only by a box that straddles it.
// Optional limits keep a plane to a region of the horizontal plane.
struct ScriptedPlane {
  // The normal points out of the solid side. With n {-1, 0, 0} and d -5 the solid part is where -x
  // < -5, which is x > 5.
  Vec3 n;
  float d = 0;
  bool thin = false;
  float lowestY = 0;
  int material = -1;
  bool passable = false;
  bool breakable = false;
  bool broken = false;
  // The limits are compared with the centre of the box, so a corner may reach into the region
  // without touching the plane.
  Vec3 lo{-1e9f, -1e9f, -1e9f}, hi{1e9f, 1e9f, 1e9f};
};

class ScriptedLevel : public PhysicsLevel {
 public:
  ScriptedLevel() { SetPhysicsLevel(this); }
  ~ScriptedLevel() override { SetPhysicsLevel(nullptr); }
  std::vector<ScriptedPlane> planes;
  int breaks = 0;

  // Bit 4 of i picks the side along axis0, bit 2 along axis1 and bit 1 along axis2: corner 5 is
  // +half0, -half1, +half2.
  static void Corners(const SweepBox& b, Vec3 out[8]) {
    for (int i = 0; i < 8; ++i)
      out[i] = b.centre + b.axis0 * ((i & 4) ? b.half0 : -b.half0) + b.axis1 * ((i & 2) ? b.half1 : -b.half1) +
               b.axis2 * ((i & 1) ? b.half2 : -b.half2);
  }
  // The triangles handed to the physics are really addresses of entries in planes. Adding or
  // removing planes may move them, so that has to happen between steps, never while a hit is in
  // use.
  const ScriptedPlane* P(const CollideTri* t) { return reinterpret_cast<const ScriptedPlane*>(t); }

  // Returns the first plane in list order that the box touches, which need not be the nearest or
  // the deepest.
  const CollideTri* FirstHit(const SweepBox& box) override {
    Vec3 c[8];
    Corners(box, c);
    for (const ScriptedPlane& p : planes) {
      if (box.centre.x < p.lo.x || box.centre.x > p.hi.x || box.centre.y < p.lo.y || box.centre.y > p.hi.y ||
          box.centre.z < p.lo.z || box.centre.z > p.hi.z)
        continue;
      float mn = 1e30f, mx = -1e30f;
      for (const Vec3& v : c) {
        float s = Dot(p.n, v) - p.d;
        mn = std::fmin(mn, s);
        mx = std::fmax(mx, s);
      }
      // mn and mx are the lowest and highest signed distances of the corners. One corner at or
      // below a solid plane is enough, so a box wholly under the floor still hits it. A thin plane
      // also needs a corner on its front side, so a box that has passed through no longer touches
      // it.
      if (mn <= 0 && (!p.thin || mx >= 0)) return reinterpret_cast<const CollideTri*>(&p);
    }
    return nullptr;
  }
  // Takes the corner deepest behind the plane and moves it along the normal onto the plane. The
  // margin of 1e-6 keeps the lowest index when corners are level, so rounding does not make the
  // choice jump about.
  Vec3 ContactPoint(const SweepBox& box, const CollideTri* t) override {
    const ScriptedPlane& p = *P(t);
    Vec3 c[8];
    Corners(box, c);
    int deepest = 0;
    for (int i = 1; i < 8; ++i)
      if (Dot(p.n, c[i]) < Dot(p.n, c[deepest]) - 1e-6f) deepest = i;
    return c[deepest] - p.n * (Dot(p.n, c[deepest]) - p.d);
  }
  TriangleFacts Facts(const CollideTri* t) override {
    const ScriptedPlane& p = *P(t);
    TriangleFacts f;
    f.normal = p.n;
    f.lowestY = p.lowestY;
    f.material = p.material;
    f.passable = p.passable;
    return f;
  }
  bool IsBroken(const CollideTri* t) override { return P(t)->broken; }
  // Returns true when the plane is broken, by this impact or an earlier one; breaks counts it
  // once. Only the mass decides, not the speed: 0.6 gives 1.8 and breaks it, 0.03 gives 0.09 and
  // does not.
  bool BreakOnImpact(const CollideTri* t, WorldObject* o, const Vec3&, float) override {
    ScriptedPlane& p = *const_cast<ScriptedPlane*>(P(t));
    if (!p.breakable) return false;
    if (!p.broken && o->m_Mass * 3 >= 0.1f) {
      p.broken = true;
      ++breaks;
    }
    return p.broken;
  }
  bool Extent(float&, float&) override { return false; }
  // No other bodies are ever reported, so the planes are all that a body can hit.
  void BodiesInCell(int, int, std::vector<DynamicBody>&) override {}
  bool BoxContact(const SweepBox&, const SweepBox&, Vec3&, Vec3&) override { return false; }
};

ScriptedPlane Floor(float y = 0) {
  ScriptedPlane p;
  p.n = {0, 1, 0};
  p.d = y;
  p.lowestY = y;
  return p;
}

class PhysicsTest : public sqtest::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    // A fixed seed gives the same random numbers in each run, so a failure can be repeated.
    SeedRandom(1234);
  }
  objtest::RecordingServices services;
  ScriptedLevel level;
};

TEST_F(PhysicsTest, DroppedBoxBouncesThenRestsFlatAndLandsOnce) {
  level.planes.push_back(Floor());
  static int landed = 0;
  // The initialiser of a static runs once per process; this line resets the count if the test is
  // repeated.
  landed = 0;
  auto o = Body({0, 1.0f, 0}, {0.15f, 0.1f, 0.25f}, 1.0f);
  o->SetLandCallback([](WorldObject*) { ++landed; });
  o->StartFalling();
  float impact = 0, rebound = 0;
  bool hit = false;
  for (int i = 0; i < 600 && o->m_PhysicsActive; ++i) {
    float vy = o->m_Velocity.y;
    o->PhysicsStep(1.0f / 60);
    // Gravity only makes the speed more negative, so the first rise marks the contact, and the
    // speed from before that step is the impact speed.
    if (!hit && o->m_Velocity.y > vy) {
      hit = true;
      impact = -vy;
    }
    if (hit) rebound = std::fmax(rebound, o->m_Velocity.y);
  }
  EXPECT_TRUE(hit);
  // The lower face drops 0.9 before it touches, which at 9.81 gives about 4.2.
  EXPECT_GT(impact, 3.0f);
  EXPECT_GT(rebound, 0);
  EXPECT_LE(rebound, 0.4f * impact + 0.2f);
  EXPECT_FALSE(o->m_PhysicsActive);
  EXPECT_EQ(landed, 1);
  EXPECT_NEAR(LowestCorner(*o), 0, 0.06f);
  EXPECT_GT(std::fabs(o->m_Orientation[1].y), 0.95f);  // flat on a face
}

TEST_F(PhysicsTest, ThrownBodyBreaksThePaneAndFliesOn) {
  level.planes.push_back(Floor());
  ScriptedPlane pane;
  pane.n = {-1, 0, 0};
  pane.d = -2;  // the plane x = 2
  pane.thin = true;
  pane.material = 9;
  pane.breakable = true;
  pane.lo = {-1e9f, 0.5f, -1};
  pane.hi = {1e9f, 2.0f, 1};
  level.planes.push_back(pane);
  auto o = Body({0, 1.2f, 0}, {0.04f, 0.04f, 0.06f}, 0.6f);
  o->StartFalling();
  o->m_Velocity = {12, 1, 0};
  for (int i = 0; i < 30; ++i) o->PhysicsStep(1.0f / 60);
  EXPECT_EQ(level.breaks, 1);
  // Half a second at 12 would cover 6 units; passing 2.5 is enough to show that the pane at 2 did
  // not stop it.
  EXPECT_GT(o->m_Position.x, 2.5f);
}

TEST_F(PhysicsTest, RaisedContactsAreIgnoredWhileTheTimerRuns) {
  level.planes.push_back(Floor());
  ScriptedPlane frame = Floor(1.0f);  // a sill at 1.0, over the floor
  frame.lo = {-1, 0.9f, -1};
  frame.hi = {1, 1e9f, 1};
  // Put in front of the floor so that the sill is reported when both are touched. It ends once the
  // centre is below 0.9, leaving the floor to catch the splinter.
  level.planes.insert(level.planes.begin(), frame);
  auto splinter = Body({0, 1.05f, 0}, {0.03f, 0.001f, 0.03f}, 0.2f);
  splinter->m_RaisedContactTimer = 3.5f;
  splinter->StartFalling();
  SettleObject(splinter.get());
  EXPECT_LT(splinter->m_Position.y, 0.1f);       // passed the sill, stopped by the floor
  EXPECT_EQ(splinter->m_RaisedContactTimer, 0);  // the floor ended it at once
  // On an upper storey the same height counts from that floor.
  level.planes.clear();
  level.planes.push_back(Floor(3.0f));
  ScriptedPlane sill = Floor(3.1f);
  sill.lo = {-1, 3.0f, -1};
  sill.hi = {1, 1e9f, 1};
  level.planes.insert(level.planes.begin(), sill);
  auto upper = Body({0, 3.2f, 0}, {0.03f, 0.001f, 0.03f}, 0.2f);
  upper->m_RaisedContactTimer = 3.5f;
  // Raised contacts are measured from this height: the sill at 3.1 is just 0.1 above it, while the
  // first one was 1.0 above its floor.
  upper->m_RaisedContactFloor = 3.0f;
  upper->StartFalling();
  SettleObject(upper.get());
  EXPECT_GT(upper->m_Position.y, 3.05f);  // the sill is within 0.15 of its floor: it holds
}

TEST_F(PhysicsTest, FlyOnlyBodiesFallWithScaledGravityOnce) {
  auto o = Body({0, 10, 0}, {0.1f, 0.1f, 0.1f}, 1.0f);
  o->m_Rotates = 0;
  o->m_Collides = 0;
  o->m_GravityScale = 0.5f;
  o->StartFalling();
  for (int i = 0; i < 10; ++i) o->PhysicsStep(0.1f);
  // Ten steps of 0.1 s at half of 9.81 give 4.905; gravity applied twice a step would give 9.81.
  EXPECT_NEAR(o->m_Velocity.y, -4.905f, 1e-3);
  // A step of 0 changes nothing.
  Vec3 before = o->m_Position;
  EXPECT_FALSE(o->PhysicsStep(0));
  EXPECT_EQ(o->m_Position, before);
}

TEST_F(PhysicsTest, TinyFastBodyMovesEveryFrame) {
  auto o = Body({0, 50, 0}, {0.0025f, 0.0025f, 0.0025f}, 0.01f);
  o->StartFalling();
  o->m_Velocity = {30, 0, 0};
  for (int i = 0; i < 10; ++i) {
    float x = o->m_Position.x;
    o->PhysicsStep(1.0f / 30);
    // At 30 units a second a step covers about 1 unit, 200 times the width of the body.
    EXPECT_GT(o->m_Position.x, x + 0.5f) << i;
  }
}

TEST_F(PhysicsTest, WedgedBoxStaysPut) {
  level.planes.push_back(Floor(0));
  ScriptedPlane ceiling;
  ceiling.n = {0, -1, 0};
  ceiling.d = -0.3f;  // solid above y = 0.3
  level.planes.push_back(ceiling);
  // The box is 0.4 high in a gap of 0.3, so it reaches from -0.05 to 0.35 and is in both planes
  // from the start.
  auto o = Body({0, 0.15f, 0}, {0.2f, 0.2f, 0.2f}, 1.0f);
  Vec3 before = o->m_Position;
  o->StartFalling();
  EXPECT_EQ(o->m_Position, before);
  EXPECT_TRUE(o->m_PhysicsActive);
}

TEST_F(PhysicsTest, ImpactSoundsFirstFiveWithTheFirstAsThreshold) {
  // The file has to exist before the object is made from its name.
  objtest::WriteBoxModel("Can.act", {-0.05f, -0.05f, -0.05f}, {0.05f, 0.05f, 0.05f});
  services.soundClasses = {4};
  level.planes.push_back(Floor());
  WorldObject o(1, {0, 2, 0}, "Can.act", true, 0, false);
  o.InitPhysics(0.3f, true);
  o.StartFalling();
  for (int i = 0; i < 600 && o.m_PhysicsActive; ++i) o.PhysicsStep(1.0f / 60);
  EXPECT_EQ(o.m_CollisionClass, 4);
  ASSERT_FALSE(services.sounds.empty());
  EXPECT_LE(services.sounds.size(), 5u);
  // Impacts go on being counted after the sounds have stopped at five.
  EXPECT_GE(o.m_ImpactCount, static_cast<int>(services.sounds.size()));
  EXPECT_EQ(services.sounds[0].nearDist, 0.1f);
  EXPECT_GT(o.m_ImpactThreshold, 1.0f);  // the first impact's speed
}

TEST_F(PhysicsTest, RandomBodiesStayFiniteAndEveryStepEnds) {
  level.planes.push_back(Floor());
  ScriptedPlane wall;
  wall.n = {-1, 0, 0};
  wall.d = -5;
  level.planes.push_back(wall);
  auto rnd = [] { return RandomFloat(); };
  for (int i = 0; i < 10000; ++i) {
    float r = 0.001f + rnd() * 1.999f;
    Vec3 half(r * (0.3f + rnd()), r * (0.3f + rnd()), r * (0.3f + rnd()));
    auto o = Body({rnd() * 8 - 4, rnd() * 5, rnd() * 8 - 4}, half * 0.5f, rnd() * 100);
    o->StartFalling();
    Vec3 dir(rnd() - 0.5f, rnd() - 0.5f, rnd() - 0.5f);
    o->m_Velocity = Vec3Normalize(dir) * (rnd() * 100);
    o->m_SpinRate = rnd() * 10;
    o->m_SpinAxis = {rnd(), rnd(), rnd()};
    for (int k = 0; k < 4; ++k) o->PhysicsStep(rnd() * 0.1f);
    // A NaN or an infinity would carry on from step to step, so checking after the last one is
    // enough. A step that never ended would show up as a test that hangs.
    bool finite = std::isfinite(o->m_Position.x) && std::isfinite(o->m_Position.y) && std::isfinite(o->m_Position.z) &&
                  std::isfinite(o->m_Velocity.x) && std::isfinite(o->m_Velocity.y) && std::isfinite(o->m_Velocity.z) &&
                  std::isfinite(o->m_SpinRate) && std::isfinite(o->m_Centre.y) && std::isfinite(o->m_Orientation[0].x);
    ASSERT_TRUE(finite) << "body " << i;
  }
}

TEST_F(PhysicsTest, BoxOnAnEdgeTipsOverOntoAFace) {
  level.planes.push_back(Floor());
  struct Case {
    float tilt;  // about z, radians; the box stands on its lower long edge
  } cases[] = {{0.35f}, {0.6f}, {-0.5f}, {1.1f}, {0.05f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tilt);
    auto o = Body({0, 0.5f, 0}, {0.3f, 0.1f, 0.2f}, 1.0f);
    o->SetAngles(0, 0, c.tilt);
    // Body already ran this for the upright box; it is run again after the tilt and before
    // LowestCorner, which reads m_Box.
    o->InitPhysics(1.0f, true);
    // Lower it until its lowest corner just touches the floor.
    float drop = LowestCorner(*o) - 0.001f;
    // Moving down by the lowest height less 0.001 leaves the corner 0.001 above the floor.
    o->Translate({0, -drop, 0}, {0, -drop, 0}, {0, -drop, 0});
    // Brings the box used for contacts to the moved centre, so the fall starts from the same
    // place.
    o->m_Box.centre = o->m_Centre;
    o->StartFalling();
    int steps = 0;
    for (; steps < 1200 && o->m_PhysicsActive; ++steps) o->PhysicsStep(1.0f / 60);
    EXPECT_FALSE(o->m_PhysicsActive);
    // Flat on a face: one box axis vertical.
    float up = 0;
    // The box may land on a face of any of its three axes, so the most vertical one counts; 0.97
    // allows about 14 degrees of tilt.
    for (const Vec3& row : o->m_Orientation) up = std::fmax(up, std::fabs(row.y));
    EXPECT_GT(up, 0.97f);
    EXPECT_NEAR(LowestCorner(*o), 0, 0.06f);
  }
}

}  // namespace
