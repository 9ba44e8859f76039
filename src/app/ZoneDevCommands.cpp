#include "app/ZoneDevCommands.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "console/Console.h"
#include "core/Log.h"
#include "core/TextReader.h"
#include "platform/text/Encoding.h"
#include "world/SectorZones.h"
#include "world/World.h"
#include "world/WorldFile.h"

namespace {

// Corners are expected inside the strategic map's limits; anything far
// beyond a level is damaged data.
constexpr float kMapLimit = 150.0f, kFarthest = 10000.0f;

bool Sane(const Vec3& v) {
  return std::fabs(v.x) <= kFarthest && std::fabs(v.y) <= kFarthest && std::fabs(v.z) <= kFarthest;
}

// Puts the corners in order around the zone: P0 the corner toward the lowest
// x and z, P2 toward the highest, P3 toward low z and high x, P1 the last.
void OrderCorners(Vec3 (&c)[4]) {
  // The box of the corners, grown from the map's limits inward.
  float x0 = kMapLimit, x1 = -kMapLimit, z0 = kMapLimit, z1 = -kMapLimit;
  for (const Vec3& p : c) {
    x0 = std::fmin(x0, p.x), x1 = std::fmax(x1, p.x);
    z0 = std::fmin(z0, p.z), z1 = std::fmax(z1, p.z);
  }
  auto pick = [&](float x, float z, int sx, int sz) {
    Vec3 best(x, c[0].y, z);
    for (const Vec3& p : c)
      if ((p.x - best.x) * float(sx) > 0 && (p.z - best.z) * float(sz) > 0) best = p;
    return best;
  };
  const Vec3 p0 = pick(x1, z1, -1, -1), p2 = pick(x0, z0, 1, 1), p3 = pick(x0, z1, 1, -1), p1 = pick(x1, z0, -1, 1);
  c[0] = p0, c[1] = p1, c[2] = p2, c[3] = p3;
}

// The zone turned so that its first edge faces the given direction.
void TurnToward(Vec3 (&c)[4], const Vec3& d) {
  if ((c[2].x - c[1].x) * (c[0].z - c[1].z) - (c[2].z - c[1].z) * (c[0].x - c[1].x) > 0.01f) std::swap(c[0], c[2]);
  if (std::fabs(Dot(c[0] - c[1], d)) > 0.01f) {
    const Vec3 first = c[0];
    c[0] = c[1], c[1] = c[2], c[2] = c[3], c[3] = first;
  }
  if (Dot(c[3] - c[0], d) > 0.01f) {
    std::swap(c[0], c[2]);
    std::swap(c[1], c[3]);
  }
}

bool ReadExitPoint(TextReader& r, ExitZoneRecord& z) {
  Vec3(&c)[4] = z.corners;
  if (r.IsKeyword("Center", true)) {
    Vec3 m, s;
    r.ReadVector(&m);
    if (!r.IsKeyword("Size", true)) return false;
    r.ReadVector(&s);
    if (!Sane(m) || !Sane(s)) return false;
    c[0] = {m.x + s.x, m.y + s.y, m.z + s.z};
    c[1] = {m.x + s.x, m.y + s.y, m.z - s.z};
    c[2] = {m.x - s.x, m.y + s.y, m.z - s.z};
    c[3] = {m.x - s.x, m.y + s.y, m.z + s.z};
  } else {
    for (Vec3& p : c) {
      if (!r.IsKeyword("Point", true)) return false;
      r.ReadVector(&p);
      if (!Sane(p)) return false;
    }
  }
  OrderCorners(c);
  if (r.IsKeyword("Direction", true)) {
    Vec3 d;
    r.ReadVector(&d);
    if (!Sane(d)) return false;
    TurnToward(c, d);
  }
  z.unsafe = r.IsKeyword("Unsafe", true);
  if (r.IsKeyword("CarPoint", true)) {
    Vec3 v;
    if (!r.IsKeyword("Pos", true)) return false;
    r.ReadVector(&v);
    if (!r.IsKeyword("Rotation", true)) return false;
    r.ReadVector(&v);
  }
  return !r.Failed();
}

std::string PackOf(const std::string& levelName) {
  const std::size_t slash = levelName.find_last_of("\\/");
  return plat::text::AsciiUpper(slash == std::string::npos ? levelName : levelName.substr(slash + 1));
}

void DevZones(int argc, char** argv) {
  World* w = CurrentWorld();
  if (!w) return ConsolePrintf("%s: no level is loaded (dev_level NAME enters one).", argv[0]);
  auto& zones = SectorZonesOf(w->m_Sector);
  if (argc == 2 && std::strcmp(argv[1], "off") == 0) {
    zones.clear();
    return ConsolePrintf("%s: the zones are taken away.", argv[0]);
  }
  if (argc != 1) return ConsolePrint("Usage: dev_zones [off]   (outlines the level's entry zones)");
  TextReader r;
  if (!r.Open(kWorldFilePath, true)) return ConsolePrintf("%s: %s cannot be read.", argv[0], kWorldFilePath);
  const std::string pack = PackOf(w->m_LevelName);
  const std::vector<ExitZoneRecord> found = ReadSectorExitZones(r, pack);
  zones.clear();
  for (const ExitZoneRecord& s : found) zones.push_back(std::make_unique<SectorZone>(s.corners));
  if (zones.empty()) return ConsolePrintf("%s: the world file gives %s no entry zones.", argv[0], pack.c_str());
  ConsolePrintf("%s: %d entry zone%s of %s outlined:", argv[0], int(zones.size()), zones.size() == 1 ? "" : "s",
                pack.c_str());
  for (std::size_t i = 0; i < found.size(); ++i) {
    const Vec3* c = found[i].corners;
    ConsolePrintf("  %d: x %.1f..%.1f, z %.1f..%.1f%s", int(i), double(std::fmin(c[0].x, c[2].x)),
                  double(std::fmax(c[0].x, c[2].x)), double(std::fmin(c[0].z, c[2].z)),
                  double(std::fmax(c[0].z, c[2].z)), found[i].unsafe ? " (unsafe)" : "");
  }
}

}  // namespace

std::vector<ExitZoneRecord> ReadSectorExitZones(TextReader& r, const std::string& pack) {
  std::vector<ExitZoneRecord> out;
  const std::string wanted = plat::text::AsciiUpper(pack);
  std::string current;
  WorldFileWalk walk;
  walk.sector = [&] {
    current.clear();
    return true;
  };
  walk.key = [&](const std::string& t, TextReader& in) {
    if (t == "Pack") {
      in.Commit();
      current = plat::text::AsciiUpper(in.ReadQuoted());
      return true;
    }
    if (t != "ExitPoint") return false;
    in.Commit();
    ExitZoneRecord z;
    if (!ReadExitPoint(in, z)) {
      LogMessage(5, "%s: an ExitPoint of sector pack \"%s\" is damaged; skipped", kWorldFilePath, current.c_str());
      return true;
    }
    // A new zone goes to the head of the sector's list.
    if (current == wanted) out.insert(out.begin(), z);
    return true;
  };
  WalkWorldFile(r, walk);
  return out;
}

void RegisterZoneDevCommands(Console& console) { console.RegisterCommand(DevZones, "dev_zones", true); }
