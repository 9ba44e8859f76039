// Screen capture: the back buffer as a 24-bit image in memory, written as a
// BMP or JPEG file (screenshots, save thumbnails, the hall of fame).
#include <algorithm>
#include <cstring>

#include "app/Capture.h"
#include "app/GameApplication.h"
#include "core/Log.h"
#include "platform/d3d/Device.h"
#include "platform/fs/FileSystem.h"
#include "render/Picture.h"

namespace d3d = plat::d3d;

namespace {

constexpr int kHeaderBytes = 54;

// Writes byte by byte, lowest first, so the little-endian order BMP needs holds on any host and p
// needs no alignment.
void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

}  // namespace

// The caller must provide at least kHeaderBytes at out. Fields not set below stay zero, which for
// BMP means uncompressed pixels and no palette. The size field counts padded rows: a 2 x 2 image
// has rows of 8 bytes, so 2 * 8 + 54 = 70.
void WriteCaptureBmpHeader(int width, int height, std::uint8_t* out) {
  std::memset(out, 0, kHeaderBytes);
  std::uint32_t row = BmpRowBytes(width);
  out[0] = 'B';
  out[1] = 'M';
  Put32(out + 2, row * std::uint32_t(height) + kHeaderBytes);
  Put32(out + 10, kHeaderBytes);
  Put32(out + 14, 40);
  Put32(out + 18, std::uint32_t(width));
  // A positive height tells BMP readers that the bottom row comes first.
  Put32(out + 22, std::uint32_t(height));
  Put16(out + 26, 1);
  Put16(out + 28, 24);
}

// Reads as many bytes at src as BytesPerPixel gives for the format, so the two switches must list
// the same formats. On false, r, g and b are left untouched.
bool ConvertPixel(std::uint32_t format, const std::uint8_t* src, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) {
  switch (format) {
    case d3d::D3DFMT_A8R8G8B8:
    case d3d::D3DFMT_X8R8G8B8:
      // These 32-bit formats lie in memory as B, G, R and a fourth byte, which is ignored here.
      b = src[0];
      g = src[1];
      r = src[2];
      return true;
    case d3d::D3DFMT_R5G6B5: {
      unsigned w = unsigned(src[0]) | (unsigned(src[1]) << 8);
      // Stretches 5 or 6 bits to the full 0 to 255 range, multiplying before the integer division:
      // red 31 gives 255 and red 16 gives 16 * 255 / 31 = 131.
      r = std::uint8_t(((w >> 11) & 31) * 255 / 31);
      g = std::uint8_t(((w >> 5) & 63) * 255 / 63);
      b = std::uint8_t((w & 31) * 255 / 31);
      return true;
    }
    default:
      return false;
  }
}

// Returns 0 for a format ConvertPixel cannot read; CaptureBackBuffer takes that as the signal to
// give up before locking the surface.
int BytesPerPixel(std::uint32_t format) {
  switch (format) {
    case d3d::D3DFMT_A8R8G8B8:
    case d3d::D3DFMT_X8R8G8B8:
      return 4;
    case d3d::D3DFMT_R5G6B5:
      return 2;
    default:
      return 0;
  }
}

// Each target pixel becomes the mean of the block of source pixels it covers. Both images are
// tightly packed, three bytes a pixel with no row padding.
void DownscaleRgb(const std::uint8_t* src, int sw, int sh, std::uint8_t* dst, int dw, int dh) {
  for (int y = 0; y < dh; ++y) {
    int y0 = y * sh / dh, y1 = std::max(y0 + 1, (y + 1) * sh / dh);
    for (int x = 0; x < dw; ++x) {
      // Integer bounds make neighbouring blocks meet without gaps when shrinking: 5 columns to 2
      // gives 0..1 and 2..4. The max keeps a block at least one pixel wide when the target is
      // larger than the source.
      int x0 = x * sw / dw, x1 = std::max(x0 + 1, (x + 1) * sw / dw);
      unsigned sum[3] = {0, 0, 0};
      unsigned n = 0;
      for (int yy = y0; yy < y1 && yy < sh; ++yy)
        for (int xx = x0; xx < x1 && xx < sw; ++xx) {
          const std::uint8_t* p = src + (std::size_t(yy) * sw + xx) * 3;
          sum[0] += p[0];
          sum[1] += p[1];
          sum[2] += p[2];
          ++n;
        }
      std::uint8_t* d = dst + (std::size_t(y) * dw + x) * 3;
      // Adding n / 2 rounds to nearest instead of down: a sum of 7 over 4 pixels gives (7 + 2) / 4
      // = 2.
      for (int c = 0; c < 3; ++c) d[c] = std::uint8_t(n ? (sum[c] + n / 2) / n : 0);
    }
  }
}

