/*
 * Exercises a physics object through placement, angle wrapping, stopping, pushes, text records and
 * network state. The fixture writes a small box model into a temporary folder, and recording
 * services collect the messages and actor references that the object gives out. Record tests save
 * an object to text, let the caller read the model name, load the rest into a fresh object and
 * compare. Actor references come back as an id and a slot to be filled later, not as pointers. The
 * wire tests send a captured state to a second object and check that refused data leaves it where
 * it was.
 */
#include "objects/WorldObject.h"

#include <cmath>
#include <limits>
#include <string>

#include "Monster/ObjectFixtures.h"
#include "core/Maths.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "objects/ObjectState.h"
#include "support/TestSupport.h"

namespace {

using objtest::RecordingServices;

class WorldObjectTest : public sqtest::TempFolderTest {
 protected:
  void SetUp() override {
    // The base class sets up the temporary folder, so it has to run before the model file is
    // written.
    TempFolderTest::SetUp();
    // The box is 1 x 0.8 x 0.6 with its floor at y 0, so its centre lies 0.4 above the object's
    // position; several expected values below follow from that.
    objtest::WriteBoxModel("Crate.act", {-0.5f, 0, -0.3f}, {0.5f, 0.8f, 0.3f});
  }
  std::string SaveText(WorldObject& o, const char* file = "o.txt") {
    {
      // The inner scope ends the writer before the file is read back.
      TextWriter w(file, false);
      o.Save(w);
      EXPECT_TRUE(w.Close());
    }
    return sqtest::ReadFile(file);
  }
  RecordingServices services;
};

TEST_F(WorldObjectTest, AnglesAreWrappedIntoHalfTurns) {
  struct Case {
    Vec3 in, out;
  } cases[] = {
      {{7.0f, 0, 0}, {7.0f - kTwoPi, 0, 0}}, {{-3.2f, 0, 0}, {-3.2f + kTwoPi, 0, 0}},    {{0, 1.0f, 0}, {0, 1.0f, 0}},
      {{0, 0, 0.5f}, {0, 0, 0.5f}},          {{0.3f, -2.0f, 0.2f}, {0.3f, -2.0f, 0.2f}},
  };
  for (const Case& c : cases) {
    WorldObject o(1, {0, 0, 0}, nullptr, true, 0, true);
    // 7.0 is more than half a turn and comes back as about 0.717; -3.2 comes back as about 3.083.
    // Angles already within half a turn stay as they are.
    o.SetAngles(c.in);
    EXPECT_NEAR(o.m_Angles.x, c.out.x, 1e-4) << c.in.x;
    EXPECT_NEAR(o.m_Angles.y, c.out.y, 1e-4) << c.in.y;
    EXPECT_NEAR(o.m_Angles.z, c.out.z, 1e-4) << c.in.z;
    // The rows follow the matrix and stay a rotation.
    EXPECT_NEAR(Dot(Cross(o.m_Orientation[0], o.m_Orientation[1]), o.m_Orientation[2]), 1.0f, 1e-5);
  }
}

TEST_F(WorldObjectTest, CollisionClassSetsTheImpactThreshold) {
  // Entries 0 to 7 belong to the classes of the same number; entry 8 is for class -1, which the
  // loop passes in place of 8.
  const float expected[] = {1.0f, 0.5f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 0, 0};
  WorldObject o;
  for (int c = 0; c <= 8; ++c) {
    // Set on every pass, so the check below proves that changing the class clears it.
    o.m_FirstImpactSeen = 1;
    o.SetCollisionClass(c == 8 ? -1 : c);
    EXPECT_EQ(o.m_ImpactThreshold, expected[c]) << c;
    EXPECT_EQ(o.m_FirstImpactSeen, 0);
  }
}

TEST_F(WorldObjectTest, PlacementTakesTheModelsBox) {
  objtest::SceneRecord scene;
  WorldObject o(7, {2, 1, 3}, "Crate.act", false, 0, false);
  ASSERT_NE(o.m_Model, nullptr);
  EXPECT_TRUE(scene.Holds(o.m_Model));
  EXPECT_EQ(objtest::Translation(o.m_Model), Vec3(2, 1, 3));
  EXPECT_EQ(o.m_Id, 7);
  EXPECT_EQ(o.m_Mass, 0);
  EXPECT_EQ(o.m_Rotates, 1);
  EXPECT_EQ(o.m_Collides, 1);
  EXPECT_FALSE(o.m_PhysicsActive);
  // Position y 1 plus the box centre's 0.4.
  EXPECT_NEAR(o.m_Centre.y, 1.4f, 1e-6);
  EXPECT_EQ(o.m_Box.centre, o.m_Centre);
  EXPECT_EQ(o.m_Pivot, o.m_Centre);
  // Half the box's space diagonal, from half extents 0.5, 0.4 and 0.3: the root of 0.5, about
  // 0.707.
  EXPECT_NEAR(o.m_Radius, std::sqrt(0.25f + 0.16f + 0.09f), 1e-6);
  EXPECT_FLOAT_EQ(o.m_Bounds.height, 0.8f);
  EXPECT_FLOAT_EQ(o.m_Bounds.diagonal, 1.0f);
  EXPECT_EQ(o.m_SyncInterval, -1);
  EXPECT_EQ(o.m_SyncCountdown, 1000000.0f);
  // A model that does not exist leaves a model-less object with the default box.
  WorldObject none(9, {0, 5, 0}, "Missing.act", false, 0, false);
  EXPECT_EQ(none.m_Model, nullptr);
  // The default box has its centre 0.05 above the position, hence 5.05.
  EXPECT_NEAR(none.m_Centre.y, 5.05f, 1e-6);
  EXPECT_STREQ(none.ModelName(), "");
  // A deferred model keeps only the name.
  WorldObject deferred(10, {}, "Crate.act", false, 0, true);
  EXPECT_EQ(deferred.m_Model, nullptr);
  EXPECT_STREQ(deferred.ModelName(), "Crate.act");
  EXPECT_TRUE(deferred.LoadModel("Crate.act", false, 0));
  EXPECT_STREQ(deferred.ModelName(), "Crate.act");
  // Released models leave the level's dynamic objects.
  const SceneModel* model = objtest::Scene(o.m_Model);
  o.ReleaseModel();
  EXPECT_EQ(o.m_Model, nullptr);
  EXPECT_FALSE(scene.Holds(model));
  // Both objects used the same model file, yet releasing one model leaves the other's in the
  // scene.
  EXPECT_TRUE(scene.Holds(deferred.m_Model));
}

TEST_F(WorldObjectTest, StopRunsTheLandCallbackOnceAndSyncsOnTheServer) {
  static int landed = 0;
  // The static outlives a single run of the test, so it is reset here for repeated runs.
  landed = 0;
  WorldObject o(3, {}, nullptr, true, 0, true);
  o.m_PhysicsActive = 1;
  o.SetLandCallback([](WorldObject*) { ++landed; });
  o.SetSyncInterval(0.5f);
  objtest::NetworkSides sides;
  sides.SetMode(3);
  EXPECT_TRUE(o.Stop(false));
  // The second stop doesn't run the callback again but still sends a state message, which is why
  // two messages are expected.
  EXPECT_TRUE(o.Stop(false));
  EXPECT_EQ(landed, 1);
  EXPECT_EQ(services.stateMessages.size(), 2u);
  // An object with id -1 sends no state, so the count stays at 2.
  o.m_Id = -1;
  o.Stop(false);
  EXPECT_EQ(services.stateMessages.size(), 2u);
}

TEST_F(WorldObjectTest, SaveLoadSaveGivesTheSameText) {
  // A made-up address that is never dereferenced; it only serves as the key under which the
  // services find id 42.
  static const ZMonster* const kThrower = reinterpret_cast<const ZMonster*>(0x1000);
  services.gumids[kThrower] = 42;
  WorldObject o(4, {1, 2, 3}, "Crate.act", false, 0, false);
  o.InitPhysics(2.5f, true);
  o.SetAngles(0.2f, 1.1f, -0.3f);
  o.UpdateTransform(true);  // the box turns with the rows, as after any move
  o.m_Velocity = {1.5f, -2.25f, 0.125f};
  o.m_SpinAxis = {0, 0, 1};
  o.m_SpinRate = 3.5f;
  o.m_PhysicsActive = 1;
  o.m_RestTime = 3.5f;
  o.AddBlastId(17);
  o.AddBlastId(5);
  o.SetCollisionClass(5);
  o.UncollidableActor = const_cast<ZMonster*>(kThrower);
  o.m_Shown = 0;
  std::string first = SaveText(o);

  TextReader r("o.txt", false);
  // Load starts after the model name, so the caller has to read it first.
  EXPECT_EQ(r.ReadQuoted(), "Crate.act");
  WorldObject back(0, {}, "Crate.act", false, 0, false);
  ASSERT_TRUE(back.Load(r));
  EXPECT_TRUE(back.HasBlastId(17));
  EXPECT_TRUE(back.HasBlastId(5));
  EXPECT_EQ(back.m_CollisionClass, 5);
  EXPECT_EQ(back.m_RestTime, 3.5f);
  // Loading doesn't resolve the actor itself: it registers the id, the kind and the slot, and the
  // test then fills the slot as a later pass would.
  ASSERT_EQ(services.refs.size(), 1u);
  EXPECT_EQ(services.refs[0].id, 42);
  EXPECT_EQ(services.refs[0].kind, "Monster");
  *services.refs[0].slot = const_cast<ZMonster*>(kThrower);
  // Comparing the full text also covers the saved fields that have no check of their own above.
  EXPECT_EQ(SaveText(back, "back.txt"), first);
}

TEST_F(WorldObjectTest, HandWrittenRecordLoadsIntoItsFields) {
  const char* text =
      "\"Crate.act\" 1 0  1 2 3  0 0 0  4.5 0.25  1 2.4 3  0 -1 0  0 0.4 0  1 0 0  0 1 0  0 0 1  0 0 1 2  1 2.4 3 "
      " 1 2.4 3  1 2.4 3  1 2.4 3  1 0 0  0 1 0  0 0 1  0.5 0.4 0.3  0.7 4  IdList 9  1 3 "
      " UncollidableActor 77  1  VisibleMaster 78";
  sqtest::WriteFile("h.txt", text);
  static bool called = false;
  // The record holds the callback's mode but no function, so for mode 1 the function has to come
  // from the services. This derived set supplies one that leaves a trace.
  struct ExplosiveServices : RecordingServices {
    ContactCallback ExplosiveContactCallback() override {
      return [](WorldObject*) {
        called = true;
        return true;
      };
    }
  } local;
  TextReader r("h.txt", false);
  r.ReadQuoted();
  WorldObject o(0, {}, nullptr, true, 0, true);
  ASSERT_TRUE(o.Load(r));
  EXPECT_EQ(o.m_PhysicsActive, 1);
  EXPECT_EQ(o.m_Removed, 0);
  EXPECT_EQ(o.m_Position, Vec3(1, 2, 3));
  EXPECT_EQ(o.m_Mass, 4.5f);
  EXPECT_EQ(o.m_WeightFactor, 0.25f);
  EXPECT_EQ(o.m_Velocity, Vec3(0, -1, 0));
  EXPECT_EQ(o.m_SpinRate, 2.0f);
  EXPECT_EQ(o.m_Box.half2, 0.3f);
  EXPECT_EQ(o.m_Radius, 0.7f);
  EXPECT_EQ(o.m_RestTime, 4.0f);
  EXPECT_TRUE(o.HasBlastId(9));
  EXPECT_EQ(o.m_CallbackMode, 1);
  // No 0.2 appears in the record; loading fills it in for mode 1.
  EXPECT_EQ(o.m_CallbackValue, 0.2f);
  ASSERT_NE(o.m_ContactCallback, nullptr);
  o.m_ContactCallback(&o);
  EXPECT_TRUE(called);
  EXPECT_EQ(o.m_CollisionClass, 3);
  EXPECT_EQ(o.m_Shown, 1);
  ASSERT_EQ(local.refs.size(), 2u);
  EXPECT_EQ(local.refs[0].id, 77);
  EXPECT_EQ(local.refs[1].id, 78);
  // A rest time above 3 stops the object at its next step.
  EXPECT_FALSE(o.PhysicsStep(0.02f));
  EXPECT_EQ(o.m_PhysicsActive, 0);
}

TEST_F(WorldObjectTest, OtherCallbackModesAndNonFiniteRecords) {
  WorldObject src(1, {}, nullptr, true, 0, true);
  src.SetCallback(
      2, [](WorldObject*) { return true; }, 0.5f);
  SaveText(src);
  {
    TextReader r("o.txt", false);
    r.ReadQuoted();
    WorldObject o(0, {}, nullptr, true, 0, true);
    ASSERT_TRUE(o.Load(r));
    // Mode 2 keeps its number through a save, but its function can't be written as text and is not
    // restored.
    EXPECT_EQ(o.m_ContactCallback, nullptr);
    EXPECT_EQ(o.m_CallbackMode, 2);
  }
  // "1e39" is beyond the range of a float, while "3e30" and "-2e6" are finite and still refused
  // for their size.
  for (const char* bad : {"nan", "inf", "-inf", "1e39", "3e30", "-2e6"}) {
    src.m_Velocity = {1, 2, 3};
    std::string text = SaveText(src);
    // Position is zero in this object, so the velocity is the text found here. Replacing its first
    // character turns "1 2 3" into, say, "nan 2 3".
    std::size_t at = text.find("1 2 3");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 1, bad);
    sqtest::WriteFile("bad.txt", text);
    TextReader r("bad.txt", false);
    r.ReadQuoted();
    WorldObject o(0, {}, nullptr, true, 0, true);
    EXPECT_FALSE(o.Load(r)) << bad;
    EXPECT_EQ(o.m_PhysicsActive, 0);
  }
}

