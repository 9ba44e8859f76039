// "INI\Test\Test" and "INI\Test\Tables" (split at the first zero byte), then
// a walk through the questionnaire: the remaining bytes choose the answer
// lines (several for a "multy" question). A file the readers took never
// leads the walk to a question it cannot show from its own data; the walk
// ends (finished or ended early) or stops after 200 answers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/Log.h"
#include "core/TextReader.h"
#include "menus/Questionnaire.h"

namespace {
void QuietQuestionnaire(const char*, std::uint32_t) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SetLogConsoleHook(QuietQuestionnaire);
  const auto* zero = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
  const std::size_t testSize = zero ? std::size_t(zero - data) : size;
  const std::uint8_t* rest = zero ? zero + 1 : data + size;
  const std::size_t restSize = std::size_t(data + size - rest);
  const auto* zero2 = static_cast<const std::uint8_t*>(std::memchr(rest, 0, restSize));
  const std::size_t tablesSize = zero2 ? std::size_t(zero2 - rest) : restSize;
  const std::uint8_t* choices = zero2 ? zero2 + 1 : rest + restSize;
  const std::size_t choiceCount = std::size_t(data + size - choices);

  TextReader test(data, testSize, false), tables(rest, tablesSize, false);
  Questionnaire q;
  const bool loaded = q.LoadFrom(test, tables);
  q.Start(choiceCount ? choices[0] & 1 : 1, "Norway", choiceCount ? choices[0] % 3 : 0);
  if (!loaded && q.GetState() != Questionnaire::State::Failed) __builtin_trap();
  std::size_t at = 1;
  for (int step = 0; step < 200 && q.GetState() == Questionnaire::State::Asking; ++step) {
    const int offered = int(q.AnswersShown().size());
    if (offered <= 0 || offered > kMaxQuestionParts) __builtin_trap();
    if (q.Position() < 0 || q.Position() >= int(q.Questions().size())) __builtin_trap();
    const std::uint8_t c = at < choiceCount ? choices[at++] : std::uint8_t(step);
    std::vector<int> lines = {c % offered};
    if (q.Multi() && (c & 0x80)) lines.push_back((c / 16) % offered);
    q.Answer(lines);
  }
  SkillSet skills;
  skills.fill(50);
  ApplyQuestionnaireModifiers(q.Answered(), q.Tables(), skills);
  return 0;
}
