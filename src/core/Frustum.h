// The camera's view volume as four corner rays from the eye, and the light
// tests against a cone (sphere and quad).
#pragma once
#include "core/MathTypes.h"

struct Frustum {
  Vec3 eye;
  Vec3 corners[4];
  Vec3 directions[4];  // corner - eye
  Vec3 axis;           // unit, eye to the mean of the corners
  Vec3 normals[4];     // side normals: directions 0x1, 1x2, 2x3, 3x0
  Vec3 edge1, edge2;   // corner 1 - corner 0, corner 3 - corner 0
  // Derives the rest from the eye and the corners already stored.
  void FromCorners();
};

struct LightCone {
  Vec3 apex;
  Vec3 axis;  // unit
  float cosHalf = 1, sinHalf = 0;
  float rangeSq = 0;
};

struct Sphere {
  Vec3 centre;
  float radius = 0;
};

// A parallelogram: corner, corner + edge1, corner + edge2, corner + edge1 + edge2.
struct Quad {
  Vec3 corner, edge1, edge2;
};

bool SphereVsCone(const Sphere& sphere, const LightCone& cone);
bool ConeVsQuad(const Quad& quad, const LightCone& cone);