// ---- pushes ----

class PushTest : public WorldObjectTest {};

TEST_F(PushTest, BlastPushes) {
  // A 1 x 0.8 x 0.6 crate of 2.5 at the origin.
  auto crate = [&](float mass) {
    auto o = std::make_unique<WorldObject>(1, Vec3(0, 0, 0), "Crate.act", true, 0, false);
    o->InitPhysics(mass, true);
    return o;
  };
  {
    // Straight below: the far corner is on top and the push vertical, no spin.
    auto o = crate(2.5f);
    float u = o->ApplyBlast({0.5f, -3.0f, 0.3f}, 20);
    EXPECT_GT(u, 0);
    EXPECT_EQ(o->m_SpinRate, 0);
    EXPECT_GT(o->m_Velocity.y, 0);
    EXPECT_TRUE(o->m_PhysicsActive);
  }
  {
    // Within reach of the far corner: acts as from between 0.5 and 1.
    auto o = crate(2.5f);
    float u = o->ApplyBlast({0.2f, 0.5f, 0.1f}, 1);
    EXPECT_GE(u, 0.5f);
    EXPECT_LE(u, 1.0f);
    // 7.5 is the greatest speed allowed here, with a little room for rounding.
    EXPECT_LE(Vec3Length(o->m_Velocity), 7.5f + 1e-4f);
    EXPECT_GE(o->m_Velocity.y, 0);
  }
  {
    // Heavy and far: too weak, nothing changes.
    auto o = crate(1000);
    Vec3 before = o->m_Centre;
    // The return value -1 reports a push too weak to act; the checks after it make sure that no
    // field was touched on the way.
    EXPECT_EQ(o->ApplyBlast({30, 0, 0}, 0.01f), -1);
    EXPECT_FALSE(o->m_PhysicsActive);
    EXPECT_EQ(o->m_Centre, before);
    EXPECT_EQ(o->m_Velocity, Vec3());
  }
  {
    // Weightless items move finitely.
    auto o = crate(0);
    // A mass of 0 would make a plain division by mass infinite, and one such value would spread to
    // the position in the steps below.
    EXPECT_GT(o->ApplyBlast({3, 0.4f, 0}, 50), 0);
    EXPECT_TRUE(std::isfinite(Vec3Length(o->m_Velocity)));
    EXPECT_TRUE(o->ApplyImpulse({1, 0, 0}, 1));
    EXPECT_TRUE(std::isfinite(Vec3Length(o->m_Velocity)));
    for (int i = 0; i < 100; ++i) o->PhysicsStep(0.05f);
    EXPECT_TRUE(std::isfinite(o->m_Position.x) && std::isfinite(o->m_Position.y));
  }
}

