// The binary .x reader on any token stream after a binary header (the first
// byte picks 32- or 64-bit floats). What it accepts must be written back and
// read again unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "XFileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string header = (data[0] & 1) ? "xof 0303bin 0064" : "xof 0302bin 0032";
  std::vector<std::uint8_t> file(header.begin(), header.end());
  file.insert(file.end(), data + 1, data + size);
  plat::xfile::Document doc;
  std::string error;
  if (!plat::xfile::Read(file.data(), file.size(), doc, &error)) {
    if (!doc.top.empty() || error.empty()) __builtin_trap();
    return 0;
  }
  const auto bytes = plat::xfile::Write(doc, plat::xfile::WriteOptions{true, doc.doubles, true});
  plat::xfile::Document back;
  if (!plat::xfile::Read(bytes.data(), bytes.size(), back, &error)) __builtin_trap();
  if (xfuzz::Objects(back) != xfuzz::Objects(doc)) __builtin_trap();
  xfuzz::CheckMesh(doc);
  return 0;
}
