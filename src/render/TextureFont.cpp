/*
 * Turns stored glyph images into device textures, draws text from them as textured triangles, and
 * measures or copies text with the same glyph coordinates. LoadFonts fills a table that GetFont
 * reads; measuring needs only a font's coordinates, not its texture. The fonts draw through one
 * shared vertex buffer and one recorded set of states, so RestoreShared must succeed and
 * ApplyTextStates must run before DrawText. RenderTextToTexture copies texels on the processor and
 * uses neither.
 */
#include "render/TextureFont.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/Log.h"
#include "core/Options.h"
#include "packages/PackArchive.h"
#include "platform/d3d/Device.h"
#include "platform/d3d/Texels.h"
#include "render/Overlay2D.h"
#include "render/Picture.h"
#include "render/RenderContext.h"
#include "render/Texture.h"

namespace d3d = plat::d3d;

namespace {

constexpr std::uint32_t kTextFvf = d3d::D3DFVF_XYZRHW | d3d::D3DFVF_DIFFUSE | d3d::D3DFVF_TEX1;

std::unique_ptr<TextureFont> gFonts[kFontCount];
d3d::VertexBuffer* gBuffer = nullptr;
std::uint32_t gTextSavedBlock = 0, gTextBlock = 0;

void RecordTextStates(d3d::Device* dev, std::uint32_t* token) {
  dev->BeginStateBlock();
  dev->SetRenderState(d3d::D3DRS_ZENABLE, d3d::D3DZB_FALSE);
  dev->SetRenderState(d3d::D3DRS_ALPHATESTENABLE, 1);
  // Pixels whose final alpha is below 8 are dropped: 7 fails the test and 8 passes, so empty glyph
  // texels leave the picture untouched.
  dev->SetRenderState(d3d::D3DRS_ALPHAREF, 8);
  dev->SetRenderState(d3d::D3DRS_ALPHAFUNC, d3d::D3DCMP_GREATEREQUAL);
  dev->SetTextureStageState(0, d3d::D3DTSS_COLOROP, d3d::D3DTOP_MODULATE);
  dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_MODULATE);
  dev->SetTextureStageState(0, d3d::D3DTSS_MAGFILTER, d3d::D3DTEXF_POINT);
  dev->SetTextureStageState(0, d3d::D3DTSS_MINFILTER, d3d::D3DTEXF_POINT);
  dev->EndStateBlock(token);
}

// Keeps level 0 of a texture locked for as long as the object lives. When `ok` is false, At must
// not be called.
struct Lock {
  d3d::Texture* tex;
  d3d::D3DLOCKED_RECT rect{};
  d3d::D3DSURFACE_DESC desc{};
  bool ok = false;
  Lock(d3d::Texture* t, bool readOnly) : tex(t) {
    if (!tex || d3d::Failed(tex->GetLevelDesc(0, &desc))) return;
    ok = d3d::Succeeded(tex->LockRect(0, &rect, nullptr, readOnly ? d3d::D3DLOCK_READONLY : 0)) && rect.pBits;
  }
  ~Lock() {
    if (ok) tex->UnlockRect(0);
  }
  std::uint8_t* At(int x, int y, int bytes) const {
    return static_cast<std::uint8_t*>(rect.pBits) + std::size_t(y) * rect.Pitch + std::size_t(x) * bytes;
  }
};

}  // namespace

TextureFont::~TextureFont() { InvalidateDeviceObjects(); }

