// Soft sun shadows between 8:00 and 19:59: the shadow casters in view are
// drawn from the sun into a square render target and its depth texture,
// eight times each with growing scale and weight so that the edge blurs;
// the level's meshes then project the map onto themselves through a
// camera-space texture transform and a pixel program. Only the depth-texture
// form exists: without depth textures there is no renderer.
// Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "core/MathTypes.h"

namespace plat::d3d {
class Texture;
class Surface;
}  // namespace plat::d3d
class MeshObject;
class SceneModel;
class Texture;

// The divisor of the shadow floor for hours 8 to 20.
inline constexpr float kShadowHourDivisors[13] = {2, 2.2f, 2.5f, 3, 4, 4, 4, 5, 7, 12, 15, 18, 20};
inline constexpr float kShadowFalloff = 5.0f;
// The floor the fade of a caster well inside the map comes down to.
extern float gShadowFloor;

// Map size for a detail value (2048 at 3, else 1024).
inline int ShadowMapSizeFor(int detail) { return detail >= 3 ? 2048 : 1024; }
// The floor for a time of day: h / (t(H) blended towards t(H+1) by the minute) + A.
float ShadowFloorFor(int hour, int minute, float sunHeight, float ambient);
// The light's direction from the sun's position: below 45 degrees the
// light is made to fall at 45 degrees.
Vec3 ShadowLightDirection(const Vec3& sunPosition);

// What casts: a model, with the object that owns it (null for a world object).
struct ShadowCasterSource {
  SceneModel* model = nullptr;
  SceneModel* second = nullptr;  // an actor's second model
  const void* owner = nullptr;
};

class ShadowCaster {
 public:
  virtual void RenderToMap() = 0;
  virtual void Prepare() = 0;
  virtual bool MayShadow(const MeshObject& mesh) = 0;
  virtual float DistanceToCamera() = 0;
  virtual bool ComputeFade() = 0;
  virtual ~ShadowCaster() = default;

  Vec3 position;
  int lastFrame = -1;
  ShadowCaster* next = nullptr;
  const void* owner = nullptr;
  SceneModel* model = nullptr;
  ShadowCaster* main = this;
  float fade = 1.0f;
  Vec3 boxMax, boxMin, centre, half;
  Vec3 axisA, axisB, light;
  float radius = 0, halfHeight = 0;
};

class ModelShadowCaster final : public ShadowCaster {
 public:
  ModelShadowCaster(SceneModel* m, const void* ownerObject, ShadowCaster* mainCaster);
  void RenderToMap() override;
  void Prepare() override;
  bool MayShadow(const MeshObject& mesh) override;
  float DistanceToCamera() override;
  bool ComputeFade() override;
};

class ShadowMapRenderer {
 public:
  ShadowMapRenderer() = default;
  ~ShadowMapRenderer();
  ShadowMapRenderer(const ShadowMapRenderer&) = delete;
  ShadowMapRenderer& operator=(const ShadowMapRenderer&) = delete;

  // Replaces any renderer by a new one; none exists when it cannot start.
  static void Create();
  static void Destroy();
  // The size for a detail and whether the device can take it.
  static bool ChooseMapSize(int detail, int* size);
  bool Init();
  static void CreateStateBlocks();
  static void ReleaseStateBlocks();
  static std::uint32_t StageBlock();
  // Device objects before and after a reset.
  void Release();
  bool Restore();

  // Per frame, after the camera and before the sky; `sceneOpen` when the
  // frame's scene is open already (the map is drawn inside it).
  void Update(bool sceneOpen = false);
  void SetCasterTransform(const Matrix4* modelWorld);
  void BeginReceiver();
  void EndReceiver();
  bool AnyCasterShadows(const MeshObject& mesh) const;
  void SetPassWeight(float w);

  bool active = false;
  Vec3 lightDirection{0, -1, 0};
  ShadowCaster* casters = nullptr;
  Matrix4 lightView = Matrix4::Identity(), lightProjection = Matrix4::Identity();
  Matrix4 textureAdjust = Matrix4::Identity();
  plat::d3d::Texture* colourTarget = nullptr;
  plat::d3d::Texture* depthTexture = nullptr;
  std::uint32_t vertexShader = 0, pixelShaders[2] = {};
  int width = 0, height = 0;
  Texture* wrapper = nullptr;  // the colour target, for the debug view
  Matrix4 casterWorld = Matrix4::Identity();
  Matrix4 passWorld = Matrix4::Identity();
  float passWeight = 1.0f;
  Matrix4 passScale = Matrix4::Identity();
  Matrix4 cameraView = Matrix4::Identity();
  Vec3 cameraPosition;
  int frame = 0;

 private:
  bool CreateTargets();
  bool CreateShaders();
  void ReleaseCasters();
  void CollectCasters();
  void ComputeLightMatrices();
  void RenderMap(bool sceneOpen);
};

extern ShadowMapRenderer* gShadowMap;
