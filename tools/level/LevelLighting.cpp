/*
 * Works out which light reaches each lightmap texel and writes it as layers into the level's
 * members. BakeLighting turns the charts into texels with a point and a normal, then makes three
 * passes over them: what lies under a roof, the sun and moon of sixteen time slots, and each lamp
 * or building opening. Rays are cast by Tracers, one to a thread, because each holds its own
 * collision world whose doors it opens and shuts. Where a door lies across the rays, LightEntries
 * tries its states and records the light for each. Rows are handed out in chunks and joined in
 * order, so the bytes do not depend on the number of threads.
 */
#include "level/LevelLighting.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>

#include "collision/CollideTri.h"
#include "core/ByteCursor.h"
#include "core/Maths.h"
#include "level/LevelText.h"
#include "world/LightmapCompose.h"
#include "world/SunModel.h"

namespace level {
namespace {

// Everything that stops light: walls, floors, roofs, props, trees; not panes
// or fences (glass and wire let it through). Both faces, so that light never
// leaks through a floor from below.
constexpr std::uint32_t kRayFlags =
    sqType4 | sqType0 | sqType1 | sqType2 | sqType3 | sqType6 | sqType9 | sqType10 | sqBothSides;
// Without the lift a ray would start on the surface it leaves and could be stopped by it at once.
constexpr float kLift = 0.05f;         // rays start this far off the surface
constexpr float kSkyReach = 160.0f;    // beyond every level
constexpr float kRoofReach = 60.0f;    // a texel under anything up to here counts as under a roof
constexpr int kMaxDoorsPerTexel = 3;   // combinations of more doors are taken with the others shut
constexpr float kOpeningRange = 7.0f;  // how far sky light reaches in from an opening

// Bounds the walk through glass; light that has met this many panes without arriving counts as
// stopped.
constexpr int kMaxPanesCrossed = 8;
constexpr float kPastPane = 1e-3f;  // a ray goes on this far beyond a pane it met

// Glass (and window) triangles: in the ray lists only so that they break.
bool LetsLightThrough(const CollideTri& t) {
  // The see-through mark in the top four bits is masked off so that the bare id can be compared. A
  // word of -1 has every bit set and is taken as material 0 first.
  const std::int32_t id = t.material == -1 ? 0 : t.material & 0x0FFFFFFF;
  return id == 5 || id == 9;
}

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// ---- texels of the pages ----

struct Texel {
  // A page position with the centre of its patch in the level, the chart's normal and the building
  // of its block.
  std::int16_t x = 0, y = 0;
  Vec3 p, n;
  std::int16_t building = 0;
};

// Both directions of the mapping: the list serves the count and the data, the grid finds a texel
// from its page position.
struct Page {
  std::vector<Texel> texels;  // row order
  std::vector<int> index;     // dim * dim: texel number or -1
};

std::vector<Page> CollectTexels(const LevelDesc& desc, const std::vector<LevelMesh>& meshes,
                                const ChartLayout& layout) {
  std::vector<Page> pages(std::size_t(layout.pages));
  const int dim = desc.dim;
  // Charts are sorted by page once, so each page visits just its own; a chart without a valid page
  // is left out.
  std::vector<std::vector<const LevelChart*>> byPage(pages.size());
  for (const LevelChart& c : layout.charts)
    if (c.rec.page >= 0 && std::size_t(c.rec.page) < pages.size()) byPage[std::size_t(c.rec.page)].push_back(&c);
  for (std::size_t pg = 0; pg < pages.size(); ++pg) {
    std::vector<const LevelChart*> owner(std::size_t(dim) * std::size_t(dim), nullptr);
    // Charts are painted into an owner grid and cut off at the page's edge. Where two overlap, the
    // later one owns the texel.
    for (const LevelChart* c : byPage[pg])
      for (int y = c->rec.v; y < c->rec.v + c->rec.h && y < dim; ++y)
        for (int x = c->rec.u; x < c->rec.u + c->rec.w && x < dim; ++x) owner[std::size_t(y) * dim + x] = c;
    Page& page = pages[pg];
    page.index.assign(owner.size(), -1);
    for (int y = 0; y < dim; ++y)
      for (int x = 0; x < dim; ++x) {
        const LevelChart* c = owner[std::size_t(y) * dim + x];
        if (!c) continue;
        Texel t;
        t.x = std::int16_t(x), t.y = std::int16_t(y);
        t.n = c->normal;
        // The half takes the texel's centre rather than its corner.
        t.p = ChartPoint(*c, float(x) + 0.5f, float(y) + 0.5f);
        // Taken from the block and not from the mesh: a building's wall and roof meshes are listed
        // with building 0, yet light from an opening must still find their texels inside its
        // building.
        t.building = std::int16_t(desc.blocks[std::size_t(ChartMesh(*c, meshes).block)].building);
        page.index[std::size_t(y) * dim + x] = int(page.texels.size());
        page.texels.push_back(t);
      }
  }
  return pages;
}

// ---- rays ----

struct DoorBox {
  Vec3 min, max;
};

// One lock shared by all tracers, made on first use.
std::mutex& PoolLock() {
  static std::mutex m;
  return m;
}

// One thread's copy of the level: its own query stamps and door states.
class Tracer {
 public:
  // `top`: the highest point of any triangle; above it nothing stops light.
  bool Load(const LevelMembers& members, float top) {
    if (!world_.Load(members)) return false;
    // State 0 is the one the world loads with. The array must follow the real doors, since
    // SwitchDoor is told only which door to turn over, not which way.
    states_.assign(world_.m_Doors.size(), 0);
    top_ = top;
    return true;
  }
  // True when nothing stops the light between the two points.
  bool Clear(const Vec3& from0, const Vec3& to0) {
    ++rays;
    // Only the part of the segment below the highest triangle can be stopped:
    // a sun ray 160 units long is a few units long there.
    Vec3 a = from0, b = to0;
    // Exactly one end can be above the limit below this line, so the divisions that follow cannot
    // be by zero. With the top at 10, a ray from height 2 to 162 is cut to 8 / 160, a twentieth of
    // its length.
    if (a.y > top_ && b.y > top_) return true;
    if (a.y > top_) a = a + (b - a) * ((a.y - top_) / (a.y - b.y));
    if (b.y > top_) b = a + (b - a) * ((top_ - a.y) / (b.y - a.y));
    Vec3 from = a;
    // Panes stand in list 9 to break; the light goes on through them.
    for (int glass = 0; glass < kMaxPanesCrossed; ++glass) {
      // The query gets copies, as `from` and `b` are needed again to go on behind a pane.
      Vec3 f = from, t = b;
      SegmentHit hit;
      if (!world_.TestSegment(f, t, kRayFlags, 0, hit)) return true;
      if (!hit.m_Tri || !LetsLightThrough(*hit.m_Tri)) return false;
      const Vec3 d = b - from;
      const float len = std::sqrt(LengthSq(d));
      // Less than one step is left, so the light has arrived. The negated test also ends the walk
      // when the length is not a number.
      if (!(len > kPastPane)) return true;
      // Going on from the hit point itself could meet the same pane again.
      from = hit.m_Point + d * (kPastPane / len);
    }
    return false;
  }
  void SetDoor(int index, int state) {
    // Nothing is switched, and no lock taken, when the door already stands as asked.
    if (states_[std::size_t(index)] != state) {
      // Switching takes grid links from the program's small-block pool, which belongs to one thread at a time.
      const std::lock_guard<std::mutex> lock(PoolLock());
      world_.SwitchDoor(index);
      states_[std::size_t(index)] = state;
    }
  }
  int Doors() const { return int(states_.size()); }
  HeadlessWorld& World() { return world_; }
  long long rays = 0;

