/*
 * Computes which part of a cone around an eye is not hidden by level geometry, and draws it as a
 * coloured fan. Step decides when to recompute; Compute feeds far edge, level walls and triangles
 * to a Builder as flat segments, takes the nearest one for each angle as spans, and cuts the spans
 * into coloured triangles. Upload copies these to the vertex buffer and Draw paints it, so after a
 * Compute the Upload has to come before the next Draw. The two state blocks are shared by all
 * instances and live apart from them.
 */
#include "world/ViewArea.h"

#include <algorithm>
#include <cmath>

#include "collision/CollideTri.h"
#include "collision/CollisionWorld.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "platform/d3d/Device.h"
#include "render/DeviceUtil.h"
#include "render/RenderContext.h"

namespace d3d = plat::d3d;

namespace {

constexpr std::uint32_t kViewAreaFvf = d3d::D3DFVF_XYZ | d3d::D3DFVF_DIFFUSE;
constexpr int kOccluderLists = 8;  // the solid and sight-stopping lists
// Angles in radians closer than this count as equal, which keeps slivers made by rounding out of
// the sweep.
constexpr float kSameAngle = 1e-6f;
constexpr float kMaxSpanRange = 0.31415927f;
constexpr float kInnerCut = 0.3f;
constexpr float kRingStep = 4.0f;

std::uint32_t g_drawBlock = 0, g_saveBlock = 0;

// Points in the eye's frame: u to the right, w forward.
struct P2 {
  float u = 0, w = 0;
};
P2 operator-(P2 a, P2 b) { return {a.u - b.u, a.w - b.w}; }
float PerpDot(P2 a, P2 b) { return a.u * b.w - a.w * b.u; }

// A candidate occluder: the line through p and q, seen over the real angles
// lo..hi (measured from forward, positive to the right).
struct Seg {
  // p and q stay the uncut ends even where lo..hi was narrowed, because only the line through them
  // is needed to find a distance.
  P2 p, q;
  float lo = 0, hi = 0;
  // Taken over the whole of p..q, so it is never more than the real distance inside lo..hi and may
  // be used to rule a segment out.
  float near = 0;  // nearest distance of the segment from the eye
};

float NearestDistance(P2 p, P2 q) {
  const P2 d = q - p;
  const float dd = d.u * d.u + d.w * d.w;
  // The foot of the perpendicular from the eye, held to the segment. A segment of no length gives
  // t = 0, the distance to p.
  const float t = dd > 0 ? std::clamp(-(p.u * d.u + p.w * d.w) / dd, 0.0f, 1.0f) : 0;
  return std::hypot(p.u + d.u * t, p.w + d.w * t);
}

float AngleOf(P2 p) { return std::atan2(p.u, p.w); }

// Distance along the ray in direction dir to the segment's line.
float RayDistance(const Seg& s, P2 dir) {
  const P2 d = s.q - s.p;
  const float den = PerpDot(dir, d);
  // The ray runs parallel to the line and has no single crossing, so the nearer end stands in.
  if (std::fabs(den) < 1e-12f) return std::min(std::hypot(s.p.u, s.p.w), std::hypot(s.q.u, s.q.w));
  // Solves dir * r = p + d * t for r. With p (-1, 2), q (1, 2) and dir (0, 1) this is -4 / -2 = 2.
  // A negative result means that the line is met behind the eye, which callers must check.
  return PerpDot(s.p, d) / den;
}
float RayDistance(const Seg& s, float t) { return RayDistance(s, P2{std::sin(t), std::cos(t)}); }

// The view angle of a real angle: 1 + sin t in front, 3 - sin t behind on
// the right, -1 - sin t behind on the left.
float ViewAngleOf(float t) {
  // The pieces join without a jump: both formulas give 2 at 90 degrees right and 0 at 90 degrees
  // left. The full circle runs from -1 to 3, rising with t.
  const float s = std::sin(t);
  if (std::fabs(t) <= kPi * 0.5f) return 1 + s;
  return t > 0 ? 3 - s : -1 - s;
}

class Builder {
 public:
  // The half angle is made positive and capped at pi, so the cone never covers a direction twice.
  Builder(const ViewAreaInputs& in) : eye_(in.eye), half_(std::min(std::fabs(in.halfAngle), kPi)) {
    forward_ = HeadingDirection(in.angles.y);
    right_ = {std::cos(in.angles.y), 0, std::sin(in.angles.y)};
  }

