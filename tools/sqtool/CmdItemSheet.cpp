// sqtool itemsheet GAMEFOLDER OUT.png [WIDTH HEIGHT]: every item picture in
// its inventory cells, drawn through the overlay at a screen size, so that
// pictures, cells and centring can be checked at a glance.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <vector>

#include "core/Options.h"
#include "items/ItemDefs.h"
#include "platform/d3d/Device.h"
#include "platform/fs/FileSystem.h"
#include "render/Overlay2D.h"
#include "render/Picture.h"
#include "render/RenderBatch.h"
#include "render/Texture.h"
#include "render/TextureFont.h"
#include "sqtool/CmdItemSupport.h"
#include "sqtool/Commands.h"
#include "sqtool/Offscreen.h"

namespace sqtool {

namespace {

// x and y are the top left corner, in pixels, of the item's block of cells. def is borrowed from
// the item table and holds until CloseItemGame.
struct Placed {
  const ItemDef* def;
  float x, y;
};

// Places every picture on shelves in cell units.
std::vector<Placed> Layout(int width, int height) {
  const ItemDefTable& t = ItemDefs();
  const float cw = t.cellWidth, ch = t.cellHeight;
  const float margin = cw / 2, gap = cw / 4;
  // shelf is the height of the tallest item on the current row, which decides how far down the
  // next row starts.
  float x = margin, y = margin, shelf = 0;
  std::vector<Placed> placed;
  for (const auto& d : t.defs) {
    if (!d || !d->Picture || d->CellsX <= 0 || d->CellsY <= 0) continue;
    const float w = float(d->CellsX) * cw, h = float(d->CellsY) * ch;
    // With cells 40 wide on a width of 800 the margin is 20 and the gap 10: an item of 3 cells at
    // x 670 would end at 790, past 780, so it opens a new row at x 20.
    if (x + w > float(width) - margin) {
      x = margin;
      y += shelf + gap;
      shelf = 0;
    }
    // The first item to cross the bottom margin ends the layout, and the definitions after it are
    // not placed.
    if (y + h > float(height) - margin) break;
    placed.push_back({d.get(), x, y});
    x += w + gap;
    shelf = std::max(shelf, h);
  }
  return placed;
}

// The cells of every item first, then the pictures over them.
void DrawSheet(int width, int height) {
  const float cw = ItemDefs().cellWidth, ch = ItemDefs().cellHeight;
  const std::uint32_t grid = 0xff59603cu;
  const std::vector<Placed> placed = Layout(width, height);
  for (const Placed& p : placed) {
    const float w = float(p.def->CellsX) * cw, h = float(p.def->CellsY) * ch;
    // The upper bound is included to close the grid: an item of 2 x 3 cells takes 3 upright and 4
    // level lines.
    for (int i = 0; i <= p.def->CellsX; ++i)
      DrawLine2D(int(p.x + float(i) * cw), int(p.y), int(p.x + float(i) * cw), int(p.y + h), grid, grid);
    for (int j = 0; j <= p.def->CellsY; ++j)
      DrawLine2D(int(p.x), int(p.y + float(j) * ch), int(p.x + w), int(p.y + float(j) * ch), grid, grid);
  }
  // Without this flush the queued lines could come out after the sprites and cover them.
  FlushLines2D();
  for (const Placed& p : placed)
    DrawSprite(p.def->Picture, p.x + float(p.def->CellOffsetX), p.y + float(p.def->CellOffsetY));
}

}  // namespace

int CmdItemSheet(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() < 3) {
    err << "usage: itemsheet GAMEFOLDER OUT.png [WIDTH HEIGHT]\n";
    return 2;
  }
  int width = 0, height = 0;
  std::string outPath;
  if (int code = PrepareScreenCommand(args, 3, "itemsheet", width, height, outPath, err)) return code;
  gConfig.SetDefaults();
  OffscreenDevice screen;
  std::string why;
  if (!screen.Create(width, height, "itemsheet", why)) {
    err << "itemsheet: " << why << "\n";
    return 1;
  }
  // With the texture cache opened here, OpenItemGame keeps the screen size as it is, and
  // CloseItemGame leaves the cache for the release below.
  TextureCache::Init();
  LoadFonts();
  TextureFont::RestoreShared();
  CreateSpriteStateBlock();
  CreateBatchStateBlocks();
  // A failure is held back until the releases below have run, since what was set up above has to
  // be undone either way.
  const bool opened = OpenItemGame(".", err);
  std::vector<std::uint8_t> rgb;
  bool ok = false;
  if (opened) {
    plat::d3d::Device* dev = screen.Device();
    dev->Clear(0, nullptr, plat::d3d::D3DCLEAR_TARGET | plat::d3d::D3DCLEAR_ZBUFFER, 0xff1c2014u, 1.0f, 0);
    dev->BeginScene();
    DrawSheet(width, height);
    FlushOverlay();
    dev->EndScene();
    ok = screen.Read(rgb);
    CloseItemGame();
  }
  ReleaseBatchStateBlocks();
  ReleaseSpriteStateBlock();
  TextureFont::InvalidateShared();
  FreeFonts();
  TextureCache::Free();
  if (!opened) return 1;
  if (ok) {
    // PNG for a name ending in ".png", else BMP.
    std::vector<std::uint8_t> bytes;
    if (outPath.ends_with(".png") || outPath.ends_with(".PNG")) {
      ok = EncodePng(rgb.data(), width, height, 3, bytes);
    } else {
      Picture picture;
      picture.width = width;
      picture.height = height;
      picture.pixels.resize(std::size_t(width) * std::size_t(height));
      // Packs three bytes a pixel into one opaque value: 0x10, 0x20, 0x30 becomes 0xff102030.
      for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] =
            0xff000000u | std::uint32_t(rgb[i * 3]) << 16 | std::uint32_t(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
      WriteBmp(picture, bytes);
    }
    // Nothing is written when the encoder failed or gave no bytes.
    ok = ok && !bytes.empty() && plat::fs::WriteAtomic(outPath, bytes.data(), bytes.size());
  }
  if (!ok) {
    err << "itemsheet: the picture could not be made\n";
    return 1;
  }
  out << "wrote " << outPath << " (" << width << " x " << height << ")\n";
  return 0;
}

}  // namespace sqtool
