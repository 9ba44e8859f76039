#include "core/Random.h"

namespace {
std::uint32_t g_state = 1;
}

void SeedRandom(std::uint32_t seed) { g_state = seed; }

int RandomNext() {
  g_state = g_state * 214013u + 2531011u;
  return static_cast<int>((g_state >> 16) & 0x7FFF);
}

int RandomInt(int n) {
  if (n == 0) return 0;
  int r = RandomNext();
  return n < 0 ? r % -n : r % n;
}

float RandomFloat() {
  int r;
  do r = RandomNext();
  while (r == 32767);
  return static_cast<float>(r) * (1.0f / 32767.0f);
}

std::uint32_t RandomState() { return g_state; }
void SetRandomState(std::uint32_t state) { g_state = state; }