  P2 Local(float x, float z) const {
    const float dx = x - eye_.x, dz = z - eye_.z;
    return {dx * right_.x + dz * right_.z, dx * forward_.x + dz * forward_.z};
  }
  // The inverse of Local; the height is the eye's, since the whole area lies in that plane.
  Vec3 World(P2 p) const {
    return {eye_.x + right_.x * p.u + forward_.x * p.w, eye_.y, eye_.z + right_.z * p.u + forward_.z * p.w};
  }

  // A 2D segment of an occluder, cut at the back ray and to the cone.
  void Add(P2 p, P2 q) {
    if (std::fabs(PerpDot(p, q)) < 1e-9f) return;  // along a ray: it hides nothing
    float a = AngleOf(p), b = AngleOf(q);
    // Two ends seen from the eye are less than half a turn apart, so the difference is wrapped to
    // the short way round. Ends at 170 and -170 degrees differ by -340, which becomes a sweep of
    // 20.
    float sweep = b - a;
    if (sweep > kPi) sweep -= 2 * kPi;
    if (sweep < -kPi) sweep += 2 * kPi;
    // Afterwards p is the left end and the sweep is positive, so lo is below hi for every segment
    // made here.
    if (sweep < 0) {
      std::swap(p, q);
      std::swap(a, b);
      sweep = -sweep;
    }
    if (a + sweep > kPi) {
      // Through the ray straight behind: two pieces, each on its own side.
      const Seg whole{p, q, 0, 0, 0};
      // For a = 170 and a sweep of 20 degrees, the pieces cover 170..180 and -180..-170, meeting
      // at the point r straight behind the eye.
      const float r = RayDistance(whole, kPi);
      const P2 back{0, -r};
      Clip({p, back, a, kPi});
      Clip({back, q, -kPi, a + sweep - 2 * kPi});
      return;
    }
    Clip({p, q, a, a + sweep});
  }

  void AddTriangle(const CollideTri& t) {
    if (!t.normal) return;
    const Vec3& n = *t.normal;
    if (n.x * n.x + n.z * n.z < 0.0005f) return;  // lies in the plane of the cone
    const Vec3* c[3] = {t.c0, t.c1, t.c2};
    P2 pts[3];
    int count = 0;
    for (int i = 0; i < 3; ++i) {
      const Vec3& a = *c[i];
      const Vec3& b = *c[(i + 1) % 3];
      const float ha = a.y - eye_.y, hb = b.y - eye_.y;
      // Skips edges wholly above or below the eye's plane, and level ones, for which the division
      // below would be by zero. The ends of an edge lying in the plane still come in through the
      // other two edges.
      if ((ha > 0 && hb > 0) || (ha < 0 && hb < 0) || ha == hb) continue;
      // The share of the edge at which it meets the plane: heights 2 and -1 give 2/3.
      const float s = ha / (ha - hb);
      const P2 p = Local(a.x + (b.x - a.x) * s, a.z + (b.z - a.z) * s);
      // A corner on the plane is reached by two edges and must count once.
      bool same = false;
      for (int k = 0; k < count; ++k) same |= std::fabs(pts[k].u - p.u) + std::fabs(pts[k].w - p.w) < 1e-5f;
      if (!same && count < 3) pts[count++] = p;
    }
    // The triangle only touches the plane in a point, or misses it, and hides nothing.
    if (count < 2) return;
    if (count == 3) {
      // A corner on the plane: keep the two points farthest apart.
      float best = -1;
      P2 a = pts[0], b = pts[1];
      for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j) {
          const P2 d = pts[j] - pts[i];
          if (d.u * d.u + d.w * d.w > best) best = d.u * d.u + d.w * d.w, a = pts[i], b = pts[j];
        }
      pts[0] = a, pts[1] = b;
    }
    Add(pts[0], pts[1]);
  }

