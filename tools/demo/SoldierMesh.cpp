/*
 * Models the soldier's parts as tubes: rings of points around the rig's bone pivots, joined by
 * triangles. MakeSoldierPart sets up a context with the rig, the level of detail and an empty
 * builder, and the functions for that part append vertices and faces to the builder. Finish then
 * works out the normals, adds one material and, for skinned parts, turns the weights of each
 * vertex into lists for each bone. Positions are in the rest pose with +y up, +z to the front and
 * the left side at negative x. The level sets how many rings and sides a tube gets, and at the
 * coarsest one small details are left out.
 */
#include "demo/SoldierMesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>

#include "core/Maths.h"

namespace demo {

namespace {

// Up to four bones and their weights.
struct Weights {
  // The first `n` entries are in use, and no bone appears twice among them.
  std::array<std::pair<int, float>, 4> w{};
  int n = 0;

  Weights() = default;
  // Not explicit on purpose of use: a plain bone index can stand where weights are expected, as
  // for the nose in Head.
  Weights(int bone) { Add(bone, 1); }
  Weights& Add(int bone, float weight) {
    // A negative bone index, such as a missing parent, is ignored, so callers need not test for
    // it. Written as !(weight > 0), the test also turns away NaN.
    if (bone < 0 || !(weight > 0)) return *this;
    for (int i = 0; i < n; ++i)
      if (w[std::size_t(i)].first == bone) {
        w[std::size_t(i)].second += weight;
        return *this;
      }
    if (n < 4) {
      w[std::size_t(n++)] = {bone, weight};
    } else {
      // The smallest one gives way.
      auto* least = &w[0];
      for (auto& e : w)
        if (e.second < least->second) least = &e;
      // With 0.4, 0.3, 0.2 and 0.1 held, a new 0.15 replaces the 0.1, while a new 0.05 is dropped.
      if (weight > least->second) *least = {bone, weight};
    }
    return *this;
  }
  // Add lets in only positive weights, so the sum cannot be zero when there are entries. An empty
  // set stays empty, because neither loop runs.
  Weights& Normalize() {
    float s = 0;
    for (int i = 0; i < n; ++i) s += w[std::size_t(i)].second;
    for (int i = 0; i < n; ++i) w[std::size_t(i)].second /= s;
    return *this;
  }
};

// Blend of two bones: 1 - t of a, t of b.
Weights BlendWeights(int a, int b, float t) {
  Weights w;
  // At t = 0 or t = 1 one of the weights is zero and Add refuses it, which leaves a single bone.
  w.Add(a, 1 - t).Add(b, t);
  return w.Normalize();
}

// The first three arrays run in parallel, one entry for each vertex, and `faces` holds indices
// into them. Vertices go in through V so that the arrays stay the same length.
struct Builder {
  std::vector<Vec3> pos;
  std::vector<Point2> uv;
  std::vector<Weights> wt;
  std::vector<std::array<std::uint32_t, 3>> faces;

