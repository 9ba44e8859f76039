/*
 * Checks the captured back buffer and its BMP and JPEG files, the pixel conversion behind them,
 * and the debug line list. The fixture starts the application on a recording Direct3D device in an
 * 800 x 600 window and clears a picture whose corners differ in colour, so a flipped image or
 * swapped channels show up. Tests capture that picture, save it, read the file back and compare
 * single pixels. A save needs an earlier capture, which the application holds in its own state.
 */
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
// libjpeg's header needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "AppTestSupport.h"
#include "app/Capture.h"
#include "app/DebugLineList.h"
#include "platform/d3d/RecordingDevice.h"
#include "platform/fs/FileSystem.h"
#include "platform/msgbox/MessageBox.h"
#include "platform/window/Window.h"

namespace {

namespace d3d = plat::d3d;

// Reads a little-endian value byte by byte, so `at` needs no alignment. The top byte is widened to
// unsigned first, as shifting a byte of 128 or more left by 24 would overflow an int.
std::uint32_t U32(const std::string& s, std::size_t at) {
  return std::uint8_t(s[at]) | std::uint8_t(s[at + 1]) << 8 | std::uint8_t(s[at + 2]) << 16 |
         std::uint32_t(std::uint8_t(s[at + 3])) << 24;
}

// The pixel (x, y from the top) of a bottom-up 24-bit BMP file, as R, G, B.
std::array<int, 3> BmpPixel(const std::string& f, int x, int y) {
  int w = int(U32(f, 18)), h = int(U32(f, 22));
  // Rows are padded in the file, so the step between them comes from BmpRowBytes, not from w * 3.
  // For (10, 10) in an 800 x 600 file: row 589 of 2400 bytes, at 54 + 1413600 + 30 = 1413684.
  std::size_t row = BmpRowBytes(w);
  std::size_t at = U32(f, 10) + std::size_t(h - 1 - y) * row + std::size_t(x) * 3;
  return {std::uint8_t(f[at + 2]), std::uint8_t(f[at + 1]), std::uint8_t(f[at])};
}

// Rows run from the top with no padding: pixel (x, y) starts at (y * width + x) * 3, as R, G, B.
struct DecodedJpeg {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

bool DecodeJpeg(const std::string& bytes, DecodedJpeg& out) {
  jpeg_decompress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_decompress(&info);
  // libjpeg reads straight from this memory without copying it, so `bytes` must outlive the
  // decoding; a temporary passed by the caller does.
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return false;
  jpeg_start_decompress(&info);
  out.width = int(info.output_width);
  out.height = int(info.output_height);
  out.rgb.resize(std::size_t(out.width) * out.height * 3);
  while (info.output_scanline < info.output_height) {
    // output_scanline moves on with each row read, so it both places the next row and ends the
    // loop.
    JSAMPROW row = out.rgb.data() + std::size_t(info.output_scanline) * out.width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

d3d::Direct3D* CaptureDirect3D(std::uint32_t) { return d3d::CreateRecordingDirect3D(); }

class Capture : public apptest::AppFixture {
 protected:
  void SetUp() override {
    // The final 0 keeps a driver already set in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    plat::msgbox::SetHeadless(true);
    apptest::KeepEglLoaded();
    AppFixture::SetUp();
    // Set after the base SetUp has saved gConfig, so its TearDown brings the old size back.
    gConfig.ScreenSizeX = 800;
    gConfig.ScreenSizeY = 600;
    gConfig.FullScreen = 0;
    // The factory is static and must be in place before Create; TearDown restores the real one for
    // later tests.
    GameApplication::s_CreateDirect3D = &CaptureDirect3D;
    CopyFontPack();
    ASSERT_EQ(app->Create(), 0);
    // A known frame: red, with a blue top-left quarter and a green bottom-right pixel.
    d3d::Device* d = app->GetDevice();
    d->Clear(0, nullptr, d3d::D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0);
    d3d::D3DRECT quarter{0, 0, 400, 300};
    d->Clear(1, &quarter, d3d::D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
    // Right and bottom edges are exclusive, so this covers the single pixel (799, 599).
    d3d::D3DRECT corner{799, 599, 800, 600};
    d->Clear(1, &corner, d3d::D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0);
  }
  void TearDown() override {
    if (app) app->DeleteDeviceObjects();
    plat::window::DestroyMainWindow();
    GameApplication::s_CreateDirect3D = &d3d::Direct3DCreate8;
    AppFixture::TearDown();
  }
};

TEST_F(Capture, FullFrameAsBmpAndJpegIsUpright) {
  app->CaptureBackBuffer(false, false);
  ASSERT_EQ(app->m_Capture.width, 800);
  ASSERT_TRUE(app->SaveCaptureBmp("shot.bmp"));
  std::string bmp = sqtest::ReadFile("shot.bmp");
  // 800 * 3 = 2400 is already a multiple of 4, so these rows carry no padding.
  ASSERT_EQ(bmp.size(), 54u + 800u * 600u * 3u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(U32(bmp, 2), bmp.size());
  EXPECT_EQ(U32(bmp, 10), 54u);
  EXPECT_EQ(U32(bmp, 14), 40u);
  EXPECT_EQ(U32(bmp, 22), 600u);
  EXPECT_EQ((std::array<int, 3>{0, 0, 255}), BmpPixel(bmp, 10, 10));
  EXPECT_EQ((std::array<int, 3>{255, 0, 0}), BmpPixel(bmp, 700, 10));
  EXPECT_EQ((std::array<int, 3>{0, 255, 0}), BmpPixel(bmp, 799, 599));

  ASSERT_TRUE(plat::fs::MakeFolder("Shots"));
  ASSERT_TRUE(app->SaveCaptureJpeg("Shots\\Shot_01_02_03.jpg"));
  DecodedJpeg jpg;
  ASSERT_TRUE(DecodeJpeg(sqtest::ReadFile("Shots/Shot_01_02_03.jpg"), jpg));
  ASSERT_EQ(jpg.width, 800);
  ASSERT_EQ(jpg.height, 600);
  const std::uint8_t* p = &jpg.rgb[(10 * 800 + 10) * 3];
  // JPEG is lossy, so the colours are held to ranges instead of exact values.
  EXPECT_LT(p[0], 16);
  EXPECT_GT(p[2], 240);  // blue stays at the top
}

TEST_F(Capture, ThumbnailIs256WideAndRgbCapturesWriteTheSameBmp) {
  app->CaptureBackBuffer(true, true);
  ASSERT_EQ(app->m_Capture.width, 256);
  // The height keeps the frame's proportions: 600 * 256 / 800 = 192.
  ASSERT_EQ(app->m_Capture.height, 192);
  ASSERT_TRUE(app->SaveCaptureBmp("thumb.bmp"));
  std::string bmp = sqtest::ReadFile("thumb.bmp");
  EXPECT_EQ(U32(bmp, 18), 256u);
  EXPECT_EQ((std::array<int, 3>{0, 0, 255}), BmpPixel(bmp, 5, 5));
  EXPECT_EQ((std::array<int, 3>{255, 0, 0}), BmpPixel(bmp, 250, 5));
  ASSERT_TRUE(app->SaveCaptureJpeg("thumb.jpg"));
  DecodedJpeg jpg;
  ASSERT_TRUE(DecodeJpeg(sqtest::ReadFile("thumb.jpg"), jpg));
  EXPECT_EQ(jpg.width, 256);
  EXPECT_EQ(jpg.height, 192);
}

TEST_F(Capture, NothingCapturedOrNowhereToWriteIsReported) {
  EXPECT_FALSE(app->SaveCaptureBmp("none.bmp"));
  EXPECT_FALSE(app->SaveCaptureJpeg("none.jpg"));
  EXPECT_FALSE(plat::fs::Exists("none.bmp"));
  app->CaptureBackBuffer(false, true);
  // A plain file with the folder's name makes any path below it impossible to create, so the saves
  // fail although a capture is held.
  sqtest::WriteFile("blocker", "x");
  EXPECT_FALSE(app->SaveCaptureBmp("blocker\\x.bmp"));
  EXPECT_FALSE(app->SaveCaptureJpeg("blocker\\x.jpg"));
}

TEST(CapturePictures, RowsArePaddedAndPixelsConverted) {
  // 3 x 2, top-down RGB: rows of 9 bytes become 12 in the file.
  const std::uint8_t rgb[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  std::vector<std::uint8_t> f = EncodeBmp24(rgb, 3, 2, true);
  ASSERT_EQ(f.size(), 54u + 2u * 12u);
  EXPECT_EQ(f[2], 54 + 24);
  // The bottom row (10, 11, 12 ...) comes first, as B, G, R.
  EXPECT_EQ((std::vector<std::uint8_t>(f.begin() + 54, f.begin() + 57)), (std::vector<std::uint8_t>{12, 11, 10}));
  // The first of the three padding bytes after the row's 9 bytes of pixels.
  EXPECT_EQ(f[54 + 9], 0);

  std::uint8_t r, g, b;
  // Little-endian 0xF800: all five red bits set, which must widen to 255, not stop at 248.
  const std::uint8_t red565[] = {0x00, 0xF8};
  ASSERT_TRUE(ConvertPixel(d3d::D3DFMT_R5G6B5, red565, r, g, b));
  EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{255, 0, 0}));
  const std::uint8_t green565[] = {0xE0, 0x07};
  ASSERT_TRUE(ConvertPixel(d3d::D3DFMT_R5G6B5, green565, r, g, b));
  EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{0, 255, 0}));
  // Stored in memory as B, G, R and an unused byte.
  const std::uint8_t argb[] = {0x30, 0x20, 0x10, 0xFF};
  ASSERT_TRUE(ConvertPixel(d3d::D3DFMT_X8R8G8B8, argb, r, g, b));
  EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{0x10, 0x20, 0x30}));
  EXPECT_FALSE(ConvertPixel(d3d::D3DFMT_X1R5G5B5, argb, r, g, b));
}

TEST_F(Capture, DebugLinesKeep1023AndDrawThemAtOnce) {
  DebugLineList::Create();
  ASSERT_NE(gDebugLines, nullptr);
  auto* rec = static_cast<d3d::RecordingDevice*>(app->GetDevice());
  // Drops the calls made during start-up, so the count below covers Draw alone.
  rec->ClearLog();
  gDebugLines->Draw();  // nothing stored: no state touched
  EXPECT_EQ(rec->CountCalls("SetRenderState"), 0u);
  // One line more than the list holds: the 1024th is dropped and the stored ones stay.
  for (int i = 0; i < 1024; ++i) gDebugLines->AddLine({0, 0, 0}, {1, float(i), 0}, 0xFF00FF00u);
  EXPECT_EQ(gDebugLines->StoredCount(), 1023);
  app->BeginFrame();
  gDebugLines->Draw();
  app->EndFrame();
  ASSERT_EQ(rec->draws.size(), 1u);
  EXPECT_EQ(rec->draws[0].call.primitiveCount, 1023u);
  EXPECT_EQ(gDebugLines->StoredCount(), 0);
  // Starts at 0, so the 1 expected below must come from the device: depth testing is on after the
  // draw.
  std::uint32_t z = 0;
  app->GetDevice()->GetRenderState(d3d::D3DRS_ZENABLE, &z);
  EXPECT_EQ(z, 1u);
  DebugLineList::Destroy();
}

}  // namespace
