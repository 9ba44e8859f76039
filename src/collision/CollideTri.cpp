/*
 * Tests segments, vertical drops and points against one triangle, and frees the counted references
 * and pooled lists that point at triangles. Build ties a record to its corner, edge and normal
 * vectors, and Reset derives the plane, edge products and projection constants from them, so a
 * changed vector needs another Reset before the next query. Both intersection tests find the plane
 * parameter first, then use Barycentric to decide whether the hit lies inside. IntersectSegment
 * may go on to the owner's texture, unless the shared fragile table makes the material solid.
 */
#include "collision/CollideTri.h"

#include <cmath>

#include "collision/CollisionObject.h"
#include "core/Maths.h"
#include "core/SmallBlockPool.h"

namespace {

float Axis(const Vec3& v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; }

constexpr int kMaterialTable = 16;
std::uint8_t gFragile[kMaterialTable] = {};

// Barycentric (a along e0, b along e1) of a point in the triangle's plane.
void Barycentric(const CollideTri& t, const Vec3& point, float& a, float& b) {
  // Solves p = a e0[u] + b e1[u] and q = a e0[v] + b e1[v] in the two kept axes. With c0 at the
  // origin, e0 = (2,0,0) and e1 = (0,0,2), the point (0.5,0,1) gives p = 0.5, q = 1, b = 2 * 0.25
  // = 0.5 and a = 0.5 * 0.5 = 0.25.
  const float p = Axis(point, t.axisU) - Axis(*t.c0, t.axisU);
  const float q = Axis(point, t.axisV) - Axis(*t.c0, t.axisV);
  // With e0[u] near zero, p depends on b alone. k1 and k2 hold reciprocals in this case.
  if (t.degenerate) {
    b = p * t.k1;
    a = (q - b * t.dv) * t.k2;
  } else {
    b = (q * t.du - p * t.k2) * t.invDet;
    a = (p - b * t.k1) * t.invDu;
  }
}

}  // namespace

void SetMaterialFragile(int material, bool fragile) {
  if (material >= 0 && material < kMaterialTable) gFragile[material] = fragile ? 1 : 0;
}

void ClearFragileMaterials() {
  for (auto& f : gFragile) f = 0;
}

bool IsMaterialFragile(std::int32_t word) {
  if (word == -1) return false;
  // The mask strips the see-through bits, so 0xF0000003 looks up material 3.
  const std::uint32_t m = std::uint32_t(word) & 0x0FFFFFFFu;
  return m < kMaterialTable && gFragile[m] != 0;
}

void CollideTri::Init() {
  uid = -1;
  refCount = 0;
  stamp = 0;
  material = -1;
  owner = nullptr;
  face = 255;
}

void CollideTri::Build(const Vec3* p0, const Vec3* p1, const Vec3* p2, Vec3* edge0, Vec3* edge1, Vec3* edge2,
                       Vec3* unitNormal) {
  uid = -1;
  c0 = p0, c1 = p1, c2 = p2;
  *edge0 = *p1 - *p0;
  *edge1 = *p2 - *p0;
  *edge2 = *edge1 - *edge0;
  *unitNormal = Cross(*edge0, *edge1);
  normalLength = Vec3NormalizeFastLen(*unitNormal);
  e0 = edge0, e1 = edge1, e2 = edge2, normal = unitNormal;
  // Reset reads through the pointers, so they must be set first. It also clears count, owner and
  // face, which a caller therefore sets after Build; the material is left as it was.
  Reset(false);
}

void CollideTri::Reset(bool keepLinks) {
  e0e0 = Dot(*e0, *e0);
  e0e1 = Dot(*e0, *e1);
  e1e1 = Dot(*e1, *e1);
  planeD = -Dot(*normal, *c0);
  // Dropping the normal's largest axis keeps the projected triangle as wide as possible: (0,-1,0)
  // keeps x and z. On a tie the later axis is dropped.
  const float ax = std::fabs(normal->x), ay = std::fabs(normal->y), az = std::fabs(normal->z);
  if (ax > ay && ax > az) {
    axisU = 1, axisV = 2;
  } else if (ay > az) {
    axisU = 0, axisV = 2;
  } else {
    axisU = 0, axisV = 1;
  }
  du = Axis(*e0, axisU);
  dv = Axis(*e1, axisV);
  if (std::fabs(du) < 0.0001f) {
    // invDu and invDet keep their old values here, so the flag must be tested before they are
    // read.
    degenerate = 1;
    k1 = 1.0f / Axis(*e1, axisU);
    k2 = 1.0f / Axis(*e0, axisV);
  } else {
    degenerate = 0;
    k1 = Axis(*e1, axisU);
    k2 = Axis(*e0, axisV);
    invDu = 1.0f / du;
    invDet = 1.0f / (du * dv - k2 * k1);
  }
  stamp = 0;
  if (!keepLinks) {
    refCount = 0;
    owner = nullptr;
    face = 255;
  }
}

