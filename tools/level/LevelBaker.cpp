#include "level/LevelBaker.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <unordered_map>

#include "collision/CollideTri.h"
#include "collision/CollisionWriter.h"
#include "collision/Geometry.h"
#include "collision/LMPlane.h"
#include "collision/NavMark.h"
#include "collision/SweepBox.h"
#include "core/ByteCursor.h"
#include "core/Maths.h"
#include "level/LevelCharts.h"
#include "level/LevelGeometry.h"
#include "level/LevelText.h"
#include "packages/PackEncoder.h"
#include "packages/PackWriter.h"

namespace level {
namespace {

// ---- objects ----

struct Objects {
  HeadlessWorld world;  // stand-ins in their groups, as the loader builds them
  // Both lists run parallel to the mesh list: entry i is the object of mesh i, or its second-state
  // twin, null where the mesh has one state.
  std::vector<StandInObject*> byMesh;
  std::vector<StandInObject*> twinByMesh;
  // One more than the highest switch index met, so it can size the switch state array directly.
  int switches = 0;
};

StandInObject* StandIn(const LevelMesh& m) {
  auto* o = new StandInObject;
  o->m_Name = m.name;
  o->m_Group = m.building;
  o->m_Tree = m.tree;
  o->m_SwitchIndex = m.switchIndex;
  o->m_BoxMin = m.boxMin;
  o->m_BoxMax = m.boxMax;
  o->m_IsLadder = m.ladder;
  o->m_LadderEnds[0] = m.ladderEnds[0];
  o->m_LadderEnds[1] = m.ladderEnds[1];
  return o;
}

// Makes one object a mesh, plus a twin for a mesh with a second state. The twin is not added to a
// group itself; it hangs on the main object through m_Twin, and m_OtherState joins the two in both
// directions.
void BuildObjects(const std::vector<LevelMesh>& meshes, Objects& objs) {
  auto& groups = objs.world.m_Groups;
  for (const LevelMesh& m : meshes) {
    StandInObject* o = StandIn(m);
    StandInObject* twin = nullptr;
    if (!m.second.empty()) {
      twin = StandIn(m.second[0]);
      o->m_Twin = twin;
      o->m_OtherState = twin;
      twin->m_OtherState = o;
    }
    if (m.switchIndex >= 0) objs.switches = std::max(objs.switches, m.switchIndex + 1);
    // Building numbers index the group array directly, so they must not be negative. If the first
    // mesh is in building 3, groups 0 to 2 stay null until a mesh needs them.
    if (std::size_t(m.building) >= groups.size()) groups.resize(std::size_t(m.building) + 1);
    if (!groups[std::size_t(m.building)]) groups[std::size_t(m.building)] = std::make_unique<LevelGroup>();
    groups[std::size_t(m.building)]->AddObject(o);
    objs.byMesh.push_back(o);
    objs.twinByMesh.push_back(twin);
  }
}

// ---- a coarse index of triangles for placement tests ----

struct TriIndex {
  struct Entry {
    Vec3 c[3];
    Vec3 e0, e1, e2, n;
    CollideTri tri;
  };
  // Build is handed addresses inside the entry. Holding entries by unique_ptr keeps those
  // addresses fixed while the vector grows.
  std::vector<std::unique_ptr<Entry>> entries;
  std::unordered_map<std::int64_t, std::vector<int>> cells;
  float size = 2;

