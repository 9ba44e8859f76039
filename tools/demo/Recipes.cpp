/*
 * Turns small text recipes into the files of the demo build: pictures with their layout texts,
 * frame lists, sounds, music tracks and videos. Each Run function wraps its input in a
 * RecipeReader, loops over top-level words and appends finished files to the caller's list. Errors
 * do not travel by return value alone: the reader writes the first problem into the caller's error
 * string, and an empty string is what lets the loops go on. That string must therefore be empty on
 * entry. After a failure the list may still hold files finished earlier.
 */
#include "demo/Recipes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

#include "core/TextReader.h"
#include "platform/sound/Wave.h"
#include "platform/text/Encoding.h"

namespace demo {

// Puts a carriage return before each line feed that lacks one, so "a\nb" becomes "a\r\nb" while
// "a\r\nb" passes unchanged. The i == 0 test keeps text[i - 1] from reaching before the start. The
// reserve is only a guess of one break per 16 characters; more breaks just make the vector grow.
std::vector<std::uint8_t> PlainText(const std::string& text) {
  std::vector<std::uint8_t> out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
    out.push_back(static_cast<std::uint8_t>(text[i]));
  }
  return out;
}

namespace {

// Reads one recipe file token by token; the first problem is kept with the
// recipe's name and the operation being read.
class RecipeReader {
 public:
  // Holds a reference to the caller's error string, which must outlive the reader. A file that
  // will not open sets the error at once, so the callers' loops do not start.
  RecipeReader(const std::string& hostPath, std::string& error) : path_(hostPath), error_(error) {
    if (!reader_.Open(hostPath, false)) Fail("cannot be read");
  }
  // A recipe made in memory by another step of the build; `name` labels errors.
  RecipeReader(const std::string& name, std::string text, std::string& error)
      : path_(name), text_(std::move(text)), error_(error) {
    // The reader is given a pointer into text_, so text_ must not be changed while tokens are
    // still being read.
    reader_.OpenMemory(text_.data(), text_.size(), false);
  }
  // There is no separate flag: text already in the caller's string counts as a failure, even when
  // it was there before this reader existed.
  bool ok() const { return error_.empty(); }
  bool AtEnd() { return reader_.AtEnd(); }
  void SetOp(const std::string& op) { op_ = op; }

  // Later calls are ignored, so the root cause is not overwritten by the errors that follow from
  // it. This lets callers carry on with fallback values and test ok() once. A message looks like:
  // menu.txt (Fill): expected a number, found 'x'.
  void Fail(const std::string& why) {
    if (!error_.empty()) return;
    error_ = path_ + (op_.empty() ? "" : " (" + op_ + ")") + ": " + why;
  }

  std::string Token() { return reader_.ReadToken(); }
  // Colour relies on a match consuming the word and on a mismatch leaving it in place for the next
  // test.
  bool Is(const char* key) { return reader_.IsKeyword(key, true); }

  std::string Quoted() {
    // A quoted value must be the next token: look before ReadQuoted skips ahead.
    std::string next = reader_.PeekToken();
    reader_.Rewind();
    if (next.empty() || next[0] != '"') {
      Fail("expected a quoted text, found '" + next + "'");
      return {};
    }
    return reader_.ReadQuoted();
  }

  // Parses the whole token or fails: from_chars takes no leading plus, so it is skipped first, and
  // p != e refuses trailing characters as in "12px".
  double Number() {
    std::string t = reader_.ReadToken();
    double v = 0;
    const char* b = t.data();
    const char* e = t.data() + t.size();
    if (!t.empty() && *b == '+') ++b;
    auto [p, ec] = std::from_chars(b, e, v);
    if (t.empty() || ec != std::errc() || p != e) Fail("expected a number, found '" + t + "'");
    // Pictures are at most 4096 pixels wide; larger numbers are mistakes.
    if (!(v >= -100000.0 && v <= 100000.0)) {
      // The range test is written as a negated "inside" so that NaN, which from_chars can parse,
      // also lands here. Returning 0 keeps the conversions in Int and Float well defined.
      Fail("number out of range: '" + t + "'");
      v = 0;
    }
    return v;
  }
  // Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. The range kept by Number means
  // the result fits an int.
  int Int() { return int(std::lround(Number())); }
  float Float() { return float(Number()); }

