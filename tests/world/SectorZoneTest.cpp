// The outlines of a sector's zones: pieces of half a unit along each edge,
// their ends on the ground, and the dots the scene queues every frame: blue,
// yellow while one of the player's actors stands inside, none in a network
// game, a tutorial or while a recording plays.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "collision/HeadlessWorld.h"
#include "game/GameModes.h"
#include "packages/PackArchive.h"
#include "platform/fs/FileSystem.h"
#include "render/Picture.h"
#include "render/RenderBatch.h"
#include "render/Texture.h"
#include "world/SceneFakes.h"
#include "world/SectorZones.h"
#include "world/World.h"
#include "world/WorldTestSupport.h"

namespace {

// Ground from -10 to 10 with a square hole from 2 to 4 in x and z.
constexpr const char* kGround = R"(
Name "Zones"
Dim 64
Building 0
  Storey 0
  Floor  Name "Ground"  Min -10 -10  Max 10 10  Hole 2 2 4 4  Material "Ground"  End
End
)";

TEST(SectorZone, EdgesArePiecesOfAboutHalfAUnit) {
  struct Case {
    float length;
    int pieces;
  };
  for (const Case& c : {Case{3, 7}, Case{0, 1}, Case{0.49f, 1}, Case{0.5f, 2}, Case{10, 21}}) {
    SCOPED_TRACE(c.length);
    const Vec3 corners[4] = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    SectorZone z(corners);
    z.SampleEdge(nullptr, {1, 1, 2}, {1, 1, 2 + c.length});
    ASSERT_EQ(int(z.starts.size()), c.pieces);
    ASSERT_EQ(z.ends.size(), z.starts.size());
    for (std::size_t k = 0; k < z.starts.size(); ++k) {
      EXPECT_NEAR(z.ends[k].z - z.starts[k].z, c.length / float(c.pieces), 1e-5f);
      EXPECT_NEAR(z.starts[k].z, 2 + c.length * float(k) / float(c.pieces), 1e-5f);
    }
  }
}

TEST(SectorZone, OutlineIsBuiltOnceAroundTheFourEdges) {
  const std::unique_ptr<SectorZone> z = CreateSectorZone({{5, 0, -3}, 1.5f});
  EXPECT_EQ(z->corners[0], Vec3(3.5f, 0, -4.5f));
  EXPECT_EQ(z->corners[2], Vec3(6.5f, 0, -1.5f));
  EXPECT_EQ(z->active, 1);
  z->BuildOutline(nullptr);
  EXPECT_EQ(z->starts.size(), 4u * 7u);  // each edge is 3 long
  z->BuildOutline(nullptr);
  EXPECT_EQ(z->starts.size(), 4u * 7u);
  EXPECT_TRUE(z->Holds({5, 0, -3}));
  EXPECT_FALSE(z->Holds({6.5f, 0, -3}));  // the border is outside
}

TEST(SectorZone, DamagedEdgesAddNothing) {
  const Vec3 corners[4] = {};
  SectorZone z(corners);
  z.SampleEdge(nullptr, {0, 0, 0}, {1e9f, 0, 0});
  z.SampleEdge(nullptr, {0, 0, 0}, {NAN, 0, 0});
  EXPECT_TRUE(z.starts.empty());
}

class SectorZoneGround : public sqtest::TempFolderTest {};

TEST_F(SectorZoneGround, EndsLieOnTheGroundAndAHoleKeepsTheHeight) {
  wtest::BakeInto(kGround, "ZONES");
  HeadlessWorld level;
  PackArchive pack;
  ASSERT_TRUE(pack.Open("Media.pack\\ZONES"));
  ASSERT_TRUE(level.Load(pack));
  const Vec3 corners[4] = {};
  SectorZone z(corners);
  // Along z at x 3: over the ground, then over the hole (2..4), then ground.
  z.SampleEdge(&level, {3, 1, -1}, {3, 1, 6});
  ASSERT_FALSE(z.starts.empty());
  for (const Vec3& p : z.starts) {
    SCOPED_TRACE(p.z);
    if (p.z > 2.05f && p.z < 3.95f) {
      EXPECT_FLOAT_EQ(p.y, 1.0f);  // no ground within 50 below
    } else if (p.z < 1.95f || p.z > 4.05f) {
      EXPECT_NEAR(p.y, 0.2f, 1e-3f);  // on the ground, raised by 0.2
    }
  }
}

