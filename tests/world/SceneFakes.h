// The world scene's view of actors and of the game, scripted for tests; a
// small level baked from a description into the test folder's "Media.pack".
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/Maths.h"
#include "game/GameModes.h"
#include "level/LevelBaker.h"
#include "level/LevelDesc.h"
#include "models/SceneModel.h"
#include "render/RenderContext.h"
#include "support/GameTypeScope.h"
#include "world/SceneHooks.h"

namespace wtest {

struct FakeScene : SceneHooks {
  ModelActor* main = nullptr;
  std::map<ModelActor*, SceneActorFacts> facts;
  std::vector<Vec3> players;
  GameTypeScope gameType{GameKind::Skirmish};
  bool recorder = false;
  int networkZones = 0, refreshes = 0;
  ModelActor* refreshedExcept = nullptr;

  ModelActor* MainSelectedActor() override { return main; }
  void RefreshFloors(ModelActor* except) override {
    ++refreshes;
    refreshedExcept = except;
  }
  bool ActorFacts(ModelActor* a, bool, bool morePoints, SceneActorFacts* out) override {
    auto it = facts.find(a);
    if (it == facts.end()) return false;
    *out = it->second;
    if (!morePoints) out->pointCount = std::min(out->pointCount, 2);
    return true;
  }
  void PlayerActorPositions(std::vector<Vec3>* out) override { *out = players; }
  void DrawNetworkZones() override { ++networkZones; }
  bool RecorderPlaying() override { return recorder; }

  FakeScene() { HookSlot<SceneHooks>::Set(this); }
  ~FakeScene() override { HookSlot<SceneHooks>::Set(nullptr); }
};

// The camera at `eye` looking at `at`, with the game's projection.
inline void LookFrom(const Vec3& eye, const Vec3& at) {
  gRender.cameraPosition = eye;
  MatrixLookAtLH(gRender.view, eye, at, Vec3(0, 1, 0));
  MatrixPerspectiveFovLH(gRender.projection, 0.7853982f, 800.0f / 600.0f, 0.3f, 2000.0f);
}

// A scene model's box: `half` around a point (the frame refreshes the
// world box from the local one and the world matrix).
inline void PlaceModel(SceneModel& m, const Vec3& at, const Vec3& half) {
  const float box[6] = {-half.x, -half.y, -half.z, half.x, half.y, half.z};
  m.SetBounds(box);
  Matrix4 t = Matrix4::Identity();
  t.m[3][0] = at.x, t.m[3][1] = at.y, t.m[3][2] = at.z;
  m.SetWorldMatrix(&t);
  m.UpdateWorldBounds(false);
}

// Bakes a level description (without lighting) into "Media.pack\NAME".
inline void BakeInto(const std::string& text, const std::string& name) {
  level::LevelDesc desc;
  std::string error;
  ASSERT_TRUE(level::ParseLevelDesc(std::vector<std::uint8_t>(text.begin(), text.end()), name + ".txt", desc, error))
      << error;
  level::BakeOptions options;
  options.lighting = false;
  LevelMembers members;
  ASSERT_TRUE(level::BakeLevel(desc, options, members, error)) << error;
  std::filesystem::create_directories("Media.pack");
  ASSERT_TRUE(level::WriteLevelPackage(members, "Media.pack/" + name, error)) << error;
}

}  // namespace wtest
