#include "ai/PositionQueries.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/paths/PathBuilder.h"
#include "MultiPlayer/Manager.h"
#include "ai/AiGroup.h"
#include "ai/Plan.h"
#include "ai/TacticalAi.h"
#include "ai/tasks/AiUnit.h"
#include "collision/CollisionWorld.h"
#include "collision/NavGraph.h"
#include "collision/NavMark.h"
#include "collision/Routes.h"
#include "core/Maths.h"
#include "core/SafeList.h"
#include "core/SmallBlockPool.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"

namespace {

constexpr float kFar = 1000000.0f;

CollisionWorld* LevelOr(CollisionWorld* level) { return level ? level : CurrentCollisionWorld(); }

float BoxSize(const ZMonster* actor) {
  // The collision box is the actor's own (its pose's); read without changing it.
  return const_cast<ZMonster*>(actor)->GetCollisionBox()->diagonal;
}

template <class Fn>
void ForEachLevelMark(CollisionWorld* level, Fn fn) {
  if (!level) return;
  for (CPList* n = level->m_Marks; n; n = n->next)
    if (n->mark) fn(n->mark);
}

// What the level's mark grid needs to hand out the marks near a point in
// the level's list order: the level puts each new mark in front with an id
// above all before it, so list order is falling id order. Checked once per
// list head (a mark added in front changes it); a list out of that order
// has every mark scanned.
struct LevelMarkOrder {
  const CollisionWorld* level = nullptr;
  const void* grid = nullptr;
  float cellSize = 0;
  const CPList* head = nullptr;
  const NavMark* headMark = nullptr;
  std::int32_t headId = 0;
  bool ordered = false;
  float widest = 0;  // the largest horizontal |side1 + side2| of a mark
};

const LevelMarkOrder& MarkOrderOf(const CollisionWorld* level) {
  static LevelMarkOrder cached;
  const CPList* head = level->m_Marks;
  const NavMark* headMark = head ? head->mark : nullptr;
  // The grid is part of the key: an order taken before the level's grid was
  // built (or of a level freed and made again at the same address) is not
  // the order of the grid now.
  const void* grid = level->m_MarkGrid.get();
  if (cached.level == level && cached.grid == grid && cached.cellSize == level->m_MarkCellSize && cached.head == head &&
      cached.headMark == headMark && (!headMark || cached.headId == headMark->id))
    return cached;
  cached = LevelMarkOrder{};
  cached.level = level;
  cached.grid = grid;
  cached.cellSize = level->m_MarkCellSize;
  cached.head = head;
  cached.headMark = headMark;
  cached.headId = headMark ? headMark->id : 0;
  cached.ordered = level->m_MarkGrid != nullptr && level->m_MarkCellSize > 0;
  std::int64_t last = std::int64_t(INT32_MAX) + 1;
  for (const CPList* n = head; n && cached.ordered; n = n->next) {
    const NavMark* m = n->mark;
    if (!m || m->id < 0 || m->id >= last) {
      cached.ordered = false;
      break;
    }
    last = m->id;
    const Vec3 d = m->side1 + m->side2;
    cached.widest = std::max(cached.widest, std::sqrt(d.x * d.x + d.z * d.z));
  }
  return cached;
}

// The level's marks whose position may lie within `radius` of the point
// horizontally (a mark whose anchor for `anchorScale` lies there too), in
// the level's list order, gathered from the cells of the level's mark grid;
// false when the level's list is not in grid-recoverable order.
// The cells of the level's mark grid that hold every mark near a point (see
// GatherMarksNear); false when the list is not in grid-recoverable order.
bool MarkCellsNear(const CollisionWorld* level, const Vec3& p, float radius, float anchorScale, int& x0, int& x1,
                   int& z0, int& z1) {
  const LevelMarkOrder& order = MarkOrderOf(level);
  if (!order.ordered) return false;
  // The grid holds a mark by its centre; a little more for rounding.
  const float r =
      radius + order.widest * (std::fabs(anchorScale) + std::fabs(level->m_MarkScale)) + 0.01f + radius * 1e-5f;
  x0 = level->MarkCellOf(p.x - r), x1 = level->MarkCellOf(p.x + r);
  z0 = level->MarkCellOf(p.z - r), z1 = level->MarkCellOf(p.z + r);
  return true;
}

// Whether the marks near a point are every mark of the level's list (the
// reach covers the grid, or the list is not in grid order).
bool MarksNearAreTheWholeList(const CollisionWorld* level, const Vec3& p, float radius, float anchorScale) {
  int x0, x1, z0, z1;
  constexpr int kLast = CollisionWorld::kGrid - 1;
  return !MarkCellsNear(level, p, radius, anchorScale, x0, x1, z0, z1) ||
         (x0 == 0 && z0 == 0 && x1 == kLast && z1 == kLast);
}

// The level's marks in list order with their positions side by side (the
// cover search reads every position of a small level's marks on each
// search), made again when the level's change stamp or list head changes.
// A mark keeps its place once the level is loaded (the loader settles them
// on the ground before anything searches).
struct LevelMarkTable {
  const CollisionWorld* level = nullptr;
  std::uint64_t stamp = 0;
  const CPList* head = nullptr;
  std::vector<NavMark*> marks;
  std::vector<float> x, y, z;
};

const LevelMarkTable& MarkTableOf(const CollisionWorld* level) {
  static LevelMarkTable table;
  if (table.level == level && table.stamp == level->ChangeStamp() && table.head == level->m_Marks) return table;
  table.level = level;
  table.stamp = level->ChangeStamp();
  table.head = level->m_Marks;
  table.marks.clear(), table.x.clear(), table.y.clear(), table.z.clear();
  for (const CPList* n = level->m_Marks; n; n = n->next)
    if (n->mark) {
      table.marks.push_back(n->mark);
      table.x.push_back(n->mark->position.x);
      table.y.push_back(n->mark->position.y);
      table.z.push_back(n->mark->position.z);
    }
  return table;
}

bool GatherMarksNear(const CollisionWorld* level, const Vec3& p, float radius, float anchorScale,
                     std::vector<NavMark*>& out) {
  out.clear();
  int x0, x1, z0, z1;
  if (!MarkCellsNear(level, p, radius, anchorScale, x0, x1, z0, z1)) return false;
  constexpr int kLast = CollisionWorld::kGrid - 1;
  if (x0 == 0 && z0 == 0 && x1 == kLast && z1 == kLast) {
    // Every cell: the list itself, already in order.
    for (const CPList* n = level->m_Marks; n; n = n->next)
      if (n->mark) out.push_back(n->mark);
    return true;
  }
  for (int x = x0; x <= x1; ++x)
    for (int z = z0; z <= z1; ++z)
      for (CPList* n = level->m_MarkGrid[x][z]; n; n = n->next)
        if (n->mark) out.push_back(n->mark);
  std::sort(out.begin(), out.end(), [](const NavMark* a, const NavMark* b) { return a->id > b->id; });
  return true;
}

// Every level mark that may lie within reach, in list order.
template <class Fn>
void ForEachMarkNear(CollisionWorld* level, const Vec3& p, float radius, float anchorScale, Fn fn) {
  for (NavMark* m : LevelMarksNear(level, p, radius, anchorScale)) fn(m);
}

// Every member of a side hostile from the actor's side.
template <class Fn>
void ForEachHostile(const ZMonster* actor, Fn fn) {
  if (!gMultiPlayer) return;
  for (int s = 0; s < gMultiPlayer->SideCount(); ++s) {
    if (gMultiPlayer->Attitude(actor->SideIndex, s) != atHostile) continue;
    GameSide* side = gMultiPlayer->Side(s);
    if (!side) continue;
    for (SafeListIter it(side->m_Members); it.Next();)
      if (ZMonster* m = AsActor(it.As<WorldObject>())) fn(m);
  }
}

// A threat seen from the searcher: its place and the unit direction to it
// (none for a threat standing on the searcher, which adds nothing).
struct ThreatFrom {
  Vec3 at, dir;
  float awayWeight = 1;
  bool valid = false;
};

ThreatFrom MakeThreatFrom(const Vec3& from, const Vec3& threat, float awayWeight) {
  ThreatFrom t;
  t.at = threat;
  t.awayWeight = awayWeight;
  const Vec3 d = threat - from;
  const float len = std::sqrt(Dot(d, d));
  if (!(len > 0)) return t;
  t.dir = d * (1.0f / len);
  t.valid = true;
  return t;
}

// The threats of one cover search side by side: direction, weight, place,
// and the place less the searcher's.
struct CoverThreats {
  std::vector<float> dirX, dirY, dirZ, weight;
  std::vector<float> atX, atY, atZ, relX, relY, relZ;
  std::vector<Vec3> at;
  void Reserve(std::size_t n) {
    for (std::vector<float>* v : {&dirX, &dirY, &dirZ, &weight, &atX, &atY, &atZ, &relX, &relY, &relZ}) v->reserve(n);
    at.reserve(n);
  }
  void Add(const ThreatFrom& t, const Vec3& from) {
    if (!t.valid) return;
    dirX.push_back(t.dir.x);
    dirY.push_back(t.dir.y);
    dirZ.push_back(t.dir.z);
    weight.push_back(t.awayWeight);
    at.push_back(t.at);
    atX.push_back(t.at.x);
    atY.push_back(t.at.y);
    atZ.push_back(t.at.z);
    const Vec3 rel = t.at - from;
    relX.push_back(rel.x);
    relY.push_back(rel.y);
    relZ.push_back(rel.z);
  }
};

// For threats i..i+3 and the way from the searcher to a mark (unit
// direction u, length squared dd): each threat's cosine with the way and
// its squared distance from it, every lane made with the operations of the
// one-threat code in its order (Dot, PointSegmentDistSq), so to the bit.
[[gnu::always_inline]] inline void FourThreatsAlongWay(const CoverThreats& t, std::size_t i, const Vec3& from,
                                                       const Vec3& way, float dd, const Vec3& u, float c[4],
                                                       float dist[4]) {
#if defined(__SSE2__)
  const __m128 cx = _mm_mul_ps(_mm_loadu_ps(&t.dirX[i]), _mm_set1_ps(u.x));
  const __m128 cy = _mm_mul_ps(_mm_loadu_ps(&t.dirY[i]), _mm_set1_ps(u.y));
  const __m128 cz = _mm_mul_ps(_mm_loadu_ps(&t.dirZ[i]), _mm_set1_ps(u.z));
  _mm_storeu_ps(c, _mm_add_ps(_mm_add_ps(cx, cy), cz));
  const __m128 wx = _mm_set1_ps(way.x), wy = _mm_set1_ps(way.y), wz = _mm_set1_ps(way.z);
  const __m128 proj =
      _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_loadu_ps(&t.relX[i]), wx), _mm_mul_ps(_mm_loadu_ps(&t.relY[i]), wy)),
                 _mm_mul_ps(_mm_loadu_ps(&t.relZ[i]), wz));
  const __m128 vdd = _mm_set1_ps(dd);
  // proj <= 0: 0; else proj >= dd: 1; else proj / dd (a number that is
  // none falls through to the division, as in the one-threat code).
  const __m128 atStart = _mm_cmple_ps(proj, _mm_setzero_ps());
  const __m128 atEnd = _mm_cmpge_ps(proj, vdd);
  const __m128 inside = _mm_or_ps(_mm_and_ps(atEnd, _mm_set1_ps(1.0f)), _mm_andnot_ps(atEnd, _mm_div_ps(proj, vdd)));
  const __m128 s = _mm_andnot_ps(atStart, inside);
  const __m128 rx = _mm_sub_ps(_mm_loadu_ps(&t.atX[i]), _mm_add_ps(_mm_set1_ps(from.x), _mm_mul_ps(wx, s)));
  const __m128 ry = _mm_sub_ps(_mm_loadu_ps(&t.atY[i]), _mm_add_ps(_mm_set1_ps(from.y), _mm_mul_ps(wy, s)));
  const __m128 rz = _mm_sub_ps(_mm_loadu_ps(&t.atZ[i]), _mm_add_ps(_mm_set1_ps(from.z), _mm_mul_ps(wz, s)));
  _mm_storeu_ps(dist, _mm_add_ps(_mm_add_ps(_mm_mul_ps(rx, rx), _mm_mul_ps(ry, ry)), _mm_mul_ps(rz, rz)));
