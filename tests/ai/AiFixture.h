// The tactical AI tests' world: the actor tests' soldiers on sides of a side
// table of their own, the AI's tables reset around each test, and helpers
// to write and read its records as text.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Monster/ActorFakes.h"
#include "Monster/actions/ActionHooks.h"
#include "Monster/actors/ZMonster.h"
#include "ai/TacticalAi.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "support/QueuedKinds.h"

namespace aitest {

// Text written by `write` into a memory writer.
template <class Fn>
std::string Written(Fn write) {
  std::string out;
  {
    TextWriter w(&out);
    write(w);
    w.Close();
  }
  return out;
}

class AiTest : public ::testing::Test {
 protected:
  AiTest() {
    SetAiTaskUpcalls(TacticalAiUpcalls());
    ResetTacticalAi();
    // Side 0 the player's; side 1 a bot side hostile to it.
    local = world.mp.LocalSideIndex();
    bots = world.AddSide(true, atHostile);
  }
  ~AiTest() override { FreeTacticalAi(); }

  ZMonster* Bot(const char* name, const Vec3& at = Vec3()) {
    ZMonster* a = world.Make(name, bots);
    a->m_Position = at;
    return a;
  }
  ZMonster* Player(const char* name, const Vec3& at = Vec3()) {
    ZMonster* a = world.Make(name, local);
    a->m_Position = at;
    return a;
  }
  // Deletes an actor as a level exit does: off its side, then gone.
  void Delete(ZMonster* a) {
    world.mp.RemoveMember(a->SideIndex, a);
    world.actors.erase(std::find(world.actors.begin(), world.actors.end(), a));
    delete a;
  }

  actortest::ActorWorld world;
  int local = 0;
  int bots = 1;
};

}  // namespace aitest
