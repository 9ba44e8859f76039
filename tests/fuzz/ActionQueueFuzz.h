// What the saved action queue fuzz targets share: the queue read from the
// bytes into a standing soldier saves, loads into a fresh actor and saves
// again to the same text, then runs for half a second of game time in ten
// frames of the real dispatcher (a slow machine's frame rate: each frame
// moves the walk and the animation and costs the most of a run); whenever an
// action started or ended, and at the end, what is left still saves that way.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/ActionSave.h"
#include "Monster/actions/ActorUpdate.h"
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
  static const bool statics = (benchsupport::TheFolder(), InitActorStatics(), true);
  (void)statics;
}

inline std::string Saved(const ZMonster& a) {
  std::string text;
  TextWriter w(&text);
  WriteActionQueue(w, a);
  return text;
}

// The queue saved, loaded into another actor and saved again reads the same.
// The reader is one bodiless actor for every run, far from where the runs
// take place: reading replaces all that the save holds (the queue and the
// last action), and its queue is emptied after.
inline void RoundTrip(const ZMonster& a) {
  static ZMonster& b = *new ZMonster(0, {1000, 0, 1000}, "soldier.act", true);
  const std::string first = Saved(a);
  {
    TextReader r(first.data(), first.size(), false);
    ReadActionQueue(r, b);
  }
  if (CountActions(b.m_Queue.Actions) > kMaxSavedActions) __builtin_trap();
  if (Saved(b) != first) __builtin_trap();
  FreeActionList(&b.m_Queue.Actions);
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
  if (CountActions(a->m_Queue.Actions) > kMaxSavedActions) __builtin_trap();
  RoundTrip(*a);
  // Between two frames that start or end no action only the head's clocks
  // move: the queue round-trips when an action started or ended, and at the
  // end of the run.
  auto shape = [](const ZMonster& m) {
    return std::make_tuple(CountActions(m.m_Queue.Actions),
                           m.m_Queue.Actions ? KindNumber(m.m_Queue.Actions->WType) : -1,
                           m.m_Queue.Actions ? m.m_Queue.Actions->InitTime : 0.0f);
  };
  for (int frame = 0; frame < 10 && a->m_Queue.Actions; ++frame) {
    const auto before = shape(*a);
    UpdateActor(*a, 1.0f / 20, 1.0f / 20);
    if (shape(*a) != before || frame == 9 || !a->m_Queue.Actions) RoundTrip(*a);
  }
  delete a;
}

}  // namespace actionqueuefuzz
