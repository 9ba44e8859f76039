#include "collision/SegmentTree.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "collision/CollideTri.h"
#include "collision/CollisionWorld.h"
#include "collision/Geometry.h"
#include "core/Log.h"

namespace {

constexpr int kPackWidth = 4;
constexpr int kLeafTriangles = 4;  // a leaf of one pack while splitting can go on
constexpr int kMaxLeafPacks = 16;  // what LeafRef can name
constexpr int kMedianDepth = 32;   // from here on splits halve, so that depth stays capped
constexpr int kBins = 32;

struct alignas(16) Box {
  float lo[4] = {INFINITY, INFINITY, INFINITY, 0};
  float hi[4] = {-INFINITY, -INFINITY, -INFINITY, 0};
  void Add(const Box& b) {
    using namespace segtree;
    Store(lo, Min(Load(lo), Load(b.lo)));
    Store(hi, Max(Load(hi), Load(b.hi)));
  }
  void Add(const float p[3]) {
    for (int a = 0; a < 3; ++a) lo[a] = p[a] < lo[a] ? p[a] : lo[a], hi[a] = p[a] > hi[a] ? p[a] : hi[a];
  }
  float Area() const {
    const float x = hi[0] - lo[0], y = hi[1] - lo[1], z = hi[2] - lo[2];
    return x < 0 ? 0 : 2 * (x * y + y * z + z * x);
  }
};

float TreeAxisValue(const Vec3& v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; }

enum class Reach { kBounded, kNever, kUnbounded };

// The box of every point IntersectSegment can accept for the record, from
// the values the test itself reads (c0, the projection's derived values, the
// plane), so that a record whose parts disagree is still covered. The
// projected corners are where the test's (a, b) are (0, 0), (1, 0) and
// (0, 1). Around them, how far the test's rounding lets a point through:
// each difference, product and sum of the barycentric step may err by an
// ulp of its size, which moves a and b, and so the point along the edges;
// bounded with the record's own values (a needle whose long edge runs
// nearly along a projection axis divides by a small du and reaches
// farthest), a quarter over, plus a share of the coordinates' size. kNever
// when no point can pass (a value the test reads that is no number, an
// infinite one, a normal of nought); kUnbounded when the passing points
// have no box (odd axes, a plane standing along its own projection,
// corners in a line, rounding that reaches too far): such a level keeps
// walking the grid.
Reach AcceptBox(const CollideTri& t, Box& out, double (&corner)[3][3], double (&grow)[3]) {
  const Vec3& n = *t.normal;
  const Vec3& c0 = *t.c0;
  if (!std::isfinite(n.x + n.y + n.z) || (n.x == 0 && n.y == 0 && n.z == 0)) return Reach::kNever;
  const int u = t.axisU, v = t.axisV;
  if (!((u == 0 && v == 1) || (u == 0 && v == 2) || (u == 1 && v == 2))) return Reach::kUnbounded;
  // The test reads c0 along u and v only: its third coordinate may be anything.
  if (!std::isfinite(TreeAxisValue(c0, u) + TreeAxisValue(c0, v) + t.planeD)) return Reach::kNever;
  const int w = 3 - u - v;
  const double nu = TreeAxisValue(n, u), nv = TreeAxisValue(n, v), nw = TreeAxisValue(n, w);
  if (!(std::fabs(nw) >= 0.5) || !(nu * nu + nv * nv + nw * nw < 1.5)) return Reach::kUnbounded;
  const double du = t.du, dv = t.dv, k1 = t.k1, k2 = t.k2, invDet = t.invDet, invDu = t.invDu;
  double p[3] = {0, 0, 0}, q[3] = {0, 0, 0};
  if (t.degenerate) {
    // b = p k1, a = (q - b dv) k2: a factor that is no number or infinite passes nothing
    if (!std::isfinite(k1) || !std::isfinite(k2) || !std::isfinite(dv)) return Reach::kNever;
    p[1] = 0, q[1] = 1.0 / k2;
    p[2] = 1.0 / k1, q[2] = dv;
  } else {
    // b = (q du - p k2) invDet, a = (p - b k1) invDu
    if (!std::isfinite(du + k1 + k2 + invDet + invDu)) return Reach::kNever;
    if (!(invDet != 0) || !(du != 0)) return Reach::kUnbounded;
    p[1] = 1.0 / invDu, q[1] = p[1] * k2 / du;
    p[2] = k1, q[2] = (1.0 / invDet + k1 * k2) / du;
  }
  for (int k = 1; k < 3; ++k)
    if (!std::isfinite(p[k]) || !std::isfinite(q[k])) return Reach::kUnbounded;
  const double area2 = std::fabs(p[1] * q[2] - q[1] * p[2]);
  if (!(area2 > 0)) return Reach::kUnbounded;
  // The test's errors in a and b over points near the triangle (|p| <= rp,
  // |q| <= rq): an ulp of each rounded difference, product and sum.
  const double e = 0x1p-24;
  const double rp = 1.2 * std::fmax(std::fabs(p[1]), std::fabs(p[2])) + 1e-6;
  const double rq = 1.2 * std::fmax(std::fabs(q[1]), std::fabs(q[2])) + 1e-6;
  double errA, errB;
  if (t.degenerate) {
    errB = e * (2 * rp * std::fabs(k1) + 1);
    errA = e * (std::fabs(k2) * (2 * rq + 3 * std::fabs(dv)) + 2) + std::fabs(k2 * dv) * errB;
  } else {
    errB = e * (2 * std::fabs(invDet) * (rq * std::fabs(du) + rp * std::fabs(k2)) + 3);
    errA = e * (std::fabs(invDu) * (2 * rp + 3 * std::fabs(k1)) + 2) + std::fabs(invDu * k1) * errB;
  }
  // The passing points are a triangle in (a, b) grown by the errors (a
  // quarter more), and so the triangle of the corners below in (p, q).
  const double da = 1.25 * errA + e, db = 1.25 * errB + e;
  if (!(da < 0.05 && db < 0.05)) return Reach::kUnbounded;  // beyond what rp and rq assume
  const double ab[3][2] = {{-da, -db}, {1 + 2 * da + db, -db}, {-da, 1 + da + 2 * db}};
  const double cu = TreeAxisValue(c0, u), cv = TreeAxisValue(c0, v);
  double far = 1;
  for (int k = 0; k < 3; ++k) {
    const double U = cu + ab[k][0] * p[1] + ab[k][1] * p[2], V = cv + ab[k][0] * q[1] + ab[k][1] * q[2];
    const double W = (-double(t.planeD) - nu * U - nv * V) / nw;
    corner[k][u] = U, corner[k][v] = V, corner[k][w] = W;
    far = std::fmax(far, std::fmax(std::fabs(U), std::fmax(std::fabs(V), std::fabs(W))));
  }
  // What is left: the record's corners held as floats, the plane's rounding.
  const double slack = 1e-4 + 1e-6 * far;
  if (!std::isfinite(slack) || !std::isfinite(far)) return Reach::kUnbounded;
  grow[u] = grow[v] = slack;
  grow[w] = slack * (1 + (std::fabs(nu) + std::fabs(nv)) / std::fabs(nw));
  for (int a = 0; a < 3; ++a) {
    double lo = corner[0][a], hi = corner[0][a];
    for (int k = 1; k < 3; ++k) lo = std::fmin(lo, corner[k][a]), hi = std::fmax(hi, corner[k][a]);
    out.lo[a] = float(lo - grow[a]);
    out.hi[a] = float(hi + grow[a]);
    // Rounding to float must not pull the box in.
    if (double(out.lo[a]) > lo - grow[a]) out.lo[a] = std::nextafter(out.lo[a], -INFINITY);
    if (double(out.hi[a]) < hi + grow[a]) out.hi[a] = std::nextafter(out.hi[a], INFINITY);
    if (!std::isfinite(out.lo[a]) || !std::isfinite(out.hi[a])) return Reach::kUnbounded;
  }
  return Reach::kBounded;
}

class Builder {
 public:
  Builder(std::vector<SegmentTree::Node>& nodes, std::vector<SegmentTree::Pack>& packs,
          const std::vector<SegmentTree::Info>& info, const std::vector<Box>& boxes)
      : nodes_(nodes), packs_(packs), info_(info), boxes_(boxes) {}

