// A contact sheet of the pictures the recipes make, for looking at them all at once.
#include <algorithm>
#include <filesystem>
#include <map>

#include "demo/BuildSupport.h"
#include "demo/Builder.h"
#include "demo/Painter.h"
#include "demo/Recipes.h"
#include "platform/text/Encoding.h"
#include "render/FontMaker.h"

namespace fs = std::filesystem;

namespace demo {

namespace {

// Box-filtered reduction to fit `maxW` x `maxH`; pictures that fit stay as they are.
Image Shrink(const Image& src, int maxW, int maxH) {
  // Returning early also means this never enlarges a picture; only Enlarge does that.
  if (src.width <= maxW && src.height <= maxH) return src;
  // The smaller ratio wins, so the shape is kept and both limits hold: 1024 x 768 into 520 x 400
  // gives f = 0.5078 and a 520 x 390 result.
  float f = std::min(float(maxW) / float(src.width), float(maxH) / float(src.height));
  // A very long, thin picture would round down to zero pixels on its short side, so each side
  // keeps at least one.
  int w = std::max(1, int(src.width * f)), h = std::max(1, int(src.height * f));
  Image out(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Each output pixel averages the source columns from x0 up to but not including x1.
      // Neighbouring boxes meet without gaps: going from 1024 to 520, pixel 0 takes column 0 and
      // pixel 1 takes columns 1 and 2. The max keeps a box from being empty.
      int x0 = x * src.width / w, x1 = std::max(x0 + 1, (x + 1) * src.width / w);
      int y0 = y * src.height / h, y1 = std::max(y0 + 1, (y + 1) * src.height / h);
      long a = 0, r = 0, g = 0, b = 0, n = 0;
      for (int j = y0; j < y1; ++j)
        for (int i = x0; i < x1; ++i) {
          std::uint32_t c = src.At(i, j);
          a += AlphaOf(c);
          // Colours are weighted by alpha so that the hidden colour of transparent pixels does not
          // bleed into the edges.
          r += RedOf(c) * AlphaOf(c);
          g += GreenOf(c) * AlphaOf(c);
          b += BlueOf(c) * AlphaOf(c);
          ++n;
        }
      // Alpha is averaged over the pixel count, but colour over the alpha sum: one opaque red
      // pixel beside one clear pixel gives alpha 127 and still full red 255. A wholly clear box
      // has no alpha sum to divide by and becomes 0.
      out.At(x, y) = a ? Argb(int(a / n), int(r / a), int(g / a), int(b / a)) : 0;
    }
  return out;
}

Image Enlarge(const Image& src, int f) {
  Image out(src.width * f, src.height * f);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) out.At(x, y) = src.At(x / f, y / f);
  return out;
}

// Blends `src` stretched to w x h at (x, y), sampling the nearest texel as
// the game's sprites do.
void PutStretched(Image& dst, const Image& src, int x, int y, int w, int h) {
  // The sampling below divides by w and h and clamps to the last texel, so all of them must exist.
  if (src.Empty() || w <= 0 || h <= 0) return;
  // Starting at -y skips the rows above the picture without moving the sampling: with y = -30 the
  // first row drawn is j = 30, still taken from its proper place in src.
  for (int j = std::max(0, -y); j < h && y + j < dst.height; ++j)
    for (int i = std::max(0, -x); i < w && x + i < dst.width; ++i) {
      // The half samples at the pixel's centre: 4 texels stretched to 8 pixels give 0, 0, 1, 1, 2,
      // 2, 3, 3. The min guards against float rounding at the far edge.
      int sx = std::min(src.width - 1, int((i + 0.5f) * float(src.width) / float(w)));
      int sy = std::min(src.height - 1, int((j + 0.5f) * float(src.height) / float(h)));
      dst.At(x + i, y + j) = BlendOver(dst.At(x + i, y + j), src.At(sx, sy));
    }
}

// One set of the game's glyph-texture fonts, drawn as the game draws them.
class GameFonts {
 public:
  bool Load(const fs::path& makerFile, std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (!ReadHost(makerFile, bytes)) {
      error = "cannot read " + makerFile.string();
      return false;
    }
    // Only the first block of the maker file is drawn; any further sets are parsed and left out.
    std::vector<FontMakerBlock> blocks;
    if (!ParseFontMakerSource(bytes, blocks, error)) return false;
    for (int i = 0; i < kFontCount; ++i) {
      if (!RasteriseFont(blocks.front().fonts[std::size_t(i)], fonts_[i], error)) return false;
      // Must follow the rasterising, which supplies the cell sizes and texture width that the
      // boxes are worked out from.
      PlaceGlyphCells(fonts_[i].cellWidth.data(), fonts_[i].cellHeight.data(), fonts_[i].width, boxes_[i]);
    }
    name_ = blocks.front().MemberName();
    return true;
  }
  const std::string& Name() const { return name_; }
  // As GetTextHeight: the tallest glyph rectangle of the text.
  int Height(const std::string& cp1251, int font) const {
    // Bytes below kFirstGlyph have no glyph and count for nothing, so text without glyphs has
    // height 0; callers that divide or step by the result raise it to 1.
    int h = 0;
    for (unsigned char c : cp1251)
      if (c >= kFirstGlyph) h = std::max(h, Rect(font, c).h);
    return h;
  }
  int Width(const std::string& cp1251, int font) const {
    // Adds the same rectangle widths that Draw advances by, and skips the same bytes, so the sum
    // is exactly where Draw would put the next glyph. The console caret relies on this.
    int w = 0;
    for (unsigned char c : cp1251)
      if (c >= kFirstGlyph) w += Rect(font, c).w;
    return w;
  }
  // Glyphs in `argb` (alpha from the coverage), outlines of framed fonts in black.
  void Draw(Image& img, int x, int y, const std::string& cp1251, int font, std::uint32_t argb) const {
    const FontImage& f = fonts_[font];
    // The bytes are read as unsigned because Cyrillic letters lie above 127 in Windows-1251 and
    // would be negative, and so skipped, in a signed char.
    for (unsigned char c : cp1251) {
      if (c < kFirstGlyph) continue;
      GlyphBox r = Rect(font, c);
      for (int j = 0; j < r.h; ++j)
        for (int i = 0; i < r.w; ++i) {
          int px = x + i, py = y + j;
          if (px < 0 || py < 0 || px >= img.width || py >= img.height) continue;
          std::size_t at = std::size_t(r.y + j) * std::size_t(f.width) + std::size_t(r.x + i);
          // Kind 0 is the glyph body, blended by its coverage; kind 1 is the outline, painted
          // solid black whatever the text colour. Pixels of other kinds leave the picture as it
          // is.
          if (f.kind[at] == 0)
            img.At(px, py) = BlendOver(img.At(px, py), argb, f.intensity[at]);
          else if (f.kind[at] == 1)
            img.At(px, py) = BlendOver(img.At(px, py), 0xff000000);
        }
      x += r.w;
    }
  }