  // Packs two signed cell numbers into one key, x in the high half. The cast of z to unsigned
  // stops a negative z from spreading its sign bits over x: cell (1, -1) gives 0x1FFFFFFFF.
  static std::int64_t Key(int x, int z) { return std::int64_t(x) << 32 ^ std::uint32_t(z); }
  void Add(const Vec3& a, const Vec3& b, const Vec3& c) {
    auto e = std::make_unique<Entry>();
    e->c[0] = a, e->c[1] = b, e->c[2] = c;
    e->tri.Init();
    e->tri.Build(&e->c[0], &e->c[1], &e->c[2], &e->e0, &e->e1, &e->e2, &e->n);
    const int id = int(entries.size());
    const float x0 = std::fmin(a.x, std::fmin(b.x, c.x)), x1 = std::fmax(a.x, std::fmax(b.x, c.x));
    const float z0 = std::fmin(a.z, std::fmin(b.z, c.z)), z1 = std::fmax(a.z, std::fmax(b.z, c.z));
    // The triangle is listed in each cell its bounding rectangle meets. At a size of 2, a span in
    // x from -0.5 to 3 covers cells -1, 0 and 1.
    for (int x = int(std::floor(x0 / size)); x <= int(std::floor(x1 / size)); ++x)
      for (int z = int(std::floor(z0 / size)); z <= int(std::floor(z1 / size)); ++z) cells[Key(x, z)].push_back(id);
    entries.push_back(std::move(e));
  }
  // Looks up the cells under the bounds of the box's corners and tests the triangles listed there.
  // A triangle listed in several cells may be tested more than once, which cannot change a yes or
  // no answer.
  bool Touches(const SweepBox& box) const {
    Vec3 k[8];
    box.Corners(k);
    float x0 = k[0].x, x1 = k[0].x, z0 = k[0].z, z1 = k[0].z;
    for (const Vec3& p : k)
      x0 = std::fmin(x0, p.x), x1 = std::fmax(x1, p.x), z0 = std::fmin(z0, p.z), z1 = std::fmax(z1, p.z);
    for (int x = int(std::floor(x0 / size)); x <= int(std::floor(x1 / size)); ++x)
      for (int z = int(std::floor(z0 / size)); z <= int(std::floor(z1 / size)); ++z) {
        auto it = cells.find(Key(x, z));
        if (it == cells.end()) continue;
        for (int id : it->second)
          if (box.TestTriangle(entries[std::size_t(id)]->tri)) return true;
      }
    return false;
  }
};

// ---- marks ----

constexpr float kMarkBoxHalf = 0.25f;
const Vec3 kPathMin = kLinkBoxMin, kPathMax = kLinkBoxMax;

// ---- ladders ----

// The mark a person steps to from a ladder's end: the nearest whose standing
// point lies within `reach` across and 0.6 up or down, with the path box
// passing from the end to it. Null when there is none.
NavMark* StepOffMark(HeadlessWorld& w, const Vec3& end, float reach, const std::set<const NavMark*>& walked) {
  const float diagonal = std::hypot(kPathMax.x - kPathMin.x, kPathMax.z - kPathMin.z);
  NavMark* best = nullptr;
  float bestD = 1e30f;
  for (CPList* n = w.m_Marks; n; n = n->next) {
    NavMark* m = n->mark;
    if (!walked.count(m)) continue;  // a mark no walk leads to or from
    // Ranked by where a person stands on it; the path box is swept to its
    // centre, which the marks keep clear (its standing point may touch the
    // wall the ladder leans on).
    const Vec3 p = m->ApproachPoint(diagonal);
    const float across = std::hypot(p.x - end.x, p.z - end.z);
    // A mark becomes the best only after its sweep below has passed, so a near but blocked mark
    // does not hide a farther one that can be reached. On equal distance the first found stays.
    if (across > reach || across >= bestD || std::fabs(p.y - end.y) > 0.6f) continue;
    const Vec3 centre = m->Centre(w.m_MarkScale);
    // The sweep starts at the ladder end in plan but at the height of the mark's centre, so it
    // runs level; the height difference is judged by the 0.6 limit alone.
    Vec3 f{end.x, centre.y, end.z}, t = centre;
    if (w.TestSweptBox(f, t, kPathMin, kPathMax, nullptr, nullptr)) continue;
    best = m, bestD = across;
  }
  return best;
}

// Each ladder's two ends are attached to the marks a person steps to from
// them; the ladder's recorded ends become those marks' places, so that the
// game, which attaches a ladder to the marks nearest its ends, finds the same
// ones. A ladder an end of which reaches no mark is refused, naming the gap.
bool AttachLadders(const LevelDesc& desc, std::vector<LevelMesh>& meshes, Objects& objs, float reach, HeadlessWorld& w,
                   const std::set<const NavMark*>& walked, std::string& error) {
  std::vector<StandInObject*> ladders;
  for (StandInObject* o : objs.world.Objects())
    if (o->m_IsLadder) ladders.push_back(o);
  // The two ladder lists are paired by index below, so with differing counts marks would be
  // attached to the wrong ladders.
  if (ladders.size() != w.m_Ladders.size()) {
    error = "the baked ladders do not read back";
    return false;
  }
  for (std::size_t k = 0; k < ladders.size(); ++k) {
    StandInObject* o = ladders[k];
    // byMesh runs parallel to meshes, so the object's position in it is the index of its mesh, and
    // through that of the block whose line the error names.
    const auto at = std::find(objs.byMesh.begin(), objs.byMesh.end(), o);
    LevelMesh& mesh = meshes[std::size_t(at - objs.byMesh.begin())];
    const Block& block = desc.blocks[std::size_t(mesh.block)];
    for (int e = 0; e < 2; ++e) {
      const Vec3 end = mesh.ladderEnds[e];
      NavMark* mark = StepOffMark(w, end, reach, walked);
      if (!mark) {
        char b[320];
        // Looked up only for the message, to say how wide the gap is.
        const NavMark* nearest = w.FindNearestMark(end, 0, 1e6f);
        if (nearest)
          std::snprintf(b, sizeof b,
                        "%s:%d: Ladder \"%s\": its %s (%.2f %.2f %.2f) reaches no mark a person can step to; the "
                        "nearest mark stands %.2f away at (%.2f %.2f %.2f)",
                        desc.path.c_str(), block.line, mesh.name.c_str(), e ? "top" : "foot", double(end.x),
                        double(end.y), double(end.z), double(Vec3Distance(end, nearest->position)),
                        double(nearest->position.x), double(nearest->position.y), double(nearest->position.z));
        else
          std::snprintf(b, sizeof b, "%s:%d: Ladder \"%s\": the level has no marks to attach its %s to",
                        desc.path.c_str(), block.line, mesh.name.c_str(), e ? "top" : "foot");
        error = b;
        return false;
      }
      w.m_Ladders[k].ends[e] = mark;
      // Takes the mark's place in plan but keeps the height of the ladder end: an end at (2.0,
      // 3.0, 5.0) with a mark at (2.4, 3.1, 5.5) is recorded as (2.4, 3.0, 5.5).
      const Vec3 recorded{mark->position.x, end.y, mark->position.z};
      // The new end goes to three holders: the mesh for the later stages, the object from which
      // LevelObjects is written again, and, on the next line, the loaded object from which
      // BakeLevel takes the points of the ladder's links.
      mesh.ladderEnds[e] = o->m_LadderEnds[e] = recorded;
      static_cast<StandInObject*>(w.m_Ladders[k].object)->m_LadderEnds[e] = recorded;
    }
  }
  return true;
}

// Inside means that the three edge functions do not mix signs, so either winding works and a point
// on an edge counts as inside. For (0,0), (4,0), (0,4) the point (1,1) gives 4, 8, 4 and passes;
// (5,1) gives 4, -8, 4 and fails.
bool InTriangle2D(float px, float pz, const Vec3& a, const Vec3& b, const Vec3& c) {
  auto side = [&](const Vec3& p, const Vec3& q) { return (q.x - p.x) * (pz - p.z) - (q.z - p.z) * (px - p.x); };
  const float d0 = side(a, b), d1 = side(b, c), d2 = side(c, a);
  const bool neg = d0 < 0 || d1 < 0 || d2<0, pos = d0> 0 || d1 > 0 || d2 > 0;
  return !(neg && pos);
}

// A point inside a box block: a mark's clearance box wholly inside a box
// taller than a person touches none of its faces.
bool InsideBox(const LevelDesc& desc, const Vec3& p) {
  // Box heights are relative to the block's storey. The bounds are strict, so a point exactly on a
  // face is outside here and is left to the triangle test.
  for (const Block& b : desc.blocks)
    if (b.kind == Kind::Box && p.x > b.min.x && p.x < b.max.x && p.z > b.min.z && p.z < b.max.z &&
        p.y > b.storey + b.min.y && p.y < b.storey + b.max.y)
      return true;
  return false;
}

// Appends the placed marks first, in the order of the description, and the lattice marks after
// them. The indices in desc.links count on that order, since BakeLevel uses them directly as
// positions in this list.
bool GenerateMarks(const LevelDesc& desc, const std::vector<LevelMesh>& meshes, std::vector<BakedMark>& marks,
                   std::string& error) {
  for (const MarkSpec& m : desc.marks) {
    BakedMark b;
    b.centre = m.centre;
    b.building = m.building;
    b.childA = m.childA, b.childB = m.childB;
    b.valueA = m.valueA, b.valueB = m.valueB;
    b.explicitMark = true;
    marks.push_back(b);
  }
  if (desc.markSpacing <= 0) return true;
  // Obstacles: every triangle but those of two-state objects (doorways keep their marks).
  TriIndex solid;
  for (const LevelMesh& m : meshes) {
    if (m.switchIndex >= 0) continue;
    for (const MeshTri& t : m.tris) solid.Add(t.c[0], t.c[1], t.c[2]);
  }
  const float s = desc.markSpacing;
  // The map is walked in order of i, then j, so the lattice marks get the same numbers on each
  // bake of the same description.
  std::map<std::pair<int, int>, std::vector<BakedMark>> lattice;
  for (const LevelMesh& m : meshes)
    for (const MeshTri& t : m.tris) {
      if (!t.walkable) continue;
      const Vec3 n = Cross(t.c[1] - t.c[0], t.c[2] - t.c[0]);
      // Drops downward, vertical and degenerate faces, which also keeps the division by n.y below
      // from dividing by zero.
      if (!(n.y > 0)) continue;
      float x0 = std::fmin(t.c[0].x, std::fmin(t.c[1].x, t.c[2].x)),
            x1 = std::fmax(t.c[0].x, std::fmax(t.c[1].x, t.c[2].x));
      float z0 = std::fmin(t.c[0].z, std::fmin(t.c[1].z, t.c[2].z)),
            z1 = std::fmax(t.c[0].z, std::fmax(t.c[1].z, t.c[2].z));
      if (desc.markAreaSet) {
        x0 = std::fmax(x0, desc.markArea.x0), x1 = std::fmin(x1, desc.markArea.x1);
        z0 = std::fmax(z0, desc.markArea.z0), z1 = std::fmin(z1, desc.markArea.z1);
      }
      if (x1 < x0 || z1 < z0) continue;
      // Checked before the loops start, so a tiny spacing ends in an error instead of a very long
      // run. A 1000 by 1000 triangle at a spacing of 0.25 would visit 16 million points and is
      // refused.
      if ((x1 - x0) / s * ((z1 - z0) / s) > 4e6f || marks.size() + lattice.size() > 1000000) {
        error = desc.path + ": more than a million marks; lay them in a smaller Area or at a wider Spacing";
        return false;
      }
      // Points lie at (i + 0.5) * s from the world origin, not from the triangle, so adjoining
      // triangles share one lattice. With s = 1 and x from 0.2 to 3.0, i runs 0, 1, 2 for points
      // at 0.5, 1.5 and 2.5.
      for (int i = int(std::ceil(x0 / s - 0.5f)); float(i) + 0.5f <= x1 / s; ++i)
        for (int j = int(std::ceil(z0 / s - 0.5f)); float(j) + 0.5f <= z1 / s; ++j) {
          const float px = (float(i) + 0.5f) * s, pz = (float(j) + 0.5f) * s;
          if (!InTriangle2D(px, pz, t.c[0], t.c[1], t.c[2])) continue;
          // Height on the triangle's plane.
          const float y = t.c[0].y - (n.x * (px - t.c[0].x) + n.z * (pz - t.c[0].z)) / n.y;
          SweepBox box;
          // Start and end are the same point, so this is a standing box: the mark's half width
          // across and the path box's range in height.
          box.Build({-kMarkBoxHalf, kPathMin.y, -kMarkBoxHalf}, {kMarkBoxHalf, kPathMax.y, kMarkBoxHalf}, {px, y, pz},
                    {px, y, pz});
          // The point is raised by 0.5 because InsideBox is strict: a floor level with the
          // underside of a box would otherwise count as outside it.
          if (solid.Touches(box) || InsideBox(desc, {px, y + 0.5f, pz})) continue;
          BakedMark b;
          b.centre = {px, y, pz};
          b.building = m.building;
          lattice[{i, j}].push_back(b);
        }
    }
  // One mark a lattice point and floor: of stacked surfaces within a metre the higher wins.
  for (auto& [ij, list] : lattice) {
    std::sort(list.begin(), list.end(), [](const BakedMark& a, const BakedMark& b) { return a.centre.y > b.centre.y; });
    // The huge start value lets the highest mark through; afterwards this is the height of the
    // last mark kept, not the last one seen. Heights 3.0, 2.5 and 1.9 leave 3.0 and 1.9, since 1.9
    // is 1.1 below 3.0.
    float last = 1e30f;
    for (const BakedMark& m : list) {
      if (last - m.centre.y < 1.0f) continue;
      marks.push_back(m);
      last = m.centre.y;
    }
  }
  return true;
}

// A mark is stored as one corner and two sides, so the corner lies half of both sides back from
// the centre. A centre of (2.5, 0, 3.5) with sides (1,0,0) and (0,0,1) gives (2, 0, 3). The height
// stays that of the centre, even if a side is tilted.
Vec3 Corner(const BakedMark& m) {
  const Vec3 c = m.centre - (m.side1 + m.side2) * 0.5f;
  return {c.x, m.centre.y, c.z};
}

// ---- leaf table ----

std::vector<std::uint32_t> BuildLeafTable(const LevelDesc& desc, float extent) {
  // Holds one bit for each ordered pair of squares on a 32 by 32 grid, set when a single wall
  // stands between the whole of both. The first square and the row of the second choose the word,
  // the column of the second the bit. With no extent no bit is set.
  std::vector<std::uint32_t> table(CollisionWorld::kLeafWords, 0);
  if (!(extent > 0)) return table;
  // The grid spans from -extent to extent, so each of its 32 squares is a sixteenth of the extent
  // wide.
  const float c = extent / 16;
  for (const Block& b : desc.blocks) {
    if (b.kind != Kind::Wall) continue;
    // A wall that names its lists takes part only if 4 is among them; one that names none takes
    // part as well.
    if (!b.lists.empty() && std::find(b.lists.begin(), b.lists.end(), 4) == b.lists.end()) continue;
    const float y0 = b.storey + b.base;
    // Whole from the ground up to 2: no opening reaches into that band.
    if (y0 > 0 || y0 + b.height < 2) continue;
    // A window begins at its sill, other openings at the wall's base. In a wall based at 0, a
    // window with its sill at 1.2 rules the wall out and one at 2.2 does not.
    bool open = false;
    for (const Opening& o : b.openings)
      if ((o.type == Opening::kWindow ? y0 + o.sill : y0) < 2) open = true;
    if (open) continue;
    const Vec3 a{b.from.x, 0, b.from.z}, e{b.to.x, 0, b.to.z};
    const float len = Vec3Distance(a, e);
    if (len <= 0) continue;
    // d runs along the wall and n is d turned by a quarter, so a dot product with n is the signed
    // distance from the wall's line and one with d the distance along it.
    const Vec3 d = (e - a) * (1 / len), n{-d.z, 0, d.x};
    // Each leaf square: its side of the wall's line and its reach along it.
    int side[32][32];
    bool within[32][32];
    for (int i = 0; i < 32; ++i)
      for (int j = 0; j < 32; ++j) {
        // Index 0 is at the far positive edge. With an extent of 64 and so c = 4, square 0 covers
        // 60 to 64 and square 31 covers -64 to -60.
        const float xs[2] = {(15 - i) * c, (16 - i) * c}, zs[2] = {(15 - j) * c, (16 - j) * c};
        float dmin = 1e30f, dmax = -1e30f, pmin = 1e30f, pmax = -1e30f;
        for (float x : xs)
          for (float z : zs) {
            const Vec3 q{x - a.x, 0, z - a.z};
            dmin = std::fmin(dmin, Dot(q, n)), dmax = std::fmax(dmax, Dot(q, n));
            pmin = std::fmin(pmin, Dot(q, d)), pmax = std::fmax(pmax, Dot(q, d));
          }
        // Judged over all four corners: a square that the wall's line cuts or touches gets 0 and
        // takes no part, because some of it may lie on either side.
        side[i][j] = dmin > 0 ? 1 : dmax < 0 ? -1 : 0;
        within[i][j] = pmin >= 0 && pmax <= len;
      }
    // Every segment between two squares on opposite sides whose reaches lie
    // along the wall crosses the wall.
    for (int fi = 0; fi < 32; ++fi)
      for (int fj = 0; fj < 32; ++fj) {
        if (!side[fi][fj] || !within[fi][fj]) continue;
        for (int ti = 0; ti < 32; ++ti)
          for (int tj = 0; tj < 32; ++tj)
            if (side[ti][tj] == -side[fi][fj] && within[ti][tj])
              table[std::size_t(fi * 1024 + fj * 32 + ti)] |= 1u << tj;
      }
  }
  return table;
}

// Decimal text after a header line, 32 words to a line, so one line holds what one starting square
// has set.
std::vector<std::uint8_t> WriteLeafTable(const std::vector<std::uint32_t>& table) {
  std::string t = "LeafTable\r\n";
  for (std::size_t i = 0; i < table.size(); ++i) {
    t += std::to_string(table[i]);
    t += (i % 32 == 31) ? "\r\n" : " ";
  }
  return {t.begin(), t.end()};
}

// ---- lightmap planes ----

bool BuildPlanes(const LevelDesc& desc, const std::vector<LevelMesh>& meshes, std::vector<std::uint8_t>& out,
                 ChartLayout& layout, BakeReport& report, std::string& error) {
  if (!LayoutCharts(desc, meshes, layout, error)) return false;
  report.pages = layout.pages;
  for (const LevelChart& c : layout.charts) {
    // The compact record is tried first and the full one only when that is refused; the bake stops
    // when neither takes the plane. Planes follow the order of the charts.
    if (WriteLMPlaneCompact(c.rec, desc.doubleRes, out)) {
      ++report.compactPlanes;
    } else if (!WriteLMPlaneFull(c.rec, desc.doubleRes, out)) {
      error = "lightmap plane " + std::to_string(c.rec.id) + " does not fit its record";
      return false;
    }
  }
  report.planes = int(layout.charts.size());
  return true;
}

// Wall-clock time of each stage into the report.
class StageClock {
 public:
  // Timing starts here, under stage_'s initial value, so the geometry stage needs no call to Next.
  explicit StageClock(BakeReport& r) : report_(r), start_(std::chrono::steady_clock::now()) {}
  void Next(int stage) {
    Stop();
    stage_ = stage;
  }
  // Adds to the current stage and restarts the interval, so a repeated call counts no time twice
  // and a stage entered again accumulates.
  void Stop() {
    const auto now = std::chrono::steady_clock::now();
    report_.seconds[stage_] += std::chrono::duration<double>(now - start_).count();
    start_ = now;
  }

