// An actor's record of a save, whole, and its blocks (health and wounds,
// skills, statistics) and the
// packed skill record of network and scenario messages, from untrusted bytes.
// A block that reads must leave numbers; the packed record takes exactly its
// size or nothing.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Monster/actors/BodyInfo.h"
#include "Monster/actors/SkillInfo.h"
#include "Monster/actors/StatsInfo.h"
#include "Monster/actors/ZMonster.h"
#include "core/Log.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "save/PendingRefs.h"

namespace {
void QuietActorRecord(const char*, std::uint32_t) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SetLogConsoleHook(QuietActorRecord);
  static const bool statics = (InitActorStatics(), true);
  (void)statics;
  auto* a = new ZMonster(0, {}, "soldier.act", true);
  {
    TextReader r(data, size, false);
    if (a->BodyInfo.Load(r) && (!std::isfinite(a->BodyInfo.HP) || !std::isfinite(a->BodyInfo.MaxPH))) __builtin_trap();
    a->BodyInfo.GetPulse();
    a->BodyInfo.ClearWounds();
  }
  {
    TextReader r(data, size, false);
    a->SkillInfo.Load(r);
    for (float p : a->SkillInfo.SkillProgressInfo)
      if (!(p >= 0 && p < 100)) __builtin_trap();
    a->SkillInfo.Exercise(size ? data[0] % kSkillCount : 0, 3.5f);
    a->SkillInfo.GetMoveFactor();
  }
  {
    TextReader r(data, size, false);
    if (a->StatsInfo->Load(r)) a->StatsInfo->ComposeNickname(false);
  }
  // The whole actor record, read in full and as a summary: a record that
  // reads leaves a finite body, and writing it back reads again.
  for (bool summaryOnly : {false, true}) {
    auto* whole = new ZMonster(0, {}, "soldier.act", true);
    TextReader r(data, size, false);
    const bool read = whole->LoadRecord(r, summaryOnly);
    if (read && !std::isfinite(whole->BodyInfo.HP)) __builtin_trap();
    if (read) {
      std::string again;
      {
        TextWriter w(&again);
        whole->SaveRecord(w, !summaryOnly);
        w.Close();
      }
      TextReader back(again.data(), again.size(), false);
      back.SkipKeyword("GUMID");
      back.ReadInt();
      back.ReadQuoted();
      auto* copy = new ZMonster(0, {}, "soldier.act", true);
      if (!copy->LoadRecord(back, summaryOnly)) __builtin_trap();
      delete copy;
    }
    ThePendingRefs().Clear();
    delete whole;
  }
  const std::size_t taken = a->SkillInfo.Unpack(data, size);
  if (taken != 0 && taken != SkillInfo::kPackedSize && taken != SkillInfo::kPackedWithProgressSize) __builtin_trap();
  if (taken > size) __builtin_trap();
  delete a;
  return 0;
}