 private:
  // The caller must have checked that c is at least kFirstGlyph, or the index would be negative.
  GlyphBox Rect(int font, unsigned char c) const {
    return GlyphRect(boxes_[font][c - kFirstGlyph], fonts_[font].Framed());
  }
  // fonts_ and boxes_ share the font index: boxes_[f] says where the glyphs lie in the texture of
  // fonts_[f]. Both are usable only after Load has returned true.
  FontImage fonts_[kFontCount];
  GlyphBox boxes_[kFontCount][kGlyphCount];
  std::string name_;
};

// The eleven fonts of a set on a panel, each with a sample line.
Image FontSpecimen(const GameFonts& fonts) {
  static const char* kNames[kFontCount] = {"Tiny",         "Small",       "Medium",    "Large",
                                           "Huge",         "Bold",        "SmallBold", "SmallFramed",
                                           "MediumFramed", "LargeFramed", "HugeFramed"};
  // Converted because the fonts take one Windows-1251 byte per glyph, while this source is in
  // UTF-8. The sample covers Latin, digits, punctuation and Cyrillic.
  const std::string sample = plat::text::Utf8ToCp1251(" - Squad ready: 3 rifles, 120 rounds. Отряд готов.");
  const int width = 800;
  int height = 8;
  // The drawing loop below steps by the same amount, so the two must change together or the last
  // lines fall outside the panel.
  for (int i = 0; i < kFontCount; ++i) height += fonts.Height("Tg", i) + 6;
  Image img(width, height, Argb(255, 52, 58, 34));
  int y = 6;
  for (int i = 0; i < kFontCount; ++i) {
    fonts.Draw(img, 8, y, std::to_string(i) + " " + kNames[i] + sample, i, 0xfff7f6fa);
    y += fonts.Height("Tg", i) + 6;
  }
  return img;
}

// The console over the front-end background at 800 x 600, in its full or its
// small size, the way the console lays itself out.
Image ConsoleMockup(const GameFonts& fonts, const Image* background, const Image* body, const Image* edit,
                    const Image* caret, bool full) {
  const int w = 800, h = 600, consoleFont = fsSmallBold;
  Image img(w, h, 0xff000000);
  if (background) PutStretched(img, *background, 0, 0, w, h);
  // Rows are measured in the medium font although the text is drawn in consoleFont; the max
  // protects the division below.
  int lineHeight = std::max(1, fonts.Height("T", fsMediumFont));
  // One row is held back for the edit line. With 16-pixel rows, 600 / 16 = 37, so n = 36 and the
  // body is 576 high.
  int n = h / lineHeight - 1;
  int bodyHeight = n * lineHeight;
  // The small console is the full-size body slid upwards so that its bottom edge is at row 14.
  // With n = 36 and 16-pixel rows, top is -352, the body ends at 224 and the edit line follows it.
  int top = full ? 0 : (14 - n) * lineHeight;
  if (body) PutStretched(img, *body, 0, top, w, bodyHeight);
  if (edit) PutStretched(img, *edit, 0, top + bodyHeight, w, lineHeight);
  const std::pair<const char*, std::uint32_t> lines[] = {
      {">DO_DRAW_FPS", 0xffc8c8c8},
      {"DO_DRAW_FPS = 0 [0]", 0xfff7f6fa},
      {">DO_DRAW_FPS 1", 0xffc8c8c8},
      {">s", 0xffc8c8c8},
      {"\\s", 0xffc8c8c8},
      {"    Say", 0xfff7f6fa},
      {"    Sensitivity", 0xfff7f6fa},
      {"    Sp", 0xfff7f6fa},
      {">getfreetexmem", 0xffc8c8c8},
      {"Free Mem: 212.4 Mb", 0xfff7f6fa},
      {">helo", 0xffff0000},
      {"Unknown command or variable. Commands: $ Ap ConsLines dev_mode DoSave EnlargeFPS LoadSave Prob Rec Say "
       "Sensitivity Sp",
       0xfff7f6fa},
  };
  int textHeight = std::max(1, fonts.Height("T", consoleFont));
  int y = top + bodyHeight - textHeight;
  // The list is oldest first and drawn from the bottom up, so the newest line sits just above the
  // edit line. Drawing stops when the lines or the body run out; i is signed so that it can pass
  // below 0.
  for (int i = int(std::size(lines)) - 1; i >= 0 && y >= top; --i, y -= textHeight)
    fonts.Draw(img, 6, y, lines[i].first, consoleFont, lines[i].second);
  const std::string typed = "dev_mode";
  fonts.Draw(img, 6, top + bodyHeight, typed, consoleFont, 0xfff7f6fa);
  if (caret)
    PutStretched(img, *caret, 6 + fonts.Width(typed, consoleFont), top + bodyHeight, caret->width, caret->height);
  return img;
}

}  // namespace