// Sizes and coordinates are set before the device is asked for anything, so a font can measure
// text even when its texture is not made. Loading again first releases the earlier texture.
bool TextureFont::LoadFromData(const FontImage& image) {
  InvalidateDeviceObjects();
  flags = image.flags;
  textureWidth = image.width;
  textureHeight = image.height;
  scale = 1.0f;
  GlyphBox boxes[kGlyphCount];
  PlaceGlyphCells(image.cellWidth.data(), image.cellHeight.data(), image.width, boxes);
  const bool framed = image.Framed();
  for (int i = 0; i < kGlyphCount; ++i) {
    const GlyphBox r = GlyphRect(boxes[i], framed);
    // The coordinates are fractions of the stored image, so they still fit after the picture is
    // shrunk: a left edge at 64 of 512 is 0.125, which is texel 32 of a 256 wide texture.
    glyphs[i][0] = float(r.x) / float(image.width);
    glyphs[i][1] = float(r.y) / float(image.height);
    glyphs[i][2] = float(r.x + r.w) / float(image.width);
    glyphs[i][3] = float(r.y + r.h) / float(image.height);
  }
  d3d::Device* dev = gRender.device;
  if (!dev) return true;  // measures work without a device

  // The texels are written as A8R8G8B8 or, for any other configured format, A4R4G4B4.
  const d3d::Format format = gConfig.TextureFormat == fmtA8R8G8B8 ? d3d::D3DFMT_A8R8G8B8 : d3d::D3DFMT_A4R4G4B4;
  Picture pic;
  pic.width = image.width;
  pic.height = image.height;
  pic.pixels.resize(std::size_t(image.width) * std::size_t(image.height));
  const std::uint32_t outline = framed ? 0xFF000000u : 0;
  // Kind 0 becomes white with the intensity as alpha (128 gives 0x80FFFFFF), so modulating with
  // the vertex colour yields the text colour. Kind 1 is the outline, opaque black in a framed font
  // and clear otherwise; black stays black under every text colour.
  for (std::size_t i = 0; i < pic.pixels.size(); ++i)
    pic.pixels[i] = image.kind[i] == 0   ? (std::uint32_t(image.intensity[i]) << 24) | 0xFFFFFFu
                    : image.kind[i] == 1 ? outline
                                         : 0u;
  d3d::D3DCAPS8 caps{};
  dev->GetDeviceCaps(&caps);
  if (caps.MaxTextureWidth &&
      (std::uint32_t(pic.width) > caps.MaxTextureWidth || std::uint32_t(pic.height) > caps.MaxTextureHeight)) {
    // A device with smaller textures gets the picture shrunk and drawn smaller.
    int w = pic.width, h = pic.height;
    // Both sides are halved together and `scale` doubles with each step: 1024x1024 on a device
    // limited to 256 ends at 256x256 with scale 4. DrawText divides by it, so a glyph 16 texels
    // wide in the image is drawn 4 pixels wide.
    while (std::uint32_t(w) > caps.MaxTextureWidth || std::uint32_t(h) > caps.MaxTextureHeight) {
      w = std::max(1, w / 2);
      h = std::max(1, h / 2);
      scale *= 2;
    }
    Picture small;
    ResizePicture(pic, w, h, small);
    pic = std::move(small);
    LogMessage(4, "Font texture %dx%d shrunk to %dx%d for this device", image.width, image.height, w, h);
  }
  if (d3d::Failed(dev->CreateTexture(std::uint32_t(pic.width), std::uint32_t(pic.height), 1, 0, format,
                                     d3d::D3DPOOL_MANAGED, &texture)) ||
      !texture) {
    texture = nullptr;
    LogMessage(5, "Cannot create a %dx%d font texture", pic.width, pic.height);
    return false;
  }
  Lock lock(texture, false);
  if (!lock.ok) return false;
  const int bytes = d3d::TexelBytes(format);
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x)
      d3d::StoreTexel(lock.At(x, y, bytes), bytes, d3d::EncodeTexel(format, pic.At(x, y)));
  return true;
}

void TextureFont::InvalidateDeviceObjects() {
  if (texture) texture->Release();
  texture = nullptr;
}

bool TextureFont::RestoreShared() {
  InvalidateShared();
  d3d::Device* dev = gRender.device;
  if (!dev) return false;
  if (d3d::Failed(dev->CreateVertexBuffer(kBufferVertices * sizeof(TextVertex),
                                          d3d::D3DUSAGE_DYNAMIC | d3d::D3DUSAGE_WRITEONLY, kTextFvf,
                                          d3d::D3DPOOL_DEFAULT, &gBuffer))) {
    gBuffer = nullptr;
    return false;
  }
  RecordTextStates(dev, &gTextSavedBlock);
  RecordTextStates(dev, &gTextBlock);
  return true;
}

// A default pool buffer must be released before the device can be reset, so this has to run ahead
// of a reset. Without a device the block tokens are only forgotten, since there is nothing to
// delete them from.
void TextureFont::InvalidateShared() {
  ClearTextQueue();
  if (gBuffer) gBuffer->Release();
  gBuffer = nullptr;
  if (gRender.device) {
    if (gTextSavedBlock) gRender.device->DeleteStateBlock(gTextSavedBlock);
    if (gTextBlock) gRender.device->DeleteStateBlock(gTextBlock);
  }
  gTextSavedBlock = gTextBlock = 0;
}

void TextureFont::ApplyTextStates() {
  d3d::Device* dev = gRender.device;
  if (!dev) return;
  if (gTextBlock) dev->ApplyStateBlock(gTextBlock);
  dev->SetVertexShader(kTextFvf);
  dev->SetStreamSource(0, gBuffer, sizeof(TextVertex));
}