 private:
  BakeReport& report_;
  std::chrono::steady_clock::time_point start_;
  int stage_ = kStageGeometry;
};

// A line at a man's eye height the game's sight test stops.
bool SightBlocked(CollisionWorld& level, const Vec3& from, const Vec3& to) {
  Vec3 a = from, b = to;
  SegmentHit hit;
  return level.TestSegment(a, b, 0x10481, 2, hit);
}

}  // namespace

// Turns the squares of lattice marks beside cover so that they gain one or two child marks, and
// returns how many were given. It expects links to hold the walking links already, because a child
// is placed only where a linked neighbour stands. Placed marks and those flagged in keep are left
// as they are.
int GiveChildMarks(CollisionWorld& level, const std::function<bool(const Vec3&, const Vec3&)>& coverBlocks,
                   std::vector<BakedMark>& marks, const std::vector<std::vector<BakedLink>>& links,
                   const std::vector<bool>& keep, float extent) {
  // The cover stands within kCoverReach of a child, across the line of
  // sight; the mark itself sees at least kOpenReach past the cover's corner.
  constexpr float kEye = 1.5f, kCoverReach = 1.0f, kOpenReach = 4.0f;
  auto eye = [&](const Vec3& floor) { return Vec3{floor.x, floor.y + kEye, floor.z}; };
  // The walkable neighbour of mark i whose centre lies one metre along u.
  auto neighbour = [&](std::size_t i, const Vec3& u) -> const BakedMark* {
    // u is a unit vector, so on a lattice with a spacing of 1 this is the adjoining mark. The
    // height tolerance of 0.3 lets the floor slope between the two.
    const Vec3 want = marks[i].centre + u;
    for (const BakedLink& l : links[i]) {
      const BakedMark& m = marks[std::size_t(l.target)];
      if (std::fabs(m.centre.x - want.x) < 0.05f && std::fabs(m.centre.z - want.z) < 0.05f &&
          std::fabs(m.centre.y - want.y) < 0.3f)
        return &m;
    }
    return nullptr;
  };
  // Child along u (one of the mark's mirror squares), hidden by cover along v.
  auto hidden = [&](std::size_t i, const Vec3& u, const Vec3& v) {
    const BakedMark* c = neighbour(i, u);
    if (!c) return false;
    const Vec3 from = eye(c->centre), at = eye(marks[i].centre);
    return coverBlocks(from, from + v * kCoverReach) && !SightBlocked(level, at, at + v * kOpenReach);
  };
  int children = 0;
  for (std::size_t i = 0; i < marks.size(); ++i) {
    BakedMark& m = marks[i];
    if (m.explicitMark || keep[i]) continue;
    // The four ways to turn the square: sides along +-x and +-z. Child A is
    // the square along -side2, behind cover along -side1; child B the one
    // along -side1, behind cover along -side2. The most children win; the
    // first way on a tie.
    int best = 0;
    Vec3 s1{1, 0, 0}, s2{0, 0, 1};
    bool a = false, b = false;
    for (int way = 0; way < 4; ++way) {
      // Bit 0 of way flips side1 and bit 1 flips side2. Way 2 gives (1,0,0) and (0,0,-1), which
      // tries child A towards +z and child B towards -x.
      const Vec3 t1{way & 1 ? -1.0f : 1.0f, 0, 0}, t2{0, 0, way & 2 ? -1.0f : 1.0f};
      const bool ta = hidden(i, -t2, -t1), tb = hidden(i, -t1, -t2);
      if (int(ta) + int(tb) > best) best = int(ta) + int(tb), s1 = t1, s2 = t2, a = ta, b = tb;
    }
    if (!best) continue;
    // A turned corner must not widen the level's extent (its cells are set).
    const Vec3 corner = m.centre - (s1 + s2) * 0.5f;
    // The margin of 2 is the one with which BakeLevel measured the extent. At an extent of 40 a
    // corner at 38.5 is refused and one at 38 is kept.
    if (std::fabs(corner.x) + 2 > extent || std::fabs(corner.z) + 2 > extent) continue;
    // The centre stays put and only the sides turn, so the links already found between centres
    // still hold and Corner yields the new corner at the next write.
    m.side1 = s1, m.side2 = s2;
    m.childA = a, m.childB = b;
    m.valueA = a ? 1 : 0, m.valueB = b ? 1 : 0;
    children += best;
  }
  return children;
}

// Writes the marks, then one group of links for each mark that has some. The form is settled in a
// pass over everything before the first byte, because it fixes the width of the fields: one count
// that is too large, or one point PackMarkPoint refuses, puts the whole member in the wide form.
// The choice is returned in compact, whose value on entry is not read.
std::vector<std::uint8_t> WriteMarks(const std::vector<BakedMark>& marks,
                                     const std::vector<std::vector<BakedLink>>& links, bool withPoints, bool& compact) {
  compact = marks.size() <= 65535;
  for (const auto& l : links) {
    if (l.size() > 65535) compact = false;
    for (const BakedLink& k : l) {
      if (k.doors.size() > 255 || k.points.size() > 65535) compact = false;
      std::uint32_t w;
      std::uint8_t b;
      for (const Vec3& p : k.points)
        if (!PackMarkPoint(p, w, b)) compact = false;
    }
  }
  std::vector<std::uint8_t> out;
  ByteSink s(out);
  // The first float marks the form: -1 for compact, 0 for wide.
  s.F32(compact ? -1.0f : 0.0f);
  s.I32(std::int32_t(marks.size()));
  for (const BakedMark& m : marks) {
    s.V3(Corner(m));
    s.V3(m.side1);
    s.V3(m.side2);
    // Only the low 16 bits of the building number are kept, in a 32-bit field, so -1 is stored as
    // 65535.
    s.I32(m.building & 0xFFFF);
    s.U8(m.childA), s.U8(std::uint8_t(m.valueA)), s.U8(m.childB), s.U8(std::uint8_t(m.valueB));
  }
  int groups = 0;
  // The loop below skips marks without links, so the count has to skip the same ones.
  for (const auto& l : links) groups += !l.empty();
  s.I32(groups);
  for (std::size_t i = 0; i < links.size(); ++i) {
    if (links[i].empty()) continue;
    if (compact) {
      s.U16(std::uint16_t(i)), s.U16(std::uint16_t(links[i].size()));
    } else {
      s.I32(std::int32_t(i)), s.I32(std::int32_t(links[i].size()));
    }
    for (const BakedLink& k : links[i]) {
      // The target is the mark's position in the list, not its id; ids also number the children.
      compact ? s.U16(std::uint16_t(k.target)) : s.I32(k.target);
      compact ? s.U8(std::uint8_t(k.doors.size())) : s.I32(std::int32_t(k.doors.size()));
      for (std::int16_t d : k.doors) compact ? s.I16(d) : s.I32(d);
      if (withPoints) {
        compact ? s.U16(std::uint16_t(k.points.size())) : s.I32(std::int32_t(k.points.size()));
        for (const Vec3& p : k.points) {
          if (compact) {
            std::uint32_t w;
            std::uint8_t b;
            PackMarkPoint(p, w, b);
            s.U32(w), s.U8(b);
          } else {
            s.V3(p);
          }
        }
      }
      s.U8(k.flag ? 1 : 0);
    }
  }
  return out;
}

const char* BakeStageName(int stage) {
  static const char* const kNames[kBakeStages] = {"geometry", "marks", "collision", "charts",
                                                  "links",    "scene", "lighting"};
  return stage >= 0 && stage < kBakeStages ? kNames[stage] : "?";
}

const std::vector<std::string>& LevelMemberOrder() {
  static const std::vector<std::string> order{"Dim",      "LevelObjects", "VertexPool", "CollideTri", "LMPInfo",
                                              "marks.CP", "leafs.cp",     "index.s3p",  "Torch.ini"};
  return order;
}

// Members enter out as the stages finish, so after a failure it can hold part of a level. The
// report is handed over only on success.
bool BakeLevel(const LevelDesc& desc, const BakeOptions& options, LevelMembers& out, std::string& error,
               BakeReport* reportOut) {
  BakeReport report;
  out.clear();
  if (options.triVersion != 1 && options.triVersion != 2) {
    error = "the triangle version must be 1 or 2";
    return false;
  }
  // Not const: a ladder's ends become the marks it is attached to.
  std::vector<LevelMesh> meshes = BuildLevelMeshes(desc);
  for (const LevelMesh& m : meshes) {
    // A mesh and its second state are checked apart, because each numbers its faces from 0 and the
    // collision stage stores that number in one byte.
    for (const LevelMesh* mm : {&m, m.second.empty() ? nullptr : &m.second[0]})
      if (mm && int(mm->tris.size()) > kMaxFacesPerMesh) {
        error = desc.path + ":" + std::to_string(desc.blocks[std::size_t(m.block)].line) + ": " + mm->name + " has " +
                std::to_string(mm->tris.size()) + " faces; a mesh names at most 255";
        return false;
      }
  }

  StageClock clock(report);
  // Objects in their groups, and the bounds by the loader's rule.
  Objects objs;
  BuildObjects(meshes, objs);
  report.objects = int(meshes.size());
  for (const StandInObject* t : objs.twinByMesh) report.twins += t != nullptr;
  objs.world.m_SwitchStates.assign(std::size_t(objs.switches), 0);
  objs.world.ComputeBounds();
  const float boxExtent = objs.world.m_Extent;

  clock.Next(kStageMarks);
  // Marks (a ladder's ends are attached to them once they are linked).
  std::vector<BakedMark> marks;
  if (!GenerateMarks(desc, meshes, marks, error)) return false;
  float extent = boxExtent;
  for (const BakedMark& m : marks) {
    const Vec3 c = Corner(m);
    // A mark near the edge widens the level until its corner lies at least 2 inside: a box extent
    // of 40 and a corner at x = 39 give 41.
    extent = std::fmax(extent, std::fmax(std::fabs(c.x) + 2, std::fabs(c.z) + 2));
  }
  // A thirty-second of the extent, so 64 cells reach from -extent to extent.
  const float cellSize = extent * 0.03125f;
  report.extent = extent;
  report.cellSize = cellSize;

  clock.Next(kStageCollision);
  // Triangles into the cells their footprint (plus 0.5) overlaps.
  CollisionMemberWriter writer;
  // Cell 32 begins at 0: with a cell size of 2, v = -3 gives floor(-1.5) + 32 = 30. Values beyond
  // the grid go to the edge cells 0 and 63, and a level without extent uses cell 0 alone.
  auto cellOf = [&](float v) {
    if (!(cellSize > 0)) return 0;
    const float f = std::floor(v / cellSize) + 32;
    return f < 0 ? 0 : f > 63 ? 63 : int(f);
  };
  std::int32_t uid = 0;
  auto place = [&](const LevelMesh& m, const StandInObject* owner) {
    const std::int32_t key = objs.world.ObjectKeyFor(owner);
    for (std::size_t f = 0; f < m.tris.size(); ++f) {
      const MeshTri& t = m.tris[f];
      CollisionTriangleSource src;
      for (int k = 0; k < 3; ++k) src.corners[k] = t.c[k];
      src.material = t.material;
      src.ownerKey = key;
      // uid runs on across all meshes and twins, while face starts again at 0 for each of them.
      src.uid = uid++;
      src.face = std::uint8_t(f);
      const int id = writer.AddTriangle(src);
      // The triangle seen from above: y of these 2D points is the world's z.
      const Point2 c2[3] = {{t.c[0].x, t.c[0].z}, {t.c[1].x, t.c[1].z}, {t.c[2].x, t.c[2].z}};
      const Point2 e2[3] = {{c2[1].x - c2[0].x, c2[1].y - c2[0].y},
                            {c2[2].x - c2[1].x, c2[2].y - c2[1].y},
                            {c2[0].x - c2[2].x, c2[0].y - c2[2].y}};
      const float x0 = std::fmin(c2[0].x, std::fmin(c2[1].x, c2[2].x)) - CollisionWorld::kPlacementMargin;
      const float x1 = std::fmax(c2[0].x, std::fmax(c2[1].x, c2[2].x)) + CollisionWorld::kPlacementMargin;
      const float z0 = std::fmin(c2[0].y, std::fmin(c2[1].y, c2[2].y)) - CollisionWorld::kPlacementMargin;
      const float z1 = std::fmax(c2[0].y, std::fmax(c2[1].y, c2[2].y)) + CollisionWorld::kPlacementMargin;
      for (int x = cellOf(x0); x <= cellOf(x1); ++x)
        for (int z = cellOf(z0); z <= cellOf(z1); ++z) {
          // The cell grown by 0.5 (cells 0 and 63 reach beyond the edges).
          const float cx0 = x == 0 ? -1e30f : float(x - 32) * cellSize - CollisionWorld::kPlacementMargin;
          const float cx1 = x == 63 ? 1e30f : float(x - 31) * cellSize + CollisionWorld::kPlacementMargin;
          const float cz0 = z == 0 ? -1e30f : float(z - 32) * cellSize - CollisionWorld::kPlacementMargin;
          const float cz1 = z == 63 ? 1e30f : float(z - 31) * cellSize + CollisionWorld::kPlacementMargin;
          // Cutting the cell by the triangle's bounds keeps the rectangle finite for the edge
          // cells. The overlap test then drops a slanting triangle whose bounds meet the cell
          // while its outline passes it by.
          const float lo[2] = {std::fmax(cx0, x0), std::fmax(cz0, z0)},
                      hi[2] = {std::fmin(cx1, x1), std::fmin(cz1, z1)};
          if (lo[0] > hi[0] || lo[1] > hi[1]) continue;
          const float rect[4] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (hi[0] - lo[0]) / 2, (hi[1] - lo[1]) / 2};
          if (!TriangleOverlapsBox2D(c2, e2, rect)) continue;
          // lists is a bit mask with one bit for each list type, so a value of 5 enters the
          // triangle in lists 0 and 2.
          for (int l = 0; l < CollisionWorld::kListTypes; ++l)
            if (t.lists & (1u << l)) writer.AddToList(x, z, l, id);
        }
    }
  };
  // Both states of a two-state mesh go into the collision, each under the key of its own object.
  for (std::size_t i = 0; i < meshes.size(); ++i) {
    place(meshes[i], objs.byMesh[i]);
    if (objs.twinByMesh[i]) place(meshes[i].second[0], objs.twinByMesh[i]);
  }
  report.triangles = writer.TriangleCount();
  for (int i = 0; i < writer.TriangleCount(); ++i) report.slots += writer.Holders(i);
  for (int x = 0; x < 64; ++x)
    for (int z = 0; z < 64; ++z)
      for (int l = 0; l < CollisionWorld::kListTypes; ++l)
        if (writer.ListSize(x, z, l) > CollisionWorld::kMaxListEntries) {
          error = "cell (" + std::to_string(x) + ", " + std::to_string(z) + ") list " + std::to_string(l) +
                  " holds more than 32767 triangles";
          return false;
        }
  std::vector<std::uint8_t> pool, tris;
  if (!writer.Write(options.triVersion, pool, tris, error)) return false;
  {
    ByteCursor c(pool);
    report.vectors = c.I32();
  }

