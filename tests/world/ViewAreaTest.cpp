// The view area against a brute-force fan of rays over hand-made levels, its
// vertex cap, its recompute rule and its colours.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "collision/CollisionTestSupport.h"
#include "core/Maths.h"
#include "platform/d3d/RecordingDevice.h"
#include "render/RenderContext.h"
#include "world/ViewArea.h"

namespace {

constexpr float kMaterialStone = 3;
constexpr std::int32_t kSeeThrough = std::int32_t(0x10000000 | 3);

// Values that do not matter for the shape: the distance from the origin.
class FlatValues final : public ViewAreaValues {
 public:
  int calls = 0;
  float Value(const Vec3& p, float* k) override {
    ++calls;
    *k = 2;
    return std::hypot(p.x, p.z) * 0.5f;
  }
};

// A vertical wall from a to b (x, z) between two heights.
void Wall(TestLevel& level, float ax, float az, float bx, float bz, float y0, float y1, int list = 4,
          std::int32_t material = std::int32_t(kMaterialStone)) {
  level.Quad({ax, y0, az}, {bx, y0, bz}, {bx, y1, bz}, {ax, y1, az}, list, material);
}

// Nearest crossing of the ray with a triangle (Moller-Trumbore), or -1.
float RayTriangle(const Vec3& o, const Vec3& d, const Vec3& a, const Vec3& b, const Vec3& c) {
  const Vec3 e1 = b - a, e2 = c - a;
  const Vec3 p = Cross(d, e2);
  const float det = Dot(e1, p);
  if (std::fabs(det) < 1e-9f) return -1;
  const Vec3 t = o - a;
  const float u = Dot(t, p) / det;
  if (u < 0 || u > 1) return -1;
  const Vec3 q = Cross(t, e1);
  const float v = Dot(d, q) / det;
  if (v < 0 || u + v > 1) return -1;
  const float r = Dot(e2, q) / det;
  return r > 0 ? r : -1;
}

// The nearest solid sight-stopping triangle or the level's side along a
// horizontal ray.
float BruteDistance(const TestLevel& level, const Vec3& eye, const Vec3& d) {
  float best = 1e9f;
  for (const TestLevel::Tri& t : level.tris) {
    if (t.list > 7 || t.material == -1 || std::uint32_t(t.material) >= (1u << 28)) continue;
    const float r = RayTriangle(eye, d, t.a, t.b, t.c);
    if (r > 0) best = std::min(best, r);
  }
  const float e = level.extent;
  for (float s : {-e, e}) {
    if (std::fabs(d.x) > 1e-9f && (s - eye.x) / d.x > 0) best = std::min(best, (s - eye.x) / d.x);
    if (std::fabs(d.z) > 1e-9f && (s - eye.z) / d.z > 0) best = std::min(best, (s - eye.z) / d.z);
  }
  return best;
}

struct FanCase {
  const char* name;
  Vec3 eye;
  float yaw, half;
};

TestLevel ClutteredLevel() {
  TestLevel level;
  level.extent = 32;
  Wall(level, -6, 8, 6, 8, 0, 3);                  // across the front
  Wall(level, -2, 4, 3, 10, 0, 3);                 // crosses it
  Wall(level, 1, 3, 1.5f, 3, 0, 3);                // a short near piece
  Wall(level, 4, -3, 4, 5, 0, 3);                  // on the right
  Wall(level, -5, -4, -3, 6, 0, 3);                // on the left, slanted
  Wall(level, -1, -6, 2, -7, 0, 3);                // behind
  Wall(level, -8, 2, -8, 12, 0, 1);                // below the eye: no cover
  Wall(level, 8, 2, 8, 12, 2.5f, 4);               // above the eye: no cover
  Wall(level, -4, 2, 4, 2, 0, 3, 4, kSeeThrough);  // a fence of see-through texels
  Wall(level, -4, 1, 4, 1, 0, 3, 9);               // a list that does not stop sight
  // A sloped roof edge crossing the eye's height.
  level.tris.push_back({{6, 0, 12}, {12, 3, 12}, {9, 3, 16}, 4, 3, -1});
  return level;
}

class ViewAreaTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ReleaseViewAreaStates();
    if (recorder_) recorder_->Release();
    gRender.device = nullptr;
  }
  plat::d3d::RecordingDevice* Recorder() {
    if (!recorder_) recorder_ = plat::d3d::CreateRecordingDevice(64, 64);
    gRender.device = recorder_;
    return recorder_;
  }
  plat::d3d::RecordingDevice* recorder_ = nullptr;
};

