// The rendering core on Mesa's software renderer: small golden pictures of
// the overlay (sprites, mirrored and rotated sprites, lines, text in several
// of the eleven fonts of two screen-width sets) and of 3D batches and world
// quads. Goldens live in tests/render/golden/.
#include <SDL.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "RenderFixture.h"
#include "core/Maths.h"
#include "core/TextReader.h"
#include "packages/PackWriter.h"
#include "platform/d3d/Device.h"
#include "render/FontMaker.h"
#include "render/Overlay2D.h"
#include "render/RenderBatch.h"
#include "render/RenderStates.h"
#include "render/TextureFont.h"

// Mesa and the sanitizer runtime keep a few blocks until the process ends.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libubsan.so\nleak:libasan.so\nleak:libLLVM\nleak:_dri.so\n";
}

namespace {

namespace d3d = plat::d3d;

struct RgbImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // rows top to bottom, R, G, B
};

// 8-bit RGB PNG files with unfiltered rows: all the goldens need.
void PutBe32(std::string& s, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) s += char((v >> (8 * i)) & 255);
}
void Chunk(std::string& out, const char* type, const std::string& data) {
  PutBe32(out, std::uint32_t(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  PutBe32(out, std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}
bool WritePng(const std::filesystem::path& path, const RgbImage& img) {
  std::string raw;
  for (int y = 0; y < img.height; ++y) {
    raw += '\0';
    raw.append(reinterpret_cast<const char*>(&img.rgb[std::size_t(y) * img.width * 3]), std::size_t(img.width) * 3);
  }
  uLongf len = compressBound(uLong(raw.size()));
  std::string z(len, '\0');
  if (compress2(reinterpret_cast<Bytef*>(z.data()), &len, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()),
                9) != Z_OK)
    return false;
  z.resize(len);
  std::string head, out = "\x89PNG\r\n\x1a\n";
  PutBe32(head, std::uint32_t(img.width));
  PutBe32(head, std::uint32_t(img.height));
  head += std::string("\x08\x02\x00\x00\x00", 5);
  Chunk(out, "IHDR", head);
  Chunk(out, "IDAT", z);
  Chunk(out, "IEND", "");
  std::ofstream f(path, std::ios::binary);
  f.write(out.data(), std::streamsize(out.size()));
  return bool(f);
}
std::uint32_t Be32(const std::string& s, std::size_t at) {
  return (std::uint32_t(std::uint8_t(s[at])) << 24) | (std::uint32_t(std::uint8_t(s[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(s[at + 2])) << 8) | std::uint32_t(std::uint8_t(s[at + 3]));
}
bool ReadPng(const std::filesystem::path& path, RgbImage* img) {
  std::ifstream f(path, std::ios::binary);
  const std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (s.size() < 33 || s.compare(1, 3, "PNG") != 0) return false;
  std::string z;
  for (std::size_t at = 8; at + 12 <= s.size();) {
    const std::uint32_t len = Be32(s, at);
    if (at + 12 + len > s.size()) return false;
    const std::string type = s.substr(at + 4, 4);
    if (type == "IHDR") {
      img->width = int(Be32(s, at + 8));
      img->height = int(Be32(s, at + 12));
    } else if (type == "IDAT") {
      z += s.substr(at + 8, len);
    }
    at += 12 + len;
  }
  const std::size_t row = std::size_t(img->width) * 3;
  std::string raw((row + 1) * std::size_t(img->height), '\0');
  uLongf rawLen = uLongf(raw.size());
  if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawLen, reinterpret_cast<const Bytef*>(z.data()),
                 uLong(z.size())) != Z_OK ||
      rawLen != raw.size())
    return false;
  img->rgb.resize(row * std::size_t(img->height));
  for (int y = 0; y < img->height; ++y) {
    if (raw[std::size_t(y) * (row + 1)] != 0) return false;
    std::memcpy(&img->rgb[std::size_t(y) * row], &raw[std::size_t(y) * (row + 1) + 1], row);
  }
  return true;
}

constexpr int kWidth = 256, kHeight = 160;

std::string Compare(const std::string& name, const RgbImage& image) {
  const auto golden = sqtest::SourceDir() / "tests" / "render" / "golden" / (name + ".png");
  RgbImage want;
  if (!ReadPng(golden, &want)) {
    std::filesystem::create_directories(golden.parent_path());
    WritePng(golden, image);
    return "no golden picture yet: wrote " + golden.string() + "; look at it and commit it if it is right";
  }
  if (want.width != image.width || want.height != image.height) return "size differs from the golden picture";
  int bad = 0;
  for (std::size_t i = 0; i < image.rgb.size(); i += 3) {
    int d = 0;
    for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(image.rgb[i + k] - want.rgb[i + k]));
    bad += d > 10;
  }
  // Rasterisers may place a few edge pixels differently.
  if (bad <= 24) return "";
  const auto drawn = std::filesystem::path(name + "_drawn.png");
  WritePng(drawn, image);
  return std::to_string(bad) + " pixels differ; the picture drawn is " + std::filesystem::absolute(drawn).string();
}

class GoldenTest : public sqtest::TempFolderTest {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      failure_ = std::string("SDL_Init: ") + SDL_GetError();
      return;
    }
    window_ = SDL_CreateWindow("render test", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    d3d_ = d3d::Direct3DCreate8(d3d::D3D_SDK_VERSION);
    d3d::D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = kWidth;
    pp.BackBufferHeight = kHeight;
    pp.BackBufferFormat = d3d::D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = d3d::D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = window_;
    pp.Windowed = true;
    pp.EnableAutoDepthStencil = true;
    pp.AutoDepthStencilFormat = d3d::D3DFMT_D24S8;
    pp.Flags = d3d::D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    if (!window_ || !d3d_ ||
        d3d::Failed(
            d3d_->CreateDevice(0, d3d::D3DDEVTYPE_HAL, window_, d3d::D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev_)))
      failure_ = "no OpenGL device";
  }
  static void TearDownTestSuite() {
    if (dev_) dev_->Release();
    if (d3d_) d3d_->Release();
    if (window_) SDL_DestroyWindow(window_);
    dev_ = nullptr;
    d3d_ = nullptr;
    window_ = nullptr;
    SDL_Quit();
  }
  void SetUp() override {
    ASSERT_TRUE(failure_.empty()) << failure_;
    sqtest::TempFolderTest::SetUp();
    gRender = RenderContext{};
    gRender.device = dev_;
    gConfig.SetDefaults();
    gConfig.TextureFormat = fmtA8R8G8B8;
    SetDefaultRenderStates(dev_);
    CreateSpriteStateBlock();
    CreateBatchStateBlocks();
    WorldQuadQueue::CreateDeviceObjects();
    TextureFont::RestoreShared();
    dev_->BeginScene();
    dev_->Clear(0, nullptr, d3d::D3DCLEAR_TARGET | d3d::D3DCLEAR_ZBUFFER, 0xFF203028u, 1.0f, 0);
  }
  void TearDown() override {
    if (dev_) dev_->EndScene();
    FreeFonts();
    TextureFont::InvalidateShared();
    ReleaseSpriteStateBlock();
    ReleaseBatchStateBlocks();
    WorldQuadQueue::ReleaseDeviceObjects();
    TextureCache::Free();
    gRender = RenderContext{};
    sqtest::TempFolderTest::TearDown();
  }
  RgbImage Grab() {
    RgbImage img;
    img.width = kWidth;
    img.height = kHeight;
    img.rgb.resize(std::size_t(kWidth) * kHeight * 3);
    EXPECT_EQ(dev_->ReadBackBuffer24(0, 0, kWidth, kHeight, true, img.rgb.data()), d3d::D3D_OK);
    return img;
  }
  // The real font sets for 800..1152 and for 1280 pixels, rasterised here.
  static void WriteFonts() {
    const std::string text = DefaultFontMakerText();
    TextReader reader(text.data(), text.size(), false);
    std::vector<FontMakerBlock> blocks;
    std::string error;
    ASSERT_TRUE(ParseFontMaker(reader, blocks, error)) << error;
    PackWriter pack("Fonts");
    for (int i = 0; i < 2; ++i) {
      std::vector<std::uint8_t> member;
      ASSERT_TRUE(MakeFontSet(blocks[std::size_t(i)], member, error)) << error;
      ASSERT_TRUE(pack.Add(blocks[std::size_t(i)].MemberName(), member.data(), member.size()));
    }
    ASSERT_TRUE(pack.Finish());
  }
  static void Texts() {
    const char* samples[] = {"Tiny: 0123456789",
                             "Small: Squad ready",
                             "Medium: Sector B-4",
                             "Large: AMMO 30/30",
                             "Huge",
                             "Bold: Enemy spotted",
                             "\xCE\xF2\xF0\xFF\xE4 \xE3\xEE\xF2\xEE\xE2"};
    const int fonts[] = {fsTinyFont,       fsSmallFont, fsMediumFont,      fsLargeFont,
                         fsHugeFontFramed, fsBold,      fsMediumFontFramed};
    int y = 4;
    for (int i = 0; i < 7; ++i) {
      DrawText2D(6, y, samples[i], i == 6 ? 0xFFFFD040u : 0xFFFFFFFFu, fonts[i]);
      y += GetTextHeight(samples[i], fonts[i]) + 2;
    }
  }
  static inline std::string failure_;
  static inline SDL_Window* window_ = nullptr;
  static inline d3d::Direct3D* d3d_ = nullptr;
  static inline d3d::Device* dev_ = nullptr;
};

