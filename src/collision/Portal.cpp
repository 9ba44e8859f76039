/*
 * Narrows a view frustum through rectangular portals and frees the objects and portals of a level
 * group. Update derives a portal's side vectors and extents from its corners, and both frustum
 * methods rely on them, so it must run after the corners change. IntersectsFrustum only answers
 * whether the two volumes overlap, while ClipFrustum builds the smaller frustum seen through the
 * opening.
 */
#include "collision/Portal.h"

#include <cmath>

#include "collision/CollisionObject.h"
#include "core/Maths.h"
#include "core/SmallBlockPool.h"

void PortalPlane::Init(PortalPlane* nextPortal) {
  open = 0;
  link = -1;
  target = 0;
  next = nextPortal;
}

// Corner 2 is not read and the normal is not set here. A 4 by 3 portal gets rect {0, 4, 0, 3}.
void PortalPlane::Update() {
  u = corners[1] - corners[0];
  v = corners[3] - corners[0];
  rect[0] = 0;
  rect[1] = Vec3NormalizeFastLen(u);
  rect[2] = 0;
  rect[3] = Vec3NormalizeFastLen(v);
}

namespace {

void Project(const Vec3* pts, int n, const Vec3& axis, float& lo, float& hi) {
  lo = hi = Dot(pts[0], axis);
  for (int i = 1; i < n; ++i) {
    const float p = Dot(pts[i], axis);
    lo = std::fmin(lo, p);
    hi = std::fmax(hi, p);
  }
}

}  // namespace

// A separating axis test: the shapes are apart as soon as their projections on one axis do not
// meet. Touching counts as overlap.
bool ClipBoxAgainstFrustum(const PortalPlane& portal, const Frustum& f) {
  const Vec3 volume[5] = {f.eye, f.corners[0], f.corners[1], f.corners[2], f.corners[3]};
  const Vec3* quad = portal.corners;
  auto separates = [&](const Vec3& axis) {
    // Parallel edges give a zero cross product, which can separate nothing.
    if (LengthSq(axis) == 0) return false;
    float a0, a1, b0, b1;
    Project(volume, 5, axis, a0, a1);
    Project(quad, 4, axis, b0, b1);
    return a1 < b0 || b1 < a0;
  };
  if (separates(f.axis) || separates(portal.normal)) return false;
  for (const Vec3& n : f.normals)
    if (separates(n)) return false;
  const Vec3 edges[6] = {f.directions[0], f.directions[1], f.directions[2], f.directions[3], f.edge1, f.edge2};
  for (const Vec3& e : edges)
    if (separates(Cross(e, portal.u)) || separates(Cross(e, portal.v))) return false;
  return true;
}

bool PortalPlane::IntersectsFrustum(const Frustum& f) const { return ClipBoxAgainstFrustum(*this, f); }

bool PortalPlane::ClipFrustum(const Frustum& in, Frustum& out, float farLength) const {
  const Vec3& a = in.eye;
  const Vec3& c0 = corners[0];
  float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  for (int i = 0; i < 4; ++i) {
    const Vec3& p = in.corners[i];
    const float ca = Dot(a - c0, normal), cp = Dot(p - c0, normal);
    const float t = ca / (ca - cp);
    // With the eye 2 in front of the plane and the corner 6 behind it, t = 2 / 8 = 0.25. When the
    // segment misses the plane, or runs parallel to it, the corner is projected onto the plane
    // instead.
    const Vec3 q = (t >= 0 && t <= 1) ? a + (p - a) * t : p - normal * cp;
    const float x = Dot(q - c0, u), y = Dot(q - c0, v);
    if (i == 0) {
      xmin = xmax = x, ymin = ymax = y;
      continue;
    }
    if (x < xmin) {
      xmin = x;
    } else if (x > xmax) {
      xmax = x;
    }
    if (y < ymin) {
      ymin = y;
    } else if (y > ymax) {
      ymax = y;
    }
  }
  if (xmin > rect[1] || rect[0] > xmax || ymin > rect[3] || rect[2] > ymax) return false;
  if (!(xmin <= rect[1] && rect[0] <= xmax && ymin <= rect[3] && rect[2] <= ymax)) return false;  // NaN
  // Clips the bounding rectangle of the four hits, so the result can be wider than the exact
  // opening.
  const float ox0 = std::fmax(xmin, rect[0]), ox1 = std::fmin(xmax, rect[1]);
  const float oy0 = std::fmax(ymin, rect[2]), oy1 = std::fmin(ymax, rect[3]);
  const float xs[4] = {ox0, ox1, ox1, ox0}, ys[4] = {oy0, oy0, oy1, oy1};
  out.eye = a;
  for (int i = 0; i < 4; ++i) {
    Vec3 dir = c0 + u * xs[i] + v * ys[i] - a;
    Vec3NormalizeFast(dir);
    // farLength is measured along each ray, not as depth.
    out.corners[i] = a + dir * farLength;
  }
  out.FromCorners();
  return true;
}

// Frees the nodes but not their objects, and leaves head null.
void ModelDistNode::FreeList(ModelDistNode*& head) {
  while (head) {
    ModelDistNode* n = head->next;
    PoolDelete(head);
    head = n;
  }
}

// The group takes ownership: Free deletes the object, so add it once and to one group only.
void LevelGroup::AddObject(CollisionObject* object) { renderNodes = PoolNew<ModelDistNode>(object, renderNodes); }

void LevelGroup::Free() {
  while (renderNodes) {
    ModelDistNode* n = renderNodes->next;
    delete renderNodes->object;
    PoolDelete(renderNodes);
    renderNodes = n;
  }
  while (portals) {
    PortalPlane* n = portals->next;
    delete portals;
    portals = n;
  }
}
