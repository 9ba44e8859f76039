// The coloured vault drawn around the viewer behind the scene: a shallow
// paraboloid refined once by a ROAM triangle bintree, recoloured from the sun
// every 10 game seconds, with eight horizon colours that give the colour the
// frame is cleared with.
#pragma once
#include <cstdint>
#include <vector>

#include "core/Colour.h"
#include "core/MathTypes.h"

class Texture;
namespace plat::d3d {
class VertexBuffer;
}

class SkyDome {
 public:
  struct Vertex {  // XYZ | DIFFUSE | TEX1
    float x, y, z;
    std::uint32_t colour;
    float u, v;
  };

  SkyDome();
  ~SkyDome();
  SkyDome(const SkyDome&) = delete;
  SkyDome& operator=(const SkyDome&) = delete;

  // Builds the height grid and patches, refines them and keeps the triangles.
  void Init();
  void Update(float step, bool updateOnly);
  // The colour timer and the recolouring (the scene's sun light with it);
  // the vertex colours wait for the drawing. No device call.
  void Step(float step);
  // The recoloured vertices into the buffer, then the dome drawn (not at night).
  void FillAndDraw(bool draw);
  void Draw();
  std::uint32_t GetClearColour() const;
  void RequestRecolour() { recolour_ = true; }
  void CreateStateBlocks();
  void ReleaseDeviceObjects();

  // For the clouds: the glow colour and strength of the last recolouring.
  const ColourHsv& GlowColour() const { return glow_; }
  float GlowStrength() const { return glowStrength_; }
  float GlowRadius() const { return glowRadius_; }
  int TriangleCount() const { return int(vertices_.size() / 3); }
  int LeafCount() const { return leafCount_; }
  int SplitCount() const { return splits_; }
  const std::vector<Vertex>& Vertices() const { return vertices_; }
  // Red, green, blue, alpha (0..255) of each eighth of a turn.
  const float* HorizonColour(int k) const { return horizon_[k & 7]; }

  // The refinement's limits.
  static constexpr int kBudget = 1800;
  static constexpr int kMaxSplits = 1000;

 private:
  void Tessellate();
  void Recolour();
  void ColourVertices();
  void Upload();

  Texture* texture_ = nullptr;
  bool recolour_ = true;
  bool bufferStale_ = false;
  float period_ = 10.0f;
  float timer_ = 0;
  float minBlue_ = 0;
  float glowRadius_ = 120.0f;
  ColourHsv glowBase_;
  ColourHsv glow_;
  float glowStrength_ = 0;
  ColourHsv sky_;
  std::vector<Vertex> vertices_;  // kept on the CPU: recolouring rewrites the buffer
  int leafCount_ = 0;
  int splits_ = 0;
  plat::d3d::VertexBuffer* buffer_ = nullptr;
  std::uint32_t saveBlock_ = 0, drawBlock_ = 0;
  float horizon_[8][4] = {};
};