bool CollideTri::IntersectSegment(const Vec3& start, const Vec3& delta, float& t, bool alphaTest) const {
  const float denom = Dot(*normal, delta);
  // The negated form also refuses NaN. The sign of denom is not tested, hence hits from both
  // sides.
  if (!(denom <= -0.000001f || denom >= 0.000001f)) return false;
  t = (-planeD - Dot(*normal, start)) / denom;
  if (t < 0 || t > 1) return false;
  const Vec3 hit = start + delta * t;
  float a, b;
  Barycentric(*this, hit, a, b);
  if (!(b >= 0) || b > 1) return false;
  if (!(a >= 0) || a + b > 1) return false;
  if (!alphaTest) return true;
  // These hits count without a look at the texture, which spares the texel lookup.
  if (material == -1 || IsMaterialFragile(material) || !SeeThroughMaterial()) return true;
  return !IsSeeThroughAt(hit);
}

bool CollideTri::IntersectVertical(const Vec3& top, float length, float& t, float tLimit) const {
  const float denom = -(length * normal->y);
  if (!(denom <= -0.000001f || denom >= 0.000001f)) return false;
  t = (-planeD - Dot(*normal, top)) / denom;
  if (t < 0 || t > tLimit) return false;
  const Vec3 hit{top.x, top.y - t * length, top.z};
  float a, b;
  Barycentric(*this, hit, a, b);
  if (!(b >= 0) || b > 1) return false;
  // Only a and the far edge get the tolerance: a = -0.02 with b = 0.5 hits here but misses in
  // IntersectSegment.
  return a >= -0.025f && a + b <= 1.05f;
}

bool CollideTri::IsSeeThroughAt(const Vec3& point) const {
  if (!owner) return false;
  Point2 uv[3];
  AlphaPlane alpha;
  if (!owner->GetFaceTexture(face, uv, alpha)) return false;
  if (!alpha.alpha || alpha.width <= 0 || alpha.height <= 0) return false;  // no alpha: opaque

  // F: where the line from c2 through the point meets the edge c0 c1 (on the
  // plane standing upright on the triangle through that edge).
  float u, v;
  Plane plane;
  PlaneFromPointNormal(plane, *c0, Cross(*e0, *normal));
  PlaneNormalize(plane, plane);
  Vec3 f;
  if (!PlaneIntersectLine(f, plane, *c2, point) || !std::isfinite(f.x + f.y + f.z)) {
    // The point is c2 itself: the line is undefined.
    u = uv[2].x, v = uv[2].y;
  } else {
    const float edge = Vec3Distance(*c1, *c0);
    // s runs from c0 to c1 and r from the edge to c2. With both at 0.5 the corners weigh 0.25,
    // 0.25 and 0.5.
    const float s = edge > 0 ? Vec3Distance(f, *c0) / edge : 0.0f;
    const float fu = uv[0].x + s * (uv[1].x - uv[0].x), fv = uv[0].y + s * (uv[1].y - uv[0].y);
    const float toC2 = Vec3Distance(*c2, f);
    const float r = toC2 > 0 ? Vec3Distance(point, f) / toC2 : 0.0f;
    u = fu + r * (uv[2].x - fu);
    v = fv + r * (uv[2].y - fv);
  }
  if (!std::isfinite(u) || !std::isfinite(v)) return false;
  // Wraps repeating coordinates into 0 to 1: 2.25 becomes 0.25, and -0.25 becomes 0.75, column 48
  // of 64.
  u = std::fmod(u, 1.0f);
  if (u < 0) u += 1;
  v = std::fmod(v, 1.0f);
  if (v < 0) v += 1;
  int x = int(u * float(alpha.width)), y = int(v * float(alpha.height));
  // A coordinate within float precision of 1 lands on the far edge.
  if (x >= alpha.width) x = alpha.width - 1;
  if (y >= alpha.height) y = alpha.height - 1;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  return alpha.alpha[std::size_t(y) * std::size_t(alpha.width) + std::size_t(x)] < 100;
}

