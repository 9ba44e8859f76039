// The static demo models as build targets: names and points read from the
// item files, the textures painted in the house palette, the question mark
// extruded from a font glyph, and a check that loads every model as the
// game does.
#include "demo/StaticModels.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <system_error>

#include "core/Maths.h"
#include "demo/BuildSupport.h"
#include "demo/Builder.h"
#include "demo/Image.h"
#include "demo/Painter.h"
#include "demo/Recipes.h"
#include "models/SceneModel.h"
#include "platform/fs/FileSystem.h"
#include "platform/text/Encoding.h"

namespace demo {

namespace {

// Raise when the output changes for unchanged sources.
constexpr const char* kStaticModelsVersion = "static-models-4";

// ---- the item files ----

struct Token {
  std::string text;
  // The quotes are stripped from the text, so this flag is what tells a name written as "ITEM"
  // from the bare keyword ITEM.
  bool quoted = false;
};

// Words and quoted names, comments left out.
std::vector<Token> Tokens(const std::vector<std::uint8_t>& bytes) {
  // One pass over the whole text; each branch moves i forward, so the loop ends on any input.
  // Keywords keep their case, since nothing is folded here.
  std::vector<Token> out;
  const std::string s(bytes.begin(), bytes.end());
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      while (i < s.size() && s[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      const std::size_t end = s.find("*/", i + 2);
      // A block comment that is never closed swallows the rest of the file.
      i = end == std::string::npos ? s.size() : end + 2;
    } else if (c == '"') {
      const std::size_t end = s.find('"', i + 1);
      // A quote without its partner ends the reading; the tokens found up to there are still
      // returned.
      if (end == std::string::npos) break;
      out.push_back({s.substr(i + 1, end - i - 1), true});
      i = end + 1;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else {
      // A bare word runs up to white space or a quote, so ITEM"Knife" gives two tokens. Comment
      // marks are looked for only where a token starts: a//b stays one word.
      std::size_t j = i;
      while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j])) && s[j] != '"') ++j;
      out.push_back({s.substr(i, j - i), false});
      i = j;
    }
  }
  return out;
}

// The length must exceed 4, so a bare ".act" is refused and the cut in substr cannot start before
// the text. Case does not matter: "Pistol.ACT" passes.
bool EndsWithAct(const std::string& s) {
  return s.size() > 4 && plat::text::AsciiLower(s.substr(s.size() - 4)) == ".act";
}

// "Pistol.act" becomes "Items\Pistol.act"; a name that already holds a backslash is taken to carry
// its folder and stays as it is.
std::string ModelName(const std::string& token) {
  return token.find('\\') == std::string::npos ? "Items\\" + token : token;
}

}  // namespace

// Works in two steps: the loop collects models, the model of each item and the points of each item
// from all files, and only then are points joined to models. An item's ACTOR and BONES may
// therefore stand in different files, in any order.
bool ReadItemModelNeeds(const std::filesystem::path& itemsDir, ItemModelNeeds& out, std::string& error) {
  // These three are wanted whatever the files say. The set drops repeats and keeps the names
  // sorted, so the order of the built models does not depend on the order of mentions.
  std::set<std::string> models = {"Items\\Fid.act", "Items\\GrenadeFid.act", "Items\\GrenadeLever.act"};
  std::map<std::string, std::string> modelOfItem;
  std::map<std::string, std::vector<std::string>> bonesOfItem;
  for (const std::string& rel : ListFiles(itemsDir)) {
    std::vector<std::uint8_t> bytes;
    if (!ReadHost(itemsDir / rel, bytes)) {
      error = "cannot read data/game/INI/Items/" + rel;
      return false;
    }
    const std::vector<Token> t = Tokens(bytes);
    // The current item starts empty in each file, so an ACTOR or BONES before the first ITEM is
    // tied to no item.
    std::string item;
    for (std::size_t i = 0; i < t.size(); ++i) {
      // Any quoted name ending in .act counts as a model, whatever keyword stands before it.
      if (t[i].quoted && EndsWithAct(t[i].text)) models.insert(ModelName(t[i].text));
      if (t[i].quoted) continue;
      if (t[i].text == "ITEM" && i + 1 < t.size() && t[i + 1].quoted) item = t[i + 1].text;
      if (t[i].text == "ACTOR" && i + 1 < t.size() && t[i + 1].quoted && EndsWithAct(t[i + 1].text)) {
        const std::string model = ModelName(t[i + 1].text);
        // When an item names several actors, the last one read receives its points. For the suffix
        // below, "Pistol.act" USEPREFIX "_s" also asks for "Items\Pistol_s.act"; the alternative
        // model gets no points by way of this item.
        if (!item.empty()) modelOfItem[item] = model;
        // The alternative model: the suffix goes before the extension.
        if (i + 3 < t.size() && !t[i + 2].quoted && t[i + 2].text == "USEPREFIX" && t[i + 3].quoted)
          models.insert(model.substr(0, model.size() - 4) + t[i + 3].text + ".act");
      }
      // The list of points is the unbroken run of quoted names after the keyword; the first bare
      // word ends it.
      if (t[i].text == "BONES" && !item.empty())
        for (std::size_t j = i + 1; j < t.size() && t[j].quoted; ++j) bonesOfItem[item].push_back(t[j].text);
    }
  }
  out.models.assign(models.begin(), models.end());
  for (const auto& [item, bones] : bonesOfItem) {
    auto it = modelOfItem.find(item);
    if (it == modelOfItem.end()) continue;  // an item of ItemBones without a model: nothing to carry them
    // Items can share one model. Their points are merged into one list, each name once, so the
    // model has what all of its items look up.
    auto& list = out.points[it->second];
    for (const std::string& b : bones)
      if (std::find(list.begin(), list.end(), b) == list.end()) list.push_back(b);
  }
  return true;
}

