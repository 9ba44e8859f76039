// The motion record of a world object that crosses the network (game message
// 43) and goes into recordings and the launch records of thrown items.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/MathTypes.h"

class WorldObject;

struct ObjectState {
  Vec3 position;
  Vec3 angles;
  std::uint8_t active = 0;
  Vec3 velocity;
  Vec3 spinAxis;
  float spinRate = 0;

  // Size of the record in memory (the padding after the flag included).
  static constexpr std::size_t kMemorySize = 56;
  // On the wire: 25 bytes, or 53 while moving.
  static constexpr std::size_t kRestingWireSize = 25;
  static constexpr std::size_t kMovingWireSize = 53;

  void Capture(const WorldObject& object);
  // Little-endian, field by field; velocity and spin only while moving.
  void Write(std::vector<std::uint8_t>& out) const;
  // Reads one record from the front of data; false (logged) when the bytes
  // are too few or carry a flag other than 0 or 1. A resting record reads
  // velocity and spin as zero. used gets the bytes taken.
  bool Read(const std::uint8_t* data, std::size_t size, std::size_t* used);
  // Every value one an object can hold (IsHoldable) and the position within
  // 100 units of the level's box.
  bool IsPlausible() const;
};

// Applies a received record to the object after checking it: a record that
// is not plausible is refused and logged, and nothing changes.
bool ApplyReceivedState(WorldObject& object, const std::uint8_t* data, std::size_t size);
