/*
 * Converts planes with a texel rectangle between their byte records and a form fit for world-space
 * queries. Read decodes a full or a compact record into a frame, and Derive maps a few texels
 * through that frame to get the origin, axes and sizes which the intersection and distance methods
 * use. The two writers go the other way and refuse what their layout cannot hold. Compact values
 * are 16-bit codes; reading, quantizing and the search for a code share the same decoders, so they
 * agree on the decoded value.
 */
#include "collision/LMPlane.h"

#include <cmath>

#include "core/ByteCursor.h"
#include "core/Log.h"
#include "core/Maths.h"

namespace {

// Each scale spreads a range over the codes 0 to 65535: origins run from -105 to 105, half sizes
// from 0 to 135, x and z translations from -120 to 120, y translations from -60 to 65.
constexpr float kOriginScale = 210.0f / 65535.0f;
constexpr float kHalfScale = 135.0f / 65535.0f;
constexpr float kXzScale = 240.0f / 65535.0f;
constexpr float kYScale = 125.0f / 65535.0f;

Vec3 Row(const Matrix4& m, int r) { return {m.m[r][0], m.m[r][1], m.m[r][2]}; }
void SetRow(Matrix4& m, int r, const Vec3& v) { m.m[r][0] = v.x, m.m[r][1] = v.y, m.m[r][2] = v.z; }

// Texel rectangle of a record: 4 bytes single resolution; 8 (full) or 5
// (compact) with double resolution.
void ReadRect(ByteCursor& c, bool doubleRes, bool compact, int& u, int& v, int& w, int& h) {
  if (!doubleRes) {
    u = c.U8(), v = c.U8(), w = c.U8(), h = c.U8();
    // A byte cannot hold 256, and an empty rectangle is of no use, so 0 stands for 256.
    if (w == 0) w = 256;
    if (h == 0) h = 256;
  } else if (!compact) {
    u = c.U16(), v = c.U16(), w = c.U16(), h = c.U16();
  } else {
    const std::uint32_t t = c.U32();
    const std::uint8_t b = c.U8();
    // u, v and w take nine bits each and the top five bits belong to h. A height of 300 is written
    // as b = 18 and 12 in the top bits: 18 * 16 + 12 = 300.
    u = int(t & 0x1FF), v = int((t >> 9) & 0x1FF), w = int((t >> 18) & 0x1FF), h = int(b) * 16 + int(t >> 27);
  }
}

// Range checks come before the first byte of each layout, so a false return has written nothing to
// the sink.
bool WriteRect(ByteSink& s, const LMPlaneRecord& r, bool doubleRes, bool compact) {
  if (r.u < 0 || r.v < 0 || r.w <= 0 || r.h <= 0) return false;
  if (!doubleRes) {
    if (r.u > 255 || r.v > 255 || r.w > 256 || r.h > 256) return false;
    // Masking with 255 turns 256 into 0, which ReadRect turns back into 256.
    s.U8(std::uint8_t(r.u)), s.U8(std::uint8_t(r.v)), s.U8(std::uint8_t(r.w & 255)), s.U8(std::uint8_t(r.h & 255));
  } else if (!compact) {
    if (r.u > 65535 || r.v > 65535 || r.w > 65535 || r.h > 65535) return false;
    s.U16(std::uint16_t(r.u)), s.U16(std::uint16_t(r.v)), s.U16(std::uint16_t(r.w)), s.U16(std::uint16_t(r.h));
  } else {
    // h = 16 b + (T >> 27): the low four bits go into T.
    if (r.u > 511 || r.v > 511 || r.w > 511 || r.h > 255 * 16 + 15) return false;
    const std::uint32_t t =
        std::uint32_t(r.u) | std::uint32_t(r.v) << 9 | std::uint32_t(r.w) << 18 | std::uint32_t(r.h & 15) << 27;
    s.U32(t);
    s.U8(std::uint8_t(r.h >> 4));
  }
  return true;
}

}  // namespace

