/*
 * Feeds hand-built and writer-made plane records to LMPlane::Read and checks the rectangle, axes
 * and normal derived from them. A record is full or compact, and either form can hold its texel
 * rectangle in single or double resolution, which is why several tests loop over dbl. The last
 * test loads whole members into a CollisionWorld and counts the planes and cell links that result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "collision/CollisionWorld.h"
#include "collision/LMPlane.h"
#include "core/ByteCursor.h"
#include "core/Log.h"
#include "core/Maths.h"

namespace {

void Expect(const Vec3& a, const Vec3& b, float tol = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// Where a plane is expected, the position must land on the end of the bytes, so a field read at
// the wrong width shows up. For kEnd and kSkipped the position is not checked.
LMPlane ReadOne(const std::vector<std::uint8_t>& bytes, bool dbl, LMPlaneFrame& frame,
                LMPlane::ReadResult expect = LMPlane::ReadResult::kPlane) {
  LMPlane p;
  std::size_t pos = 0;
  EXPECT_EQ(p.Read(bytes.data(), bytes.size(), pos, dbl, frame), expect);
  if (expect == LMPlane::ReadResult::kPlane) {
    EXPECT_EQ(pos, bytes.size());
  }
  return p;
}

// A full record: a vertical plane whose local z runs down the world's y.
std::vector<std::uint8_t> FullRecord(bool dbl, int w) {
  std::vector<std::uint8_t> b;
  ByteSink s(b);
  s.U32(7);
  s.U8(3);
  if (dbl) {
    s.U16(10), s.U16(20), s.U16(std::uint16_t(w)), s.U16(8);
  } else {
    s.U8(10), s.U8(20), s.U8(std::uint8_t(w)), s.U8(8);
  }
  // Centre (1, 2) in the plane's own x and z, u axis (1, 0), v axis (0, 1), half sizes 4 and 2.
  // The rectangle's first corner is then (1 - 4, 2 - 2) = (-3, 0).
  for (float f : {1.0f, 2.0f, 1.0f, 0.0f, 0.0f, 1.0f, 4.0f, 2.0f}) s.F32(f);
  s.Zeros(8);
  s.V3({1, 0, 0});   // row 0
  s.V3({0, -1, 0});  // row 2
  s.V3({0, 0, 1});   // row 1
  s.V3({5, 1, 6});   // row 3
  s.V3({0, 0, 3});   // normal, normalised on reading
  s.Zeros(1);
  return b;
}

}  // namespace

TEST(LMPlaneTest, FullFormBothResolutions) {
  for (bool dbl : {false, true}) {
    LMPlaneFrame f;
    const std::vector<std::uint8_t> bytes = FullRecord(dbl, dbl ? 256 : 0);
    EXPECT_EQ(bytes.size(), dbl ? 114u : 110u);
    const LMPlane p = ReadOne(bytes, dbl, f);
    EXPECT_EQ(p.id, 7u);
    EXPECT_EQ(p.page, 3);
    EXPECT_EQ(p.width, 256);  // a width byte of 0 means 256
    EXPECT_EQ(p.height, 8);
    Expect(p.normal, {0, 0, 1});
    EXPECT_EQ(f.matrix.m[1][2], 1);  // rows come as 0, 2, 1, 3
    // The local corner (-3, 0) goes through row 0 and the translation: (-3, 0, 0) + (5, 1, 6). A
    // step is the full size over the texel count, 8 / 256 along u and 4 / 8 along v.
    Expect(p.origin, {2, 1, 6});
    Expect(p.uStep, {8.0f / 256, 0, 0});
    Expect(p.vStep, {0, -0.5f, 0});
    EXPECT_NEAR(p.worldWidth, 8, 1e-4f);
    EXPECT_NEAR(p.worldHeight, 4, 1e-4f);
    EXPECT_NEAR(p.d, -6, 1e-5f);
    Vec3 w;
    LMPlane::TexelToWorld(p, f, 10 + 128, 20 + 4, w);  // the centre
    Expect(w, {6, -1, 6});
  }
}

TEST(LMPlaneTest, CompactFormAnglesMirrorAndDoubleRectangle) {
  struct Case {
    float angle;
    bool mirror;
    Vec3 u, v;
  } cases[] = {{-1.0f, false, {1, 0, 0}, {0, 0, 1}}, {1.0f, false, {1, 0, 0}, {0, 0, -1}}};
  for (const Case& c : cases)
    for (bool dbl : {false, true}) {
      std::vector<std::uint8_t> b;
      ByteSink s(b);
      // The flags sit in the top bits, the page starts at bit 21 and the id lies below it.
      // 0x80000000 marks the compact form; 0x10000000 makes the normal row 1 as it stands instead
      // of its negative.
      s.U32(0x80000000u | 0x10000000u | (c.mirror ? 0x40000000u : 0) | 5u << 21 | 0x12345);
      if (dbl) {
        // x, y and width take nine bits apiece, which leaves five for the low part of the height.
        // The extra height byte makes this form 39 bytes against 38.
        s.U32(300u | 400u << 9 | 17u << 18 | 5u << 27);
        s.U8(2);  // height 2 x 16 + 5
      } else {
        s.U8(1), s.U8(2), s.U8(16), s.U8(16);
      }
      s.U16(32768), s.U16(32768);  // origin about 0
      s.F32(c.angle);
      s.U16(LMCompactHalfCode(2)), s.U16(LMCompactHalfCode(2));
      s.U16(LMCompactTranslationCode(0, 0)), s.U16(LMCompactTranslationCode(1, 3)),
          s.U16(LMCompactTranslationCode(2, 0));
      s.F32(0), s.F32(0), s.F32(0);
      EXPECT_EQ(b.size(), dbl ? 39u : 38u);
      LMPlaneFrame f;
      const LMPlane p = ReadOne(b, dbl, f);
      EXPECT_EQ(p.id, 0x12345u);
      EXPECT_EQ(p.page, 5);
      if (dbl) {
        EXPECT_EQ(p.x, 300);
        EXPECT_EQ(p.y, 400);
        EXPECT_EQ(p.width, 17);
        EXPECT_EQ(p.height, 37);
      }
      EXPECT_NEAR(f.m[2], c.u.x, 1e-6f);
      EXPECT_NEAR(f.m[3], c.u.z, 1e-6f);
      EXPECT_NEAR(f.m[4], c.v.x, 1e-6f);
      EXPECT_NEAR(f.m[5], c.v.z, 1e-6f);
      Expect(p.normal, {0, 1, 0});
      EXPECT_NEAR(f.matrix.m[3][1], 3, 0.002f);
    }
  // The mirror flag with three angles negates rows 0 and 2.
  std::vector<std::uint8_t> b;
  ByteSink s(b);
  s.U32(0x80000000u | 0x40000000u);
  s.U8(0), s.U8(0), s.U8(4), s.U8(4);
  s.U16(0), s.U16(0), s.F32(-1), s.U16(100), s.U16(100), s.U16(0), s.U16(0), s.U16(0);
  s.F32(0), s.F32(0), s.F32(0);
  LMPlaneFrame f;
  const LMPlane p = ReadOne(b, false, f);
  EXPECT_EQ(f.matrix.m[0][0], -1);
  EXPECT_EQ(f.matrix.m[2][2], -1);
  EXPECT_EQ(f.matrix.m[1][1], 1);
  Expect(p.normal, {0, -1, 0});  // N clear: the negated row 1
}

TEST(LMPlaneTest, WritersRoundTripThroughTheReader) {
  LMPlaneRecord r;
  r.id = 42;
  r.page = 2;
  r.u = 4, r.v = 6, r.w = 40, r.h = 12;
  const float turn = 0.7f;
  r.frame.m[0] = 1.5f, r.frame.m[1] = -2.25f;
  r.frame.m[2] = std::cos(turn), r.frame.m[3] = std::sin(turn);
  // v is u turned by a quarter, because the compact form stores one float for both axes and could
  // not bring back a skewed pair.
  r.frame.m[4] = -std::sin(turn), r.frame.m[5] = std::cos(turn);
  r.frame.m[6] = 5, r.frame.m[7] = 1.5f;
  MatrixRotationX(r.frame.matrix, 0.3f);
  r.frame.matrix.m[3][0] = 10, r.frame.matrix.m[3][1] = 2, r.frame.matrix.m[3][2] = -7;
  // The compact form holds a sign flag rather than a normal of its own, so the normal has to be
  // row 1.
  r.normal = {r.frame.matrix.m[1][0], r.frame.matrix.m[1][1], r.frame.matrix.m[1][2]};
  for (bool dbl : {false, true})
    for (bool compact : {false, true}) {
      std::vector<std::uint8_t> b;
      ASSERT_TRUE(compact ? WriteLMPlaneCompact(r, dbl, b) : WriteLMPlaneFull(r, dbl, b));
      LMPlaneFrame f;
      const LMPlane p = ReadOne(b, dbl, f);
      // The compact form rounds, so its result is compared with the frame as QuantizeLMFrame
      // rounds it, and the full form's with the frame as given.
      LMPlaneFrame expect = r.frame;
      if (compact) {
        ASSERT_TRUE(QuantizeLMFrame(r.frame, expect));
      }
      LMPlane q = p;
      q.Derive(expect);
      Expect(p.origin, q.origin, 1e-4f);
      Expect(p.uStep, q.uStep, 1e-5f);
      Expect(p.normal, Vec3Normalize(r.normal), 1e-5f);
      EXPECT_EQ(p.id, 42u);
      EXPECT_EQ(p.width, 40);
    }
  // A normal that is no row 1 cannot be written compactly.
  r.normal = {1, 0, 0};
  std::vector<std::uint8_t> b;
  EXPECT_FALSE(WriteLMPlaneCompact(r, false, b));
  EXPECT_TRUE(b.empty());
}

TEST(LMPlaneTest, DamagedRecordsEndOrAreSkipped) {
  LMPlaneFrame f;
  std::vector<std::uint8_t> cut = FullRecord(false, 16);
  cut.resize(cut.size() - 1);
  ReadOne(cut, false, f, LMPlane::ReadResult::kEnd);
  // In double resolution a width of 0 is taken literally, unlike the single width byte, where it
  // means 256.
  ReadOne(FullRecord(true, 0), true, f, LMPlane::ReadResult::kSkipped);  // no texels
  std::vector<std::uint8_t> page = FullRecord(false, 16);
  page[4] = 40;  // beyond the last page
  ReadOne(page, false, f, LMPlane::ReadResult::kSkipped);
}

TEST(LMPlaneTest, SegmentNeedsTheInsideOfTheRectangle) {
  LMPlaneFrame f;
  const LMPlane p = ReadOne(FullRecord(false, 16), false, f);
  // Texel corner (10, 20) is the origin (2, 1, 6); u runs +x, v runs -y.
  float t, u, v;
  // From z = 7 a direction of -2 meets the plane z = 6 at t = 0.5. With 16 texels over 8 units,
  // 0.1 past the corner is 0.2 of a texel; u and v count from the rectangle's corner, not the
  // page's.
  EXPECT_TRUE(p.IntersectSegment({2.1f, 0.9f, 7}, {0, 0, -2}, t, u, v));
  EXPECT_NEAR(t, 0.5f, 1e-6f);
  EXPECT_NEAR(u, 0.1f / 0.5f, 1e-4f);
  EXPECT_NEAR(v, 0.1f / 0.5f, 1e-4f);
  EXPECT_FALSE(p.IntersectSegment({2.0f, 0.9f, 7}, {0, 0, -2}, t, u, v));  // u = 0 exactly
  EXPECT_FALSE(p.IntersectSegment({2.1f, 0.9f, 7}, {0, 0, -0.9f}, t, u, v));
  // The rectangle spans x from 2 to 10 and y from -3 to 1 at z = 6, so its nearest point is (2, 1,
  // 6), off by 1 in x and 3 in z.
  EXPECT_NEAR(p.DistanceSquaredTo({1, 1, 9}), 1 + 9, 1e-4f);
}

namespace {

// Static because the log hook below captures nothing and still needs a place to put its lines.
std::vector<std::string>& LoggedLines() {
  static std::vector<std::string> lines;
  return lines;
}

// A horizontal plane of half size `half` around (x, z), written compactly.
void AddFlatPlane(std::vector<std::uint8_t>& member, std::uint32_t id, float x, float z, float half) {
  LMPlaneRecord r;
  r.id = id;
  r.u = 0, r.v = 0, r.w = 16, r.h = 16;
  r.frame.m[2] = 1, r.frame.m[5] = -1;
  r.frame.m[6] = r.frame.m[7] = half;
  r.frame.matrix.m[3][0] = x, r.frame.matrix.m[3][2] = z;
  r.normal = {0, 1, 0};
  ASSERT_TRUE(WriteLMPlaneCompact(r, false, member));
}

}  // namespace

TEST(LMPlaneTest, PlaneLinksStayWithinWhatTheMemberCanAskFor) {
  // A world of extent 60 with empty triangle lists: cells of 3.75 units.
  CollisionWorld w;
  w.m_Extent = 60;
  std::vector<std::uint8_t> tris{0x7E, 0xFF, 0x7C, 0xFF};
  tris.resize(4 + 64 * 64 * 11 * 4, 0);
  ASSERT_TRUE(w.LoadCollision(std::vector<std::uint8_t>(4, 0), tris, {}));
  struct Case {
    const char* what;
    int whole;  // planes spanning the grid, written first
    int small;  // planes of one cell each
    int loaded;
  } cases[] = {
      {"an honest level", 3, 2000, 2003},
      // 24,800 bytes of 62-byte records: 8 grids and 12,400 links, 11 planes.
      {"small records spanning the grid", 400, 0, 11},
      {"the budget spent, later small planes go too", 20, 50, 8},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> member;
    for (int i = 0; i < c.whole; ++i) AddFlatPlane(member, std::uint32_t(i), 0, 0, 100);
    for (int i = 0; i < c.small; ++i)
      AddFlatPlane(member, std::uint32_t(c.whole + i), -55.0f + 3.75f * float(i % 28),
                   -55.0f + 3.75f * float(i / 28 % 28), 0.5f);
    LoggedLines().clear();
    SetLogConsoleHook([](const char* line, std::uint32_t) { LoggedLines().push_back(line); });
    // The cases share one world, so the counts below come out right only if a load drops the
    // planes of the load before.
    w.LoadLightmapPlanes(member);
    SetLogConsoleHook(nullptr);
    int planes = 0;
    for (auto* p = w.m_LMPlanes; p; p = p->next) ++planes;
    std::size_t links = 0;
    for (int x = 0; x < 64; ++x)
      for (int z = 0; z < 64; ++z)
        for (auto* p = w.m_Grid[x][z].planes; p; p = p->next) ++links;
    EXPECT_EQ(planes, c.loaded) << c.what;
    // The budget is eight full grids plus one link per two bytes of member. In the second case
    // that is 32,768 + 12,400 = 45,168: eleven planes of 4,096 links take 45,056, and a twelfth
    // would pass it.
    EXPECT_LE(links, 8 * 4096 + member.size() / 2) << c.what;
    const bool refused = planes < c.whole + c.small;
    bool logged = false;
    for (const std::string& l : LoggedLines())
      logged |= l.find("LMPInfo: plane") != std::string::npos && l.find("cell links") != std::string::npos;
    // Refused planes must be reported, and a level loaded whole must not log a refusal.
    EXPECT_EQ(logged, refused) << c.what;
  }
  w.FreeLightmapPlanes();
}
