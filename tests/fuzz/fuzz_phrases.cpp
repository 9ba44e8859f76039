// "INI\phrases" on any bytes, then a few frames of speech over what was read.
#include <cstddef>
#include <cstdint>

#include "audio/Phrases.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  PhraseManager m;
  m.Read(data, size);
  if (m.PhraseCount() > kMaxPhrases || m.LevelCount() > kMaxPhraseLevels) __builtin_trap();
  for (int i = 0; i < m.PhraseCount(); ++i) {
    if (m.Info(i).dependent.size() != std::size_t(m.PhraseCount())) __builtin_trap();
    m.Queue(i, 1);
  }
  m.Queue(-1, 1);
  m.Queue(m.PhraseCount(), 1);
  for (int frame = 0; frame < 4; ++frame) m.Tick();
  return 0;
}