#else
  (void)dd;
  for (std::size_t j = 0; j < 4; ++j) {
    c[j] = t.dirX[i + j] * u.x + t.dirY[i + j] * u.y + t.dirZ[i + j] * u.z;
    dist[j] = PointSegmentDistSq(t.at[i + j], from, way, nullptr);
  }
#endif
}

// What threats i..i+3 add to the threat score of the way (0 for a threat
// not ahead), each lane with the one-threat code's operations; false when
// some lane's share is no number, which the caller then adds as that code
// does, one at a time.
bool FourThreatShares(const CoverThreats& t, std::size_t i, const Vec3& from, const Vec3& way, float dd, const Vec3& u,
                      float share[4]) {
  float c[4], dist[4];
#if defined(__SSE2__)
  {
    // No threat ahead (the usual case for a way that scores well away from
    // them): every share is 0 whatever the distances, so they are not made.
    const __m128 cx = _mm_mul_ps(_mm_loadu_ps(&t.dirX[i]), _mm_set1_ps(u.x));
    const __m128 cy = _mm_mul_ps(_mm_loadu_ps(&t.dirY[i]), _mm_set1_ps(u.y));
    const __m128 cz = _mm_mul_ps(_mm_loadu_ps(&t.dirZ[i]), _mm_set1_ps(u.z));
    if (!_mm_movemask_ps(_mm_cmpgt_ps(_mm_add_ps(_mm_add_ps(cx, cy), cz), _mm_setzero_ps()))) {
      _mm_storeu_ps(share, _mm_setzero_ps());
      return true;
    }
  }
#endif
  FourThreatsAlongWay(t, i, from, way, dd, u, c, dist);
#if defined(__SSE2__)
  const __m128 vc = _mm_loadu_ps(c), vd = _mm_loadu_ps(dist), hundred = _mm_set1_ps(100);
  const __m128 ahead = _mm_cmpgt_ps(vc, _mm_setzero_ps());
  const __m128 near = _mm_cmpnge_ps(vd, hundred);
  const __m128 nearShare = _mm_add_ps(_mm_sqrt_ps(_mm_sub_ps(hundred, vd)), _mm_set1_ps(5));
  const __m128 v = _mm_and_ps(ahead, _mm_or_ps(_mm_and_ps(near, nearShare), _mm_andnot_ps(near, _mm_mul_ps(vc, vc))));
  _mm_storeu_ps(share, v);
  return _mm_movemask_ps(_mm_cmpunord_ps(v, v)) == 0;
#else
  bool numbers = true;
  for (int j = 0; j < 4; ++j) {
    share[j] = c[j] > 0 ? (dist[j] >= 100 ? c[j] * c[j] : std::sqrt(100 - dist[j]) + 5) : 0.0f;
    numbers = numbers && share[j] == share[j];
  }
  return numbers;
#endif
}

