#include "demo/LevelPictures.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "core/TextReader.h"
#include "demo/BuildSupport.h"
#include "demo/Recipes.h"
#include "level/LevelDesc.h"
#include "platform/text/Encoding.h"

namespace demo {

namespace fs = std::filesystem;

namespace {

// Raise when what is painted from the same sources changes.
constexpr const char* kLevelPicturesVersion = "level-pictures-1";
constexpr const char* kFramesSource = "game/INI/SectorMapParams";
constexpr int kPictureSize = 512;
// A picture spans at most this much world either way (the game's own bound).
constexpr float kMaxFrameExtent = 100000.0f;

struct PlanColour {
  int r, g, b;
};

// The ground colour of each material, by the level loader's material id.
constexpr PlanColour kMaterialColours[] = {
    {128, 128, 128},  // Unknown
    {112, 118, 128},  // Metal
    {142, 106, 66},   // Wood
    {152, 146, 134},  // Stone
    {92, 122, 62},    // Grass
    {150, 190, 210},  // Glass
    {72, 72, 76},     // Asphalt
    {172, 142, 96},   // Cardboard
    {122, 110, 80},   // Ground
    {150, 190, 210},  // Window
    {192, 172, 122},  // Sand
    {138, 130, 114},  // Gravel
    {60, 92, 132},    // Water
    {96, 96, 90},     // Fence
    {62, 104, 46},    // Leaves
};

PlanColour MaterialColour(int id) {
  const int n = int(sizeof kMaterialColours / sizeof kMaterialColours[0]);
  return kMaterialColours[id >= 0 && id < n ? id : 0];
}

// Higher things are drawn lighter, so heights read from above.
std::string PlanShade(PlanColour c, float top, int alpha = 255, float extra = 1.0f) {
  const float f = (0.78f + 0.22f * std::clamp(top / 6.0f, 0.0f, 1.0f)) * extra;
  const auto ch = [&](int v) { return std::clamp(int(std::lround(float(v) * f)), 0, 255); };
  std::ostringstream o;
  if (alpha >= 255)
    o << "RGB " << ch(c.r) << " " << ch(c.g) << " " << ch(c.b);
  else
    o << "RGBA " << ch(c.r) << " " << ch(c.g) << " " << ch(c.b) << " " << alpha;
  return o.str();
}

class PlanFrame {
 public:
  explicit PlanFrame(const LevelPictureFrame& f) : f_(f) {}
  // The game's mapping (x mirrored), in pixels of the picture.
  PointF At(float x, float z) const {
    return {(f_.sizeX / 2 - x + f_.centreX) / f_.sizeX * kPictureSize,
            (f_.sizeY / 2 + z - f_.centreY) / f_.sizeY * kPictureSize};
  }
  float Length(float metres) const { return metres / f_.sizeX * kPictureSize; }