// Leaves a header followed by packed pixel rows in m_Capture, for SaveCaptureBmp and
// SaveCaptureJpeg to write later. rgbTopDown is stored with the pixels because both savers need it
// to read the layout.
void GameApplication::CaptureBackBuffer(bool rgbTopDown, bool thumbnail) {
  CaptureState& cap = m_Capture;
  // The old picture is dropped first, so an early return leaves an empty buffer and zero size,
  // which the savers report as nothing captured.
  cap.buffer.clear();
  cap.buffer.shrink_to_fit();
  cap.rgbTopDown = rgbTopDown;
  cap.width = cap.height = 0;
  if (!m_Device) return;

  d3d::Surface* back = nullptr;
  // GetBackBuffer adds a reference to the surface, so the paths below must Release it.
  if (d3d::Failed(m_Device->GetBackBuffer(0, d3d::D3DBACKBUFFER_TYPE_MONO, &back)) || !back) return;
  d3d::D3DSURFACE_DESC desc = {};
  back->GetDesc(&desc);
  int sw = int(desc.Width), sh = int(desc.Height);
  int bpp = BytesPerPixel(desc.Format);
  d3d::D3DLOCKED_RECT locked = {};
  if (bpp == 0 || sw <= 0 || sh <= 0 || d3d::Failed(back->LockRect(&locked, nullptr, d3d::D3DLOCK_READONLY)) ||
      !locked.pBits) {
    if (bpp == 0) LogMessage(5, "Screen capture: back-buffer format %u is not converted", unsigned(desc.Format));
    back->Release();
    return;
  }
  // Top-down RGB first; the layout the caller asked for is made from it.
  std::vector<std::uint8_t> rgb(std::size_t(sw) * sh * 3);
  for (int y = 0; y < sh; ++y) {
    // Rows are stepped by Pitch, which may be larger than sw * bpp because the driver can pad
    // them.
    const std::uint8_t* row = static_cast<const std::uint8_t*>(locked.pBits) + std::ptrdiff_t(y) * locked.Pitch;
    std::uint8_t* out = rgb.data() + std::size_t(y) * sw * 3;
    for (int x = 0; x < sw; ++x) ConvertPixel(desc.Format, row + x * bpp, out[x * 3], out[x * 3 + 1], out[x * 3 + 2]);
  }
  back->UnlockRect();
  back->Release();

  int w = sw, h = sh;
  if (thumbnail) {
    // Scaled on the CPU: the back buffer stays as it was drawn.
    w = cap.thumbWidth;
    // Keeps the aspect ratio: a thumbWidth of 160 on a 1920 x 1080 buffer gives 160 * 1080 / 1920
    // = 90. The max stops a very wide picture from ending up with no rows.
    h = std::max(1, cap.thumbWidth * sh / sw);
    std::vector<std::uint8_t> small(std::size_t(w) * h * 3);
    DownscaleRgb(rgb.data(), sw, sh, small.data(), w, h);
    rgb.swap(small);
  }
  cap.width = w;
  cap.height = h;
  // Pixel rows here are packed at w * 3 bytes, without BMP padding; EncodeBmp24 adds that when a
  // file is made.
  cap.buffer.resize(kHeaderBytes + std::size_t(w) * h * 3);
  WriteCaptureBmpHeader(w, h, cap.buffer.data());
  std::uint8_t* pixels = cap.buffer.data() + kHeaderBytes;
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* src = rgb.data() + std::size_t(y) * w * 3;
    if (rgbTopDown) {
      std::memcpy(pixels + std::size_t(y) * w * 3, src, std::size_t(w) * 3);
    } else {
      // Flips the rows and swaps red with blue: with h = 3, source row 0 lands in row 2.
      std::uint8_t* dst = pixels + std::size_t(h - 1 - y) * w * 3;
      for (int x = 0; x < w; ++x) {
        dst[x * 3] = src[x * 3 + 2];
        dst[x * 3 + 1] = src[x * 3 + 1];
        dst[x * 3 + 2] = src[x * 3];
      }
    }
  }
}