  std::uint32_t Colour(const Palette& pal) {
    if (Is("RGB")) {
      // Reading into separate locals fixes the order of the tokens. Calls placed directly as
      // arguments of Argb could run in any order. The same holds wherever several values are read
      // for one call.
      int r = Int(), g = Int(), b = Int();
      return Argb(255, r, g, b);
    }
    if (Is("RGBA")) {
      int r = Int(), g = Int(), b = Int(), a = Int();
      return Argb(a, r, g, b);
    }
    std::string name = reader_.ReadToken();
    // Tested before the palette, so an entry of that name in the palette has no effect here.
    if (name == "Transparent") return 0;
    if (!pal.Has(name)) Fail("unknown colour '" + name + "'");
    return pal.Get(name);
  }

  // One of the given words; its index.
  int Choice(std::initializer_list<const char*> words) {
    // The position in the list is the result, so callers depend on the order of the words they
    // pass. An unknown word sets the error and returns 0, the same value as the first word; ok()
    // tells the two apart.
    std::string t = reader_.ReadToken();
    int i = 0;
    for (const char* w : words) {
      if (t == w) return i;
      ++i;
    }
    std::string list;
    for (const char* w : words) list += std::string(list.empty() ? "" : ", ") + w;
    Fail("expected one of " + list + ", found '" + t + "'");
    return 0;
  }