// A navigation searcher standing for one danger channel (only its slot is read).
class ChannelSlot : public NavSearcher {
 public:
  explicit ChannelSlot(int slot) { m_NavSlot = slot; }
  float EstimateCost(NavNode*, NavNode*, const void*) override { return 0; }
  bool CheckLeg(NavLegContext&) override { return true; }
};

}  // namespace

std::vector<NavMark*> LevelMarksNear(CollisionWorld* level, const Vec3& point, float radius, float anchorScale) {
  std::vector<NavMark*> out;
  if (!level || GatherMarksNear(level, point, radius, anchorScale, out)) return out;
  ForEachLevelMark(level, [&](NavMark* m) { out.push_back(m); });
  return out;
}

Vec3 MarkAnchorPoint(const NavMark* mark, float diagonal) { return mark ? mark->ApproachPoint(diagonal) : Vec3(); }

Vec3 MarkAnchorPoint(const NavMark* mark, const ZMonster* actor) {
  return MarkAnchorPoint(mark, actor ? BoxSize(actor) : 0.0f);
}

BoundBox StraightRouteBox(ZMonster* actor) { return MakePathBox(*actor); }

bool IsStraightRouteClear(ZMonster* actor, const Vec3& point) {
  return actor && RouteSegmentCost(actor->m_Position, point, StraightRouteBox(actor)) < kFar;
}

