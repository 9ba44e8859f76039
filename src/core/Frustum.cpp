#include "core/Frustum.h"

#include <algorithm>
#include <cmath>

#include "core/Maths.h"

void Frustum::FromCorners() {
  Vec3 mean;
  for (int i = 0; i < 4; ++i) {
    directions[i] = corners[i] - eye;
    mean += corners[i];
  }
  axis = Vec3Normalize(mean * 0.25f - eye);
  edge1 = corners[1] - corners[0];
  edge2 = corners[3] - corners[0];
  for (int i = 0; i < 4; ++i) {
    normals[i] = Cross(directions[i], directions[(i + 1) % 4]);
    Vec3NormalizeFast(normals[i]);
  }
}

bool SphereVsCone(const Sphere& s, const LightCone& cone) {
  Vec3 D = s.centre - cone.apex;
  float d2 = LengthSq(D);
  float r2 = s.radius * s.radius;
  if (d2 <= r2) return true;  // the apex lies in the sphere
  float d = std::sqrt(d2);
  float gap = d - s.radius;
  if (gap > 0 && gap * gap > cone.rangeSq) return false;
  float a = Dot(cone.axis, D);
  if (a > 0 && a * a >= d2 * cone.cosHalf * cone.cosHalf) return true;  // centre inside the cone
  float e = std::sqrt(std::fabs(d2 - a * a));                           // the centre's distance from the axis
  float o = e * cone.sinHalf + a * cone.cosHalf;
  return r2 + o * o - d2 >= 0 && o >= 0;
}

namespace {

struct ConeTest {
  const LightCone& cone;
  float c2;
  float Along(const Vec3& x) const { return Dot(cone.axis, x - cone.apex); }
  bool Front(const Vec3& x) const { return Along(x) >= 0; }
  bool Inside(const Vec3& x) const {
    float a = Along(x);
    return a >= 0 && a * a >= c2 * LengthSq(x - cone.apex);
  }
  // Does start + t edge (0 <= t <= 1) reach into the cone on its front side?
  // f(t) = (axis . X)^2 - c2 |X|^2 with X relative to the apex is a quadratic;
  // its largest value on the front part of the edge decides.
  bool EdgeCrosses(const Vec3& start, const Vec3& edge) const {
    Vec3 S = start - cone.apex;
    float A = Dot(cone.axis, S), B = Dot(cone.axis, edge);
    float k0 = A * A - c2 * LengthSq(S);
    float k1 = A * B - c2 * Dot(S, edge);  // half the linear coefficient
    float k2 = B * B - c2 * LengthSq(edge);
    // The front part: A + B t >= 0.
    float lo = 0, hi = 1;
    if (B > 0)
      lo = std::max(lo, -A / B);
    else if (B < 0)
      hi = std::min(hi, -A / B);
    else if (A < 0)
      return false;
    if (lo > hi) return false;
    auto f = [&](float t) { return k0 + 2 * k1 * t + k2 * t * t; };
    if (f(lo) >= 0 || f(hi) >= 0) return true;
    if (k2 < 0) {
      float t = -k1 / k2;
      if (t > lo && t < hi && f(t) >= 0) return true;
    }
    return false;
  }
};

}  // namespace

bool ConeVsQuad(const Quad& q, const LightCone& cone) {
  ConeTest test{cone, cone.cosHalf * cone.cosHalf};
  const Vec3 p[4] = {q.corner, q.corner + q.edge1, q.corner + q.edge2, q.corner + q.edge1 + q.edge2};
  bool front[4];
  bool anyFront = false;
  for (int i = 0; i < 4; ++i) {
    if (test.Inside(p[i])) return true;
    front[i] = test.Front(p[i]);
    anyFront = anyFront || front[i];
  }
  if (!anyFront) return false;
  // Edges: 0-1, 0-2, 1-3, 2-3.
  static constexpr int kEdges[4][2] = {{0, 1}, {0, 2}, {1, 3}, {2, 3}};
  for (const auto& e : kEdges) {
    if (!front[e[0]] && !front[e[1]]) continue;
    if (test.EdgeCrosses(p[e[0]], p[e[1]] - p[e[0]])) return true;
  }
  // The cone's axis may pierce the quad's inside with no edge reaching the cone.
  Vec3 n = Cross(q.edge1, q.edge2);
  float denom = Dot(n, cone.axis);
  if (denom == 0) return false;
  float s = Dot(n, q.corner - cone.apex) / denom;
  if (s < 0) return false;
  Vec3 h = cone.apex + cone.axis * s - q.corner;
  // h = u edge1 + v edge2
  float e11 = Dot(q.edge1, q.edge1), e12 = Dot(q.edge1, q.edge2), e22 = Dot(q.edge2, q.edge2);
  float h1 = Dot(h, q.edge1), h2 = Dot(h, q.edge2);
  float det = e11 * e22 - e12 * e12;
  if (det == 0) return false;
  float u = (h1 * e22 - h2 * e12) / det;
  float v = (h2 * e11 - h1 * e12) / det;
  return u >= 0 && u <= 1 && v >= 0 && v <= 1;
}
