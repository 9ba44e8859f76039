/*
 * Turns matrix keys into the byte layout of animation data and works out such keys from posed
 * bones. The data writer and the companion writer share one header routine and both end with the
 * kept frame count, so the two outputs agree on their common values. For each bone the data writer
 * tries sharing first, then a compact kind, then the full matrix. A compact kind is taken only
 * after CompactKeyMatrix has rebuilt the rotation from the angles and the result lies within the
 * tolerance.
 */
#include "models/AnimationWriter.h"

#include <cmath>
#include <cstring>

#include "core/Maths.h"
#include "models/Animation.h"

namespace {

// Shifting puts the lowest byte first whatever the machine's own order: 0x01020304 goes out as 04
// 03 02 01.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}
void PutI32(std::vector<std::uint8_t>& out, int v) { PutU32(out, std::uint32_t(v)); }
void PutF32(std::vector<std::uint8_t>& out, float v) {
  std::uint32_t u;
  std::memcpy(&u, &v, 4);
  PutU32(out, u);
}

void PutHeader(std::vector<std::uint8_t>& out, int frames, int bones, const AnimationWriteOptions& o) {
  if (o.compact) PutU32(out, kAnimCompactMagic);
  PutI32(out, frames);
  PutI32(out, o.ticksPerFrame);
  PutI32(out, bones);
}

// Compares bits, not values: 0 and -0 count as different, so a shared key repeats the earlier one
// exactly.
bool SameKey(const Matrix4& a, const Matrix4& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The fourth column must be (0, 0, 0, 1) for any stored key.
bool Affine(const Matrix4& m) { return m.m[0][3] == 0 && m.m[1][3] == 0 && m.m[2][3] == 0 && m.m[3][3] == 1; }

}  // namespace

bool CompactAngles(const Matrix4& m, int kind, float tolerance, float out[3]) {
  Matrix4 r = m;
  // Undoing kind 2's sign flips first lets one angle extraction serve both kinds.
  if (kind == 2)
    for (int c = 0; c < 3; ++c) {
      r.m[0][c] = -r.m[0][c];
      r.m[2][c] = -r.m[2][c];
    }
  // R = RotationY(-y) x RotationZ(z) x RotationX(x):
  // row 1 = (-sin z, cos z cos x, cos z sin x); column 0 = (cos y cos z, ., -sin y cos z).
  float sz = std::fmax(-1.0f, std::fmin(1.0f, -r.m[1][0]));
  // The clamp above keeps an entry that rounding pushed just past 1 from turning the arcsine into
  // NaN.
  out[2] = std::asin(sz);
  out[0] = std::atan2(r.m[1][2], r.m[1][1]);
  out[1] = std::atan2(-r.m[2][0], r.m[0][0]);
  float v[6] = {out[0], out[1], out[2], m.m[3][0], m.m[3][1], m.m[3][2]};
  Matrix4 back = CompactKeyMatrix(kind, v);
  // The negated comparison also refuses a NaN difference. Translation is copied unchanged, so only
  // the rotation needs the test.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (!(std::fabs(back.m[i][j] - m.m[i][j]) <= tolerance)) return false;
  return Affine(m);
}

std::vector<std::uint8_t> WriteAnimationData(const std::vector<std::vector<Matrix4>>& frames,
                                             const AnimationWriteOptions& o, AnimationWriteStats* stats) {
  AnimationWriteStats s;
  const int bones = frames.empty() ? 0 : int(frames.front().size());
  std::vector<std::uint8_t> out;
  PutHeader(out, int(frames.size()), bones, o);
  for (std::size_t f = 0; f < frames.size(); ++f) {
    PutU32(out, 0);  // not interpreted
    for (int b = 0; b < bones; ++b) {
      const Matrix4& k = frames[f][std::size_t(b)];
      // A shared key costs one byte. In a compact file a compact key takes 1 + 1 + 24 = 26 bytes
      // and a full one 1 + 1 + 48 = 50.
      if (o.share && f > 0 && SameKey(k, frames[f - 1][std::size_t(b)])) {
        out.push_back(0);
        ++s.shared;
        continue;
      }
      out.push_back(1);
      float a[3];
      int kind = 0;
      if (o.compact) {
        // A half turn about the vertical reads better as kind 2.
        bool back = k.m[0][0] < 0 && k.m[2][2] < 0;
        // For the rotation diag(-1, 1, -1) kind 2 flips to the identity and all three angles are
        // zero, while kind 1 would need y near pi. If the likelier kind misses the tolerance the
        // other is tried; if both miss, kind stays 0 and the full matrix is written.
        if (CompactAngles(k, back ? 2 : 1, o.tolerance, a))
          kind = back ? 2 : 1;
        else if (CompactAngles(k, back ? 1 : 2, o.tolerance, a))
          kind = back ? 1 : 2;
      }
      if (o.compact) out.push_back(std::uint8_t(kind));
      if (kind == 0) {
        for (int r = 0; r < 4; ++r)
          for (int c = 0; c < 3; ++c) PutF32(out, k.m[r][c]);
        ++s.full;
      } else {
        for (float v : {a[0], a[1], a[2], k.m[3][0], k.m[3][1], k.m[3][2]}) PutF32(out, v);
        ++(kind == 1 ? s.compact1 : s.compact2);
      }
    }
  }
  PutI32(out, o.kept < 0 ? int(frames.size()) : o.kept);
  if (stats) *stats = s;
  return out;
}

std::vector<std::uint8_t> WriteAnimationHeader(int frames, int bones, const AnimationWriteOptions& o) {
  std::vector<std::uint8_t> out;
  PutHeader(out, frames, bones, o);
  PutI32(out, o.kept < 0 ? frames : o.kept);
  return out;
}

// Parents must come before their children, because the parent's delta is read while the child is
// handled. A child that moves with its parent has the same delta, so its key comes out as the
// identity. A negative parent marks a root, whose key is the delta itself.
void KeysFromFrames(const std::vector<int>& parents, const std::vector<Matrix4>& bind,
                    const std::vector<Matrix4>& posed, std::vector<Matrix4>& keys) {
  const std::size_t n = parents.size();
  std::vector<Matrix4> delta(n);
  keys.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    Matrix4 inv = Matrix4::Identity();
    MatrixInverse(inv, nullptr, bind[i]);
    delta[i] = inv * posed[i];
    int p = parents[i];
    if (p < 0) {
      keys[i] = delta[i];
      continue;
    }
    Matrix4 ip = Matrix4::Identity();
    MatrixInverse(ip, nullptr, delta[std::size_t(p)]);
    keys[i] = ip * delta[i];
    // Exact zeros and ones keep compact keys exact.
    for (int c = 0; c < 3; ++c) keys[i].m[c][3] = 0;
    keys[i].m[3][3] = 1;
  }
}