float LMCompactOrigin(std::uint16_t v) { return float(v) * kOriginScale - 105.0f; }
float LMCompactHalf(std::uint16_t v) { return float(v) * kHalfScale; }
float LMCompactTranslation(int axis, std::uint16_t v) {
  return axis == 1 ? float(v) * kYScale - 60.0f : float(v) * kXzScale - 120.0f;
}

namespace {
// The loop finds the lowest code whose decoded value is not below the wanted one. A tie with the
// neighbour goes to the lower code, and values beyond the range end at 0 or 65535.
std::uint16_t NearestCode(float value, float (*decode)(std::uint16_t)) {
  // Bisection over the monotonic decoder, then the nearer neighbour.
  int lo = 0, hi = 65535;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (decode(std::uint16_t(mid)) < value) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo > 0 && std::fabs(decode(std::uint16_t(lo - 1)) - value) <= std::fabs(decode(std::uint16_t(lo)) - value)) --lo;
  return std::uint16_t(lo);
}
// NearestCode takes a decoder with one argument, so the axis is bound here; z shares the x version
// because both use the same scale.
float DecodeTx(std::uint16_t v) { return LMCompactTranslation(0, v); }
float DecodeTy(std::uint16_t v) { return LMCompactTranslation(1, v); }
}  // namespace

std::uint16_t LMCompactOriginCode(float value) { return NearestCode(value, LMCompactOrigin); }
std::uint16_t LMCompactHalfCode(float value) { return NearestCode(value, LMCompactHalf); }
std::uint16_t LMCompactTranslationCode(int axis, float value) {
  return NearestCode(value, axis == 1 ? DecodeTy : DecodeTx);
}

