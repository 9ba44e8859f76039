// sqtool noise: the 400 x 400 grey value-noise texture the builder makes
// for the sky, written as a BMP, and one lookup of it.
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <vector>

#include "demo/SkyPictures.h"
#include "render/Picture.h"
#include "sqtool/Commands.h"

namespace sqtool {

namespace {

int NoiseUsage(std::ostream& err) {
  err << "usage: sqtool noise OUT.bmp [--at A B]\n"
         "  Writes the 400 x 400 noise texture. --at prints the grey level a lookup of (A, B) reads:\n"
         "  A % 200 + 200 with the remainder's sign kept (so -1 reads 199, not 399).\n";
  return 2;
}

bool ReadInt(const std::string& text, int& out) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end || v < -2000000000L || v > 2000000000L) return false;
  out = int(v);
  return true;
}

}  // namespace

int CmdNoise(const Args& args, std::ostream& out, std::ostream& err) {
  std::string path;
  bool at = false;
  int a = 0, b = 0;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--at" && i + 2 < args.size()) {
      if (!ReadInt(args[i + 1], a) || !ReadInt(args[i + 2], b)) return NoiseUsage(err);
      at = true;
      i += 2;
    } else if (path.empty() && !args[i].empty() && args[i][0] != '-') {
      path = args[i];
    } else {
      return NoiseUsage(err);
    }
  }
  if (path.empty()) return NoiseUsage(err);
  const demo::ValueNoise noise;
  constexpr int n = demo::ValueNoise::kSize;
  Picture picture;
  picture.width = picture.height = n;
  picture.pixels.resize(std::size_t(n) * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const std::uint32_t g = std::uint32_t(noise.At(x, y));
      picture.pixels[std::size_t(y) * n + std::size_t(x)] = 0xff000000u | g << 16 | g << 8 | g;
    }
  std::vector<std::uint8_t> bytes;
  WriteBmp(picture, bytes);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!f) {
    err << "noise: cannot write " << path << "\n";
    return 1;
  }
  out << path << ": " << n << " x " << n << " noise\n";
  if (at) {
    // The remainder keeps the sign of A: a negative A reads the lower half.
    const int h = n / 2;
    const int x = a % h + h, y = b % h + h;
    out << "lookup " << a << " " << b << " reads (" << x << ", " << y << "): " << noise.At(x, y) << "\n";
  }
  return 0;
}

}  // namespace sqtool
