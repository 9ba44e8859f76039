/*
 * Turns one readable map source into the terrain picture, the two map pictures and the route
 * graph. AddWorldMapTargets registers a single build target, whose job parses the text, paints the
 * terrain, runs the picture recipe and then weighs the graph on that same terrain, so the order of
 * these steps matters. The parser's helpers share one error string that doubles as the status:
 * after the first failure they go on with fallback values until a loop tests ok(). Shapes keep
 * their source order throughout, so a later one covers an earlier one both in the terrain and on
 * the map.
 */
#include "demo/WorldMap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "core/TextReader.h"
#include "demo/BuildSupport.h"
#include "demo/Builder.h"
#include "demo/Recipes.h"
#include "render/Picture.h"
#include "strategic/StrategicWorld.h"

namespace demo {

namespace fs = std::filesystem;

namespace {

// Raise when what is made from the same map.txt changes.
constexpr const char* kWorldMapVersion = "world-map-1";
// Serves both as the path under the data folder and as the file name in error messages.
constexpr const char* kWorldMapSource = "world/map.txt";
constexpr const char* kTerrainPath = "WorldINI\\PointMap.tga";
constexpr const char* kGraphPath = "WorldINI\\TerrainPaths.grf";
// The map pictures: 1000 world units over 480 of their 512 pixels.
constexpr float kMapPictureScale = 480.0f / 1000.0f;
constexpr int kMaxShapePoints = 64;
constexpr int kMaxShapes = 64;

// Token reader whose state of success is the caller's error string: ok() means that it is empty.
// The string must therefore be empty at the start and outlive the reader.
class WorldMapReader {
 public:
  WorldMapReader(const std::vector<std::uint8_t>& text, std::string& error) : error_(error) {
    reader_.OpenMemory(text.data(), text.size(), false);
    reader_.NameMemory(kWorldMapSource);
  }
  bool ok() const { return error_.empty(); }
  bool AtEnd() { return reader_.AtEnd(); }
  // Only the first failure is kept, labelled with the statement being read, because later ones
  // mostly follow from it.
  void Fail(const std::string& why) {
    if (error_.empty()) error_ = std::string(kWorldMapSource) + " (" + key_ + "): " + why;
  }
  std::string Token() { return reader_.ReadToken(); }
  void SetKey(const std::string& key) { key_ = key; }
  // Tests for an optional word, where Expect demands one. Callers try several words in turn, so a
  // word that doesn't match has to stay unread.
  bool Next(const char* key) { return reader_.IsKeyword(key, true); }
  void Expect(const char* key) {
    if (!reader_.IsKeyword(key, true)) Fail(std::string("expected ") + key);
  }
  std::string Quoted() {
    const std::string next = reader_.PeekToken();
    reader_.Rewind();
    if (next.empty() || next[0] != '"') {
      Fail("expected a quoted name");
      return {};
    }
    return reader_.ReadQuoted();
  }
  // Returns lo on failure, so callers hold a value in range until they test ok(). The end check
  // refuses "12m". The isfinite test is needed because NaN would pass both comparisons.
  float Number(float lo, float hi) {
    const std::string t = reader_.ReadToken();
    char* end = nullptr;
    const float v = std::strtof(t.c_str(), &end);
    if (t.empty() || !end || *end != '\0' || !std::isfinite(v) || v < lo || v > hi) {
      Fail("expected a number " + Format(lo) + ".." + Format(hi) + ", found '" + t + "'");
      return lo;
    }
    return v;
  }
  // Fractions are cut off: 127.9 reads as 127.
  int Byte() { return int(Number(0, 255)); }
  std::uint32_t Rgb() {
    // Read into variables one after another, because the order in which function arguments are
    // evaluated isn't fixed.
    const int r = Byte(), g = Byte(), b = Byte();
    return Argb(255, r, g, b);
  }
  std::uint32_t Rgba() {
    const int r = Byte(), g = Byte(), b = Byte(), a = Byte();
    return Argb(a, r, g, b);
  }
  // The y of the point holds the world's z, here and in all code that uses these points.
  PointF WorldPoint() {
    const float x = Number(0, kWorldSize), z = Number(0, kWorldSize);
    return {x, z};
  }
  static std::string Format(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", double(v));
    return buf;
  }

