// sqtool levelcheck GAMEDIR PACK OUTDIR: a level package unpacked into a new
// folder and its collision, marks and lightmap planes held against the limits
// of their stored fields, one line per failure.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "collision/CollideTri.h"
#include "collision/CollisionWriter.h"
#include "collision/HeadlessWorld.h"
#include "collision/LMPlane.h"
#include "collision/NavGraph.h"
#include "collision/NavMark.h"
#include "core/ByteCursor.h"
#include "level/LevelBaker.h"
#include "packages/PackArchive.h"
#include "platform/text/Encoding.h"
#include "sqtool/Commands.h"
#include "sqtool/LevelLoad.h"

namespace sqtool {
namespace {

namespace fs = std::filesystem;

void LevelCheckUsage(std::ostream& err) {
  err << "usage: sqtool levelcheck GAMEDIR PACK OUTDIR\n"
         "  unpacks the level package PACK of GAMEDIR into the new folder OUTDIR (an existing\n"
         "  non-empty folder is refused), checks vertex positions, mark places and links, and\n"
         "  lightmap plane rectangles, centres, half sizes, pages and ids against their limits,\n"
         "  writes LMPInfo, CollideTri, VertexPool and marks.CP again with the baker's writers\n"
         "  (what they cannot keep is a failure), and writes a line \"CONDITION -- VALUE\" per\n"
         "  failure to OUTDIR/check.txt and here; then\n"
         "  \"Min: .. Max: ..\" (vertex heights) and \"Count: .. W1: .. W2: .. WN: ..\" (marks,\n"
         "  and of them those with one, two and more links); deletes the daylight blend\n"
         "  files the level does not need from OUTDIR. Exit 1 on a failure line.\n";
}

struct Report {
  std::ofstream file;
  std::ostream& out;
  int failures = 0;
  void Line(const std::string& text) {
    file << text << "\n";
    out << text << "\n";
  }
  void Fail(const char* condition, double value) {
    char b[256];
    std::snprintf(b, sizeof b, "%s -- %5.1f", condition, value);
    Line(b);
    ++failures;
  }
};

// The numbered blend files of the hours the level never shows. Pack names
// are matched without regard to case, as the game finds them.
int DeleteUnneededBlends(const fs::path& dir) {
  std::set<std::string> unneeded;
  for (int i = 0; i < 100; ++i) {
    char b[64];
    for (const char* form : {"SUN 0-%2i.BLEND", "SUN 1-%2i.BLEND", "SUN15-%2i.BLEND"}) {
      std::snprintf(b, sizeof b, form, i);
      unneeded.insert(b);
    }
    for (int h = 2; h <= 13; ++h) {
      std::snprintf(b, sizeof b, "MOON%2i-%2i.BLEND", h, i);
      unneeded.insert(b);
    }
  }
  std::vector<fs::path> doomed;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = plat::text::AsciiUpper(it->path().filename().string());
    if (it->is_regular_file(ec) && unneeded.count(name)) doomed.push_back(it->path());
  }
  int removed = 0;
  for (const fs::path& p : doomed)
    if (fs::remove(p, ec)) ++removed;
  return removed;
}

// The triangle member's version from its first word (0 has no marker).
int TriangleVersion(const std::vector<std::uint8_t>& member) {
  if (member.size() < 4) return 0;
  const std::uint32_t w = std::uint32_t(member[0] | member[1] << 8 | member[2] << 16 | std::uint32_t(member[3]) << 24);
  return w == 0xFF7CFF7Du ? 1 : w == 0xFF7CFF7Eu ? 2 : 0;
}

// The loaded grid's triangles given again to the collision writer, list by
// list in file order, each triangle once however many cells hold it.
CollisionMemberWriter TrianglesOf(const HeadlessWorld& world) {
  CollisionMemberWriter writer;
  std::unordered_map<const CollideTri*, int> ids;
  for (int x = 0; x < CollisionWorld::kGrid; ++x)
    for (int z = 0; z < CollisionWorld::kGrid; ++z)
      for (int t = 0; t < CollisionWorld::kListTypes; ++t) {
        const CollisionWorld::TriList& list = world.m_Grid[x][z].lists[t];
        for (int i = 0; i < list.count; ++i) {
          const CollideTri* tri = list.slots[i];
          if (!tri || !tri->c0 || !tri->c1 || !tri->c2) continue;
          auto it = ids.find(tri);
          if (it == ids.end()) {
            CollisionTriangleSource src;
            src.corners[0] = *tri->c0, src.corners[1] = *tri->c1, src.corners[2] = *tri->c2;
            src.material = tri->material;
            src.ownerKey = world.ObjectKeyFor(tri->owner);
            src.uid = tri->uid;
            src.face = tri->face;
            it = ids.emplace(tri, writer.AddTriangle(src)).first;
          }
          writer.AddToList(x, z, t, it->second);
        }
      }
  return writer;
}

// First byte where two members differ (their shorter length when one is a
// start of the other); -1 when they are the same.
long FirstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return long(i);
  return a.size() == b.size() ? -1 : long(n);
}

