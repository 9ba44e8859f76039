// The skill notes' save block ("SkillHighlighter"): any bytes load without
// harm into notes of real skills, and what loaded saves and loads twice back
// to the same notes (each load reverses the order).
#include <cstddef>
#include <cstdint>
#include <string>

#include "Monster/actors/SkillInfo.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "tactical/hud/SkillNotes.h"

namespace {

std::string SkillNotesSaved(const SkillHighlighter& notes) {
  std::string out;
  TextWriter w(&out);
  notes.Save(w);
  w.Close();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SkillHighlighter notes;
  TextReader r(data, size, false);
  notes.Load(r);
  if (notes.Count() > std::size_t(SkillHighlighter::kMaxNotes)) __builtin_trap();
  for (const SkillHighlighter::Note& n : notes.Notes())
    if (n.skill < 0 || n.skill >= kSkillCount) __builtin_trap();
  const std::string first = SkillNotesSaved(notes);
  SkillHighlighter once, twice;
  TextReader a(first.data(), first.size(), false);
  once.Load(a);
  const std::string second = SkillNotesSaved(once);
  TextReader b(second.data(), second.size(), false);
  twice.Load(b);
  if (twice.Count() != notes.Count()) __builtin_trap();
  if (SkillNotesSaved(twice) != first) __builtin_trap();
  return 0;
}