  // The cone's far edge and the level's walls.
  void AddBounds(float extent) {
    // Each chord spans at most 0.25 radians, so it stays close to the circle: a full turn takes 26
    // pieces. Together they cover the whole cone, so every direction has a boundary even with no
    // wall in it.
    const int pieces = std::max(1, int(std::ceil(2 * half_ / 0.25f)));
    for (int i = 0; i < pieces; ++i) {
      const float a = -half_ + 2 * half_ * float(i) / float(pieces);
      const float b = -half_ + 2 * half_ * float(i + 1) / float(pieces);
      const P2 p{std::sin(a) * ViewArea::kFar, std::cos(a) * ViewArea::kFar};
      const P2 q{std::sin(b) * ViewArea::kFar, std::cos(b) * ViewArea::kFar};
      // Pushed directly because the angles are already known and inside the cone; Add would have
      // to work them out again and wrap them.
      if (b - a > kSameAngle) segs_.push_back({p, q, a, b, NearestDistance(p, q)});
    }
    if (extent <= 0) return;
    const float e = extent;
    // The walls form a square around the world origin, from -e to e on both axes.
    const P2 c[4] = {Local(-e, -e), Local(e, -e), Local(e, e), Local(-e, e)};
    for (int i = 0; i < 4; ++i) Add(c[i], c[(i + 1) % 4]);
  }

  // Whether a grid cell may hold something inside the cone.
  bool CellInCone(float cx, float cz, float radius) const {
    if (half_ >= kPi - 1e-4f) return true;
    const P2 p = Local(cx, cz);
    const float r = std::hypot(p.u, p.w);
    if (r <= radius) return true;
    // The asin is half the angle that the cell's circle fills as seen from the eye. With radius 5
    // at distance 10 it is 30 degrees, so a half angle of 45 accepts centres up to 75. Cells that
    // only come close may pass, which costs time but not correctness.
    return std::fabs(AngleOf(p)) <= half_ + std::asin(std::min(1.0f, radius / r));
  }

  void Envelope(std::vector<ViewSpan>& out) const;

 private:
  // Narrows the angles only; p and q are left alone. Segments outside the cone end up with hi
  // below lo and are dropped by the same test as slivers.
  void Clip(Seg s) {
    s.lo = std::max(s.lo, -half_);
    s.hi = std::min(s.hi, half_);
    s.near = NearestDistance(s.p, s.q);
    if (s.hi - s.lo > kSameAngle) segs_.push_back(s);
  }
  void Emit(std::vector<ViewSpan>& out, int seg, float a, float b) const;

  Vec3 eye_, forward_, right_;
  float half_;
  std::vector<Seg> segs_;
};

void Builder::Emit(std::vector<ViewSpan>& out, int seg, float a, float b) const {
  const Seg& s = segs_[std::size_t(seg)];
  // The span's ends are where the two rays meet the segment's line, not the segment's own ends, as
  // another occluder may cover part of it.
  const float ra = RayDistance(s, a), rb = RayDistance(s, b);
  const P2 pa{std::sin(a) * ra, std::cos(a) * ra}, pb{std::sin(b) * rb, std::cos(b) * rb};
  const Vec3 wa = World(pa), wb = World(pb);
  out.push_back({wa.x, wa.z, wb.x, wb.z, ViewAngleOf(a), ra * ra, ViewAngleOf(b), rb * rb});
}