// On kSkipped pos already stands behind the record and the caller can go on with the next one. On
// kEnd nothing more can be read. Members such as id may have changed even when no plane results.
LMPlane::ReadResult LMPlane::Read(const std::uint8_t* data, std::size_t size, std::size_t& pos, bool doubleRes,
                                  LMPlaneFrame& frame) {
  if (pos >= size) return ReadResult::kEnd;
  ByteCursor c(data, size);
  c.Seek(pos);
  const std::uint32_t word = c.U32();
  // The top bit of the first word selects the layout, which leaves a full record 31 bits for its
  // id.
  const bool compact = (word & 0x80000000u) != 0;
  int pageNo = 0, u = 0, v = 0, w = 0, h = 0;
  Vec3 n;
  frame = LMPlaneFrame{};
  Matrix4& m = frame.matrix;
  if (!compact) {
    id = word;
    pageNo = c.U8();
    ReadRect(c, doubleRes, false, u, v, w, h);
    for (float& f : frame.m) f = c.F32();
    c.Skip(8);
    // The file holds matrix rows in the order 0, 2, 1, 3; WriteLMPlaneFull uses the same order.
    const int order[4] = {0, 2, 1, 3};
    for (int r : order) SetRow(m, r, c.V3());
    n = c.V3();
    c.Skip(1);
  } else {
    // Bits 0 to 19 hold the id, 21 to 26 the page, and 28, 29 and 30 the flags N, R and M.
    id = word & 0xFFFFF;
    pageNo = int((word >> 21) & 63);
    const bool N = (word >> 28) & 1, R = (word >> 29) & 1, M = (word >> 30) & 1;
    ReadRect(c, doubleRes, true, u, v, w, h);
    frame.m[0] = LMCompactOrigin(c.U16());
    frame.m[1] = LMCompactOrigin(c.U16());
    const float A = c.F32();
    // The size of A carries the angle and its sign the side v points to. The added 1 keeps the
    // sign usable at angle 0: A = 1 gives u = (1, 0) and v = (0, -1), A = -1 gives the same u and
    // v = (0, 1).
    const float t = std::fabs(A) - 1.0f;
    frame.m[2] = std::cos(t), frame.m[3] = std::sin(t);
    if (A >= 0) {
      frame.m[4] = std::sin(t), frame.m[5] = -std::cos(t);
    } else {
      frame.m[4] = -std::sin(t), frame.m[5] = std::cos(t);
    }
    frame.m[6] = LMCompactHalf(c.U16());
    frame.m[7] = LMCompactHalf(c.U16());
    for (int i = 0; i < 3; ++i) m.m[3][i] = LMCompactTranslation(i, c.U16());
    // Rows are stored outright only when both flags are set. Otherwise three angles follow, and M
    // alone then negates rows 0 and 2.
    if (M && R) {
      for (int r = 0; r < 3; ++r) SetRow(m, r, c.V3());
    } else {
      const float a = c.F32(), b = c.F32(), cc = c.F32();
      Matrix4 rot = Matrix4::Identity();
      // Rotations do not commute: the angles are read as a, b, cc but applied as a, cc, -b.
      MatrixRotateX(rot, a);
      MatrixRotateZ(rot, cc);
      MatrixRotateY(rot, -b);
      for (int r = 0; r < 3; ++r) SetRow(m, r, Row(rot, r));
      if (M) {
        SetRow(m, 0, -Row(m, 0));
        SetRow(m, 2, -Row(m, 2));
      }
    }
    // The compact layout has no normal of its own; N tells whether it is row 1 or its opposite.
    n = N ? Row(m, 1) : -Row(m, 1);
  }
  // One check covers the reads above. Moving pos to the end keeps a caller from trying the same
  // cut record again.
  if (c.Failed()) {
    LogMessage(5, "LMPInfo: the record at offset %zu is cut short; the planes end there", pos);
    pos = size;
    return ReadResult::kEnd;
  }
  // Set before the checks below so that a rejected record is still stepped over.
  pos = c.Pos();
  // Double-resolution records can hold a size of 0, by which TexelToWorld would divide.
  if (w <= 0 || h <= 0) {
    LogMessage(5, "LMPInfo: plane %u (offset %zu) has no texels; skipped", unsigned(id), pos);
    return ReadResult::kSkipped;
  }
  if (pageNo >= kMaxPages) {
    LogMessage(5, "LMPInfo: plane %u lies on page %d, beyond the last page %d; skipped", unsigned(id), pageNo,
               kMaxPages - 1);
    return ReadResult::kSkipped;
  }
  // Derive reads the rectangle and the normal from the members, so these must be set before it is
  // called.
  x = float(u), y = float(v), width = float(w), height = float(h);
  page = std::uint8_t(pageNo);
  normal = Vec3Normalize(n);
  stamp = 0;
  Derive(frame);
  // A zero step makes the division in Derive fail to give finite axes. The size comparisons are
  // also false for NaN.
  bool finite = Finite(origin) && Finite(uAxis) && Finite(vAxis) && Finite(normal) && std::isfinite(d) &&
                std::isfinite(worldWidth) && std::isfinite(worldHeight) && uSize > 0 && vSize > 0;
  if (!finite) {
    LogMessage(5, "LMPInfo: plane %u has a frame that maps no texel into the world; skipped", unsigned(id));
    return ReadResult::kSkipped;
  }
  return ReadResult::kPlane;
}

// Maps the rectangle to -1..1, scales by the half sizes and places the point in the frame's local
// plane y = 0 before the matrix moves it. With a width of 64, s = x + 16 gives 16 * 2 / 64 - 1 =
// -0.5.
void LMPlane::TexelToWorld(const LMPlane& p, const LMPlaneFrame& f, float s, float t, Vec3& out) {
  const float pu = ((s - p.x) * 2 / p.width - 1) * f.m[6];
  const float pv = ((t - p.y) * 2 / p.height - 1) * f.m[7];
  const Vec3 local{f.m[0] + pu * f.m[2] + pv * f.m[4], 0, f.m[1] + pu * f.m[3] + pv * f.m[5]};
  Vec3TransformCoord(out, local, f.matrix);
}