// Expects packed rows without a header, hence the callers' offset of kHeaderBytes. The zero fill
// supplies the row padding: at width 5 a row holds 15 pixel bytes and one zero, 16 in all.
std::vector<std::uint8_t> EncodeBmp24(const std::uint8_t* pixels, int width, int height, bool rgbTopDown) {
  std::uint32_t row = BmpRowBytes(width);
  std::vector<std::uint8_t> file(kHeaderBytes + std::size_t(row) * height, 0);
  WriteCaptureBmpHeader(width, height, file.data());
  for (int y = 0; y < height; ++y) {
    // File rows run bottom to top in B, G, R.
    int srcRow = rgbTopDown ? height - 1 - y : y;
    const std::uint8_t* src = pixels + std::size_t(srcRow) * width * 3;
    std::uint8_t* dst = file.data() + kHeaderBytes + std::size_t(y) * row;
    for (int x = 0; x < width; ++x) {
      if (rgbTopDown) {
        dst[x * 3] = src[x * 3 + 2];
        dst[x * 3 + 1] = src[x * 3 + 1];
        dst[x * 3 + 2] = src[x * 3];
      } else {
        std::memcpy(dst + x * 3, src + x * 3, 3);
      }
    }
  }
  return file;
}

bool GameApplication::SaveCaptureBmp(const char* path) const {
  const CaptureState& cap = m_Capture;
  if (cap.buffer.empty() || cap.width <= 0 || cap.height <= 0) {
    LogMessage(5, "Screenshot \"%s\" not written: nothing was captured", path ? path : "");
    return false;
  }
  // The file is built anew with its own header; the one at the start of the buffer is skipped.
  std::vector<std::uint8_t> file = EncodeBmp24(cap.buffer.data() + kHeaderBytes, cap.width, cap.height, cap.rgbTopDown);
  if (!plat::fs::WriteAtomic(path, file.data(), file.size())) {
    LogMessage(5, "Screenshot \"%s\" could not be written", path);
    return false;
  }
  return true;
}

// SaveJpegFile is handed top-down R, G, B rows, so a bottom-up B, G, R capture is first turned
// over into a temporary copy; a capture already in that layout is passed without copying.
bool GameApplication::SaveCaptureJpeg(const char* path) const {
  const CaptureState& cap = m_Capture;
  if (cap.buffer.empty() || cap.width <= 0 || cap.height <= 0) {
    LogMessage(5, "Picture \"%s\" not written: nothing was captured", path ? path : "");
    return false;
  }
  const std::uint8_t* pixels = cap.buffer.data() + kHeaderBytes;
  // Declared outside the branch because pixels may point into it until SaveJpegFile returns.
  std::vector<std::uint8_t> rgb;
  if (!cap.rgbTopDown) {
    rgb.resize(std::size_t(cap.width) * cap.height * 3);
    for (int y = 0; y < cap.height; ++y) {
      const std::uint8_t* src = pixels + std::size_t(cap.height - 1 - y) * cap.width * 3;
      std::uint8_t* dst = rgb.data() + std::size_t(y) * cap.width * 3;
      for (int x = 0; x < cap.width; ++x) {
        dst[x * 3] = src[x * 3 + 2];
        dst[x * 3 + 1] = src[x * 3 + 1];
        dst[x * 3 + 2] = src[x * 3];
      }
    }
    pixels = rgb.data();
  }
  if (!SaveJpegFile(pixels, cap.width, cap.height, 100, path)) {
    LogMessage(5, "Picture \"%s\" could not be written", path);
    return false;
  }
  return true;
}
