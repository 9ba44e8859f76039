// Animated texture lists (".ifl") on any bytes: a frame list may name itself,
// other lists, missing pictures or nothing. Loading must end, with or without frames.
#include "render/Texture.h"
#include "support/FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::WriteInput("anim.ifl", data, size);
  Texture* t = Texture::Load("anim.ifl", {}, 1, -1);
  if (!t) __builtin_trap();
  if (!(t->period > 0)) __builtin_trap();
  if (t->frameCount < 1) __builtin_trap();
  delete t;
  return 0;
}
