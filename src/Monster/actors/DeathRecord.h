// How an actor died: what the death command and the death message carry.
#pragma once
#include <cstdint>

struct DeathRecord {
  std::int32_t seed = 0;
  std::int32_t killer = -1;  // GUMID, -1 none
  std::int32_t kind = 0;     // damage kind 0..12
};