 private:
  TextReader reader_;
  std::string path_;
  std::string text_;  // the recipe made in memory, read in place
  std::string op_;
  std::string& error_;
};

// Keeps the trailing backslash so a file name can be appended directly: "ui\menu.tga" gives "ui\"
// and a bare name gives an empty string.
std::string FolderOf(const std::string& gamePath) {
  std::size_t slash = gamePath.find_last_of('\\');
  return slash == std::string::npos ? std::string() : gamePath.substr(0, slash + 1);
}

std::string BaseName(const std::string& gamePath) {
  std::size_t slash = gamePath.find_last_of('\\');
  return slash == std::string::npos ? gamePath : gamePath.substr(slash + 1);
}

// Returned without the dot and in lower case, so "Menu.TGA" compares equal to "tga". A path with
// no dot gives an empty string.
std::string Extension(const std::string& gamePath) {
  std::size_t dot = gamePath.find_last_of('.');
  return dot == std::string::npos ? std::string() : plat::text::AsciiLower(gamePath.substr(dot + 1));
}

// Accepts relative paths with backslash separators. Empty paths, forward slashes, a leading
// backslash, colons and ".." are refused; the last is matched anywhere, so a name such as "a..b"
// is refused too.
bool SaneGamePath(const std::string& p) {
  if (p.empty() || p.find('/') != std::string::npos || p.find("..") != std::string::npos || p[0] == '\\' ||
      p.find(':') != std::string::npos)
    return false;
  return true;
}

// %g keeps six significant digits and drops trailing zeros: 1.0 is written as "1" and 0.5 as
// "0.5".
std::string FormatFloat(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", double(v));
  return buf;
}

// One rectangle of a picture, in pixels, that gets its own small text file beside the picture.
struct Layout {
  std::string name;
  int x, y, w, h;
  float scale;
  // The same size on every screen (pictures laid in the world).
  bool fixed = false;
};

// Encodes the painted image by its extension, then appends the picture followed by one text per
// layout. Nothing is appended if encoding fails. The sprites pointer may be null when the caller
// does not want the cut-out images.
bool FinishPicture(RecipeReader& rr, const std::string& path, const std::string& pack, const Image& img,
                   int jpegQuality, const std::vector<Layout>& layouts, std::vector<BuiltFile>& out,
                   std::vector<Sprite>* sprites) {
  std::string ext = Extension(path);
  BuiltFile f{path, {}, pack};
  if (ext == "tga")
    f.bytes = EncodeTga(img);
  else if (ext == "bmp")
    f.bytes = EncodeBmp(img);
  else if (ext == "jpg")
    f.bytes = EncodeJpeg(img, jpegQuality);
  else {
    rr.Fail("a picture is written as .tga, .bmp or .jpg, not '" + path + "'");
    return false;
  }
  // An empty result is taken as the encoder's sign of failure.
  if (f.bytes.empty()) {
    rr.Fail("could not encode " + path);
    return false;
  }
  out.push_back(std::move(f));
  std::string folder = FolderOf(path);
  for (const Layout& l : layouts) {
    std::string text = "MasterName \"" + BaseName(path) + "\"\nStartX " + std::to_string(l.x) + "\nStartY " +
                       std::to_string(l.y) + "\nWidth " + std::to_string(l.w) + "\nHeight " + std::to_string(l.h) +
                       "\n";
    // A scale of 1 is left out unless the layout is fixed. LayoutFixed with 1 thus writes "Scale
    // 1" and DisableAutoScale, while LayoutScaled with 1 writes neither.
    if (l.scale != 1.0f || l.fixed) text += "Scale " + FormatFloat(l.scale) + "\n";
    if (l.fixed) text += "DisableAutoScale\n";
    out.push_back(BuiltFile{folder + l.name, PlainText(text), pack});
    if (sprites) sprites->push_back(Sprite{folder + l.name, img.Crop(l.x, l.y, l.w, l.h)});
  }
  // Without layouts the whole picture is the sprite, under its own path; with layouts only the
  // crops are handed over.
  if (sprites && layouts.empty()) sprites->push_back(Sprite{path, img});
  return true;
}

// Reads the path and size, then paints each operation as soon as it is read, so the order in the
// recipe is the order of layers. An operation whose values failed to parse may still paint with
// fallback values; this does not matter because the ok() test after the loop drops the image.
bool ReadPicture(RecipeReader& rr, const Palette& pal, const std::string& pack, std::vector<BuiltFile>& out,
                 std::vector<Sprite>* sprites) {
  rr.SetOp("Picture");
  std::string path = rr.Quoted();
  int w = rr.Int(), h = rr.Int();
  if (!rr.ok()) return false;
  if (!SaneGamePath(path)) {
    rr.Fail("bad picture path '" + path + "'");
    return false;
  }
  // Checked before the image is created, since these numbers decide how much memory it takes.
  if (w < 1 || h < 1 || w > 4096 || h > 4096) {
    rr.Fail("picture size must be 1..4096");
    return false;
  }
  rr.SetOp(path);
  Image img(w, h, 0);
  Painter p(img, pal);
  std::vector<Layout> layouts;
  int quality = 90;
  while (rr.ok()) {
    std::string op = rr.Token();
    // An empty token means the input ran out before End closed the picture.
    if (op.empty()) {
      rr.Fail("missing End");
      return false;
    }
    rr.SetOp(path + ": " + op);
    if (op == "End") break;
    if (op == "Clear") {
      p.Clear(rr.Colour(pal));
    } else if (op == "Fill" || op == "Replace" || op == "Gradient" || op == "HGradient" || op == "Panel" ||
               op == "Inset" || op == "Grain" || op == "Hatch" || op == "Grid" || op == "Frame" || op == "Bevel" ||
               op == "TitleBar" || op == "Button" || op == "Field" || op == "Text") {
      // These operations all begin with the same rectangle, so it is read once and each branch
      // reads just what follows. The branches must consume exactly their own values, or the next
      // operation name is read from the wrong place.
      int x = rr.Int(), y = rr.Int(), rw = rr.Int(), rh = rr.Int();
      if (op == "Fill") p.Fill(x, y, rw, rh, rr.Colour(pal));
      if (op == "Replace") p.Replace(x, y, rw, rh, rr.Colour(pal));
      if (op == "Gradient") {
        std::uint32_t a = rr.Colour(pal), b = rr.Colour(pal);
        p.GradientV(x, y, rw, rh, a, b);
      }
      if (op == "HGradient") {
        std::uint32_t a = rr.Colour(pal), b = rr.Colour(pal);
        p.GradientH(x, y, rw, rh, a, b);
      }
      if (op == "Panel") p.Panel(x, y, rw, rh);
      if (op == "Inset") p.Inset(x, y, rw, rh);
      // The seed comes from the position, so a rebuild gives the same grain. At x 10, y 2 it is 10
      // + 14 = 24. Different corners can share a seed: (7, 0) and (0, 1) both give 7.
      if (op == "Grain") p.Grain(x, y, rw, rh, rr.Int(), std::uint32_t(x + y * 7));
      if (op == "Grid") {
        int step = rr.Int();
        p.Grid(x, y, rw, rh, step, rr.Colour(pal));
      }
      if (op == "Hatch") {
        int step = rr.Int();
        p.Hatch(x, y, rw, rh, step, rr.Colour(pal));
      }
      if (op == "Frame") {
        int t = rr.Int();
        p.Frame(x, y, rw, rh, t, rr.Colour(pal));
      }
      if (op == "Bevel") {
        int bw = rr.Int();
        std::uint32_t a = rr.Colour(pal), b = rr.Colour(pal);
        p.Bevel(x, y, rw, rh, bw, a, b);
      }
      if (op == "TitleBar") p.TitleBar(x, y, rw, rh, rr.Quoted());
      if (op == "Button") {
        std::string label = rr.Quoted();
        p.Button(x, y, rw, rh, label, rr.Choice({"Normal", "Lit", "Pressed", "Disabled"}));
      }
      if (op == "Field") p.Field(x, y, rw, rh, rr.Choice({"Plain", "Focused"}) == 1);
      if (op == "Text") {
        std::string text = rr.Quoted();
        std::string face = rr.Quoted();
        int size = rr.Int(), tracking = rr.Int();
        if (size < 4 || size > 256 || tracking < -20 || tracking > 100) rr.Fail("text size 4..256, tracking -20..100");
        std::uint32_t colour = rr.Colour(pal);
        // The words must stay in the order of the Align enumerators, because the index is cast
        // straight to the enum.
        auto align = static_cast<Align>(rr.Choice({"Left", "Centre", "Right"}));
        bool shadow = rr.Choice({"NoShadow", "Shadow"}) == 1;
        // Testing ok() first keeps an out-of-range size away from the font layer, and means a
        // false from Text can be reported as a font problem.
        if (rr.ok() && !p.Text(x, y, rw, rh, text, face, size, tracking, colour, align, shadow))
          rr.Fail("no font for '" + face + "'");
      }
    } else if (op == "Polygon" || op == "OutlinedPolygon") {
      int n = rr.Int();
      // Leaves at once rather than at the end of the loop, because n sizes the vector below and a
      // negative count would turn into a huge one.
      if (n < 3 || n > 64) {
        rr.Fail("a polygon has 3..64 points");
        return false;
      }
      std::vector<PointF> pts(static_cast<std::size_t>(n));
      for (auto& pt : pts) {
        pt.x = rr.Float();
        pt.y = rr.Float();
      }
      std::uint32_t fill = rr.Colour(pal);
      if (op == "Polygon")
        p.Polygon(pts, fill);
      else
        p.OutlinedPolygon(pts, fill, rr.Colour(pal));
    } else if (op == "Contours") {
      float cx = rr.Float(), cy = rr.Float(), r0 = rr.Float(), step = rr.Float();
      int count = rr.Int();
      float wobble = rr.Float();
      int seed = rr.Int();
      float lw = rr.Float();
      std::uint32_t colour = rr.Colour(pal);
      // Fail does not leave the branch; the ok() test on the next line is what stops a bad count
      // from being painted.
      if (count < 0 || count > 64) rr.Fail("at most 64 contour rings");
      if (rr.ok()) p.Contours(cx, cy, r0, step, count, wobble, std::uint32_t(seed), lw, colour);
    } else if (op == "Copy") {
      int sx = rr.Int(), sy = rr.Int(), cw = rr.Int(), ch = rr.Int(), dx = rr.Int(), dy = rr.Int();
      p.Copy(sx, sy, cw, ch, dx, dy);
    } else if (op == "Desaturate") {
      int dx = rr.Int(), dy = rr.Int(), dw = rr.Int(), dh = rr.Int();
      float amount = rr.Float(), darken = rr.Float();
      p.Desaturate(dx, dy, dw, dh, std::clamp(amount, 0.0f, 1.0f), std::clamp(darken, 0.0f, 1.0f));
    } else if (op == "Line") {
      float x0 = rr.Float(), y0 = rr.Float(), x1 = rr.Float(), y1 = rr.Float(), lw = rr.Float();
      p.Line(x0, y0, x1, y1, lw, rr.Colour(pal));
    } else if (op == "Disc") {
      float cx = rr.Float(), cy = rr.Float(), r = rr.Float();
      p.Disc(cx, cy, r, rr.Colour(pal));
    } else if (op == "Ring") {
      float cx = rr.Float(), cy = rr.Float(), r = rr.Float(), rw = rr.Float();
      p.Ring(cx, cy, r, rw, rr.Colour(pal));
    } else if (op == "Rivet") {
      float cx = rr.Float(), cy = rr.Float();
      p.Rivet(cx, cy, rr.Float());
    } else if (op == "Quality") {
      // Out-of-range values are pulled in rather than refused, so 5 becomes 10. The value is used
      // when End is reached, so it may stand anywhere in the recipe and the last one wins.
      quality = std::clamp(rr.Int(), 10, 100);
    } else if (op == "Layout" || op == "LayoutScaled" || op == "LayoutFixed") {
      Layout l;
      l.name = rr.Quoted();
      l.x = rr.Int();
      l.y = rr.Int();
      l.w = rr.Int();
      l.h = rr.Int();
      // Only the scaled and fixed forms carry a scale after the rectangle; a plain Layout must not
      // have one.
      l.scale = op == "LayoutScaled" || op == "LayoutFixed" ? rr.Float() : 1.0f;
      l.fixed = op == "LayoutFixed";
      // Stops before the checks below so they see only values that were really read. The sums
      // there cannot overflow, as Number limits each term to 100000. On a picture 256 wide, x 200
      // with width 57 reaches 257 and is refused.
      if (!rr.ok()) return false;
      // The layout names its picture relative to its own folder, so both share one folder.
      if (l.name.empty() || l.name.find('\\') != std::string::npos || Extension(l.name) != "sqb")
        rr.Fail("a layout is a plain \".sqb\" name beside its picture");
      else if (l.w < 1 || l.h < 1 || l.x < 0 || l.y < 0 || l.x + l.w > w || l.y + l.h > h)
        rr.Fail("layout rectangle outside the picture");
      else if (!(l.scale > 0.0f))
        rr.Fail("layout scale must be above 0");
      layouts.push_back(l);
    } else {
      rr.Fail("unknown operation");
    }
  }
  if (!rr.ok()) return false;
  return FinishPicture(rr, path, pack, img, quality, layouts, out, sprites);
}

// Builds a text list with an optional period line followed by one frame name per line, and appends
// it once End is reached.
bool ReadIfl(RecipeReader& rr, const std::string& pack, std::vector<BuiltFile>& out) {
  rr.SetOp("Ifl");
  std::string path = rr.Quoted();
  if (!rr.ok()) return false;
  if (!SaneGamePath(path) || Extension(path) != "ifl") {
    rr.Fail("bad list path '" + path + "'");
    return false;
  }
  rr.SetOp(path);
  std::string text;
  int frames = 0;
  while (rr.ok()) {
    std::string op = rr.Token();
    if (op.empty()) {
      rr.Fail("missing End");
      return false;
    }
    if (op == "End") break;
    // The period is accepted only while the text is empty. After a frame or an earlier period the
    // word falls through to the unknown key error.
    if (op == "Period" && text.empty()) {
      float period = rr.Float();
      if (!(period > 0)) rr.Fail("the period must be above 0");
      text += "Period " + FormatFloat(period) + "\n";
    } else if (op == "Frame") {
      std::string name = rr.Quoted();
      // Names with spaces are refused, as is an empty name, which would leave a blank line in the
      // list.
      if (name.empty() || name.find(' ') != std::string::npos) rr.Fail("bad frame name");
      text += name + "\n";
      ++frames;
    } else {
      rr.Fail("unknown key '" + op + "'");
    }
  }
  // Frames are counted separately because a period line alone already makes the text non-empty.
  if (rr.ok() && frames == 0) rr.Fail("a list names at least one frame");
  if (!rr.ok()) return false;
  // Frames are read line by line up to a carriage return, so CR LF matters here.
  out.push_back(BuiltFile{path, PlainText(text), pack});
  return true;
}

}  // namespace

