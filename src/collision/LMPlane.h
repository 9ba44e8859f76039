// Lightmap planes: which texel of a lightmap page lies where in the world.
// One record format ("LMPInfo" member, full and compact forms, single and
// double resolution) read and written here for the loader, the lighting and
// the baker alike.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/MathTypes.h"

// The plane's local frame while a record is read or written: rectangle centre
// (m[0], m[1]) in the local y = 0 plane, unit texel axes (m[2], m[3]) and
// (m[4], m[5]), half sizes m[6], m[7]; and the local-to-world matrix.
struct LMPlaneFrame {
  float m[8] = {};
  Matrix4 matrix = Matrix4::Identity();
};

struct LMPlane {
  std::uint32_t stamp = 0;  // visit mark of the grid walks
  std::uint32_t id = 0;
  float x = 0, y = 0, width = 0, height = 0;  // texel rectangle on its page
  std::uint8_t page = 0;
  Vec3 normal;  // unit
  Vec3 origin;  // world point of texel corner (x, y)
  float d = 0;  // normal . p + d = 0 on the plane
  float worldWidth = 0, worldHeight = 0;
  Vec3 uStep, vStep;  // world step of one texel along x and along y
  Vec3 uAxis, vAxis;  // steps over their squared lengths: (p - origin) . axis = texel units
  float uSize = 0, vSize = 0;

  static constexpr int kMaxPages = 32;

  enum class ReadResult { kPlane, kSkipped, kEnd };
  // One record of the member at data[pos..size); pos moves past it. kEnd when
  // no whole record is left (a truncated record ends the member); kSkipped for
  // a record that names no usable plane (zero-sized, page beyond 31, values
  // that are not finite): logged, pos still moves past it.
  ReadResult Read(const std::uint8_t* data, std::size_t size, std::size_t& pos, bool doubleRes, LMPlaneFrame& frame);
  // Derives origin, d, steps, axes and sizes from the rectangle, the normal and the frame.
  void Derive(const LMPlaneFrame& frame);

  // The world point of texel position (s, t).
  static void TexelToWorld(const LMPlane& plane, const LMPlaneFrame& frame, float s, float t, Vec3& out);
  // start .. start + dir crosses the plane inside its rectangle (strictly), 0 <= t <= 1.
  bool IntersectSegment(const Vec3& start, const Vec3& dir, float& t, float& u, float& v) const;
  bool IntersectLine(const Vec3& start, const Vec3& dir, Vec3& hit) const;
  float DistanceSquaredTo(const Vec3& p) const;
};

// A plane record as the file holds it.
struct LMPlaneRecord {
  std::uint32_t id = 0;  // 31 bits (20 in the compact form)
  int page = 0;
  int u = 0, v = 0, w = 0, h = 0;  // texel rectangle
  LMPlaneFrame frame;
  Vec3 normal;  // the full form's stored normal; the compact form takes row 1 of the matrix
};

// The compact form's quantised values, as a reader will decode them.
float LMCompactOrigin(std::uint16_t v);
float LMCompactHalf(std::uint16_t v);
float LMCompactTranslation(int axis, std::uint16_t v);
// Nearest code for a value (clamped to the form's range).
std::uint16_t LMCompactOriginCode(float value);
std::uint16_t LMCompactHalfCode(float value);
std::uint16_t LMCompactTranslationCode(int axis, float value);

// Appends one record. The compact form is written with explicit rotation rows
// (no mirror), the normal being + or - row 1; its origin, half sizes and
// translation are quantised. False (nothing appended) when the record does
// not fit the form: out-of-range fields, a normal that is not +- row 1.
bool WriteLMPlaneFull(const LMPlaneRecord& rec, bool doubleRes, std::vector<std::uint8_t>& out);
bool WriteLMPlaneCompact(const LMPlaneRecord& rec, bool doubleRes, std::vector<std::uint8_t>& out);
// The frame as the compact form will decode it (quantised), or false when out of range.
bool QuantizeLMFrame(const LMPlaneFrame& in, LMPlaneFrame& out);