TEST_F(PushTest, ImpulseIsCappedAndWeakOnesDoNothing) {
  WorldObject o(1, {}, "Crate.act", true, 0, false);
  o.InitPhysics(1.7f, true);
  ASSERT_TRUE(o.ApplyImpulse({0, 0, -1}, 1));  // 170 / 1.7 = 100 units a second
  // The 100 is cut to 60. The object leaves towards +z although the vector passed in points to -z.
  EXPECT_NEAR(o.m_Velocity.z, 60, 1e-3);
  EXPECT_TRUE(o.m_PhysicsActive);
  WorldObject still(2, {}, "Crate.act", true, 0, false);
  still.InitPhysics(1000, true);
  // By the same ratio this is 170 * 0.001 / 1000, about 0.00017 units a second, too little to wake
  // the object.
  EXPECT_FALSE(still.ApplyImpulse({0, 0, -1}, 0.001f));
  EXPECT_FALSE(still.m_PhysicsActive);
  EXPECT_EQ(still.m_Velocity, Vec3());
}

TEST_F(PushTest, StateCaptureLaunchAndWire) {
  WorldObject a(5, {1, 2, 3}, nullptr, true, 0, true);
  a.SetAngles(0, 1.0f, 0);
  ObjectState s;
  s.Capture(a);
  EXPECT_EQ(s.active, 0);
  std::vector<std::uint8_t> bytes;
  s.Write(bytes);
  EXPECT_EQ(bytes.size(), ObjectState::kRestingWireSize);
  WorldObject b(5, {0, 0, 0}, nullptr, true, 0, true);
  // Marked as moving beforehand, so that the resting state can be seen to stop it.
  b.m_PhysicsActive = 1;
  ASSERT_TRUE(ApplyReceivedState(b, bytes.data(), bytes.size()));
  EXPECT_EQ(b.m_PhysicsActive, 0);
  EXPECT_NEAR(b.m_Position.x, 1, 1e-6);
  EXPECT_NEAR(b.m_Angles.y, 1.0f, 1e-5);

  s.active = 1;
  s.velocity = {4, 5, 6};
  s.spinAxis = {0, 1, 0};
  s.spinRate = 2;
  bytes.clear();
  s.Write(bytes);
  ASSERT_EQ(bytes.size(), ObjectState::kMovingWireSize);
  ObjectState r;
  std::size_t used = 0;
  ASSERT_TRUE(r.Read(bytes.data(), bytes.size(), &used));
  // 24 bytes come before the active flag, 1 is the flag, and velocity, spin axis and spin rate add
  // 12 + 12 + 4, which makes 53.
  EXPECT_EQ(used, 53u);
  EXPECT_EQ(r.velocity, Vec3(4, 5, 6));
  EXPECT_EQ(r.spinRate, 2);
  // Too short, a bad flag, non-finite values, or far outside the level: refused.
  EXPECT_FALSE(r.Read(bytes.data(), 52, nullptr));
  std::vector<std::uint8_t> flag = bytes;
  // Byte 24 is the active flag, which may only be 0 or 1.
  flag[24] = 2;
  EXPECT_FALSE(r.Read(flag.data(), flag.size(), nullptr));
  std::vector<std::uint8_t> nan = bytes;
  // Bytes 2 and 3 are the high end of the first float in little-endian order. The x of 1.0,
  // 0x3F800000, becomes 0x7FC00000, which is a NaN.
  nan[3] = 0x7F;
  nan[2] = 0xC0;
  EXPECT_FALSE(ApplyReceivedState(b, nan.data(), nan.size()));
  // Finite but beyond what a moving object can hold without overflowing.
  for (Vec3 ObjectState::*field : {&ObjectState::position, &ObjectState::velocity}) {
    ObjectState huge = s;
    // The member pointer runs the same check on position and then on velocity, each time starting
    // from a valid copy.
    huge.*field = {3e30f, 0, 0};
    std::vector<std::uint8_t> hugeBytes;
    huge.Write(hugeBytes);
    EXPECT_FALSE(ApplyReceivedState(b, hugeBytes.data(), hugeBytes.size()));
  }
  // The state is checked against the level's extent once a level exists; x 200 lies outside this
  // one.
  objtest::BoxLevel level(30, -5, 20);
  ObjectState far = s;
  far.position = {200, 0, 0};
  std::vector<std::uint8_t> farBytes;
  far.Write(farBytes);
  EXPECT_FALSE(ApplyReceivedState(b, farBytes.data(), farBytes.size()));
  // Still the place the resting state gave it: none of the refused messages moved the object.
  EXPECT_NEAR(b.m_Position.x, 1, 1e-6);
  EXPECT_TRUE(ApplyReceivedState(b, bytes.data(), bytes.size()));
  EXPECT_EQ(b.m_Velocity, Vec3(4, 5, 6));
}

TEST_F(WorldObjectTest, FarCornerPrefersEarlierCornersOnTies) {
  WorldObject o(1, {}, "Crate.act", true, 0, false);
  Vec3 corner;
  o.FindFarCorner({0, 10, 0}, corner);  // every bottom corner is as far: (+,-,+) comes first
  EXPECT_EQ(corner, Vec3(0.5f, 0, 0.3f));
  // From below, the four top corners are equally far, and the one with positive x and z wins
  // again.
  o.FindFarCorner({0, -10, 0}, corner);
  EXPECT_EQ(corner, Vec3(0.5f, 0.8f, 0.3f));
}

}  // namespace
