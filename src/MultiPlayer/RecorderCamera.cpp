/*
 * Turns a stream of camera poses into timed keys, stores them as flat 28-byte records and plays
 * them back as interpolated poses. A key's duration counts from the key before it, so code that
 * inserts or removes a key must also correct the duration of the key behind it, or the rest of the
 * path shifts in time. CameraTrack holds the keys together with a place on them: Sample appends,
 * Follow advances and Resample inserts at the place Follow has reached. Sample leaves that place
 * on the newest key, so Rewind has to come before a playback from the start.
 */
#include "MultiPlayer/RecorderCamera.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "core/ByteCursor.h"
#include "core/Maths.h"

namespace {

constexpr float kKeyEverySeconds = 1.0f;
constexpr float kKeyMoveMetres = 1.0f;
constexpr float kKeyTurnRadians = 0.05235988f;  // 3 degrees
constexpr float kThinSpeedTolerance = 4.0f;
constexpr float kThinMaxAngle = 0.43633231f;  // 25 degrees
constexpr float kStillSpeed = 1e-6f;

// Takes the short way round, provided the angles are less than three half turns apart: from 3.0 to
// -3.0 the raw -6.0 becomes about 0.28.
float WrappedDifference(float from, float to) {
  float d = to - from;
  if (d > kPi)
    d -= 2 * kPi;
  else if (d < -kPi)
    d += 2 * kPi;
  return d;
}

float CameraVecLength(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// No level, angle or pause reaches this far: a larger value is damage, and
// would overflow on the way between two keys.
constexpr float kLargestKeyValue = 1e6f;

// A NaN would slip through the size comparison alone, because comparing it yields false; hence the
// separate isfinite test.
bool InRange(const CameraKey& k) {
  const float v[7] = {k.duration, k.position.x, k.position.y, k.position.z, k.angles.x, k.angles.y, k.angles.z};
  for (float f : v)
    if (!std::isfinite(f) || std::fabs(f) > kLargestKeyValue) return false;
  return true;
}

}  // namespace

void CameraKey::Write(std::vector<std::uint8_t>& out) const {
  ByteSink s(out);
  s.F32(duration);
  s.V3(position);
  s.V3(angles);
}

// The axes are tested one by one, so a move of 0.9 on both x and y does not count, although the
// distance is about 1.27.
bool CameraKey::Differs(const Vec3& p, const Vec3& a) const {
  return std::fabs(p.x - position.x) > kKeyMoveMetres || std::fabs(p.y - position.y) > kKeyMoveMetres ||
         std::fabs(p.z - position.z) > kKeyMoveMetres || std::fabs(a.x - angles.x) > kKeyTurnRadians ||
         std::fabs(a.y - angles.y) > kKeyTurnRadians || std::fabs(a.z - angles.z) > kKeyTurnRadians;
}

void CameraPoseBetween(const CameraKey& a, const CameraKey& b, float t, Vec3* position, Vec3* angles) {
  // The fraction is not clamped here; Follow keeps t within b.duration. With t at 0.5 and a
  // duration of 2 the pose lies a quarter of the way.
  const float f = b.duration > 0 ? t / b.duration : 1.0f;
  *position = a.position + (b.position - a.position) * f;
  angles->x = a.angles.x + f * WrappedDifference(a.angles.x, b.angles.x);
  angles->y = a.angles.y + f * WrappedDifference(a.angles.y, b.angles.y);
  angles->z = a.angles.z + f * WrappedDifference(a.angles.z, b.angles.z);
}

bool ParseCameraPath(const std::uint8_t* data, std::size_t size, std::vector<CameraKey>& out, std::string* why) {
  std::vector<CameraKey> keys;
  keys.reserve(size / CameraKey::kFileSize);
  ByteCursor c(data, size);
  // 60 bytes give two keys and leave 4 bytes over for the note below.
  while (c.Has(CameraKey::kFileSize)) {
    CameraKey k;
    k.duration = c.F32();
    k.position = c.V3();
    k.angles = c.V3();
    if (!InRange(k)) {
      if (why) *why = "key " + std::to_string(keys.size() + 1) + " holds a value that is not finite or beyond 1e6";
      return false;
    }
    keys.push_back(k);
  }
  if (why) {
    why->clear();
    // A file cut inside a key keeps the whole keys before the cut.
    if (!c.AtEnd()) *why = "the last key is cut short (" + std::to_string(c.Left()) + " bytes) and dropped";
  }
  out = std::move(keys);
  return true;
}

void WriteCameraPath(const std::vector<CameraKey>& keys, std::vector<std::uint8_t>& out) {
  out.reserve(out.size() + keys.size() * CameraKey::kFileSize);
  for (const CameraKey& k : keys) k.Write(out);
}

bool SimilarVelocity(const Vec3& v1, const Vec3& v2, float speedTolerance, float maxAngle) {
  const float s1 = CameraVecLength(v1);
  // A still v1 has no direction and its length cannot be divided by, so it counts as similar to
  // whatever v2 is.
  if (s1 <= kStillSpeed) return true;
  const float s2 = CameraVecLength(v2);
  if (s2 > kStillSpeed) {
    const float cosBetween = (v1.x * v2.x + v1.y * v2.y + v1.z * v2.z) / (s1 * s2);
    // The cosine falls as the angle grows, so a value at or below the limit means too wide a turn.
    // For 25 degrees the limit is about 0.906.
    if (std::cos(maxAngle) >= cosBetween) return false;
  }
  if (speedTolerance > 0 && std::fabs(s1 - s2) >= speedTolerance) return false;
  return true;
}

// Looks at three neighbouring keys and decides whether the middle one can go. After a removal the
// first of the three stays in place, so the longer stretch is compared with the next key;
// otherwise the window moves on by one.
int ThinCameraPath(std::vector<CameraKey>& keys) {
  int removed = 0;
  std::size_t a = 0;
  while (a + 2 < keys.size()) {
    const CameraKey& ka = keys[a];
    const CameraKey& kb = keys[a + 1];
    const CameraKey& kc = keys[a + 2];
    // A key that takes no time has no velocity to compare: it stays.
    bool drop = kb.duration > 0 && kc.duration > 0;
    if (drop) {
      const Vec3 vel1 = (kb.position - ka.position) * (1.0f / kb.duration);
      const Vec3 vel2 = (kc.position - kb.position) * (1.0f / kc.duration);
      const Vec3 ang1 = (kb.angles - ka.angles) * (1.0f / kb.duration);
      const Vec3 ang2 = (kc.angles - kb.angles) * (1.0f / kc.duration);
      drop = SimilarVelocity(vel1, vel2, kThinSpeedTolerance, kThinMaxAngle) &&
             SimilarVelocity(ang1, ang2, 0, kThinMaxAngle);
    }
    if (drop) {
      // The key behind is reached as late as before: 1 s and 1 s become 2 s. This must precede the
      // erase, after which kb refers to another key.
      keys[a + 2].duration += kb.duration;
      keys.erase(keys.begin() + std::ptrdiff_t(a + 1));
      ++removed;
    } else {
      ++a;
    }
  }
  return removed;
}

std::string DescribeCameraPath(const std::vector<CameraKey>& keys) {
  double total = 0;
  for (const CameraKey& k : keys) total += k.duration;
  char buf[96];
  std::snprintf(buf, sizeof buf, "%zu camera keys, %.1f s", keys.size(), total);
  return buf;
}

// ---- the track ----

void CameraTrack::Clear() {
  m_Keys.clear();
  Rewind();
}

void CameraTrack::Rewind() {
  m_Current = -1;
  m_Time = 0;
  m_KeyTimer = 0;
}

void CameraTrack::Sample(float d, bool first, const Vec3& position, const Vec3& angles) {
  // The timer runs on through steps that make no key, so a new key's duration covers the whole
  // time since the last one.
  m_KeyTimer += d;
  const bool differs = !m_Keys.empty() && m_Keys.back().Differs(position, angles);
  if (!first && m_KeyTimer <= kKeyEverySeconds && !differs) return;
  CameraKey k;
  k.duration = m_KeyTimer;
  k.position = position;
  k.angles = angles;
  m_KeyTimer = 0;
  m_Keys.push_back(k);
  m_Current = int(m_Keys.size()) - 1;
}

// With 0.3 s on the timer and 1.0 s on the next key, the new key takes 0.3 s and the next one
// keeps 0.7 s.
void CameraTrack::Resample(float d, const Vec3& position, const Vec3& angles) {
  m_KeyTimer += d;
  const bool hasCurrent = m_Current >= 0 && std::size_t(m_Current) < m_Keys.size();
  if (hasCurrent && m_KeyTimer <= kKeyEverySeconds && !m_Keys[std::size_t(m_Current)].Differs(position, angles)) return;
  CameraKey k;
  k.duration = m_KeyTimer;
  k.position = position;
  k.angles = angles;
  m_KeyTimer = 0;
  const std::size_t at = hasCurrent ? std::size_t(m_Current) + 1 : 0;
  m_Keys.insert(m_Keys.begin() + std::ptrdiff_t(at), k);
  m_Current = int(at);
  m_Time = 0;
  // The old key after it is reached as late as before; it never takes less than no time.
  if (at + 1 < m_Keys.size()) m_Keys[at + 1].duration = std::max(0.0f, m_Keys[at + 1].duration - k.duration);
}

bool CameraTrack::Follow(float d, Vec3* position, Vec3* angles, bool rerecording) {
  if (m_Keys.empty()) return false;
  m_Time += d;
  if (m_Current < 0) {
    if (m_Time < m_Keys.front().duration) return false;
    if (rerecording) {
      m_Keys.erase(m_Keys.begin());
      if (!m_Keys.empty()) m_Keys.front().duration += m_Time;
      return false;
    }
    m_Time -= m_Keys.front().duration;
    m_Current = 0;
  }
  // One step may pass several keys. At 2.5 s with following keys of 1 s each, two are passed and
  // m_Time ends at 0.5.
  while (std::size_t(m_Current) + 1 < m_Keys.size() && m_Keys[std::size_t(m_Current) + 1].duration < m_Time) {
    const std::size_t next = std::size_t(m_Current) + 1;
    if (rerecording) {
      // Here m_Time still counts from the same current key and is not reduced. The next key's
      // duration grows instead, in the same example from 1 to 2 to 3 s, until it is no longer
      // behind m_Time.
      const float passed = m_Keys[next].duration;
      m_Keys.erase(m_Keys.begin() + std::ptrdiff_t(next));
      if (next < m_Keys.size()) m_Keys[next].duration += passed;
      continue;
    }
    m_Time -= m_Keys[next].duration;
    ++m_Current;
  }
  // Past the last key the pose rests there and the answer stays true, so a caller does not learn
  // of the path's end from this.
  const CameraKey& key = m_Keys[std::size_t(m_Current)];
  if (std::size_t(m_Current) + 1 < m_Keys.size()) {
    CameraPoseBetween(key, m_Keys[std::size_t(m_Current) + 1], m_Time, position, angles);
  } else {
    *position = key.position;
    *angles = key.angles;
  }
  return true;
}
