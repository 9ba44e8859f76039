// The camera path of a recording: while a game is recorded the tactical
// camera is sampled into keys (a new key each second, or sooner when the
// camera moved a metre or turned more than 3 degrees); playback moves the
// camera along them. The keys live beside the recording in NAME.rcm: 28
// bytes each, duration then position and angles, all 32-bit floats.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/MathTypes.h"

struct CameraKey {
  float duration = 0;  // seconds from the previous key to this one
  Vec3 position;
  Vec3 angles;  // the camera's pitch, yaw and roll (radians)

  static constexpr std::size_t kFileSize = 28;
  void Write(std::vector<std::uint8_t>& out) const;
  // True when the pose is more than a metre or 3 degrees away from this key.
  bool Differs(const Vec3& position, const Vec3& angles) const;
};

// The pose t seconds after `a` on the way to `b`. A `b` that takes no time
// (a duration of 0 or less) is reached at once.
void CameraPoseBetween(const CameraKey& a, const CameraKey& b, float t, Vec3* position, Vec3* angles);

// The file's keys; false with `why` when a value is not finite or beyond a
// million (the whole file is refused and `out` is left as it was). A cut last key is dropped
// with a note in `why`.
bool ParseCameraPath(const std::uint8_t* data, std::size_t size, std::vector<CameraKey>& out, std::string* why);
void WriteCameraPath(const std::vector<CameraKey>& keys, std::vector<std::uint8_t>& out);

// Whether two velocities point within `maxAngle` radians of each other and,
// with a speed tolerance above 0, differ in speed by less than it.
bool SimilarVelocity(const Vec3& v1, const Vec3& v2, float speedTolerance, float maxAngle);
// Drops the keys that lie on a straight, even movement between their
// neighbours; the first and the last stay, and so does every key that takes
// no time. Answers how many went.
int ThinCameraPath(std::vector<CameraKey>& keys);

// What a path amounts to, for tools: "12 keys, 9.5 s".
std::string DescribeCameraPath(const std::vector<CameraKey>& keys);

// The sampled path and the place of the playback on it.
class CameraTrack {
 public:
  std::vector<CameraKey> m_Keys;
  int m_Current = -1;  // the key the camera has passed last; -1 before the first
  float m_Time = 0;    // seconds since the current key
  float m_KeyTimer = 0;

  void Clear();
  // Starts following from the path's beginning.
  void Rewind();
  // A recording step of `d` seconds; `first` makes a key whatever the pose.
  void Sample(float d, bool first, const Vec3& position, const Vec3& angles);
  // A step of recording the path again over a playback: a new key goes in
  // after the current one (the head without one), becomes current, and the
  // key after it loses the new key's duration.
  void Resample(float d, const Vec3& position, const Vec3& angles);
  // A playback step of `d` seconds; false while there is no pose to show
  // (before the first key), else the pose the camera takes now. While the
  // path is recorded again the old keys passed are dropped instead, their
  // time going to the key after them.
  bool Follow(float d, Vec3* position, Vec3* angles, bool rerecording = false);
};