 private:
  const LevelPictureFrame& f_;
};

std::string Pt(const PointF& p) {
  std::ostringstream o;
  o << " " << p.x << " " << p.y;
  return o.str();
}

// One thing seen from above: what it draws and how high its top stands.
struct Mark {
  float top = 0;
  std::string ops;
};

std::string Quad(const PointF (&q)[4], const std::string& fill, const std::string& edge = {}) {
  std::ostringstream o;
  o << "  " << (edge.empty() ? "Polygon" : "OutlinedPolygon") << " 4";
  for (const PointF& p : q) o << Pt(p);
  o << " " << fill;
  if (!edge.empty()) o << " " << edge;
  o << "\n";
  return o.str();
}

std::string RectOps(const PlanFrame& fr, float x0, float z0, float x1, float z1, const std::string& fill,
                    const std::string& edge = {}) {
  const PointF q[4] = {fr.At(x0, z0), fr.At(x1, z0), fr.At(x1, z1), fr.At(x0, z1)};
  return Quad(q, fill, edge);
}

// A strip along From..To of the given width (ramps and stairs).
std::string StripOps(const PlanFrame& fr, const level::Block& b, const std::string& fill, const std::string& edge) {
  const float dx = b.to.x - b.from.x, dz = b.to.z - b.from.z, len = std::hypot(dx, dz);
  if (!(len > 0)) return {};
  const float nx = -dz / len * b.width / 2, nz = dx / len * b.width / 2;
  const PointF q[4] = {fr.At(b.from.x + nx, b.from.z + nz), fr.At(b.to.x + nx, b.to.z + nz),
                       fr.At(b.to.x - nx, b.to.z - nz), fr.At(b.from.x - nx, b.from.z - nz)};
  return Quad(q, fill, edge);
}

// A wall or fence: its solid stretches as lines, doors and gates left open,
// windows in the glass colour.
std::string WallOps(const PlanFrame& fr, const level::Block& b, float width, const std::string& colour) {
  const float dx = b.to.x - b.from.x, dz = b.to.z - b.from.z, len = std::hypot(dx, dz);
  if (!(len > 0)) return {};
  std::vector<level::Opening> openings = b.openings;
  std::sort(openings.begin(), openings.end(),
            [](const level::Opening& a, const level::Opening& c) { return a.at < c.at; });
  std::ostringstream o;
  const auto stretch = [&](float a, float c, const std::string& col) {
    a = std::clamp(a, 0.0f, len);
    c = std::clamp(c, 0.0f, len);
    if (!(c > a)) return;
    const PointF p = fr.At(b.from.x + dx * a / len, b.from.z + dz * a / len);
    const PointF q = fr.At(b.from.x + dx * c / len, b.from.z + dz * c / len);
    o << "  Line" << Pt(p) << Pt(q) << " " << width << " " << col << "\n";
  };
  float from = 0;
  for (const level::Opening& op : openings) {
    stretch(from, op.at, colour);
    if (op.type == level::Opening::kWindow) stretch(op.at, op.at + op.width, "RGB 170 205 225");
    from = std::max(from, op.at + op.width);
  }
  stretch(from, len, colour);
  return o.str();
}

Mark MarkOf(const PlanFrame& fr, const level::Block& b) {
  Mark m;
  const PlanColour c = MaterialColour(b.material);
  const float base = b.storey;
  switch (b.kind) {
    case level::Kind::Floor:
      m.top = base + b.height;
      m.ops = RectOps(fr, b.min.x, b.min.z, b.max.x, b.max.z, PlanShade(c, m.top));
      break;
    case level::Kind::Box:
      m.top = base + b.max.y;
      m.ops = RectOps(fr, b.min.x, b.min.z, b.max.x, b.max.z, PlanShade(c, m.top), PlanShade(c, m.top, 255, 0.6f));
      break;
    case level::Kind::Roof:
      // Shaded glass: the rooms and the people under it still show.
      m.top = base + b.height + 100;
      m.ops = RectOps(fr, b.min.x, b.min.z, b.max.x, b.max.z, PlanShade(c, 6, 120), PlanShade(c, 6, 255, 0.55f));
      break;
    case level::Kind::Wall:
      m.top = base + b.base + b.height;
      m.ops = WallOps(fr, b, std::max(fr.Length(b.thick), 3.0f), PlanShade(c, m.top, 255, 0.45f));
      break;
    case level::Kind::Fence:
      m.top = base + b.base + b.height;
      m.ops = WallOps(fr, b, 2.0f, PlanShade(c, m.top, 255, 0.7f));
      break;
    case level::Kind::Ramp:
    case level::Kind::Stairs:
      m.top = base + b.base + b.rise;
      m.ops = StripOps(fr, b, PlanShade(c, m.top), PlanShade(c, m.top, 255, 0.6f));
      break;
    case level::Kind::Tree: {
      // A crown seen from above, darker at its rim.
      m.top = base + b.height;
      const PointF p = fr.At(b.at.x, b.at.y);
      const float r = std::max(fr.Length(b.radius), 2.0f);
      std::ostringstream o;
      o << "  Disc" << Pt(p) << " " << r << " RGBA 40 78 34 230\n";
      o << "  Disc" << Pt(p) << " " << r * 0.65f << " RGBA 62 108 48 230\n";
      o << "  Disc" << Pt(p) << " " << std::max(r * 0.15f, 1.0f) << " RGB 80 60 40\n";
      m.ops = o.str();
      break;
    }
    case level::Kind::Pane:
    case level::Kind::Ladder:
      break;  // too small to show from above
  }
  return m;
}

}  // namespace

bool ParseLevelPictureFrames(const std::vector<std::uint8_t>& text, std::vector<LevelPictureFrame>& out,
                             std::string& error) {
  out.clear();
  TextReader r;
  r.OpenMemory(text.data(), text.size(), false);
  r.NameMemory(kFramesSource);
  while (!r.AtEnd() && !r.Failed() && !r.IsKeyword("END", true)) {
    r.SkipToken();
    const std::string path = r.ReadQuoted();
    LevelPictureFrame f;
    r.SkipToken();
    f.centreX = r.ReadFloat();
    r.SkipToken();
    f.centreY = r.ReadFloat();
    r.SkipToken();
    f.sizeX = r.ReadFloat();
    r.SkipToken();
    f.sizeY = r.ReadFloat();
    const std::size_t cut = path.find_last_of("\\/");
    f.level = plat::text::AsciiUpper(cut == std::string::npos ? path : path.substr(cut + 1));
    const auto sane = [](float v) { return std::isfinite(v) && std::abs(v) <= kMaxFrameExtent; };
    if (r.Failed() || f.level.empty() || !sane(f.centreX) || !sane(f.centreY) || !sane(f.sizeX) || !sane(f.sizeY) ||
        !(f.sizeX > 0) || !(f.sizeY > 0)) {
      error = std::string(kFramesSource) + ": the entry of \"" + path + "\" is damaged";
      return false;
    }
    out.push_back(std::move(f));
  }
  if (r.Failed()) {
    error = std::string(kFramesSource) + ": cannot be read";
    return false;
  }
  return true;
}

std::string LevelPictureRecipe(const level::LevelDesc& desc, const LevelPictureFrame& frame) {
  const PlanFrame fr(frame);
  std::vector<Mark> marks;
  for (const level::Block& b : desc.blocks)
    if (Mark m = MarkOf(fr, b); !m.ops.empty()) marks.push_back(std::move(m));
  // Painted from the lowest top up: what stands higher covers what is below.
  std::stable_sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& b) { return a.top < b.top; });
  std::ostringstream o;
  o << "Pack \"bmp1\"\n";
  o << "Picture \"bmp\\HUD\\LevelPics\\" << frame.level << ".tga\" " << kPictureSize << " " << kPictureSize << "\n";
  // Beyond the level's floors: rough country.
  o << "  Clear RGB 70 82 54\n  Grain 0 0 " << kPictureSize << " " << kPictureSize << " 10\n";
  for (const Mark& m : marks) o << m.ops;
  // Paper grain over everything, so wide floors do not look flat.
  o << "  Grain 0 0 " << kPictureSize << " " << kPictureSize << " 8\n";
  // The picture's edge, as a map sheet's.
  o << "  Frame 0 0 " << kPictureSize << " " << kPictureSize << " 2 RGB 40 36 28\n";
  o << "  Layout \"" << frame.level << ".sqb\" 0 0 " << kPictureSize << " " << kPictureSize << "\nEnd\n";
  return o.str();
}