NavMark* FindMarkForActor(ZMonster* actor, bool wide, CollisionWorld* level) {
  level = LevelOr(level);
  if (!level || !actor) return nullptr;
  const float s = BoxSize(actor);
  if (!wide) return level->FindNearestMark(actor->m_Position, s, 5.0f);
  NavMark* m = level->FindNearestMark(actor->m_Position, s, level->m_MarkSearchRadius);
  if (m && IsStraightRouteClear(actor, MarkAnchorPoint(m, s))) return m;
  NavMark* best = nullptr;
  float bestD = kFar;
  ForEachLevelMark(level, [&](NavMark* q) {
    const Vec3 c = MarkAnchorPoint(q, s);
    const float d = LengthSq(c - actor->m_Position);
    if (d < bestD && IsStraightRouteClear(actor, c)) {
      bestD = d;
      best = q;
    }
  });
  return best;
}

namespace {

// Every mark's away score and threat floor from mark `first` on, threat by
// threat in threat order (each sum is added up as the one-mark-at-a-time
// loop adds it, so the scores are the same to the bit). Sixteen marks at a
// time keep their sums in registers while every threat passes over them
// (four chains side by side, so no add waits on the one before it).
void AddThreatDirections(const CoverThreats& threats, const float* ux, const float* uy, const float* uz,
                         std::size_t first, std::size_t m, float* away, float* threatFloor) {
  const std::size_t n = threats.at.size();
  std::size_t k = first;
#if defined(__SSE2__)
  const __m128 zero = _mm_setzero_ps(), sign = _mm_set1_ps(-0.0f);
  auto lane = [&](__m128 vx, __m128 vy, __m128 vz, __m128 vw, const float* x, const float* y, const float* z,
                  __m128& fl, __m128& aw) {
    const __m128 c = _mm_add_ps(_mm_add_ps(_mm_mul_ps(vx, _mm_loadu_ps(x)), _mm_mul_ps(vy, _mm_loadu_ps(y))),
                                _mm_mul_ps(vz, _mm_loadu_ps(z)));
    const __m128 ahead = _mm_cmpgt_ps(c, zero);
    fl = _mm_add_ps(fl, _mm_and_ps(ahead, _mm_mul_ps(c, c)));
    aw = _mm_add_ps(aw, _mm_andnot_ps(ahead, _mm_mul_ps(_mm_xor_ps(c, sign), vw)));
  };
  for (; k + 16 <= m; k += 16) {
    __m128 f0 = _mm_loadu_ps(&threatFloor[k]), f1 = _mm_loadu_ps(&threatFloor[k + 4]);
    __m128 f2 = _mm_loadu_ps(&threatFloor[k + 8]), f3 = _mm_loadu_ps(&threatFloor[k + 12]);
    __m128 a0 = _mm_loadu_ps(&away[k]), a1 = _mm_loadu_ps(&away[k + 4]);
    __m128 a2 = _mm_loadu_ps(&away[k + 8]), a3 = _mm_loadu_ps(&away[k + 12]);
    const float *x = &ux[k], *y = &uy[k], *z = &uz[k];
    for (std::size_t i = 0; i < n; ++i) {
      const __m128 vx = _mm_set1_ps(threats.dirX[i]), vy = _mm_set1_ps(threats.dirY[i]);
      const __m128 vz = _mm_set1_ps(threats.dirZ[i]), vw = _mm_set1_ps(threats.weight[i]);
      lane(vx, vy, vz, vw, x, y, z, f0, a0);
      lane(vx, vy, vz, vw, x + 4, y + 4, z + 4, f1, a1);
      lane(vx, vy, vz, vw, x + 8, y + 8, z + 8, f2, a2);
      lane(vx, vy, vz, vw, x + 12, y + 12, z + 12, f3, a3);
    }
    _mm_storeu_ps(&threatFloor[k], f0), _mm_storeu_ps(&threatFloor[k + 4], f1);
    _mm_storeu_ps(&threatFloor[k + 8], f2), _mm_storeu_ps(&threatFloor[k + 12], f3);
    _mm_storeu_ps(&away[k], a0), _mm_storeu_ps(&away[k + 4], a1);
    _mm_storeu_ps(&away[k + 8], a2), _mm_storeu_ps(&away[k + 12], a3);
  }
  for (; k + 4 <= m; k += 4) {
    __m128 fl = _mm_loadu_ps(&threatFloor[k]), aw = _mm_loadu_ps(&away[k]);
    for (std::size_t i = 0; i < n; ++i)
      lane(_mm_set1_ps(threats.dirX[i]), _mm_set1_ps(threats.dirY[i]), _mm_set1_ps(threats.dirZ[i]),
           _mm_set1_ps(threats.weight[i]), &ux[k], &uy[k], &uz[k], fl, aw);
    _mm_storeu_ps(&threatFloor[k], fl);
    _mm_storeu_ps(&away[k], aw);
  }
#endif
  for (; k < m; ++k)
    for (std::size_t i = 0; i < n; ++i) {
      const float c = threats.dirX[i] * ux[k] + threats.dirY[i] * uy[k] + threats.dirZ[i] * uz[k];
      threatFloor[k] += c > 0 ? c * c : 0.0f;
      away[k] += c > 0 ? 0.0f : -c * threats.weight[i];
    }
}

// A ceiling on each mark's away score that needs no pass over the threats.
// With c_i the cosine of threat i and the way, w_i its weight, the away
// score is the sum of -w_i c_i over the threats not ahead:
//   (sum w_i |c_i| - sum w_i c_i) / 2 <= (sqrt(W u.M.u) - S.u) / 2
// (Cauchy-Schwarz), with W the weights' sum, S the weighted directions' sum
// and M the sum of w_i d_i d_i^T. The sums are made once per search in
// double; the margin covers every rounding of the float scores. A mark
// whose ceiling lies below the best away score found so far is one the
// search would pass over anyway.
struct AwayCeiling {
  float sx = 0, sy = 0, sz = 0, xx = 0, xy = 0, xz = 0, yy = 0, yz = 0, zz = 0, weight = 0, margin = 0;
  explicit AwayCeiling(const CoverThreats& t) {
    double s[3] = {}, q[6] = {}, w = 0;
    bool weighed = true;
    const std::size_t n = t.at.size();
    for (std::size_t i = 0; i < n; ++i) {
      const double x = t.dirX[i], y = t.dirY[i], z = t.dirZ[i], wi = t.weight[i];
      s[0] += wi * x, s[1] += wi * y, s[2] += wi * z;
      q[0] += wi * x * x, q[1] += wi * x * y, q[2] += wi * x * z, q[3] += wi * y * y, q[4] += wi * y * z;
      q[5] += wi * z * z;
      w += wi;
      weighed = weighed && wi >= 0;  // the bound holds for weights of 0 and above
    }
    sx = float(s[0]), sy = float(s[1]), sz = float(s[2]);
    xx = float(q[0]), xy = float(2 * q[1]), xz = float(2 * q[2]), yy = float(q[3]), yz = float(2 * q[4]);
    zz = float(q[5]);
    weight = float(w);
    // A float sum of n shares each at most its weight strays from the true
    // sum by at most about n x 6e-8 x W.
    margin = weighed ? float((1e-3 + 1e-6 * double(n)) * (w + 1)) : INFINITY;
  }
  // Every mark's ceiling (plus the margin) from `first` on; a ceiling that
  // is no number passes over nothing.
  void Fill(const float* ux, const float* uy, const float* uz, std::size_t first, std::size_t m, float* out) const {
    std::size_t k = first;
#if defined(__SSE2__)
    const __m128 vsx = _mm_set1_ps(sx), vsy = _mm_set1_ps(sy), vsz = _mm_set1_ps(sz);
    const __m128 vxx = _mm_set1_ps(xx), vxy = _mm_set1_ps(xy), vxz = _mm_set1_ps(xz);
    const __m128 vyy = _mm_set1_ps(yy), vyz = _mm_set1_ps(yz), vzz = _mm_set1_ps(zz);
    const __m128 vw = _mm_set1_ps(weight), vm = _mm_set1_ps(margin), half = _mm_set1_ps(0.5f);
    for (; k + 4 <= m; k += 4) {
      const __m128 x = _mm_loadu_ps(ux + k), y = _mm_loadu_ps(uy + k), z = _mm_loadu_ps(uz + k);
      const __m128 lin = _mm_add_ps(_mm_add_ps(_mm_mul_ps(vsx, x), _mm_mul_ps(vsy, y)), _mm_mul_ps(vsz, z));
      const __m128 quad = _mm_add_ps(
          _mm_add_ps(_mm_mul_ps(x, _mm_add_ps(_mm_add_ps(_mm_mul_ps(vxx, x), _mm_mul_ps(vxy, y)), _mm_mul_ps(vxz, z))),
                     _mm_mul_ps(y, _mm_add_ps(_mm_mul_ps(vyy, y), _mm_mul_ps(vyz, z)))),
          _mm_mul_ps(z, _mm_mul_ps(vzz, z)));
      const __m128 root = _mm_sqrt_ps(_mm_max_ps(_mm_mul_ps(vw, quad), _mm_setzero_ps()));
      _mm_storeu_ps(out + k, _mm_add_ps(_mm_mul_ps(_mm_sub_ps(root, lin), half), vm));
    }
#endif
    for (; k < m; ++k) {
      const float x = ux[k], y = uy[k], z = uz[k];
      const float lin = sx * x + sy * y + sz * z;
      const float quad = x * (xx * x + xy * y + xz * z) + y * (yy * y + yz * z) + z * (zz * z);
      out[k] = (std::sqrt(std::fmax(weight * quad, 0.0f)) - lin) * 0.5f + margin;
    }
  }
};

}  // namespace