namespace {

// ---- textures ----

Image Painted(const Palette& pal, const char* base, const char* shade, std::uint32_t seed, int lines) {
  Image img;
  img.width = img.height = 64;
  img.pixels.assign(64 * 64, 0);
  Painter p(img, pal);
  // The gradient covers every pixel first; grain and lines go on top of it, so this order matters.
  p.GradientV(0, 0, 64, 64, pal.Get(base), pal.Get(shade));
  p.Grain(0, 0, 64, 64, 18, seed);
  // Lines lie 16 pixels apart from y = 8: a count of 4 gives 8, 24, 40 and 56, and a fifth at 72
  // would fall outside the picture.
  for (int i = 0; i < lines; ++i)
    p.Line(0, 8.0f + 16.0f * float(i), 64, 8.0f + 16.0f * float(i), 1, pal.Get("ShadeLight"));
  return img;
}

bool MakeModelTextures(const std::filesystem::path& data, std::vector<BuiltFile>& out, std::string& error) {
  Palette pal;
  if (!LoadPalette((data / "pictures/Palette.txt").string(), pal, error)) return false;
  // The picture is encoded at the moment of the call, so any extra painting, as on the lens and
  // the rim, has to come before it.
  auto add = [&](const std::string& path, const Image& img) {
    BuiltFile f;
    f.gamePath = path;
    f.pack = "media1";
    f.bytes = EncodeTga(img);
    out.push_back(std::move(f));
  };
  add("MEDIA\\ITEMS\\item_gunmetal.tga", Painted(pal, "Steel", "SteelDark", 11, 2));
  add("MEDIA\\ITEMS\\item_polymer.tga", Painted(pal, "OliveDark", "OliveDeep", 12, 0));
  add("MEDIA\\ITEMS\\item_olive.tga", Painted(pal, "Olive", "OliveDark", 13, 1));
  add("MEDIA\\ITEMS\\item_tan.tga", Painted(pal, "Sand", "Khaki", 14, 1));
  add("MEDIA\\ITEMS\\item_brass.tga", Painted(pal, "Accent", "LitBottom", 15, 0));
  add("MEDIA\\ITEMS\\item_red.tga", Painted(pal, "Signal", "OliveDeep", 16, 0));
  add("MEDIA\\ITEMS\\item_gold.tga", Painted(pal, "Sand", "Accent", 17, 0));
  Image lens = Painted(pal, "SteelDark", "OliveDeep", 18, 0);
  Painter(lens, pal).Disc(24, 24, 10, pal.Get("Glint"));
  add("MEDIA\\ITEMS\\item_lens.tga", lens);
  // Splinters and the question mark are not item models: their textures lie in MEDIA\.
  Image glass;
  glass.width = glass.height = 32;
  glass.pixels.assign(32 * 32, 0);
  // Pixels hold alpha in the top byte, then red, green and blue. The mask keeps the palette colour
  // and the alpha becomes 0x60, 96 of 255, or about 38 percent cover.
  Painter(glass, pal).Clear((pal.Get("Sand") & 0x00FFFFFFu) | 0x60000000u);
  add("MEDIA\\shiver_glass.tga", glass);
  add("MEDIA\\voprosik.tga", Painted(pal, "Accent", "Signal", 19, 0));
  // The selection stand: worn planks on top, a rim of solid teeth with
  // see-through gaps between them.
  add("MEDIA\\select_stand.tga", Painted(pal, "Khaki", "OliveDark", 20, 4));
  Image rim = Painted(pal, "Steel", "SteelDark", 21, 0);
  // Columns go in pairs: 0 and 1 stay solid, 2 and 3 lose their alpha, 4 and 5 stay solid, which
  // makes 16 teeth over 64 pixels. Only the alpha is cleared; the colour under the gaps remains.
  for (int y = 0; y < rim.height; ++y)
    for (int x = 0; x < rim.width; ++x)
      if ((x / 2) % 2) rim.pixels[std::size_t(y) * std::size_t(rim.width) + std::size_t(x)] &= 0x00FFFFFFu;
  add("MEDIA\\select_rim.tga", rim);
  // Muzzle flashes, drawn additively: hot yellow at the muzzle fading to
  // orange and out along the length (u) and to the edges (v).
  for (int kind = 1; kind <= 2; ++kind) {
    Image flash(64, 32);
    for (int y = 0; y < flash.height; ++y)
      for (int x = 0; x < flash.width; ++x) {
        // Sampled at pixel centres, so u and v stay strictly between 0 and 1 and the picture is
        // symmetric in v.
        const float u = (float(x) + 0.5f) / float(flash.width), v = (float(y) + 0.5f) / float(flash.height);
        // 1 on the middle line, falling evenly to 0 at both edges.
        const float across = 1.0f - std::fabs(v * 2.0f - 1.0f);
        // Kind 1 holds its brightness longer: halfway along it is still 0.75, where kind 2 is down
        // to 0.5.
        const float along = kind == 1 ? 1.0f - u * u : 1.0f - u;
        // The factor pushes the core past 1 and the clamp flattens it: kind 2 on the middle line
        // at u = 0.5 gives 1.1, so it is still fully opaque there. The root widens the bright band
        // across.
        const float a = std::clamp(along * std::sqrt(across) * 2.2f, 0.0f, 1.0f);
        // Green stays within 150 to 250 and blue within 60 to 180, so neither can spill into the
        // neighbouring byte when the pixel is packed.
        const int r = 255, g = int(150 + 100 * along), b = int(60 + 120 * along * across);
        flash.pixels[std::size_t(y * flash.width + x)] =
            (std::uint32_t(a * 255.0f) << 24) | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
      }
    add(kind == 1 ? "MEDIA\\flash1.tga" : "MEDIA\\flash2.tga", flash);
  }
  return true;
}

// ---- the question mark ----

// The glyph as filled cells, row 0 at the top; a drawn one when the font is
// there, else a small built-in one.
std::vector<std::string> GlyphCells(const Palette& pal) {
  Image img;
  img.width = 48;
  img.height = 64;
  // Starts fully transparent, so after the text is drawn the alpha alone tells where the glyph is.
  img.pixels.assign(std::size_t(img.width) * std::size_t(img.height), 0);
  Painter p(img, pal);
  std::vector<std::string> rows;
  if (p.Text(0, 0, 48, 64, "?", "DejaVu Sans:bold", 56, 0, 0xFFFFFFFFu, Align::kCentre, false)) {
    // Two pixels a cell keeps it near 300 triangles.
    constexpr int kCell = 2;
    for (int y = 0; y + kCell <= img.height; y += kCell) {
      std::string row;
      for (int x = 0; x + kCell <= img.width; x += kCell) {
        // Counts the pixels of the cell that are at least half opaque.
        int covered = 0;
        for (int dy = 0; dy < kCell; ++dy)
          for (int dx = 0; dx < kCell; ++dx)
            covered += (img.pixels[std::size_t(y + dy) * std::size_t(img.width) + std::size_t(x + dx)] >> 24) >= 128;
        // More than half the cell must be covered: 3 of 4 pixels fill it, 2 of 4 do not.
        row += covered * 2 > kCell * kCell ? '#' : '.';
      }
      rows.push_back(row);
    }
    // Drawing can report success and still leave no filled cell; an all-empty grid falls through
    // to the built-in glyph too.
    const bool any =
        std::any_of(rows.begin(), rows.end(), [](const std::string& r) { return r.find('#') != std::string::npos; });
    if (any) return rows;
  }
  return {"..####..", ".##..##.", "##....##", "......##", ".....##.", "....##..",
          "...##...", "...##...", "........", "...##...", "...##..."};
}

void ExtrudeCells(const std::vector<std::string>& rows, XMesh& mesh) {
  // Trim empty rows and columns.
  int top = int(rows.size()), bottom = -1, left = 1 << 20, right = -1;
  for (int y = 0; y < int(rows.size()); ++y)
    for (int x = 0; x < int(rows[std::size_t(y)].size()); ++x)
      if (rows[std::size_t(y)][std::size_t(x)] == '#') {
        top = std::min(top, y), bottom = std::max(bottom, y);
        left = std::min(left, x), right = std::max(right, x);
      }
  // Without a filled cell the mesh is left untouched, without even a material, and the height used
  // as a divisor below is never zero.
  if (bottom < 0) return;
  const int h = bottom - top + 1, w = right - left + 1;
  // Takes coordinates within the trimmed box. Everything outside counts as empty, as does the
  // missing tail of a short row, so the outline gets its faces without special cases at the
  // border.
  auto filled = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= w || y >= h) return false;
    const std::string& r = rows[std::size_t(top + y)];
    const std::size_t cx = std::size_t(left + x);
    return cx < r.size() && r[cx] == '#';
  };
  // 1.6 m tall, 0.2 m thick, standing on y = 0 and centred on x.
  const float cell = 1.6f / float(h), half = 0.1f;
  // Rows count downwards and y upwards, hence h - y. With the built-in glyph, 11 rows by 8
  // columns, a cell is about 0.145 m, row edge 0 lies at 1.6 m, row edge 11 at 0, and x runs from
  // about -0.58 to 0.58.
  auto at = [&](float x, float y, float z) { return Vec3((x - float(w) / 2) * cell, (float(h) - y) * cell, z); };
  XMeshMaterial mat;
  mat.texture = "voprosik.tga";
  mat.power = 8;
  mesh.materials.push_back(mat);
  // Corners must be given in order around the rectangle, in either direction: if the winding
  // disagrees with the normal, swapping b and d turns it round. Each quad has four vertices of its
  // own, because neighbouring faces need different normals for hard edges.
  auto quad = [&](Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
    if (Dot(Cross(b - a, c - a), n) < 0) std::swap(b, d);
    const std::uint32_t base = std::uint32_t(mesh.positions.size());
    mesh.positions.insert(mesh.positions.end(), {a, b, c, d});
    mesh.normals.insert(mesh.normals.end(), {n, n, n, n});
    // Adding z to u matters on the end faces, where x is constant and u would otherwise not change
    // across the thickness.
    for (const Vec3& v : {a, b, c, d}) mesh.uvs.push_back({v.x * 2 + v.z, v.y * 2});
    mesh.faces.push_back({base, base + 1, base + 2});
    mesh.faces.push_back({base, base + 2, base + 3});
    mesh.faceMaterials.push_back(0);
    mesh.faceMaterials.push_back(0);
  };
  // Each row is cut into runs of filled cells, and a run gets one long quad per side instead of
  // one per cell. Row 0 of the built-in glyph, "..####..", is a single run from x0 = 2 to x = 6.
  for (int y = 0; y < h; ++y) {
    int x = 0;
    while (x < w) {
      if (!filled(x, y)) {
        ++x;
        continue;
      }
      // After the inner loop x is one past the last filled cell, which is also the coordinate of
      // the run's right edge. A run ends only at an empty cell or the border, so both its ends are
      // outer faces.
      const int x0 = x;
      while (x < w && filled(x, y)) ++x;
      // Front and back of the run, and its two ends.
      quad(at(float(x0), float(y), -half), at(float(x), float(y), -half), at(float(x), float(y + 1), -half),
           at(float(x0), float(y + 1), -half), {0, 0, -1});
      quad(at(float(x0), float(y), half), at(float(x), float(y), half), at(float(x), float(y + 1), half),
           at(float(x0), float(y + 1), half), {0, 0, 1});
      quad(at(float(x0), float(y), -half), at(float(x0), float(y), half), at(float(x0), float(y + 1), half),
           at(float(x0), float(y + 1), -half), {-1, 0, 0});
      quad(at(float(x), float(y), -half), at(float(x), float(y), half), at(float(x), float(y + 1), half),
           at(float(x), float(y + 1), -half), {1, 0, 0});
    }
    // Tops and bottoms: runs of edges between a filled cell and an empty one.
    for (int side = 0; side < 2; ++side) {
      // Side 0 looks at the row above and its top edge, side 1 at the row below and its bottom
      // edge. Edges shared by two filled cells get no face, since they would lie inside the solid.
      const int other = side == 0 ? y - 1 : y + 1;
      const float edge = side == 0 ? float(y) : float(y + 1);
      x = 0;
      while (x < w) {
        if (!(filled(x, y) && !filled(x, other))) {
          ++x;
          continue;
        }
        const int x0 = x;
        while (x < w && filled(x, y) && !filled(x, other)) ++x;
        quad(at(float(x0), edge, -half), at(float(x), edge, -half), at(float(x), edge, half), at(float(x0), edge, half),
             side == 0 ? Vec3(0, 1, 0) : Vec3(0, -1, 0));
      }
    }
  }
}

