// The rendering core on Mesa's software renderer: small golden pictures of
// the overlay (sprites, mirrored and rotated sprites, lines, text in several
// of the eleven fonts of two screen-width sets) and of 3D batches and world
// quads. Goldens live in tests/render/golden/.
#include <SDL.h>
#include <gtest/gtest.h>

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
#include "support/GlSupport.h"

namespace {

namespace d3d = plat::d3d;

using sqtest::RgbImage;

// The window, the grabbed pictures and the projection's aspect all use this size, so the goldens
// hold for no other.
constexpr int kWidth = 256, kHeight = 160;

// Rasterisers may place a few edge pixels differently.
std::string Compare(const std::string& name, const RgbImage& image) {
  // An empty result means the pictures agree, so the tests compare it with "" and gtest prints the
  // text when they differ.
  return sqtest::CompareWithGolden("tests/render/golden", name, image, 10, 24);
}

// One GL device serves the whole suite, while render state, state blocks, fonts and textures are
// set up and released around each test, so one picture does not depend on another.
class GoldenTest : public sqtest::TempFolderTest {
 protected:
  static void SetUpTestSuite() {
    // The failure text is kept instead of asserted here; SetUp then fails each test with it.
    failure_ = gl_.Open(kWidth, kHeight, "render test");
    dev_ = gl_.device;
  }
  static void TearDownTestSuite() {
    gl_.Close();
    dev_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(failure_.empty()) << failure_;
    sqtest::TempFolderTest::SetUp();
    // The reset wipes the device pointer as well, so the device has to be set after it.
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
    // This comes after the releases, because it drops the device pointer from the shared render
    // state.
    gRender = RenderContext{};
    sqtest::TempFolderTest::TearDown();
  }
  RgbImage Grab() { return sqtest::GrabBackBuffer(dev_, kWidth, kHeight); }
  // The real font sets for 800..1152 and for 1280 pixels, rasterised here.
  static void WriteFonts() {
    // An ASSERT in this helper leaves only the helper; the callers stop at their own ASSERT on
    // LoadFonts.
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
    // Samples and fonts are paired by index. The last sample holds bytes above 0x7F, so glyphs
    // outside ASCII are drawn too.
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
      // Each line starts below the measured height of the one before, so a change in GetTextHeight
      // moves every later line of the golden.
      y += GetTextHeight(samples[i], fonts[i]) + 2;
    }
  }
  static inline std::string failure_;
  static inline sqtest::GlTestDevice gl_;
  static inline d3d::Device* dev_ = nullptr;
};

// An arrow pointing right on a transparent ground, with a notch at the top
// so that both mirrors show.
Picture Arrow() {
  Picture p = rtest::Solid(24, 12, 0x00000000u);
  p.hasAlpha = true;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 24; ++x) {
      // The shaft fills columns 0 to 13 of rows 4 to 7. The head narrows around row 6: at x = 14
      // the limit is 9 / 1.6 = 5.6, giving rows 1 to 11, and at x = 23 it is 0, leaving row 6
      // alone.
      const bool shaft = x < 14 && y >= 4 && y < 8;
      const bool head = x >= 14 && std::abs(y - 6) <= (23 - x) / 1.6;
      // The yellow patch covers columns 0 to 3 of rows 4 and 5, off centre both ways, so either
      // mirror moves it.
      if (shaft || head) p.pixels[std::size_t(y) * 24 + x] = x < 4 && y < 6 ? 0xFFFFD000u : 0xFFE04030u;
    }
  return p;
}

TEST_F(GoldenTest, OverlaySpritesLinesAndTextAt800) {
  WriteFonts();
  gRender.screenWidth = 800;
  // The font set is chosen by screenWidth, which therefore has to be set before this call.
  ASSERT_EQ(LoadFonts(), 0);
  rtest::WritePicture("bmp\\arrow.tga", Arrow(), true);
  Picture checker = rtest::Solid(8, 8, 0xFFFFFFFFu);
  // (i % 8) / 2 is the column pair and i / 16 the row pair, which gives 2 x 2 squares: i = 2 and i
  // = 16 turn blue, i = 18 sums to 2 and stays white.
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
  // The Draw calls above only queue; without the flush the picture would show just the cleared
  // background.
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
  // The cast keeps the aspect at 1.6; integer division would make it 1 and stretch the scene.
  MatrixPerspectiveFovLH(gRender.projection, 0.9f, float(kWidth) / kHeight, 0.1f, 50);
  WorldQuadQueue::AddSpanned(floor, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 6, 6, false);
  WorldQuadQueue::AddFlat(arrow, {-1.5f, 1.2f, 0}, 2, 1, false);
  WorldQuadQueue::AddFlatEx(arrow, {1.5f, 1.2f, 0}, 2, 1, d3d::D3DTOP_MODULATE, d3d::D3DTOP_MODULATE, 0x8040FFFFu,
                            false);
  WorldQuadQueue::AddOriented(arrow, {0, 0.6f, 1}, {0, float(M_PI / 4), 0}, 1.5f, 0.75f, false);
  // A box of twelve edges.
  std::vector<LineVertex3D> box;
  // Corners 0 to 3 are the bottom and 4 to 7 the top in the same order, so corner k + 4 lies above
  // corner k.
  const float c[8][3] = {{-.5f, 0, -.5f}, {.5f, 0, -.5f}, {.5f, 0, .5f}, {-.5f, 0, .5f},
                         {-.5f, 1, -.5f}, {.5f, 1, -.5f}, {.5f, 1, .5f}, {-.5f, 1, .5f}};
  const int e[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  // Each edge adds its two end points, so the line list gets 24 vertices.
  for (const auto& edge : e)
    for (int k : edge) box.push_back({c[k][0] + 2.0f, c[k][1], c[k][2] - 1.5f, 0xFFFFFF00u});
  QueueLineBatch3D(box.data(), int(box.size()), d3d::D3DPT_LINELIST, false, false);
  DrawWorldQueues();
  FreeRenderBatches();
  WorldQuadQueue::FreeAll();
  EXPECT_EQ(Compare("world_quads", Grab()), "");
}

}  // namespace
