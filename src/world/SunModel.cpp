/*
 * Turns a time of day into sun and moon directions, light colours and on/off switches.
 * ComputeSunState gets a rotation through SkyAngle and SkyRotation, applies it to the sun's
 * resting position, and takes sunlight, ambient and switches from the height of the resulting unit
 * vector. No state is kept between calls.
 */
#include "world/SunModel.h"

#include <algorithm>
#include <cmath>

#include "core/Maths.h"

namespace {
constexpr float kTiltZ = 0.43633232f;  // 25 degrees
constexpr float kTiltY = 0.52359879f;  // 30 degrees
}  // namespace

void SkyRotation(float theta, Matrix4& out) {
  Matrix4 y, z, x;
  MatrixRotationY(y, kTiltY);
  MatrixRotationZ(z, kTiltZ);
  MatrixRotationX(x, theta);
  out = y * z * x;
}

float SkyAngle(float secondsOfDay) {
  // Worked in double and narrowed last. Noon, 43200, is 8700 s before the origin and gives about
  // -0.633 radians.
  return float((double(secondsOfDay) - kSkyTimeOrigin) * 2.0 * 3.14159265358979323846 / 86400.0);
}

Vec3 SunBasePosition(float scale) {
  Matrix4 y, z;
  MatrixRotationY(y, kTiltY);
  MatrixRotationZ(z, kTiltZ);
  Vec3 p(0, 200.0f * scale, 0);
  Vec3TransformCoord(p, p, y);
  Vec3TransformCoord(p, p, z);
  return p;
}

Vec3 MoonBasePosition(float radius) {
  Matrix4 y, z;
  MatrixRotationY(y, kTiltY);
  MatrixRotationZ(z, kTiltZ);
  Vec3 p(0, -0.5f * radius, 0);
  Vec3TransformCoord(p, p, y);
  Vec3TransformCoord(p, p, z);
  return p;
}

float DaylightFor(float h) {
  // Only a NaN differs from itself; it counts as night, since clamp would pass it on.
  if (!(h == h)) return 0;
  return std::clamp((h + 0.3f) / 0.6f, 0.0f, 1.0f);
}

void ComputeSunState(float secondsOfDay, Vec3* sunDir, Vec3* moonDir, float sunColour[3], float moonColour[4],
                     float* ambient, bool* sunGroupOn, bool* moonGroupOn) {
  Matrix4 rot;
  SkyRotation(SkyAngle(secondsOfDay), rot);
  Vec3 sun;
  Vec3TransformNormal(sun, SunBasePosition(), rot);
  sun = Vec3Normalize(sun);
  const float h = sun.y;
  const float d = DaylightFor(h);
  float r = 0, g = 0, b = 0;
  if (d >= 1.0f) {
    if (h > 0.8f) {
      r = 200.0f, g = 200.0f, b = 190.0f;
    } else {
      // From h = 0.8 down to 0.3 the colour goes from 200, 200, 190 to 237, 195, 141, the values
      // the branch below approaches at d = 1.
      const float l = 0.8f - h;
      r = 200.0f + l * 37.0f / 0.5f;
      g = 200.0f - l * 5.0f / 0.5f;
      b = 190.0f - l * 49.0f / 0.5f;
    }
  } else if (d > 0) {
    r = d * 237.0f;
    g = std::pow(d, 1.5f) * 195.0f;
    b = std::pow(d, 1.6f) * 141.0f;
  }
  if (sunDir) *sunDir = sun;
  if (moonDir) *moonDir = -sun;
  if (sunColour) sunColour[0] = r / 255.0f, sunColour[1] = g / 255.0f, sunColour[2] = b / 255.0f;
  if (moonColour) moonColour[0] = 0.1f, moonColour[1] = 0.1f, moonColour[2] = 0.085f, moonColour[3] = 0.1f;
  if (ambient) *ambient = d * 0.18f + 0.1f;
  if (sunGroupOn) *sunGroupOn = h >= -0.3f;
  // True up to h = 0.3, so both groups are on between -0.3 and 0.3.
  if (moonGroupOn) *moonGroupOn = -h >= -0.3f;
}