// ---- output ----

void AddModel(const StaticModel& m, std::vector<BuiltFile>& out) {
  // The model file is written in every case; the two companions follow only when there are points
  // or when att is set.
  BuiltFile x;
  x.gamePath = m.path;
  x.pack = "actors1";
  x.bytes = WriteXMesh(m.mesh, m.binary);
  out.push_back(std::move(x));
  if (!m.points.empty()) {
    BuiltFile inf;
    // This extension is appended to the full name, giving "Pistol.act.inf", while the .att below
    // replaces the old one, giving "Pistol.att".
    inf.gamePath = m.path + ".inf";
    inf.pack = "actors1";
    const std::string text = SceneBonesText(m.points);
    inf.bytes.assign(text.begin(), text.end());
    out.push_back(std::move(inf));
  }
  if (m.att) {
    BuiltFile att;
    att.gamePath = m.path.substr(0, m.path.size() - 4) + ".att";
    att.pack = "actors1";
    att.bytes = PlainText("0 0 0\n0 0 0\n");
    out.push_back(std::move(att));
  }
}

// Loads every model as the game does (from plain files) and refuses the
// build when one draws nothing or lacks a point its item needs.
bool CheckStaticModels(const std::vector<BuiltFile>& files, const std::vector<StaticModel>& models,
                       const ItemModelNeeds& needs, std::string& error) {
  std::error_code ec;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path(ec) / ("sqdemo-static-check-" + std::to_string(::getpid()));
  // Clears what an earlier run with the same process number may have left, so that stale files
  // cannot satisfy the check.
  std::filesystem::remove_all(dir, ec);
  if (!WriteBuiltFiles(dir, files, error, "actors1")) return false;
  // Model paths are relative, so the check works from inside the temporary folder. The loop below
  // leaves by break and not by return, so that the old folder is restored on failure as well.
  const std::string old = plat::fs::CurrentFolder();
  plat::fs::ChangeFolder(dir.string());
  bool ok = true;
  for (const StaticModel& m : models) {
    SceneModel model(nullptr, m.path, nullptr);
    if (!model.HasGeometry() || model.subsetCount == 0) {
      error = m.path + ": the built model draws nothing";
      ok = false;
      break;
    }
    // Cuts the 7 characters of "Actors\", because the needs are keyed by names such as
    // "Items\Pistol.act".
    auto it = needs.points.find(m.path.substr(7));
    if (it == needs.points.end()) continue;
    for (const std::string& point : it->second)
      if (model.FindBone(point) < 0) {
        error = m.path + ": no point \"" + point + "\"";
        ok = false;
      }
    if (!ok) break;
  }
  // The old folder comes back before the removal, as some platforms refuse to delete the current
  // folder of a process.
  plat::fs::ChangeFolder(old);
  plat::fs::InvalidateCache();
  std::filesystem::remove_all(dir, ec);
  return ok;
}

}  // namespace

