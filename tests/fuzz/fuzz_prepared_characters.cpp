// The campaign start's character files as text, the input split at zero
// bytes: "INI\Test\Characters.ini", then "INI\Test\FastStart.ini" and
// "INI\Test\MinMaxSkills.ini" and "INI\Test\SelectCharHUD_Inv.ini", which
// are scrambled onto the disk as the game keeps them. At most six characters
// come back; a skill the fast start changes lies in 0..100; the limits read
// whatever the file holds; the selection's preview soldiers take their
// equipment from one reader in turn, as the screen makes them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "core/Log.h"
#include "core/Scrambler.h"
#include "core/TextReader.h"
#include "menus/CharSelectScreen.h"
#include "menus/NewGameStart.h"
#include "platform/fs/FileSystem.h"
#include "support/FuzzFiles.h"

namespace {
void QuietPreparedCharacters(const char*, std::uint32_t) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SetLogConsoleHook(QuietPreparedCharacters);
  static const bool ready = [] {
    InitActorStatics();
    fuzz::EnterTempFolder();
    std::error_code ec;
    std::filesystem::create_directories("INI/Test", ec);
    return true;
  }();
  (void)ready;
  std::vector<std::pair<const std::uint8_t*, std::size_t>> parts;
  std::size_t at = 0;
  while (parts.size() < 4) {
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(data + at, 0, size - at));
    const std::size_t n = end ? std::size_t(end - (data + at)) : size - at;
    parts.emplace_back(data + at, n);
    at = end ? at + n + 1 : size;
  }
  TextReader r(parts[0].first, parts[0].second, false);
  const std::vector<PreparedCharacter> read = ReadPreparedCharacters(r);
  if (read.size() > 6) __builtin_trap();

  const char* files[] = {nullptr, "INI/Test/FastStart.ini", "INI/Test/MinMaxSkills.ini",
                         "INI/Test/SelectCharHUD_Inv.ini"};
  for (int i : {1, 2, 3}) {
    std::vector<std::uint8_t> bytes(parts[std::size_t(i)].first,
                                    parts[std::size_t(i)].first + parts[std::size_t(i)].second);
    ScrambleBytes(bytes.data(), bytes.size(), kDataFileScrambleState);
    fuzz::WriteInput(files[i], bytes.data(), bytes.size());
  }
  plat::fs::InvalidateCache();

  {
    TextReader equipment;
    equipment.Open("INI\\Test\\SelectCharHUD_Inv.ini", true);
    for (int n = 0; n < int(read.size()); ++n) {
      // Each soldier reads on where the one before stopped.
      const std::unique_ptr<ZMonster> a = CreatePreviewActor(n, read[std::size_t(n)], &equipment);
      if (a->Inventory) __builtin_trap();  // no doll without the game's inventory hooks
    }
  }
  CreatedCharacter& hero = TheCreatedCharacter();
  hero.Clear();
  if (!read.empty()) SetCreatedFrom(read.front(), "Fuzz");
  const SkillSet before = hero.skills;
  ApplyFastStart(size % 7 == 0 ? -1 : int(size % 5));
  // A list that was found clamps what it adds to; a missing one changes nothing.
  for (std::size_t i = 0; i < before.size(); ++i)
    if (hero.skills[i] != before[i] && (hero.skills[i] < 0 || hero.skills[i] > 100)) __builtin_trap();
  ApplySkillLimits();
  return 0;
}
