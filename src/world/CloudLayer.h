// 250 cloud puffs born at a drifting emitter high above the level, floating
// along a spherical cap with a slow wind, fading in and out over minutes, lit
// by the sun's glow by day and by the moon at night.
#pragma once
#include <cstdint>
#include <vector>

#include "core/MathTypes.h"
#include "render/RenderBatch.h"

class Texture;
namespace plat::d3d {
class VertexBuffer;
}

class CloudLayer {
 public:
  struct Corner {
    Vec3 position;
    float u = 0, v = 0;
    float r = 255, g = 255, b = 255, a = 0;
  };
  struct Puff {
    int texture = 0;
    Vec3 position;
    float r = 255, g = 255, b = 255, a = 0;
    Vec3 velocity;
    int heightChoice = 0;
    float alphaChange = 0;
    float age = -1;  // negative: a free slot
    float lifetime = 0;
    float size = 0, sizeChange = 0;
    float maxAlpha = 255;
    Corner corners[4];
    Matrix4 matrix = Matrix4::Identity();
    float colourTimer = -1;
  };
  static constexpr int kPuffs = 250;

  CloudLayer();
  virtual ~CloudLayer();
  CloudLayer(const CloudLayer&) = delete;
  CloudLayer& operator=(const CloudLayer&) = delete;

  // Step, then (unless updateOnly) draw.
  virtual void Update(float step, bool updateOnly);
  // The puffs move, fade, die and are born; their corners are kept for the
  // drawing. No device call.
  void Step(float step);
  // The corners of the last step into the buffers, drawn. Changes no puff.
  void Draw();
  virtual void SetEmitter(const Vec3& centre, const Vec3* aim);
  virtual void Init();
  virtual void OnWindChange(float /*strength*/) {}

  // Every puff recomputes its colours at the next update.
  void RestartAll();
  const Puff& PuffAt(int i) const { return puffs_[i]; }
  int LiveCount() const;
  int DrawnCount(int texture) const { return counts_[texture]; }
  const Vec3& EmitterCentre() const { return centre_; }

 private:
  void Spawn(float step);
  // The last step's corners, per texture (the buffers' contents to be).
  std::vector<ColourTexVertex3D> staged_[3];
  void Recolour(Puff& p);
  // Corners on the cap; false when the puff dies there.
  bool Place(Puff& p);
  void ReleaseDevice();

  int heightChoice_ = 0;
  Vec3 centre_;
  Vec3 aim_;
  float carry_ = 0;
  float wind_ = 5.0f, retarget_ = 2.0f;
  Puff puffs_[kPuffs];
  Texture* textures_[3] = {};
  plat::d3d::VertexBuffer* buffers_[3] = {};
  int counts_[3] = {};
  std::uint32_t saveBlock_ = 0, drawBlock_ = 0;
};
