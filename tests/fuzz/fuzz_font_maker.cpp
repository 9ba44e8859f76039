// The font-maker table ("FontMaker.ini" of sqtool fonts and the demo builder)
// on any bytes: a modder edits it to make font sets.
#include <string>
#include <vector>

#include "core/TextReader.h"
#include "render/FontMaker.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TextReader reader(data, size, false);
  std::vector<FontMakerBlock> blocks;
  std::string error;
  if (!ParseFontMaker(reader, blocks, error) && error.empty()) __builtin_trap();
  return 0;
}
