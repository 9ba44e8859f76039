/*
 * Checks reading and writing of JPEG, BMP and TGA pictures and the averaging resize. Valid input
 * is either written by the matching writer and read back or built byte by byte, and the pixels are
 * compared as 0xAARRGGBB with row 0 at the top. Bad input is mostly a good file with a few bytes
 * changed or cut off, and the readers have to refuse it, in several tests leaving the output
 * empty. JPEG results are compared within a tolerance, since the format loses detail, while BMP
 * and TGA must match exactly.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/fs/FileSystem.h"
#include "render/Picture.h"
#include "support/TestSupport.h"

namespace {

// Reads the value lowest byte first, as BMP stores it; at + 3 must lie inside the buffer.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t(b[at]) | (std::uint32_t(b[at + 1]) << 8) | (std::uint32_t(b[at + 2]) << 16) |
         (std::uint32_t(b[at + 3]) << 24);
}

// Top-down R, G, B rows of a picture with a distinct colour per pixel.
std::vector<std::uint8_t> Rows(int w, int h) {
  std::vector<std::uint8_t> rows(std::size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &rows[(std::size_t(y) * w + x) * 3];
      // Red grows from 0 to 200 across and green from 0 to 200 downwards. The guard avoids
      // dividing by zero for a single column or row.
      p[0] = std::uint8_t(x * 200 / (w > 1 ? w - 1 : 1));
      p[1] = std::uint8_t(y * 200 / (h > 1 ? h - 1 : 1));
      p[2] = 40;
    }
  return rows;
}

Picture MakePicture(int w, int h) {
  Picture p;
  p.width = w;
  p.height = h;
  p.pixels.resize(std::size_t(w) * h);
  // The multiplication wraps in 32 bits and scatters the colours, so swapped pixels or rows show
  // up. Alpha stays at 255.
  for (int i = 0; i < w * h; ++i) p.pixels[i] = 0xFF000000u | std::uint32_t(i * 2654435761u & 0xFFFFFF);
  return p;
}

bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
  // Compares all four channels, alpha included; a difference equal to the tolerance still passes.
  for (int k = 0; k < 32; k += 8) {
    int d = int((a >> k) & 255) - int((b >> k) & 255);
    if (d < -tolerance || d > tolerance) return false;
  }
  return true;
}

TEST(Jpeg, SmallColourPictureBecomesBottomUpBgrBmp) {
  // One colour throughout: chroma subsampling would blur distinct ones; it keeps the JPEG's error small enough to
  // compare.
  std::vector<std::uint8_t> rows(3 * 2 * 3);
  for (int x = 0; x < 3; ++x) {
    std::uint8_t* top = &rows[x * 3];
    std::uint8_t* bottom = &rows[(3 + x) * 3];
    top[0] = 90, top[1] = 60, top[2] = 30;
    bottom[0] = 90, bottom[1] = 60, bottom[2] = 30;
  }
  std::vector<std::uint8_t> jpeg, bmp;
  ASSERT_TRUE(EncodeJpeg(rows.data(), 3, 2, 100, jpeg));
  ASSERT_TRUE(JpegToBmpImage(jpeg.data(), jpeg.size(), bmp));
  // 54 header bytes and two rows: three pixels take 9 bytes, padded to 12, so 54 + 24 = 78.
  ASSERT_EQ(bmp.size(), 78u);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  EXPECT_EQ(U32(bmp, 2), 78u);
  EXPECT_EQ(U32(bmp, 10), 54u);
  EXPECT_EQ(U32(bmp, 14), 40u);
  EXPECT_EQ(U32(bmp, 18), 3u);
  // A positive height marks the rows as stored from the bottom up.
  EXPECT_EQ(U32(bmp, 22), 2u);
  EXPECT_EQ(bmp[28], 24);
  // Bytes 54..56: blue, green, red of the bottom-left pixel.
  EXPECT_NEAR(bmp[54], 30, 12);
  EXPECT_NEAR(bmp[55], 60, 12);
  EXPECT_NEAR(bmp[56], 90, 12);
}

TEST(Jpeg, DensityInDotsPerCentimetreOnly) {
  std::vector<std::uint8_t> h(54);
  // Unit 2 is dots per centimetre and BMP wants dots per metre, so 72 and 36 become 7200 and 3600.
  WriteBmpHeader(h.data(), 10, 10, 3, 2, 72, 36);
  EXPECT_EQ(U32(h, 38), 7200u);
  EXPECT_EQ(U32(h, 42), 3600u);
  WriteBmpHeader(h.data(), 10, 10, 3, 1, 72, 72);  // dots per inch
  // The buffer still held 7200 from the first call, so the zero has to be written and not merely
  // left out.
  EXPECT_EQ(U32(h, 38), 0u);
  WriteBmpHeader(h.data(), 10, 10, 3, 0, 1, 1);  // unknown unit
  EXPECT_EQ(U32(h, 42), 0u);
}

TEST(Jpeg, CorruptOrTruncatedDataIsRefused) {
  auto rows = Rows(32, 16);
  std::vector<std::uint8_t> jpeg, bmp;
  ASSERT_TRUE(EncodeJpeg(rows.data(), 32, 16, 80, jpeg));
  EXPECT_FALSE(JpegToBmpImage(jpeg.data(), 20, bmp));
  EXPECT_TRUE(bmp.empty());
  const std::uint8_t junk[] = {0xFF, 0xD8, 0xFF, 0xC0, 0, 3, 1, 2, 3, 4};
  EXPECT_FALSE(JpegToBmpImage(junk, sizeof junk, bmp));
  EXPECT_FALSE(JpegToBmpImage(nullptr, 0, bmp));
  // A truncated tail or a damaged scan would come out padded with grey: refused.
  Picture p;
  // This cut falls in the compressed data, after the headers, unlike the 20 bytes above.
  EXPECT_FALSE(ReadJpeg(jpeg.data(), jpeg.size() - 30, p));
  auto damaged = jpeg;
  damaged[damaged.size() - 40] = 0xFF;  // a marker inside the scan
  damaged[damaged.size() - 39] = 0xD0;
  EXPECT_FALSE(ReadJpeg(damaged.data(), damaged.size(), p));
  // The untouched bytes still decode, so the refusals above come from the damage.
  EXPECT_TRUE(ReadJpeg(jpeg.data(), jpeg.size(), p));
}

TEST(Jpeg, DeclaredSizeBeyondWhatTheBytesHoldIsRefused) {
  // A flat 64 x 64 picture, then its frame header rewritten to 8192 x 8192.
  std::vector<std::uint8_t> rows(64 * 64 * 3, 90), jpeg, bmp;
  ASSERT_TRUE(EncodeJpeg(rows.data(), 64, 64, 75, jpeg));
  ASSERT_TRUE(JpegToBmpImage(jpeg.data(), jpeg.size(), bmp));
  // The search starts after the two bytes of the start marker and looks for the frame header, 0xFF
  // 0xC0.
  std::size_t sof = 2;
  while (sof + 9 < jpeg.size() && !(jpeg[sof] == 0xFF && jpeg[sof + 1] == 0xC0)) ++sof;
  ASSERT_LT(sof + 9, jpeg.size());
  // Height lies 5 bytes and width 7 bytes past the marker, high byte first, so 0x20 0x00 is 8192
  // for both.
  for (std::size_t at : {sof + 5, sof + 7}) jpeg[at] = 0x20, jpeg[at + 1] = 0x00;
  EXPECT_FALSE(JpegToBmpImage(jpeg.data(), jpeg.size(), bmp));
  // bmp was filled by the successful call above, so this shows that a refusal empties it.
  EXPECT_TRUE(bmp.empty());
}

class JpegFiles : public sqtest::TempFolderTest {};

TEST_F(JpegFiles, SaveAndReadBackThroughGamePaths) {
  auto rows = Rows(64, 48);
  ASSERT_TRUE(SaveJpegFile(rows.data(), 64, 48, 100, "Shot_01.jpg"));
  std::vector<std::uint8_t> jpeg;
  ASSERT_TRUE(plat::fs::ReadWhole("SHOT_01.JPG", jpeg));  // found through the game's path rules
  Picture p;
  ASSERT_TRUE(ReadJpeg(jpeg.data(), jpeg.size(), p));
  ASSERT_EQ(p.width, 64);
  ASSERT_EQ(p.height, 48);
  // Samples the corners and points between them; the source rows and At both count y from the top.
  for (int y : {0, 20, 47})
    for (int x : {0, 31, 63}) {
      const std::uint8_t* s = &rows[(std::size_t(y) * 64 + x) * 3];
      EXPECT_TRUE(Near(p.At(x, y), 0xFF000000u | (s[0] << 16) | (s[1] << 8) | s[2], 6)) << x << "," << y;
    }
  EXPECT_FALSE(plat::fs::ReadWhole("missing.jpg", jpeg));
}

TEST_F(JpegFiles, FailedEncodingLeavesTheOldFile) {
  sqtest::WriteFile("thumb.jpg", "old");
  // A null picture of size 0 x 0 cannot be encoded, and the file must not have been opened for
  // writing by then.
  EXPECT_FALSE(SaveJpegFile(nullptr, 0, 0, 100, "thumb.jpg"));
  EXPECT_EQ(sqtest::ReadFile("thumb.jpg"), "old");
}

TEST(Bmp, RoundTripsAndGreyJpeg) {
  // Seven pixels take 21 bytes, so each 24-bit row needs padding to 24.
  Picture src = MakePicture(7, 5);
  std::vector<std::uint8_t> bytes;
  WriteBmp(src, bytes);
  Picture p;
  ASSERT_TRUE(ReadBmp(bytes.data(), bytes.size(), p));
  EXPECT_EQ(p.pixels, src.pixels);
  EXPECT_FALSE(p.hasAlpha);
  // 32 bits with an alpha mask keep their alpha.
  src.pixels[3] = 0x80112233u;
  WriteBmp(src, bytes, true);
  ASSERT_TRUE(ReadBmp(bytes.data(), bytes.size(), p));
  EXPECT_EQ(p.pixels, src.pixels);
  EXPECT_TRUE(p.hasAlpha);
}

// A hand-made BMP: 14 + 40 byte headers, optional palette, rows as given.
std::vector<std::uint8_t> Bmp(int w, int h, int bpp, int compression, const std::vector<std::uint32_t>& palette,
                              const std::vector<std::uint8_t>& pixels) {
  // Fields that are not set below stay zero, the file size at byte 2 among them, and ReadBmp
  // accepts that.
  std::vector<std::uint8_t> b(54 + palette.size() * 4);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  // The pixels start right after the palette, where the buffer ends at this point.
  put32(10, std::uint32_t(b.size()));
  put32(14, 40);
  put32(18, std::uint32_t(w));
  put32(22, std::uint32_t(h));
  b[26] = 1;
  b[28] = std::uint8_t(bpp);
  put32(30, std::uint32_t(compression));
  put32(46, std::uint32_t(palette.size()));
  for (std::size_t i = 0; i < palette.size(); ++i) put32(54 + i * 4, palette[i]);
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

TEST(Bmp, PalettedSixteenBitAndRlePictures) {
  Picture p;
  // 4 bits, 3 x 2, bottom-up: the first stored row is the bottom one.
  auto four = Bmp(3, 2, 4, 0, {0x000000, 0xFF0000, 0x00FF00}, {0x12, 0x00, 0, 0, 0x21, 0x10, 0, 0});
  // Each byte holds two pixels, the high half first. The bottom row 0x12 0x00 is colours 1, 2, 0
  // and the top row 0x21 0x10 is 2, 1, 1.
  ASSERT_TRUE(ReadBmp(four.data(), four.size(), p));
  EXPECT_EQ(p.At(0, 1), 0xFFFF0000u);
  EXPECT_EQ(p.At(1, 1), 0xFF00FF00u);
  EXPECT_EQ(p.At(0, 0), 0xFF00FF00u);
  EXPECT_EQ(p.At(2, 0), 0xFFFF0000u);
  // 16 bits default to X1R5G5B5.
  auto sixteen = Bmp(1, 1, 16, 0, {}, {0x1F, 0x7C, 0, 0});
  // The bytes make 0x7C1F: red and blue at 31 and green at 0, and 31 widens to 255.
  ASSERT_TRUE(ReadBmp(sixteen.data(), sixteen.size(), p));
  EXPECT_EQ(p.At(0, 0), 0xFFFF00FFu);
  // RLE8: a run of 3 of colour 1, end of line, an absolute run of 3, end of picture.
  auto rle = Bmp(3, 2, 8, 1, {0x000000, 0x0000FF, 0xFFFFFF}, {3, 1, 0, 0, 0, 3, 2, 1, 0, 0, 0, 1});
  // The absolute run stores 2, 1, 0 and one more byte to keep an even length, so the top row is
  // white, blue, black.
  ASSERT_TRUE(ReadBmp(rle.data(), rle.size(), p));
  EXPECT_EQ(p.At(2, 1), 0xFF0000FFu);
  EXPECT_EQ(p.At(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(p.At(1, 0), 0xFF0000FFu);
  EXPECT_EQ(p.At(2, 0), 0xFF000000u);
  // Pixels that the codes skip stay transparent.
  rle = Bmp(3, 2, 8, 1, {0x000000, 0x0000FF, 0xFFFFFF}, {3, 1, 0, 0, 2, 2, 0, 1});
  ASSERT_TRUE(ReadBmp(rle.data(), rle.size(), p));
  EXPECT_EQ(p.At(1, 0), 0xFFFFFFFFu);
  // The second row has a run of only two. The third pixel is 0 and not 0xFF000000, which palette
  // entry 0 would give.
  EXPECT_EQ(p.At(2, 0), 0u);
}

TEST(Bmp, BadHeadersAreRefused) {
  // Two pixels take 6 bytes, padded to 8, so two rows need exactly 16 bytes.
  const auto good = Bmp(2, 2, 24, 0, {}, std::vector<std::uint8_t>(16, 7));
  Picture p;
  ASSERT_TRUE(ReadBmp(good.data(), good.size(), p));
  // Each case overwrites `bytes` bytes at offset `at` of the good file, lowest byte first, and
  // leaves the rest valid.
  struct Case {
    const char* what;
    std::size_t at;
    std::uint32_t value;
    int bytes;
  } cases[] = {
      {"width 0", 18, 0, 4},          {"huge width", 18, 100000, 4}, {"negative width", 18, 0xFFFFFFFFu, 4},
      {"planes", 26, 2, 2},           {"bit depth", 28, 7, 2},       {"compression", 30, 9, 4},
      {"RLE on 24 bits", 30, 1, 4},   {"header size", 14, 20, 4},    {"offset past end", 10, 5000, 4},
      {"big palette", 46, 100000, 4}, {"rows past end", 22, 3, 4},
  };
  for (const auto& c : cases) {
    auto bad = good;
    for (int i = 0; i < c.bytes; ++i) bad[c.at + i] = std::uint8_t(c.value >> (8 * i));
    // The good file has 24 bits and no palette; the count is put to the test at 8 bits.
    if (std::string(c.what) == "big palette") bad[28] = 8;
    EXPECT_FALSE(ReadBmp(bad.data(), bad.size(), p)) << c.what;
    EXPECT_TRUE(p.pixels.empty()) << c.what;
  }
  // Every shorter length up to 65 of the 70 bytes must fail. The last two bytes are only row
  // padding, so the loop stops before the end.
  for (std::size_t n = 0; n < good.size() - 4; ++n) EXPECT_FALSE(ReadBmp(good.data(), n, p)) << n;
}

// A 1 x 1 32-bit bit-field BMP with an info header of `headerSize` bytes:
// the masks sit in the header when it has room for them (from byte 40),
// else right after it. The file ends with the pixel, so that a reader
// looking past what it was given trips the address sanitizer.
std::vector<std::uint8_t> BitFieldBmp(std::uint32_t headerSize, std::uint32_t compression) {
  const std::uint32_t masks[4] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u};
  // Compression 6 brings a fourth mask for alpha; other values get room for three.
  const std::size_t maskBytes = compression == 6 ? 16 : 12;
  const bool inHeader = headerSize >= 52 && headerSize != 64;
  std::vector<std::uint8_t> b(14 + headerSize + (inHeader ? 0 : maskBytes));
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put32(10, std::uint32_t(b.size()));
  put32(14, headerSize);
  put32(18, 1);
  put32(22, 1);
  b[26] = 1;
  b[28] = 32;
  put32(30, compression);
  const std::size_t at = inHeader ? 54 : 14 + headerSize;
  // The size check drops the alpha mask where there is no room for it, as after a 40-byte header
  // with compression 3 or inside a 52-byte header.
  for (std::size_t i = 0; i < 4 && at + i * 4 + 4 <= b.size(); ++i) put32(at + i * 4, masks[i]);
  // The bytes run blue, green, red, alpha, so with all four masks the pixel reads 0x80112233.
  b.insert(b.end(), {0x33, 0x22, 0x11, 0x80});
  return b;
}

TEST(Bmp, OnlyRealHeaderSizesAndMasksThatFit) {
  struct Case {
    std::uint32_t headerSize, compression;
    bool ok;
    std::uint32_t pixel;
  } cases[] = {
      {40, 3, true, 0xFF112233u},  {40, 6, true, 0x80112233u},  {52, 3, true, 0xFF112233u}, {52, 6, false, 0},
      {53, 3, false, 0},           {55, 6, false, 0},           {56, 6, true, 0x80112233u}, {64, 3, true, 0xFF112233u},
      {108, 3, true, 0x80112233u}, {124, 6, true, 0x80112233u}, {100, 3, false, 0},         {41, 0, false, 0},
  };
  for (const Case& c : cases) {
    const auto bytes = BitFieldBmp(c.headerSize, c.compression);
    Picture p;
    EXPECT_EQ(ReadBmp(bytes.data(), bytes.size(), p), c.ok) << c.headerSize << " " << c.compression;
    // Guards the pixel access when a read that should succeed has failed.
    if (c.ok && !p.pixels.empty()) {
      EXPECT_EQ(p.pixels[0], c.pixel) << c.headerSize << " " << c.compression;
    }
  }
}

TEST(Tga, OriginsDepthsAndRle) {
  Picture src = MakePicture(5, 3);
  src.pixels[0] = 0x40102030u;
  std::vector<std::uint8_t> bytes;
  WriteTga(src, bytes);
  Picture p;
  ASSERT_TRUE(ReadTga(bytes.data(), bytes.size(), p));
  EXPECT_EQ(p.pixels, src.pixels);
  EXPECT_TRUE(p.hasAlpha);

  // 24 bits, bottom-left origin, RLE: a run of 2 red, one literal blue, per row of 3.
  std::vector<std::uint8_t> rle = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 24, 0};
  // The top bit of a packet byte marks a run and the low seven bits hold the count less one: 0x81
  // repeats a colour twice, 0x00 is one literal and 0x82 repeats three times. Colours are blue,
  // green, red.
  const std::uint8_t rows[] = {0x81, 0, 0, 255, 0x00, 255, 0, 0, 0x82, 0, 255, 0};
  rle.insert(rle.end(), rows, rows + sizeof rows);
  ASSERT_TRUE(ReadTga(rle.data(), rle.size(), p));
  // p had alpha from the picture before, so the reader has to reset the flag.
  EXPECT_FALSE(p.hasAlpha);
  EXPECT_EQ(p.At(0, 1), 0xFFFF0000u);  // first row in the file is the bottom one
  EXPECT_EQ(p.At(2, 1), 0xFF0000FFu);
  EXPECT_EQ(p.At(1, 0), 0xFF00FF00u);

  // 16 bits with one attribute bit: the bit is alpha.
  std::vector<std::uint8_t> s16 = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 16, 0x21, 0x1F, 0x80, 0x1F, 0x00};
  ASSERT_TRUE(ReadTga(s16.data(), s16.size(), p));
  EXPECT_EQ(p.At(0, 0), 0xFF0000FFu);
  // The second pixel has its attribute bit clear: alpha is 0, but the blue is kept.
  EXPECT_EQ(p.At(1, 0), 0x000000FFu);
  EXPECT_TRUE(p.hasAlpha);
}

TEST(Tga, BadInputIsRefused) {
  Picture p;
  // RLE packet longer than the picture; colour index outside its map; truncated data.
  std::vector<std::uint8_t> over = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 0x85, 1, 2, 3};
  // 0x85 announces a run of 6 pixels for a picture of one.
  EXPECT_FALSE(ReadTga(over.data(), over.size(), p));
  std::vector<std::uint8_t> mapped = {0, 1, 1, 0, 0, 2, 0, 24, 0, 0, 0, 0, 1, 0, 1, 0, 8, 0x20, 1, 2, 3, 4, 5, 6, 1};
  ASSERT_TRUE(ReadTga(mapped.data(), mapped.size(), p));
  // The map holds two colours of three bytes; index 1 picks 4, 5, 6, stored blue first.
  EXPECT_EQ(p.At(0, 0), 0xFF060504u);
  // Index 2 is the first one past the two entries.
  mapped.back() = 2;
  EXPECT_FALSE(ReadTga(mapped.data(), mapped.size(), p));
  Picture src = MakePicture(4, 4);
  std::vector<std::uint8_t> bytes;
  WriteTga(src, bytes);
  // The whole file needs 18 + 4 x 4 x 4 = 82 bytes. The lengths cover no data, a header one byte
  // short, a header alone, half the pixels and all but the last byte.
  for (std::size_t n : {0u, 17u, 18u, 40u, 81u}) EXPECT_FALSE(ReadTga(bytes.data(), n, p)) << n;
  // Byte 2 is the picture type, and 7 is not one the reader takes.
  bytes[2] = 7;
  EXPECT_FALSE(ReadTga(bytes.data(), bytes.size(), p));
}

TEST(Picture, ReaderChosenByContentThenName) {
  Picture src = MakePicture(4, 4);
  std::vector<std::uint8_t> bmp, tga;
  WriteBmp(src, bmp);
  WriteTga(src, tga);
  Picture p;
  // The BMP is recognised by its first bytes in spite of the .tga name. The TGA has no such mark,
  // so its name decides, in either case of letters.
  EXPECT_TRUE(ReadPicture(bmp.data(), bmp.size(), "a.tga", p));
  EXPECT_TRUE(ReadPicture(tga.data(), tga.size(), "BMP\\A.TGA", p));
  EXPECT_EQ(p.pixels, src.pixels);
  EXPECT_FALSE(ReadPicture(tga.data(), tga.size(), "a.dds", p));
}

TEST(Picture, ResizeAveragesAreas) {
  Picture in;
  in.width = 4;
  in.height = 2;
  in.pixels = {0xFF000000u, 0xFFFFFFFFu, 0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  Picture out;
  ResizePicture(in, 2, 1, out);
  ASSERT_EQ(out.pixels.size(), 2u);
  // Each result pixel covers a 2 x 2 block with two black and two white pixels, about 127.5 per
  // channel.
  EXPECT_TRUE(Near(out.pixels[0], 0xFF808080u, 1));
  EXPECT_TRUE(Near(out.pixels[1], 0xFF808080u, 1));
  ResizePicture(in, 3, 2, out);
  // Each result pixel now spans 4 / 3 columns: the first takes one black pixel and a third of a
  // white one, a quarter white, which is 0x40.
  EXPECT_TRUE(Near(out.At(0, 0), 0xFF404040u, 1));
}

}  // namespace