// For every angle of the cone the nearest candidate: a sweep over the
// candidates' end angles; inside each stretch the nearest line at its middle
// holds until another line crosses in front of it.
void Builder::Envelope(std::vector<ViewSpan>& out) const {
  // A coarse pass first: per bin of angle the farthest the boundary can be
  // (a candidate that spans the whole bin bounds it); a candidate nearer
  // than none of its bins' bounds is hidden everywhere and drops out.
  constexpr int kBins = 1024;
  const float width = 2 * half_ / kBins;
  std::vector<P2> edges(kBins + 1);
  for (int i = 0; i <= kBins; ++i) {
    const float t = -half_ + width * float(i);
    edges[std::size_t(i)] = {std::sin(t), std::cos(t)};
  }
  std::vector<float> bound(kBins, 1e30f);
  auto binOf = [&](float t) { return std::clamp(int((t + half_) / width), 0, kBins - 1); };
  for (const Seg& s : segs_) {
    // Rounded inwards, so only bins that the segment covers from edge to edge get a bound from it.
    const int first = std::clamp(int(std::ceil((s.lo + half_) / width)), 0, kBins);
    const int last = std::clamp(int(std::floor((s.hi + half_) / width)), 0, kBins);
    float prev = RayDistance(s, edges[std::size_t(first)]);
    for (int i = first; i < last; ++i) {
      const float next = RayDistance(s, edges[std::size_t(i + 1)]);
      // Along a line the distance over a bin is greatest at one of the bin's edges, so the larger
      // of the two is a true upper limit. A value of 0 or less means the line is not in front
      // there.
      if (prev > 0 && next > 0) bound[std::size_t(i)] = std::min(bound[std::size_t(i)], std::max(prev, next));
      prev = next;
    }
  }
  std::vector<int> order;
  order.reserve(segs_.size());
  for (std::size_t k = 0; k < segs_.size(); ++k) {
    const Seg& s = segs_[k];
    const int first = binOf(s.lo), last = binOf(s.hi);
    for (int i = first; i <= last; ++i)
      if (s.near <= bound[std::size_t(i)] * 1.001f + 1e-3f) {
        order.push_back(int(k));
        break;
      }
  }
  std::vector<float> cuts{-half_, half_};
  // With every start and end among the cuts, the set of segments covering a stretch between
  // neighbouring cuts does not change.
  for (int k : order) cuts.push_back(segs_[std::size_t(k)].lo), cuts.push_back(segs_[std::size_t(k)].hi);
  std::sort(cuts.begin(), cuts.end());
  std::sort(order.begin(), order.end(),
            [&](int x, int y) { return segs_[std::size_t(x)].lo < segs_[std::size_t(y)].lo; });
  std::vector<int> active;
  std::size_t next = 0;
  int runSeg = -1;
  float runStart = 0, runEnd = 0;
  auto piece = [&](int seg, float a, float b) {
    // Joins neighbouring stretches of the same segment, so a wall crossed by many cuts still gives
    // one span. A run is emitted only when another segment takes over, hence the last Emit after
    // the loop.
    if (seg == runSeg && std::fabs(a - runEnd) <= kSameAngle) {
      runEnd = b;
      return;
    }
    if (runSeg >= 0) Emit(out, runSeg, runStart, runEnd);
    runSeg = seg, runStart = a, runEnd = b;
  };
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    const float a = cuts[i], b = cuts[i + 1];
    if (b - a <= kSameAngle) continue;
    const float mid = 0.5f * (a + b);
    // The middles only move to the right, so a segment that has ended never returns and next never
    // has to go back.
    active.erase(std::remove_if(active.begin(), active.end(), [&](int k) { return segs_[std::size_t(k)].hi <= mid; }),
                 active.end());
    while (next < order.size() && segs_[std::size_t(order[next])].lo <= mid) {
      if (segs_[std::size_t(order[next])].hi > mid) active.push_back(order[next]);
      ++next;
    }
    if (active.empty()) continue;
    float start = a;
    // Each pass settles one part from start. If A is nearest at the middle of 0..1 and B crosses
    // it at 0.3, end becomes 0.3 and the middle 0.15 is tried, where B wins. B is recorded for
    // 0..0.3 and the next pass begins at 0.3 with A.
    while (b - start > kSameAngle) {
      float end = b;
      int best = -1;
      for (int guard = 0; guard < 64; ++guard) {
        const float m = 0.5f * (start + end);
        const P2 dir{std::sin(m), std::cos(m)};
        float nearest = 0;
        best = -1;
        for (int k : active) {
          const Seg& o = segs_[std::size_t(k)];
          // A segment whose nearest point is no closer than the best so far cannot win, so its ray
          // need not be computed.
          if (best >= 0 && o.near >= nearest) continue;
          const float r = RayDistance(o, dir);
          if (r > 0 && (best < 0 || r < nearest)) best = k, nearest = r;
        }
        if (best < 0) break;
        // The first crossing of another line in front of the nearest one:
        // only a line that comes nearer than its farthest point can.
        const Seg& s = segs_[std::size_t(best)];
        const P2 d = s.q - s.p;
        const float reach = std::max(RayDistance(s, start), RayDistance(s, end)) * 1.001f + 1e-4f;
        float cross = end;
        for (int k : active) {
          if (k == best) continue;
          const Seg& o = segs_[std::size_t(k)];
          if (o.near > reach) continue;
          const P2 e = o.q - o.p;
          const float den = PerpDot(d, e);
          if (std::fabs(den) < 1e-12f) continue;
          // The crossing as a share of the way along s, which may lie outside 0..1; the angle test
          // below rejects crossings outside the stretch.
          const float t = PerpDot(o.p - s.p, e) / den;
          const P2 x{s.p.u + d.u * t, s.p.w + d.w * t};
          // A crossing at the eye itself has no usable angle.
          if (x.u * x.u + x.w * x.w < 1e-10f) continue;
          const float at = AngleOf(x);
          // Both margins matter: without them the crossing that ended the last part would be found
          // again at start or end.
          if (at > start + kSameAngle && at < cross - kSameAngle) cross = at;
        }
        if (cross >= end) break;
        end = cross;
      }
      if (best >= 0) piece(best, start, end);
      start = end;
    }
  }
  if (runSeg >= 0) Emit(out, runSeg, runStart, runEnd);
}

