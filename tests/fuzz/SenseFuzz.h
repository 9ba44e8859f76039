// What the senses fuzz targets share: a side table with two actors whose
// GUMIDs are 0 and 1, so that saved references and messages can resolve.
#pragma once
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "core/Log.h"

namespace sensefuzz {

inline void Quiet(const char*, std::uint32_t) {}

// The two actors (GUMIDs 0 and 1), made on first use.
inline ZMonster* g_actors[2] = {};

inline void SetUpActors() {
  static bool done = false;
  if (done) return;
  done = true;
  SetLogConsoleHook(Quiet);
  static MultiPlayerManager manager;
  gMultiPlayer = &manager;
  InitActorStatics();
  manager.AddSide(true);
  NextGUMID = 0;
  for (ZMonster*& a : g_actors) {
    a = new ZMonster(0, {0, 0, 0}, "soldier.act", true);
    manager.AddMember(0, a);
  }
}

}  // namespace sensefuzz