 private:
  TextReader reader_;
  std::string key_;
  std::string& error_;
};

void ReadTerrainBytes(WorldMapReader& r, WorldMapShape& s) {
  r.Expect("Pass");
  s.pass = r.Byte();
  r.Expect("Vis");
  s.vis = r.Byte();
}

// isLine must be set before the call: it decides whether Width is read, which options are allowed
// and how few points will do.
void ReadShape(WorldMapReader& r, WorldMapShape& s) {
  s.name = r.Quoted();
  ReadTerrainBytes(r, s);
  if (s.isLine) {
    r.Expect("Width");
    s.width = r.Number(0.5f, 200);
  }
  r.Expect("Colour");
  s.colour = r.Rgb();
  // The options may come in any order, and a repeated one replaces the earlier. On a line, Hatch
  // or Contours ends the loop and then fails as a missing Points.
  while (r.ok()) {
    if (!s.isLine && r.Next("Hatch")) {
      s.hatch = true, s.hatchColour = r.Rgba();
    } else if (!s.isLine && r.Next("Contours")) {
      s.contours = true, s.contourCentre = r.WorldPoint();
    } else if (r.Next("Schema")) {
      s.schema = true, s.schemaColour = r.Rgba();
    } else {
      break;
    }
  }
  r.Expect("Points");
  const int lo = s.isLine ? 2 : 3;
  // A line needs two points and an area three. If the count is refused, n is lo, but ok() is false
  // and no points are read.
  const int n = int(r.Number(float(lo), float(kMaxShapePoints)));
  for (int i = 0; i < n && r.ok(); ++i) s.points.push_back(r.WorldPoint());
}

// Even-odd rule.
bool InsidePolygon(const std::vector<PointF>& pts, float x, float y) {
  bool in = false;
  // j trails i and starts at the last point, so the closing edge is included. With no points the
  // loop doesn't run.
  for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
    const PointF& a = pts[i];
    const PointF& b = pts[j];
    // An edge counts when its ends lie on different sides of y, so a level edge is skipped before
    // the division by b.y - a.y. For a square 0..10 and the point 5,5 only the edge at x = 10 lies
    // to the right: one flip, inside.
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

// Within half the width of a segment, measured square to it (flat ends).
bool OnPolyline(const std::vector<PointF>& pts, float width, float x, float y) {
  const float half = width * 0.5f;
  for (std::size_t i = 1; i < pts.size(); ++i) {
    const float dx = pts[i].x - pts[i - 1].x, dy = pts[i].y - pts[i - 1].y;
    const float len2 = dx * dx + dy * dy;
    // A repeated point makes a segment of no length, which would divide by zero below.
    if (len2 <= 0) continue;
    // Position of the foot of the perpendicular, 0 at the start and 1 at the end. For 0,0 to 10,0
    // with width 4, the point 5,2 gives 0.5 and just counts, while 11,0 gives 1.1 and is passed
    // over.
    const float t = ((x - pts[i - 1].x) * dx + (y - pts[i - 1].y) * dy) / len2;
    if (t < 0 || t > 1) continue;
    const float px = pts[i - 1].x + t * dx - x, py = pts[i - 1].y + t * dy - y;
    if (px * px + py * py <= half * half) return true;
  }
  return false;
}

std::string RecipeColour(std::uint32_t c) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "RGBA %d %d %d %d", RedOf(c), GreenOf(c), BlueOf(c), AlphaOf(c));
  return buf;
}

// Begins with a space so that points can be strung together. World 500 becomes 240.00.
std::string PicturePoint(const PointF& p) {
  char buf[48];
  std::snprintf(buf, sizeof buf, " %.2f %.2f", double(p.x * kMapPictureScale), double(p.y * kMapPictureScale));
  return buf;
}

// The bounding box of a shape on the map picture, whole pixels.
std::string PictureBox(const WorldMapShape& s) {
  // Starts inside out, far beyond the map, so the first point sets all four sides.
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (const PointF& p : s.points) {
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  // Rounds outwards so the box covers the whole shape: x from 101 to 201 is 48.48 to 96.48, which
  // gives 48 and a width of 49.
  const int bx = int(std::floor(x0 * kMapPictureScale)), by = int(std::floor(y0 * kMapPictureScale));
  const int bw = int(std::ceil(x1 * kMapPictureScale)) - bx, bh = int(std::ceil(y1 * kMapPictureScale)) - by;
  return " " + std::to_string(bx) + " " + std::to_string(by) + " " + std::to_string(bw) + " " + std::to_string(bh);
}

void AddSegments(std::ostringstream& o, const std::vector<PointF>& pts, bool closed, float width, std::uint32_t colour,
                 bool skipBorder) {
  const std::size_t n = pts.size();
  // Four points make three segments when open and four when closed, the last one returning to the
  // first point. Adding on the left avoids n - 1, which would wrap for an empty list.
  for (std::size_t i = 0; i + (closed ? 0 : 1) < n; ++i) {
    const PointF& a = pts[i];
    const PointF& b = pts[(i + 1) % n];
    // An area's edges along the map's border are no coast or bank.
    const auto onBorder = [](float v) { return v <= 0.0f || v >= kWorldSize; };
    // Both ends must share the same border coordinate. An edge from 0,200 to 0,700 is left out,
    // but one from 0,200 to 300,0 crosses the map and is drawn.
    if (skipBorder && ((onBorder(a.x) && a.x == b.x) || (onBorder(a.y) && a.y == b.y))) continue;
    char w[24];
    std::snprintf(w, sizeof w, " %.2f ", double(width));
    o << "  Line" << PicturePoint(a) << PicturePoint(b) << w << RecipeColour(colour) << "\n";
  }
}

}  // namespace

// Statements may come in any order. On failure out holds whatever was read up to then, so it is
// usable only when the result is true.
bool ParseWorldMap(const std::vector<std::uint8_t>& text, WorldMapSource& out, std::string& error) {
  out = WorldMapSource{};
  WorldMapReader r(text, error);
  bool haveGround = false;
  while (r.ok() && !r.AtEnd()) {
    const std::string key = r.Token();
    if (key.empty()) break;
    r.SetKey(key);
    if (key == "Ground") {
      ReadTerrainBytes(r, out.ground);
      r.Expect("Colour");
      out.ground.colour = r.Rgb();
      if (r.Next("Grain")) out.ground.grain = int(r.Number(0, 64));
      haveGround = true;
    } else if (key == "Area" || key == "Line") {
      // Fail doesn't leave the branch: the extra shape is still read and stored, and the loop then
      // ends on ok().
      if (out.shapes.size() >= std::size_t(kMaxShapes)) r.Fail("more than 64 shapes");
      WorldMapShape s;
      s.isLine = key == "Line";
      ReadShape(r, s);
      out.shapes.push_back(std::move(s));
    } else if (key == "Vertex") {
      if (out.vertices.size() >= std::size_t(kMaxRouteVertices)) r.Fail("more than 500 vertices");
      out.vertices.push_back(r.WorldPoint());
    } else if (key == "Reach") {
      out.reach = r.Number(1, 2000);
    } else {
      r.Fail("expected Ground, Area, Line, Vertex or Reach");
    }
  }
  // Checked at the end because Ground may stand anywhere. The key is set again so the message
  // doesn't blame the last statement read.
  if (r.ok() && !haveGround) {
    r.SetKey("Ground");
    r.Fail("the map has no Ground");
  }
  return r.ok();
}

Image PaintTerrain(const WorldMapSource& map) {
  // Starts with the ground's bytes everywhere, red for pass and green for visibility.
  Image img(kMapCells, kMapCells, Argb(255, map.ground.pass, map.ground.vis, 0));
  constexpr float kCell = kWorldSize / float(kMapCells);
  for (int py = 0; py < kMapCells; ++py)
    for (int px = 0; px < kMapCells; ++px) {
      const float x = (float(px) + 0.5f) * kCell, z = (float(py) + 0.5f) * kCell;
      // No early exit: every shape is tested in source order, so the last one that holds the
      // centre decides.
      for (const WorldMapShape& s : map.shapes)
        if (s.isLine ? OnPolyline(s.points, s.width, x, z) : InsidePolygon(s.points, x, z))
          img.At(px, py) = Argb(255, s.pass, s.vis, 0);
    }
  return img;
}

std::string MapPicturesRecipe(const WorldMapSource& map) {
  std::ostringstream o;
  o << "Pack \"bmp1\"\n";
  o << "Picture \"bmp\\HUD\\NewStratMap\\MapBack.tga\" 512 512\n";
  o << "  Clear " << RecipeColour(map.ground.colour) << "\n";
  if (map.ground.grain > 0) o << "  Grain 0 0 480 480 " << map.ground.grain << "\n";
  for (const WorldMapShape& s : map.shapes) {
    if (s.isLine) {
      // Line widths are world units too and are scaled like the points: 10 units become 4.8
      // pixels.
      AddSegments(o, s.points, false, s.width * kMapPictureScale, s.colour, false);
      continue;
    }
    o << "  Polygon " << s.points.size();
    for (const PointF& p : s.points) o << PicturePoint(p);
    o << " " << RecipeColour(s.colour) << "\n";
    if (s.hatch) o << "  Hatch" << PictureBox(s) << " 12 " << RecipeColour(s.hatchColour) << "\n";
    if (s.contours) o << "  Contours" << PicturePoint(s.contourCentre) << " 12 10 4 20 7 1.2 RGBA 90 70 40 140\n";
  }
  // The ten by ten squares the squad panel names.
  o << "  Grid 0 0 480 480 48 RGBA 40 40 30 60\n";
  o << "  Layout \"MapBack.sqb\" 0 0 480 480\nEnd\n";
  // The schema filter: coasts, rivers and roads as lines.
  o << "Picture \"bmp\\HUD\\NewStratMap\\SchematicMapBack.tga\" 512 512\n  Clear Transparent\n";
  for (const WorldMapShape& s : map.shapes)
    if (s.schema) AddSegments(o, s.points, !s.isLine, 3.0f, s.schemaColour, !s.isLine);
  o << "  Layout \"SchematicMapBack.sqb\" 0 0 480 480\nEnd\n";
  return o.str();
}

bool RouteGraphText(const WorldMapSource& map, const Image& terrain, std::string& text, std::string& error) {
  // The terrain as the game reads it: the picture file through its decoder.
  const std::vector<std::uint8_t> tga = EncodeTga(terrain);
  Picture pic;
  StrategicWorld world;
  // world keeps the point map that LineCost measures against, so this must succeed before any leg
  // is weighed.
  if (!ReadPicture(tga.data(), tga.size(), kTerrainPath, pic) || !world.SetPointMap(pic)) {
    error = std::string(kWorldMapSource) + ": the terrain picture made cannot be read back";
    return false;
  }
  const std::size_t n = map.vertices.size();
  std::ostringstream g;
  g << "// Route graph of the strategic map, made from data/world/map.txt: the\n"
       "// vertex count, then per vertex its position and the pass and visibility\n"
       "// weights to every vertex (-1: no leg).\n";
  g << "VerticesNum: " << n << "\n";
  for (std::size_t i = 0; i < n; ++i) {
    const PointF& a = map.vertices[i];
    std::ostringstream pass, vis;
    // Every vertex writes a full row, and each direction of a pair is measured on its own. The
    // column is the vertex number, so legs that don't exist still need an entry.
    for (std::size_t j = 0; j < n; ++j) {
      const PointF& b = map.vertices[j];
      const float dx = b.x - a.x, dz = b.y - a.y;
      float p = 0, v = 0;
      // Distances are compared squared; a pair exactly at reach is included. With reach 320,
      // offsets of 200 and 240 give 97600 against 102400, so the leg is measured.
      if (i != j && dx * dx + dz * dz <= map.reach * map.reach) world.LineCost(a.x, a.y, b.x, b.y, p, v);
      // p stays 0 for the vertex itself and for pairs out of reach, so these share the "no leg"
      // entry with ways that LineCost gives no positive cost.
      if (p > 0)
        pass << " " << p, vis << " " << v;
      else
        pass << " -1", vis << " 0";
    }
    g << "Vertex: " << i << "\n  Pos: " << a.x << " " << a.y << "\n  PassWeights:" << pass.str()
      << "\n  VisWeights:" << vis.str() << "\n";
  }
  text = g.str();
  return true;
}

bool AddWorldMapTargets(GeneratorContext& ctx, std::string& error) {
  const fs::path source = ctx.dataDir / kWorldMapSource;
  std::error_code ec;
  // A data folder without a world map is no error: no target is added and the build goes on.
  if (!fs::exists(source, ec)) return true;
  std::vector<std::uint8_t> text;
  if (!ReadHost(source, text)) {
    error = "cannot read " + source.string();
    return false;
  }
  const bool scrambled = ctx.layout && ctx.layout->IsScrambled(kGraphPath);
  // The key covers what decides the output here: both versions, the source bytes and whether the
  // graph is scrambled.
  Hasher h;
  h.Add(kBuilderVersion);
  h.Add(kWorldMapVersion);
  h.Add(text);
  h.Add(scrambled ? "scrambled" : "plain");
  ctx.targets.push_back(BuildTarget{
      "worldmap", h.Hex(), [text, scrambled](std::vector<BuiltFile>& out, std::string& err) {
        WorldMapSource map;
        if (!ParseWorldMap(text, map, err)) return false;
        const Image terrain = PaintTerrain(map);
        out.push_back(BuiltFile{kTerrainPath, EncodeTga(terrain), {}});
        if (!RunPictureRecipeText(kWorldMapSource, MapPicturesRecipe(map), Palette{}, out, err)) return false;
        std::string graph;
        if (!RouteGraphText(map, terrain, graph, err)) return false;
        BuiltFile f{kGraphPath, {}, {}};
        // The graph takes the same route as hand-written text sources, which gives it the code
        // page and the scrambling the layout asks for.
        if (!ConvertTextSource(std::vector<std::uint8_t>(graph.begin(), graph.end()), scrambled, f.bytes, err))
          return false;
        out.push_back(std::move(f));
        return true;
      }});
  return true;
}

}  // namespace demo