  std::vector<int> prims;
  std::vector<float> centre[3];
  int depth = 0;

  // The tree over prims[b, e): a leaf, or a node whose children's nodes
  // and leaf packs are placed side by side (one fetch brings neighbours).
  std::int32_t Build(int b, int e) {
    if (e - b <= kLeafTriangles) return Leaf(b, e);
    const std::size_t index = nodes_.size();
    nodes_.emplace_back();
    Fill(index, b, e, 0);
    return std::int32_t(index);
  }

 private:
  void Fill(std::size_t index, int b, int e, int level) {
    depth = std::max(depth, level + 1);
    struct Range {
      int b, e;
      Box box;
    };
    constexpr int kWidth = SegmentTree::kWidth;
    Range ranges[kWidth];
    int count = 1;
    ranges[0] = {b, e, BoxOf(b, e)};
    while (count < kWidth) {
      int pick = -1;
      for (int i = 0; i < count; ++i)
        if (ranges[i].e - ranges[i].b > kLeafTriangles && (pick < 0 || ranges[i].box.Area() > ranges[pick].box.Area()))
          pick = i;
      if (pick < 0) break;
      const Range r = ranges[pick];
      const int mid = Split(r.b, r.e, level);
      ranges[pick] = {r.b, mid, BoxOf(r.b, mid)};
      ranges[count++] = {mid, r.e, BoxOf(mid, r.e)};
    }
    std::int32_t refs[kWidth] = {};
    for (int c = 0; c < count; ++c) {
      if (ranges[c].e - ranges[c].b <= kLeafTriangles) {
        refs[c] = Leaf(ranges[c].b, ranges[c].e);
      } else {
        refs[c] = std::int32_t(nodes_.size());
        nodes_.emplace_back();
      }
    }
    SegmentTree::Node& n = nodes_[index];
    for (int c = 0; c < kWidth; ++c) {
      for (int a = 0; a < 3; ++a) n.box[a][c] = INFINITY, n.box[a + 3][c] = -INFINITY;
      n.child[c] = 0;
      n.lists[c] = 0;
    }
    for (int c = 0; c < count; ++c) {
      std::uint32_t bits = 0;
      for (int i = ranges[c].b; i < ranges[c].e; ++i)
        bits |= info_[std::size_t(prims[std::size_t(i)])].word & SegmentTree::kListBits;
      for (int a = 0; a < 3; ++a) n.box[a][c] = ranges[c].box.lo[a], n.box[a + 3][c] = ranges[c].box.hi[a];
      n.child[c] = refs[c];
      n.lists[c] = bits;
    }
    for (int c = 0; c < count; ++c)
      if (refs[c] >= 0) Fill(std::size_t(refs[c]), ranges[c].b, ranges[c].e, level + 1);
  }

