/*
 * Opens an offscreen OpenGL device for drawing tests, reads its back buffer as RGB and checks the
 * result against stored PNG pictures. A test opens the device, draws, grabs the buffer and
 * compares; the comparison decodes the golden picture with the small PNG reader here and writes
 * what was drawn when the two disagree. Open must come before Params or the device is used, as it
 * sets the size and the window they rely on.
 */
#include "support/GlSupport.h"

#include <SDL.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "render/Picture.h"
#include "support/TestSupport.h"

namespace sqtest {

namespace {

// PNG stores its numbers with the high byte first.
std::uint32_t Get32(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// PNG's Paeth predictor: picks whichever of left, above and upper left is nearest to a + b - c,
// with ties going to a, then b. For a = 10, b = 20, c = 15 the estimate is 15, the distances are
// 5, 5 and 0, and c is taken.
int Paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}

}  // namespace

bool WritePng(const std::filesystem::path& path, const RgbImage& image) {
  std::vector<std::uint8_t> png;
  if (!EncodePng(image.rgb.data(), image.width, image.height, 3, png)) return false;
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  return static_cast<bool>(f);
}

bool ReadPng(const std::filesystem::path& path, RgbImage* image) {
  const std::string bytes = ReadFile(path);
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  if (bytes.size() < 8 || std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) != 0) return false;
  std::size_t at = 8;
  std::vector<std::uint8_t> idat;
  int w = 0, h = 0, channels = 3;
  // Each chunk has 12 bytes around its data: length, type and checksum. The loop condition also
  // keeps the subtraction in the length check below from wrapping.
  while (at + 12 <= bytes.size()) {
    const std::uint32_t len = Get32(p + at);
    if (len > bytes.size() - at - 12) return false;
    const std::string type(bytes.data() + at + 4, 4);
    const std::uint8_t* d = p + at + 8;
    if (type == "IHDR") {
      // Only 8 bits a channel, colour type 2 (RGB) or 6 (RGBA), and no interlacing: the row
      // arithmetic below holds for nothing else.
      if (len < 13 || d[8] != 8 || (d[9] != 2 && d[9] != 6) || d[12] != 0) return false;
      channels = d[9] == 6 ? 4 : 3;
      w = static_cast<int>(Get32(d));
      h = static_cast<int>(Get32(d + 4));
      if (w <= 0 || h <= 0 || w > 4096 || h > 4096) return false;
    } else if (type == "IDAT") {
      // One zlib stream may be split over several IDAT chunks, so they are joined before
      // unpacking.
      idat.insert(idat.end(), d, d + len);
    } else if (type == "IEND") {
      break;
    }
    at += 12 + len;
  }
  // Still zero when no IHDR chunk was met.
  if (!w) return false;
  // Unfiltered rows of `channels` bytes a pixel; alpha is dropped at the end.
  const std::size_t row = static_cast<std::size_t>(w) * channels;
  // Every row has a filter byte in front: a 2 x 2 RGB picture has rows of 6 bytes and unpacks to
  // 14. A stream giving fewer bytes than that is refused below.
  std::vector<std::uint8_t> raw((row + 1) * h);
  uLongf rawSize = static_cast<uLongf>(raw.size());
  if (uncompress(raw.data(), &rawSize, idat.data(), static_cast<uLong>(idat.size())) != Z_OK || rawSize != raw.size())
    return false;
  image->width = w;
  image->height = h;
  std::vector<std::uint8_t> pixels(row * h, 0);
  const std::size_t bpp = std::size_t(channels);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t filter = raw[y * (row + 1)];
    const std::uint8_t* src = &raw[y * (row + 1) + 1];
    std::uint8_t* cur = &pixels[y * row];
    const std::uint8_t* prev = y ? &pixels[(y - 1) * row] : nullptr;
    for (std::size_t i = 0; i < row; ++i) {
      // Left, above and upper left, taken from bytes already restored, not from the filtered ones;
      // outside the picture they count as 0. "Left" is one whole pixel back, so that red is
      // predicted from red.
      const int a = i >= bpp ? cur[i - bpp] : 0, b = prev ? prev[i] : 0, c = (prev && i >= bpp) ? prev[i - bpp] : 0;
      int v = src[i];
      switch (filter) {
        case 0:
          break;
        case 1:
          v += a;
          break;
        case 2:
          v += b;
          break;
        case 3:
          v += (a + b) / 2;
          break;
        case 4:
          v += Paeth(a, b, c);
          break;
        default:
          return false;
      }
      // Filters work modulo 256, and the cast does the wrap: 250 + 10 becomes 4.
      cur[i] = static_cast<std::uint8_t>(v);
    }
  }
  image->rgb.resize(static_cast<std::size_t>(w) * h * 3);
  for (std::size_t p = 0; p < static_cast<std::size_t>(w) * h; ++p)
    for (int k = 0; k < 3; ++k) image->rgb[p * 3 + k] = pixels[p * bpp + k];
  return true;
}

