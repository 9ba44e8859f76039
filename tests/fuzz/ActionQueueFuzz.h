// What the saved action queue fuzz targets share: the queue read from the
// bytes into a standing soldier saves, loads into a fresh actor and saves
// again to the same text, then runs for 30 frames of the real dispatcher and
// after every frame what is left still saves that way.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/ActionSave.h"
#include "Monster/actions/ActorUpdate.h"
#include "Monster/actions/ActionHooks.h"
#include "Monster/actors/ZMonster.h"
#include "SoldierFolder.h"
#include "core/Log.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"

namespace actionqueuefuzz {

inline void Quiet(const char*, std::uint32_t) {}

// The real handlers run what was read, as the game's frames would; the
// running actor has a body: the soldier's archives in a folder of their own.
inline void SetUp() {
  SetLogConsoleHook(Quiet);
  static const bool statics =
      (benchsupport::TheFolder(), InitActorStatics(), true);
  (void)statics;
}

inline std::string Saved(const ZMonster& a) {
  std::string text;
  TextWriter w(&text);
  WriteActionQueue(w, a);
  return text;
}

// The queue saved, loaded into a fresh actor and saved again reads the same.
inline void RoundTrip(const ZMonster& a) {
  const std::string first = Saved(a);
  auto* b = new ZMonster(0, {}, "soldier.act", true);
  {
    TextReader r(first.data(), first.size(), false);
    ReadActionQueue(r, *b);
  }
  if (CountActions(b->Actions) > kMaxSavedActions) __builtin_trap();
  if (Saved(*b) != first) __builtin_trap();
  delete b;
}

// Reads the bytes as a standing soldier's queue, round-trips it and runs it.
inline void ReadRunAndRoundTrip(const std::uint8_t* data, std::size_t size) {
  auto* a = new ZMonster(0, {}, "soldier.act", !benchsupport::TheFolder().ok);
  a->BodyInfo.SetHP(100);
  a->BodyInfo.SetPHAll(100);
  a->StandIdle();
  {
    TextReader r(data, size, false);
    ReadActionQueue(r, *a);
  }
  if (CountActions(a->Actions) > kMaxSavedActions) __builtin_trap();
  RoundTrip(*a);
  for (int frame = 0; frame < 30 && a->Actions; ++frame) {
    UpdateActor(*a, 1.0f / 60, 1.0f / 60);
    RoundTrip(*a);
  }
  delete a;
}

}  // namespace actionqueuefuzz
