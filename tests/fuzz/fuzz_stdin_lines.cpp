// The standard input's console lines from untrusted bytes, fed in pieces of
// every size: no line is longer than the cap or holds a control byte, and
// the pieces never change the lines.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/Console.h"
#include "console/StdinConsole.h"
#include "support/FuzzSeeds.h"

namespace {
std::vector<std::string> Lines(const std::uint8_t* data, std::size_t size, std::size_t piece) {
  StdinLineReader r;
  for (std::size_t at = 0; at < size; at += piece)
    r.Feed(reinterpret_cast<const char*>(data) + at, std::min(piece, size - at));
  r.Finish();
  std::vector<std::string> out;
  std::string line;
  while (r.Next(line)) out.push_back(line);
  return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::WriteSeedsIfAsked("fuzz_stdin_lines", [](auto& seeds) {
    seeds.emplace_back("session", std::string("dev_host any\r\ndev_scenario duel\ndev_role 0 0\ndev_start\n"));
    seeds.emplace_back("unfinished", std::string("dev_digest lines\ndev_netst"));
    seeds.emplace_back("controls", std::string("Say \x01\x1b[31mred\x7f\n\n\r\n"));
  });
  const std::vector<std::string> whole = Lines(data, size, size ? size : 1);
  for (const std::string& line : whole) {
    if (line.size() > kConsoleMaxFileLine) __builtin_trap();
    for (unsigned char c : line)
      if (c < 32 || c == 127) __builtin_trap();
  }
  const std::size_t piece = size ? 1 + data[0] % 7 : 1;
  if (Lines(data, size, piece) != whole) __builtin_trap();
  return 0;
}
