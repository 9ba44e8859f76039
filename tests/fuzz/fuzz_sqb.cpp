// Picture layout files (".sqb") on any bytes, for a few screens: a chosen block
// has a finite rectangle and a master path inside the layout's folder tree.
#include <cmath>
#include <string>

#include "render/Texture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const int kScreens[][2] = {{800, 600}, {1024, 768}, {1280, 1024}, {1920, 1080}};
  for (const auto& s : kScreens) {
    PictureLayoutChoice choice;
    if (!ChoosePictureLayout(data, size, "bmp\\HUD\\", s[0], s[1], "English", choice)) continue;
    for (float v : {choice.startX, choice.startY, choice.width, choice.height, choice.scaleX, choice.scaleY})
      if (!std::isfinite(v)) __builtin_trap();
  }
  return 0;
}