  Box BoxOf(int b, int e) const {
    Box box;
    for (int i = b; i < e; ++i) box.Add(boxes_[std::size_t(prims[std::size_t(i)])]);
    return box;
  }

  int Median(int b, int e) {
    Box c;
    for (int i = b; i < e; ++i) {
      const float p[3] = {centre[0][std::size_t(prims[std::size_t(i)])], centre[1][std::size_t(prims[std::size_t(i)])],
                          centre[2][std::size_t(prims[std::size_t(i)])]};
      c.Add(p);
    }
    int axis = 0;
    for (int a = 1; a < 3; ++a)
      if (c.hi[a] - c.lo[a] > c.hi[axis] - c.lo[axis]) axis = a;
    const int mid = b + (e - b) / 2;
    const std::vector<float>& key = centre[axis];
    std::nth_element(prims.begin() + b, prims.begin() + mid, prims.begin() + e,
                     [&](int x, int y) { return key[std::size_t(x)] < key[std::size_t(y)]; });
    return mid;
  }

  // Binned surface-area split; halves by count where bins cannot tell.
  int Split(int b, int e, int level) {
    if (level >= kMedianDepth) return Median(b, e);
    Box c;
    for (int i = b; i < e; ++i) {
      const std::size_t p = std::size_t(prims[std::size_t(i)]);
      const float pt[3] = {centre[0][p], centre[1][p], centre[2][p]};
      c.Add(pt);
    }
    // The three axes binned in one pass over the pieces.
    float scale[3], lo[3];
    bool usable[3];
    for (int a = 0; a < 3; ++a) {
      const float extent = c.hi[a] - c.lo[a];
      usable[a] = extent > 0;
      scale[a] = usable[a] ? float(kBins) / extent : 0;
      lo[a] = c.lo[a];
    }
    Box bins[3][kBins];
    int counts[3][kBins] = {};
    for (int i = b; i < e; ++i) {
      const std::size_t p = std::size_t(prims[std::size_t(i)]);
      const Box& box = boxes_[p];
      for (int a = 0; a < 3; ++a) {
        const int k = std::min(kBins - 1, int((centre[a][p] - lo[a]) * scale[a]));
        ++counts[a][k];
        bins[a][k].Add(box);
      }
    }
    float bestCost = INFINITY;
    int bestAxis = -1, bestBin = 0;
    for (int a = 0; a < 3; ++a) {
      if (!usable[a]) continue;
      float rightArea[kBins];
      int rightCount[kBins];
      Box acc;
      int n = 0;
      for (int k = kBins - 1; k > 0; --k) {
        acc.Add(bins[a][k]);
        n += counts[a][k];
        rightArea[k] = acc.Area();
        rightCount[k] = n;
      }
      acc = Box();
      n = 0;
      for (int k = 0; k < kBins - 1; ++k) {
        acc.Add(bins[a][k]);
        n += counts[a][k];
        if (n == 0 || rightCount[k + 1] == 0) continue;
        const float cost = acc.Area() * float(n) + rightArea[k + 1] * float(rightCount[k + 1]);
        if (cost < bestCost) bestCost = cost, bestAxis = a, bestBin = k;
      }
    }
    if (bestAxis < 0) return Median(b, e);
    const std::vector<float>& key = centre[bestAxis];
    const float s = scale[bestAxis], l = lo[bestAxis];
    const auto mid = std::partition(prims.begin() + b, prims.begin() + e, [&](int p) {
      return std::min(kBins - 1, int((key[std::size_t(p)] - l) * s)) <= bestBin;
    });
    const int m = int(mid - prims.begin());
    if (m == b || m == e) return Median(b, e);
    return m;
  }

