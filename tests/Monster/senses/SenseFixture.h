// The senses tests' world: the actor fakes of the actor tests, body points
// and a posed body that is a box, a recording fake of the senses' other
// neighbours, and a small baked test level (a yard with a hole in its
// ground and a wall, a hut with a door that can lock and a ladder to its
// roof, marks everywhere walkable).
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

namespace sensetest {

// Body points of the fake soldier, from its owner's position and pose:
// head 0.1 under the top of the pose box, centre at half, hands at 0.7.
struct PointNeighbours : actortest::RecordingNeighbours {
  std::map<std::string, Vec3> handsModelPoints;  // points of the model in hands
  bool ModelPointPosition(const ModelRef* m, const char* name, Vec3* out) override {
    const objtest::FakeModel* f = objtest::AsFake(m);
    const ZMonster* a = f ? AsActor(f->owner) : nullptr;
    if (!a) {
      auto it = handsModelPoints.find(name);
      if (it == handsModelPoints.end()) return false;
      *out = it->second;
      return true;
    }
    const float top = ActorPoseBoxes[a->CurrentPose >= 0 && a->CurrentPose <= 2 ? a->CurrentPose : 2].max.y;
    const std::string n = name;
    const Vec3 p = a->m_Position;
    if (n == "HEAD")
      *out = {p.x, p.y + top - 0.1f, p.z};
    else if (n == "CENTER")
      *out = {p.x, p.y + top * 0.5f, p.z};
    else if (n == "RHAND")
      *out = {p.x + 0.2f, p.y + top * 0.7f, p.z};
    else if (n == "LHAND")
      *out = {p.x - 0.2f, p.y + top * 0.7f, p.z};
    else
      return false;
    return true;
  }
};

// The other neighbours of the senses, recording and scriptable.
struct FakeSenses : SenseHooks {
  std::vector<std::string> calls;
  void Called(const char* name) override { calls.push_back(name); }
  int Count(const std::string& name) const { return int(std::count(calls.begin(), calls.end(), name)); }

  // The body is its pose box (narrowed to 0.4) unless scripted.
  int rayHitsLeft = -1;  // >= 0: only that many rays hit, then every one misses
  bool animated = true;
  bool ModelRayHit(ModelRef* m, const Vec3& origin, const Vec3& dir) override {
    Called("ModelRayHit");
    if (rayHitsLeft == 0) return false;
    const objtest::FakeModel* f = objtest::AsFake(m);
    const ZMonster* a = f ? AsActor(f->owner) : nullptr;
    if (!a) return false;
    const BoundBox& box = ActorPoseBoxes[a->CurrentPose >= 0 && a->CurrentPose <= 2 ? a->CurrentPose : 2];
    const Vec3 mn = a->m_Position + Vec3(-0.2f, box.min.y, -0.2f), mx = a->m_Position + Vec3(0.2f, box.max.y, 0.2f);
    float t = 0;
    const bool hit = RayIntersectsBox(mn, mx, origin, dir, &t) && t <= 1;
    if (hit && rayHitsLeft > 0) --rayHitsLeft;
    return hit;
  }
  bool HasAnimationInstance(const ModelRef*) override { return animated; }
  std::map<const ModelRef*, CollisionObject*> modelObjects;
  CollisionObject* ModelCollisionObject(const ModelRef* m) override {
    auto it = modelObjects.find(m);
    return it == modelObjects.end() ? nullptr : it->second;
  }
  bool skeleton = false;
  Vec3 skeletonMin, skeletonMax;
  bool SkeletonBox(const ModelRef*, Vec3* mn, Vec3* mx) override {
    if (!skeleton) return false;
    *mn = skeletonMin, *mx = skeletonMax;
    return true;
  }
  Vec3 setBoundsMin, setBoundsMax;
  void SetModelBounds(ModelRef*, const Vec3& mn, const Vec3& mx) override { setBoundsMin = mn, setBoundsMax = mx; }
  int addonAnswer = -1;
  Vec3 addonPoint;
  int AddonMuzzle(ZMonster*, bool, Vec3* out) override {
    Called("AddonMuzzle");
    if (addonAnswer == 1) *out = addonPoint;
    return addonAnswer;
  }
  bool place4 = false;
  bool HeldWeaponHasPlace4(const ZMonster*) override { return place4; }
  bool scoped = false;
  ScopeFacts scope;
  bool HeldScope(const ZMonster*, ScopeFacts* out) override {
    if (scoped) *out = scope;
    return scoped;
  }
  // Lights: a sky at full daylight unless set; no light sources; texels by page.
  bool sky = true;
  float daylight = 1;
  float sources = 0;
  bool HasSky() override { return sky; }
  float Daylight() override { return daylight; }
  float LightSourcesAt(const Vec3&, float*, float*) override { return sources; }
  std::map<int, int> texelSum;  // every texel of a page
  std::vector<std::pair<int, int>> texelsRead;
  bool LightmapTexelSum(int page, int s, int t, int* sum) override {
    auto it = texelSum.find(page);
    if (it == texelSum.end()) return false;
    texelsRead.push_back({s, t});
    *sum = it->second;
    return true;
  }
  // Controller, camera, pause record.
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
  // Network: sent actor commands.
  struct Sent {
    int side, subType;
    std::vector<std::uint8_t> payload;
  };
  std::vector<Sent> sent;
  bool recording = false;
  void SendActorCommand(int side, int subType, const std::uint8_t* p, int size) override {
    sent.push_back({side, subType, std::vector<std::uint8_t>(p, p + size)});
  }
  void SendSpotterMessage(int side, const std::uint8_t* p, int size) override {
    sent.push_back({side, 47, std::vector<std::uint8_t>(p, p + size)});
  }
  bool IsRecording() override { return recording; }
  float gameStep = 0;
  float FrameGameStep() override { return gameStep; }
  int buildings = 0;
  int BuildingCount() override { return buildings; }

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
  // Loads the test level and makes it the current one.
  HeadlessWorld& Level();
  // Sides: 0 local; AddSide(counted, attitude to and from the local side).
  int AddSide(bool counted, std::uint8_t attitude) { return actors.AddSide(counted, attitude); }

  actortest::ActorWorld actors;
  PointNeighbours points;
  FakeSenses senses;
  std::unique_ptr<HeadlessWorld> level;
};

}  // namespace sensetest