// An arrow pointing right on a transparent ground, with a notch at the top
// so that both mirrors show.
Picture Arrow() {
  Picture p = rtest::Solid(24, 12, 0x00000000u);
  p.hasAlpha = true;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 24; ++x) {
      const bool shaft = x < 14 && y >= 4 && y < 8;
      const bool head = x >= 14 && std::abs(y - 6) <= (23 - x) / 1.6;
      if (shaft || head) p.pixels[std::size_t(y) * 24 + x] = x < 4 && y < 6 ? 0xFFFFD000u : 0xFFE04030u;
    }
  return p;
}

TEST_F(GoldenTest, OverlaySpritesLinesAndTextAt800) {
  WriteFonts();
  gRender.screenWidth = 800;
  ASSERT_EQ(LoadFonts(), 0);
  rtest::WritePicture("bmp\\arrow.tga", Arrow(), true);
  Picture checker = rtest::Solid(8, 8, 0xFFFFFFFFu);
  for (int i = 0; i < 64; ++i)
    if (((i % 8) / 2 + (i / 16)) % 2) checker.pixels[std::size_t(i)] = 0xFF3060C0u;
  rtest::WritePicture("bmp\\checker.bmp", checker);
  Texture* arrow = LoadTexture("bmp\\arrow.tga");
  Texture* board = LoadTexture("bmp\\checker.bmp");
  Texts();
  DrawSprite(arrow, 150, 8);
  DrawSpriteFlags(arrow, 182, 8, 1, 1, kSpriteMirrorX);
  DrawSpriteFlags(arrow, 214, 8, 1, 1, kSpriteMirrorY);
  DrawSpriteRotatedUnscaled(arrow, 150, 32, float(M_PI / 4));
  DrawSpriteRotated(arrow, 190, 32, 1.5f, 1.5f, float(-M_PI / 2));
  DrawSpriteScaled(board, 150, 70, 4, 4);
  DrawSpriteUV(board, {2, 6, 2, 6}, 200, 70, 8, 8);
  for (int i = 0; i < 8; ++i) DrawLine2D(150 + i * 12, 150, 156 + i * 12, 110, 0xFF40FF40u, 0xFFFFFFFFu);
  DrawLine2D(4, 156, 140, 156, 0xFFFF0000u, 0xFF0000FFu);
  FlushOverlay();
  EXPECT_EQ(Compare("overlay_800", Grab()), "");
}