void LMPlane::Derive(const LMPlaneFrame& frame) {
  Vec3 pu, pv, pw, ph;
  TexelToWorld(*this, frame, x, y, origin);
  TexelToWorld(*this, frame, x + 1, y, pu);
  TexelToWorld(*this, frame, x, y + 1, pv);
  TexelToWorld(*this, frame, x + width, y, pw);
  TexelToWorld(*this, frame, x, y + height, ph);
  // Chosen so that Dot(normal, p) + d is 0 for points on the plane.
  d = -Dot(normal, origin);
  uStep = pu - origin;
  vStep = pv - origin;
  uSize = Vec3Length(uStep);
  vSize = Vec3Length(vStep);
  // Dividing by the squared length makes a dot product with the axis count texels. If a texel is
  // 0.5 units wide, the axis has length 2, and a point 3 units along it gives 6.
  uAxis = uStep * (1.0f / (uSize * uSize));
  vAxis = vStep * (1.0f / (vSize * vSize));
  worldWidth = Vec3Length(pw - origin);
  worldHeight = Vec3Length(ph - origin);
}

// dir is the whole segment, so t from 0 to 1 covers it. u and v are texels from the rectangle's
// corner, not from the page's, and its border counts as a miss. The outputs may be written even
// when the result is false.
bool LMPlane::IntersectSegment(const Vec3& start, const Vec3& dir, float& t, float& u, float& v) const {
  const float den = Dot(normal, dir);
  if (den > -1e-6f && den < 1e-6f) return false;
  t = (-d - Dot(normal, start)) / den;
  if (t < 0 || t > 1) return false;
  const Vec3 q = start + dir * t - origin;
  u = Dot(q, uAxis);
  v = Dot(q, vAxis);
  return u > 0 && u < width && v > 0 && v < height;
}

// Tests the unbounded plane and ignores the rectangle; hit is written only on success.
bool LMPlane::IntersectLine(const Vec3& start, const Vec3& dir, Vec3& hit) const {
  const float den = Dot(normal, dir);
  if (den > -1e-6f && den < 1e-6f) return false;
  const float t = -Dot(normal, start - origin) / den;
  if (!(t >= 0 && t <= 1)) return false;
  hit = start + dir * t;
  return true;
}

float LMPlane::DistanceSquaredTo(const Vec3& p) const {
  const Vec3 q = p - origin;
  // Multiplying by the texel size turns texels back into world units, the unit of worldWidth and
  // worldHeight.
  const float u = Dot(q, uAxis) * uSize, v = Dot(q, vAxis) * vSize;
  // Inside the rectangle the excess is 0. With worldWidth 4, u = 7, v inside and a height of 4
  // above the plane, the result is 3 * 3 + 0 + 4 * 4 = 25.
  const float du = u < 0 ? -u : u > worldWidth ? u - worldWidth : 0.0f;
  const float dv = v < 0 ? -v : v > worldHeight ? v - worldHeight : 0.0f;
  const float n = Dot(q, normal);
  return du * du + dv * dv + n * n;
}

bool WriteLMPlaneFull(const LMPlaneRecord& r, bool doubleRes, std::vector<std::uint8_t>& out) {
  // The top id bit must be clear, or Read would take the record for a compact one.
  if (r.id & 0x80000000u || r.page < 0 || r.page > 255) return false;
  // Built apart and appended at the end, so out is unchanged on failure.
  std::vector<std::uint8_t> rec;
  ByteSink s(rec);
  s.U32(r.id);
  s.U8(std::uint8_t(r.page));
  if (!WriteRect(s, r, doubleRes, false)) return false;
  for (float f : r.frame.m) s.F32(f);
  // These 8 bytes, and the single one after the normal, are the ones Read skips.
  s.Zeros(8);
  for (int row : {0, 2, 1, 3}) s.V3(Row(r.frame.matrix, row));
  s.V3(r.normal);
  s.Zeros(1);
  out.insert(out.end(), rec.begin(), rec.end());
  return true;
}