// Adds or replaces palette entries and stops at the first error; entries set before it remain in
// the palette.
bool LoadPalette(const std::string& hostPath, Palette& palette, std::string& error) {
  RecipeReader rr(hostPath, error);
  while (rr.ok() && !rr.AtEnd()) {
    std::string op = rr.Token();
    if (op.empty()) break;
    rr.SetOp(op);
    if (op != "Colour") {
      rr.Fail("expected Colour");
      break;
    }
    std::string name = rr.Token();
    // All four components are required here, alpha last, while Argb takes alpha first.
    int r = rr.Int(), g = rr.Int(), b = rr.Int(), a = rr.Int();
    if (rr.ok()) palette.Set(name, Argb(a, r, g, b));
  }
  return rr.ok();
}

namespace {
// Shared loop of the file and in-memory variants. A Pack word applies to everything after it until
// the next one; before the first, the pack name is empty. The results of ReadPicture and ReadIfl
// can be ignored because each false return leaves the error set, which ends the loop.
bool RunPictureRecipeFrom(RecipeReader& rr, const Palette& palette, std::vector<BuiltFile>& out,
                          std::vector<Sprite>* sprites) {
  std::string pack;
  while (rr.ok() && !rr.AtEnd()) {
    std::string op = rr.Token();
    if (op.empty()) break;
    rr.SetOp(op);
    if (op == "Pack")
      pack = rr.Quoted();
    else if (op == "Picture")
      ReadPicture(rr, palette, pack, out, sprites);
    else if (op == "Ifl")
      ReadIfl(rr, pack, out);
    else
      rr.Fail("expected Pack, Picture or Ifl");
  }
  return rr.ok();
}
}  // namespace

