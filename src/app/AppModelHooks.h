// What mesh objects and scene models ask of the game above them: the level
// scene and its grid, material ids, lightmaps, lights and the sun shadow
// renderer (the world scene), the effects stuck to a triangle that leaves
// the level, the ground items they draw and the controller's highlight of
// them. The game's one table of model hooks, installed by ConnectGame; the
// tools that load models as the game does install it too.
#pragma once
#include "models/ModelHooks.h"

class AppModelHooks : public ModelHooks {
 public:
  static AppModelHooks& Instance();

  World* CurrentWorld() override;
  CollisionWorld* CollisionOf(World* world) override;
  void AddDynamicObject(World* world, SceneModel* model) override;
  void RemoveDynamicObject(World* world, SceneModel* model) override;
  void PlaceObjectInGrid(World* world, SceneModel* model, GridRecord& record) override;
  void OrderAfter(World* world, SceneModel* child, SceneModel* parent) override;
  std::uint32_t FindMaterialId(const char* textureName) override;
  plat::d3d::Texture* LightmapTexture(int page) override;
  bool AlternateLighting() override;
  void SelectLightsForBox(const Vec3& min, const Vec3& max) override;
  bool ShadowFallsOn(MeshObject* mesh) override;
  plat::d3d::Texture* ShadowMap() override;
  plat::d3d::Texture* ShadowDepthTexture() override;
  void BeginShadowReceiver() override;
  void EndShadowReceiver() override;
  std::uint32_t ShadowReceiverPixelShader(int which) override;
  std::uint32_t ShadowCasterVertexShader() override;
  std::uint32_t ShadowCasterSaveBlock() override;
  void SetShadowCasterTransform(SceneModel* model) override;
  void SetShadowCasterPartTransform(const Matrix4& world) override;
  // The effects let go of the triangle.
  void TriangleRemoved(CollideTri* triangle) override;
  // A ground item is drawn once the local side discovered it.
  bool GroundItemCheckPickUp(GroundItem* item) override;
  bool GroundItemMovingFast(GroundItem* item) override;
  // The take key held, or the controller in a use mode.
  bool HighlightGroundItems() override;
};