std::string CompareWithGolden(const std::string& folder, const std::string& name, const RgbImage& image, int tolerance,
                              int maxBadPixels) {
  const std::filesystem::path golden = SourceDir() / folder / (name + ".png");
  RgbImage want;
  if (!ReadPng(golden, &want)) {
    WritePng(golden, image);
    return "no golden picture yet: wrote " + golden.string() + "; look at it and commit it if it is right";
  }
  std::string why;
  // Checked before the pixels, since the loop below uses one index for both pictures.
  if (want.width != image.width || want.height != image.height) {
    why = "size differs from the golden picture";
  } else {
    int bad = 0, worst = 0;
    for (std::size_t i = 0; i < image.rgb.size(); i += 3) {
      int d = 0;
      // A pixel's difference is that of its worst channel: (10, 20, 30) against (12, 20, 40) gives
      // 10, which is bad at a tolerance of 8.
      for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(image.rgb[i + k] - want.rgb[i + k]));
      worst = std::max(worst, d);
      if (d > tolerance) ++bad;
    }
    if (bad <= maxBadPixels) return "";
    why = std::to_string(bad) + " pixels differ by more than " + std::to_string(tolerance) + " (worst " +
          std::to_string(worst) + ")";
  }
  // Beside the build's programs: checkouts built side by side must not
  // overwrite each other's pictures.
  std::error_code ec;
  // A program at build/tests/x puts its pictures into build/golden-actual; the temporary folder
  // serves when the link cannot be read.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::filesystem::path drawn =
      ec ? std::filesystem::temp_directory_path() : exe.parent_path().parent_path() / "golden-actual";
  std::filesystem::create_directories(drawn, ec);
  const std::filesystem::path actual = drawn / (name + ".actual.png");
  WritePng(actual, image);
  return why + "; the picture drawn is " + actual.string();
}

RgbImage GrabBackBuffer(plat::d3d::Device* device, int width, int height) {
  RgbImage img;
  img.width = width;
  img.height = height;
  img.rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  // A failed read marks the test as failed but does not stop it; the caller still gets a picture
  // of the asked size.
  EXPECT_EQ(device->ReadBackBuffer24(0, 0, width, height, true, img.rgb.data()), plat::d3d::D3D_OK);
  return img;
}

plat::d3d::D3DPRESENT_PARAMETERS GlTestDevice::Params() const {
  using namespace plat::d3d;
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = static_cast<std::uint32_t>(width);
  pp.BackBufferHeight = static_cast<std::uint32_t>(height);
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.BackBufferCount = 1;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.hDeviceWindow = window;
  pp.Windowed = true;
  pp.EnableAutoDepthStencil = true;
  pp.AutoDepthStencilFormat = D3DFMT_D24S8;
  pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  return pp;
}

std::string GlTestDevice::Open(int w, int h, const char* title) {
  using namespace plat::d3d;
  // Must precede SDL_Init, which picks the video driver. The last argument 0 keeps a driver
  // already named in the environment.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  KeepGlDriverLoaded();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return std::string("SDL_Init: ") + SDL_GetError();
  width = w;
  height = h;
  // The window outlives Close, so a later Open reuses it and only sets its size. Close comes
  // before such an Open, because both device pointers are overwritten below.
  if (!window) window = SDL_CreateWindow(title, 0, 0, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!window) return std::string("SDL_CreateWindow: ") + SDL_GetError();
  SDL_SetWindowSize(window, w, h);
  d3d = Direct3DCreate8(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS pp = Params();
  if (!d3d || Failed(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device)))
    return "no OpenGL device";
  KeepGlDriverLoaded();  // the driver module is loaded now
  return "";
}

// Clearing the pointers makes a second Close harmless; the device goes before the Direct3D object
// that made it.
void GlTestDevice::Close() {
  if (device) device->Release();
  if (d3d) d3d->Release();
  device = nullptr;
  d3d = nullptr;
}

}  // namespace sqtest
