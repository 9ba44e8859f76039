// The characters of a save ("AllMonsters" with its "GMList" entries,
// "AllDeadMonsters" with its records): any bytes load without an entry out
// of range, and what loaded saves, loads twice and saves the same bytes (a
// load reverses the lists).
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "save/CharacterListSave.h"
#include "strategic/StrategicWorld.h"

namespace {

std::string Written(const CharacterEntries& list, const std::vector<DeadMonsterRecord>& dead) {
  std::string text;
  TextWriter w(&text);
  SaveCharacterList(w, list);
  SaveDeadCharacters(w, dead);
  w.Close();
  return text;
}

void Read(const std::string& text, CharacterEntries& list, std::vector<DeadMonsterRecord>& dead) {
  TextReader r(text.data(), text.size(), false);
  if (r.IsKeyword("AllMonsters", true)) LoadCharacterList(r, list);
  if (r.IsKeyword("AllDeadMonsters", true)) LoadDeadCharacters(r, dead);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CharacterEntries list;
  std::vector<DeadMonsterRecord> dead;
  Read(std::string(reinterpret_cast<const char*>(data), size), list, dead);
  if (list.size() > std::size_t(kMaxSavedCharacters) || dead.size() > std::size_t(kMaxSavedCharacters))
    __builtin_trap();
  for (const auto& e : list) {
    if (e->GUMID < 0 || e->sector < -1 || e->sector >= kSectorSlots || e->actor) __builtin_trap();
    for (const SectorData& d : e->sectorRecords)
      if (d.sector < 0 || d.sector >= kSectorSlots || d.side < 0 || d.side > 64) __builtin_trap();
  }
  const std::string first = Written(list, dead);
  CharacterEntries once, twice;
  std::vector<DeadMonsterRecord> deadOnce, deadTwice;
  Read(first, once, deadOnce);
  Read(Written(once, deadOnce), twice, deadTwice);
  if (Written(twice, deadTwice) != first) __builtin_trap();
  return 0;
}