bool RenderContactSheet(const std::string& dataDir, Image& sheet, std::string& error) {
  fs::path data(dataDir.empty() ? DefaultDataDir() : dataDir);
  fs::path picDir = data / "pictures";
  Palette pal;
  // A missing palette file is accepted and leaves the default palette; one that exists but cannot
  // be loaded stops the sheet.
  if (fs::exists(picDir / "Palette.txt") && !LoadPalette((picDir / "Palette.txt").string(), pal, error)) return false;
  std::vector<Sprite> sprites;
  for (const std::string& rel : ListFiles(picDir)) {
    if (plat::text::AsciiLower(fs::path(rel).extension().string()) != ".pic") continue;
    // The built files are dropped after each recipe; only the sprites are collected, across all
    // recipes.
    std::vector<BuiltFile> files;
    if (!RunPictureRecipe((picDir / rel).string(), pal, files, &sprites, error)) return false;
  }
  if (sprites.empty()) {
    error = "no pictures under " + picDir.string();
    return false;
  }

  // First the pieces put together the way the game places them, then every
  // picture alone; each above its name, on a checkered ground so that
  // transparent parts show.
  std::map<std::string, const Image*> byName;
  // The map points into sprites, so that vector must not grow or be reordered from here on. If two
  // paths differ only in case, the later one wins.
  for (const Sprite& s : sprites) byName[plat::text::AsciiLower(s.gamePath)] = &s.image;
  auto find = [&](const char* path) {
    // Counting first keeps a failed lookup from adding an empty entry; the null result is what put
    // and the checks below expect for an absent picture.
    return byName.count(plat::text::AsciiLower(path)) ? byName[plat::text::AsciiLower(path)] : nullptr;
  };
  auto put = [](Image& dst, const Image* src, int x, int y) {
    if (!src) return;
    for (int j = 0; j < src->height; ++j)
      for (int i = 0; i < src->width; ++i)
        if (x + i >= 0 && y + j >= 0 && x + i < dst.width && y + j < dst.height)
          dst.At(x + i, y + j) = BlendOver(dst.At(x + i, y + j), src->At(i, j));
  };
  // For composed views gamePath holds a title instead of a path. Such a title must have no
  // backslash, since the layout below tells the two apart by it.
  std::vector<Sprite> shown;
  if (const Image* back = find("bmp\\HUD\\MessageBox\\Back.sqb")) {
    // Message box: buttons at y 126, text in black, the scroller at the right.
    Image box(back->width, back->height, 0);
    put(box, back, 0, 0);
    put(box, find("bmp\\HUD\\MessageBox\\YesBtn.sqb"), 10, 126);
    put(box, find("bmp\\HUD\\MessageBox\\NoBtn_Sel.sqb"), 141, 126);
    put(box, find("bmp\\HUD\\MessageBox\\Scroller.sqb"), 249, 12);
    put(box, find("bmp\\HUD\\MessageBox\\ScrollerPimpa.sqb"), 249, 40);
    Painter bp(box, pal);
    bp.Text(14, 12, 232, 20, "Do you really want to quit", "DejaVu Sans", 12, 0, 0xff000000, Align::kLeft, false);
    bp.Text(14, 30, 232, 20, "the game?", "DejaVu Sans", 12, 0, 0xff000000, Align::kLeft, false);
    shown.push_back({"message box: Yes, No (pointed at), scroller", box});
  }
  if (const Image* back = find("bmp\\HUD\\GameComplexity\\GC_Back.sqb")) {
    // Difficulty dialog: three level buttons in a row with equal gaps, custom
    // centred below them, OK at (135, 117), the head at (119.5, 12.5).
    Image dlg(back->width, back->height, 0);
    put(dlg, back, 0, 0);
    const Image* easy = find("bmp\\HUD\\GameComplexity\\GC_Easy_off.sqb");
    const Image* normal = find("bmp\\HUD\\GameComplexity\\gc_Normal_on.sqb");
    const Image* hard = find("bmp\\HUD\\GameComplexity\\GC_Hard_off.sqb");
    const Image* custom = find("bmp\\HUD\\GameComplexity\\GC_Custom_off.sqb");
    // The row's positions depend on every width, so all four buttons are left out if one is
    // absent; the rest of the dialog is still drawn.
    if (easy && normal && hard && custom) {
      // The leftover width is split into four gaps. A 270-wide dialog with three 60-wide buttons
      // gives g = 22 and buttons at 22, 104 and 186.
      int g = (dlg.width - easy->width - normal->width - hard->width) / 4;
      put(dlg, easy, g, 43);
      put(dlg, normal, easy->width + 2 * g, 43);
      put(dlg, hard, easy->width + 2 * g + normal->width + g, 43);
      put(dlg, custom, (dlg.width - custom->width) / 2, 71);
    }
    put(dlg, find("bmp\\HUD\\GameComplexity\\GC_Ok.sqb"), 135, 117);
    put(dlg, find("bmp\\HUD\\GameComplexity\\GC_Head.sqb"), 119, 12);
    shown.push_back({"difficulty dialog: normal chosen", dlg});
  }
  const Image* top = find("bmp\\HUD\\Hint\\Top.tga");
  const Image* mid = find("bmp\\HUD\\Hint\\Middle.tga");
  const Image* bottom = find("bmp\\HUD\\Hint\\Bottom.tga");
  if (top && mid && bottom) {
    // Hint: halves of each piece, two middle rows, white text.
    int w = 190, h = top->height + 2 * mid->height + bottom->height;
    Image hint(w, h, 0);
    for (auto [piece, y] : {std::pair{top, 0}, std::pair{mid, top->height}, std::pair{mid, top->height + mid->height},
                            std::pair{bottom, top->height + 2 * mid->height}}) {
      // Halves are cut from the outer edges, so both ends of a piece survive and its middle is
      // dropped: a 256-wide piece gives columns 0 to 94 and 161 to 255. Subtracting w / 2 would
      // also cover an odd w.
      Image left = piece->Crop(0, 0, w / 2, piece->height);
      Image right = piece->Crop(piece->width - (w - w / 2), 0, w - w / 2, piece->height);
      put(hint, &left, 0, y);
      put(hint, &right, w / 2, y);
    }
    Painter hp(hint, pal);
    hp.Text(0, 0, w, h, "Camera to saved view (Num 0)", "DejaVu Sans", 11, 0, 0xffffffff, Align::kCentre, false);
    shown.push_back({"hint popup", hint});
  }
  // The console and the font set, when the fonts can be made here.
  GameFonts fonts;
  std::string fontError;
  // A font failure is not an error of the sheet: fontError is not passed on, and the console and
  // font views are simply absent.
  if (fs::exists(data / kFontMakerSource) && fonts.Load(data / kFontMakerSource, fontError)) {
    const Image* background = find("bmp\\HUD\\MENU\\NewMainMenu\\MenuBackground1024.sqb");
    const Image* body = find("bmp\\HUD\\Cheater\\CheaterBody.tga");
    const Image* edit = find("bmp\\HUD\\Cheater\\CheaterEdit.tga");
    const Image* caret = find("bmp\\HUD\\BlinkCursor0.tga");
    if (body || edit) {
      shown.push_back({"console at 800 x 600, small", ConsoleMockup(fonts, background, body, edit, caret, false)});
      shown.push_back({"console at 800 x 600, full", ConsoleMockup(fonts, background, body, edit, caret, true)});
    }
    shown.push_back({"font set " + fonts.Name(), FontSpecimen(fonts)});
  }
  for (const Sprite& s : sprites) shown.push_back(s);

  const int kSheetW = 1480, kPad = 14, kLabelH = 16, kMaxW = 520, kMaxH = 400;
  struct Cell {
    Image img;
    std::string label;
    // w is the width of the slot, which can exceed the picture's when the label is longer.
    int x, y, w;
  };
  std::vector<Cell> cells;
  // The extra 36 pixels leave room for the sheet's heading.
  int x = kPad, y = kPad + 36, rowH = 0;
  for (const Sprite& s : shown) {
    bool composed = s.gamePath.find('\\') == std::string::npos;
    // The interface pictures live under bmp\; others (terrain maps) are data.
    if (!composed && plat::text::AsciiLower(s.gamePath).rfind("bmp\\", 0) != 0) continue;
    // Small pictures are shown twice their size so that their pixels can be judged.
    // Composed views are shown at the size the game shows them.
    Image img = s.image.width <= 64 && s.image.height <= 64 ? Enlarge(s.image, 2)
                : composed                                  ? Shrink(s.image, 800, 600)
                                                            : Shrink(s.image, kMaxW, kMaxH);
    TextSize ts;
    Fonts::Get().Measure(s.gamePath, "DejaVu Sans", 10, 0, ts);
    // The cap keeps a long path from claiming a whole row. With pictures at most 800 wide, every
    // slot fits within the sheet, which the unclipped painting at the end depends on.
    int w = std::max(img.width, std::min(ts.width, 440));
    // A slot that would cross the right margin starts a new row: at x = 974 a 500-wide one would
    // end at 1474, past 1466. The second test avoids leaving an empty row behind.
    if (x + w > kSheetW - kPad && x > kPad) {
      x = kPad;
      y += rowH + kLabelH + kPad;
      rowH = 0;
    }
    cells.push_back({img, s.gamePath, x, y, w});
    x += w + kPad;
    rowH = std::max(rowH, img.height);
  }
  int height = y + rowH + kLabelH + kPad;
  // The height is known only once all cells are placed, so the caller's sheet is first touched
  // here and stays as it was on any earlier failure.
  sheet = Image(kSheetW, height, 0xff2a2c28);
  Painter p(sheet, pal);
  p.Text(kPad, 6, kSheetW - 2 * kPad, 26, "SQ Project - interface pictures of the demo game folder", "DejaVu Sans:bold",
         16, 1, 0xffe6dcb9, Align::kLeft, false);
  for (const Cell& c : cells) {
    for (int j = 0; j < c.img.height; ++j)
      for (int i = 0; i < c.img.width; ++i) {
        // The squares are 8 pixels wide and counted from the cell's own corner, so each picture
        // starts on the darker shade.
        std::uint32_t ground = ((i / 8 + j / 8) & 1) ? 0xff5a5c58 : 0xff4a4c48;
        sheet.At(c.x + i, c.y + j) = BlendOver(ground, c.img.At(i, j));
      }
    p.Text(c.x, c.y + c.img.height + 1, c.w, kLabelH, c.label, "DejaVu Sans", 10, 0, 0xffc8c8c0, Align::kLeft, false);
  }
  return true;
}

}  // namespace demo