namespace {
CoverMarkSearch gCoverMarkSearch = nullptr;

// Places from which every straight route to a mark was found blocked by the
// level's triangles (or no mark was in reach). Such an answer does not
// depend on the threats, only on the place, the box, the marks and the
// triangles: it holds while the level's change stamp stays. A soldier with
// no cover asks again from where he stands on every frame of a warning.
class NoCoverPlaces {
 public:
  struct Key {
    const CollisionWorld* level = nullptr;
    std::uint64_t stamp = 0;
    const CPList* head = nullptr;  // the marks' list (a mark added in front)
    float at[10] = {};             // place, box, box diagonal
  };
  static Key KeyOf(const CollisionWorld* level, const Vec3& from, const BoundBox& box, float diagonal) {
    Key k;
    k.level = level;
    k.stamp = level->ChangeStamp();
    k.head = level->m_Marks;
    const float at[10] = {from.x,    from.y,    from.z,    box.min.x, box.min.y,
                          box.min.z, box.max.x, box.max.y, box.max.z, diagonal};
    std::memcpy(k.at, at, sizeof at);
    return k;
  }
  bool Has(const Key& k) const {
    for (const Key& e : kept_)
      if (Same(e, k)) return true;
    return false;
  }
  void Add(const Key& k) {
    kept_[next_] = k;
    next_ = (next_ + 1) % kKept;
  }