// Spans wider than a tenth of pi (in view angle) are halved at the middle
// of their end points, so the colours follow the distance.
void Subdivide(std::vector<ViewSpan>& spans, const Vec3& eye, const Vec3& forward, const Vec3& right) {
  std::vector<ViewSpan> out;
  out.reserve(spans.size() * 2);
  std::vector<ViewSpan> stack;
  for (const ViewSpan& s : spans) {
    stack.push_back(s);
    while (!stack.empty()) {
      ViewSpan c = stack.back();
      stack.pop_back();
      if (c.a1 - c.a0 <= kMaxSpanRange) {
        out.push_back(c);
        continue;
      }
      const float mx = 0.5f * (c.x0 + c.x1), mz = 0.5f * (c.z0 + c.z1);
      const float dx = mx - eye.x, dz = mz - eye.z;
      const float ma = ViewAngleOf(std::atan2(dx * right.x + dz * right.z, dx * forward.x + dz * forward.z));
      ViewSpan first = c, second = c;
      first.x1 = second.x0 = mx, first.z1 = second.z0 = mz;
      // The clamp keeps the two halves in order when rounding puts the middle's angle outside the
      // span.
      first.a1 = second.a0 = std::clamp(ma, c.a0, c.a1);
      first.d1 = second.d0 = dx * dx + dz * dz;
      // The second half goes on the stack first, so the first is taken next and the output stays
      // in order of angle. Both share the same middle coordinates, which Compute relies on to
      // reuse an edge.
      stack.push_back(second);
      stack.push_back(first);
    }
  }
  spans.swap(out);
}

// Runs between BeginStateBlock and EndStateBlock, where Direct3D records the calls instead of
// applying them. A state added here is both set and restored by Draw, as both blocks are recorded
// from it.
void RecordStates(d3d::Device* dev) {
  dev->SetRenderState(d3d::D3DRS_ALPHABLENDENABLE, 1);
  dev->SetRenderState(d3d::D3DRS_SRCBLEND, d3d::D3DBLEND_SRCALPHA);
  dev->SetRenderState(d3d::D3DRS_DESTBLEND, d3d::D3DBLEND_INVSRCALPHA);
  dev->SetRenderState(d3d::D3DRS_ZENABLE, d3d::D3DZB_TRUE);
  // Level geometry in front still hides the overlay, but the overlay leaves no depth that would
  // hide what is drawn later.
  dev->SetRenderState(d3d::D3DRS_ZWRITEENABLE, 0);
  dev->SetRenderState(d3d::D3DRS_CULLMODE, d3d::D3DCULL_NONE);
  dev->SetRenderState(d3d::D3DRS_FOGENABLE, 0);
  dev->SetRenderState(d3d::D3DRS_ALPHATESTENABLE, 0);
  dev->SetRenderState(d3d::D3DRS_LIGHTING, 0);
  dev->SetRenderState(d3d::D3DRS_ZBIAS, 4);
  dev->SetTextureStageState(0, d3d::D3DTSS_COLOROP, d3d::D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, d3d::D3DTSS_COLORARG1, d3d::D3DTA_DIFFUSE);
  dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAARG1, d3d::D3DTA_DIFFUSE);
  dev->SetTextureStageState(1, d3d::D3DTSS_COLOROP, d3d::D3DTOP_DISABLE);
  dev->SetTextureStageState(1, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_DISABLE);
}

bool EnsureStates(d3d::Device* dev) {
  if (g_drawBlock && g_saveBlock) return true;
  // If only one block exists it is released first, so the pair is always made together.
  ReleaseViewAreaStates();
  // The save block holds the same states, so capturing it saves exactly
  // what the draw block changes.
  dev->BeginStateBlock();
  RecordStates(dev);
  dev->EndStateBlock(&g_saveBlock);
  dev->BeginStateBlock();
  RecordStates(dev);
  dev->EndStateBlock(&g_drawBlock);
  return g_drawBlock && g_saveBlock;
}

}  // namespace

