// The world scene's pictures, painted by code: the sky, the sun's flares, the
// moon, the star, three clouds, the lamp corona and beam, broken glass, the
// three vision overlays and the point dots.
#pragma once
#include <string>

#include "demo/Generators.h"

namespace demo {

bool AddSkyPictures(GeneratorContext& ctx, std::string& error);

// The grey value noise of the data tools: a 400 x 400 smoothed value noise,
// looked up with wrap-around in its upper half.
class ValueNoise {
 public:
  ValueNoise();
  int Lookup(int a, int b) const;
  int At(int x, int y) const { return grey_[std::size_t(y) * kSize + std::size_t(x)]; }
  static constexpr int kSize = 400;

 private:
  std::vector<std::uint8_t> grey_;
};

}  // namespace demo
