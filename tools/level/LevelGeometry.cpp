/*
 * Turns level blocks into triangle meshes, one block at a time. BuildLevelMeshes walks the blocks
 * in order and BuildBlockMeshes works out the shape for each kind, handing rectangles and
 * triangles to an Emitter bound to the mesh being filled. The emitter's material, lists and
 * walkable flag are running state: they apply to whatever is added next, so a change meant for one
 * face must be undone before the following ones. Order matters, because a face is known by its
 * position in its mesh and a door by a counter that runs across blocks. Bounding boxes come last,
 * once the triangles are in.
 */
#include "level/LevelGeometry.h"

#include <algorithm>
#include <cmath>

#include "core/Maths.h"

namespace level {
namespace {

const char* KindName(Kind k) {
  // Indexed by the enum's value, so the order here must follow Kind exactly; a new kind needs its
  // name at the same place.
  static const char* const names[] = {"Floor", "Wall", "Box",   "Ramp", "Stairs",
                                      "Roof",  "Pane", "Fence", "Tree", "Ladder"};
  return names[int(k)];
}

// List numbers become bits of a 16-bit word, so they must lie in 0..15: Mask({4, 10}) gives
// 0x0410.
std::uint16_t Mask(std::initializer_list<int> lists) {
  std::uint16_t m = 0;
  for (int l : lists) m |= std::uint16_t(1u << l);
  return m;
}

// Adds faces to one mesh with the current surface.
struct Emitter {
  // Held by reference: the mesh must stay where it is for as long as the emitter is used.
  LevelMesh& mesh;
  std::int32_t material = 0;
  std::uint16_t lists = 0;
  bool walkable = false;

