// JPEG decoding and encoding through libjpeg (the 6b interface). Errors come
// back as a false result with the library's message; damaged data that the
// library would only warn about is an error too.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat::jpeg {

struct Header {
  int width = 0, height = 0;
  int components = 0;  // 1: grey; 3: R, G, B
  // As the file's JFIF header says: unit (0 none, 1 dots per inch, 2 dots per
  // centimetre) and density.
  int densityUnit = 0, xDensity = 0, yDensity = 0;
};

// Where the decoded picture goes: Begin once, then every row top to bottom.
class RowSink {
 public:
  virtual ~RowSink() = default;
  virtual void Begin(const Header& header) = 0;
  // `samples`: width x components bytes.
  virtual void Row(int line, const std::uint8_t* samples) = 0;
};

// Decodes the JPEG in memory into `sink`. False, with `error` set, on any
// libjpeg error or warning about damaged data (truncated or corrupt scans), on
// a width or height of 0 or above `maxSide`, and on a declared size far beyond
// what the bytes can hold; the sink may have been given part of the picture.
bool Decode(const std::uint8_t* data, std::size_t size, int maxSide, RowSink& sink, std::string& error);

// Encodes top-down rows of exactly width x 3 bytes (R, G, B) as a baseline
// JPEG of `quality` (0..100). False, with `error` set and `out` empty, on any
// libjpeg error.
bool Encode(const std::uint8_t* rows, int width, int height, int quality, std::vector<std::uint8_t>& out,
            std::string& error);

}  // namespace plat::jpeg