// For every angle of the cone the boundary is the nearest cover a ray from
// the eye meets (or the level's side); where the ray grazes an end of a wall
// the boundary jumps, and the fan skips those rays.
TEST_F(ViewAreaTest, BoundaryIsTheNearestCoverOfARayFan) {
  const TestLevel level = ClutteredLevel();
  HeadlessWorld world;
  ASSERT_TRUE(level.Load(world));
  const FanCase cases[] = {
      {"narrow cone", {0.3f, 1.5f, -0.7f}, 0.2f, 1.1f},
      {"wider than a half circle", {0.3f, 1.5f, -0.7f}, 2.0f, 2.2f},
      {"full circle", {-0.6f, 1.5f, 0.4f}, 4.0f, kPi},
      {"eye near a corner", {3.5f, 1.5f, 4.6f}, 1.0f, 1.4f},
  };
  for (const FanCase& c : cases) {
    SCOPED_TRACE(c.name);
    ViewArea area;
    FlatValues values;
    const ViewAreaInputs in{c.eye, {0, c.yaw, 0}, c.half};
    area.last = in;
    area.Compute(in, world, values);
    ASSERT_FALSE(area.spans.empty());
    for (std::size_t i = 1; i < area.spans.size(); ++i) {
      EXPECT_LE(area.spans[i - 1].a0, area.spans[i - 1].a1);
      EXPECT_NEAR(area.spans[i - 1].a1, area.spans[i].a0, 1e-4f) << "span " << i;
    }
    const Vec3 forward = HeadingDirection(c.yaw), right{std::cos(c.yaw), 0, std::sin(c.yaw)};
    const float first = std::fmin(c.half, kPi - 1e-3f);
    EXPECT_NEAR(area.spans.front().a0,
                ViewAngle(forward, right, -std::sin(first) * right.x + std::cos(first) * forward.x,
                          -std::sin(first) * right.z + std::cos(first) * forward.z),
                2e-3f);
    int checked = 0;
    constexpr int kRays = 1440;
    for (int i = 0; i < kRays; ++i) {
      const float t = -c.half + 2 * c.half * (float(i) + 0.5f) / float(kRays);
      auto dirOf = [&](float a) { return forward * std::cos(a) + right * std::sin(a); };
      const Vec3 d = dirOf(t);
      const float brute = BruteDistance(level, c.eye, d);
      const float before = BruteDistance(level, c.eye, dirOf(t - 2e-3f));
      const float after = BruteDistance(level, c.eye, dirOf(t + 2e-3f));
      if (std::fabs(before - brute) > 0.05f * brute || std::fabs(after - brute) > 0.05f * brute) continue;
      const float area2 = area.BoundaryAt(ViewAngle(forward, right, d.x, d.z));
      ASSERT_GE(area2, 0) << "no span at ray " << i;
      EXPECT_NEAR(std::sqrt(area2), brute, 2e-3f * std::fmax(1.0f, brute)) << "ray " << i << " at " << t;
      ++checked;
    }
    EXPECT_GT(checked, kRays * 9 / 10);
    EXPECT_EQ(area.vertexCount, int(area.triangles.size()));
    EXPECT_EQ(area.vertexCount % 3, 0);
    EXPECT_GT(area.vertexCount, 0);
  }
}

// The area never reaches nearer than 0.3 to the eye: inside a closet of
// walls 0.2 away (corners 0.28) nothing is drawn at all.
TEST_F(ViewAreaTest, WedgesShorterThanTheInnerCutMakeNoTriangles) {
  TestLevel level;
  const float r = 0.2f;
  Wall(level, -r, -r, r, -r, 0, 3);
  Wall(level, r, -r, r, r, 0, 3);
  Wall(level, r, r, -r, r, 0, 3);
  Wall(level, -r, r, -r, -r, 0, 3);
  HeadlessWorld world;
  ASSERT_TRUE(level.Load(world));
  ViewArea area;
  FlatValues values;
  area.Compute({{0, 1.5f, 0}, {0, 0.3f, 0}, kPi}, world, values);
  EXPECT_FALSE(area.spans.empty());
  EXPECT_TRUE(area.triangles.empty());
  EXPECT_EQ(area.vertexCount, 0);
}