  int NewRegion(const Vec3& n) {
    mesh.regions.push_back({n, {}});
    return int(mesh.regions.size()) - 1;
  }
  // Corners may come in either order. The winding is settled here from `out`, of which just the
  // side matters for that test, and the region must already exist in this same mesh.
  void Tri(Vec3 a, Vec3 b, Vec3 c, const Vec3& out, int region) {
    if (Dot(Cross(b - a, c - a), out) < 0) std::swap(b, c);
    MeshTri t;
    t.c[0] = a, t.c[1] = b, t.c[2] = c;
    t.material = material;
    t.lists = lists;
    t.region = region;
    t.walkable = walkable && out.y > 0.7f;
    // The region stores the index the triangle is about to get, so this has to come before the
    // push.
    mesh.regions[std::size_t(region)].tris.push_back(int(mesh.tris.size()));
    mesh.tris.push_back(t);
  }
  // The rectangle p, p + u, p + u + v, p + v facing `out`.
  void Quad(const Vec3& p, const Vec3& u, const Vec3& v, const Vec3& out) {
    // Sides shorter than 0.00001 are dropped before a region is made, so callers may pass spans
    // that shrank to nothing, such as the back of a ramp with no rise.
    if (LengthSq(u) < 1e-10f || LengthSq(v) < 1e-10f) return;
    const int r = NewRegion(out);
    // Both halves share the diagonal from p to p + u + v and one region, so a rectangle costs two
    // face indices but counts as one planar face.
    Tri(p, p + u, p + u + v, out, r);
    Tri(p, p + u + v, p + v, out, r);
  }
  // A box's faces; `faces` bits: 1 -x, 2 +x, 4 -y, 8 +y, 16 -z, 32 +z.
  void BoxFaces(const Vec3& mn, const Vec3& mx, int faces, std::uint16_t topLists) {
    const Vec3 dx{mx.x - mn.x, 0, 0}, dy{0, mx.y - mn.y, 0}, dz{0, 0, mx.z - mn.z};
    // The upward face may belong to other lists than the rest; the old mask is put back for the
    // sides that follow.
    const std::uint16_t keep = lists;
    if (faces & 1) Quad(mn, dy, dz, {-1, 0, 0});
    if (faces & 2) Quad({mx.x, mn.y, mn.z}, dy, dz, {1, 0, 0});
    if (faces & 4) Quad(mn, dx, dz, {0, -1, 0});
    if (faces & 8) {
      lists = topLists;
      Quad({mn.x, mx.y, mn.z}, dx, dz, {0, 1, 0});
      lists = keep;
    }
    if (faces & 16) Quad(mn, dx, dy, {0, 0, -1});
    if (faces & 32) Quad({mn.x, mn.y, mx.z}, dx, dy, {0, 0, 1});
  }
  // An oriented box: centre line from a to b (horizontal), half width across, y0..y1.
  void Slab(const Vec3& a, const Vec3& b, float halfWidth, float y0, float y1) {
    Vec3 d{b.x - a.x, 0, b.z - a.z};
    const float len = Vec3Length(d);
    // A centre line without length has no direction to divide by, so nothing is added.
    if (len <= 0) return;
    d = d * (1 / len);
    // The normal is the direction turned a quarter in the ground plane: a line along +x gets +z.
    // The corner p lies half a width to the negative side, and the six faces are spanned from it.
    const Vec3 n{-d.z, 0, d.x};
    const Vec3 p{a.x - n.x * halfWidth, y0, a.z - n.z * halfWidth};
    const Vec3 U = d * len, W = n * (2 * halfWidth), H{0, y1 - y0, 0};
    Quad(p, U, H, -n);
    Quad(p + W, U, H, n);
    Quad(p, W, H, -d);
    Quad(p + U, W, H, d);
    Quad(p, U, W, {0, -1, 0});
    Quad(p + H, U, W, {0, 1, 0});
  }
};

// The material id sits in the low 28 bits and the see-through mark fills the top four: id 3
// becomes 0xF0000003 when see-through. Readers must mask the top bits off before comparing ids.
std::int32_t MaterialWord(int material, bool seeThrough) {
  return std::int32_t(std::uint32_t(material) | (seeThrough ? 0xF0000000u : 0u));
}

// Lists given on the block replace the fallback outright and are not added to it. A kind that asks
// twice, for tops and for sides, then gets the same mask both times.
std::uint16_t ListsOf(const Block& b, std::uint16_t fallback) {
  if (b.lists.empty()) return fallback;
  std::uint16_t m = 0;
  for (int l : b.lists) m |= std::uint16_t(1u << l);
  return m;
}

void Finish(LevelMesh& m) {
  bool first = true;
  for (const MeshTri& t : m.tris)
    for (const Vec3& c : t.c) {
      // The first corner seeds both ends of the box, so a mesh far from the origin does not get a
      // box stretched to it. A mesh without triangles keeps its default box.
      if (first) {
        m.boxMin = m.boxMax = c;
        first = false;
      }
      m.boxMin = Vec3Minimize(m.boxMin, c);
      m.boxMax = Vec3Maximize(m.boxMax, c);
    }
  // The other state of a door or gate gets a box of its own, not one shared with the shut leaf.
  for (LevelMesh& s : m.second) Finish(s);
}

// Solid spans of a wall or fence column [s0, s1] over 0..h: h minus the openings covering it.
std::vector<std::pair<float, float>> SolidSpans(const std::vector<Opening>& openings, float s0, float s1, float h) {
  // An opening counts only when it covers the column's full width. Columns cuts at the edges of
  // the openings with the same sums, so a column is either wholly inside an opening or wholly
  // outside it. A window with sill 0.9 and top 2.1 in a wall 3 high leaves 0..0.9 and 2.1..3; a
  // gate leaves nothing.
  std::vector<std::pair<float, float>> holes;
  for (const Opening& o : openings)
    if (o.at <= s0 && o.at + o.width >= s1) {
      const float lo = o.type == Opening::kWindow ? o.sill : 0.0f;
      const float hi = o.type == Opening::kGate ? h : o.top;
      holes.push_back({std::max(0.0f, lo), std::min(h, hi)});
    }
  std::sort(holes.begin(), holes.end());
  std::vector<std::pair<float, float>> spans;
  float y = 0;
  for (const auto& [lo, hi] : holes) {
    if (lo > y) spans.push_back({y, lo});
    // Taking the larger value keeps a short hole nested in a taller one from pulling the start of
    // the next span back down.
    y = std::max(y, hi);
  }
  if (y < h) spans.push_back({y, h});
  return spans;
}

// The frame of a wall-like block: start point, unit direction along, unit normal, length.
struct Run {
  // Points on the run are given by distance along it, absolute height and offset to the normal's
  // side. The height of `a` plays no part.
  Vec3 a, d, n;
  float len = 0;
  Vec3 At(float s, float y, float off) const { return {a.x + d.x * s + n.x * off, y, a.z + d.z * s + n.z * off}; }
};

Run RunOf(const Block& b) {
  Run r;
  r.a = {b.from.x, 0, b.from.z};
  Vec3 d{b.to.x - b.from.x, 0, b.to.z - b.from.z};
  r.len = Vec3Length(d);
  // A run of no length falls back to +x, which avoids the division and still leaves a usable
  // normal.
  r.d = r.len > 0 ? d * (1 / r.len) : Vec3{1, 0, 0};
  r.n = {-r.d.z, 0, r.d.x};
  return r;
}

// Cuts the run at both edges of every opening, clamped to its ends. A door at 2, 1 wide, in a run
// of 6 gives 0, 2, 3, 6 and so three columns. Repeated cuts are merged, and a run of length 0
// yields a single cut and no column.
std::vector<float> Columns(const std::vector<Opening>& openings, float len) {
  std::vector<float> s{0, len};
  for (const Opening& o : openings) {
    s.push_back(std::clamp(o.at, 0.0f, len));
    s.push_back(std::clamp(o.at + o.width, 0.0f, len));
  }
  std::sort(s.begin(), s.end());
  s.erase(std::unique(s.begin(), s.end()), s.end());
  return s;
}

// Builds the wall as a shell around its centre line: front and back column by column, then the two
// ends, then the inner faces of each opening. An unset thickness gives a wall 0.2 thick.
void BuildWall(const Block& b, Emitter& e, float y0) {
  const Run r = RunOf(b);
  const float t = b.thick > 0 ? b.thick * 0.5f : 0.1f, h = b.height;
  const std::vector<float> cols = Columns(b.openings, r.len);
  const Vec3 up{0, 1, 0};
  for (std::size_t i = 0; i + 1 < cols.size(); ++i) {
    const float s0 = cols[i], s1 = cols[i + 1];
    const Vec3 U = r.d * (s1 - s0);
    for (const auto& [lo, hi] : SolidSpans(b.openings, s0, s1, h)) {
      const Vec3 H{0, hi - lo, 0};
      e.Quad(r.At(s0, y0 + lo, t), U, H, r.n);
      e.Quad(r.At(s0, y0 + lo, -t), U, H, -r.n);
      // Only a span that reaches the wall's top gets a top face; the upper side of the piece below
      // a window is its sill, added further down.
      if (hi >= h) e.Quad(r.At(s0, y0 + h, -t), U, r.n * (2 * t), up);
    }
  }
  const Vec3 across = r.n * (2 * t), H{0, h, 0};
  e.Quad(r.At(0, y0, -t), across, H, -r.d);
  e.Quad(r.At(r.len, y0, -t), across, H, r.d);
  for (const Opening& o : b.openings) {
    const float s0 = std::clamp(o.at, 0.0f, r.len), s1 = std::clamp(o.at + o.width, 0.0f, r.len);
    const float lo = o.type == Opening::kWindow ? o.sill : 0.0f, hi = std::min(o.top, h);
    if (hi > lo) {
      e.Quad(r.At(s0, y0 + lo, -t), across, {0, hi - lo, 0}, r.d);  // jambs face into the opening
      e.Quad(r.At(s1, y0 + lo, -t), across, {0, hi - lo, 0}, -r.d);
    }
    // The head faces down and exists only where wall remains above the opening. Likewise a sill
    // needs a bottom above 0, so a door gets no threshold face.
    if (hi < h) e.Quad(r.At(s0, y0 + hi, -t), r.d * (s1 - s0), across, {0, -1, 0});  // head
    if (lo > 0) e.Quad(r.At(s0, y0 + lo, -t), r.d * (s1 - s0), across, up);          // sill
  }
}

// A flat leaf (door, gate) as a thin box, or a double-sided panel when thin is 0.
void Leaf(Emitter& e, const Vec3& hinge, const Vec3& along, float width, float y0, float y1, float thick) {
  // The hinge lies on the leaf's centre line, so a thick leaf extends half its thickness to either
  // side. A leaf without thickness is the same rectangle twice, facing opposite ways, so that it
  // is met from both sides.
  const Vec3 end = hinge + along * width;
  if (thick > 0) {
    e.Slab(hinge, end, thick * 0.5f, y0, y1);
  } else {
    const Vec3 n{-along.z, 0, along.x};
    const Vec3 p{hinge.x, y0, hinge.z};
    e.Quad(p, along * width, {0, y1 - y0, 0}, n);
    e.Quad(p, along * width, {0, y1 - y0, 0}, -n);
  }
}

// Cuts the rectangle into a grid along the edges of its holes and fills the cells outside them.
// One hole in the middle gives a 3 by 3 grid with eight filled cells. With thickness that makes 8
// tops, 8 undersides and 16 edge faces, 64 triangles in all, so holes use up the face numbers of a
// mesh quickly.
void BuildFloorLike(const Block& b, Emitter& e, float top, float thick, std::uint16_t topLists) {
  std::vector<float> xs{b.min.x, b.max.x}, zs{b.min.z, b.max.z};
  for (const Rect2& h : b.holes) {
    xs.push_back(std::clamp(h.x0, b.min.x, b.max.x));
    xs.push_back(std::clamp(h.x1, b.min.x, b.max.x));
    zs.push_back(std::clamp(h.z0, b.min.z, b.max.z));
    zs.push_back(std::clamp(h.z1, b.min.z, b.max.z));
  }
  for (auto* v : {&xs, &zs}) {
    std::sort(v->begin(), v->end());
    v->erase(std::unique(v->begin(), v->end()), v->end());
  }
  auto solid = [&](int i, int j) {
    // Cells beyond the grid count as empty, which is what gives the outer rim its edge faces.
    if (i < 0 || j < 0 || i + 1 >= int(xs.size()) || j + 1 >= int(zs.size())) return false;
    // Testing the centre is enough: the holes' edges are themselves cuts, so no cell is partly
    // covered.
    const float cx = (xs[std::size_t(i)] + xs[std::size_t(i) + 1]) / 2,
                cz = (zs[std::size_t(j)] + zs[std::size_t(j) + 1]) / 2;
    for (const Rect2& h : b.holes)
      if (cx > h.x0 && cx < h.x1 && cz > h.z0 && cz < h.z1) return false;
    return true;
  };
  const std::uint16_t keep = e.lists;
  for (int i = 0; i + 1 < int(xs.size()); ++i)
    for (int j = 0; j + 1 < int(zs.size()); ++j) {
      if (!solid(i, j)) continue;
      const float x0 = xs[std::size_t(i)], x1 = xs[std::size_t(i) + 1], z0 = zs[std::size_t(j)],
                  z1 = zs[std::size_t(j) + 1];
      const Vec3 dx{x1 - x0, 0, 0}, dz{0, 0, z1 - z0};
      e.lists = topLists;
      e.Quad({x0, top, z0}, dx, dz, {0, 1, 0});
      e.lists = keep;
      if (thick <= 0) continue;
      const bool w = e.walkable;
      e.walkable = false;
      // The underside moves to list 0 unless the block names its own lists, which then hold for it
      // as well.
      if (b.lists.empty()) e.lists = Mask({0});
      e.Quad({x0, top - thick, z0}, dx, dz, {0, -1, 0});
      e.lists = keep;
      const Vec3 H{0, thick, 0};
      const float y = top - thick;
      // An edge face is added only towards an empty neighbour, so adjoining cells leave no walls
      // buried inside the slab.
      if (!solid(i - 1, j)) e.Quad({x0, y, z0}, H, dz, {-1, 0, 0});
      if (!solid(i + 1, j)) e.Quad({x1, y, z0}, H, dz, {1, 0, 0});
      if (!solid(i, j - 1)) e.Quad({x0, y, z0}, dx, H, {0, 0, -1});
      if (!solid(i, j + 1)) e.Quad({x0, y, z1}, dx, H, {0, 0, 1});
      e.walkable = w;
    }
}

// A two-state leaf (door, gate): shut across the opening, and as its other
// state swung open about the opening's near edge to the block's normal side.
LevelMesh TwoStateLeaf(const std::string& name, const Block& b, int blockIndex, int switchIndex, std::int32_t material,
                       std::uint16_t lists, const Run& r, float at, float width, float y0, float y1, float thick) {
  LevelMesh shut, open;
  // Both states carry the same switch index, block and building, so either leaf leads back to one
  // switch.
  for (LevelMesh* m : {&shut, &open}) {
    m->block = blockIndex;
    m->building = b.building;
    m->switchIndex = switchIndex;
  }
  shut.name = name;
  open.name = name + ".Open";
  const Vec3 hinge = r.At(at, 0, 0);
  Emitter se{shut}, oe{open};
  se.material = oe.material = material;
  se.lists = oe.lists = lists;
  Leaf(se, hinge, r.d, width, y0, y1, thick);
  // The open leaf starts 0.03 past the near edge. A door 0.05 thick reaches 0.025 to each side of
  // its centre, which leaves it 0.005 clear of the jamb.
  Leaf(oe, hinge + r.d * 0.03f, r.n, width, y0, y1, thick);
  shut.second.push_back(std::move(open));
  return shut;
}

}  // namespace

std::vector<LevelMesh> BuildBlockMeshes(const Block& b, int blockIndex, int& nextSwitch) {
  // They are kept apart until the end because growing `out` could move its first mesh, and both
  // `m` and the emitter refer to that mesh.
  std::vector<LevelMesh> out(1), subs;  // subs join after the block's own mesh
  LevelMesh& m = out[0];
  m.block = blockIndex;
  m.building = b.building;
  m.name = !b.name.empty() ? b.name : std::string(KindName(b.kind)) + "." + std::to_string(blockIndex);
  Emitter e{m};
  e.material = MaterialWord(b.material, b.seeThrough);
  e.walkable = b.walkable && !b.noMarks;
  const float y0 = b.storey + b.base;
  const Vec3 up{0, 1, 0};
  switch (b.kind) {
    case Kind::Floor:
      e.lists = ListsOf(b, Mask({4}));
      BuildFloorLike(b, e, b.storey + b.height, b.thick, ListsOf(b, Mask({5})));
      break;
    case Kind::Roof:
      // The camera stays off walls and roofs (list 10), their edges too.
      e.lists = ListsOf(b, Mask({4, 10}));
      BuildFloorLike(b, e, b.storey + b.height, b.thick, ListsOf(b, Mask({5, 10})));
      break;
    case Kind::Box: {
      e.lists = ListsOf(b, Mask({4}));
      // The box's heights are relative to the storey, while its x and z are already level
      // coordinates.
      const Vec3 s{0, b.storey, 0};
      e.BoxFaces(b.min + s, b.max + s, 63, e.lists);
      break;
    }
    case Kind::Wall: {
      e.lists = ListsOf(b, Mask({4, 10}));
      BuildWall(b, e, y0);
      const Run r = RunOf(b);
      int k = 0;
      for (const Opening& o : b.openings) {
        // Counted for every opening, also those that make no object, so the number in a name is
        // the opening's place in the description: a door after an unglazed window is Door2.
        ++k;
        if (o.type == Opening::kWindow && !o.glazed) continue;
        if (o.type == Opening::kDoor) {
          // The leaf ends 0.01 below the top of its opening, so its upper face does not coincide
          // with the head of the wall.
          subs.push_back(TwoStateLeaf(m.name + ".Door" + std::to_string(k), b, blockIndex, nextSwitch++,
                                      MaterialWord(2, false), Mask({4}), r, o.at, o.width, y0, y0 + o.top - 0.01f,
                                      0.05f));
          continue;
        }
        LevelMesh sub;
        sub.block = blockIndex;
        sub.building = b.building;
        sub.name = m.name + ".Pane" + std::to_string(k);
        Emitter se{sub};
        se.material = MaterialWord(9, false);  // Window: fragile glass
        // List 8 stops bodies and sight; list 9 is where breaking glass is found.
        se.lists = Mask({8, 9});
        Leaf(se, r.At(o.at, 0, 0), r.d, o.width, y0 + o.sill, y0 + o.top, 0);
        subs.push_back(std::move(sub));
      }
      break;
    }
    case Kind::Fence: {
      e.lists = ListsOf(b, Mask({8, 9}));
      const Run r = RunOf(b);
      const std::vector<float> cols = Columns(b.openings, r.len);
      // A fence is a sheet without thickness, drawn once for each side, and so needs no jambs,
      // heads or end faces.
      for (std::size_t i = 0; i + 1 < cols.size(); ++i)
        for (const auto& [lo, hi] : SolidSpans(b.openings, cols[i], cols[i + 1], b.height)) {
          const Vec3 p = r.At(cols[i], y0 + lo, 0), U = r.d * (cols[i + 1] - cols[i]), H{0, hi - lo, 0};
          e.Quad(p, U, H, r.n);
          e.Quad(p, U, H, -r.n);
        }
      for (const Opening& o : b.openings) {
        if (o.type != Opening::kGate) continue;
        // The gate's number comes from its position in the vector, which works because `o` is a
        // reference to the element itself. The leaf takes the fence's own material and lists, and
        // starts 0.05 above the base.
        subs.push_back(TwoStateLeaf(m.name + ".Gate" + std::to_string(&o - b.openings.data() + 1), b, blockIndex,
                                    nextSwitch++, e.material, e.lists, r, o.at, o.width, y0 + 0.05f, y0 + b.height, 0));
      }
      break;
    }
    case Kind::Pane: {
      e.lists = ListsOf(b, Mask({8, 9}));
      const Run r = RunOf(b);
      Leaf(e, r.a, r.d, r.len, y0, b.storey + b.height, 0);
      break;
    }
    case Kind::Ramp: {
      e.lists = ListsOf(b, Mask({4}));
      const Run r = RunOf(b);
      const Vec3 s = r.n * (b.width * 0.5f);
      // The wedge has two corners at the foot (a), two at the raised end (b), and two straight
      // below those (g) at foot height. It is left open underneath.
      const Vec3 a0 = r.At(0, y0, 0) - s, a1 = r.At(0, y0, 0) + s;
      const Vec3 b0 = r.At(r.len, y0 + b.rise, 0) - s, b1 = r.At(r.len, y0 + b.rise, 0) + s;
      const Vec3 g0{b0.x, y0, b0.z}, g1{b1.x, y0, b1.z};
      const std::uint16_t sides = e.lists;
      e.lists = ListsOf(b, Mask({5}));
      // The slope's normal comes from its own two edges and is negated when it points down, so the
      // face looks upward whichever way the ramp runs.
      e.Quad(a0, b0 - a0, a1 - a0, Cross(b0 - a0, a1 - a0).y > 0 ? Cross(b0 - a0, a1 - a0) : -Cross(b0 - a0, a1 - a0));
      e.lists = sides;
      e.walkable = false;
      e.Tri(a0, g0, b0, -r.n, e.NewRegion(-r.n));
      e.Tri(a1, g1, b1, r.n, e.NewRegion(r.n));
      e.Quad(g0, g1 - g0, b0 - g0, r.d);
      break;
    }
    case Kind::Stairs: {
      e.lists = ListsOf(b, Mask({4}));
      const Run r = RunOf(b);
      // Each step is a block reaching down to the base. With 4 steps over length 2 and rise 1, the
      // second starts 0.5 along, its tread lies at 0.5 and its riser spans 0.25 to 0.5.
      const float depth = r.len / float(b.steps), rise = b.rise / float(b.steps);
      const Vec3 s = r.n * (b.width * 0.5f);
      for (int i = 0; i < b.steps; ++i) {
        const float sa = depth * float(i), top = y0 + rise * float(i + 1), bottom = y0 + rise * float(i);
        const Vec3 p0 = r.At(sa, y0, 0) - s;
        const Vec3 U = r.d * depth, W = s * 2;
        e.lists = ListsOf(b, Mask({5}));
        e.Quad(p0 + Vec3{0, top - y0, 0}, U, W, up);
        e.lists = ListsOf(b, Mask({4}));
        const bool w = e.walkable;
        e.walkable = false;
        e.Quad(p0 + Vec3{0, bottom - y0, 0}, W, {0, rise, 0}, -r.d);  // riser
        e.Quad(p0, U, {0, top - y0, 0}, -r.n);
        e.Quad(p0 + W, U, {0, top - y0, 0}, r.n);
        e.walkable = w;
      }
      e.walkable = false;
      // One face closes the back. Four rectangles a step plus this one make 8 triangles a step and
      // 2 more: 31 steps give 250 faces, 32 give 258 and pass kMaxFacesPerMesh.
      e.Quad(r.At(r.len, y0, 0) - s, s * 2, {0, b.rise, 0}, r.d);
      break;
    }
    case Kind::Tree: {
      m.tree = true;
      e.lists = Mask({6});
      e.material = MaterialWord(2, false);
      const float tx = b.at.x, tz = b.at.y, h = b.height, rr = b.radius;
      // The trunk ends at 0.45 of the height while the crown begins at 0.35, so its top is hidden
      // inside the crown. For a tree 10 high that is 4.5 against 3.5.
      e.BoxFaces({tx - 0.15f, b.storey, tz - 0.15f}, {tx + 0.15f, b.storey + 0.45f * h, tz + 0.15f}, 63, e.lists);
      e.material = MaterialWord(b.material, true);
      const Vec3 top{tx, b.storey + h, tz}, bottom{tx, b.storey + 0.35f * h, tz};
      const float mid = b.storey + 0.65f * h;
      // The crown is two four-sided pyramids joined at this ring, one rising to the top and one
      // narrowing to the bottom.
      const Vec3 ring[4] = {{tx + rr, mid, tz}, {tx, mid, tz + rr}, {tx - rr, mid, tz}, {tx, mid, tz - rr}};
      for (int i = 0; i < 4; ++i) {
        const Vec3 &p = ring[i], &q = ring[(i + 1) % 4];
        // Points from the trunk to the middle of the ring's side; tilted up or down it tells each
        // crown face which way is out.
        const Vec3 c{(p.x + q.x) * 0.5f - tx, 0, (p.z + q.z) * 0.5f - tz};
        e.Tri(top, p, q, c + Vec3{0, 0.5f, 0}, e.NewRegion(c + Vec3{0, 0.5f, 0}));
        e.Tri(bottom, q, p, c - Vec3{0, 0.5f, 0}, e.NewRegion(c - Vec3{0, 0.5f, 0}));
      }
      break;
    }
    case Kind::Ladder: {
      m.ladder = true;
      // The ends are copied as given: a ladder's heights are level coordinates, without the storey
      // added.
      m.ladderEnds[0] = b.from;
      m.ladderEnds[1] = b.to;
      e.lists = ListsOf(b, Mask({9}));
      const float w = b.width > 0 ? b.width : 0.45f;
      // The ladder faces its foot's stand point.
      Vec3 face{b.from.x - b.rail.x, 0, b.from.z - b.rail.y};
      // A foot standing right at the rails gives no direction, and normalising it would divide by
      // zero.
      if (LengthSq(face) < 1e-6f) face = {1, 0, 0};
      face = Vec3Normalize(face);
      const Vec3 side{-face.z, 0, face.x};
      // The ends may come in either order. The rails go on 0.9 above the higher one.
      const float yb = std::min(b.from.y, b.to.y), yt = std::max(b.from.y, b.to.y) + 0.9f;
      const Vec3 c{b.rail.x, 0, b.rail.y};
      for (float k : {-0.5f, 0.5f}) {
        const Vec3 p = c + side * (w * k);
        e.BoxFaces({p.x - 0.03f, yb, p.z - 0.03f}, {p.x + 0.03f, yt, p.z + 0.03f}, 63, e.lists);
      }
      // Rungs stop short of the rails' top. A climb from 0 to 3 has rails up to 3.9 and 12 rungs,
      // at 0.3 to 3.6, which with both rails makes 168 triangles.
      for (float y = yb + 0.3f; y < yt - 0.05f; y += 0.3f)
        e.Slab(c - side * (w * 0.5f), c + side * (w * 0.5f), 0.02f, y - 0.02f, y + 0.02f);
      break;
    }
  }
  // `m` and `e` must not be used from here on, since adding to `out` may move the mesh they refer
  // to.
  for (LevelMesh& o : subs) out.push_back(std::move(o));
  for (LevelMesh& o : out) Finish(o);
  return out;
}

std::vector<LevelMesh> BuildLevelMeshes(const LevelDesc& desc) {
  std::vector<LevelMesh> all;
  // One counter for the whole level: inserting a door or gate shifts the switch index of all those
  // after it.
  int nextSwitch = 0;
  for (std::size_t i = 0; i < desc.blocks.size(); ++i) {
    std::vector<LevelMesh> block = BuildBlockMeshes(desc.blocks[i], int(i), nextSwitch);
    // A building's walls and roofs are its outside shell, seen from every
    // side: they are listed with the outside (building 0, always walked by the
    // scene); its floors, stairs, doors, panes and fittings stay inside.
    const Kind k = desc.blocks[i].kind;
    // Only the first mesh is moved outside. The doors and panes behind it keep their building, and
    // so does the description's block.
    if (!block.empty() && (k == Kind::Wall || k == Kind::Roof)) block[0].building = 0;
    for (LevelMesh& m : block) all.push_back(std::move(m));
  }
  return all;
}

}  // namespace level