float ViewAngle(const Vec3& forward, const Vec3& right, float dx, float dz) {
  const float len = std::sqrt(dx * dx + dz * dz);
  // The eye itself has no direction and counts as straight ahead.
  if (len <= 0) return 1;
  const float s = (dx * right.x + dz * right.z) / len;
  if ((dx * forward.x + dz * forward.z) > 0) return s + 1;
  return s >= 0 ? 3 - s : -1 - s;
}

std::uint32_t ViewAreaColour(float v, float k) {
  // The fading limit on alpha: k = 2 gives 63.75, k = 1.5 gives 127.5, and k of 1 or less gives
  // 255.
  const float f = k > 1 ? 255.0f / ((k - 1) * 4) : 255.0f;
  int r = 255, g = 0, alpha = 20;
  if (v > 15.01f) {
    r = 255, g = 0, alpha = 20;
  } else if (v > 10.01f) {
    // h falls from 100 at v = 10.01 to 20 at 15.01, taking the colour from yellow to red. For v =
    // 13 and k = 2, h is 52, green 100 and alpha 63.
    const int h = int(100 - (v - 10.01f) * 0.2f * 80);
    r = 255;
    g = (h - 20) * 252 / 80;
    alpha = int(std::max(0.7f * float(h), f));
  } else {
    // The test for small v also keeps pow from a negative base. The colour goes from pure green to
    // red 255, green 252 at v = 10.01, where the next band starts. For v = 5, h is 57, giving red
    // 219 and green 252.
    const int h = v < 0.01f ? 100 : int(100 - std::pow((v - 0.01f) * 0.1f, 0.25f) * 50);
    r = (100 - h) * 255 / 50;
    g = (3 * h + 12450) / 50;
    alpha = int(std::max(70.0f, f));
  }
  // Needed for alpha above all, as f grows far past 255 when k is just over 1.
  auto byte = [](int x) { return std::uint32_t(std::clamp(x, 0, 255)); };
  return byte(alpha) << 24 | byte(r) << 16 | byte(g) << 8;
}

// Only the buffer belongs to the instance; the state blocks are released by ReleaseViewAreaStates.
ViewArea::~ViewArea() { ReleaseBuffer(); }

void ViewArea::SetMode(bool fieldOfView, bool on) {
  shown = on;
  mode = fieldOfView ? 1 : 0;
  // The next Step then computes at once, even when the inputs are unchanged.
  timer = 0;
}

bool ViewArea::Step(const ViewAreaInputs& in, float realStep, CollisionWorld& world, ViewAreaValues& values) {
  // The comparison is with the inputs of the last computed area, not of the last frame. With steps
  // of 0.1 the timer goes 0.15, 0.05, -0.05 and the third changed step recomputes.
  if (!(in == last)) timer -= realStep;
  if (timer > 0) return false;
  timer = kRecomputeDelay;
  last = in;
  Compute(in, world, values);
  return true;
}