// The dots of a world's zones as the frame queues them.
class SectorZoneDots : public wtest::WorldTest {
 protected:
  void SetUp() override {
    wtest::WorldTest::SetUp();
    WriteDot("bmp\\fx\\blue.bmp", 0xFF0000FFu);
    WriteDot("bmp\\fx\\yellow.bmp", 0xFFFFFF00u);
    world_.m_Sector = 4;
    SectorZonesOf(4).push_back(CreateSectorZone({{0, 0, 0}, 1}));  // 4 edges of 5 pieces
    gRender.realTimeStep = 0;
  }
  void TearDown() override {
    ClearSectorZones();
    WorldQuadQueue::FreeAll();
    world_.Free();
    wtest::WorldTest::TearDown();
  }
  static void WriteDot(const char* path, std::uint32_t colour) {
    Picture p;
    p.width = p.height = 4;
    p.pixels.assign(16, colour);
    std::vector<std::uint8_t> bytes;
    WriteBmp(p, bytes, false);
    plat::fs::MakeFolder("bmp");
    plat::fs::MakeFolder("bmp\\fx");
    plat::fs::WriteAtomic(path, bytes.data(), bytes.size());
    plat::fs::InvalidateCache();
  }
  // The dots queued by one frame: their texture (all alike) and count.
  std::pair<Texture*, int> Frame() {
    WorldQuadQueue::FreeAll();
    world_.DrawSectorZones();
    Texture* t = nullptr;
    int n = 0;
    for (const auto& run : WorldQuadQueue::FlatRuns())
      for (const auto& q : run.quads) {
        EXPECT_TRUE(t == nullptr || t == run.texture);
        EXPECT_EQ(q.zBias, 7);
        EXPECT_FALSE(q.noZTest);
        t = run.texture;
        ++n;
      }
    return {t, n};
  }
  wtest::FakeScene scene_;
  World world_;
};

TEST_F(SectorZoneDots, BlueUntilAnActorOfThePlayerStepsInThenYellowInTheSameFrame) {
  const auto [blue, dots] = Frame();
  ASSERT_NE(blue, nullptr);
  EXPECT_EQ(dots, 20);
  scene_.players = {{5, 0, 5}};
  EXPECT_EQ(Frame().first, blue);
  scene_.players.push_back({0.5f, 0, -0.5f});
  const auto [yellow, again] = Frame();
  EXPECT_NE(yellow, blue);
  EXPECT_EQ(again, 20);
  // A zone of another sector is not this level's.
  world_.m_Sector = 5;
  EXPECT_EQ(Frame().second, 0);
}

TEST_F(SectorZoneDots, NoDotsInATutorialANetworkGameOrDuringPlayback) {
  struct Case {
    GameKind gameType;
    bool recorder;
    int dots, networkZones;
  };
  for (const Case& c : {Case{GameKind::Tutorial, false, 0, 0}, Case{GameKind::Multiplayer, false, 0, 1},
                        Case{GameKind::Campaign, true, 0, 0}, Case{GameKind::Skirmish, true, 0, 0},
                        Case{GameKind::Campaign, false, 20, 0}, Case{GameKind::None, false, 20, 0}}) {
    SCOPED_TRACE(int(c.gameType));
    SetGameType(c.gameType);
    scene_.recorder = c.recorder;
    scene_.networkZones = 0;
    EXPECT_EQ(Frame().second, c.dots);
    EXPECT_EQ(scene_.networkZones, c.networkZones);
  }
}

TEST_F(SectorZoneDots, DotsRunFromTheFarEndOfTheirPieceToTheNearOneIn1Point5SecondsOfSteps) {
  SectorZone& z = *SectorZonesOf(4).front();
  z.BuildOutline(nullptr);
  const Vec3 s = z.starts[0], e = z.ends[0];
  struct Step {
    float dt, phaseAfter;
  };
  // The phase after each step; a frame draws at the phase the step left, as
  // often as it is drawn.
  for (const Step& st : {Step{0.5f, 0.5f}, Step{0.5f, 1.0f}, Step{0.5f, 1.5f}, Step{0.5f, 0.5f}, Step{3.7f, 1.2f},
                         Step{-1.0f, 1.2f}, Step{std::nanf(""), 1.2f}}) {
    world_.StepSectorZones(st.dt);
    EXPECT_NEAR(z.phase, st.phaseAfter, 1e-4f);
    const float b = z.phase * 0.6666667f;
    for (int draw = 0; draw < 2; ++draw) {
      Frame();
      const Vec3 first = WorldQuadQueue::FlatRuns().front().quads.front().position;
      EXPECT_NEAR(first.x, s.x * b + e.x * (1 - b), 1e-4f);
      EXPECT_NEAR(first.z, s.z * b + e.z * (1 - b), 1e-4f);
    }
    EXPECT_NEAR(z.phase, st.phaseAfter, 1e-4f);
  }
}

}  // namespace
