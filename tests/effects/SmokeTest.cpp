/*
 * Checks smoke from a single cluster against a wall up to whole clouds that are saved and loaded.
 * Some tests build a SmokeCloud directly and step it by hand in smoke time; others start it with
 * StartSmokeCloud and let EffectsWorld frames advance it, at 4.5 smoke seconds for each game
 * second. Sight tests and saving use free functions that take no cloud or world, so they act on
 * shared state, and each test that relies on them keeps an EffectsWorld alive around the calls.
 */
#include "effects/Smoke.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "effects/EffectManager.h"
#include "effects/EffectsFakes.h"
#include "effects/EffectsSection.h"

namespace {

using fxtest::EffectsWorld;

// The samples put walls at x = -5 and x = 2, and the sign of the velocity picks which one counts.
// Moving on at 1.8 with size 0.3 the rim reaches 2.1, past 2, so the result is 1; at 2.5 the
// centre itself is past, so it is 2. Moving back from 1.8 only the wall at -5 matters, and the
// result is 0.
TEST(SmokePlane, FreeStuckOrBouncedByTheSideTheClusterMovesTo) {
  SmokePlane plane;
  plane.axis = 0;
  plane.count[0] = 3;  // y
  plane.count[1] = 3;  // z
  plane.negative.assign(9, 5.0f);
  plane.positive.assign(9, 2.0f);
  const struct {
    const char* what;
    float x, vx, size;
    int expected;
  } cases[] = {
      {"well inside, moving on", 0.5f, 1, 0.3f, 0},
      {"its rim reaches the wall ahead", 1.8f, 1, 0.3f, 1},
      {"its centre went through the wall ahead", 2.5f, 1, 0.3f, 2},
      {"the same place moving back is free", 1.8f, -1, 0.3f, 0},
      {"the far wall behind", -4.9f, -1, 0.3f, 1},
      {"through the far wall", -5.5f, -1, 0.3f, 2},
  };
  for (const auto& c : cases) {
    SmokeCluster cluster;
    cluster.position = Vec3(c.x, 0, 0);
    cluster.velocity = Vec3(c.vx, 0, 0);
    cluster.size = c.size;
    EXPECT_EQ(plane.Test(Vec3(), cluster), c.expected) << c.what;
  }
  // Offsets far outside the samples and not-a-number keep to the edge samples.
  SmokeCluster far;
  // Both offsets along the wall must be limited before they become indices into the 3 by 3
  // samples, or the lookup would read outside the vectors. Ahead there is room, 0.1 + 0.1 against
  // 2, so the answer is 0.
  far.position = Vec3(0.1f, 1e9f, std::nanf(""));
  far.velocity = Vec3(1, 0, 0);
  far.size = 0.1f;
  EXPECT_EQ(plane.Test(Vec3(), far), 0);
}

TEST(SmokeCloud, FiveEmittersAtMostSixHundredClustersAndSpheresOnTheGrid) {
  // SmokeTuning hands out a reference to shared figures, so the change reaches the cloud built
  // below. They are put back straight after the stepping, before the ASSERT that could leave the
  // test early and carry the flood into later tests.
  SmokeParams& t = SmokeTuning();
  const SmokeParams saved = t;
  t.clusterRate = 0.02f;  // a flood of clusters to reach the cap
  SmokeCloud cloud(Vec3(10, 0, -4), 200, 1, -1, false);
  for (int i = 0; i < 400; ++i) cloud.Step(0.075f);
  t = saved;
  EXPECT_EQ(cloud.EmitterCount(), kSmokeEmitters);
  EXPECT_EQ(cloud.SlotRange(), kSmokeClusters);
  // Live clusters equal to the slot range means that every slot is in use, so the cap was really
  // reached and not just approached.
  EXPECT_EQ(cloud.LiveClusters(), kSmokeClusters) << "no slot beyond the last";
  const auto& spheres = cloud.Spheres();
  ASSERT_FALSE(spheres.empty());
  EXPECT_LE(int(spheres.size()), kMaxDenseSpheres);
  std::set<std::tuple<int, int, int>> cells;
  for (const DenseSphere& s : spheres) {
    EXPECT_FLOAT_EQ(s.radius2, 4.0f);
    // The cell's lower corner: 2-unit cells from (origin.x - 20, origin.y + 0.1, origin.z - 20).
    const float gx = (s.centre.x - (10 - 20)) / 2, gy = (s.centre.y - 0.1f) / 2, gz = (s.centre.z - (-4 - 20)) / 2;
    // Measured from the grid's corner in cells of 2 units, a centre on the grid gives whole
    // numbers: x = 4 becomes (4 + 10) / 2 = 7.
    EXPECT_NEAR(gx, std::round(gx), 1e-4f);
    EXPECT_NEAR(gy, std::round(gy), 1e-4f);
    EXPECT_NEAR(gz, std::round(gz), 1e-4f);
    cells.insert({int(std::lround(gx)), int(std::lround(gy)), int(std::lround(gz))});
  }
  // The set drops duplicates, so two spheres in one cell would make it smaller than the sphere
  // list.
  EXPECT_EQ(cells.size(), spheres.size()) << "one sphere a cell";
  cloud.BuildVertices();
  EXPECT_EQ(cloud.VertexCount(), kSmokeVertices);
}

TEST(SmokeCloud, RisesFromItsOriginAndFadesAway) {
  SmokeCloud cloud(Vec3(), 10, 1, -1, false);
  for (int i = 0; i < 40; ++i) cloud.Step(0.075f);  // 3 s of smoke time
  ASSERT_GT(cloud.LiveClusters(), 0);
  // This is a reference into the cloud, so it shows the slot's present state; its values are read
  // before the long run below changes them.
  const SmokeCluster& first = cloud.Cluster(0);
  EXPECT_GT(first.position.y, 0.0f) << "warm smoke rises";
  EXPECT_GT(first.density, 0.0f);
  EXPECT_LE(first.density, first.maxDensity);
  EXPECT_GT(cloud.SizeFactor(0), 1.0f) << "clusters grow";
  // Long after the emitters stopped everything has faded and gone.
  for (int i = 0; i < 2000; ++i) cloud.Step(0.075f);
  // 2000 steps of 0.075 are 150 s of smoke time, far past the 10 the cloud was given.
  EXPECT_EQ(cloud.LiveClusters(), 0);
  EXPECT_TRUE(cloud.Spheres().empty());
}

TEST(SmokeCloud, BlocksTheSightThroughItUntilItThins) {
  EffectsWorld fx;
  // The duration is in smoke time: 90 smoke seconds at 4.5 a second are 20 s of game time, so the
  // sight check after 10 s falls halfway through.
  EffItem* item = StartSmokeCloud(Vec3(), 4.5f * 20, 1, -1);
  ASSERT_NE(item, nullptr);
  const int id = item->GEIID;
  ASSERT_EQ(FindSmokeCloud(id), SmokeCloudOf(item));
  const Vec3 a(-12, 1.6f, 0.5f), b(12, 1.6f, 0.5f);
  int effect = -1, puff = -1;
  EXPECT_FALSE(FindSmokeSphere(a, b, &effect, &puff)) << "nothing before it spreads";
  for (int i = 0; i < 100; ++i) fx.Frame(0.1f, 0.1f);  // 10 s, 45 s of smoke time
  ASSERT_TRUE(FindSmokeSphere(a, b, &effect, &puff));
  EXPECT_EQ(effect, id);
  EXPECT_TRUE(SmokeSphereBlocks(effect, puff, a, b));
  EXPECT_FALSE(SmokeSphereBlocks(effect, puff, a + Vec3(0, 40, 0), b + Vec3(0, 40, 0))) << "high above it";
  EXPECT_FALSE(SmokeSphereBlocks(effect, 1000, a, b));
  EXPECT_FALSE(SmokeSphereBlocks(id + 1000, 0, a, b));
  for (int i = 0; i < 600; ++i) fx.Frame(0.1f, 0.1f);
  EXPECT_FALSE(FindSmokeSphere(a, b, &effect, &puff)) << "thinned out";
  EXPECT_EQ(SmokeClouds().size(), 1u) << "the cloud lives as long as its item";
}

TEST(SmokeCloud, DamagedFiguresMakeNoCloud) {
  EffectsWorld fx;
  EXPECT_EQ(StartSmokeCloud(Vec3(std::nanf(""), 0, 0), 10, 1, -1), nullptr);
  EXPECT_EQ(StartSmokeCloud(Vec3(), INFINITY, 1, -1), nullptr);
  SmokeCloud cloud(Vec3(), 10, 1, -1, false);
  // A not-a-number step added once would stay in the elapsed time for good, so both bad steps have
  // to be ignored whole.
  cloud.Step(std::nanf(""));
  cloud.Step(-1);
  EXPECT_EQ(cloud.Elapsed(), 0.0f);
}

TEST(SmokeCloud, ALoadedCloudComesBackCloseToTheLiveOne) {
  std::string text;
  int live = 0, geiid = -1;
  float elapsed = 0;
  {
    // The inner scope ends the saving world before the loading one starts, so what is found later
    // can only come from the text.
    EffectsWorld fx;
    EffItem* item = StartSmokeCloud(Vec3(3, 0, 4), 4.5f * 20, 1, -1);
    ASSERT_NE(item, nullptr);
    geiid = item->GEIID;
    for (int i = 0; i < 80; ++i) fx.Frame(0.1f, 0.1f);  // about 36 s of smoke time
    live = SmokeCloudOf(item)->LiveClusters();
    elapsed = SmokeCloudOf(item)->Elapsed();
    TextWriter out(&text);
    SaveEffectsSection(out);
    out.Close();
  }
  EffectsWorld fx;
  TextReader in(text.data(), text.size(), false);
  ASSERT_EQ(LoadEffectsSection(in), 1);
  ASSERT_EQ(SmokeClouds().size(), 1u);
  const SmokeCloud* c = SmokeClouds().front();
  EXPECT_NEAR(c->Elapsed(), elapsed, 0.01f);
  EXPECT_EQ(c->EffectId(), geiid);
  // A loaded cloud is only close to the saved one, so the count may differ by a twentieth plus
  // two: 100 live clusters allow 7 either way.
  EXPECT_NEAR(c->LiveClusters(), live, live / 20 + 2) << "clusters at the same pace, none flung away";
  for (int slot = 0; slot < c->SlotRange(); ++slot)
    if (c->Cluster(slot).live) {
      // These upper bounds also fail for not-a-number, since any comparison with it is false.
      EXPECT_LT(std::fabs(c->Cluster(slot).position.x - 3), 20.0f);
      EXPECT_LT(c->Cluster(slot).position.y, 20.0f);
    }
  EXPECT_FALSE(c->Spheres().empty());
}

// Only running clouds are written: of a running and a suspended cloud one
// comes back, the running one.
TEST(SmokeCloud, ASuspendedCloudIsNotSaved) {
  std::string text;
  {
    EffectsWorld fx;
    EffItem* running = StartSmokeCloud(Vec3(3, 0, 4), 4.5f * 20, 1, -1);
    EffItem* suspended = StartSmokeCloud(Vec3(-3, 0, 4), 4.5f * 20, 1, -1);
    ASSERT_NE(running, nullptr);
    ASSERT_NE(suspended, nullptr);
    fx.Frame(0.1f, 0.1f);
    suspended->Suspend();
    TextWriter out(&text);
    SaveEffectsSection(out);
    out.Close();
  }
  EffectsWorld fx;
  TextReader in(text.data(), text.size(), false);
  ASSERT_EQ(LoadEffectsSection(in), 1);
  ASSERT_EQ(SmokeClouds().size(), 1u);
  // The two clouds differ only in the sign of x, so 3 identifies the running one.
  EXPECT_NEAR(SmokeClouds().front()->Origin().x, 3, 0.01f);
}

TEST(SmokeCloud, DamagedSavedFiguresDropTheCloud) {
  const char* blocks[] = {
      "Smoke -1 1 2 3 nan 10 1",   // elapsed not a number
      "Smoke -1 1 2 3 5 -10 1",    // negative emission
      "Smoke -1 1 2 3 5 1e30 1",   // an endless cloud
      "Smoke -1 1e30 0 0 5 10 1",  // far outside any level
      "Smoke -1 1 2",              // cut short
  };
  // One world serves all blocks, so the last check also shows that no refused block left a cloud
  // behind.
  EffectsWorld fx;
  for (const char* b : blocks) {
    std::string text(b);
    TextReader in(text.data(), text.size(), false);
    EXPECT_EQ(LoadEffectsSection(in), 0) << b;
  }
  EXPECT_TRUE(SmokeClouds().empty());
}

}  // namespace