  std::int32_t Leaf(int b, int e) {
    const int n = e - b;
    const int packs = (n + kPackWidth - 1) / kPackWidth;
    const std::int32_t first = std::int32_t(packs_.size());
    for (int k = 0; k < packs; ++k) {
      SegmentTree::Pack pack{};
      for (int lane = 0; lane < kPackWidth; ++lane) {
        const int i = b + k * kPackWidth + lane;
        pack.index[lane] = -1;
        if (i >= e) continue;
        const int id = prims[std::size_t(i)];
        const CollideTri& t = *info_[std::size_t(id)].tri;
        std::uint32_t word = info_[std::size_t(id)].word;
        if (t.axisU == 1) word |= SegmentTree::kUIsY;
        if (t.axisV == 2) word |= SegmentTree::kVIsZ;
        if (t.degenerate) word |= SegmentTree::kFlat;
        pack.word[lane] = word;
        pack.tri[lane] = info_[std::size_t(id)].tri;
        pack.nx[lane] = t.normal->x;
        pack.ny[lane] = t.normal->y;
        pack.nz[lane] = t.normal->z;
        pack.negPlaneD[lane] = -t.planeD;
        pack.c0u[lane] = TreeAxisValue(*t.c0, t.axisU);
        pack.c0v[lane] = TreeAxisValue(*t.c0, t.axisV);
        pack.du[lane] = t.du;
        pack.dv[lane] = t.dv;
        pack.k1[lane] = t.k1;
        pack.k2[lane] = t.k2;
        pack.invDet[lane] = t.degenerate ? 0.0f : t.invDet;
        pack.invDu[lane] = t.degenerate ? 0.0f : t.invDu;
        pack.index[lane] = id;
      }
      packs_.push_back(pack);
    }
    return LeafRef(first, packs);
  }

  std::vector<SegmentTree::Node>& nodes_;
  std::vector<SegmentTree::Pack>& packs_;
  const std::vector<SegmentTree::Info>& info_;
  const std::vector<Box>& boxes_;
};

}  // namespace

void SegmentTree::Clear() {
  nodes_.clear();
  packs_.clear();
  info_.clear();
  slots_.clear();
  cellTable_.clear();
  cellRect_.clear();
  cellFirst_.clear();
  held_.clear();
  lane_.clear();
  byAddress_.clear();
  root_ = 0;
  hasRoot_ = false;
  lists_ = 0;
  depth_ = 0;
}

int SegmentTree::IndexOf(const CollideTri* tri) const {
  const auto it = std::lower_bound(byAddress_.begin(), byAddress_.end(), std::make_pair(tri, std::int32_t(-1)));
  return it != byAddress_.end() && it->first == tri ? it->second : -1;
}