// The order is fixed: missing points are added before a model is written, and the check reads the
// written files, so it runs after AddModel. Textures come last and are not part of the check. On
// failure, out may already hold the models.
bool MakeStaticModels(const std::filesystem::path& dataIn, std::vector<BuiltFile>& out, std::string& error) {
  // The model check changes the current folder for a while.
  std::error_code ec;
  const std::filesystem::path dataDir = std::filesystem::absolute(dataIn, ec);
  ItemModelNeeds needs;
  if (!ReadItemModelNeeds(dataDir / "game" / "INI" / "Items", needs, error)) return false;
  std::vector<StaticModel> models;
  for (const std::string& name : needs.models) {
    StaticModel m = MakeItemModel(name);
    // Points the item files ask for and the shape does not have: at the top of the box.
    auto it = needs.points.find(name);
    if (it != needs.points.end())
      for (const std::string& point : it->second)
        if (std::none_of(m.points.begin(), m.points.end(), [&](const ItemPoint& p) { return p.name == point; })) {
          // The box spans all vertices; the point sits in the middle of its top face. With x from
          // -0.02 to 0.04 it lands at x = 0.01. Several missing points of one model share this
          // place.
          Vec3 lo, hi;
          ComputeBoundingBox(m.mesh.positions.data(), int(m.mesh.positions.size()), lo, hi);
          m.points.push_back(ItemPoint{point, Vec3((lo.x + hi.x) / 2, hi.y, (lo.z + hi.z) / 2), true, false, {}});
        }
    models.push_back(std::move(m));
  }
  models.push_back(MakeGroundBundle());
  for (int i = 1; i <= 17; ++i) models.push_back(MakeShiver(i));
  for (int look = 0; look < 3; ++look) models.push_back(MakeSceneCrate(look));
  models.push_back(MakeSelectionStand());
  for (int kind = 1; kind <= 2; ++kind)
    for (bool large : {false, true}) models.push_back(MakeFlashModel(kind, large));
  Palette pal;
  if (!LoadPalette((dataDir / "pictures/Palette.txt").string(), pal, error)) return false;
  StaticModel question = MakeQuestionMark();
  // The shape depends on the font and the palette, so the mesh is filled here and not in the call
  // that makes the model.
  ExtrudeCells(GlyphCells(pal), question.mesh);
  question.binary = true;
  models.push_back(std::move(question));
  for (const StaticModel& m : models) AddModel(m, out);
  if (!CheckStaticModels(out, models, needs, error)) return false;
  return MakeModelTextures(dataDir, out, error);
}