 private:
  HeadlessWorld world_;
  std::vector<int> states_;
  float top_ = 1e30f;
};

// The doors whose either state lies across a ray.
void DoorsOnRay(const std::vector<DoorBox>& doors, const Vec3& a, const Vec3& b, std::vector<int>& out) {
  // `d` keeps its full length, so t counts in parts of the segment and t up to 1 means the box is
  // met before the target. `out` gathers over several calls: a door is added once, and the lowest
  // indices win when more than three are met.
  const Vec3 d = b - a;
  for (std::size_t i = 0; i < doors.size() && out.size() < std::size_t(kMaxDoorsPerTexel); ++i) {
    float t = 0;
    if (RayIntersectsBox(doors[i].min, doors[i].max, a, d, &t) && t <= 1.0f &&
        std::find(out.begin(), out.end(), int(i)) == out.end())
      out.push_back(int(i));
  }
}

// One intensity and the door states under which it holds; no conditions means it holds whatever
// the doors do.
struct Entry {
  int intensity = 0;
  std::vector<std::int16_t> conds;
};

// The light a texel takes from a set of ray targets, as entries: one when no
// door matters, else one per combination of the doors across its rays.
// `weight` turns the lit share of the rays into an intensity 0..255.
void LightEntries(Tracer& tr, const std::vector<DoorBox>& doors, const Vec3& from, const std::vector<Vec3>& targets,
                  float weight, std::vector<Entry>& out) {
  // Emptied first because callers reuse one vector from texel to texel.
  out.clear();
  if (weight <= 0 || targets.empty()) return;
  std::vector<int> involved;
  // The doors of all targets are pooled, so every ray of the set is tested under the same
  // combinations.
  for (const Vec3& t : targets) DoorsOnRay(doors, from, t, involved);
  // The lit share scales the weight: with weight 200 and 3 of 5 rays clear the result is 120.
  auto share = [&] {
    int lit = 0;
    for (const Vec3& t : targets) lit += tr.Clear(from, t);
    return int(std::lround(weight * float(lit) / float(targets.size())));
  };
  if (involved.empty()) {
    const int i = std::min(share(), 255);
    if (i > 0) out.push_back({i, {}});
    return;
  }
  // Bit k of the combination is the state of the k-th door found. Three doors at most give 8
  // combinations, each casting the full set of rays again.
  const int combos = 1 << involved.size();
  std::vector<int> values(static_cast<std::size_t>(combos), 0);
  for (int c = 0; c < combos; ++c) {
    for (std::size_t k = 0; k < involved.size(); ++k) tr.SetDoor(involved[k], (c >> k) & 1);
    values[std::size_t(c)] = std::min(share(), 255);
  }
  // The doors must go back to state 0: the next texel on this tracer sets only its own doors and
  // relies on the others being as loaded.
  for (int d : involved) tr.SetDoor(d, 0);
  // The doors lie near the rays but change nothing, so one entry without conditions replaces up to
  // eight equal ones.
  if (std::all_of(values.begin(), values.end(), [&](int v) { return v == values[0]; })) {
    if (values[0] > 0) out.push_back({values[0], {}});
    return;
  }
  for (int c = 0; c < combos; ++c) {
    // Dark combinations are not written; a state without an entry means no light.
    if (values[std::size_t(c)] <= 0) continue;
    Entry e{values[std::size_t(c)], {}};
    for (std::size_t k = 0; k < involved.size(); ++k) {
      // Door numbers start at 1 so that the sign can carry the state, which 0 could not. For doors
      // 0 and 4, combination 2 has the first in state 0 and the second in state 1, giving -1 and
      // 5.
      const int ref = involved[k] + 1;
      e.conds.push_back(std::int16_t((c >> k) & 1 ? ref : -ref));
    }
    out.push_back(std::move(e));
  }
}

// Work split over rows of a page; every chunk writes its own bytes, joined in order.
template <class F>
bool RunChunks(std::vector<std::unique_ptr<Tracer>>& tracers, int chunks, std::vector<std::vector<std::uint8_t>>& outs,
               F&& work) {
  // Each chunk gets a buffer of its own, sized before any thread starts, so threads never write to
  // the same one or make the outer vector grow.
  outs.assign(std::size_t(chunks), {});
  std::atomic<int> next{0};
  auto run = [&](Tracer* tr) {
    // The shared counter hands out each chunk once, and a thread that finishes early simply takes
    // the next.
    for (int c; (c = next.fetch_add(1)) < chunks;) work(*tr, c, outs[std::size_t(c)]);
  };
  if (tracers.size() == 1) {
    run(tracers[0].get());
    return true;
  }
  std::vector<std::thread> threads;
  for (auto& t : tracers) threads.emplace_back(run, t.get());
  // `work`, the counter and the buffers are captured by reference, so the threads must all have
  // ended before the function returns.
  for (auto& t : threads) t.join();
  return true;
}

std::vector<std::uint8_t> Join(const std::vector<std::vector<std::uint8_t>>& parts, std::size_t reserveExtra = 0) {
  std::size_t n = reserveExtra;
  for (const auto& p : parts) n += p.size();
  std::vector<std::uint8_t> out;
  out.reserve(n);
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A count byte and then one signed 16-bit reference for each door; LightEntries keeps the count to
// three or fewer.
void WriteConds(ByteSink& s, const std::vector<std::int16_t>& conds) {
  s.U8(std::uint8_t(conds.size()));
  for (std::int16_t c : conds) s.I16(c);
}

// Directions spread around a centre direction (soft shadow edges).
std::vector<Vec3> Spread(const Vec3& dir, int rays, float softness) {
  // The first ray is the centre itself and the others form a ring around it: 5 rays give the
  // centre and four at quarter turns. With 1 ray the loop is skipped, and so is its division by
  // zero.
  std::vector<Vec3> out{dir};
  // The helper axis must not run along the direction, or the cross product would vanish; a steep
  // direction therefore uses x instead of y.
  const Vec3 h = std::fabs(dir.y) > 0.9f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
  const Vec3 a1 = Vec3Normalize(Cross(dir, h)), a2 = Cross(dir, a1);
  for (int i = 1; i < rays; ++i) {
    const float ang = kTwoPi * float(i - 1) / float(rays - 1);
    out.push_back(Vec3Normalize(dir + (a1 * std::cos(ang) + a2 * std::sin(ang)) * softness));
  }
  return out;
}

}  // namespace

// Gives a wall's start, its unit direction and a normal turned towards the inside of its building.
// Walls outside a building, without openings, without length, or in a building that has no floor
// are refused; the outputs mean something only when it returns true.
bool OpeningWallFrame(const LevelDesc& desc, const Block& wall, Vec3& a, Vec3& d, Vec3& normal) {
  if (wall.kind != Kind::Wall || wall.building < 1 || wall.openings.empty()) return false;
  Vec3 inside;
  int n = 0;
  for (const Block& b : desc.blocks)
    if (b.building == wall.building && b.kind == Kind::Floor) {
      // Inside is judged by the plain mean of the floors' centres, in which a small floor weighs
      // as much as a large one.
      inside += Vec3((b.min.x + b.max.x) / 2, 0, (b.min.z + b.max.z) / 2);
      ++n;
    }
  if (n == 0) return false;
  inside = inside / float(n);
  a = Vec3(wall.from.x, 0, wall.from.z);
  const Vec3 e(wall.to.x, 0, wall.to.z);
  const float len = Vec3Distance(a, e);
  if (len <= 0) return false;
  d = (e - a) / len;
  normal = Vec3(-d.z, 0, d.x);
  // Which way a wall was drawn decides the first normal; it is flipped when the building's middle
  // lies on the other side.
  if (Dot(inside - (a + e) * 0.5f, normal) < 0) normal = -normal;
  return true;
}

int SlotMinute(int slot) { return kTimeSlotMinutes[std::clamp(slot, 0, 15)]; }

// Numbers the lamps first, in description order, then the openings. The group number names a
// light's layers and appears beside it in the text, so the order here fixes both.
std::vector<BakedLight> CollectLights(const LevelDesc& desc) {
  std::vector<BakedLight> out;
  int group = 2;
  for (const LampSpec& l : desc.lamps) {
    BakedLight b;
    b.group = group++;
    b.kind = l.kind;
    b.building = l.building;
    b.position = l.position;
    b.direction = l.direction;
    b.phi = l.phi, b.theta = l.theta, b.range = l.range, b.intensity = l.intensity;
    for (int c = 0; c < 3; ++c) b.colour[c] = l.colour[c];
    b.beam = l.beam;
    b.alwaysOn = l.alwaysOn;
    b.name = l.name;
    out.push_back(b);
  }
  // Openings of the buildings let the sky's light in.
  for (const Block& wall : desc.blocks) {
    Vec3 a, d, normal;
    if (!OpeningWallFrame(desc, wall, a, d, normal)) continue;
    for (const Opening& o : wall.openings) {
      // No opening gets a number above 511. The break leaves only this wall's loop, but later
      // walls then stop at their first opening as well.
      if (group > 511) break;
      const float y0 = wall.storey + wall.base + (o.type == Opening::kWindow ? o.sill : 0);
      BakedLight b;
      b.group = group++;
      b.portal = true;
      b.kind = 2;
      b.building = wall.building;
      // The light sits in the middle of the opening. A window at 2, 1 wide, sill 0.9 and top 2.1
      // on a storey at 3 gives a point 2.5 along the wall and 4.5 high.
      b.position = a + d * (o.at + o.width / 2) + Vec3(0, (y0 + wall.storey + wall.base + o.top) / 2, 0);
      b.direction = normal;
      b.range = kOpeningRange;
      b.intensity = 1;
      b.name = wall.name;
      out.push_back(b);
    }
  }
  return out;
}

std::vector<std::uint8_t> WriteTorchIni(const std::vector<BakedLight>& lights) {
  std::string t =
      "// The level's light groups, the last group first.\r\nCount " + std::to_string(lights.size()) + "\r\n";
  for (auto it = lights.rbegin(); it != lights.rend(); ++it) {
    const BakedLight& l = *it;
    auto v = [](const Vec3& p) { return FloatText(p.x) + " " + FloatText(p.y) + " " + FloatText(p.z); };
    // The portal test must come first, since openings also carry kind 2 and would otherwise be
    // written as torches.
    t += l.portal ? "Portal" : l.kind == 2 ? "Torch" : "Omni";
    t += " " + v(l.position) + " Direction " + v(l.direction);
    if (!l.portal) t += " Phi " + FloatText(l.phi) + " Theta " + FloatText(l.theta);
    t += " Range " + FloatText(l.range);
    if (!l.portal)
      t += " Color " + FloatText(l.colour[0]) + " " + FloatText(l.colour[1]) + " " + FloatText(l.colour[2]);
    t += " Intensity " + FloatText(l.intensity);
    if (l.beam >= 0) t += " Group " + std::to_string(l.beam);
    if (l.alwaysOn) t += " AlwaysOn";
    t += "  // group " + std::to_string(l.group) + (l.name.empty() ? "" : ", " + l.name) + "\r\n";
  }
  return {t.begin(), t.end()};
}

// Adds Torch.ini and the layers to `out`. It fails only when a tracer cannot load the collision,
// and Torch.ini has been written by then. The report is optional.
bool BakeLighting(const LevelDesc& desc, const std::vector<LevelMesh>& meshes, const ChartLayout& layout,
                  const LevelMembers& collision, const LightingOptions& options, LevelMembers& out,
                  LightingReport* reportOut, std::string& error) {
  LightingReport report;
  double t0 = Now();
  const std::vector<BakedLight> lights = CollectLights(desc);
  out["Torch.ini"] = WriteTorchIni(lights);
  report.groups = int(lights.size());
  for (const BakedLight& l : lights) report.portals += l.portal;

  const int dim = desc.dim;
  // Positions on a page of 256 end at 255 and fit a byte; larger pages need two.
  const bool wide = dim > 256;
  std::vector<Page> pages = CollectTexels(desc, meshes, layout);
  for (const Page& p : pages) report.texels += int(p.texels.size());

  // Every core: the rays of a chunk of rows are independent of the others'.
  int threads = options.threads > 0 ? options.threads : int(std::max(1u, std::thread::hardware_concurrency()));
  // The highest corner of any mesh, with the open state of doors included, because a tracer may
  // cast rays with the door open.
  float top = -1e30f;
  for (const LevelMesh& m : meshes)
    for (const LevelMesh* s : {&m, m.second.empty() ? nullptr : &m.second[0]})
      for (std::size_t i = 0; s && i < s->tris.size(); ++i)
        for (const Vec3& c : s->tris[i].c) top = std::fmax(top, c.y);
  // A small margin keeps a ray from being cut exactly in the plane of the topmost faces.
  top += 0.01f;
  std::vector<std::unique_ptr<Tracer>> tracers;
  for (int i = 0; i < threads; ++i) {
    auto t = std::make_unique<Tracer>();
    if (!t->Load(collision, top)) {
      error = "the baked collision does not read back for the lighting";
      return false;
    }
    tracers.push_back(std::move(t));
  }
  std::vector<DoorBox> doors;
  for (StandInObject* d : tracers[0]->World().m_Doors) {
    // The box covers both states of the door and a little more, so a door is found whichever state
    // would stop the ray. The order follows m_Doors, so the index serves SetDoor and the written
    // conditions alike.
    DoorBox b{d->m_BoxMin, d->m_BoxMax};
    if (d->m_Twin) b.min = Vec3Minimize(b.min, d->m_Twin->m_BoxMin), b.max = Vec3Maximize(b.max, d->m_Twin->m_BoxMax);
    b.min -= Vec3(0.05f, 0.05f, 0.05f), b.max += Vec3(0.05f, 0.05f, 0.05f);
    doors.push_back(b);
  }

  const int rowsPerChunk = 4;
  // Rounded up, so a last chunk with fewer than four rows is still taken; 256 rows make 64 chunks.
  const int chunks = (dim + rowsPerChunk - 1) / rowsPerChunk;
  std::vector<std::vector<std::uint8_t>> parts;

  // Under a roof: the texel's sun entries carry the dim byte.
  std::vector<std::vector<std::uint8_t>> roofed(pages.size());
  for (std::size_t pg = 0; pg < pages.size(); ++pg) {
    const Page& page = pages[pg];
    roofed[pg].assign(page.texels.size(), 0);
    // The chunk's byte buffer stays unused here. Results go straight to the texel's own place,
    // without a lock because no two threads write the same byte; packed bits as in vector<bool>
    // would not allow that.
    RunChunks(tracers, chunks, parts, [&](Tracer& tr, int c, std::vector<std::uint8_t>&) {
      for (int y = c * rowsPerChunk; y < std::min(dim, (c + 1) * rowsPerChunk); ++y)
        for (int x = 0; x < dim; ++x) {
          const int i = page.index[std::size_t(y) * dim + x];
          if (i < 0) continue;
          const Texel& t = page.texels[std::size_t(i)];
          const Vec3 a = t.p + t.n * kLift;
          // One ray straight up, with all doors as loaded, since LightEntries puts back the ones
          // it turns.
          roofed[pg][std::size_t(i)] = tr.Clear(a, a + Vec3(0, kRoofReach, 0)) ? 0 : 1;
        }
    });
  }
  report.seconds[0] = Now() - t0;
  t0 = Now();

  // Sun and moon layers of every slot.
  for (int slot = 0; slot < 16; ++slot) {
    Vec3 sunDir, moonDir;
    float sunColour[3], moonColour[4], ambient;
    bool sunOn = false, moonOn = false;
    // The slot's minute is passed on in seconds.
    ComputeSunState(float(SlotMinute(slot) * 60), &sunDir, &moonDir, sunColour, moonColour, &ambient, &sunOn, &moonOn);
    const std::vector<Vec3> sunRays = Spread(sunDir, std::max(1, options.sunRays), options.softness);
    for (std::size_t pg = 0; pg < pages.size(); ++pg) {
      const Page& page = pages[pg];
      RunChunks(tracers, chunks, parts, [&](Tracer& tr, int c, std::vector<std::uint8_t>& bytes) {
        ByteSink s(bytes);
        std::vector<Entry> entries;
        std::vector<Vec3> targets;
        for (int y = c * rowsPerChunk; y < std::min(dim, (c + 1) * rowsPerChunk); ++y)
          for (int x = 0; x < dim; ++x) {
            const int i = page.index[std::size_t(y) * dim + x];
            if (i < 0) {
              // A sun layer holds no positions: the reader counts records, so a place without a
              // texel still has to write its zero.
              s.U8(0);
              continue;
            }
            const Texel& t = page.texels[std::size_t(i)];
            const int dimByte = roofed[pg][std::size_t(i)];
            entries.clear();
            const float facing = Dot(t.n, sunDir);
            // Faces turned away from the sun, or nearly edge-on to it, are skipped without casting
            // rays.
            if (sunOn && facing > 0.01f) {
              const Vec3 a = t.p + t.n * kLift;
              targets.clear();
              for (const Vec3& d : sunRays) targets.push_back(a + d * kSkyReach);
              // The weight falls with the angle: at facing 0.8 it is 204, and with 3 of 5 rays
              // clear the entry is 122.
              LightEntries(tr, doors, a, targets, 255.0f * facing, entries);
            }
            if (entries.empty()) {
              // The dim byte still tells that the texel lies under a roof.
              if (dimByte) {
                s.U8(1), s.U8(0), s.U8(1);
              } else {
                s.U8(0);
              }
              continue;
            }
            s.U8(std::uint8_t(entries.size()));
            for (const Entry& e : entries) {
              s.U8(std::uint8_t(e.intensity)), s.U8(std::uint8_t(dimByte));
              WriteConds(s, e.conds);
            }
          }
      });
      // Four fixed bytes stand before the sun's records; the moon layer has none.
      std::vector<std::uint8_t> sun{0xFF, 0x7C, 0xFF, 0x7C};
      const std::vector<std::uint8_t> body = Join(parts);
      sun.insert(sun.end(), body.begin(), body.end());
      // Written for every slot and page, even with the sun down, whereas a moon layer is left out
      // when there is no moon.
      out[SunLayerName(slot, int(pg))] = std::move(sun);
      ++report.layers;
      if (!moonOn) continue;
      RunChunks(tracers, chunks, parts, [&](Tracer& tr, int c, std::vector<std::uint8_t>& bytes) {
        ByteSink s(bytes);
        std::vector<Entry> entries;
        for (int y = c * rowsPerChunk; y < std::min(dim, (c + 1) * rowsPerChunk); ++y)
          for (int x = 0; x < dim; ++x) {
            const int i = page.index[std::size_t(y) * dim + x];
            entries.clear();
            if (i >= 0) {
              const Texel& t = page.texels[std::size_t(i)];
              const float facing = Dot(t.n, moonDir);
              if (facing > 0.01f) {
                const Vec3 a = t.p + t.n * kLift;
                // The moon casts a single ray, so its shadows have hard edges and a texel gets all
                // of its weight or none for a given state of the doors.
                LightEntries(tr, doors, a, {a + moonDir * kSkyReach}, 255.0f * facing, entries);
              }
            }
            // Places without a texel come here with no entries and write the zero that keeps the
            // count in step.
            s.U8(std::uint8_t(entries.size()));
            for (const Entry& e : entries) {
              s.U8(std::uint8_t(e.intensity));
              WriteConds(s, e.conds);
            }
          }
      });
      out[MoonLayerName(slot, int(pg))] = Join(parts);
      ++report.layers;
    }
  }
  report.seconds[1] = Now() - t0;
  t0 = Now();

  // A layer for every lamp and opening, on the pages it reaches.
  for (const BakedLight& l : lights) {
    const Vec3 dir = Vec3Normalize(l.direction);
    const float cosPhi = std::cos(l.phi), cosTheta = std::cos(l.theta);
    for (std::size_t pg = 0; pg < pages.size(); ++pg) {
      const Page& page = pages[pg];
      // Lamp records carry their position, so a texel the light misses writes nothing, unlike in
      // the sun and moon layers.
      RunChunks(tracers, chunks, parts, [&](Tracer& tr, int c, std::vector<std::uint8_t>& bytes) {
        ByteSink s(bytes);
        std::vector<Entry> entries;
        for (int y = c * rowsPerChunk; y < std::min(dim, (c + 1) * rowsPerChunk); ++y)
          for (int x = 0; x < dim; ++x) {
            const int i = page.index[std::size_t(y) * dim + x];
            if (i < 0) continue;
            const Texel& t = page.texels[std::size_t(i)];
            // Light from an opening stays within its own building; lamps may reach any texel in
            // range.
            if (l.portal && t.building != l.building) continue;
            const Vec3 toLight = l.position - t.p;
            const float d = Vec3Length(toLight);
            // A texel exactly at the light has no direction to it and would divide by zero.
            if (!(d < l.range) || d <= 0) continue;
            const Vec3 v = toLight / d;
            const float facing = Dot(t.n, v);
            if (facing <= 0.01f) continue;
            float f = 1.0f;
            if (l.portal) {
              // Light comes in through the opening: in front of it, inside.
              f = -Dot(dir, v);
              if (f <= 0.05f) continue;
            } else if (l.kind == 2) {
              const float ca = -Dot(dir, v);
              // Beyond the outer angle phi there is no light, and within theta it is full. Between
              // them it rises evenly with the cosine: for the default angles, 0.142 and 0.707, a
              // cosine of 0.5 gives about 0.63. Equal or swapped angles give a hard edge and avoid
              // the division.
              if (ca < cosPhi) continue;
              f = ca >= cosTheta || cosTheta <= cosPhi ? 1.0f : (ca - cosPhi) / (cosTheta - cosPhi);
            }
            const float fall = 1 - d / l.range;
            // The root brightens slanted faces. A quarter facing, at distance 5 of a range of 25
            // and intensity 1, gives 0.5 * 0.8 * 255 = 102. A strong lamp is held at 255.
            const float weight = 255.0f * std::min(1.0f, std::sqrt(facing) * f * fall * l.intensity);
            // Too faint to matter, so the ray is saved.
            if (weight < 1) continue;
            const Vec3 a = t.p + t.n * kLift;
            // Sky light comes from just outside the opening, through whatever fills it.
            const Vec3 target = l.portal ? l.position - dir * 0.3f : l.position;
            // An opening's target lies beyond the wall's centre line, where the leaf of a shut
            // door stands. The ray has to cross that leaf, so light through a doorway gets entries
            // that depend on the door.
            LightEntries(tr, doors, a, {target}, weight, entries);
            // The position is repeated for every entry, so a texel behind a door may have several
            // records in a row.
            for (const Entry& e : entries) {
              wide ? s.U16(std::uint16_t(x)) : s.U8(std::uint8_t(x));
              wide ? s.U16(std::uint16_t(y)) : s.U8(std::uint8_t(y));
              s.U8(std::uint8_t(e.intensity));
              WriteConds(s, e.conds);
            }
          }
      });
      std::vector<std::uint8_t> layer = Join(parts);
      // A page the light does not reach gets no member at all.
      if (layer.empty()) continue;
      out[LampLayerName(l.group, int(pg))] = std::move(layer);
      ++report.layers;
    }
  }
  report.seconds[2] = Now() - t0;
  // Each tracer counted its own rays, so the sum needs no lock once the threads have ended.
  for (const auto& t : tracers) report.rays += t->rays;
  if (reportOut) *reportOut = report;
  return true;
}

}  // namespace level