void SegmentTree::SlotChanged(const CollideTri* was, const CollideTri* now) {
  if (was == now) return;
  // A count that saturated is left alone: it no longer tells when it reaches 0.
  if (const int i = was ? IndexOf(was) : -1; i >= 0 && held_[std::size_t(i)] != 0xFFFF && held_[std::size_t(i)] > 0)
    if (--held_[std::size_t(i)] == 0) SetOut(i, true);
  if (const int i = now ? IndexOf(now) : -1; i >= 0 && held_[std::size_t(i)] != 0xFFFF)
    if (held_[std::size_t(i)]++ == 0) SetOut(i, false);
}

void SegmentTree::SetOut(int i, bool out) {
  auto mark = [out](std::uint32_t& word) { word = out ? word | kOut : word & ~kOut; };
  mark(info_[std::size_t(i)].word);
  if (const std::int32_t at = lane_[std::size_t(i)]; at >= 0) mark(packs_[std::size_t(at / 4)].word[at % 4]);
}

SegmentTree::Shape SegmentTree::Describe() const {
  Shape s;
  s.triangles = int(info_.size());
  s.nodes = int(nodes_.size());
  s.packs = int(packs_.size());
  s.depth = depth_;
  if (!hasRoot_ || s.packs == 0) return s;
  auto area = [](const float lo[3], const float hi[3]) {
    const double x = hi[0] - lo[0], y = hi[1] - lo[1], z = hi[2] - lo[2];
    return 2 * (x * y + y * z + z * x);
  };
  double rootArea = 0;
  long children = 0, lanes = 0;
  double depthSum = 0, cost = 0;
  struct Item {
    std::int32_t ref;
    int depth;
    double area;
  };
  std::vector<Item> todo{{root_, 1, 1}};
  if (root_ >= 0) {
    const Node& n = nodes_[std::size_t(root_)];
    float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (int c = 0; c < kWidth; ++c)
      for (int a = 0; a < 3; ++a) lo[a] = std::fmin(lo[a], n.box[a][c]), hi[a] = std::fmax(hi[a], n.box[a + 3][c]);
    rootArea = area(lo, hi);
    todo[0].area = rootArea;
  }
  while (!todo.empty()) {
    const Item it = todo.back();
    todo.pop_back();
    const double share = rootArea > 0 ? it.area / rootArea : 1;
    if (it.ref < 0) {
      for (int k = 0; k < LeafPacks(it.ref); ++k) {
        const Pack& p = packs_[std::size_t(LeafFirstPack(it.ref) + k)];
        for (int lane = 0; lane < 4; ++lane)
          if (p.index[lane] >= 0) ++lanes, depthSum += it.depth, cost += share;
      }
      continue;
    }
    cost += share;
    const Node& n = nodes_[std::size_t(it.ref)];
    for (int c = 0; c < kWidth; ++c) {
      if (!n.lists[c]) continue;
      ++children;
      const float lo[3] = {n.box[0][c], n.box[1][c], n.box[2][c]}, hi[3] = {n.box[3][c], n.box[4][c], n.box[5][c]};
      todo.push_back({n.child[c], it.depth + 1, area(lo, hi)});
    }
  }
  s.leafDepth = lanes ? depthSum / double(lanes) : 0;
  s.lanesUsed = double(lanes) / (4.0 * double(s.packs));
  s.childrenUsed = s.nodes ? double(children) / double(s.nodes) : 0;
  s.cost = cost;
  return s;
}