// The "marks.CP" member read as stored, for the baker's writer: false when it
// is cut or a count runs past it. The ids and counts the 16-bit form cannot
// hold are failures of their own.
bool ReadMarksMember(const std::vector<std::uint8_t>& bytes, bool withPoints, std::vector<level::BakedMark>& marks,
                     std::vector<std::vector<level::BakedLink>>& links, Report& report) {
  ByteCursor c(bytes);
  const bool compact = c.F32() < 0;
  const std::int32_t count = c.I32();
  if (c.Failed() || count < 0 || std::size_t(count) > c.Left() / 40) return false;
  marks.resize(std::size_t(count));
  for (level::BakedMark& m : marks) {
    const Vec3 corner = c.V3();
    // The sides as stored: a mark with child marks has them turned.
    m.side1 = c.V3();
    m.side2 = c.V3();
    const Vec3 centre = corner + (m.side1 + m.side2) * 0.5f;
    m.centre = {centre.x, corner.y, centre.z};
    m.building = c.I32();
    m.childA = c.U8() != 0, m.valueA = c.U8(), m.childB = c.U8() != 0, m.valueB = c.U8();
  }
  links.assign(marks.size(), {});
  const std::int32_t groups = c.I32();
  if (c.Failed() || groups < 0 || std::size_t(groups) > marks.size()) return false;
  for (std::int32_t g = 0; g < groups; ++g) {
    const std::int64_t mark = compact ? c.U16() : c.I32();
    const std::int64_t n = compact ? c.U16() : c.I32();
    if (c.Failed() || mark < 0 || mark >= count || n < 0 || std::size_t(n) > c.Left()) return false;
    if (n > 65535) report.Fail("ThisLinkCount>65535", double(n));
    for (std::int64_t k = 0; k < n; ++k) {
      level::BakedLink l;
      const std::int64_t target = compact ? c.U16() : c.I32();
      if (target > 65535) report.Fail("LinkVert>65535", double(target));
      l.target = int(target);
      const std::int64_t doors = compact ? c.U8() : c.I32();
      if (c.Failed() || doors < 0 || std::size_t(doors) > c.Left()) return false;
      if (doors > 255) report.Fail("BlockCount>255", double(doors));
      for (std::int64_t d = 0; d < doors; ++d) {
        const std::int64_t id = compact ? c.I16() : c.I32();
        if (id > 65535) report.Fail("BlockID>65535", double(id));
        l.doors.push_back(std::int16_t(id));
      }
      if (withPoints) {
        const std::int64_t points = compact ? c.U16() : c.I32();
        if (c.Failed() || points < 0 || std::size_t(points) > c.Left()) return false;
        if (points > 65535) report.Fail("NumOfMiddlePoints<0 || NumOfMiddlePoints>65535", double(points));
        for (std::int64_t q = 0; q < points; ++q) {
          if (compact) {
            const std::uint32_t w = c.U32();
            const std::uint8_t b = c.U8();
            l.points.push_back(UnpackMarkPoint(w, b));
          } else {
            l.points.push_back(c.V3());
          }
        }
      }
      l.flag = c.U8() != 0;
      links[std::size_t(mark)].push_back(std::move(l));
    }
  }
  return !c.Failed() && c.AtEnd();
}