void TextureFont::DrawText(float x, float y, std::uint32_t colour, const char* text) {
  d3d::Device* dev = gRender.device;
  if (!dev || !gBuffer || !text) return;
  dev->SetTexture(0, texture);
  dev->SetStreamSource(0, gBuffer, sizeof(TextVertex));
  TextVertex* v = nullptr;
  if (d3d::Failed(gBuffer->Lock(0, 0, reinterpret_cast<void**>(&v), d3d::D3DLOCK_DISCARD)) || !v) return;
  int triangles = 0;
  const float startX = x;
  const float lineHeight = (glyphs[0][3] - glyphs[0][1]) * float(textureHeight);
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    const unsigned char c = *p;
    if (c == '\n') {
      x = startX;
      y += lineHeight;
      continue;
    }
    // Glyph subtracts kFirstGlyph from the code, so a lower one would read in front of the table.
    if (c < kFirstGlyph) continue;
    const float* g = Glyph(c);
    const float w = (g[2] - g[0]) * float(textureWidth) / scale;
    const float h = (g[3] - g[1]) * float(textureHeight) / scale;
    if (c != ' ') {
      // Direct3D 8 puts pixel centres on whole coordinates, so the half pixel shift lines texels
      // up with pixels: x 10 and width 8 give 9.5 to 17.5, which covers pixels 10 to 17.
      const float l = x - 0.5f, t = y - 0.5f, r = x + w - 0.5f, b = y + h - 0.5f;
      TextVertex* q = v + triangles * 3;
      q[0] = {l, b, 0.9f, 1.0f, colour, g[0], g[3]};
      q[1] = {l, t, 0.9f, 1.0f, colour, g[0], g[1]};
      q[2] = {r, b, 0.9f, 1.0f, colour, g[2], g[3]};
      q[3] = {r, t, 0.9f, 1.0f, colour, g[2], g[1]};
      q[4] = {r, b, 0.9f, 1.0f, colour, g[2], g[3]};
      q[5] = {l, t, 0.9f, 1.0f, colour, g[0], g[1]};
      triangles += 2;
    }
    // Glyphs sit on whole pixels: each advance is cut to an integer.
    x = std::trunc(x + w);
    // A glyph takes 6 of the 300 vertices. After 49 glyphs (294) one more still fits; the 50th
    // makes 300 and the batch is drawn, so the next glyph always has room.
    if (triangles * 3 > 294) {
      gBuffer->Unlock();
      dev->DrawPrimitive(d3d::D3DPT_TRIANGLELIST, 0, std::uint32_t(triangles));
      triangles = 0;
      if (d3d::Failed(gBuffer->Lock(0, 0, reinterpret_cast<void**>(&v), d3d::D3DLOCK_DISCARD)) || !v) return;
    }
  }
  gBuffer->Unlock();
  if (triangles) dev->DrawPrimitive(d3d::D3DPT_TRIANGLELIST, 0, std::uint32_t(triangles));
}

int LoadFonts() {
  const char* member = FontSetMemberFor(gRender.screenWidth);
  PackArchive pack;
  if (!pack.Open("Fonts")) {
    LogMessage(5, "Font pack \"Fonts\" cannot be opened");
    return 1;
  }
  std::vector<std::uint8_t> bytes;
  if (!pack.ReadEntry(member, bytes)) {
    LogMessage(5, "Font set %s is missing from the pack \"Fonts\"", member);
    return 2;
  }
  std::size_t pos = 0;
  // The fonts lie one behind another in the member, and `pos` carries the place from one read to
  // the next. A font enters the table only when complete; after a failure the later slots keep
  // what they held.
  for (int i = 0; i < kFontCount; ++i) {
    FontImage image;
    if (!ReadFontImage(bytes.data(), bytes.size(), pos, image)) {
      LogMessage(5, "Font set %s: font %d is missing or damaged", member, i);
      return 3;
    }
    auto font = std::make_unique<TextureFont>();
    if (!font->LoadFromData(image)) return 4;
    gFonts[i] = std::move(font);
  }
  return 0;
}

void FreeFonts() {
  for (auto& f : gFonts) f.reset();
}

TextureFont* GetFont(int index) { return index >= 0 && index < kFontCount ? gFonts[index].get() : nullptr; }

// Line breaks add nothing, so a text of several lines is measured as one long line. The sum stays
// in texture fractions and is cut to whole pixels once, at the end.
int GetTextWidth(const char* text, int font) {
  const TextureFont* f = GetFont(font);
  if (!text || !f) return 0;
  float w = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    if (*p >= kFirstGlyph) w += f->Glyph(*p)[2] - f->Glyph(*p)[0];
  return int(w * float(f->textureWidth));
}