bool SegmentTree::Build(const CollisionWorld& world) {
  Clear();
  if (!world.m_Grid) return false;
  // Every slot in file order, numbering the triangles as they first appear.
  std::unordered_map<const CollideTri*, int> number;
  std::vector<CollideTri*> tris;
  std::vector<std::pair<int, std::int32_t>> slots;
  for (int x = 0; x < CollisionWorld::kGrid; ++x)
    for (int z = 0; z < CollisionWorld::kGrid; ++z)
      for (int l = 0; l < CollisionWorld::kListTypes; ++l) {
        const CollisionWorld::TriList& list = world.m_Grid[x][z].lists[l];
        for (int i = 0; i < list.count; ++i) {
          CollideTri* t = list.slots[i];
          if (!t) continue;
          const auto [it, added] = number.try_emplace(t, int(tris.size()));
          if (added) tris.push_back(t);
          slots.push_back({it->second, CollisionWorld::CellKey(x, z, l, i)});
        }
      }
  if (tris.empty()) return false;
  const std::size_t n = tris.size();
  std::vector<std::uint32_t> start(n + 1, 0);
  for (const auto& s : slots) ++start[std::size_t(s.first) + 1];
  for (std::size_t i = 0; i < n; ++i) start[i + 1] += start[i];
  slots_.resize(slots.size());
  {
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    for (const auto& s : slots) slots_[fill[std::size_t(s.first)]++] = s.second;
  }
  // The cells came in grid order, so each triangle's slots are sorted by
  // cell: the queries look a cell's slots up by halving.
  for (std::size_t i = 0; i < n; ++i)
    if (!std::is_sorted(slots_.begin() + start[i], slots_.begin() + start[i + 1],
                        [](std::int32_t a, std::int32_t b) { return SlotCell(a) < SlotCell(b); })) {
      LogMessage(5, "Level collision: the slots of a triangle are out of grid order; segment queries walk the grid");
      Clear();
      return false;
    }
  info_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    // The lists of a triangle, the same in every cell it stands in.
    std::uint32_t first = 0, cell = 0;
    std::int32_t cellKey = -1;
    bool firstDone = false;
    for (std::uint32_t k = start[i]; k <= start[i + 1]; ++k) {
      const bool end = k == start[i + 1];
      const std::int32_t key = end ? -1 : slots_[k] & 0xFFF;
      if (end || key != cellKey) {
        if (cellKey >= 0) {
          if (!firstDone) {
            first = cell, firstDone = true;
          } else if (cell != first) {
            LogMessage(5,
                       "Level collision: triangle uid %d stands in lists 0x%X in one cell and 0x%X in another; "
                       "segment queries walk the grid",
                       int(tris[i]->uid), unsigned(first), unsigned(cell));
            Clear();
            return false;
          }
        }
        cellKey = key;
        cell = 0;
      }
      if (!end) cell |= 1u << ((slots_[k] >> 12) & 15);
    }
    const CollideTri& t = *tris[i];
    std::uint32_t word = first;
    if (t.SeeThroughMaterial()) word |= kSeeThrough;
    if (std::fabs(t.normal->y) > 0.1f) word |= kSteep;
    if (t.owner) word |= kOwned;
    info_[i] = {tris[i], t.owner, *t.normal, word, start[i], start[i + 1]};
  }
  // The cells of a triangle in many cells, each with its first slot.
  cellTable_.assign(n, CellTable{});
  cellRect_.assign(n, CellRect{});
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t b = start[i], e = start[i + 1];
    int x0 = 63, x1 = 0, z0 = 63, z1 = 0;
    for (std::uint32_t k = b; k < e; ++k) {
      const int x = slots_[k] & 63, z = (slots_[k] >> 6) & 63;
      x0 = std::min(x0, x), x1 = std::max(x1, x), z0 = std::min(z0, z), z1 = std::max(z1, z);
    }
    if (b < e) cellRect_[i] = {std::uint8_t(x0), std::uint8_t(z0), std::uint8_t(x1), std::uint8_t(z1)};
    if (e - b <= kManySlots) continue;
    CellTable& t = cellTable_[i];
    t.x0 = std::uint8_t(x0), t.z0 = std::uint8_t(z0);
    t.xs = std::uint8_t(x1 - x0 + 1), t.zs = std::uint8_t(z1 - z0 + 1);
    t.first = std::uint32_t(cellFirst_.size());
    cellFirst_.resize(cellFirst_.size() + std::size_t(t.xs) * t.zs, kNoSlot);
    for (std::uint32_t k = e; k-- > b;) {  // the first slot of a cell wins
      const int x = slots_[k] & 63, z = (slots_[k] >> 6) & 63;
      cellFirst_[t.first + std::uint32_t(x - x0) * t.zs + std::uint32_t(z - z0)] = k;
    }
  }
  held_.resize(n);
  byAddress_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    held_[i] = std::uint16_t(std::min<std::uint32_t>(start[i + 1] - start[i], 0xFFFF));
    byAddress_[i] = {tris[i], std::int32_t(i)};
  }
  std::sort(byAddress_.begin(), byAddress_.end());

  std::vector<Box> boxes(n);
  Builder b(nodes_, packs_, info_, boxes);
  for (auto& c : b.centre) c.resize(n);
  // The walk meets a triangle only in the cells that list it. The tree
  // answers as the walk does when every cell a triangle's points reach
  // lists it (the baker places triangles so, with room to spare): checked
  // here, else the cells are walked.
  std::vector<std::uint32_t> listed(std::size_t(CollisionWorld::kGrid * CollisionWorld::kGrid), 0);
  const float cell = world.m_CellSize;
  for (std::size_t i = 0; i < n; ++i) {
    double corner[3][3], grow[3];
    const Reach reach = AcceptBox(*tris[i], boxes[i], corner, grow);
    if (reach == Reach::kNever) continue;
    if (reach == Reach::kUnbounded) {
      LogMessage(5, "Level collision: triangle uid %d cannot be bounded; segment queries walk the grid",
                 int(tris[i]->uid));
      Clear();
      return false;
    }
    if (cell > 0) {
      for (std::uint32_t k = info_[i].slotBegin; k < info_[i].slotEnd; ++k)
        listed[std::size_t((slots_[k] & 63) * CollisionWorld::kGrid + ((slots_[k] >> 6) & 63))] = std::uint32_t(i) + 1;
      const float g = float(std::fmax(grow[0], grow[2])) + 0.05f;
      const Point2 c2[3] = {{float(corner[0][0]), float(corner[0][2])},
                            {float(corner[1][0]), float(corner[1][2])},
                            {float(corner[2][0]), float(corner[2][2])}};
      const Point2 e2[3] = {{c2[1].x - c2[0].x, c2[1].y - c2[0].y},
                            {c2[2].x - c2[1].x, c2[2].y - c2[1].y},
                            {c2[0].x - c2[2].x, c2[0].y - c2[2].y}};
      const int x0 = world.CellOf(boxes[i].lo[0] - g), x1 = world.CellOf(boxes[i].hi[0] + g);
      const int z0 = world.CellOf(boxes[i].lo[2] - g), z1 = world.CellOf(boxes[i].hi[2] + g);
      for (int x = x0; x <= x1; ++x)
        for (int z = z0; z <= z1; ++z) {
          if (listed[std::size_t(x * CollisionWorld::kGrid + z)] == std::uint32_t(i) + 1) continue;
          // The cell grown by g (cells 0 and 63 reach beyond the edges).
          const float bx0 = boxes[i].lo[0] - g - 1, bx1 = boxes[i].hi[0] + g + 1;
          const float bz0 = boxes[i].lo[2] - g - 1, bz1 = boxes[i].hi[2] + g + 1;
          const float cx0 = x == 0 ? std::fmin(bx0, -32 * cell) : float(x - 32) * cell - g;
          const float cx1 = x == 63 ? std::fmax(bx1, 32 * cell) : float(x - 31) * cell + g;
          const float cz0 = z == 0 ? std::fmin(bz0, -32 * cell) : float(z - 32) * cell - g;
          const float cz1 = z == 63 ? std::fmax(bz1, 32 * cell) : float(z - 31) * cell + g;
          const float rect[4] = {(cx0 + cx1) / 2, (cz0 + cz1) / 2, (cx1 - cx0) / 2, (cz1 - cz0) / 2};
          if (!TriangleOverlapsBox2D(c2, e2, rect)) continue;
          LogMessage(5,
                     "Level collision: triangle uid %d reaches cell (%d, %d) that does not list it; segment queries "
                     "walk the grid",
                     int(tris[i]->uid), x, z);
          Clear();
          return false;
        }
    }
    b.prims.push_back(int(i));
    for (int a = 0; a < 3; ++a) b.centre[a][i] = 0.5f * (boxes[i].lo[a] + boxes[i].hi[a]);
  }
  if (!b.prims.empty()) {
    nodes_.reserve(b.prims.size() / 2 + 1);
    packs_.reserve(b.prims.size() / 3 + 1);
    root_ = b.Build(0, int(b.prims.size()));
    hasRoot_ = true;
    for (const Info& t : info_) lists_ |= t.word & kListBits;
    depth_ = b.depth;
  }
  lane_.assign(n, -1);
  for (std::size_t k = 0; k < packs_.size(); ++k)
    for (int lane = 0; lane < 4; ++lane)
      if (packs_[k].index[lane] >= 0)
        lane_[std::size_t(packs_[k].index[lane])] = std::int32_t(k * 4 + std::size_t(lane));
  static_assert(kMaxLeafPacks == 16, "LeafRef keeps four bits of pack count");
  return true;
}