void ViewArea::Compute(const ViewAreaInputs& in, CollisionWorld& world, ViewAreaValues& values) {
  spans.clear();
  triangles.clear();
  ++computations;
  Builder b(in);
  b.AddBounds(world.m_Extent);
  if (world.m_Grid) {
    // A triangle can be listed in several cells; the stamp marks those already handled in this
    // query.
    const std::uint32_t stamp = world.NextQueryStamp();
    const float cell = world.m_CellSize;
    // Half the diagonal of a cell, plus the margin by which a listed triangle may reach outside
    // it.
    const float radius = cell * 0.7072f + CollisionWorld::kPlacementMargin;
    for (int i = 0; i < CollisionWorld::kGrid; ++i)
      for (int j = 0; j < CollisionWorld::kGrid; ++j) {
        if (!b.CellInCone((float(i) - 32 + 0.5f) * cell, (float(j) - 32 + 0.5f) * cell, radius)) continue;
        const CollisionWorld::GridCell& c = world.m_Grid[i][j];
        for (int l = 0; l < kOccluderLists; ++l)
          for (int n = 0; n < c.lists[l].count; ++n) {
            CollideTri* t = c.lists[l].slots[n];
            if (!t || t->stamp == stamp) continue;
            t->stamp = stamp;
            // Unset and see-through materials let the eye pass.
            if (t->material == -1 || std::uint32_t(t->material) >= (1u << 28)) continue;
            b.AddTriangle(*t);
          }
      }
  }
  // Envelope appends to spans and sees only what was added before, so it comes after all the Add
  // calls.
  b.Envelope(spans);
  const Vec3 forward = HeadingDirection(in.angles.y);
  const Vec3 right{std::cos(in.angles.y), 0, std::sin(in.angles.y)};
  Subdivide(spans, in.eye, forward, right);

  // Rings every 4 units from the farthest point in, the last at 0.3.
  float farthest = 0;
  for (const ViewSpan& s : spans) farthest = std::max({farthest, s.d0, s.d1});
  std::vector<float> cuts;
  // The stored distances are squared. A farthest point at 10 gives 11.7, 7.7 and 3.7, and then the
  // inner 0.3 is added; the order is always from far to near.
  for (float c = std::ceil(std::sqrt(farthest) * 0.25f) * kRingStep - kInnerCut; c > kInnerCut; c -= kRingStep)
    cuts.push_back(c);
  cuts.push_back(kInnerCut);

  struct RingPoint {
    Vec3 p;
    std::uint32_t colour;
  };
  auto colourAt = [&](const Vec3& p) {
    // The value used when Value leaves k alone.
    float k = 2;
    const float v = values.Value(p, &k);
    return ViewAreaColour(v, k);
  };
  // The points of one wedge edge at each cut (clamped to its end) and the end's own.
  auto edge = [&](float x, float z, std::vector<RingPoint>& ring) {
    const Vec3 end{x, in.eye.y, z};
    const float len = std::hypot(x - in.eye.x, z - in.eye.z);
    ring.clear();
    // Slot 0 holds the end and slot i + 1 the point for cuts[i]. Cuts beyond the end repeat slot
    // 0, so both edges of a wedge have the same number of points.
    ring.push_back({end, colourAt(end)});
    for (float c : cuts) {
      if (c >= len)
        ring.push_back(ring.front());
      else {
        const Vec3 p = in.eye + (end - in.eye) * (c / len);
        ring.push_back({p, colourAt(p)});
      }
    }
  };
  std::vector<RingPoint> ringA, ringB, prevB;
  float prevX = 0, prevZ = 0;
  bool havePrev = false;
  auto push = [&](const RingPoint& a, const RingPoint& b, const RingPoint& c) {
    // Repeated end points give triangles without area, which are dropped here.
    if (a.p == b.p || b.p == c.p || a.p == c.p) return;
    triangles.push_back({a.p.x, a.p.y, a.p.z, a.colour});
    triangles.push_back({b.p.x, b.p.y, b.p.z, b.colour});
    triangles.push_back({c.p.x, c.p.y, c.p.z, c.colour});
  };
  for (const ViewSpan& s : spans) {
    // Exact comparison is enough, since halved spans carry copied coordinates. Reusing the edge
    // saves asking for all its values again.
    if (havePrev && prevX == s.x0 && prevZ == s.z0)
      ringA = prevB;
    else
      edge(s.x0, s.z0, ringA);
    edge(s.x1, s.z1, ringB);
    const float la = std::sqrt(s.d0), lb = std::sqrt(s.d1);
    std::size_t outer = 0;
    for (std::size_t i = 0; i < cuts.size(); ++i) {
      // Cuts beyond both ends add nothing. With ends at 10 and 6 and the cuts above, 11.7 is
      // skipped, 7.7 gives one triangle, and 3.7 and 0.3 give two each.
      if (cuts[i] >= la && cuts[i] >= lb) continue;
      const RingPoint &oa = ringA[outer], &ob = ringB[outer], &ia = ringA[i + 1], &ib = ringB[i + 1];
      push(oa, ob, ib);
      push(oa, ib, ia);
      outer = i + 1;
    }
    prevB = ringB;
    prevX = s.x1, prevZ = s.z1;
    havePrev = true;
  }
  vertexCount = int(triangles.size());
}