 private:
  // Compared bit by bit: a place a rounding away is another place.
  static bool Same(const Key& a, const Key& b) {
    return a.level == b.level && a.stamp == b.stamp && a.head == b.head && std::memcmp(a.at, b.at, sizeof a.at) == 0;
  }
  static constexpr int kKept = 16;
  Key kept_[kKept];
  int next_ = 0;
};

NoCoverPlaces& NoCoverPlacesKept() {
  static NoCoverPlaces kept;
  return kept;
}

}  // namespace

void SetCoverMarkSearch(CoverMarkSearch search) { gCoverMarkSearch = search; }

NavMark* FindCoverMark(const Vec3& danger, ZMonster* actor, CollisionWorld* level) {
  level = LevelOr(level);
  if (!level || !actor || !level->m_Marks) return nullptr;
  if (gCoverMarkSearch) return gCoverMarkSearch(danger, actor, level);
  const BoundBox box = StraightRouteBox(actor);
  const float s = BoxSize(actor);
  const Vec3 from = actor->m_Position;
  // A place kept as one without cover answers before the threats are
  // gathered: the threats are at most the hostiles and the danger, and
  // while they are that few the answer holds (see firstBeatsNone below).
  std::size_t hostiles = 0;
  ForEachHostile(actor, [&](ZMonster*) { ++hostiles; });
  const NoCoverPlaces::Key place = NoCoverPlaces::KeyOf(level, from, box, s);
  if (float(hostiles + 1) * 15.0f < kFar * 0.5f && NoCoverPlacesKept().Has(place)) return nullptr;
  // The directions to the threats are the same for every mark: made once;
  // a threat standing on the actor gives none and is left out.
  CoverThreats threats;
  threats.Reserve(hostiles + 1);
  ForEachHostile(actor, [&](ZMonster* m) { threats.Add(MakeThreatFrom(from, m->m_Position, 1.0f), from); });
  threats.Add(MakeThreatFrom(from, danger, 5.0f), from);
  const std::size_t n = threats.at.size();
  // The away score is never below 0 and each threat adds at most 15 to the
  // threat score: the first mark with a clear route is taken whatever it
  // scores (while the threats are fewer than 1e6 / 15). Until then only the
  // routes decide, so no mark before it needs a score, and a search whose
  // every route is blocked (the costly case) adds up none.
  const bool firstBeatsNone = float(n) * 15.0f < kFar * 0.5f;
  if (firstBeatsNone && NoCoverPlacesKept().Has(place)) return nullptr;

  // The marks 10 to 100 away, in list order, with their unit directions.
  std::vector<NavMark*> marks;
  std::vector<float> ux, uy, uz;
  auto take = [&](NavMark* q, const Vec3& position) {
    const Vec3 v = position - from;
    const float lenSq = LengthSq(v);
    if (lenSq < 100 || lenSq > 10000) return;
    const Vec3 u = v * (1.0f / std::sqrt(lenSq));
    marks.push_back(q);
    ux.push_back(u.x);
    uy.push_back(u.y);
    uz.push_back(u.z);
  };
  if (MarksNearAreTheWholeList(level, from, 100.0f, 0.0f)) {
    const LevelMarkTable& t = MarkTableOf(level);
    const std::size_t all = t.marks.size();
    marks.resize(all), ux.resize(all), uy.resize(all), uz.resize(all);
    std::size_t kept = 0, i = 0;
#if defined(__SSE2__)
    // Four marks at a time, each lane with take's operations in its order
    // (a length that is no number is kept, as take keeps it).
    const __m128 fx = _mm_set1_ps(from.x), fy = _mm_set1_ps(from.y), fz = _mm_set1_ps(from.z);
    const __m128 lo = _mm_set1_ps(100), hi = _mm_set1_ps(10000), one = _mm_set1_ps(1);
    for (; i + 4 <= all; i += 4) {
      const __m128 vx = _mm_sub_ps(_mm_loadu_ps(&t.x[i]), fx), vy = _mm_sub_ps(_mm_loadu_ps(&t.y[i]), fy),
                   vz = _mm_sub_ps(_mm_loadu_ps(&t.z[i]), fz);
      const __m128 lenSq = _mm_add_ps(_mm_add_ps(_mm_mul_ps(vx, vx), _mm_mul_ps(vy, vy)), _mm_mul_ps(vz, vz));
      const int in = _mm_movemask_ps(_mm_and_ps(_mm_cmpnlt_ps(lenSq, lo), _mm_cmpngt_ps(lenSq, hi)));
      if (!in) continue;
      const __m128 inv = _mm_div_ps(one, _mm_sqrt_ps(lenSq));
      alignas(16) float x[4], y[4], z[4];
      _mm_store_ps(x, _mm_mul_ps(vx, inv)), _mm_store_ps(y, _mm_mul_ps(vy, inv)), _mm_store_ps(z, _mm_mul_ps(vz, inv));
      for (int j = 0; j < 4; ++j)
        if (in & (1 << j)) marks[kept] = t.marks[i + j], ux[kept] = x[j], uy[kept] = y[j], uz[kept] = z[j], ++kept;
    }
#endif
    for (; i < all; ++i) {
      const Vec3 v = Vec3(t.x[i], t.y[i], t.z[i]) - from;
      const float lenSq = LengthSq(v);
      if (lenSq < 100 || lenSq > 10000) continue;
      const Vec3 u = v * (1.0f / std::sqrt(lenSq));
      marks[kept] = t.marks[i], ux[kept] = u.x, uy[kept] = u.y, uz[kept] = u.z, ++kept;
    }
    marks.resize(kept), ux.resize(kept), uy.resize(kept), uz.resize(kept);
  } else {
    for (NavMark* q : LevelMarksNear(level, from, 100.0f, 0.0f)) take(q, q->position);
  }
  const std::size_t m = marks.size();
  std::size_t first = 0;
  // Most routes tried from one place run into the same few walls.
  RouteWalls walls;
  if (firstBeatsNone) {
    while (first < m && RouteSegmentCostPast(from, MarkAnchorPoint(marks[first], s), box, walls, level) >= kFar)
      ++first;
    if (first == m) {
      if (!walls.metObject) NoCoverPlacesKept().Add(place);
      return nullptr;
    }
  }
  // A mark's away score as the search adds it (threat by threat), and a
  // floor under its threat score: each threat ahead adds c x c or, near the
  // way, more than 5. Only the marks whose away ceiling reaches the best
  // away score so far get them, up to sixteen side by side in mark order:
  // the best only grows while it is a number, so a mark the best passed
  // over when its run was gathered is one it passes over when its turn
  // comes.
  std::vector<float> ceiling(m, 0.0f);
  AwayCeiling(threats).Fill(ux.data(), uy.data(), uz.data(), first, m, ceiling.data());
  constexpr std::size_t kRun = 16;
  std::size_t run[kRun];
  float rx[kRun], ry[kRun], rz[kRun], rAway[kRun], rFloor[kRun];
  std::size_t runAt = 0, runCount = 0, scanned = first;

  float bestAway = -kFar, bestThreat = kFar;
  NavMark* result = nullptr;
  for (;;) {
    if (runAt == runCount) {
      runAt = runCount = 0;
      while (scanned < m && runCount < kRun) {
        const std::size_t k = scanned++;
        const float c = ceiling[k];
        if (k != first && c < bestAway) continue;
        run[runCount] = k;
        rx[runCount] = ux[k], ry[runCount] = uy[k], rz[runCount] = uz[k];
        rAway[runCount] = 0, rFloor[runCount] = 0;
        ++runCount;
        // A mark without a ceiling (a way that is no number) may leave the
        // best no number, after which a lower one can follow: the next run
        // is gathered after it has had its turn.
        if (c != c) break;
      }
      if (!runCount) break;
      AddThreatDirections(threats, rx, ry, rz, 0, runCount, rAway, rFloor);
    }
    const std::size_t k = run[runAt];
    const float away = rAway[runAt], threatFloor = rFloor[runAt];
    ++runAt;
    NavMark* q = marks[k];
    // The first mark with a clear route is taken; its route is known.
    const bool routeFirst = !result && firstBeatsNone;
    if (!routeFirst && (away < bestAway || threatFloor > bestThreat)) continue;
    // The threat score in threat order; it only grows.
    const Vec3 v = q->position - from;
    const Vec3 u{ux[k], uy[k], uz[k]};
    const float dd = Dot(v, v);
    float threat = 0;
    bool lost = false;
    auto add = [&](float c, float dist) {
      if (!(c > 0)) return;
      threat += dist >= 100 ? c * c : std::sqrt(100 - dist) + 5;
      lost = !routeFirst && threat > bestThreat;
    };
    // Four threats' shares at a time; the sum in threat order. A threat not
    // ahead adds 0, which leaves a sum of shares that are numbers as it
    // was, and such a sum only grows: one that passes the best after any
    // of four shares still does after all four.
    std::size_t i = 0;
    for (; i + 4 <= n && !lost; i += 4) {
      float share[4];
      if (FourThreatShares(threats, i, from, v, dd, u, share)) {
        threat += share[0], threat += share[1], threat += share[2], threat += share[3];
        lost = !routeFirst && threat > bestThreat;
        continue;
      }
      float c[4], dist[4];
      FourThreatsAlongWay(threats, i, from, v, dd, u, c, dist);
      for (int j = 0; j < 4 && !lost; ++j) add(c[j], dist[j]);
    }
    for (; i < n && !lost; ++i)
      add(threats.dirX[i] * ux[k] + threats.dirY[i] * uy[k] + threats.dirZ[i] * uz[k],
          PointSegmentDistSq(threats.at[i], from, v, nullptr));
    if (lost) continue;
    if (!routeFirst) {
      if (away < bestAway || threat > bestThreat) continue;
      if (RouteSegmentCostPast(from, MarkAnchorPoint(q, s), box, walls, level) >= kFar) continue;
    }
    result = q;
    bestAway = away;
    bestThreat = threat;
  }
  return result;
}