bool RunPictureRecipe(const std::string& hostPath, const Palette& palette, std::vector<BuiltFile>& out,
                      std::vector<Sprite>* sprites, std::string& error) {
  RecipeReader rr(hostPath, error);
  return RunPictureRecipeFrom(rr, palette, out, sprites);
}

// Same as the file variant, except that no sprites are collected and `name` takes the place of the
// path in errors.
bool RunPictureRecipeText(const std::string& name, const std::string& text, const Palette& palette,
                          std::vector<BuiltFile>& out, std::string& error) {
  RecipeReader rr(name, text, error);
  return RunPictureRecipeFrom(rr, palette, out, nullptr);
}

// ---------------------------------------------------------------------------
// Sounds

namespace {

// Clamps before scaling, so overlapping voices that add up to 1.3 are flattened to 32767 instead
// of wrapping to a negative sample.
std::vector<std::uint8_t> EncodeWav(const std::vector<float>& samples, int rate) {
  std::vector<std::int16_t> pcm(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i)
    pcm[i] = std::int16_t(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
  return plat::sound::PcmWaveBytes(pcm, 1, std::uint32_t(rate));
}

// Deterministic white noise in -1..1.
float NoiseAt(std::uint32_t i) {
  // A hash of the index with no stored state: the same index gives the same value on each build.
  // The multiplications rely on unsigned wrap-around.
  i = i * 1664525u + 1013904223u;
  i ^= i >> 16;
  i *= 0x7feb352du;
  i ^= i >> 15;
  // The low 16 bits, 0..65535, are mapped to the range: 0 gives -1 and 65535 gives 2 - 1 = 1.
  return float(i & 0xffffu) / 32767.5f - 1.0f;
}

// Adds each voice into one float buffer and encodes it after End. The file is appended with an
// empty pack name, which RunSoundRecipe fills in.
bool ReadSound(RecipeReader& rr, std::vector<BuiltFile>& out) {
  rr.SetOp("Sound");
  std::string path = rr.Quoted();
  int rate = rr.Int();
  if (!rr.ok()) return false;
  if (!SaneGamePath(path) || Extension(path) != "wav") {
    rr.Fail("bad sound path '" + path + "'");
    return false;
  }
  if (rate < 8000 || rate > 48000) {
    rr.Fail("rate must be 8000..48000");
    return false;
  }
  rr.SetOp(path);
  std::vector<float> mix;
  // Turns seconds into the sample range a up to but not including b, and grows the mix to reach b;
  // gaps between voices stay silent. At rate 22050, start 0.5 and length 0.25 give a = 11025 and b
  // = 16537, the fraction cut off. On false, a and b are unset, so callers must return.
  auto span = [&](float start, float length, std::size_t& a, std::size_t& b) {
    if (start < 0 || length <= 0 || start + length > 10.0f) {
      rr.Fail("a voice lies within 0..10 s and lasts more than 0");
      return false;
    }
    a = std::size_t(start * rate);
    b = std::size_t((start + length) * rate);
    if (mix.size() < b) mix.resize(b, 0.0f);
    return true;
  };
  while (rr.ok()) {
    std::string op = rr.Token();
    if (op.empty()) {
      rr.Fail("missing End");
      return false;
    }
    rr.SetOp(path + ": " + op);
    if (op == "End") break;
    if (op == "Tone") {
      float start = rr.Float(), length = rr.Float(), f0 = rr.Float(), f1 = rr.Float(), amp = rr.Float();
      int wave = rr.Choice({"Sine", "Square", "Triangle"});
      float decay = rr.Float();
      std::size_t a, b;
      if (!rr.ok() || !span(start, length, a, b)) return false;
      double phase = 0;
      for (std::size_t i = a; i < b; ++i) {
        float t = float(i - a) / float(rate);
        // The frequency moves in a straight line over the length: from 440 to 880 it is 660
        // halfway.
        float f = f0 + (f1 - f0) * t / length;
        // The phase is summed sample by sample instead of computed from t, so the wave stays
        // continuous while the frequency slides.
        phase += 2.0 * std::numbers::pi * f / rate;
        double s = std::sin(phase);
        if (wave == 1) s = s >= 0 ? 1.0 : -1.0;
        // The arcsine of a sine rises and falls in straight lines between -pi/2 and pi/2; the
        // factor 2/pi brings that back to -1..1.
        if (wave == 2) s = 2.0 / std::numbers::pi * std::asin(s);
        float attack = std::min(1.0f, t / 0.0015f);  // no click at the start
        // decay is a time in seconds: after that long the level is down to about 0.37. Zero or
        // less means a steady level.
        float env = decay > 0 ? std::exp(-t / decay) : 1.0f;
        // Fades out over the last 2 ms to avoid a click; 1 ms before the end the factor is one
        // half.
        float release = std::min(1.0f, (length - t) / 0.002f);
        mix[i] += float(s) * amp * attack * env * release;
      }
    } else if (op == "Noise") {
      float start = rr.Float(), length = rr.Float(), amp = rr.Float(), decay = rr.Float(), cutoff = rr.Float();
      std::size_t a, b;
      if (!rr.ok() || !span(start, length, a, b)) return false;
      // Weight of a one-pole low-pass filter. A cutoff of 1000 at rate 22050 gives about 0.25, so
      // each step moves a quarter of the way to the new noise value. A cutoff of 0 or less gives
      // 1, which passes the noise unfiltered.
      float k = cutoff > 0 ? 1.0f - std::exp(float(-2.0 * std::numbers::pi * cutoff / rate)) : 1.0f;
      float state = 0;
      for (std::size_t i = a; i < b; ++i) {
        float t = float(i - a) / float(rate);
        // The index counts from the start of the sound, not of the voice, so two noise voices
        // overlapping in time draw on the same raw values.
        state += k * (NoiseAt(std::uint32_t(i)) - state);
        float env = decay > 0 ? std::exp(-t / decay) : 1.0f;
        float release = std::min(1.0f, (length - t) / 0.002f);
        mix[i] += state * amp * env * release;
      }
    } else {
      rr.Fail("unknown voice");
    }
  }
  if (!rr.ok()) return false;
  // Reached when End comes without a voice, or when the voices are too short to cover a single
  // sample.
  if (mix.empty()) {
    rr.Fail("a sound needs at least one voice");
    return false;
  }
  out.push_back(BuiltFile{path, EncodeWav(mix, rate), ""});
  return true;
}

}  // namespace

// Each Track is a quoted path followed by all keys in a fixed order. The values are range-checked
// before the costly step of making the track.
bool RunMusicRecipe(const std::string& hostPath, std::vector<BuiltFile>& out, std::string& error) {
  RecipeReader rr(hostPath, error);
  while (rr.ok() && !rr.AtEnd()) {
    const std::string op = rr.Token();
    if (op.empty()) break;
    rr.SetOp(op);
    if (op != "Track") {
      rr.Fail("expected Track");
      break;
    }
    MusicRecipe m;
    m.path = rr.Quoted();
    // No ok() test is needed after Quoted: a failed read gives an empty path, which is refused
    // here, and Fail keeps the earlier message.
    if (!SaneGamePath(m.path) || Extension(m.path) != "mp3") {
      rr.Fail("bad track path '" + m.path + "'");
      break;
    }
    rr.SetOp(m.path);
    // The keys are std::string so that the comparisons below compare text; with const char* they
    // would compare pointers.
    for (const std::string key : {"Seconds", "Tempo", "Root", "Mode", "Pad", "Bass", "Arp", "Drums", "Seed"}) {
      if (rr.Token() != key) {
        rr.Fail("expected " + key);
        // Leaves only the key loop; the ok() test after it ends the outer one.
        break;
      }
      if (key == "Seconds") m.seconds = rr.Float();
      if (key == "Tempo") m.tempo = rr.Float();
      if (key == "Root") m.root = rr.Int();
      if (key == "Mode") m.minor = rr.Choice({"major", "minor"}) == 1;
      if (key == "Pad") m.pad = rr.Float();
      if (key == "Bass") m.bass = rr.Float();
      if (key == "Arp") m.arp = rr.Float();
      if (key == "Drums") m.drums = rr.Float();
      if (key == "Seed") m.seed = rr.Int();
    }
    if (!rr.ok()) break;
    if (m.seconds < 1 || m.seconds > 120 || m.tempo < 30 || m.tempo > 240 || m.root < 24 || m.root > 72) {
      rr.Fail("seconds 1..120, tempo 30..240, root 24..72");
      break;
    }
    BuiltFile f{m.path, {}, ""};
    // Gets the same error string the reader uses, so its message reaches the caller directly,
    // without the path and operation that Fail adds.
    if (!MakeMusicTrack(m, f.bytes, error)) return false;
    out.push_back(std::move(f));
  }
  return rr.ok();
}

// Follows the same pattern as RunMusicRecipe: fixed key order, then range checks, then the file is
// made and appended.
bool RunVideoRecipe(const std::string& hostPath, std::vector<BuiltFile>& out, std::string& error) {
  RecipeReader rr(hostPath, error);
  while (rr.ok() && !rr.AtEnd()) {
    const std::string op = rr.Token();
    if (op.empty()) break;
    rr.SetOp(op);
    if (op != "Video") {
      rr.Fail("expected Video");
      break;
    }
    VideoRecipe v;
    v.path = rr.Quoted();
    if (!SaneGamePath(v.path) || Extension(v.path) != "bik") {
      rr.Fail("bad video path '" + v.path + "'");
      break;
    }
    rr.SetOp(v.path);
    for (const std::string key : {"Seconds", "Width", "Height", "Fps", "Style", "Title", "Seed"}) {
      if (rr.Token() != key) {
        rr.Fail("expected " + key);
        break;
      }
      if (key == "Seconds") v.seconds = rr.Float();
      if (key == "Width") v.width = rr.Int();
      if (key == "Height") v.height = rr.Int();
      if (key == "Fps") v.fps = rr.Int();
      // Stored as an index, logo 0 and death 1, so the order of the words matters.
      if (key == "Style") v.style = rr.Choice({"logo", "death"});
      if (key == "Title") v.title = rr.Quoted();
      if (key == "Seed") v.seed = rr.Int();
    }
    if (!rr.ok()) break;
    // The limits are tested together after all keys are read, so one message covers whichever
    // value is wrong. Odd sizes are refused: 321 by 240 fails although both lie within the ranges.
    if (v.seconds < 1 || v.seconds > 30 || v.width < 16 || v.width > 1280 || v.height < 16 || v.height > 720 ||
        v.width % 2 || v.height % 2 || v.fps < 5 || v.fps > 60) {
      rr.Fail("seconds 1..30, even width 16..1280 and height 16..720, fps 5..60");
      break;
    }
    BuiltFile f{v.path, {}, ""};
    if (!MakeVideo(v, f.bytes, error)) return false;
    out.push_back(std::move(f));
  }
  return rr.ok();
}

// Handles Pack as the picture recipes do: the name holds for all sounds after it until it is
// changed.
bool RunSoundRecipe(const std::string& hostPath, std::vector<BuiltFile>& out, std::string& error) {
  RecipeReader rr(hostPath, error);
  std::string pack;
  while (rr.ok() && !rr.AtEnd()) {
    std::string op = rr.Token();
    if (op.empty()) break;
    rr.SetOp(op);
    if (op == "Pack") {
      pack = rr.Quoted();
    } else if (op == "Sound") {
      std::size_t before = out.size();
      // The pack is set on the file just appended; the size comparison makes sure back() is that
      // new file and not an older one.
      if (ReadSound(rr, out) && out.size() > before) out.back().pack = pack;
    } else {
      rr.Fail("expected Pack or Sound");
    }
  }
  return rr.ok();
}

}  // namespace demo