float CollideTri::SquaredDistanceToPoint(const Vec3& point) const {
  // Eberly's closest point by the seven regions of the (s, t) plane.
  const Vec3 D = *c0 - point;
  const float a = e0e0, b = e0e1, c = e1e1;
  const float d = Dot(D, *e0), e = Dot(D, *e1), f = Dot(D, D);
  const float det = std::fabs(a * c - b * b);
  // These are the free minimum's coordinates still multiplied by det. Their signs and sum pick the
  // region, and only region 0 needs the division.
  float s = b * e - c * d, t = b * d - a * e;
  float sq;
  if (s + t <= det) {
    if (s < 0) {
      if (t < 0) {  // region 4
        if (d < 0) {
          t = 0;
          if (-d >= a) {
            s = 1, sq = a + 2 * d + f;
          } else {
            s = -d / a, sq = d * s + f;
          }
        } else {
          s = 0;
          if (e >= 0) {
            t = 0, sq = f;
          } else if (-e >= c) {
            t = 1, sq = c + 2 * e + f;
          } else {
            t = -e / c, sq = e * t + f;
          }
        }
      } else {  // region 3
        s = 0;
        if (e >= 0) {
          t = 0, sq = f;
        } else if (-e >= c) {
          t = 1, sq = c + 2 * e + f;
        } else {
          t = -e / c, sq = e * t + f;
        }
      }
    } else if (t < 0) {  // region 5
      t = 0;
      if (d >= 0) {
        s = 0, sq = f;
      } else if (-d >= a) {
        s = 1, sq = a + 2 * d + f;
      } else {
        s = -d / a, sq = d * s + f;
      }
    } else {  // region 0
      const float inv = 1 / det;
      s *= inv, t *= inv;
      sq = s * (a * s + b * t + 2 * d) + t * (b * s + c * t + 2 * e) + f;
    }
  } else if (s < 0) {  // region 2
    const float tmp0 = b + d, tmp1 = c + e;
    // The closest point may lie on s + t = 1 or on s = 0; the slope at their shared corner c2
    // decides.
    if (tmp1 > tmp0) {
      const float numer = tmp1 - tmp0, denom = a - 2 * b + c;
      if (numer >= denom) {
        s = 1, t = 0, sq = a + 2 * d + f;
      } else {
        s = numer / denom, t = 1 - s;
        sq = s * (a * s + b * t + 2 * d) + t * (b * s + c * t + 2 * e) + f;
      }
    } else {
      s = 0;
      if (tmp1 <= 0) {
        t = 1, sq = c + 2 * e + f;
      } else if (e >= 0) {
        t = 0, sq = f;
      } else {
        t = -e / c, sq = e * t + f;
      }
    }
  } else if (t < 0) {  // region 6
    const float tmp0 = b + e, tmp1 = a + d;
    if (tmp1 > tmp0) {
      const float numer = tmp1 - tmp0, denom = a - 2 * b + c;
      if (numer >= denom) {
        t = 1, s = 0, sq = c + 2 * e + f;
      } else {
        t = numer / denom, s = 1 - t;
        sq = s * (a * s + b * t + 2 * d) + t * (b * s + c * t + 2 * e) + f;
      }
    } else {
      t = 0;
      if (tmp1 <= 0) {
        s = 1, sq = a + 2 * d + f;
      } else if (d >= 0) {
        s = 0, sq = f;
      } else {
        s = -d / a, sq = d * s + f;
      }
    }
  } else {  // region 1
    // With unit legs along x and y from the origin, the point (2,0,0) gives numer = 3 and denom =
    // 2, so c1 is closest and sq = 1 - 4 + 4 = 1.
    const float numer = c + e - b - d;
    if (numer <= 0) {
      s = 0, t = 1, sq = c + 2 * e + f;
    } else {
      const float denom = a - 2 * b + c;
      if (numer >= denom) {
        s = 1, t = 0, sq = a + 2 * d + f;
      } else {
        s = numer / denom, t = 1 - s;
        sq = s * (a * s + b * t + 2 * d) + t * (b * s + c * t + 2 * e) + f;
      }
    }
  }
  // Rounding can leave a tiny negative value, which would turn the root in DistanceToPoint into
  // NaN.
  return std::fabs(sq);
}

float CollideTri::DistanceToPoint(const Vec3& p) const { return std::sqrt(SquaredDistanceToPoint(p)); }

void ReleaseTriangle(CollideTri* tri) {
  if (!tri) return;
  // A count still at 0, as Init leaves it, drops to -1 and deletes too, so the record must come
  // from new.
  if (--tri->refCount <= 0) delete tri;
}

CollideTriRef* CollideTriRef::Make(CollideTri* tri, CollideTriRef* next) {
  auto* node = PoolNew<CollideTriRef>();
  node->Init(tri, next);
  return node;
}

void CollideTriRef::Init(CollideTri* t, CollideTriRef* n) {
  tri = t;
  next = n;
  if (t) ++t->refCount;
}

void CollideTriRef::Release() {
  ReleaseTriangle(tri);
  tri = nullptr;
}

void CollideTriRef::FreeList(CollideTriRef*& head) {
  while (head) {
    // The next pointer is read before the node goes back to the pool; the caller's head ends up
    // null.
    CollideTriRef* n = head->next;
    head->Release();
    PoolDelete(head);
    head = n;
  }
}

// Frees the nodes alone: they took no count on their triangles, so none is given back.
void TriHitNode::FreeList(TriHitNode*& head) {
  while (head) {
    TriHitNode* n = head->next;
    PoolDelete(head);
    head = n;
  }
}

void TriCellRef::FreeList(TriCellRef*& head) {
  while (head) {
    TriCellRef* n = head->next;
    PoolDelete(head);
    head = n;
  }
}
