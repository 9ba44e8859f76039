// The bullets of one shot as a message carries them: the writer and the
// checking reader of the wire form, and each bullet as a template for
// CreateBullet. Little-endian, packed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/MathTypes.h"

struct BulletTemplate;

inline constexpr int kBodyPartCount = 6;  // body, head, right arm, left arm, legs, whole body

struct ShotPayload {
  struct Bullet {
    std::int32_t actorGumid = -1;  // the actor hit, -1 none
    std::uint8_t bodyPart = 0;     // only with an actor
    Vec3 start, end;
    float distance = 0;
    bool objectHit = false;
    Vec3 normal;                 // only with the flag
    std::int32_t objectId = -1;  // the triangle hit, only with the flag
  };
  float speedFactor = 1.0f;
  std::uint16_t ammoDef = 0;  // 1-based index of the item definitions
  std::int32_t shot = 0;      // the shot's own number; the bullets do not read it
  std::int32_t damageKind = 0;
  std::vector<Bullet> bullets;  // at most 255

  // Appends the wire form.
  void Write(std::vector<std::uint8_t>& out) const;
  // Reads the wire form from the start of `data`; the bytes used in `used`.
  // A payload that does not fit, or holds a number that is not finite or a
  // body part out of range, is refused whole (false, logged).
  bool Read(const std::uint8_t* data, std::size_t size, std::size_t* used = nullptr);
  // Bullet `index` as a template: the ammunition, the actor (dead ones
  // included) and the triangle resolved. False when the index or the
  // ammunition is not there.
  bool GetBullet(int index, BulletTemplate& out) const;
};
