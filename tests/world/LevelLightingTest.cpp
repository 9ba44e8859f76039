/*
 * Bakes a small test level in memory and checks the light that comes out of it, from the list of
 * lamps and openings down to single lightmap texels. Bake() runs the pipeline and keeps its
 * result, and TexelOf() turns a point in the level into a page and texel. LevelLightingTest
 * composes that page straight into a buffer, while DynamicPaintTest reads it back from a device
 * texture. Both fixtures share the baked data without changing it; group records and doors belong
 * to the fixtures and start afresh for each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "collision/HeadlessWorld.h"
#include "level/LevelBaker.h"
#include "level/LevelCharts.h"
#include "level/LevelLighting.h"
#include "platform/d3d/Device.h"
#include "render/Texture.h"
#include "world/DynamicLight.h"
#include "world/LightGroups.h"
#include "world/LightManager.h"
#include "world/LightSource.h"
#include "world/LightmapCompose.h"
#include "world/Lightmaps.h"
#include "world/TwoStateEntry.h"
#include "world/WorldTestSupport.h"

namespace {

// A yard with a lamp on a post and a roofed hut with a door on its south side.
constexpr const char* kLevel = R"(
Name "Test yard"
Dim 64
LightmapDensity 2
Building 0
  Storey 0
  Floor Name "Ground" Min -10 -10 Max 10 10 Material "Ground" End
  Box Name "Post" Min 5 0 5 Max 5.2 3 5.2 Material "Metal" End
  Lamp Name "Lamp" Kind Omni At 5.1 3.2 5.1 Range 8 End
End
Building 1
  Storey 0
  Floor Name "Hut floor" Min -4 -4 Max 0 0 Height 0.1 Thick 0.1 Material "Wood" End
  Wall Name "Hut south" From -4 -4 To 0 -4 Height 2.5 Thick 0.2 Material "Wood"
    Door 1.5 1 2.1
  End
  Wall Name "Hut east" From 0 -4 To 0 0 Height 2.5 Thick 0.2 Material "Wood" End
  Wall Name "Hut north" From 0 0 To -4 0 Height 2.5 Thick 0.2 Material "Wood" End
  Wall Name "Hut west" From -4 0 To -4 -4 Height 2.5 Thick 0.2 Material "Wood" End
  Roof Name "Hut roof" Min -4.1 -4.1 Max 0.1 0.1 Height 2.6 Thick 0.2 Material "Wood" NoMarks End
End
)";

class MemberLayers : public LayerSource {
 public:
  // Keeps a reference, not a copy, so the member map has to outlive the layer source. Both
  // fixtures pass the map inside Bake()'s static object.
  explicit MemberLayers(const LevelMembers& m) : members_(m) {}
  bool ReadLayer(const std::string& name, std::vector<std::uint8_t>& out) override {
    auto it = members_.find(name);
    if (it == members_.end()) return false;
    out = it->second;
    return true;
  }

 private:
  const LevelMembers& members_;
};

// A constant in place of a random draw, so two compositions of one texel differ only by what the
// test changed between them.
float MiddleDraw() { return 0.5f; }

// ChartMesh() finds a chart's mesh in the meshes vector, so layout and meshes are kept together
// and have to come from the same description.
struct Baked {
  level::LevelDesc desc;
  std::vector<level::LevelMesh> meshes;
  level::ChartLayout layout;
  LevelMembers members;
  level::BakeReport report;
};

// The bake runs on the first call and later calls return the same object. A failed EXPECT in the
// lambda is therefore reported once, in whichever test called first.
const Baked& Bake() {
  static Baked b = [] {
    Baked r;
    std::string error;
    const std::string text = kLevel;
    EXPECT_TRUE(level::ParseLevelDesc({text.begin(), text.end()}, "test.txt", r.desc, error)) << error;
    level::BakeOptions options;
    options.lightingOptions.threads = 2;
    EXPECT_TRUE(level::BakeLevel(r.desc, options, r.members, error, &r.report)) << error;
    // The meshes and charts are laid out here from the description that was baked. TexelOf() finds
    // the right texels only as long as this gives the same pages and rectangles as the bake.
    r.meshes = level::BuildLevelMeshes(r.desc);
    EXPECT_TRUE(level::LayoutCharts(r.desc, r.meshes, r.layout, error)) << error;
    return r;
  }();
  return b;
}

// The page and texel of a point on the upward face of a named mesh.
bool TexelOf(const Baked& b, const std::string& mesh, const Vec3& p, int& page, int& x, int& y) {
  for (const level::LevelChart& c : b.layout.charts) {
    if (level::ChartMesh(c, b.meshes).name != mesh || c.normal.y < 0.9f) continue;
    const Point2 t = level::ChartTexel(c, p);
    // A chart's rectangle is half open: with u 10 and w 4 it takes texels from 10.0 up to but not
    // including 14.0. A point outside moves on to the next chart, since one mesh may have several
    // that face up.
    if (t.x < float(c.rec.u) || t.y < float(c.rec.v) || t.x >= float(c.rec.u + c.rec.w) ||
        t.y >= float(c.rec.v + c.rec.h))
      continue;
    page = c.rec.page, x = int(t.x), y = int(t.y);
    return true;
  }
  return false;
}

class LevelLightingTest : public ::testing::Test {
 protected:
  // Clears the groups before reading them, so a group that Torch.ini does not name stays off and
  // empty. The level has one door, hence one entry, which starts shut.
  void SetUp() override {
    for (auto& r : records) r = LightGroupRecord{};
    for (auto& s : states) s = kGroupOff;
    const auto& torch = Bake().members.at("Torch.ini");
    ReadTorchGroups(torch.data(), torch.size(), records, states);
    doors.assign(1, TwoStateEntry{});
  }
  // The texel (red channel) of a page composed at a time of day.
  int Red(int page, int x, int y, int hour) {
    std::vector<std::uint8_t> texels(64 * 64 * 4);
    float ambient[3];
    // Takes seconds since midnight, noon being 43200, and sets groups 0 and 1, the sun and the
    // moon. A lamp state that a test put in states[2] is left as it was.
    UpdateSkyLightGroups(float(hour * 3600), records, states, ambient);
    MemberLayers layers(Bake().members);
    ComposeJob job;
    job.dim = 64;
    job.page = page;
    // Slot 7 goes with noon and slot 15 with any other hour. The tests pass 12 or 23; another hour
    // would need its own slot here.
    job.slot = hour == 12 ? 7 : 15;
    job.states = states;
    job.records = records;
    job.ambient = ambient;
    // Composition reads a door's state and writes its pageMask, so the tests look at doors again
    // after a call.
    job.twoStates = doors.data();
    job.twoStateCount = int(doors.size());
    job.layers = &layers;
    job.random = &MiddleDraw;
    ComposeLightmap(job, texels.data(), 64 * 4);
    std::uint32_t v;
    std::memcpy(&v, texels.data() + (std::size_t(y) * 64 + x) * 4, 4);
    return int(v >> 16 & 255);
  }
  LightGroupRecord records[kLightGroupCount];
  std::uint8_t states[kLightGroupCount];
  std::vector<TwoStateEntry> doors;
};

TEST_F(LevelLightingTest, TorchIniHoldsTheLampsAndTheOpenings) {
  const Baked& b = Bake();
  const std::vector<level::BakedLight> lights = level::CollectLights(b.desc);
  ASSERT_EQ(lights.size(), 2u);
  // Groups 0 and 1 are the sun and the moon, so the level's own lights count from 2: the lamp is 2
  // and the door opening 3.
  EXPECT_EQ(lights[0].group, 2);
  EXPECT_FALSE(lights[0].portal);
  EXPECT_TRUE(lights[1].portal);
  EXPECT_EQ(lights[1].direction, Vec3(0, 0, 1));  // into the hut
  // The middle of the door: the wall starts at x -4, the door 1.5 along it and is 1 wide, so -4 +
  // 1.5 + 0.5 = -2.
  EXPECT_NEAR(lights[1].position.x, -2.0f, 1e-5f);
  LevelLightList list;
  const auto& torch = b.members.at("Torch.ini");
  ReadTorchIni(torch.data(), torch.size(), "Torch.ini", list, nullptr, nullptr);
  ASSERT_EQ(list.Count(), 1);  // the opening only lights the lightmaps
  EXPECT_EQ(list.At(0)->group, 2);
  // The light in the list takes 0.28 of the level's range, so 8 becomes 2.24, while the lightmap
  // record below keeps the full 8.
  EXPECT_FLOAT_EQ(list.At(0)->Range, 8 * 0.28f);
  EXPECT_TRUE(records[3].portal);
  EXPECT_FLOAT_EQ(records[2].range, 8.0f);
  EXPECT_EQ(b.report.lighting.groups, 2);
  // Every page has a sun layer for every slot; the moon only while it is up.
  for (int page = 0; page < b.layout.pages; ++page) {
    for (int slot = 0; slot < 16; ++slot) EXPECT_TRUE(b.members.count(SunLayerName(slot, page))) << slot;
    EXPECT_TRUE(b.members.count(MoonLayerName(15, page)));
    EXPECT_FALSE(b.members.count(MoonLayerName(7, page)));
  }
}

TEST_F(LevelLightingTest, TheYardOutshinesTheHutAtNoon) {
  int yp, yx, yy, hp, hx, hy;
  ASSERT_TRUE(TexelOf(Bake(), "Ground", {8, 0, -8}, yp, yx, yy));
  ASSERT_TRUE(TexelOf(Bake(), "Hut floor", {-3, 0.1f, -1}, hp, hx, hy));
  const int noon = Red(yp, yx, yy, 12);
  EXPECT_GT(noon, Red(hp, hx, hy, 12) + 60);
  // By night only the moon lights the yard.
  EXPECT_LT(Red(yp, yx, yy, 23), noon / 2);
}

TEST_F(LevelLightingTest, TheFloorBehindTheDoorFollowsTheDoor) {
  int page, x, y;
  // On the door's middle line and 0.4 inside the south wall at z -4, where light through the
  // opening falls.
  ASSERT_TRUE(TexelOf(Bake(), "Hut floor", {-2, 0.1f, -3.6f}, page, x, y));
  const int shut = Red(page, x, y, 12);
  EXPECT_NE(doors[0].pageMask & (1u << page), 0u);
  // State 1 is open. The baked members stay the same; composition decides which of their entries
  // count.
  doors[0].state = 1;
  const int open = Red(page, x, y, 12);
  EXPECT_GT(open, shut);
  // The door is named only on the pages whose layers name it.
  std::uint32_t named = 0;
  for (int p = 0; p < Bake().layout.pages; ++p) {
    // Cleared first, so that a bit found afterwards comes from composing this page.
    doors[0].pageMask = 0;
    Red(p, 0, 0, 12);
    if (doors[0].pageMask) named |= 1u << p;
    EXPECT_EQ(doors[0].pageMask & ~(1u << p), 0u) << p;
  }
  EXPECT_NE(named & (1u << page), 0u);
}

TEST_F(LevelLightingTest, LampTexelsFollowTheirGroup) {
  int page, x, y;
  ASSERT_TRUE(TexelOf(Bake(), "Ground", {6.5f, 0, 5}, page, x, y));
  // The point is 1.4 to the side of the lamp, well within its range of 8, and at 23 o'clock no
  // sunlight hides the difference.
  states[2] = kGroupOn;
  const int on = Red(page, x, y, 23);
  states[2] = kGroupOff;
  const int off = Red(page, x, y, 23);
  EXPECT_GT(on, off + 30);
}

}  // namespace

namespace {

class DynamicPaintTest : public wtest::WorldTest {
 protected:
  // The globals set here point at members of this fixture, so TearDown() has to clear them before
  // the fixture is destroyed.
  void SetUp() override {
    wtest::WorldTest::SetUp();
    ASSERT_TRUE(world.Load(Bake().members));
    SetCurrentCollisionWorld(&world);
    for (auto& r : records) r = LightGroupRecord{};
    level.dim = 64;
    level.records = records;
    level.layers = &layers;
    SetLevelLighting(&level);
    gLightManager = &manager;
    wtest::SetTime(23, 0);
  }
  // The lights go while the manager is still current, and the pages are released while the level
  // lighting is still set.
  void TearDown() override {
    manager.DisableAll();
    gLightManager = nullptr;
    ReleaseLightmapPages();
    SetLevelLighting(nullptr);
    SetCurrentCollisionWorld(nullptr);
    wtest::WorldTest::TearDown();
  }
  // Returns the whole 32-bit texel, so an equality check covers all its channels. Rows are stepped
  // by Pitch because a locked surface may be wider than dim times 4 bytes.
  std::uint32_t Texel(int page, int x, int y) {
    Texture* t = GetLightmapTexture(page);
    plat::d3d::D3DLOCKED_RECT locked{};
    t->deviceTexture->LockRect(0, &locked, nullptr, plat::d3d::D3DLOCK_READONLY);
    std::uint32_t v = 0;
    std::memcpy(&v, static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
    t->deviceTexture->UnlockRect(0);
    return v;
  }
  HeadlessWorld world;
  LightGroupRecord records[kLightGroupCount];
  MemberLayers layers{Bake().members};
  LevelLighting level;
  LightManager manager;
};

TEST_F(DynamicPaintTest, APointLightIsPaintedAndTakenOutAgain) {
  int page, x, y, fx, fy, fp;
  ASSERT_TRUE(TexelOf(Bake(), "Ground", {6, 0, -6}, page, x, y));
  ASSERT_TRUE(TexelOf(Bake(), "Ground", {-8, 0, 8}, fp, fx, fy));  // far from the light
  const std::uint32_t before = Texel(page, x, y), far = Texel(fp, fx, fy);
  LightSource torch;
  const Vec3 at(6, 1, -6);
  // The light hangs 1 above the first texel with range 3; the second texel is about 19.8 away on
  // the ground and must not change.
  torch.Init(&at, 1, 0.5f, 0.2f, 1, 3);
  DynamicLight* node = manager.AddLight(&torch);
  manager.Update(0);
  EXPECT_TRUE(node->painted);
  const std::uint32_t lit = Texel(page, x, y);
  EXPECT_GT(lit >> 16 & 255, before >> 16 & 255);
  EXPECT_GT(lit >> 16 & 255, lit & 255);  // its orange colour
  EXPECT_EQ(Texel(fp, fx, fy), far);
  // Moving repaints; removing puts every texel back.
  const Vec3 moved(6, 1, -5);
  torch.MoveTo(&moved);
  manager.Update(0);
  // The light is a local of this test and is gone when TearDown() runs, so it is released here.
  // The texel is compared after another Update(), and exactly, so nothing may remain from either
  // position.
  manager.ReleaseLightIndex(&torch);
  manager.Update(0);
  EXPECT_TRUE(manager.DynamicLights().empty());
  EXPECT_EQ(Texel(page, x, y), before);
}

}  // namespace
