// Side hooks for tests that put actors on sides: the actor keeps its side
// byte, nothing else happens.
#pragma once
#include <cstdint>

#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"

namespace sqtest {

struct SideByteHooks : MultiPlayerHooks {
  void SetActorSide(WorldObject* a, int side) override {
    if (ZMonster* m = AsActor(a)) m->SideIndex = std::uint8_t(side);
  }
};

}  // namespace sqtest
