/*
 * Keeps a list of blast impulses and turns their sum into a small pitch and roll offset on the
 * camera. Add fixes an impulse's strength and delay from the distance at that moment; Step ages
 * the impulses, drops the spent ones and sums the rest. Both rely on m_Clock, which only Step
 * advances.
 */
#include "tactical/camera/CameraShake.h"

#include <algorithm>
#include <cmath>

#include "tactical/camera/TacticalCamera.h"

CameraShake& TheCameraShake() {
  static CameraShake shake;
  return shake;
}

void CameraShake::Add(const Vec3& position, float amplitude, float duration, int id, const TacticalCamera* camera) {
  if (std::find(m_SeenIds.begin(), m_SeenIds.end(), id) != m_SeenIds.end()) return;
  // Recorded before the position check, so an id that came with a bad position is used up too.
  m_SeenIds.push_back(id);
  if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) return;
  float d = 0;
  if (camera) {
    const Vec3 e = camera->m_Position - position;
    d = std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z);
  }
  // The fourth power makes the shake fall off steeply: at 150 units h is 0.5 and 0.0625 of the
  // amplitude remains; from 300 units on it is zero.
  const float h = std::clamp(1.0f - d / 300.0f, 0.0f, 1.0f);
  ShakeImpulse i;
  i.Position = position;
  i.Amplitude = amplitude * h * h * h * h;
  i.TimeLeft = duration;
  i.StartTime = m_Clock;
  i.Delay = d / 256.0f;
  m_Impulses.insert(m_Impulses.begin(), i);
}

void CameraShake::Step(float dt, TacticalCamera* camera) {
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  m_Clock += dt;
  Vec3 offset;
  Vec3 row;
  if (camera) {
    const Matrix4 view = camera->ViewMatrix();
    row = Vec3(view.m[0][0], view.m[0][1], view.m[0][2]);
  }
  for (auto it = m_Impulses.begin(); it != m_Impulses.end();) {
    ShakeImpulse& i = *it;
    i.TimeLeft -= dt;
    if (i.TimeLeft < 0) {
      it = m_Impulses.erase(it);
      continue;
    }
    ++it;
    if (i.Delay > 0) {
      // TimeLeft and the wave's own time run on during the delay, so a distant blast starts
      // already damped.
      i.Delay -= dt;
      continue;
    }
    if (!camera) continue;
    const float t = m_Clock - i.StartTime;
    const float w = std::sin(50.0f * t) * std::exp(-4.0f * t);
    Vec3 v = camera->m_Position - i.Position;
    v.y = 0;
    const float len = std::sqrt(v.x * v.x + v.z * v.z);
    v = len > 1e-6f ? v * (1.0f / len) : Vec3();
    // cross(v, row)
    const Vec3 c(v.y * row.z - v.z * row.y, v.z * row.x - v.x * row.z, v.x * row.y - v.y * row.x);
    offset.x += w * c.x * i.Amplitude * 0.001f;
    offset.z += w * std::fabs(c.z) * i.Amplitude * 0.001f;
  }
  if (camera && (offset.x != m_Offset.x || offset.z != m_Offset.z)) {
    // Only the change since the last step is added, which takes the previous sum back out.
    camera->m_Angles.pitch += offset.x - m_Offset.x;
    camera->m_Angles.roll += offset.z - m_Offset.z;
    ++camera->m_ViewStamp;
  }
  m_Offset = camera ? offset : Vec3();
}

void CameraShake::Clear() {
  m_Impulses.clear();
  m_SeenIds.clear();
  m_Offset = Vec3();
}
