// Immediate 3D geometry queued during a frame and drawn by the world pass
// among the transparent objects: render batches (a copy of a run of vertices
// with a primitive type, an optional texture and two z flags) and world
// quads (textured rectangles facing the camera, spanned by two axes or turned
// by three angles). Everything is drawn through small dynamic vertex buffers;
// a batch larger than its buffer is drawn in pieces. Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "core/MathTypes.h"

namespace plat::d3d {
class Texture;
class VertexBuffer;
}  // namespace plat::d3d
class Texture;

// Vertex layouts.
struct LineVertex3D {  // kind 1: XYZ | DIFFUSE (66)
  float x, y, z;
  std::uint32_t colour;
};
struct TexVertex3D {  // kind 3: XYZ | TEX1 (258)
  float x, y, z, u, v;
};
struct ColourTexVertex3D {  // kind 0 and world quads: XYZ | DIFFUSE | TEX1 (322)
  float x, y, z;
  std::uint32_t colour;
  float u, v;
};
static_assert(sizeof(LineVertex3D) == 16 && sizeof(TexVertex3D) == 20 && sizeof(ColourTexVertex3D) == 24);

enum : int { kBatchColourTextured = 0, kBatchColoured = 1, kBatchTextured = 3 };

struct RenderBatch {
  std::uint8_t noZWrite = 0;
  std::uint8_t noZTest = 0;
  int kind = kBatchColoured;
  float distance = 0;
  int colourOp = 0;
  int alphaOp = 0;
  std::vector<std::uint8_t> vertices;
  plat::d3d::Texture* texture = nullptr;  // referenced while queued
  int vertexCount = 0;
  int primType = 0;
  RenderBatch* next = nullptr;

  // Draws with the kind's buffer, in pieces when the batch is larger.
  void Draw();
};

// Vertices a buffer of the kind holds.
int BatchBufferVertices(int kind);
// Primitives of `count` vertices of a primitive type.
int PrimitiveCount(int primType, int count);

// Queuing copies the vertices; a count of 0 (or an unknown type) queues nothing.
void QueueLineBatch3D(const void* vertices, int count, int primType, bool noZWrite, bool noZTest);
void QueuePlainTexturedBatch3D(const void* vertices, int count, int primType, Texture* texture, bool noZWrite,
                               bool noZTest);
void QueueModulatedBatch3D(const void* vertices, int count, int primType, Texture* texture, bool noZWrite,
                           bool noZTest);
void QueueTexturedBatch3D(const void* vertices, int count, int primType, Texture* texture, int colourOp, int alphaOp,
                          bool noZWrite, bool noZTest);

// The list of a kind (0, 1 or 3), newest first.
RenderBatch* BatchList(int kind);
void UpdateBatchDistances(float* maxDistance);
void FreeRenderBatches();

// Device hooks: record the blocks and make the buffers (creation and every
// reset); release them (loss, reset, program end).
void CreateBatchStateBlocks();
void ReleaseBatchStateBlocks();
std::uint32_t BatchSaveBlock();
std::uint32_t BatchDrawBlock();
// The screen-line buffer of the 2D overlay (1000 vertices of 20 bytes).
plat::d3d::VertexBuffer* ScreenLineBuffer();
inline constexpr int kScreenLineBufferVertices = 1000;

class WorldQuadQueue {
 public:
  struct FlatQuad {
    Vec3 position;
    float halfWidth = 0;  // stored negated: -width / 2
    float halfHeight = 0;
    std::uint8_t noZTest = 0;
    std::uint32_t colour = 0xFFFFFFFFu;
    int colourOp = 0, alphaOp = 0;
    float distance = 0;
    float zBias = 0;
  };
  struct SpannedQuad {
    ColourTexVertex3D vertices[4];  // strip order
    std::uint8_t noZTest = 0;
    int colourOp = 0, alphaOp = 0;
    std::uint32_t colour = 0xFFFFFFFFu;
    float distance = 0;
    float zBias = 0;
  };
  template <class Q>
  struct Run {
    Texture* texture = nullptr;
    std::vector<Q> quads;
  };

  static void AddFlat(Texture* texture, const Vec3& position, float width, float height, bool noZTest);
  static void AddFlatEx(Texture* texture, const Vec3& position, float width, float height, int colourOp, int alphaOp,
                        std::uint32_t colour, bool noZTest);
  static void AddScaled(Texture* texture, const Vec3& position, float scale, bool noZTest);
  static void AddSpanned(Texture* texture, const Vec3& position, const Vec3& axis1, const Vec3& axis2, float size1,
                         float size2, bool noZTest);
  static void AddSpannedEx(Texture* texture, const Vec3& position, const Vec3& axis1, const Vec3& axis2, float size1,
                           float size2, int colourOp, int alphaOp, std::uint32_t colour, bool noZTest);
  static void AddSpannedBlend(Texture* texture, const Vec3& position, const Vec3& axis1, const Vec3& axis2, float size1,
                              float size2, int colourOp, int alphaOp, std::uint32_t colour, bool noZTest) {
    AddSpannedEx(texture, position, axis1, axis2, size1, size2, colourOp, alphaOp, colour, noZTest);
  }
  static void AddSpannedScaled(Texture* texture, const Vec3& position, const Vec3& axis1, const Vec3& axis2,
                               float scale, bool noZTest);
  static void AddOriented(Texture* texture, const Vec3& position, const Vec3& angles, float width, float height,
                          bool noZTest);

  static void UpdateDistances(float* maxDistance);
  static void DrawFlatRun(const Run<FlatQuad>& run);
  static void DrawSpannedRun(const Run<SpannedQuad>& run);
  static std::vector<Run<FlatQuad>>& FlatRuns();
  static std::vector<Run<SpannedQuad>>& SpannedRuns();
  static void FreeAll();
  static void CreateDeviceObjects();
  static void ReleaseDeviceObjects();
  static std::uint32_t SaveBlock();
};

// Draws every queued batch and quad run with the save and draw blocks around
// each kind, nearest last (for frames drawn without a level scene).
void DrawWorldQueues();

// A camera-facing quad of half size `halfSize`, turned by `angle` about the
// view direction (sun, moon, coronas, effects). Immediate: drawn at once with
// the stage 0 operations given; otherwise queued as a textured batch
// (SELECTARG1 colour, MODULATE alpha, no depth writes).
void DrawBillboard(Texture* texture, const Vec3* position, std::uint32_t colour, float halfSize, float angle,
                   int colourOp, int alphaOp, bool noDepthTest, bool immediate);