float ViewArea::BoundaryAt(float viewAngle) const {
  // Works from last, which Step sets and Compute does not, so it fits the spans only when they
  // were made through Step.
  const Vec3 forward = HeadingDirection(last.angles.y);
  const Vec3 right{std::cos(last.angles.y), 0, std::sin(last.angles.y)};
  for (const ViewSpan& s : spans) {
    if (viewAngle < s.a0 - 1e-5f || viewAngle > s.a1 + 1e-5f) continue;
    // The ray whose view angle this is, met with the span's line.
    float t = 0;
    // Undoes ViewAngleOf: 2.5 becomes 150 degrees and -0.5 becomes -150. The clamps keep rounding
    // from pushing asin out of its range.
    if (viewAngle < 0)
      t = -kPi - std::asin(std::clamp(-1 - viewAngle, -1.0f, 1.0f));
    else if (viewAngle <= 2)
      t = std::asin(std::clamp(viewAngle - 1, -1.0f, 1.0f));
    else
      t = kPi - std::asin(std::clamp(3 - viewAngle, -1.0f, 1.0f));
    const float du = std::sin(t), dw = std::cos(t);
    const float dx = right.x * du + forward.x * dw, dz = right.z * du + forward.z * dw;
    const float ex = s.x1 - s.x0, ez = s.z1 - s.z0;
    const float den = dx * ez - dz * ex;
    if (std::fabs(den) < 1e-12f) return std::min(s.d0, s.d1);
    const float r = ((s.x0 - last.eye.x) * ez - (s.z0 - last.eye.z) * ex) / den;
    return r * r;
  }
  return -1;
}

bool ViewArea::Upload() {
  if (vertexCount == 0 || vertexCount > kMaxVertices) {
    ReleaseBuffer();
    if (vertexCount > kMaxVertices)
      LogInfo("View area: %d vertices are more than %d; nothing is drawn", vertexCount, kMaxVertices);
    return true;
  }
  if (!gRender.device) return true;
  const std::uint32_t bytes = std::uint32_t(vertexCount) * sizeof(ViewVertex);
  if (vertexBuffer) {
    d3d::D3DVERTEXBUFFER_DESC desc{};
    // A buffer too small for the new data, or one that cannot be asked, is replaced.
    if (d3d::Failed(vertexBuffer->GetDesc(&desc)) || desc.Size < bytes) ReleaseBuffer();
  }
  // Made at the full size, so a growing area can go on using the same buffer.
  if (!vertexBuffer) vertexBuffer = MakeBuffer(std::uint32_t(kMaxVertices) * sizeof(ViewVertex), kViewAreaFvf);
  if (!vertexBuffer || !FillBuffer(vertexBuffer, triangles.data(), bytes)) {
    ReleaseBuffer();
    LogMessage(5, "View area: the vertex buffer cannot be made; the overlay goes off");
    return false;
  }
  return true;
}

void ViewArea::Draw() {
  d3d::Device* dev = gRender.device;
  if (!dev || !vertexBuffer || vertexCount <= 0 || vertexCount > kMaxVertices || !EnsureStates(dev)) return;
  // Capturing must come before applying: it stores the caller's current values, which the last
  // ApplyStateBlock puts back.
  dev->CaptureStateBlock(g_saveBlock);
  dev->ApplyStateBlock(g_drawBlock);
  dev->SetTransform(d3d::D3DTS_WORLD, &gRender.identity);
  dev->SetTexture(0, nullptr);
  dev->SetVertexShader(kViewAreaFvf);
  dev->SetStreamSource(0, vertexBuffer, sizeof(ViewVertex));
  dev->DrawPrimitive(d3d::D3DPT_TRIANGLELIST, 0, std::uint32_t(vertexCount / 3));
  ++draws;
  // Unbinds the buffer so the device holds no reference to it when it is released.
  dev->SetStreamSource(0, nullptr, 0);
  dev->ApplyStateBlock(g_saveBlock);
}

// The leading :: picks the free function; without it the method would be found instead.
void ViewArea::ReleaseBuffer() { ::ReleaseBuffer(vertexBuffer); }

void ViewArea::Free() {
  // last and timer are kept, so a Step with the same inputs fills the lists again only after the
  // timer was set to 0.
  spans.clear();
  spans.shrink_to_fit();
  triangles.clear();
  triangles.shrink_to_fit();
  vertexCount = 0;
  ReleaseBuffer();
}

void CreateViewAreaStates() {
  // Making the blocks early is optional, as Draw also makes them when needed.
  if (gRender.device) EnsureStates(gRender.device);
}

void ReleaseViewAreaStates() {
  DeleteBlock(g_drawBlock);
  DeleteBlock(g_saveBlock);
}
