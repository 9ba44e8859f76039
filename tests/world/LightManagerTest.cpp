/*
 * Drives a LightManager through the life of level and dynamic lights: handing out indices,
 * choosing lights for an object, measuring light at a point, switching and breaking lamps, and
 * drawing beams. A separate test checks corona sizes. In the fixture, Lamp() puts a light in the
 * level list, AddLevelLights() gives that list to the manager, and the lights are then switched by
 * hand or by Update() from the clock. The manager and the group records are reached through
 * globals, which the fixture sets and clears around each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/Maths.h"
#include "render/RenderBatch.h"
#include "world/Corona.h"
#include "world/DynamicLight.h"
#include "world/LightGroups.h"
#include "world/LightManager.h"
#include "world/LightSource.h"
#include "world/WorldTestSupport.h"

namespace {

class LightManagerTest : public wtest::WorldTest {
 protected:
  void SetUp() override {
    wtest::WorldTest::SetUp();
    gLightManager = &manager;
    gLevelLightGroups = records;
    for (auto& r : records) r = LightGroupRecord{};
  }
  void TearDown() override {
    manager.DisableAll();
    gLightManager = nullptr;
    gLevelLightGroups = nullptr;
    wtest::WorldTest::TearDown();
  }
  // Adds a lamp without a beam group (-1) to the level list; the manager learns of it at
  // AddLevelLights(). That call switches an ordinary lamp off although its group is set to on
  // here, so tests that need it lit turn it on themselves.
  LightSource* Lamp(int group, Vec3 pos, float range = 10, std::uint32_t type = kLightPoint) {
    auto* l = new LightSource;
    l->Type = type;
    l->Position = pos;
    l->Direction = {0, -1, 0};
    l->Range = range;
    l->Phi = 1.0f;
    l->Theta = 0.5f;
    l->Diffuse[0] = l->Diffuse[1] = l->Diffuse[2] = 1;
    l->group = group;
    level.Items().push_back({-1, l});
    gLightGroupStates[group] = kGroupOn;
    return l;
  }
  // Walks the global list of the batch kind that beams draw with, so the count holds what was
  // queued since the last FreeRenderBatches().
  int Batches() const {
    int n = 0;
    for (RenderBatch* b = BatchList(kBatchColourTextured); b; b = b->next) ++n;
    return n;
  }
  LightManager manager;
  LevelLightList level;
  LightGroupRecord records[kLightGroupCount];
};

TEST_F(LightManagerTest, ReleasedIndicesAreHandedOutAgainHighestFirst) {
  LightSource l[4];
  for (LightSource& s : l) manager.RegisterLight(-1, &s, 0, 0, false);
  EXPECT_EQ(l[3].index, 3);
  EXPECT_FLOAT_EQ(l[0].Attenuation0, 1.0f);
  manager.ReleaseLightIndex(&l[1]);
  manager.ReleaseLightIndex(&l[2]);
  EXPECT_EQ(manager.FreeIndices(), (std::vector<int>{2, 1}));
  // Releasing the topmost index lets the top fall past the free ones below it: 3 goes, then 2 and
  // 1 are already free, so the top ends at 1 and the free list is empty.
  manager.ReleaseLightIndex(&l[3]);
  EXPECT_EQ(manager.IndexTop(), 1);
  EXPECT_TRUE(manager.FreeIndices().empty());
  manager.ReleaseLightIndex(&l[3]);  // twice changes nothing
  EXPECT_EQ(manager.IndexTop(), 1);
  LightSource next;
  manager.RegisterLight(-1, &next, 0, 0, false);
  EXPECT_EQ(next.index, 1);
}

TEST_F(LightManagerTest, EachObjectGetsTheSevenNearestLightsAfterTheSky) {
  // The lamps stand at x 0, 3, 6 and so on up to 24, and with range 40 all of them reach the box.
  // Distance decides: those at 0 to 18 are chosen in that order, and 21 and 24 are left out.
  for (int i = 0; i < 9; ++i) Lamp(2 + i, {float(i) * 3, 0, 0}, 40);
  // Reaches the box only through the diagonal allowance.
  LightSource* far = Lamp(20, {0, 0, 45}, 6);
  manager.AddLevelLights(level);
  for (const LevelLight& l : level.Items()) manager.TurnOn(l.light, false);
  const Vec3 mn(-1, -1, -1), mx(1, 1, 1);
  manager.SelectLightsForBox(&mn, &mx);
  const auto& chosen = manager.SelectedLights();
  ASSERT_EQ(chosen.size(), 7u);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(chosen[std::size_t(i)], level.At(i)) << i;

  // Alone near the far lamp: d^2 = 45^2 - 12 allowance... the box is 30 across.
  manager.TurnOff(level.At(0), false);
  for (int i = 1; i < 9; ++i) manager.TurnOff(level.At(i), false);
  // The face at z 15 is still 30 away from the lamp, five times its range of 6, so the lamp is
  // chosen only because the test allows for the size of the box.
  const Vec3 bigMin(-15, -15, -15), bigMax(15, 15, 15);
  manager.SelectLightsForBox(&bigMin, &bigMax);
  ASSERT_EQ(manager.SelectedLights().size(), 1u);
  EXPECT_EQ(manager.SelectedLights()[0], far);
  // Fewer lights than before: the slots left over are switched off.
  device_->ClearLog();
  manager.TurnOff(far, false);
  manager.SelectLightsForBox(&mn, &mx);
  EXPECT_EQ(device_->CountCalls("LightEnable 0 0"), 1u);
}

TEST_F(LightManagerTest, DynamicLightLevelFallsToNothingAtTheRange) {
  LightSource point, spot, narrow;
  const Vec3 origin(0, 0, 0);
  point.Init(&origin, 1, 1, 1, 1, 10);
  spot.Init(&origin, 0.5f, 0.5f, 0.5f, 1, 10);
  spot.Type = kLightSpot;
  spot.Direction = {0, 0, 1};
  spot.Theta = 0.2f;
  spot.Phi = 0.4f;
  narrow = spot;
  narrow.Phi = 0;  // no cone at all, never a division by zero
  manager.AddLight(&point);
  manager.AddLight(&spot);
  manager.AddLight(&narrow);
  float pl = 0, sl = 0;
  const Vec3 p(0, 0, 4);
  // Light falls off linearly, 1 - 4 / 10 = 0.6 at this point. The point light adds 0.6 and the two
  // spots 0.3 each at half brightness, 1.2 in all; pl receives the point light's share and sl that
  // of the spots.
  EXPECT_FLOAT_EQ(manager.GetLightLevelAt(&p, &pl, &sl), 0.6f + 0.5f * 0.6f + 0.5f * 0.6f);
  EXPECT_FLOAT_EQ(pl, 0.6f);
  const Vec3 edge(0, 0, 10);
  EXPECT_FLOAT_EQ(manager.GetLightLevelAt(&edge, &pl, &sl), 0.0f);
  // About 4.03 from the origin and some 83 degrees off the spots' axis, so just the point light
  // counts, at about 0.597.
  const Vec3 beside(4, 0, 0.5f);  // outside both cones
  EXPECT_NEAR(manager.GetLightLevelAt(&beside, &pl, &sl), 1.0f - std::sqrt(16.25f) / 10, 1e-5f);
  EXPECT_FLOAT_EQ(sl, 0.0f);
  // These lights are locals, so they leave the manager before they go out of scope.
  for (LightSource* l : {&point, &spot, &narrow}) manager.ReleaseLightIndex(l);
}

TEST_F(LightManagerTest, SwitchesTogglePlaySoundsAndSkipBrokenGroups) {
  LightSource* a = Lamp(2, {0, 3, 0});
  LightSource* b = Lamp(3, {5, 3, 0});
  manager.AddLevelLights(level);
  EXPECT_FALSE(a->on);
  EXPECT_EQ(gLightGroupStates[2], kGroupOff);
  manager.ToggleLights({});
  EXPECT_TRUE(wtest::gSounds.empty());
  // One call switches two lamps but plays one sound.
  manager.ToggleLights({a, b});
  EXPECT_TRUE(a->on && b->on);
  EXPECT_EQ(gLightGroupStates[3], kGroupOn);
  ASSERT_EQ(wtest::gSounds.size(), 1u);
  EXPECT_EQ(wtest::gSounds[0], "LIGHT_ON");
  manager.BreakLight(b, true);
  EXPECT_EQ(wtest::gSounds.back(), "TORCH_CRACKED");
  EXPECT_TRUE(b->IsBroken());
  // A broken lamp can still be found by its group but stays dark when turned on, until
  // ResetLevel() mends it.
  manager.TurnOn(b, true);
  EXPECT_FALSE(b->on);
  EXPECT_EQ(manager.FindByGroup(3), b);
  EXPECT_EQ(manager.FindByGroup(9), nullptr);
  manager.ResetLevel();
  EXPECT_FALSE(b->IsBroken());
}

TEST_F(LightManagerTest, LampsBurnAtNightAndAlwaysOnBeamsShowAfterLoading) {
  LightSource* lamp = Lamp(2, {0, 3, 0});
  LightSource* flood = Lamp(3, {10, 6, 0}, 12, kLightSpot);
  // Has to be set before AddLevelLights(), since that call lights the always-on groups.
  records[3].alwaysOn = 1;
  manager.AddLevelLights(level);
  EXPECT_FALSE(lamp->on);
  EXPECT_TRUE(flood->on);
  // The spot light has a beam; the point lamp gets none.
  ASSERT_EQ(manager.Beams().size(), 1u);
  EXPECT_TRUE(manager.Beams().front()->on);
  // The window opens at 19:00 and takes in 5:29 but not 5:30. The lamp carries its state from one
  // step to the next, so the order of the times tests both switching on and switching off.
  for (auto [h, m, on] : {std::tuple{12, 0, false}, {19, 0, true}, {23, 0, true}, {5, 29, true}, {5, 30, false}}) {
    wtest::SetTime(h, m);
    manager.Update(0.1f);
    EXPECT_EQ(lamp->on != 0, on) << h << ":" << m;
    EXPECT_TRUE(flood->on);
  }
  EXPECT_TRUE(LightManager::IsNightWindow(19, 0));
  EXPECT_FALSE(LightManager::IsNightWindow(18, 59));
}

TEST_F(LightManagerTest, BeamsShowTheSidesThatFaceTheEye) {
  LightSource* flood = Lamp(2, {0, 10, 0}, 6, kLightSpot);
  manager.AddLevelLights(level);
  manager.TurnOn(flood, false);
  ASSERT_EQ(manager.Beams().size(), 1u);
  const LightBeam& beam = *manager.Beams().front();
  // The far point lies 1.05 ranges along the light's direction, 10 - 6.3 = 3.7, which puts an eye
  // at height 1 below it.
  EXPECT_FLOAT_EQ(beam.farPoint.y, 10 - 6 * 1.05f);
  // From far below the beam's end: all four sides.
  gRender.cameraPosition = {0, 1, 0};
  // Empties the list so that the count below covers a single Update().
  FreeRenderBatches();
  manager.Update(0);
  // Four sides at two batches each.
  EXPECT_EQ(Batches(), 8);
  // From the side, level with the lamp: only what faces the eye.
  gRender.cameraPosition = {30, 8, 0};
  FreeRenderBatches();
  manager.Update(0);
  EXPECT_GT(Batches(), 0);
  EXPECT_LT(Batches(), 8);
  // Below the ground while the beam is above it: nothing.
  gRender.cameraPosition = {30, -2, 0};
  FreeRenderBatches();
  manager.Update(0);
  EXPECT_EQ(Batches(), 0);
}

// A beam spreads by its light's angle beyond its near face, however flat the
// face of its group: two floods side by side over a gate light the yard in
// front of them, not a fan across the sky.
TEST_F(LightManagerTest, BeamsSpreadByTheLightsAngleWhateverTheirGroupsShape) {
  struct Case {
    const char* what;
    std::vector<Vec3> lamps;
    int beamGroup;
  };
  const Case cases[] = {
      {"one lamp", {{0, 4.3f, 0}}, -1},
      {"two side by side", {{-0.4f, 4.3f, 0}, {0.4f, 4.3f, 0}}, 1},
      {"two one above the other", {{0, 4.3f, 0}, {0, 5.5f, 0}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one manager and one list, so both are emptied for the first beam to belong
    // to this case.
    manager.DisableAll();
    level.Clear();
    for (const Vec3& p : c.lamps) {
      LightSource* l = Lamp(2, p, 13, kLightSpot);
      l->Direction = Vec3Normalize(Vec3(0, -0.3f, 1));
      l->Phi = 0.5f;
      // Lamp() stored -1, so the group is set on the entry just added, before AddLevelLights()
      // builds the beams.
      level.Items().back().beamGroup = c.beamGroup;
    }
    manager.AddLevelLights(level);
    ASSERT_FALSE(manager.Beams().empty());
    const LightBeam& beam = *manager.Beams().front();
    const LightSource& l = *beam.light;
    const Vec3 d = Vec3Normalize(l.Direction);
    // With range 13 and Phi 0.5 the beam is 19.5 long and spreads by tan(0.25) * 19.5, about 4.98.
    const float length = 1.5f * l.Range, spread = std::tan(l.Phi / 2) * length;
    // Every far corner lies within the cone's spread of the group's extent
    // around the beam's axis; every near corner within the group's extent.
    Vec3 centre;
    for (const Vec3& p : c.lamps) centre += p;
    centre = centre / float(c.lamps.size());
    float extent = 0.45f;  // the fitted face's margins
    // One lamp gives 0.45, the pair side by side 0.4 + 0.45 = 0.85, and the pair one above the
    // other 0.6 + 0.45 = 1.05.
    for (const Vec3& p : c.lamps) extent = std::max(extent, Vec3Length(p - centre) + 0.45f);
    for (int i = 0; i < 8; ++i) {
      const Vec3 v(beam.vertices[i].x, beam.vertices[i].y, beam.vertices[i].z);
      const Vec3 rel = v - centre;
      // Splits the corner's offset into its part along the beam's axis and its distance from that
      // axis.
      const float along = Dot(rel, d);
      const float off = Vec3Length(rel - d * along);
      // Even vertices are far corners and odd ones near. The factor 1.4143 is just over the square
      // root of 2, the reach of a square's corner compared with its half side.
      if (i % 2 == 0) {
        EXPECT_NEAR(along, length, 1.0f) << i;
        EXPECT_LE(off, (extent + spread) * 1.4143f) << i;
        EXPECT_GE(off, spread) << i;
      } else {
        EXPECT_NEAR(along, 0, 1.5f) << i;
        EXPECT_LE(off, extent * 1.4143f) << i;
      }
    }
  }
}

TEST(CoronaTest, SizeGrowsWithDistanceAndFades) {
  Corona c;
  c.minSize = 1.4f;
  c.maxSize = 3.25f;
  c.nearDistance = 1;
  c.farDistance = 70;
  // Has to follow the four settings it is worked out from. The size then grows by 1.85 over 69
  // units, so halfway, at 35.5, it is 2.325.
  c.ComputeSlope();
  EXPECT_FLOAT_EQ(c.TargetSize(1), 1.4f);
  EXPECT_FLOAT_EQ(c.TargetSize(0.5f), 1.4f);
  EXPECT_FLOAT_EQ(c.TargetSize(70), 3.25f);
  EXPECT_NEAR(c.TargetSize(35.5f), (1.4f + 3.25f) / 2, 1e-5f);
  gRender = RenderContext{};
  gRender.cameraPosition = {0, 0, -10};
  // The light is 0.15 above the eye's height, yet the distance below is 10 and not 10.001, so
  // Step() leaves that small height out.
  c.position = {0, 0.15f, 0};
  float dist = 0;
  // Without a test the light counts as visible; with no fade time the size jumps.
  EXPECT_TRUE(c.Step(0.1f, 0, &dist, false, nullptr));
  EXPECT_FLOAT_EQ(dist, 10.0f);
  EXPECT_FLOAT_EQ(c.size, c.TargetSize(10));
  c.size = 0;
  c.Step(0.1f, 1.0f, &dist, false, nullptr);
  // One step adds at most its share of the fade time times maxSize: 0.1 / 1.0 * 3.25 = 0.325,
  // still short of the target of about 1.64.
  EXPECT_FLOAT_EQ(c.size, 0.1f * 3.25f);
  FreeRenderBatches();
}

}  // namespace