bool AddLevelPictureTargets(GeneratorContext& ctx, std::string& error) {
  const fs::path framesPath = ctx.dataDir / kFramesSource;
  std::error_code ec;
  if (!fs::exists(framesPath, ec)) return true;
  std::vector<std::uint8_t> framesText;
  if (!ReadHost(framesPath, framesText)) {
    error = "cannot read " + framesPath.string();
    return false;
  }
  std::vector<LevelPictureFrame> frames;
  if (!ParseLevelPictureFrames(framesText, frames, error)) return false;
  // The game takes the newest entry of a level: the file's last.
  std::reverse(frames.begin(), frames.end());
  // Level folders by their upper-case names (packages ignore case).
  std::vector<std::pair<std::string, fs::path>> levels;
  for (const auto& e : fs::directory_iterator(ctx.dataDir / "levels", ec))
    if (e.is_directory() && fs::is_regular_file(e.path() / "level.txt"))
      levels.emplace_back(plat::text::AsciiUpper(e.path().filename().string()), e.path() / "level.txt");
  std::vector<std::string> done;
  for (const LevelPictureFrame& frame : frames) {
    if (std::find(done.begin(), done.end(), frame.level) != done.end()) continue;
    done.push_back(frame.level);
    const auto level =
        std::find_if(levels.begin(), levels.end(), [&](const auto& l) { return l.first == frame.level; });
    if (level == levels.end()) continue;  // a level of no source has no picture
    const fs::path source = level->second;
    std::vector<std::uint8_t> text;
    if (!ReadHost(source, text)) {
      error = "cannot read " + source.string();
      return false;
    }
    Hasher h;
    h.Add(kBuilderVersion);
    h.Add(kLevelPicturesVersion);
    h.Add(text);
    h.Add(framesText);
    ctx.targets.push_back(BuildTarget{
        "levelpic:" + frame.level, h.Hex(), [frame, source, text](std::vector<BuiltFile>& out, std::string& err) {
          level::LevelDesc desc;
          if (!level::ParseLevelDesc(text, source.string(), desc, err)) return false;
          return RunPictureRecipeText(source.string(), LevelPictureRecipe(desc, frame), Palette{}, out, err);
        }});
  }
  return true;
}

}  // namespace demo