// A palisade of posts all around gives far more than 60,000 vertices: no
// buffer is made and nothing is drawn, and that is no failure. A small area
// goes into one buffer and one draw of its triangles.
TEST_F(ViewAreaTest, MoreThanSixtyThousandVerticesDrawNothing) {
  plat::d3d::RecordingDevice* dev = Recorder();
  TestLevel level;
  level.extent = 64;
  for (int i = 0; i < 900; ++i) {
    const float a = kTwoPi * float(i) / 900, b = kTwoPi * (float(i) + 0.5f) / 900;
    const float r = 20 + float(i % 7);
    Wall(level, r * std::cos(a), r * std::sin(a), r * std::cos(b), r * std::sin(b), 0, 3);
  }
  HeadlessWorld world;
  ASSERT_TRUE(level.Load(world));
  ViewArea area;
  FlatValues values;
  area.Compute({{0, 1.5f, 0}, {0, 0, 0}, kPi}, world, values);
  EXPECT_GT(area.vertexCount, ViewArea::kMaxVertices);
  EXPECT_TRUE(area.Upload());
  EXPECT_EQ(area.vertexBuffer, nullptr);
  dev->BeginScene();
  dev->ClearLog();
  area.Draw();
  EXPECT_TRUE(dev->draws.empty());

  area.Compute({{0, 1.5f, 0}, {0, 0, 0}, 0.5f}, world, values);
  ASSERT_GT(area.vertexCount, 0);
  ASSERT_LE(area.vertexCount, ViewArea::kMaxVertices);
  ASSERT_TRUE(area.Upload());
  ASSERT_NE(area.vertexBuffer, nullptr);
  dev->ClearLog();
  area.Draw();
  ASSERT_EQ(dev->draws.size(), 1u);
  EXPECT_EQ(dev->draws[0].call.primitiveCount, std::uint32_t(area.vertexCount / 3));
  EXPECT_EQ(dev->draws[0].stride, sizeof(ViewVertex));
  dev->EndScene();
}

// Changed inputs wait a quarter of a second of real time; steady inputs
// keep the area; a button press or a fire-kind change computes at once.
TEST_F(ViewAreaTest, RecomputeRule) {
  TestLevel level;
  Wall(level, -3, 5, 3, 5, 0, 3);
  HeadlessWorld world;
  ASSERT_TRUE(level.Load(world));
  ViewArea area;
  FlatValues values;
  const ViewAreaInputs still{{0, 1.5f, 0}, {0, 0, 0}, 1.0f};
  ViewAreaInputs moving = still;
  area.SetMode(true, true);
  EXPECT_TRUE(area.Step(still, 0.016f, world, values));
  for (int i = 0; i < 6000; ++i) ASSERT_FALSE(area.Step(still, 0.016f, world, values));  // 96 s standing
  EXPECT_EQ(area.computations, 1);

  struct Frame {
    float step;
    bool computes;
  };
  const Frame frames[] = {{0.1f, false}, {0.1f, false}, {0.1f, true}, {0.2f, false}, {0.1f, true}};
  for (const Frame& f : frames) {
    moving.eye.x += 0.05f;
    EXPECT_EQ(area.Step(moving, f.step, world, values), f.computes) << "after a step of " << f.step;
  }
  EXPECT_EQ(area.last.eye.x, moving.eye.x);

  area.SetMode(false, true);
  EXPECT_TRUE(area.Step(moving, 0, world, values));
  area.Invalidate();
  EXPECT_TRUE(area.Step(moving, 0, world, values));
  EXPECT_EQ(area.mode, 0);
}

TEST(ViewAreaColourTest, ValuesFromGreenToRed) {
  struct Row {
    float v, k;
    std::uint32_t argb;
  };
  const Row rows[] = {
      {0, 2, 0x4600FF00u},       // sure: green, the least opacity
      {0, 0.05f, 0xFF00FF00u},   // inside the aim: opaque
      {10.01f, 2, 0x46FFFC00u},  // half way: yellow
      {5.01f, 2, 0x46DBFC00u},   // h 57
      {13.0f, 2, 0x3FFF6400u},   // h 52: orange, alpha from the time value
      {20, 2, 0x14FF0000u},      // hopeless: faint red
      {0, 1.5f, 0x7F00FF00u},    // a short time value: 255 / 2
  };
  for (const Row& r : rows) EXPECT_EQ(ViewAreaColour(r.v, r.k), r.argb) << r.v << " " << r.k;
}

}  // namespace
