// Smoke of smoke grenades: a cloud of up to five emitters releasing warm
// clusters that rise, slow, drift, grow, bounce off the level and fade, each
// carrying five camera-facing puffs. Once a second of smoke time the dense
// cells of the cloud become spheres that block the actors' sight. The smoke
// runs in its own time, 4.5 times the game's, only on the tactical screen.
#pragma once
#include <cstdint>
#include <vector>

#include "core/MathTypes.h"

struct EffItem;
class TextReader;
class TextWriter;
class WorldObject;

inline constexpr int kSmokeClusters = 600;
inline constexpr int kSmokeParticles = 5;  // per cluster
inline constexpr int kSmokeEmitters = 5;
inline constexpr int kSmokeVertices = kSmokeClusters * kSmokeParticles * 6;
inline constexpr int kMaxDenseSpheres = 99;
inline constexpr float kSmokeTimeScale = 4.5f;

// The tuning figures.
struct SmokeParams {
  float particleSize = 0.12f;
  float clusterSize = 0.38f;
  float clusterRate = 1.02f;
  float clusterSpeed = 0.5f;
  float diffuseCoeff = 0.2f;
  float sphereDist = 1.0f;
  float sphereRadius = 20.0f;
  float maxDensity = 0.22f;
  float airTemperature = 29.99f;
  float diffuseVelocity = 0.5f;
};
SmokeParams& SmokeTuning();

// One vertex of a puff as the particle program takes it: the centre, the
// corner's offset in view space, the picture coordinate and the colour.
struct SmokeVertex {
  float x, y, z;
  float ox, oy;
  float u, v;
  std::uint32_t colour;
};
static_assert(sizeof(SmokeVertex) == 32);

struct SmokeEmitter {
  float interval = 1.02f;
  float emissionTimer = 0;
  float timeLeft = 0, totalTime = 0;
  Vec3 position, velocity;
  float directionTimer = 0;
  Vec3 direction{1, 0, 0};
};

struct SmokeCluster {
  bool live = false;
  float startTemperature = 0, temperature = 0;
  int cell[3] = {-1, -1, -1};
  Vec3 position;
  float size = 0, sizeLimit = 0;
  Vec3 velocity;
  float growth = 0;
  Vec3 drift;
  int emitter = 0;
  float mass = 1;
  Vec3 external;
  float lifeLeft = 0, totalLife = 0;
  float density = 0, maxDensity = 0;
  int collision = 0;  // 0 free, 1 stuck, 2 bounced
};

// The level's walls round the cloud, one sampled plane per axis: the free
// distance from each sample to the level on both sides of the plane.
struct SmokePlane {
  int axis = 0;
  int count[2] = {};  // samples on the two other axes (in axis order)
  std::vector<float> negative, positive;
  // 0 free, 1 stuck, 2 bounced.
  int Test(const Vec3& origin, const SmokeCluster& c) const;
};

struct DenseSphere {
  Vec3 centre;
  float radius2 = 4;
};

class SmokeCloud {
 public:
  // A cloud at `origin`; `followId` the ground object it follows (-1 none).
  // With `probeLevel` the planes are measured against the level.
  SmokeCloud(const Vec3& origin, float emissionTime, float rampTime, int followId, bool probeLevel = true);

  void Step(float dt);
  // Fills the vertex array from the clusters (a camera-facing puff each).
  void BuildVertices();
  // Whether the segment passes through a dense sphere; its index when so.
  bool BlocksSight(const Vec3& from, const Vec3& to, int* sphere) const;
  bool SphereBlocks(int sphere, const Vec3& from, const Vec3& to) const;
  void RebuildDenseSpheres();

  int LiveClusters() const;
  int SlotRange() const { return range_; }
  int EmitterCount() const { return int(emitters_.size()); }
  const std::vector<DenseSphere>& Spheres() const { return spheres_; }
  void Box(Vec3* low, Vec3* high) const {
    *low = boxLow_;
    *high = boxHigh_;
  }
  const Vec3& Origin() const { return origin_; }
  int FollowId() const { return followId_; }
  // The GEIID of the effect item that carries it (-1 before).
  int EffectId() const { return effectId_; }
  void SetEffectId(int id) { effectId_ = id; }
  float Elapsed() const { return elapsed_; }
  // Time that passed with nothing left to move.
  void AddElapsed(float t) { elapsed_ += t > 0 ? t : 0; }
  float EmissionTime() const { return emissionTime_; }
  float RampTime() const { return rampTime_; }
  const SmokeCluster& Cluster(int slot) const { return clusters_[std::size_t(slot)]; }
  const SmokeVertex* Vertices() const { return vertices_.data(); }
  int VertexCount() const { return range_ * kSmokeParticles * 6; }
  float SizeFactor(int slot) const { return sizeFactor_[std::size_t(slot)]; }

 private:
  Vec3 FollowedPosition(bool* found) const;
  void StepEmitter(int index, float dt);
  void ReleaseCluster(int emitter);
  bool StepCluster(int slot, float dt);
  void FreeSlot(int slot);
  void MeasurePlanes(bool probeLevel);

  Vec3 origin_;
  int followId_ = -1;
  int effectId_ = -1;
  float elapsed_ = 0, emissionTime_ = 0, rampTime_ = 1;
  std::vector<SmokeEmitter> emitters_;
  float emitterTimer_ = 0;
  std::vector<SmokeCluster> clusters_;
  std::vector<int> freeSlots_;
  int nextNew_ = 0;  // -1 when every slot was used
  int range_ = 0;
  std::vector<float> sizeFactor_;
  std::vector<Vec3> particles_;
  std::vector<SmokeVertex> vertices_;
  SmokePlane planes_[3];
  std::vector<std::uint8_t> grid_;
  std::vector<DenseSphere> spheres_;
  Vec3 boxLow_, boxHigh_;
  float sphereTimer_ = 1;
};

// A cloud at the grenade, following it, in an effect item of type 3 (null
// without an effect manager).
EffItem* StartSmokeGrenade(WorldObject* grenade, float smokeParameter);
// A cloud at a point for `emissionTime` seconds of smoke time (loads, cheats).
EffItem* StartSmokeCloud(const Vec3& origin, float emissionTime, float rampTime, int followId);
// The running clouds.
const std::vector<SmokeCloud*>& SmokeClouds();
SmokeCloud* SmokeCloudOf(const EffItem* item);
// The cloud of an effect id, or null.
SmokeCloud* FindSmokeCloud(int geiid);

// Sight: a dense sphere `puff` of the cloud with effect id `effect` still
// exists and blocks the segment; the first blocking sphere of any cloud.
bool SmokeSphereBlocks(int effect, int puff, const Vec3& from, const Vec3& to);
bool FindSmokeSphere(const Vec3& from, const Vec3& to, int* effect, int* puff);

// The smoke's picture and its drawing (after the fog, in the tactical frame).
void LoadSmokeTexture();
void CreateSmokeDeviceObjects();
void ReleaseSmokeDeviceObjects();
void DrawAllSmoke(bool paused);
// How many clouds were drawn so far (a run's checks).
int SmokeCloudsDrawn();

// The "Smoke" block of the effects section (keys not written): the followed
// object's id, the origin, the elapsed, emission and ramp times. Loading
// makes the cloud again and brings it to its elapsed time in small steps;
// damaged figures drop the block with a log line (null).
void SaveSmokeBlock(TextWriter& w, const void* cloud);
EffItem* LoadSmokeBlock(TextReader& r);
