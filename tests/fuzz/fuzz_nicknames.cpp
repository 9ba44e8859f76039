// The nickname rules of "INI\NickNames" as modders write them, then nicknames
// composed for statistics taken from the input: never longer than the limit.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Monster/actors/StatsInfo.h"
#include "core/Log.h"

namespace {
void QuietNicknames(const char*, std::uint32_t) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SetLogConsoleHook(QuietNicknames);
  LoadNickNamesFrom(data, size, false);
  int stats[kStatCount] = {};
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < kStatCount; ++i) {
      const std::size_t at = (std::size_t(round) * kStatCount + std::size_t(i)) * 2;
      stats[i] = at + 1 < size ? int(std::int16_t(data[at] | data[at + 1] << 8)) : round * i;
    }
    std::string why;
    for (bool synonyms : {false, true})
      if (ComposeNicknameFor(stats, synonyms, &why).size() > kMaxNicknameLength) __builtin_trap();
  }
  FreeNickNames();
  return 0;
}
