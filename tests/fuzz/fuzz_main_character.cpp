// The hero's actor file "ActorsINI\main.ini" from what the player typed and
// the prepared character's texts, read back by the game's actor reader. The
// input is split at zero bytes: the typed name, the actor file, the face,
// the large face, the body, the biography, then one byte a skill. The name
// arrives filtered as the name box filters it (no quotes, no control
// bytes); the character's texts arrive as the quoted reader gives them (no
// quotes, never empty). The file is written as the campaign's start writes
// it and read by the character list's reader, as the new game reads it. The
// actor carries byte 1 and the name, every skill as written (0..100; the
// agility at least 50, as movement takes it), the room, and a biography of
// one line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Monster/actors/ActorDefs.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "core/Log.h"
#include "menus/NewGameStart.h"
#include "platform/fs/FileSystem.h"
#include "strategic/CharacterList.h"
#include "support/FuzzFiles.h"

namespace {

void QuietMainCharacter(const char*, std::uint32_t) {}

// What a quoted value can hold; the name box also refuses control bytes.
std::string Filtered(const std::uint8_t* data, std::size_t size, bool name, std::size_t most) {
  std::string out;
  for (std::size_t i = 0; i < size && out.size() < most; ++i) {
    const unsigned char c = data[i];
    if (c == '"') continue;
    if (name && (c < 32 || c == 127)) continue;
    out.push_back(char(c));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SetLogConsoleHook(QuietMainCharacter);
  static const bool ready = [] {
    fuzz::EnterTempFolder();
    InitActorStatics();
    return true;
  }();
  (void)ready;
  std::vector<std::string> fields;
  std::size_t at = 0;
  while (fields.size() < 6) {
    const std::uint8_t* end = static_cast<const std::uint8_t*>(std::memchr(data + at, 0, size - at));
    const std::size_t n = end ? std::size_t(end - (data + at)) : size - at;
    fields.push_back(Filtered(data + at, n, fields.empty(), fields.empty() ? 64 : 400));
    at = end ? at + n + 1 : size;
  }
  // The selection screen starts with a typed name only; a prepared character
  // always names its actor file and pictures.
  for (std::size_t i = 0; i < 5; ++i)
    if (fields[i].empty()) fields[i] = "Hero";
  CreatedCharacter c;
  c.callName = "\x01" + fields[0];
  c.actorFile = fields[1];
  c.face = fields[2];
  c.largeFace = fields[3];
  c.body = fields[4];
  c.history = fields[5];
  for (int i = 0; i < kSkillCount; ++i)
    c.skills[std::size_t(i)] = at + std::size_t(i) < size ? int(data[at + std::size_t(i)]) % 101 : 50;

  // Written and read back as the new game does: the file, then the
  // character list's reader of a character's file.
  TheCreatedCharacter() = c;
  plat::fs::MakeFolder("ActorsINI");
  if (!WriteMainCharacterFile()) __builtin_trap();
  CharacterEntry* entry = LoadCharacterFromIni("main");
  ZMonster* a = entry ? entry->actor : nullptr;
  if (a) {
    if (!a->Name || c.callName != a->Name) __builtin_trap();
    static const int kWritten[] = {skEyeSight,    skHearing,      skLarkness,  skStrength,   skStamina,    skDexterity,
                                   skAgility,     skReaction,     skIntellect, skExperience, skShooting,   skSniping,
                                   skGunfighting, skHeavyWeapons, skThrowing,  skHandToHand, skCamouflage, skSapper,
                                   skMedicine,    skStealth,      skLeader,    skCharm,      skTrade};
    for (int s : kWritten) {
      // The actor's movement takes an agility of at least 50.
      const int want = s == skAgility ? std::max(c.skills[std::size_t(s)], 50) : c.skills[std::size_t(s)];
      if (a->SkillInfo.values[s] != want) __builtin_trap();
    }
    if (a->SkillInfo.values[skHP] != 100 || a->SkillInfo.values[skEnergy] != 90) __builtin_trap();
    if (a->m_Identity.RoomName != "MainPlayer") __builtin_trap();
    if (const char* bio = a->m_Identity.Biography.c_str(); *bio) {
      if (std::strpbrk(bio, "\r\n")) __builtin_trap();
      if (std::strlen(bio) > c.history.size()) __builtin_trap();
    }
  }
  FreeGMList();
  DeleteAllActors();
  TheCreatedCharacter().Clear();
  return 0;
}
