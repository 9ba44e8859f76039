// What world objects do with their models and the level under them: model
// handles through the model cache (a handle joins the current scene as it
// loads and leaves it as it is released), placement, bounds, visibility, the
// owner link that picking and the physics level read, the level's segment
// test and box, and the network mode of the side table.
#pragma once
#include "core/MathTypes.h"

class ModelRef;
class Texture;
class WorldObject;

// A loaded model handle, or null when the model does not exist. The
// visibility's bit 3 links the model into the level's grid cells, where the
// collision queries and the physics step meet it.
ModelRef* LoadObjectModel(const char* name, int visibility, int drawFlags);
// Forgets the owner and gives the model back.
void ReleaseObjectModel(ModelRef* model);
const char* ObjectModelName(const ModelRef* model);
// A skinned actor model (its bounds are already in the world).
bool IsActorModel(const ModelRef* model);
void SetModelTransform(ModelRef* model, const Matrix4& world, const Vec3& position);
void SetModelTranslation(ModelRef* model, const Vec3& position);
// The model's own box; false without a model.
bool ModelLocalBounds(const ModelRef* model, Vec3& min, Vec3& max);
bool ModelWorldBounds(const ModelRef* model, Vec3& min, Vec3& max);
void SetModelVisible(ModelRef* model, bool visible);
bool IsModelVisible(const ModelRef* model);
// The world object that owns the model, for picking and the physics level
// (null to forget).
void SetModelOwner(ModelRef* model, WorldObject* owner);
// Splinters: drawn in the transparent pass with every texture replaced.
void SetModelGlass(ModelRef* model, Texture* texture);

// A level is loaded.
bool IsLevelLoaded();
// No level geometry between the two points (segment query flags 0x1009f).
bool IsSegmentClear(const Vec3& from, const Vec3& to);
// The level's box; false without a level.
bool LevelBounds(Vec3& min, Vec3& max);