CPList* FindWatchMarks(ZMonster* actor, int* count, CollisionWorld* level) {
  level = LevelOr(level);
  if (count) *count = 0;
  if (!level || !actor) return nullptr;
  const float s = BoxSize(actor);
  CPList* result = nullptr;
  // Only marks whose anchor lies within 60 can pass the first test.
  ForEachMarkNear(level, actor->m_Position, 60.0f, s * 0.5f, [&](NavMark* m) {
    if (SegmentCostWithin(MarkAnchorPoint(m, s), actor->m_Position, 60, level) >= kFar) return;
    for (CPList* l = m->children; l; l = l->next) {
      if (!l->mark || !l->mark->flag) continue;
      if (SegmentCostWithin(actor->m_Position, MarkAnchorPoint(l->mark, s), 60, level) >= kFar) {
        result = PoolNew<CPList>(m, result);
        if (count) ++*count;
        break;
      }
    }
  });
  return result;
}

QueuedAction* FindMarkRoute(ZMonster* actor, const Vec3& goal, int walkType) {
  if (!actor) return nullptr;
  AiGroup* group = GroupOfActor(actor);
  NavGraph* g = group && group->m_Plans ? group->m_Plans->GetNavGraph() : nullptr;
  CollisionWorld* level = CurrentCollisionWorld();
  if (!g && level) g = level->m_Graph.get();
  if (!g || g->m_Count < 2) return nullptr;
  const float s = BoxSize(actor);
  NavMark startMark, goalMark;
  startMark.position = actor->m_Position;
  goalMark.position = goal;
  NavNode* start = g->SetNode(g->StartSlot(), &startMark);
  NavNode* end = g->SetNode(g->GoalSlot(), &goalMark);
  QueuedAction* list = nullptr;
  if (start && end) {
    const BoundBox box = StraightRouteBox(actor);
    for (int i = 0; i < g->StartSlot(); ++i) {
      NavNode* n = g->Node(i);
      if (!n || !n->mark) continue;
      const NavMark* d = n->mark;
      const Vec3 c = MarkAnchorPoint(d, s);
      const Vec3 fromActor = actor->m_Position - d->position, fromGoal = goal - d->position;
      if (Dot(fromActor, d->side1) >= 0 || Dot(fromActor, d->side2) >= 0) {
        const float cost = DistanceCostWithin(actor->m_Position, c, box, 75.0f);
        if (cost > 0 && cost < kFar) g->AddEdge(start, n, cost);
      }
      if (Dot(fromGoal, d->side1) >= 0 || Dot(fromGoal, d->side2) >= 0) {
        const float cost = DistanceCostWithin(goal, c, box, 75.0f);
        if (cost > 0 && cost < kFar) g->AddEdge(n, end, cost);
      }
    }
    bool found = false;
    for (int t = 0; t < 10 && !found; ++t) found = FindActorPath(*g, start, end, actor, box, 10.0f + 5.0f * float(t));
    if (!found) found = FindActorPath(*g, start, end, actor, box, 0);
    if (found) {
      // Back from the goal: each node's step ends where the one after it
      // starts, linked in front, so the list runs from the start.
      Vec3 p = goal;
      NavNode* n = end;
      for (int guard = g->m_Count + 2; n && guard > 0; --guard) {
        NavMark* mark = nullptr;
        NavNode* before = NavGraph::StepPath(start, n, &mark);
        if (!mark) break;
        QueuedAction* step = NewQueuedAction(ActionKind::akStep);
        if (!step) break;
        const Vec3 origin = MarkAnchorPoint(mark, s);
        step->Destination = p;
        step->Origin = origin;
        step->Options = actor->SelectMoveAnimState(ActionKind::akStep, walkType, actor->CurrentPose, false);
        SetActionDuration(actor, step);
        step->next = list;
        list = step;
        p = origin;
        if (n == start) break;
        n = before;
      }
    }
  }
  g->RemoveNode(g->StartSlot());
  g->RemoveNode(g->GoalSlot());
  return list;
}