// Only registers the target and works out its hash; the models are built when the stored function
// is called.
bool AddStaticModelTargets(GeneratorContext& ctx, std::string& error) {
  const std::filesystem::path items = ctx.dataDir / "game" / "INI" / "Items";
  std::error_code ec;
  // A data folder without items or without the model and media packs (a test's, a mod's) makes none.
  if (!std::filesystem::exists(items, ec)) return true;
  // Without a layout there is no list of packs to test, and the target is added.
  if (ctx.layout) {
    const auto& packs = ctx.layout->packs;
    for (const char* pack : {"actors1", "media1"})
      if (std::find(packs.begin(), packs.end(), pack) == packs.end()) return true;
  }
  Hasher h;
  h.Add(kBuilderVersion);
  h.Add(kStaticModelsVersion);
  for (const std::string& rel : ListFiles(items)) {
    std::vector<std::uint8_t> bytes;
    if (!ReadHost(items / rel, bytes)) {
      error = "cannot read data/game/INI/Items/" + rel;
      return false;
    }
    // The name is hashed along with the content, so renaming an item file changes the hash too.
    h.Add(rel);
    h.Add(bytes);
  }
  std::vector<std::uint8_t> palette;
  // A palette that cannot be read does not stop the registration; its loading is checked in
  // MakeStaticModels, when the target is built.
  ReadHost(ctx.dataDir / "pictures" / "Palette.txt", palette);
  h.Add(palette);
  // The function kept in the target captures its own copy of the path and so does not depend on
  // ctx living until the build.
  const std::filesystem::path data = ctx.dataDir;
  ctx.targets.push_back({"model:static", h.Hex(), [data](std::vector<BuiltFile>& out, std::string& err) {
                           return MakeStaticModels(data, out, err);
                         }});
  return true;
}

}  // namespace demo
