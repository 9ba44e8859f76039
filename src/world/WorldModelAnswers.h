// How the level scene answers what its models ask (ModelHooks): the current
// world and its grid, material ids, lightmaps, lights and the sun shadow
// renderer. The game's model table answers through these, and so do the
// world tests, which run without the game above the world.
#pragma once
#include <cstdint>

#include "core/MathTypes.h"
#include "models/ModelHooks.h"

class GroundItem;

namespace world_models {

World* CurrentLevel();
CollisionWorld* CollisionOf(World* world);
void AddDynamicObject(World* world, SceneModel* model);
void RemoveDynamicObject(World* world, SceneModel* model);
void PlaceObjectInGrid(World* world, SceneModel* model, GridRecord& record);
void OrderAfter(World* world, SceneModel* child, SceneModel* parent);
std::uint32_t FindMaterialId(const char* textureName);
plat::d3d::Texture* LightmapTexture(int page);
bool AlternateLighting();
void SelectLightsForBox(const Vec3& min, const Vec3& max);
bool ShadowFallsOn(MeshObject* mesh);
plat::d3d::Texture* ShadowMap();
plat::d3d::Texture* ShadowDepthTexture();
void BeginShadowReceiver();
void EndShadowReceiver();
std::uint32_t ShadowReceiverPixelShader(int which);
std::uint32_t ShadowCasterVertexShader();
std::uint32_t ShadowCasterSaveBlock();
void SetShadowCasterTransform(SceneModel* model);
void SetShadowCasterPartTransform(const Matrix4& world);
// A ground item is drawn once the local side discovered it.
bool GroundItemCheckPickUp(GroundItem* item);
bool GroundItemMovingFast(GroundItem* item);

}  // namespace world_models