TEST_F(GoldenTest, TextAt1280) {
  WriteFonts();
  gRender.screenWidth = 1280;
  ASSERT_EQ(LoadFonts(), 0);
  Texts();
  FlushOverlay();
  EXPECT_EQ(Compare("text_1280", Grab()), "");
}

TEST_F(GoldenTest, WorldQuadsAndLineBatches) {
  rtest::WritePicture("bmp\\arrow.tga", Arrow(), true);
  Picture ground = rtest::Solid(4, 4, 0xFF506040u);
  ground.pixels[5] = ground.pixels[10] = 0xFF708050u;
  rtest::WritePicture("bmp\\ground.bmp", ground);
  Texture* arrow = LoadTexture("bmp\\arrow.tga");
  Texture* floor = LoadTexture("bmp\\ground.bmp");
  gRender.cameraPosition = {0, 2.5f, -6};
  MatrixLookAtLH(gRender.view, gRender.cameraPosition, {0, 0.5f, 0}, {0, 1, 0});
  MatrixPerspectiveFovLH(gRender.projection, 0.9f, float(kWidth) / kHeight, 0.1f, 50);
  WorldQuadQueue::AddSpanned(floor, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 6, 6, false);
  WorldQuadQueue::AddFlat(arrow, {-1.5f, 1.2f, 0}, 2, 1, false);
  WorldQuadQueue::AddFlatEx(arrow, {1.5f, 1.2f, 0}, 2, 1, d3d::D3DTOP_MODULATE, d3d::D3DTOP_MODULATE, 0x8040FFFFu,
                            false);
  WorldQuadQueue::AddOriented(arrow, {0, 0.6f, 1}, {0, float(M_PI / 4), 0}, 1.5f, 0.75f, false);
  // A box of twelve edges.
  std::vector<LineVertex3D> box;
  const float c[8][3] = {{-.5f, 0, -.5f}, {.5f, 0, -.5f}, {.5f, 0, .5f}, {-.5f, 0, .5f},
                         {-.5f, 1, -.5f}, {.5f, 1, -.5f}, {.5f, 1, .5f}, {-.5f, 1, .5f}};
  const int e[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  for (const auto& edge : e)
    for (int k : edge) box.push_back({c[k][0] + 2.0f, c[k][1], c[k][2] - 1.5f, 0xFFFFFF00u});
  QueueLineBatch3D(box.data(), int(box.size()), d3d::D3DPT_LINELIST, false, false);
  DrawWorldQueues();
  FreeRenderBatches();
  WorldQuadQueue::FreeAll();
  EXPECT_EQ(Compare("world_quads", Grab()), "");
}

}  // namespace