  out["Dim"] = TextBytes(std::to_string(desc.dim) + (desc.doubleRes ? " DOUBLE" : "") + "\r\n");
  // A first version for the load below; it is written again once AttachLadders has moved the
  // ladder ends.
  out["LevelObjects"] = HeadlessWorld::WriteLevelObjects(objs.world.m_Groups, objs.switches);
  out["VertexPool"] = pool;
  out["CollideTri"] = tris;
  std::vector<std::uint8_t> planes;
  ChartLayout layout;
  clock.Next(kStageCharts);
  if (!BuildPlanes(desc, meshes, planes, layout, report, error)) return false;
  clock.Next(kStageLinks);
  out["LMPInfo"] = planes;

  // Read the level back with the game's readers and link neighbouring marks
  // whose standing path box passes.
  const bool withPoints = desc.dim != 256;
  std::vector<std::vector<BakedLink>> links(marks.size());
  bool compact = false;
  // The links are still empty here. The marks have to be in the loaded world before a ladder or a
  // link can refer to them.
  out["marks.CP"] = WriteMarks(marks, links, withPoints, compact);
  HeadlessWorld w;
  if (!w.Load(out)) {
    error = "the baked collision does not read back";
    return false;
  }
  // Top-level mark number of each mark id (children take ids too).
  std::map<int, int> indexOfId;
  {
    // A mark takes one id and each of its children another: marks with 0, 2 and 1 children begin
    // at ids 0, 1 and 4. The map matches the loaded world and so must be built before
    // GiveChildMarks changes the child flags.
    int id = 0;
    for (std::size_t i = 0; i < marks.size(); ++i) {
      indexOfId[id] = int(i);
      id += 1 + marks[i].childA + marks[i].childB;
    }
  }
  const float s = desc.markSpacing > 0 ? desc.markSpacing : 1.0f;
  std::unordered_map<std::int64_t, std::vector<int>> near;
  auto key = [&](int x, int z) { return std::int64_t(x) << 32 ^ std::uint32_t(z); };
  for (std::size_t i = 0; i < marks.size(); ++i)
    near[key(int(std::floor(marks[i].centre.x / s)), int(std::floor(marks[i].centre.z / s)))].push_back(int(i));
  // One and a half spacings take in the diagonal neighbour at 1.414 but not the mark two steps
  // away; the small addition absorbs rounding. AttachLadders uses the same reach.
  const float reach = s * 1.5f + 1e-3f;
  // Each pair is tried once from either end, and the outcomes are independent: a walk allowed one
  // way does not by itself give a link back.
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const Vec3 a = marks[i].centre;
    const int cx = int(std::floor(a.x / s)), cz = int(std::floor(a.z / s));
    // The reach is about 1.5 squares, so two squares to each side hold the candidates.
    for (int x = cx - 2; x <= cx + 2; ++x)
      for (int z = cz - 2; z <= cz + 2; ++z) {
        auto it = near.find(key(x, z));
        if (it == near.end()) continue;
        for (int j : it->second) {
          if (std::size_t(j) == i) continue;
          const Vec3 b = marks[std::size_t(j)].centre;
          const float hd = std::hypot(b.x - a.x, b.z - a.z);
          // A distance of zero means a mark straight above or below on another floor.
          if (hd > reach || hd <= 0) continue;
          if (NavStepCost(w, a, b) == 0) continue;  // steps and slopes too steep to walk
          // Receives a list of the doors the sweep passes through. It has to be freed on both
          // paths, blocked or clear.
          DoorNode* doors = nullptr;
          Vec3 f = a, t = b;
          if (w.TestSweptBox(f, t, LinkBoxMinFor(a, b), kPathMax, nullptr, &doors)) {
            DoorNode::FreeList(doors);
            continue;
          }
          BakedLink l;
          l.target = j;
          for (DoorNode* d = doors; d; d = d->next) {
            // A door is referred to by its index plus one, so index 0 is written as 1. A door met
            // twice is entered once.
            const std::int16_t ref = std::int16_t(d->index + 1);
            if (std::find(l.doors.begin(), l.doors.end(), ref) == l.doors.end()) l.doors.push_back(ref);
          }
          // Sorting makes the written order independent of the order in which the sweep met the
          // doors.
          std::sort(l.doors.begin(), l.doors.end());
          DoorNode::FreeList(doors);
          report.doorLinks += !l.doors.empty();
          links[i].push_back(std::move(l));
        }
      }
  }
  // Collected before placed and ladder links are added, so a mark qualifies by its walking links
  // alone.
  std::set<const NavMark*> walked;
  for (CPList* n = w.m_Marks; n; n = n->next)
    if (!links[std::size_t(indexOfId[n->mark->id])].empty()) walked.insert(n->mark);
  if (!AttachLadders(desc, meshes, objs, reach, w, walked, error)) return false;
  out["LevelObjects"] = HeadlessWorld::WriteLevelObjects(objs.world.m_Groups, objs.switches);
  // Child marks at the corners of cover; a ladder's end marks keep their
  // corner, which the ladder's recorded ends name.
  {
    std::vector<bool> keep(marks.size(), false);
    for (const CollisionWorld::Ladder& ladder : w.m_Ladders)
      for (const NavMark* end : ladder.ends)
        if (end) keep[std::size_t(indexOfId[end->id])] = true;
    TriIndex cover;
    for (const LevelMesh& mesh : meshes)
      if (mesh.block >= 0 && desc.blocks[std::size_t(mesh.block)].cover)
        for (const MeshTri& t : mesh.tris) cover.Add(t.c[0], t.c[1], t.c[2]);
    auto coverBlocks = [&](const Vec3& a, const Vec3& b) {
      // A box 0.02 wide swept from a to b serves as the line of sight, which lets the cover be
      // tested with the same index as the marks.
      SweepBox ray;
      ray.Build({-0.01f, -0.01f, -0.01f}, {0.01f, 0.01f, 0.01f}, a, b);
      return cover.Touches(ray);
    };
    if (!cover.entries.empty()) report.childMarks = GiveChildMarks(w, coverBlocks, marks, links, keep, extent);
  }

  // Placed links, then each ladder's two end marks both ways with the link flag.
  for (const auto& [a, b] : desc.links) {
    BakedLink l;
    l.target = b;
    links[std::size_t(a)].push_back(l);
  }
  for (const CollisionWorld::Ladder& ladder : w.m_Ladders) {
    // Ends that share one mark would give a link from that mark to itself.
    if (!ladder.ends[0] || !ladder.ends[1] || ladder.ends[0] == ladder.ends[1]) continue;
    const int a = indexOfId[ladder.ends[0]->id], b = indexOfId[ladder.ends[1]->id];
    const auto* so = static_cast<const StandInObject*>(ladder.object);
    for (int k = 0; k < 2; ++k) {
      const int from = k ? b : a, to = k ? a : b;
      auto& list = links[std::size_t(from)];
      // The ladder link takes the place of a walking or placed link to the same target, so the
      // target does not appear twice.
      list.erase(std::remove_if(list.begin(), list.end(), [&](const BakedLink& l) { return l.target == to; }),
                 list.end());
      BakedLink l;
      l.target = to;
      l.flag = true;
      // The points run in the direction of travel: from end 0 to end 1 for k = 0, reversed for k =
      // 1.
      if (withPoints) l.points = {so->m_LadderEnds[k ? 1 : 0], so->m_LadderEnds[k ? 0 : 1]};
      list.push_back(l);
      ++report.ladderLinks;
    }
  }
  for (auto& l : links) {
    // Links to the same target keep the order in which they were added, so the bytes do not depend
    // on the sort.
    std::stable_sort(l.begin(), l.end(), [](const BakedLink& a, const BakedLink& b) { return a.target < b.target; });
    report.links += int(l.size());
  }
  // Replaces the first version, now with children, links and points. The form is chosen afresh,
  // since these may no longer fit the compact one.
  out["marks.CP"] = WriteMarks(marks, links, withPoints, compact);
  report.marks = int(marks.size());
  report.compactMarks = compact;

  const std::vector<std::uint32_t> leaf = BuildLeafTable(desc, extent);
  for (std::uint32_t word : leaf) report.leafBits += __builtin_popcount(word);
  out["leafs.cp"] = WriteLeafTable(leaf);
  clock.Next(kStageScene);
  if (options.scene && !BakeScene(desc, meshes, layout, out, &report.scene, error)) return false;
  clock.Next(kStageLighting);
  if (options.lighting &&
      !BakeLighting(desc, meshes, layout, out, options.lightingOptions, out, &report.lighting, error))
    return false;
  clock.Stop();
  if (reportOut) *reportOut = report;
  return true;
}