int GetTextHeight(const char* text, int font) {
  const TextureFont* f = GetFont(font);
  if (!text || !f) return 0;
  float h = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    if (*p >= kFirstGlyph) h = std::max(h, f->Glyph(*p)[3] - f->Glyph(*p)[1]);
  return int(h * float(f->textureHeight));
}

std::string EllipsizeText(const char* text, int font, int maxWidth) {
  if (!text) return {};
  if (GetTextWidth(text, font) <= maxWidth) return text;
  const TextureFont* f = GetFont(font);
  if (!f) return "...";
  const int dots = GetTextWidth("...", font);
  // Widths of the growing prefix, summed as GetTextWidth sums them.
  float sum = 0;
  std::size_t keep = 0;
  for (std::size_t len = 0; text[len]; ++len) {
    const unsigned char c = static_cast<unsigned char>(text[len]);
    if (c >= kFirstGlyph) sum += f->Glyph(c)[2] - f->Glyph(c)[0];
    // With maxWidth 100 and dots 9 wide the prefix may grow to 90, since 9 + 91 is no longer below
    // 100. When not even one character fits, the result is the dots alone.
    if (dots + int(sum * float(f->textureWidth)) >= maxWidth) break;
    keep = len + 1;
  }
  return std::string(text, keep) + "...";
}

// Glyph texels replace those of the target rather than blend with them, except clear ones, which
// are skipped. A line break is passed over like other control characters, so the text stays on one
// line.
void RenderTextToTexture(int x, int y, const char* text, std::uint32_t colour, Texture* texture, int font) {
  const TextureFont* f = GetFont(font);
  if (!text || !f || !texture || !texture->deviceTexture || !f->texture) return;
  Lock dst(texture->deviceTexture, false), src(f->texture, true);
  if (dst.ok && src.ok) {
    const d3d::Format df = dst.desc.Format, sf = src.desc.Format;
    const bool wide = df == d3d::D3DFMT_A8R8G8B8 || df == d3d::D3DFMT_X8R8G8B8;
    const bool narrow = df == d3d::D3DFMT_A4R4G4B4 || df == d3d::D3DFMT_X4R4G4B4;
    const int sb = d3d::TexelBytes(sf), db = d3d::TexelBytes(df);
    const float ca = float(colour >> 24), cr = float((colour >> 16) & 255), cg = float((colour >> 8) & 255),
                cb = float(colour & 255);
    int pen = x;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p && (wide || narrow) && sb; ++p) {
      if (*p < kFirstGlyph) continue;
      const float* g = f->Glyph(*p);
      const int sx0 = int(g[0] * float(src.desc.Width)), sy0 = int(g[1] * float(src.desc.Height));
      const int sx1 = int(g[2] * float(src.desc.Width)), sy1 = int(g[3] * float(src.desc.Height));
      for (int sy = sy0; sy < sy1; ++sy)
        for (int sx = sx0; sx < sx1; ++sx) {
          const int dx = pen + (sx - sx0), dy = y + (sy - sy0);
          // Text that runs past the texture is cut off at its edge.
          if (dx < 0 || dy < 0 || dx >= int(dst.desc.Width) || dy >= int(dst.desc.Height)) continue;
          const std::uint32_t s = d3d::DecodeTexel(sf, d3d::LoadTexel(src.At(sx, sy, sb), sb));
          float a = float(s >> 24), blue = float(s & 255);
          if (a == 0) continue;
          // Only the upper four bits hold data in this format; times 17 spreads them over the full
          // range: 15 gives 255 and 8 gives 136.
          if (sf == d3d::D3DFMT_A4R4G4B4) {
            a = float((s >> 28) & 15) * 17;
            blue = float((s >> 4) & 15) * 17;
          }
          // Glyph texels are white, black or grey between, so blue alone tells the brightness: a
          // white body takes the text colour, a black outline stays black, and both keep the
          // glyph's alpha times the colour's.
          const float k = blue / 255.0f;
          const std::uint32_t out = (std::uint32_t(a / 255.0f * ca) << 24) | (std::uint32_t(k * cr) << 16) |
                                    (std::uint32_t(k * cg) << 8) | std::uint32_t(k * cb);
          d3d::StoreTexel(dst.At(dx, dy, db), db, d3d::EncodeTexel(df, out));
        }
      pen += sx1 - sx0;
    }
  }
  // The text exists only in the device texture; making that again from the texture's key would
  // lose it, and the pin marks such a texture.
  texture->pinned = true;
}