// The page a lightmap plane record names, read from its bytes at `at` (the
// reader skips a record whose page it cannot keep, and keeps no page then).
int StoredPlanePage(const std::vector<std::uint8_t>& member, std::size_t at) {
  ByteCursor c(member.data(), member.size());
  c.Seek(at);
  const std::uint32_t word = c.U32();
  const int page = (word & 0x80000000u) ? int((word >> 21) & 63) : c.U8();
  return c.Failed() ? 0 : page;
}

// A plane's frame as the compact form keeps it: the centre on the plane and
// the half sizes.
void CheckPlaneFrame(const LMPlaneFrame& f, Report& report) {
  if (f.m[0] > 125.0f) report.Fail("Center.x>125.0f", f.m[0]);
  if (f.m[1] > 125.0f) report.Fail("Center.y>125.0f", f.m[1]);
  if (f.m[0] < -125.0f) report.Fail("Center.x<-125.0f", f.m[0]);
  if (f.m[1] < -125.0f) report.Fail("Center.y<-125.0f", f.m[1]);
  if (f.m[6] > 135.0f) report.Fail("Size[0]>135.0f", f.m[6]);
  if (f.m[7] > 135.0f) report.Fail("Size[1]>135.0f", f.m[7]);
}

bool WriteMember(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(f);
}

}  // namespace

