// The world objects' services of a running game and of the tools: models
// through the model handles and cache, the level through the current
// collision world and the physics level over it; actors answer for
// themselves. Sound and the network keep the defaults until they land.
#pragma once
#include <string>

#include "Monster/objects/ObjectServices.h"

class ModelObjectServices : public ObjectServices {
 public:
  ModelRef* LoadModel(const char* name, int kind, int drawFlags, bool keepOutOfWorld) override;
  void ReleaseModel(ModelRef* model) override;
  const char* ModelName(const ModelRef* model) override;
  bool IsActorModel(const ModelRef* model) override;
  void SetModelTransform(ModelRef* model, const Matrix4& world, const Vec3& position) override;
  void SetModelTranslation(ModelRef* model, const Vec3& position) override;
  bool ModelLocalBounds(const ModelRef* model, Vec3& min, Vec3& max) override;
  bool ModelWorldBounds(const ModelRef* model, Vec3& min, Vec3& max) override;
  void SetModelVisible(ModelRef* model, bool visible) override;
  bool IsModelVisible(const ModelRef* model) override;
  void ShowModel(ModelRef* model, bool show) override;
  void SetModelOwner(ModelRef* model, WorldObject* owner) override;
  bool IsLevelLoaded() override;
  bool IsSegmentClear(const Vec3& from, const Vec3& to) override;
  bool LevelBounds(Vec3& min, Vec3& max) override;
  bool IsFallAnimationOver(WorldObject* actor) override;
  int ActorGumid(const ZMonster* actor) override;
  int LocalSideSees(const Vec3& point, float range) override;
  bool KnifeMeetsActor(WorldObject* knife, WorldObject* actor) override;
};