void KeepMoveSteps(QueuedAction** list) {
  if (!list) return;
  QueuedAction** p = list;
  while (QueuedAction* a = *p) {
    if (a->WType == ActionKind::akStep) {
      p = &a->next;
      continue;
    }
    *p = a->next;
    a->next = nullptr;
    FreeActionList(&a);
  }
}

void ClearDangerChannel(AiUnit* units) {
  for (AiUnit* u = units; u; u = u->m_Next) {
    ZMonster* a = u->Actor();
    if (!a) continue;
    a->m_Perception.SetOccupiedZone(0);
    a->m_Path.m_NavBlockTest = nullptr;
    a->m_Path.m_NavRouteTest = nullptr;
    a->m_Path.m_NavBlockTestData = nullptr;
  }
}

int MarkDangerousEdges(AiUnit* units, NavEdgeTestFn edgeTest, NavNodeTestFn nodeTest, void* context) {
  if (!units) return 0;
  ClearDangerChannel(units);
  CollisionWorld* level = CurrentCollisionWorld();
  NavGraph* g = level ? level->m_Graph.get() : nullptr;
  if (!g) return 0;
  int channel = 0;
  for (int i = 1; i <= 13 && i < kNavSlots; ++i)
    if (g->m_SlotUsers[i] <= 0) {
      channel = i;
      break;
    }
  if (!channel) return 0;
  g->m_SlotUsers[channel] = 0;
  for (AiUnit* u = units; u; u = u->m_Next) {
    ZMonster* a = u->Actor();
    if (!a) continue;
    a->m_Perception.SetOccupiedZone(channel);
    a->m_Path.m_NavBlockTest = edgeTest;
    a->m_Path.m_NavRouteTest = nodeTest;
    a->m_Path.m_NavBlockTestData = context;
  }
  ChannelSlot slot(channel);
  g->ResetSlot(&slot);
  return channel;
}

void ZeroTimerWhenIdle(AiUnit* units, float* timer) {
  if (!timer) return;
  for (AiUnit* u = units; u; u = u->m_Next) {
    ZMonster* a = u->Actor();
    if (a && !a->m_Queue.Actions && !a->IsDead() && !a->IsIncapacitated()) {
      *timer = 0;
      return;
    }
  }
}

void WriteUnitRef(TextWriter& w, const AiUnit* list, const AiUnit* unit) {
  if (!unit) {
    w.WriteKey("NoRef", false);
    return;
  }
  int i = 0;
  for (const AiUnit* u = list; u && u != unit; u = u->m_Next) ++i;
  w.WriteInt(i);
}

AiUnit* ReadUnitRef(TextReader& r, AiUnit* list) {
  if (r.IsKeyword("NoRef", true)) return nullptr;
  int n = r.ReadInt();
  if (n < 0) return nullptr;
  AiUnit* u = list;
  while (u && n-- > 0) u = u->m_Next;
  return u;
}
