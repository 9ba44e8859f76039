/*
 * Builds key matrices in memory, writes them with the animation writer and parses the bytes back
 * to check the reader. The same bytes are also patched or cut to see them refused, trimmed by kept
 * counts and frame ranges, and sampled between frames. Timing runs on 4800 ticks a second, with
 * 160 ticks a frame by default. Tolerances differ on purpose: compact keys are rebuilt from six
 * values and come back less exactly than full ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "core/Maths.h"
#include "models/Animation.h"
#include "models/AnimationWriter.h"

namespace {

// Multiplies the turns in the order y, z, x, with the y angle negated. The translation is written
// into the last row after the product, so the turns do not move it.
Matrix4 Turn(float x, float y, float z, Vec3 t = {}) {
  Matrix4 ry, rz, rx;
  MatrixRotationY(ry, -y);
  MatrixRotationZ(rz, z);
  MatrixRotationX(rx, x);
  Matrix4 m = ry * rz * rx;
  m.m[3][0] = t.x, m.m[3][1] = t.y, m.m[3][2] = t.z;
  return m;
}

// Returns the largest difference of a single element, so one bound covers all sixteen.
float MaxDiff(const Matrix4& a, const Matrix4& b) {
  float d = 0;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) d = std::fmax(d, std::fabs(a.m[r][c] - b.m[r][c]));
  return d;
}

// Frames of `bones` keys: bone b in frame f turns by f * (b + 1) * 0.1 about x.
std::vector<std::vector<Matrix4>> Frames(int frames, int bones) {
  std::vector<std::vector<Matrix4>> out(static_cast<std::size_t>(frames),
                                        std::vector<Matrix4>(static_cast<std::size_t>(bones)));
  for (int f = 0; f < frames; ++f)
    for (int b = 0; b < bones; ++b) out[f][b] = Turn(0.1f * f * (b + 1), 0, 0, Vec3(0, 0.5f * b, 0));
  return out;
}

// Passes true for the flag that asks for the frames as well as the length; the header test below
// passes false. The default range of -1 to -1 means all kept frames.
bool ParseFull(Animation& a, const std::vector<std::uint8_t>& d, int bones, int first = -1, int last = -1,
               bool snap = false) {
  return a.Parse(d.data(), d.size(), first, last, true, snap, bones, "test");
}

// A failed ASSERT returns from the function it stands in, which must therefore be void. It ends
// this helper but not the calling test.
void PutI32(std::vector<std::uint8_t>& d, std::size_t at, int v) {
  ASSERT_GE(d.size(), at + 4);
  std::uint32_t u = std::uint32_t(v);
  std::memcpy(d.data() + at, &u, 4);  // little-endian host
}

TEST(AnimationTest, DamagedDataIsRefused) {
  AnimationWriteOptions compact;
  // Both layouts are patched by offset below. The compact one has the frame count at 4, the ticks
  // at 8 and the first key at 20, made of a present byte, a kind byte and the values. The plain
  // one lacks the 4-byte magic and the kind byte, so its first key is at 16 and its values start
  // at 17.
  const auto good = WriteAnimationData(Frames(3, 2), compact);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> data;
    int bones = 2;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"header only", {good.begin(), good.begin() + 10}});
  {
    auto d = good;
    PutI32(d, 4, 0);
    cases.push_back({"no frames", d});
  }
  {
    auto d = good;
    PutI32(d, 8, -160);
    cases.push_back({"negative ticks", d});
  }
  cases.push_back({"bones differ from the skeleton", good, 3});
  {
    auto d = good;
    // A cleared present byte means that the key is shared with an earlier frame, and frame 0 has
    // none before it.
    d[16 + 4] = 0;  // first key of frame 0: present byte
    cases.push_back({"shared key in frame 0", d});
  }
  {
    auto d = good;
    d[16 + 4 + 1] = 7;  // its kind
    cases.push_back({"unknown key kind", d});
  }
  cases.push_back({"cut in a key", {good.begin(), good.begin() + 40}});
  // The kept count stands at the very end, so losing two bytes leaves the keys whole and cuts just
  // the count.
  cases.push_back({"kept count missing", {good.begin(), good.end() - 2}});
  {
    auto d = WriteAnimationData(Frames(1, 1), AnimationWriteOptions{160, false});
    float nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(&d[12 + 4 + 1], &nan, 4);
    cases.push_back({"a value that is not a number", d, 1});
  }
  {
    auto d = good;
    PutI32(d, 4, 0x7FFFFFFF);  // far more frames than bytes
    cases.push_back({"frame count beyond the data", d});
  }
  {
    auto d = good;
    PutI32(d, 8, 0x7FFFFFF0);  // a length no tick count holds
    cases.push_back({"ticks beyond a tick count", d});
  }
  for (const Case& c : cases) {
    Animation a;
    EXPECT_FALSE(ParseFull(a, c.data, c.bones)) << c.what;
    // Refusal must also leave the object without frames, even where the damage comes after keys
    // that read well.
    EXPECT_FALSE(a.HasFrames()) << c.what;
  }
}

TEST(AnimationTest, WrittenKeysComeBack) {
  // Turns in every direction, one past a half turn about y, and a bone that holds still.
  std::vector<std::vector<Matrix4>> frames(4, std::vector<Matrix4>(3));
  for (int f = 0; f < 4; ++f) {
    frames[f][0] = Turn(0.3f * f, 0.5f - 0.4f * f, -0.2f * f, Vec3(0.1f * f, 1, 0));
    frames[f][1] = Turn(0.1f, 2.8f, 0.3f * f);
    frames[f][2] = Turn(0.2f, 0, 0, Vec3(0, 0.4f, 0));
  }
  frames[2][0].m[0][1] += 0.25f;  // a sheared key only a full key can hold
  AnimationWriteStats stats;
  auto data = WriteAnimationData(frames, AnimationWriteOptions{}, &stats);
  EXPECT_GT(stats.compact1, 0);
  EXPECT_GT(stats.compact2, 0);
  EXPECT_EQ(stats.full, 1);
  // Bone 2 holds still, so its keys in frames 1, 2 and 3 are all shared with frame 0, which makes
  // three.
  EXPECT_EQ(stats.shared, 3);
  Animation a;
  ASSERT_TRUE(ParseFull(a, data, 3));
  ASSERT_EQ(a.FrameCount(), 4);
  for (int f = 0; f < 4; ++f)
    for (int b = 0; b < 3; ++b) EXPECT_LT(MaxDiff(a.Key(f, b), frames[f][b]), 2e-5f) << f << " " << b;
  EXPECT_TRUE(a.SharesKey(1, 2, 2));
  // The same keys without the magic: full keys only.
  Animation plain;
  ASSERT_TRUE(ParseFull(plain, WriteAnimationData(frames, AnimationWriteOptions{160, false}), 3));
  // A full key stores the matrix elements themselves, hence the tighter bound than for the compact
  // keys above.
  EXPECT_LT(MaxDiff(plain.Key(3, 0), frames[3][0]), 1e-6f);
}

TEST(AnimationTest, CompactKindTwoIsKindOneHalfTurned) {
  const float v[6] = {0.3f, -0.7f, 0.4f, 1, 2, 3};
  // Both kinds take the same six values, three for the turn and three for the position. Negating
  // rows 0 and 2 while keeping row 1 is a half turn about the bone's own y axis, and the position
  // stays.
  Matrix4 k1 = CompactKeyMatrix(1, v), k2 = CompactKeyMatrix(2, v);
  for (int c = 0; c < 3; ++c) {
    EXPECT_FLOAT_EQ(k2.m[0][c], -k1.m[0][c]);
    EXPECT_FLOAT_EQ(k2.m[1][c], k1.m[1][c]);
    EXPECT_FLOAT_EQ(k2.m[2][c], -k1.m[2][c]);
  }
  EXPECT_EQ(k2.m[3][0], 1);
  EXPECT_EQ(k2.m[3][2], 3);
}

TEST(AnimationTest, KeptFramesRangesAndReferencePose) {
  const auto frames = Frames(10, 2);
  struct Case {
    int kept, first, last;
    bool snap;
    int expectFrames;
    int expectFirstSource;  // the source frame that became frame 0
  };
  // Ranges include both ends, so 3 to 7 gives five frames starting from source frame 3. Of ten
  // frames, 8 to 20 leaves 8 and 9, and -5 to 1 leaves 0 and 1. An upside-down range keeps its
  // first frame. The reference pose ignores the range and takes source frame 0 even when 3 to 7 is
  // asked for.
  const Case cases[] = {
      {10, -1, -1, false, 10, 0}, {4, -1, -1, false, 4, 0}, {0, -1, -1, false, 1, 0},  // kept count at least 1
      {99, -1, -1, false, 10, 0},                                                      // at most the frames
      {10, 3, 7, false, 5, 3},    {10, 8, 20, false, 2, 8}, {10, -5, 1, false, 2, 0},  // ranges cut into the frames
      {10, 6, 2, false, 1, 6},                                                         // an upside-down range
      {10, -1, -1, true, 1, 0},   {10, 3, 7, true, 1, 0},                              // reference pose: one frame
  };
  for (const Case& c : cases) {
    AnimationWriteOptions o;
    o.kept = c.kept;
    Animation a;
    ASSERT_TRUE(ParseFull(a, WriteAnimationData(frames, o), 2, c.first, c.last, c.snap));
    EXPECT_EQ(a.FrameCount(), c.expectFrames) << c.kept << " " << c.first << " " << c.last;
    // Bone 1 turns 0.2 rad a frame, so a start even one frame off goes far beyond the bound.
    EXPECT_LT(MaxDiff(a.Key(0, 1), frames[c.expectFirstSource][1]), 2e-5f);
    // The header companion gives the same length before the data is read.
    Animation h;
    auto header = WriteAnimationHeader(10, 2, o);
    ASSERT_TRUE(h.Parse(header.data(), header.size(), c.first, c.last, false, c.snap, 2, "test"));
    EXPECT_EQ(h.FrameCount(), c.expectFrames);
    EXPECT_FALSE(h.HasFrames());
  }
  Animation a;
  ASSERT_TRUE(ParseFull(a, WriteAnimationData(frames, AnimationWriteOptions{}), 2, 3, 7));
  // Five frames have four steps between them, so the length is 640 ticks, about 0.133 s.
  EXPECT_FLOAT_EQ(a.GetDuration(), 4 * 160 / 4800.0f);
}

TEST(AnimationTest, SamplingBlendsNeighbouringFramesAndClampsTime) {
  const auto frames = Frames(3, 2);
  Animation a;
  ASSERT_TRUE(ParseFull(a, WriteAnimationData(frames, AnimationWriteOptions{}), 2));
  Matrix4 out[2];
  struct Case {
    float t;
    int f0, f1;
    float w;
  };
  // Time is cut to whole ticks: 80.25 becomes 80 of the 160 in a frame, a weight of exactly 0.5.
  // Unrounded, it would be about 0.5016 and miss the bound. Times before the start or past the end
  // hold the first or last frame, and a time that is not a number counts as 0.
  const Case cases[] = {
      {0, 0, 0, 0},
      {80.25f / 4800, 0, 1, 0.5f},
      {a.GetDuration(), 2, 2, 0},
      {100, 2, 2, 0},
      {-3, 0, 0, 0},
      {std::numeric_limits<float>::quiet_NaN(), 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Null marks ask for all bones.
    a.Sample(c.t, nullptr, out);
    for (int b = 0; b < 2; ++b) {
      Matrix4 want;
      // The expected pose is a plain blend of matrix elements, with no step that makes the axes
      // unit length again.
      for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) want.m[r][k] = (1 - c.w) * a.Key(c.f0, b).m[r][k] + c.w * a.Key(c.f1, b).m[r][k];
      EXPECT_LT(MaxDiff(out[b], want), 1e-6f) << c.t;
    }
  }
  // Only marked bones are written.
  Matrix4 marked[2] = {Matrix4(), Matrix4()};
  const std::uint8_t marks[2] = {0, 1};
  a.Sample(0, marks, marked);
  EXPECT_EQ(MaxDiff(marked[0], Matrix4()), 0);
  EXPECT_LT(MaxDiff(marked[1], a.Key(0, 1)), 1e-6f);
}

}  // namespace