bool WriteLevelPackage(const LevelMembers& members, const std::string& outBase, std::string& error) {
  PackArchive::MakeFolders(outBase);
  PackWriter w(outBase);
  // The members in package order, packed on every core, written in order.
  std::vector<const std::pair<const std::string, std::vector<std::uint8_t>>*> order;
  for (const std::string& name : LevelMemberOrder()) {
    auto it = members.find(name);
    if (it != members.end()) order.push_back(&*it);
  }
  for (const auto& m : members)
    if (std::find(LevelMemberOrder().begin(), LevelMemberOrder().end(), m.first) == LevelMemberOrder().end())
      order.push_back(&m);
  // Sized before the threads start. Each thread writes only to the slot whose index it drew, so
  // the slots need no lock.
  std::vector<std::vector<std::uint8_t>> packed(order.size());
  std::atomic<std::size_t> next{0};
  auto pack = [&] {
    // fetch_add gives each index to one thread; a thread that draws one past the end stops.
    for (std::size_t i; (i = next.fetch_add(1)) < order.size();)
      PackEncode(4, order[i]->second.data(), order[i]->second.size(), packed[i]);
  };
  std::vector<std::thread> threads;
  // Counts from 1 because the calling thread packs too. hardware_concurrency may return 0, in
  // which case no thread is started and the caller does all the packing.
  for (unsigned t = 1; t < std::max(1u, std::thread::hardware_concurrency()); ++t) threads.emplace_back(pack);
  pack();
  // The packed buffers are moved away in the loop below, so the packing has to be finished first.
  for (std::thread& t : threads) t.join();
  for (std::size_t i = 0; i < order.size(); ++i)
    if (!w.AddPacked(order[i]->first, order[i]->second.data(), order[i]->second.size(), std::move(packed[i]))) {
      error = w.Error();
      return false;
    }
  // The package counts as written only when Finish succeeds as well.
  if (!w.Finish()) {
    error = w.Error();
    return false;
  }
  return true;
}

}  // namespace level
