/*
 * Checks how queued world geometry becomes draw calls. Vertices go in through the batch functions
 * or WorldQuadQueue, DrawWorldQueues sends both to the fixture's device, and the device logs each
 * call with its vertices and the state at that moment. Tests that draw the queues clear this log
 * first, so index 0 is the first call of that pass. Batches stay queued after a draw, so their
 * distances can still be updated then, and a test that queues afresh frees them first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "RenderFixture.h"
#include "core/Maths.h"
#include "platform/d3d/D3DTypes.h"
#include "render/RenderBatch.h"

namespace {

using namespace rtest;
namespace d3d = plat::d3d;

class BatchTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    CreateBatchStateBlocks();
    WorldQuadQueue::CreateDeviceObjects();
    WritePicture("bmp\\a.bmp", Solid(8, 4, 0xFFFF0000u));
    WritePicture("bmp\\b.bmp", Solid(8, 8, 0xFF00FF00u));
    a_ = LoadTexture("bmp\\a.bmp");
    b_ = LoadTexture("bmp\\b.bmp");
  }
  void TearDown() override {
    ReleaseBatchStateBlocks();
    WorldQuadQueue::ReleaseDeviceObjects();
    RenderTest::TearDown();
  }
  // Primitives drawn, piece by piece.
  std::vector<std::uint32_t> Pieces() const {
    std::vector<std::uint32_t> p;
    for (const auto& d : device_->draws) p.push_back(d.call.primitiveCount);
    return p;
  }
  // a_ is 8 x 4 and b_ 8 x 8 pixels; the scaled quad and the sub-picture checks depend on these
  // sizes.
  Texture* a_ = nullptr;
  Texture* b_ = nullptr;
};

// x and the low bits of the colour hold the vertex's index, so a vertex found in the log tells
// where in the source it came from.
std::vector<LineVertex3D> Line(int n) {
  std::vector<LineVertex3D> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) v[std::size_t(i)] = {float(i), float(i % 2), 0, 0xFF000000u | std::uint32_t(i)};
  return v;
}

TEST_F(BatchTest, EmptyBatchesAreNotQueuedAndCountsFollowTheType) {
  auto v = Line(24);
  QueueLineBatch3D(v.data(), 0, d3d::D3DPT_LINELIST, false, false);
  EXPECT_EQ(BatchList(kBatchColoured), nullptr);
  QueueLineBatch3D(v.data(), 24, 9, false, false);  // no such primitive type
  EXPECT_EQ(BatchList(kBatchColoured), nullptr);
  QueueLineBatch3D(v.data(), 24, d3d::D3DPT_LINELIST, false, false);
  QueueLineBatch3D(v.data(), 4, d3d::D3DPT_TRIANGLESTRIP, true, true);
  device_->ClearLog();
  DrawWorldQueues();
  // 24 vertices make 12 separate lines; a strip of 4 makes 4 - 2 = 2 triangles.
  EXPECT_EQ(Pieces(), (std::vector<std::uint32_t>{12, 2}));
  // Flags switch z writes and the z test off for their batch only.
  EXPECT_EQ(device_->draws[0].state.rs[d3d::D3DRS_ZENABLE], 1u);
  EXPECT_EQ(device_->draws[1].state.rs[d3d::D3DRS_ZENABLE], 0u);
  EXPECT_EQ(device_->draws[1].state.rs[d3d::D3DRS_ZWRITEENABLE], 0u);
  EXPECT_EQ(device_->draws[0].state.rs[d3d::D3DRS_CULLMODE], d3d::D3DCULL_NONE);
  std::uint32_t z = 0;
  device_->GetRenderState(d3d::D3DRS_ZENABLE, &z);
  EXPECT_EQ(z, 1u);
  FreeRenderBatches();
  EXPECT_EQ(BatchList(kBatchColoured), nullptr);
}

TEST_F(BatchTest, BatchesLargerThanTheirBufferAreSplit) {
  ASSERT_EQ(BatchBufferVertices(kBatchColoured), 30);
  auto v = Line(100);
  // With 30 vertices a piece, a line list draws 15 lines, and the last 10 vertices give 5. A
  // triangle list gets 33 triangles from 100 vertices, the odd vertex being dropped. A line strip
  // draws 29 lines a piece: 99 = 3 x 29 + 12. Strips and fans of triangles draw 28: 98 = 3 x 28 +
  // 14.
  struct {
    int type;
    std::vector<std::uint32_t> pieces;
  } cases[] = {
      {d3d::D3DPT_LINELIST, {15, 15, 15, 5}},     {d3d::D3DPT_TRIANGLELIST, {10, 10, 10, 3}},
      {d3d::D3DPT_LINESTRIP, {29, 29, 29, 12}},   {d3d::D3DPT_TRIANGLESTRIP, {28, 28, 28, 14}},
      {d3d::D3DPT_TRIANGLEFAN, {28, 28, 28, 14}}, {d3d::D3DPT_POINTLIST, {30, 30, 30, 10}},
  };
  for (const auto& c : cases) {
    QueueLineBatch3D(v.data(), 100, c.type, false, false);
    device_->ClearLog();
    DrawWorldQueues();
    EXPECT_EQ(Pieces(), c.pieces) << c.type;
    FreeRenderBatches();
  }
  // A split strip repeats the two joining vertices; a fan repeats its centre.
  QueueLineBatch3D(v.data(), 100, d3d::D3DPT_TRIANGLESTRIP, false, false);
  QueueLineBatch3D(v.data(), 100, d3d::D3DPT_TRIANGLEFAN, false, false);
  device_->ClearLog();
  DrawWorldQueues();
  ASSERT_EQ(device_->draws.size(), 8u);
  auto first = [&](int draw, int i) {
    return reinterpret_cast<const LineVertex3D*>(device_->draws[std::size_t(draw)].vertices.data())[i].x;
  };
  // Draws 0 to 3 are the strip, 4 to 7 the fan. The strip's first piece ends with vertices 28 and
  // 29, so the second starts at 28.
  EXPECT_EQ(first(1, 0), 28.0f);
  EXPECT_EQ(first(5, 0), 0.0f);
  // After the centre comes 29, the last vertex of the piece before; without it the triangle
  // between 29 and 30 would be missing.
  EXPECT_EQ(first(5, 1), 29.0f);
}

TEST_F(BatchTest, KindsSetTheirOperationsAndTextures) {
  TexVertex3D t[3] = {{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {0, 1, 0, 0, 1}};
  ColourTexVertex3D c[3] = {{0, 0, 0, 0x80FFFFFFu, 0, 0}, {1, 0, 0, 0x80FFFFFFu, 1, 0}, {0, 1, 0, 0x80FFFFFFu, 0, 1}};
  QueuePlainTexturedBatch3D(t, 3, d3d::D3DPT_TRIANGLELIST, a_, false, false);
  QueueModulatedBatch3D(c, 3, d3d::D3DPT_TRIANGLELIST, b_, false, false);
  QueueTexturedBatch3D(c, 3, d3d::D3DPT_TRIANGLELIST, b_, d3d::D3DTOP_ADD, d3d::D3DTOP_SELECTARG1, false, false);
  device_->ClearLog();
  DrawWorldQueues();
  ASSERT_EQ(device_->draws.size(), 3u);
  const auto& s0 = device_->draws[0].state;  // kind 3
  // The format code stands in the place of a vertex shader. Without D3DFVF_DIFFUSE there is no
  // vertex colour, so the texture alone gives the colour.
  EXPECT_EQ(s0.vertexShader, d3d::D3DFVF_XYZ | d3d::D3DFVF_TEX1);
  EXPECT_EQ(s0.tss[0][d3d::D3DTSS_COLOROP], d3d::D3DTOP_SELECTARG1);
  EXPECT_NE(s0.textures[0], nullptr);
  const auto& s1 = device_->draws[1].state;  // kind 0, modulated
  EXPECT_EQ(s1.vertexShader, d3d::D3DFVF_XYZ | d3d::D3DFVF_DIFFUSE | d3d::D3DFVF_TEX1);
  EXPECT_EQ(s1.tss[0][d3d::D3DTSS_ALPHAOP], d3d::D3DTOP_MODULATE);
  EXPECT_EQ(device_->draws[2].state.tss[0][d3d::D3DTSS_COLOROP], d3d::D3DTOP_ADD);
  EXPECT_EQ(device_->draws[2].state.tss[0][d3d::D3DTSS_ALPHAOP], d3d::D3DTOP_SELECTARG1);
  gRender.cameraPosition = {0, 0, -10};
  float maxDistance = 0;
  UpdateBatchDistances(&maxDistance);
  // The camera is 10 from the corner at the origin but about 10.05 from the corner (1, 0, 0), so
  // the result is not the farthest vertex's distance.
  EXPECT_FLOAT_EQ(maxDistance, 10.0f);
}

TEST_F(BatchTest, WorldQuadRunsFacingTheCamera) {
  WorldQuadQueue::AddFlat(a_, {0, 0, 0}, 2, 1, false);
  WorldQuadQueue::AddFlat(a_, {5, 0, 0}, 2, 1, true);
  EXPECT_EQ(WorldQuadQueue::FlatRuns().size(), 1u);
  WorldQuadQueue::AddFlat(b_, {0, 0, 0}, 2, 1, false);
  WorldQuadQueue::AddScaled(a_, {0, 0, 0}, 0.5f, false);
  // The two a_ quads shared a run although their z-test flags differ. This last a_ quad comes
  // after b_, so it opens a run of its own instead of rejoining the first.
  EXPECT_EQ(WorldQuadQueue::FlatRuns().size(), 3u);
  // A view turned a quarter about y: the camera's right is world -z... as its first column says.
  MatrixRotationY(gRender.view, float(M_PI / 2));
  device_->ClearLog();
  DrawWorldQueues();
  ASSERT_EQ(device_->draws.size(), 4u);
  const auto* v = reinterpret_cast<const ColourTexVertex3D*>(device_->draws[0].vertices.data());
  const Vec3 right = {gRender.view.m[0][0], gRender.view.m[1][0], gRender.view.m[2][0]};
  // Vertices go left top, left bottom, right top, right bottom, so 2 minus 0 is the width of 2
  // along the camera's right.
  EXPECT_NEAR(v[2].x - v[0].x, 2 * right.x, 1e-5);
  EXPECT_NEAR(v[2].z - v[0].z, 2 * right.z, 1e-5);
  EXPECT_NEAR(v[0].y - v[1].y, 1.0f, 1e-5);  // left top above left bottom
  EXPECT_EQ(v[0].u, 0.0f);
  EXPECT_EQ(v[3].v, 1.0f);
  // The no-z-test quad draws without the test; the next one has it again.
  EXPECT_EQ(device_->draws[1].state.rs[d3d::D3DRS_ZENABLE], 0u);
  EXPECT_EQ(device_->draws[2].state.rs[d3d::D3DRS_ZENABLE], 1u);
  EXPECT_EQ(device_->draws[0].state.tss[0][d3d::D3DTSS_COLOROP], d3d::D3DTOP_SELECTARG1);
  // AddScaled: display size (8 x 4) times 0.5.
  const auto* s = reinterpret_cast<const ColourTexVertex3D*>(device_->draws[3].vertices.data());
  // The turned view lays the width along z, hence the length in the x-z plane: 8 x 0.5 = 4.
  EXPECT_NEAR(std::hypot(s[2].x - s[0].x, s[2].z - s[0].z), 4.0f, 1e-4);
  WorldQuadQueue::FreeAll();
  EXPECT_TRUE(WorldQuadQueue::FlatRuns().empty());
}

TEST_F(BatchTest, SpannedAndOrientedQuadsAndSubPictures) {
  // The rectangle runs from (0, 4) to (4, 8) in the 8 x 8 picture, so u spans 0 to 0.5 and v 0.5
  // to 1 in the checks below.
  Texture* sub = Texture::CreateSubPicture(b_, 0, 4, 4, 8);
  WorldQuadQueue::AddSpanned(b_, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 2, 4, false);
  WorldQuadQueue::AddSpannedBlend(sub, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 2, 2, d3d::D3DTOP_MODULATE,
                                  d3d::D3DTOP_MODULATE, 0x80FF0000u, false);
  ASSERT_EQ(WorldQuadQueue::SpannedRuns().size(), 1u);  // the sub-picture joins its master's run
  // Read in full before the next quad is added: a new run can move the others and leave this
  // reference dangling.
  const auto& q = WorldQuadQueue::SpannedRuns()[0].quads;
  // Width 2 and height 4 about the centre: corner 0 is half of each away, at (-1, 2).
  EXPECT_EQ(q[0].vertices[0].x, -1.0f);
  EXPECT_EQ(q[0].vertices[0].y, 2.0f);
  EXPECT_EQ(q[1].vertices[0].u, 0.0f);
  EXPECT_EQ(q[1].vertices[1].v, 1.0f);
  EXPECT_EQ(q[1].vertices[2].u, 0.5f);
  EXPECT_EQ(q[1].vertices[0].v, 0.5f);
  // Turned a quarter about y: the first axis becomes the first column of RotationY.
  WorldQuadQueue::AddOriented(a_, {0, 0, 0}, {0, float(M_PI / 2), 0}, 2, 2, false);
  const auto& o = WorldQuadQueue::SpannedRuns().back().quads.back();
  EXPECT_NEAR(o.vertices[2].x - o.vertices[0].x, 0.0f, 1e-5);
  EXPECT_NEAR(std::fabs(o.vertices[2].z - o.vertices[0].z), 2.0f, 1e-5);
  gRender.cameraPosition = {0, 0, 3};
  float maxDistance = 0;
  WorldQuadQueue::UpdateDistances(&maxDistance);
  EXPECT_FLOAT_EQ(maxDistance, 3.0f);
  device_->ClearLog();
  DrawWorldQueues();
  ASSERT_EQ(device_->draws.size(), 3u);
  EXPECT_EQ(reinterpret_cast<const ColourTexVertex3D*>(device_->draws[1].vertices.data())[0].colour, 0x80FF0000u);
  delete sub;
}

TEST_F(BatchTest, BillboardsImmediateOrQueued) {
  const Vec3 p{1, 2, 3};
  // With the last two flags true the billboard is drawn at once, without DrawWorldQueues.
  DrawBillboard(a_, &p, 0xFFFFFFFFu, 0.5f, 0, d3d::D3DTOP_SELECTARG2, d3d::D3DTOP_MODULATE, true, true);
  ASSERT_EQ(device_->draws.size(), 1u);
  EXPECT_EQ(device_->draws[0].call.primitiveCount, 2u);
  EXPECT_EQ(device_->draws[0].state.rs[d3d::D3DRS_ZENABLE], 0u);
  EXPECT_EQ(device_->draws[0].state.tss[0][d3d::D3DTSS_COLOROP], d3d::D3DTOP_SELECTARG2);
  std::uint32_t zw = 0;
  device_->GetRenderState(d3d::D3DRS_ZWRITEENABLE, &zw);
  EXPECT_EQ(zw, 1u);  // put back
  DrawBillboard(a_, &p, 0xFFFFFFFFu, 0.5f, 0, d3d::D3DTOP_SELECTARG2, d3d::D3DTOP_MODULATE, false, false);
  RenderBatch* b = BatchList(kBatchColourTextured);
  ASSERT_NE(b, nullptr);
  // The same SELECTARG2 is stored as SELECTARG1 when the billboard is queued, while the alpha
  // operation passes unchanged.
  EXPECT_EQ(b->colourOp, int(d3d::D3DTOP_SELECTARG1));
  EXPECT_EQ(b->alphaOp, int(d3d::D3DTOP_MODULATE));
  EXPECT_EQ(b->noZWrite, 1);
  EXPECT_EQ(b->vertexCount, 6);
}

}  // namespace
