// The senses tests' world: the actors of the actor tests (the demo soldier's
// posed body), a sky, a recording fake of the senses' other neighbours and of
// the messages the side table sends, and a small baked test level (a yard
// with a hole in its ground and a wall, a hut with a door that can lock and a
// ladder to its roof, marks everywhere walkable).
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Monster/ActorFakes.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/LookAtViews.h"
#include "Monster/senses/SenseHooks.h"
#include "Monster/senses/SightTable.h"
#include "collision/CollisionWorld.h"
#include "collision/HeadlessWorld.h"
#include "core/Maths.h"
#include "support/QueuedKinds.h"
#include "world/SkyManager.h"

namespace sensetest {

// The other neighbours of the senses (still seams), recording and scriptable.
struct FakeSenses : SenseHooks {
  std::vector<std::string> calls;
  void Called(const char* name) override { calls.push_back(name); }
  int Count(const std::string& name) const { return int(std::count(calls.begin(), calls.end(), name)); }

  // Controller, camera, pause record, clock.
  bool planningFlag = false;
  int controllerMode = 0;
  CameraRecord* camera = nullptr;
  int pauseFlags = 0;
  std::vector<std::pair<std::string, bool>> pauseRequests;
  bool ControllerPlanning() override { return planningFlag; }
  int ControllerMode() override { return controllerMode; }
  CameraRecord* Camera() override { return camera; }
  int PauseFlags() override { return pauseFlags; }
  void RequestPause(bool on) override { pauseRequests.push_back({"pause", on}); }
  void RequestHardPause(bool on) override { pauseRequests.push_back({"hard", on}); }
  void RequestSystemPause(bool on) override { pauseRequests.push_back({"system", on}); }
  float gameStep = 0;
  float FrameGameStep() override { return gameStep; }

  FakeSenses() { SetSenseHooks(this); }
  ~FakeSenses() override { SetSenseHooks(nullptr); }
};

// The baked test level, made once per program.
const LevelMembers& TestLevelMembers();

// Everything the senses tests stand on. The level is loaded on demand.
class SenseWorld {
 public:
  SenseWorld();
  ~SenseWorld();
  // A living, visible actor on a side at a point.
  ZMonster* Make(const char* name, int side, const Vec3& at);
  // Moves an actor and its posed body (the pose stays as it is).
  static void Place(ZMonster* a, const Vec3& at);
  // Loads the test level and makes it the current one.
  HeadlessWorld& Level();
  // Sides: 0 local; AddSide(counted, attitude to and from the local side).
  int AddSide(bool counted, std::uint8_t attitude) { return actors.AddSide(counted, attitude); }

  // The sky at the clock's default afternoon (full daylight), or at night.
  void Day();
  void Night();

  actortest::ActorWorld actors;
  actortest::RecordingNeighbours& points = actors.neighbours;
  FakeSenses senses;
  std::unique_ptr<SkyManager> sky;
  std::unique_ptr<HeadlessWorld> level;
};

}  // namespace sensetest