// Gives the frame with origin, half sizes and translation rounded as a compact record would store
// them; the axes and matrix rows 0 to 2 stay exact. Out-of-range or NaN values return false before
// out is touched.
bool QuantizeLMFrame(const LMPlaneFrame& in, LMPlaneFrame& out) {
  auto inRange = [](float v, float lo, float hi) { return v >= lo && v <= hi; };
  const float maxO = LMCompactOrigin(65535), maxH = LMCompactHalf(65535);
  if (!inRange(in.m[0], -105, maxO) || !inRange(in.m[1], -105, maxO) || !inRange(in.m[6], 0, maxH) ||
      !inRange(in.m[7], 0, maxH))
    return false;
  for (int i = 0; i < 3; ++i)
    if (!inRange(in.matrix.m[3][i], LMCompactTranslation(i, 0), LMCompactTranslation(i, 65535))) return false;
  out = in;
  out.m[0] = LMCompactOrigin(LMCompactOriginCode(in.m[0]));
  out.m[1] = LMCompactOrigin(LMCompactOriginCode(in.m[1]));
  out.m[6] = LMCompactHalf(LMCompactHalfCode(in.m[6]));
  out.m[7] = LMCompactHalf(LMCompactHalfCode(in.m[7]));
  for (int i = 0; i < 3; ++i)
    out.matrix.m[3][i] = LMCompactTranslation(i, LMCompactTranslationCode(i, in.matrix.m[3][i]));
  return true;
}

bool WriteLMPlaneCompact(const LMPlaneRecord& r, bool doubleRes, std::vector<std::uint8_t>& out) {
  // The limits are those of the 20-bit id and the 6-bit page field.
  if (r.id > 0xFFFFF || r.page < 0 || r.page > 63) return false;
  LMPlaneFrame q;
  // q is needed only for the range check, as NearestCode would otherwise clamp silently. The codes
  // below come from the original values.
  if (!QuantizeLMFrame(r.frame, q)) return false;
  // The stored axes must be the ones an angle gives: u = (cos t, sin t) and
  // v = +-(sin t, -cos t).
  float t = std::atan2(r.frame.m[3], r.frame.m[2]);
  if (t < 0) t += 2 * kPi;  // |A| = 1 + t must stay above 0
  const float c = std::cos(t), sn = std::sin(t);
  // atan2 ignores length, so this catches axes that are not unit vectors: u = (2, 0) gives t = 0
  // and c = 1, which is off by 1.
  if (std::fabs(c - r.frame.m[2]) > 1e-5f || std::fabs(sn - r.frame.m[3]) > 1e-5f) return false;
  float A;
  if (std::fabs(r.frame.m[4] - sn) <= 1e-5f && std::fabs(r.frame.m[5] + c) <= 1e-5f) {
    A = 1.0f + t;
  } else if (std::fabs(r.frame.m[4] + sn) <= 1e-5f && std::fabs(r.frame.m[5] - c) <= 1e-5f) {
    A = -(1.0f + t);
  } else {
    return false;
  }
  const Vec3 row1 = Row(r.frame.matrix, 1);
  bool N;
  // A single bit records the normal, so it must run along row 1 or exactly against it, within the
  // tolerance.
  if (std::fabs(Dot(Vec3Normalize(row1), Vec3Normalize(r.normal)) - 1) < 1e-5f) {
    N = true;
  } else if (std::fabs(Dot(Vec3Normalize(row1), Vec3Normalize(r.normal)) + 1) < 1e-5f) {
    N = false;
  } else {
    return false;
  }
  std::vector<std::uint8_t> rec;
  ByteSink s(rec);
  // M and R are both set, so Read takes the three rows as stored and no angles have to be found.
  const std::uint32_t word =
      0x80000000u | 0x40000000u | 0x20000000u | (N ? 0x10000000u : 0) | std::uint32_t(r.page) << 21 | r.id;
  s.U32(word);
  if (!WriteRect(s, r, doubleRes, true)) return false;
  s.U16(LMCompactOriginCode(r.frame.m[0]));
  s.U16(LMCompactOriginCode(r.frame.m[1]));
  s.F32(A);
  s.U16(LMCompactHalfCode(r.frame.m[6]));
  s.U16(LMCompactHalfCode(r.frame.m[7]));
  // The translation goes out as codes ahead of rows 0 to 2, the order in which Read expects them.
  for (int i = 0; i < 3; ++i) s.U16(LMCompactTranslationCode(i, r.frame.matrix.m[3][i]));
  for (int row = 0; row < 3; ++row) s.V3(Row(r.frame.matrix, row));
  out.insert(out.end(), rec.begin(), rec.end());
  return true;
}
