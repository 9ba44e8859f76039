// sqtool noise OUT.bmp [--at A B]: the builder's grey value noise as a picture,
// and one lookup as the data tools read it.
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "demo/SkyPictures.h"
#include "render/Picture.h"
#include "sqtool/ArgNumbers.h"
#include "sqtool/Commands.h"

namespace sqtool {
namespace {

void NoiseUsage(std::ostream& err) {
  err << "usage: sqtool noise OUT.bmp [--at A B]\n"
         "  writes the 400 x 400 grey value noise as a 24-bit BMP; with --at, the grey level\n"
         "  the data tools read at (A, B): x = A % 200 + 200 with C's truncating %, so\n"
         "  --at -1 -1 reads texel (199, 199)\n";
}

// C's remainder keeps the sign of A: a negative A lands below the upper half.
int TruncatedPlace(int a) {
  const int h = demo::ValueNoise::kSize / 2;
  // With h = 200 the result runs from 1 to 399, so it indexes the noise without a further check:
  // 205 gives 5 + 200 = 205, 200 gives 200, -1 gives 199 and -199 gives 1.
  return a % h + h;
}

}  // namespace

int CmdNoise(const Args& args, std::ostream& out, std::ostream& err) {
  std::string path;
  bool at = false;
  long a = 0, b = 0;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--at") {
      // Both operands must exist before args[i + 2] is read. The bounds make the later casts to
      // int exact.
      if (i + 2 >= args.size() || !Whole(args[i + 1], -1000000000L, 1000000000L, a) ||
          !Whole(args[i + 2], -1000000000L, 1000000000L, b)) {
        err << "sqtool noise: --at takes two whole numbers\n";
        return 2;
      }
      at = true;
      // Skips A and B; the loop's own ++i then moves on to the next word.
      i += 2;
    } else if (path.empty()) {
      path = args[i];
    } else {
      NoiseUsage(err);
      return 2;
    }
  }
  if (path.empty()) {
    NoiseUsage(err);
    return 2;
  }
  const demo::ValueNoise noise;
  const int n = demo::ValueNoise::kSize;
  Picture pic;
  pic.width = pic.height = n;
  pic.pixels.resize(std::size_t(n) * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // The level is copied to red, green and blue under full alpha: 0x80 becomes 0xFF808080. A
      // value above 255 would spill into the neighbouring channel.
      const std::uint32_t g = std::uint32_t(noise.At(x, y));
      pic.pixels[std::size_t(y) * n + x] = 0xFF000000u | (g << 16) | (g << 8) | g;
    }
  std::vector<std::uint8_t> bytes;
  WriteBmp(pic, bytes);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  file.close();
  // Tested after close, because buffered bytes may fail to reach the disk only when they are
  // flushed there. A file that could not be opened ends up here as well.
  if (!file) {
    err << "sqtool noise: cannot write " << path << "\n";
    return 1;
  }
  out << "wrote " << path << " (" << n << " x " << n << ")\n";
  if (at) {
    const int x = TruncatedPlace(int(a)), y = TruncatedPlace(int(b));
    out << "at " << a << " " << b << ": texel (" << x << ", " << y << ") grey " << noise.At(x, y) << "\n";
  }
  return 0;
}

}  // namespace sqtool
