// The .x reader on any text after a text header: model files come from packs
// and modders. What it accepts must survive a binary round trip unchanged.
#include <cstddef>
#include <cstdint>
#include <string>

#include "XFileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text = (size > 0 && (data[0] & 1)) ? "xof 0303txt 0064\n" : "xof 0302txt 0032\n";
  text.append(reinterpret_cast<const char*>(data), size);
  plat::xfile::Document doc;
  std::string error;
  if (!plat::xfile::Read(text.data(), text.size(), doc, &error)) {
    if (!doc.top.empty() || error.empty()) __builtin_trap();
    return 0;
  }
  const auto bytes = plat::xfile::Write(doc, plat::xfile::WriteOptions{true, doc.doubles, true});
  plat::xfile::Document back;
  if (!plat::xfile::Read(bytes.data(), bytes.size(), back, &error)) __builtin_trap();
  if (xfuzz::Objects(back) != xfuzz::Objects(doc)) __builtin_trap();
  xfuzz::CheckMesh(doc);
  // The text writer's output must at least read again.
  const auto again = plat::xfile::Write(doc, plat::xfile::WriteOptions{false, doc.doubles, true});
  plat::xfile::Document text2;
  if (!plat::xfile::Read(again.data(), again.size(), text2, &error)) __builtin_trap();
  return 0;
}