  std::uint32_t V(const Vec3& p, Point2 t, const Weights& w) {
    pos.push_back(p);
    uv.push_back(t);
    wt.push_back(w);
    return std::uint32_t(pos.size() - 1);
  }
  // A triangle whose front faces away from `inside`.
  void T(std::uint32_t a, std::uint32_t b, std::uint32_t c, const Vec3& inside) {
    // The normal has to point the same way as the line from `inside` to the triangle's middle,
    // otherwise two corners are swapped. Callers can therefore give corners in either order, and
    // mirrored left and right parts need no separate code. `inside` must lie behind the triangle's
    // plane.
    Vec3 n = Cross(pos[b] - pos[a], pos[c] - pos[a]);
    Vec3 mid = (pos[a] + pos[b] + pos[c]) * (1.0f / 3);
    if (Dot(n, mid - inside) < 0) std::swap(b, c);
    faces.push_back({a, b, c});
  }
};

// One cross-section of a tube. Tube joins points of equal index on neighbouring rings, so their
// axes should point roughly the same way or the tube twists.
struct Ring {
  Vec3 centre;
  Vec3 a, b;  // unit axes of the cross-section
  float ra = 0, rb = 0;
  float v = 0;  // texture row
  Weights w;
  float square = 2;  // superellipse exponent: 2 round, larger boxier
};

// The power 2 / p turns a circle into a superellipse. At 45 degrees p = 2 gives the plain 0.71,
// while p = 5 gives about 0.87 and so pushes the corner outwards. The power is taken of the
// absolute value, since a negative base with a fractional exponent gives NaN, and copysign then
// restores the quadrant.
float SuperCos(float t, float p) {
  float c = std::cos(t);
  return std::copysign(std::pow(std::fabs(c), 2 / p), c);
}
float SuperSin(float t, float p) {
  float s = std::sin(t);
  return std::copysign(std::pow(std::fabs(s), 2 / p), s);
}

// Rings joined into a tube; u runs around from u0 to u1 (seam duplicated).
void Tube(Builder& m, const std::vector<Ring>& rings, int sides, float u0, float u1, bool capStart, bool capEnd) {
  std::vector<std::vector<std::uint32_t>> idx;
  for (const Ring& r : rings) {
    std::vector<std::uint32_t> row;
    // One vertex more than there are sides: the last lies on the first but carries u1, so the
    // texture does not run backwards across the closing face. Eight sides take nine vertices.
    for (int k = 0; k <= sides; ++k) {
      float t = 2 * kPi * float(k) / float(sides);
      Vec3 p = r.centre + r.a * (r.ra * SuperCos(t, r.square)) + r.b * (r.rb * SuperSin(t, r.square));
      row.push_back(m.V(p, {u0 + (u1 - u0) * float(k) / float(sides), r.v}, r.w));
    }
    idx.push_back(row);
  }
  for (std::size_t i = 0; i + 1 < rings.size(); ++i) {
    // The midpoint between two ring centres lies inside the tube, which is what T needs to turn
    // both triangles of each quad outwards.
    Vec3 inside = (rings[i].centre + rings[i + 1].centre) * 0.5f;
    for (int k = 0; k < sides; ++k) {
      std::uint32_t a = idx[i][std::size_t(k)], b = idx[i][std::size_t(k + 1)], c = idx[i + 1][std::size_t(k + 1)],
                    d = idx[i + 1][std::size_t(k)];
      m.T(a, b, c, inside);
      m.T(a, c, d, inside);
    }
  }
  auto cap = [&](std::size_t i, const Vec3& inside) {
    const Ring& r = rings[i];
    // The cap is a fan around a new centre point and reuses the rim vertices, so the shading runs
    // smoothly over the edge. The neighbouring ring's centre serves as the inside point, which is
    // why a cap needs at least two rings.
    std::uint32_t c = m.V(r.centre, {(u0 + u1) / 2, r.v}, r.w);
    for (int k = 0; k < sides; ++k) m.T(c, idx[i][std::size_t(k)], idx[i][std::size_t(k + 1)], inside);
  };
  if (capStart && rings.size() > 1) cap(0, rings[1].centre);
  if (capEnd && rings.size() > 1) cap(rings.size() - 1, rings[rings.size() - 2].centre);
}

// Cross-section axes of a segment along `d`: `a` leans towards `side`.
void Axes(const Vec3& d, const Vec3& side, Vec3& a, Vec3& b) {
  // Takes from `side` its share along the segment, which leaves the part at right angles to it.
  // For a segment straight down and side +x, `a` is +x and `b` is +z, so the two radii of a ring
  // mean across and front to back.
  Vec3 n = Vec3Normalize(d);
  a = side - n * Dot(side, n);
  // When `side` runs along the segment nothing is left to normalize, so the z axis is used in its
  // place.
  if (Vec3LengthSq(a) < 1e-8f) a = Vec3(0, 0, 1) - n * n.z;
  a = Vec3Normalize(a);
  b = Cross(n, a);
}

// Keeps rings [0, n) at a level: all, every other (ends kept), or three.
std::vector<Ring> Thin(const std::vector<Ring>& rings, int level) {
  // The end rings survive at each level, because neighbouring tubes meet there and caps close
  // there.
  if (level == 0 || rings.size() <= 3) return rings;
  std::vector<Ring> out;
  if (level == 1) {
    for (std::size_t i = 0; i < rings.size(); i += 2) out.push_back(rings[i]);
    // With an even number of rings the step of two misses the last one. Ten rings keep 0, 2, 4, 6,
    // 8 and 9, while five keep 0, 2 and 4 without this line.
    if ((rings.size() - 1) % 2) out.push_back(rings.back());
  } else {
    // Ten rings keep 0, 5 and 9.
    out = {rings.front(), rings[rings.size() / 2], rings.back()};
  }
  return out;
}

struct Ctx {
  const Rig& rig;
  int level;
  Builder m;
  Vec3 P(const std::string& bone) const { return rig.bones[std::size_t(rig.At(bone))].pivot; }
  int B(const std::string& bone) const { return rig.At(bone); }
  int Sides(int fine) const {
    // 14 sides become 9 and then 4, and 8 become 5 and then 3. The floor of 3 is the fewest sides
    // that still enclose a volume.
    return level == 0 ? fine : level == 1 ? std::max(4, fine * 2 / 3) : std::max(3, fine / 3);
  }
};

// A limb segment from one joint to the next: rings at fractions `ts` with
// radii (across, front-back); weights shade into the parent at the start and
// into the child at the end.
void Limb(Ctx& c, const std::string& bone, const std::string& child, const std::vector<float>& ts,
          const std::vector<std::pair<float, float>>& radii, float u0, float u1, float v0, float v1, int sides,
          bool capStart, bool capEnd, float startBlend = 0.5f, float endBlend = 0.5f) {
  // `ts` and `radii` go together by index, so `radii` needs at least as many entries. A fraction
  // below 0 puts a ring before the joint, inside the neighbouring part.
  Vec3 p0 = c.P(bone), p1 = c.P(child);
  Vec3 a, b;
  // `a` points away from the body on either side, so u0 falls on the outer face of both left and
  // right limbs. A bone on the middle line counts as right.
  Axes(p1 - p0, Vec3(p0.x >= 0 ? 1.0f : -1.0f, 0, 0), a, b);
  int bb = c.B(bone), pb = c.rig.bones[std::size_t(bb)].parent, cb = c.B(child);
  std::vector<Ring> rings;
  for (std::size_t i = 0; i < ts.size(); ++i) {
    float t = ts[i];
    Ring r;
    r.centre = p0 + (p1 - p0) * t;
    r.a = a, r.b = b;
    r.ra = radii[i].first, r.rb = radii[i].second;
    // Rings before the joint keep the texture row v0 and do not reach into a neighbouring patch of
    // the picture.
    r.v = v0 + (v1 - v0) * std::max(t, 0.0f);
    Weights w;
    // With a blend of 0.5 the parent gets 0.5 at t = 0, nothing from t = 0.2 on, and 0.8 at t =
    // -0.12. The child's share rises in the same way from t = 0.8 to 0.5 at t = 1. Two limbs that
    // meet thus share their joint evenly and bend together there.
    float toParent = t < 0.2f ? startBlend * (1 - t / 0.2f) : 0;
    float toChild = t > 0.8f ? endBlend * (t - 0.8f) / 0.2f : 0;
    w.Add(bb, 1 - toParent - toChild).Add(pb, toParent).Add(cb, toChild);
    r.w = w.Normalize();
    rings.push_back(r);
  }
  Tube(c.m, Thin(rings, c.level), sides, u0, u1, capStart, capEnd);
}

// ---- body ----

void Torso(Ctx& c) {
  struct Row {
    float y, rx, rz, z;
  };
  // Listed from the crotch up to the base of the neck. Vest and BackPack are sized to lie outside
  // these rows, so a wider torso would push through them.
  const Row rows[] = {{0.80f, 0.13f, 0.10f, 0.0f},    {0.88f, 0.165f, 0.115f, 0.0f},   {0.96f, 0.165f, 0.115f, 0.0f},
                      {1.04f, 0.150f, 0.105f, 0.01f}, {1.13f, 0.158f, 0.112f, 0.01f},  {1.23f, 0.175f, 0.122f, 0.01f},
                      {1.33f, 0.188f, 0.122f, 0.0f},  {1.41f, 0.185f, 0.110f, -0.01f}, {1.46f, 0.150f, 0.090f, -0.01f},
                      {1.50f, 0.070f, 0.062f, -0.01f}};
  // Bones by height, blended between neighbours.
  const std::pair<float, int> centres[] = {{0.92f, c.B("Bip01 Pelvis")},
                                           {1.05f, c.B("Bip01 Spine")},
                                           {1.18f, c.B("Bip01 Spine1")},
                                           {1.36f, c.B("Bip01 Spine2")},
                                           {1.52f, c.B("Bip01 Neck")}};
  std::vector<Ring> rings;
  for (const Row& r : rows) {
    Ring g;
    g.centre = Vec3(0, r.y, r.z);
    g.a = Vec3(-1, 0, 0), g.b = Vec3(0, 0, 1);
    g.ra = r.rx, g.rb = r.rz;
    g.square = 2.4f;
    // Heights 0.80 to 1.50 map to texture rows 0.02 to 0.45.
    g.v = 0.02f + 0.43f * (r.y - 0.80f) / 0.70f;
    if (r.y <= centres[0].first) {
      g.w = Weights(centres[0].second);
    } else {
      // Takes the first pair of bones whose upper height reaches the row, and the last pair for a
      // row above them all. A row at 1.23 lies between 1.18 and 1.36, so t is about 0.28: 72
      // percent Spine1 and 28 percent Spine2.
      for (std::size_t i = 0; i + 1 < std::size(centres); ++i)
        if (r.y <= centres[i + 1].first || i + 2 == std::size(centres)) {
          float t = std::clamp((r.y - centres[i].first) / (centres[i + 1].first - centres[i].first), 0.0f, 1.0f);
          g.w = BlendWeights(centres[i].second, centres[i + 1].second, t);
          break;
        }
    }
    rings.push_back(g);
  }
  // u = 0.25 at the front, 0.75 at the back (the a axis points left: -x).
  Tube(c.m, Thin(rings, c.level), c.Sides(14), 0.0f, 0.5f, true, false);
}

// Both ends stay open. The blends are weaker than at the elbows and knees, so the neck bone keeps
// 0.7 of the weight at its base and 0.6 at the head.
void Neck(Ctx& c) {
  Limb(c, "Bip01 Neck", "Bip01 Head", {0.0f, 0.6f, 1.0f}, {{0.058f, 0.055f}, {0.052f, 0.05f}, {0.05f, 0.05f}}, 0.375f,
       0.5f, 0.50f, 0.60f, c.Sides(8), false, false, 0.3f, 0.4f);
}

void Arm(Ctx& c, const char* side, float u0) {
  std::string s = side;
  // The first ring sits 12 percent of the arm's length before the shoulder joint, which buries the
  // open end in the torso.
  Limb(c, "Bip01 " + s + " UpperArm", "Bip01 " + s + " ForeArm", {-0.12f, 0.2f, 0.5f, 0.8f, 1.0f},
       {{0.058f, 0.062f}, {0.056f, 0.058f}, {0.052f, 0.054f}, {0.046f, 0.048f}, {0.043f, 0.044f}}, u0, u0 + 0.125f,
       0.0f, 0.22f, c.Sides(10), false, false, 0.5f, 0.5f);
  // Starts with the radii and the texture row on which the upper arm ends, 0.043 by 0.044 at 0.22.
  // Change both together, or a step shows at the elbow.
  Limb(c, "Bip01 " + s + " ForeArm", "Bip01 " + s + " Hand", {0.0f, 0.3f, 0.7f, 1.0f},
       {{0.043f, 0.044f}, {0.042f, 0.046f}, {0.036f, 0.038f}, {0.031f, 0.030f}}, u0, u0 + 0.125f, 0.22f, 0.42f,
       c.Sides(10), false, false, 0.5f, 0.5f);
}

void Fist(Ctx& c, const char* side, float u0) {
  std::string s = side;
  const float sx = s == "L" ? -1.0f : 1.0f;
  const int hand = c.B("Bip01 " + s + " Hand"), finger = c.B("Bip01 " + s + " Finger1");
  const Vec3 w = c.P("Bip01 " + s + " Hand");
  // A rounded block from the wrist down past the knuckles.
  std::vector<Ring> rings;
  // Offsets from the wrist, which go with `rx` and `rz` by index.
  const float ys[] = {0.0f, -0.03f, -0.07f, -0.105f, -0.125f};
  const float rx[] = {0.028f, 0.032f, 0.034f, 0.030f, 0.018f};
  const float rz[] = {0.036f, 0.046f, 0.050f, 0.046f, 0.030f};
  for (int i = 0; i < 5; ++i) {
    Ring r;
    r.centre = w + Vec3(sx * 0.002f, ys[i], 0.012f);
    r.a = Vec3(sx, 0, 0), r.b = Vec3(0, 0, 1);
    r.ra = rx[i], r.rb = rz[i];
    r.square = 3;
    r.v = 0.50f + 0.10f * float(i) / 4;
    // The last two rings, past the knuckles, follow the finger bone by 0.6 and the hand by 0.4, so
    // the fist can close a little.
    r.w = i < 3 ? Weights(hand) : BlendWeights(hand, finger, 0.6f);
    rings.push_back(r);
  }
  Tube(c.m, Thin(rings, c.level), c.Sides(8), u0, u0 + 0.06f, true, true);
}

void Thumb(Ctx& c, const char* side, float u0) {
  std::string s = side;
  const float sx = s == "L" ? -1.0f : 1.0f;
  const int thumb = c.B("Bip01 " + s + " Finger0");
  const Vec3 base = c.P("Bip01 " + s + " Finger0");
  // The thumb points inwards, down and forwards. `sx` is -1 on the left, so -sx turns the x offset
  // towards the body on both sides.
  const Vec3 tip = base + Vec3(-sx * 0.012f, -0.045f, 0.018f);
  Vec3 a, b;
  Axes(tip - base, Vec3(sx, 0, 0), a, b);
  std::vector<Ring> rings;
  for (int i = 0; i < 3; ++i) {
    float t = float(i) / 2;
    Ring r;
    r.centre = base + (tip - base) * t;
    r.a = a, r.b = b;
    r.ra = r.rb = 0.013f - 0.003f * t;
    r.v = 0.60f + 0.03f * t;
    r.w = Weights(thumb);
    rings.push_back(r);
  }
  // The open base sits against the fist, and the tip is capped. Three rings are already the fewest
  // Thin would keep, so it is not called.
  Tube(c.m, rings, c.Sides(6), u0, u0 + 0.04f, false, true);
}

void Leg(Ctx& c, const char* side, float u0) {
  std::string s = side;
  // As with the arm, the first ring reaches back past the joint, here by 10 percent into the hip.
  Limb(c, "Bip01 " + s + " Thigh", "Bip01 " + s + " Calf", {-0.10f, 0.15f, 0.45f, 0.75f, 1.0f},
       {{0.090f, 0.092f}, {0.088f, 0.090f}, {0.078f, 0.082f}, {0.066f, 0.068f}, {0.058f, 0.060f}}, u0, u0 + 0.125f,
       0.0f, 0.30f, c.Sides(10), false, false, 0.5f, 0.5f);
  // Carries on from the thigh's last radii and its texture row 0.30. The second ring is wider than
  // the first for the bulge of the calf.
  Limb(c, "Bip01 " + s + " Calf", "Bip01 " + s + " Foot", {0.0f, 0.25f, 0.55f, 0.8f, 1.0f},
       {{0.058f, 0.060f}, {0.060f, 0.064f}, {0.052f, 0.056f}, {0.048f, 0.050f}, {0.046f, 0.048f}}, u0, u0 + 0.125f,
       0.30f, 0.60f, c.Sides(10), false, false, 0.5f, 0.5f);
}

void Boot(Ctx& c, const char* side, float u0) {
  std::string s = side;
  const float sx = s == "L" ? -1.0f : 1.0f;
  const int foot = c.B("Bip01 " + s + " Foot"), toe = c.B("Bip01 " + s + " Toe0");
  const Vec3 ankle = c.P("Bip01 " + s + " Foot");
  // Along the foot from heel to toe; cross-sections wide and low.
  struct Row {
    float z, y, rx, ry;
  };
  // `z` counts from the ankle, but `y` is a height above the ground. `y` minus `ry` stays within
  // about 0.01 of zero in each row, which keeps the sole flat on the floor; keep it so when
  // changing a row.
  const Row rows[] = {{-0.085f, 0.065f, 0.040f, 0.060f}, {-0.06f, 0.070f, 0.050f, 0.072f},
                      {0.0f, 0.065f, 0.052f, 0.066f},    {0.07f, 0.048f, 0.052f, 0.048f},
                      {0.13f, 0.040f, 0.048f, 0.038f},   {0.165f, 0.036f, 0.030f, 0.026f}};
  std::vector<Ring> rings;
  for (const Row& r : rows) {
    Ring g;
    g.centre = Vec3(ankle.x + sx * 0.005f, r.y, ankle.z + r.z);
    g.a = Vec3(sx, 0, 0), g.b = Vec3(0, 1, 0);
    g.ra = r.rx, g.rb = r.ry;
    g.square = 3;
    g.v = 0.62f + 0.16f * (r.z + 0.085f) / 0.25f;
    // The toe bone takes over between 0.06 and 0.12 ahead of the ankle: the row at 0.07 follows it
    // by about 0.17 and the rows from 0.13 on fully.
    g.w = r.z < 0.06f ? Weights(foot) : BlendWeights(foot, toe, std::min(1.0f, (r.z - 0.06f) / 0.06f));
    rings.push_back(g);
  }
  Tube(c.m, Thin(rings, c.level), c.Sides(10), u0, u0 + 0.125f, true, true);
}

// ---- head ----

void Head(Ctx& c) {
  const int head = c.B("Bip01 Head"), neck = c.B("Bip01 Neck");
  const Vec3 centre(0, 1.685f, 0.015f);
  // The rows already depend on the level, so the rings do not go through Thin.
  const int rows = c.level == 0 ? 10 : c.level == 1 ? 7 : 4;
  const int sides = c.Sides(14);
  std::vector<Ring> rings;
  for (int i = 0; i <= rows; ++i) {
    float t = float(i) / float(rows);                       // 0 at the chin, 1 at the crown
    float lat = -kPi / 2 * 0.78f + t * kPi * 0.78f * 1.2f;  // from below the jaw to near the top
    // The line above starts at about -70 degrees and would reach 98 at the crown. Past 90 the
    // cosine turns negative and the ring would flip inside out, so it stops at 86.4 degrees and
    // the cap closes the small hole.
    lat = std::min(lat, kPi / 2 * 0.96f);
    Ring r;
    r.centre = centre + Vec3(0, 0.112f * std::sin(lat), -0.01f * std::sin(lat));
    r.a = Vec3(-1, 0, 0), r.b = Vec3(0, 0, 1);
    float jaw = t < 0.3f ? 0.86f + 0.14f * t / 0.3f : 1.0f;  // the jaw narrows
    // `jaw` narrows the width but not the depth: 0.86 at the chin, rising to the full width at t =
    // 0.3.
    r.ra = 0.082f * std::cos(lat) * jaw;
    r.rb = 0.098f * std::cos(lat);
    r.v = 0.95f - 0.9f * t;
    // The lowest rings follow the neck by 0.3, so that the jaw does not tear away from it when the
    // head turns.
    r.w = t < 0.15f ? BlendWeights(head, neck, 0.3f) : Weights(head);
    rings.push_back(r);
  }
  // Neck stump under the jaw, then the skull closed at the crown.
  Ring stump = rings.front();
  stump.centre = Vec3(0, 1.585f, 0.0f);
  stump.ra = 0.05f, stump.rb = 0.05f;
  stump.v = 1.0f;
  stump.w = BlendWeights(head, neck, 0.5f);
  rings.insert(rings.begin(), stump);
  // u starts at the back and runs round: the face is at u = 0.5.
  for (Ring& r : rings) r.a = Vec3(0, 0, -1), r.b = Vec3(-1, 0, 0), std::swap(r.ra, r.rb);
  // The radii were swapped together with the axes, so the width still lies along x. The tube now
  // starts at the back of the head, which keeps the texture seam off the face.
  Tube(c.m, rings, sides, 0.0f, 1.0f, false, true);

  // Nose: a small wedge on the face.
  const Vec3 noseTop(0, 1.70f, 0.107f), noseTip(0, 1.655f, 0.128f), noseBase(0, 1.645f, 0.104f);
  const float w = 0.014f;
  // One texture point for the whole nose, so it takes a single colour from the face.
  Point2 nuv{0.5f, 0.45f};
  std::uint32_t t0 = c.m.V(noseTop, nuv, head), t1 = c.m.V(noseTip, nuv, head);
  std::uint32_t l = c.m.V(noseBase + Vec3(-w, 0, 0), nuv, head), r = c.m.V(noseBase + Vec3(w, 0, 0), nuv, head);
  const Vec3 inside(0, 1.67f, 0.08f);
  // Two flanks and an underside. The back stays open, as it lies against the face.
  c.m.T(t0, t1, l, inside);
  c.m.T(t0, r, t1, inside);
  c.m.T(t1, r, l, inside);
  // Ears: flat ovals on both sides.
  if (c.level < 2)
    for (float sx : {-1.0f, 1.0f}) {
      std::vector<Ring> ear;
      for (int i = 0; i < 3; ++i) {
        Ring e;
        // Three rings step outwards from the side of the skull, at 0.080, 0.088 and 0.096, and the
        // last is smaller to round off the rim.
        e.centre = Vec3(sx * (0.080f + 0.008f * float(i)), 1.682f, 0.0f);
        e.a = Vec3(0, 1, 0), e.b = Vec3(0, 0, 1);
        e.ra = i == 2 ? 0.024f : 0.032f - 0.004f * float(i);
        e.rb = i == 2 ? 0.012f : 0.018f;
        e.v = 0.5f;
        e.w = Weights(head);
        ear.push_back(e);
      }
      // The texture ranges are centred on 0.25 and 0.75, where the head's own picture has its left
      // and right sides.
      Tube(c.m, ear, c.Sides(6), sx < 0 ? 0.22f : 0.72f, sx < 0 ? 0.28f : 0.78f, false, true);
    }
}

// ---- gear ----

void Helmet(Ctx& c) {
  const int head = c.B("Bip01 Head");
  const Vec3 centre(0, 1.70f, 0.01f);
  const int rows = c.level == 0 ? 5 : c.level == 1 ? 3 : 2;
  std::vector<Ring> rings;
  // The brim, then the shell up to the crown.
  Ring brim;
  brim.centre = centre + Vec3(0, -0.012f, 0);
  brim.a = Vec3(-1, 0, 0), brim.b = Vec3(0, 0, 1);
  // Wider than the shell's first ring, 0.104 by 0.118, and set slightly lower, so the band between
  // the two flares out as a brim.
  brim.ra = 0.118f, brim.rb = 0.135f;
  brim.v = 0.48f;
  // These weights do not reach the finished mesh: the helmet is built unskinned, and the
  // description text links it to the head bone.
  brim.w = Weights(head);
  rings.push_back(brim);
  for (int i = 0; i <= rows; ++i) {
    // Ends at about 85 degrees, where a ring of roughly 0.01 is left for the cap to close.
    float lat = kPi / 2 * 0.94f * float(i) / float(rows);
    Ring r = brim;
    r.centre = centre + Vec3(0, 0.115f * std::sin(lat), 0);
    r.ra = 0.104f * std::cos(lat);
    r.rb = 0.118f * std::cos(lat);
    r.v = 0.45f - 0.42f * float(i) / float(rows);
    rings.push_back(r);
  }
  Tube(c.m, rings, c.Sides(14), 0.0f, 0.5f, false, true);
}

void Vest(Ctx& c) {
  // The same bones at the same heights as in Torso, so the vest bends with the body beneath it.
  const std::pair<float, int> bones[] = {
      {1.05f, c.B("Bip01 Spine")}, {1.18f, c.B("Bip01 Spine1")}, {1.36f, c.B("Bip01 Spine2")}};
  struct Row {
    float y, rx, rz;
  };
  // Each row is larger than the torso near its height, for example 0.176 by 0.132 at 1.12 against
  // 0.158 by 0.112 at 1.13. This keeps the body from showing through.
  const Row rows[] = {{1.00f, 0.168f, 0.125f},
                      {1.12f, 0.176f, 0.132f},
                      {1.24f, 0.192f, 0.140f},
                      {1.35f, 0.200f, 0.138f},
                      {1.43f, 0.180f, 0.120f}};
  std::vector<Ring> rings;
  for (const Row& r : rows) {
    Ring g;
    g.centre = Vec3(0, r.y, 0.012f);
    g.a = Vec3(-1, 0, 0), g.b = Vec3(0, 0, 1);
    g.ra = r.rx, g.rb = r.rz;
    g.square = 2.6f;
    g.v = 0.02f + 0.45f * (r.y - 1.0f) / 0.43f;
    float t = (r.y - 1.05f) / 0.13f;
    // Both blends give Spine1 alone at 1.18, so there is no jump between them. The clamp leaves
    // the row at 1.00 to Spine and the row at 1.43 to Spine2.
    g.w = r.y < 1.18f ? BlendWeights(bones[0].second, bones[1].second, std::clamp(t, 0.0f, 1.0f))
                      : BlendWeights(bones[1].second, bones[2].second, std::clamp((r.y - 1.18f) / 0.18f, 0.0f, 1.0f));
    rings.push_back(g);
  }
  Tube(c.m, Thin(rings, c.level), c.Sides(14), 0.5f, 1.0f, false, false);
  // Magazine pouches across the front.
  if (c.level < 2)
    for (int i = 0; i < 3; ++i) {
      // Centres 0.09 apart with a half-width of 0.038 leave a gap of 0.014 between pouches.
      float x = -0.09f + 0.09f * float(i);
      std::vector<Ring> pouch;
      for (int k = 0; k < 2; ++k) {
        Ring p;
        // The pouch reaches from z = 0.124 to 0.180, and its back is sunk into the vest, whose
        // front lies near 0.144.
        p.centre = Vec3(x, 1.06f + 0.12f * float(k), 0.152f);
        p.a = Vec3(1, 0, 0), p.b = Vec3(0, 0, 1);
        p.ra = 0.038f, p.rb = 0.028f;
        p.square = 5;
        p.v = 0.30f + 0.15f * float(k);
        // The same weights at each vertex make a pouch move as one block.
        p.w = BlendWeights(bones[0].second, bones[1].second, 0.5f);
        pouch.push_back(p);
      }
      Tube(c.m, pouch, c.Sides(8), 0.55f + 0.12f * float(i), 0.65f + 0.12f * float(i), true, true);
    }
}

void BackPack(Ctx& c) {
  const int chest = c.B("Bip01 Spine2");
  std::vector<Ring> rings;
  const float ys[] = {0.98f, 1.02f, 1.38f, 1.44f};
  const float scale[] = {0.8f, 1.0f, 1.0f, 0.78f};
  for (int i = 0; i < 4; ++i) {
    Ring r;
    // The front face lies at -0.215 + 0.085 = -0.13, just behind the vest's deepest back at 0.012
    // - 0.140 = -0.128. A thicker vest or pack needs a new offset.
    r.centre = Vec3(0, ys[i], -0.215f);
    r.a = Vec3(-1, 0, 0), r.b = Vec3(0, 0, 1);
    r.ra = 0.15f * scale[i], r.rb = 0.085f * scale[i];
    r.square = 5;
    r.v = 0.52f + 0.45f * float(i) / 3;
    r.w = Weights(chest);
    rings.push_back(r);
  }
  Tube(c.m, rings, c.Sides(10), 0.0f, 1.0f, true, true);
  if (c.level < 2) {
    // A bedroll on top.
    Ring l, r;
    // The roll lies along x, so its rings stand in the y-z plane. Its lowest point, 1.48 - 0.055 =
    // 1.425, is slightly below the pack's top at 1.44, so no gap shows.
    l.centre = Vec3(-0.17f, 1.48f, -0.22f), r.centre = Vec3(0.17f, 1.48f, -0.22f);
    l.a = r.a = Vec3(0, 1, 0), l.b = r.b = Vec3(0, 0, 1);
    l.ra = r.ra = 0.055f, l.rb = r.rb = 0.055f;
    l.v = 0.50f, r.v = 0.50f;
    l.w = r.w = Weights(chest);
    Tube(c.m, {l, r}, c.Sides(8), 0.5f, 1.0f, true, true);
  }
}

// Smooth normals: face normals summed at each vertex, then shared by
// vertices at one place (the seams of each tube).
std::vector<Vec3> Normals(const Builder& m) {
  std::vector<Vec3> n(m.pos.size());
  for (const auto& f : m.faces) {
    // Left at its full length, which is twice the triangle's area, so large faces count for more
    // than slivers.
    Vec3 fn = Cross(m.pos[f[1]] - m.pos[f[0]], m.pos[f[2]] - m.pos[f[0]]);
    for (std::uint32_t v : f) n[v] += fn;
  }
  std::map<std::tuple<int, int, int>, Vec3> at;
  auto key = [&](const Vec3& p) {
    // Rounds to steps of 0.0001, so that the two ends of a seam, which differ by rounding in the
    // sine and cosine, usually get one key.
    return std::make_tuple(int(std::lround(p.x * 1e4f)), int(std::lround(p.y * 1e4f)), int(std::lround(p.z * 1e4f)));
  };
  // The sums have to be complete before the next loop reads them. Sharing them hides the seam in
  // the shading while the texture coordinates stay separate.
  for (std::size_t i = 0; i < n.size(); ++i) at[key(m.pos[i])] += n[i];
  for (std::size_t i = 0; i < n.size(); ++i) {
    Vec3 s = at[key(m.pos[i])];
    // Faces that cancel out, or a vertex without faces, leave no direction to normalize, so such a
    // vertex gets a normal pointing up.
    n[i] = Vec3IsZero(s) ? Vec3(0, 1, 0) : Vec3Normalize(s);
  }
  return n;
}

// Pass `skinned` as false for a part that hangs on one bone through a link in the description
// text. Its weights are then left out.
XMesh Finish(const Rig& rig, const Builder& m, const std::string& name, const std::string& texture, bool skinned) {
  XMesh x;
  x.name = name;
  x.positions = m.pos;
  x.normals = Normals(m);
  x.uvs = m.uv;
  x.faces = m.faces;
  x.faceMaterials.assign(m.faces.size(), 0);
  XMeshMaterial mat;
  mat.r = mat.g = mat.b = 0.85f;
  mat.power = 8;
  mat.specular = Vec3(0.08f, 0.08f, 0.07f);
  mat.texture = texture;
  x.materials.push_back(mat);
  if (skinned) {
    // Turns the weights round, from bones for each vertex to vertices for each bone. A vertex on
    // two bones appears in both lists, and a bone without vertices gets no entry. The map keeps
    // the bones in index order, so the output is the same on each run.
    std::map<int, XSkinBone> byBone;
    for (std::size_t v = 0; v < m.wt.size(); ++v)
      for (int i = 0; i < m.wt[v].n; ++i) {
        auto [bone, w] = m.wt[v].w[std::size_t(i)];
        XSkinBone& b = byBone[bone];
        b.name = rig.bones[std::size_t(bone)].name;
        b.vertices.push_back(std::uint32_t(v));
        b.weights.push_back(w);
      }
    for (auto& [bone, b] : byBone) x.skin.push_back(std::move(b));
  }
  return x;
}

}  // namespace

// The names stand in the order of the part constants. A number out of range gives an empty string.
const char* SoldierPartMember(int part) {
  static const char* const kNames[kSoldierPartCount] = {"body.act", "head.act", "helmet.act", "vest.act",
                                                        "backpack.act"};
  return part >= 0 && part < kSoldierPartCount ? kNames[part] : "";
}

// The count in the first line has to match the Mesh lines: six for five parts, because the vest is
// listed twice. The names are those of SoldierPartMember, and the linked parts are the ones
// MakeSoldierPart builds unskinned.
std::string SoldierDescrText() {
  // The vest's mesh stands for the body armour too: a vest worn under
  // armour is hidden, the armour shows in its place.
  return "MeshNum 6\n"
         "Mesh \"body.act\"\n"
         "Mesh \"head.act\"\n"
         "Mesh \"helmet.act\" link \"Bip01 Head\" HeadArmour 1\n"
         "Mesh \"vest.act\" Vest 1\n"
         "Mesh \"vest.act\" BodyArmour 1\n"
         "Mesh \"backpack.act\" link \"Bip01 Spine2\" BackPack 1\n";
}

// Expects level 0, 1 or 2, from fine to coarse. A part number that is not known gives an empty
// mesh.
XMesh MakeSoldierPart(const Rig& rig, int part, int level, const SoldierMeshNames& tex) {
  Ctx c{rig, level, {}};
  switch (part) {
    // The fractions passed here place each limb in its own patch of the shared body picture: the
    // arms at 0.5 to 0.75, the legs at 0.75 to 1, the boots at 0 to 0.25 lower down. Moving one
    // means repainting its patch and keeping clear of the others.
    case kPartBody:
      Torso(c);
      Neck(c);
      Arm(c, "L", 0.5f);
      Arm(c, "R", 0.625f);
      Fist(c, "L", 0.25f);
      Fist(c, "R", 0.31f);
      if (level < 2) Thumb(c, "L", 0.37f), Thumb(c, "R", 0.41f);
      Leg(c, "L", 0.75f);
      Leg(c, "R", 0.875f);
      Boot(c, "L", 0.0f);
      Boot(c, "R", 0.125f);
      return Finish(rig, c.m, "body", tex.body, true);
    case kPartHead:
      Head(c);
      return Finish(rig, c.m, "head", tex.head, true);
    case kPartHelmet:
      Helmet(c);
      return Finish(rig, c.m, "helmet", tex.gear, false);
    case kPartVest:
      Vest(c);
      return Finish(rig, c.m, "vest", tex.gear, true);
    case kPartBackPack:
      BackPack(c);
      return Finish(rig, c.m, "backpack", tex.gear, false);
    default:
      return XMesh{};
  }
}

}  // namespace demo