int CmdLevelCheck(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 4) {
    LevelCheckUsage(err);
    return 2;
  }
  const std::string gameDir = args[1], packArg = args[2];
  const fs::path outDir = fs::absolute(args[3]);
  std::error_code ec;
  // Files are only ever deleted inside a folder this command made.
  if (fs::exists(outDir, ec) && !(fs::is_directory(outDir, ec) && fs::is_empty(outDir, ec))) {
    err << "sqtool levelcheck: " << outDir.string() << " exists and is not an empty folder\n";
    return 2;
  }
  LevelArg level;
  if (!ResolveLevelArg(packArg, fs::absolute(gameDir).string(), false, level, err, "sqtool levelcheck")) return 1;
  if (!fs::create_directories(outDir, ec) && ec) {
    err << "sqtool levelcheck: cannot make " << outDir.string() << ": " << ec.message() << "\n";
    return 1;
  }
  PackArchive pack;
  if (!pack.Open(level.path)) {
    err << "sqtool levelcheck: the level package '" << packArg << "' cannot be opened\n";
    return 1;
  }
  if (!pack.ExtractAll(outDir.string() + "/")) err << "sqtool levelcheck: some members could not be extracted\n";
  HeadlessWorld world;
  if (!world.Load(pack)) {
    err << "sqtool levelcheck: the level package '" << packArg << "' has no usable collision\n";
    return 1;
  }
  LoggedReason();

  Report report{std::ofstream(outDir / "check.txt"), out};
  if (!report.file) {
    err << "sqtool levelcheck: cannot write " << (outDir / "check.txt").string() << "\n";
    return 1;
  }
  // Vertices: the level's box, and the height range.
  float lo = 0, hi = 0;
  for (int i = 0; i < world.m_VertexPool.count; ++i) {
    const Vec3& p = world.m_VertexPool.vectors[std::size_t(i)];
    if (!(p.x > -105.0f && p.x < 105.0f)) report.Fail("!(P.x>-105.0f && P.x<105.0f)", p.x);
    if (!(p.z > -105.0f && p.z < 105.0f)) report.Fail("!(P.z>-105.0f && P.z<105.0f)", p.z);
    if (!(p.y > -15.0f && p.y < 40.0f)) report.Fail("C!(P.y>-15.0f && P.y<40.0f)", p.y);
    if (i == 0 || p.y < lo) lo = p.y;
    if (i == 0 || p.y > hi) hi = p.y;
  }
  if (world.m_VertexPool.count > 65536) report.Fail("ThisVert>65535", world.m_VertexPool.count - 1);

  // Marks: their places and their links.
  int marks = 0, w1 = 0, w2 = 0, wn = 0;
  const NavGraph* graph = world.m_Graph.get();
  for (int n = 0; graph && n < graph->StartSlot(); ++n) {
    const NavNode* node = graph->Node(n);
    if (!node || !node->mark) continue;
    ++marks;
    const Vec3& p = node->mark->position;
    if (p.x > 120.0f) report.Fail("_Point0.x>120.0f", p.x);
    if (p.z > 120.0f) report.Fail("_Point0.z>120.0f", p.z);
    if (p.x < -120.0f) report.Fail("_Point0.x<-120.0f", p.x);
    if (p.z < -120.0f) report.Fail("_Point0.z<-120.0f", p.z);
    if (p.y > 65.0f) report.Fail("_Point0.y>65.0f", p.y);
    if (p.y < -60.0f) report.Fail("_Point0.y<-60.0f", p.y);
    int links = 0;
    for (const NavEdge* e = node->edges; e; e = e->next) {
      ++links;
      // A link's doors and the points it bends through are stored in a byte and 16 bits.
      if (e->doors && e->doors[0] > 255) report.Fail("BlockCount>255", e->doors[0]);
      if (e->pointCount < 0) report.Fail("NumOfMiddlePoints<0 || NumOfMiddlePoints>65535", e->pointCount);
    }
    if (links > 65535) report.Fail("ThisLinkCount>65535", links);
    if (links == 1) ++w1;
    if (links == 2) ++w2;
    if (links > 2) ++wn;
  }

  // Lightmap planes: the rectangle on its page and the id.
  for (const CollisionWorld::PlaneLink* l = world.m_LMPlanes; l; l = l->next) {
    const LMPlane* p = l->plane;
    if (!p) continue;
    if (p->id > (1u << 20)) report.Fail("ID>(1<<20)", double(p->id));
    if (p->x > 511) report.Fail("x>511", p->x);
    if (p->y > 511) report.Fail("y>511", p->y);
    if (p->width > 511) report.Fail("sx>511", p->width);
    if (p->height > 511) report.Fail("sy>511", p->height);
  }

  // Triangles and their vectors written again with the baker's writer, in
  // the member's own version: what the stored form cannot keep is a failure.
  std::vector<std::uint8_t> tris, pool;
  if (world.HasCollision() && pack.ReadEntry("CollideTri", tris)) {
    std::vector<std::uint8_t> triOut, poolOut, poolIn;
    std::string why;
    // The loader takes the triangles of each door's hidden state out of the
    // grid; the member holds them, so they go back first.
    for (StandInObject* o : world.Objects())
      if (o->m_Twin) world.PutBackTriangles(&o->m_Twin->m_HiddenTriangles);
    const CollisionMemberWriter writer = TrianglesOf(world);
    if (!writer.Write(TriangleVersion(tris), poolOut, triOut, why)) {
      report.Fail(("CollideTri: " + why).c_str(), writer.TriangleCount());
    } else {
      if (const long at = FirstDifference(tris, triOut); at >= 0) report.Fail("CollideTri!=CollideTri1", double(at));
      if (pack.ReadEntry("VertexPool", poolIn))
        if (const long at = FirstDifference(poolIn, poolOut); at >= 0)
          report.Fail("VertexPool!=VertexPool1", double(at));
      if (!WriteMember(outDir / "CollideTri", triOut) || !WriteMember(outDir / "VertexPool", poolOut))
        err << "sqtool levelcheck: cannot write the triangles to " << outDir.string() << "\n";
    }
  }

  // Marks written again with the baker's writer from the member as stored.
  std::vector<std::uint8_t> marksIn;
  if (pack.ReadEntry("marks.CP", marksIn)) {
    std::vector<level::BakedMark> baked;
    std::vector<std::vector<level::BakedLink>> bakedLinks;
    const bool withPoints = world.m_LightmapDim != 256;
    if (!ReadMarksMember(marksIn, withPoints, baked, bakedLinks, report)) {
      report.Fail("marks.CP cannot be read", double(marksIn.size()));
    } else {
      bool compact = false;
      const std::vector<std::uint8_t> marksOut = level::WriteMarks(baked, bakedLinks, withPoints, compact);
      if (const long at = FirstDifference(marksIn, marksOut); at >= 0) report.Fail("marks.CP!=marks.CP1", double(at));
      if (!WriteMember(outDir / "marks.CP", marksOut))
        err << "sqtool levelcheck: cannot write " << (outDir / "marks.CP").string() << "\n";
    }
  }

  // Lightmap planes written again as the baker writes them (compact where
  // the record fits, else full) and read back: what the form cannot keep.
  std::vector<std::uint8_t> lmp, rewritten;
  if (pack.ReadEntry("LMPInfo", lmp)) {
    const bool dbl = world.m_DoubleLightmaps;
    for (std::size_t pos = 0; pos < lmp.size();) {
      LMPlane a;
      LMPlaneFrame fa;
      const std::size_t at = pos;
      const LMPlane::ReadResult r = a.Read(lmp.data(), lmp.size(), pos, dbl, fa);
      if (r == LMPlane::ReadResult::kEnd) break;
      if (r == LMPlane::ReadResult::kSkipped) {
        // A page past the last is dropped from the planes written again.
        if (const int page = StoredPlanePage(lmp, at); page >= LMPlane::kMaxPages)
          report.Fail("_MapIndex!=MapIndex", page);
        continue;
      }
      CheckPlaneFrame(fa, report);
      LMPlaneRecord rec;
      rec.id = a.id;
      rec.page = a.page;
      rec.u = int(a.x), rec.v = int(a.y), rec.w = int(a.width), rec.h = int(a.height);
      rec.frame = fa;
      rec.normal = a.normal;
      std::size_t back = rewritten.size();
      if (!WriteLMPlaneCompact(rec, dbl, rewritten) && !WriteLMPlaneFull(rec, dbl, rewritten)) {
        report.Fail("__ID!=_ID", double(a.id));  // the record fits neither form
        continue;
      }
      LMPlane b;
      LMPlaneFrame fb;
      if (b.Read(rewritten.data(), rewritten.size(), back, dbl, fb) != LMPlane::ReadResult::kPlane) {
        report.Fail("__ID!=_ID", double(a.id));
        continue;
      }
      if (b.id != a.id) report.Fail("__ID!=_ID", double(b.id));
      if (b.page != a.page) report.Fail("_MapIndex!=MapIndex", b.page);
      if (b.x != a.x) report.Fail("x!=x1", b.x);
      if (b.y != a.y) report.Fail("y!=y1", b.y);
      if (b.width != a.width) report.Fail("sx!=sx1", b.width);
      if (b.height != a.height) report.Fail("sy!=sy1", b.height);
      if (std::fabs(fa.m[2] - fb.m[2]) > 0.001f) report.Fail("fabs(Axis[0].x-CAxis[0].x)>0.001f", fb.m[2]);
      if (std::fabs(fa.m[3] - fb.m[3]) > 0.001f) report.Fail("fabs(Axis[0].y-CAxis[0].y)>0.001f", fb.m[3]);
      if (std::fabs(fa.m[4] - fb.m[4]) > 0.001f) report.Fail("fabs(Axis[1].x-CAxis[1].x)>0.001f", fb.m[4]);
      if (std::fabs(fa.m[5] - fb.m[5]) > 0.001f) report.Fail("fabs(Axis[1].y-CAxis[1].y)>0.001f", fb.m[5]);
    }
    std::ofstream f(outDir / "LMPInfo", std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(rewritten.data()), std::streamsize(rewritten.size()));
    if (!f) err << "sqtool levelcheck: cannot write " << (outDir / "LMPInfo").string() << "\n";
  }
  LoggedReason();

  char stats[128];
  std::snprintf(stats, sizeof stats, "Min: %4.1f  Max: %4.1f", lo, hi);
  report.Line(stats);
  std::snprintf(stats, sizeof stats, "Count: %i  W1: %i  W2: %i  WN: %i", marks, w1, w2, wn);
  report.Line(stats);
  report.file.close();
  const int removed = DeleteUnneededBlends(outDir);
  out << removed << " blend files removed from " << outDir.string() << "\n";
  if (!report.file) {
    err << "sqtool levelcheck: could not finish " << (outDir / "check.txt").string() << "\n";
    return 1;
  }
  return report.failures ? 1 : 0;
}

}  // namespace sqtool
