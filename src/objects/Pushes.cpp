// The ways other code sets a world object in motion: blasts, impulses and
// launches from a motion record, and the record itself.
#include <cmath>
#include <cstring>

#include "core/Log.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "objects/ObjectModels.h"
#include "objects/ObjectState.h"
#include "objects/WorldObject.h"

namespace {

// Shifting the copied bits fixes the byte order whatever the host's: 1.0f, 0x3F800000, goes out as
// 00 00 80 3F.
void PutFloat(std::vector<std::uint8_t>& out, float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, 4);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}
void PutVec(std::vector<std::uint8_t>& out, const Vec3& v) {
  PutFloat(out, v.x);
  PutFloat(out, v.y);
  PutFloat(out, v.z);
}
float GetFloat(const std::uint8_t* p) {
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= std::uint32_t(p[i]) << (8 * i);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}
Vec3 GetVec(const std::uint8_t* p) { return {GetFloat(p), GetFloat(p + 4), GetFloat(p + 8)}; }

}  // namespace

// Far means height difference alone; horizontal distance is ignored. On a tie the first corner
// tried stays, as only a strictly larger difference replaces it.
void WorldObject::FindFarCorner(const Vec3& point, Vec3& corner) const {
  float best = -1;
  for (int i = 0; i < 8; ++i) {
    // First axis slowest, + before -.
    float s0 = (i & 4) ? -1.0f : 1.0f, s1 = (i & 2) ? -1.0f : 1.0f, s2 = (i & 1) ? -1.0f : 1.0f;
    Vec3 c = m_Box.centre + m_Box.axis0 * (s0 * m_Box.half0) + m_Box.axis1 * (s1 * m_Box.half1) +
             m_Box.axis2 * (s2 * m_Box.half2);
    float diff = std::fabs(c.y - point.y);
    if (diff > best) {
      best = diff;
      corner = c;
    }
  }
}

float WorldObject::ApplyBlast(const Vec3& centre, float power) {
  if (!std::isfinite(power) || !Finite(centre)) return -1;
  m_TouchingCount = 0;
  Vec3 corner;
  FindFarCorner(centre, corner);
  Vec3 dir = corner - centre;
  float dist = std::fmax(Vec3Length(dir), 0.01f);
  Vec3 n = dir / dist;
  n.y = std::fabs(n.y);  // a blast never pushes down
  Vec3NormalizeFast(n);
  if (n.y < 0.2f) n.y = 0.2f;
  // Both branches give 1 at distance 1. Closer in, the curve flattens towards 0.5 (distance 0.5
  // gives 0.875), so dividing by u squared stays bounded at the centre.
  float u = dist >= 1 ? dist : 1 - (dist - 1) * (dist - 1) / 2;
  float w = std::fmax(m_Radius * m_Radius * m_Radius / PushMass(), 0.005f);
  float D = power * w / (u * u);
  Vec3 push = n * (7 * D);
  float speed = Vec3Length(push);
  // Written negated so that a NaN speed is refused too.
  if (!(speed >= 0.5f)) return -1;
  if (speed > 7.5f) push *= 7.5f / speed;
  m_Velocity = push;
  // Level and at right angles to the push, so the body tumbles along its flight; a push straight
  // up leaves no axis and no spin.
  m_SpinAxis = {-n.z, 0, n.x};
  m_SpinRate = Vec3Length(m_SpinAxis) <= 0.01f ? 0 : 2.2f + 2.5f * RandomFloat();
  // Comes after the velocity is set: if the body has to be moved out of the level, StartFalling
  // turns that velocity along the last triangle's normal, keeping its speed.
  StartFalling();
  return u;
}

bool WorldObject::ApplyImpulse(const Vec3& direction, float power) {
  // The push goes against direction. With a unit direction, power 1 and PushMass 10 the speed is
  // 17; with PushMass 2 it is 85, cut to 60 below.
  Vec3 v = direction * (-170.0f * power / PushMass());
  float speed = Vec3Length(v);
  if (!Finite(v) || speed < 0.5f) return false;
  if (speed > 60) v *= 60 / speed;
  // Called before the velocity is set, unlike in ApplyBlast, so freeing the body from the level
  // cannot redirect the impulse.
  StartFalling();
  m_Velocity = v;
  return true;
}

void WorldObject::Launch(const ObjectState& state) {
  Vec3 d = state.position - m_Position;
  m_Velocity = state.velocity;
  m_PhysicsActive = state.active;
  m_SpinAxis = state.spinAxis;
  m_SpinRate = state.spinRate;
  SetAngles(state.angles);
  Translate(d, d, d);
}

void ObjectState::Capture(const WorldObject& o) {
  position = o.m_Position;
  angles = o.m_Angles;
  active = o.m_PhysicsActive;
  velocity = o.m_Velocity;
  spinAxis = o.m_SpinAxis;
  spinRate = o.m_SpinRate;
}

void ObjectState::Write(std::vector<std::uint8_t>& out) const {
  PutVec(out, position);
  PutVec(out, angles);
  // Any nonzero flag goes out as 1, since Read refuses values above 1.
  out.push_back(active ? 1 : 0);
  if (!active) return;
  PutVec(out, velocity);
  PutVec(out, spinAxis);
  PutFloat(out, spinRate);
}

bool ObjectState::Read(const std::uint8_t* data, std::size_t size, std::size_t* used) {
  if (!data || size < kRestingWireSize) {
    LogMessage(4, "World object state: %zu bytes, too short", size);
    return false;
  }
  // The flag follows two 12-byte vectors. Velocity, axis and rate then start at 25, 37 and 49,
  // ending at 53.
  std::uint8_t moving = data[24];
  if (moving > 1 || (moving && size < kMovingWireSize)) {
    LogMessage(4, "World object state: bad moving flag %u or %zu bytes", moving, size);
    return false;
  }
  position = GetVec(data);
  angles = GetVec(data + 12);
  active = moving;
  if (moving) {
    velocity = GetVec(data + 25);
    spinAxis = GetVec(data + 37);
    spinRate = GetFloat(data + 49);
  } else {
    velocity = spinAxis = Vec3();
    spinRate = 0;
  }
  if (used) *used = moving ? kMovingWireSize : kRestingWireSize;
  return true;
}

bool ObjectState::IsPlausible() const {
  if (!IsHoldable(position) || !IsHoldable(angles) || !IsHoldable(velocity) || !IsHoldable(spinAxis) ||
      !IsHoldable(spinRate))
    return false;
  Vec3 mn, mx;
  // Without level bounds the IsHoldable checks alone decide.
  if (!LevelBounds(mn, mx)) return true;
  constexpr float kSlack = 100;
  return position.x >= mn.x - kSlack && position.x <= mx.x + kSlack && position.y >= mn.y - kSlack &&
         position.y <= mx.y + kSlack && position.z >= mn.z - kSlack && position.z <= mx.z + kSlack;
}

bool ApplyReceivedState(WorldObject& object, const std::uint8_t* data, std::size_t size) {
  // Decoded into a local record, so a refusal at either check leaves the object untouched.
  ObjectState state;
  if (!state.Read(data, size, nullptr)) return false;
  if (!state.IsPlausible()) {
    LogMessage(4, "World object %d: received state refused (not finite or far outside the level)", object.m_Id);
    return false;
  }
  object.Launch(state);
  return true;
}
