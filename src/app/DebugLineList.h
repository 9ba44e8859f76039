// Coloured 3D line segments collected during a frame and drawn at once over
// the scene without depth test: a developer aid.
#pragma once
#include <cstdint>
#include <vector>

#include "core/MathTypes.h"

namespace plat::d3d {
class VertexBuffer;
}

class DebugLineList {
 public:
  struct Line {
    Vec3 start, end;
    std::uint32_t colour;
  };
  static constexpr int kMaxLines = 1023;
  static constexpr std::uint32_t kBufferBytes = 32768;  // 2048 vertices of 16 bytes

  // The global list with its vertex buffer on the application's device.
  static void Create();
  static void Destroy();

  void AddLine(const Vec3& start, const Vec3& end, std::uint32_t colour);
  void Draw();
  void Clear();
  int RequestCount() const { return m_Requested; }
  int StoredCount() const { return static_cast<int>(m_Lines.size()); }

 private:
  int m_Requested = 0;
  plat::d3d::VertexBuffer* m_Buffer = nullptr;
  std::vector<Line> m_Lines;  // oldest first; drawn newest first
};

extern DebugLineList* gDebugLines;
