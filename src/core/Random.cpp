/*
 * Runs three separate copies of one 15-bit generator: g_game behind the Random functions, g_looks
 * and g_drawLooks behind the looks functions. A draw advances only its own copy's state, so looks
 * draws leave RandomState unchanged. KeyedSeed hashes a base and a key into a seed without
 * drawing.
 */
#include "core/Random.h"

#include "core/FixedDraws.h"

namespace {

// state * 214013 + 2531011, 15-bit results.
struct Lcg {
  std::uint32_t state = 1;
  int fixed = -1;  // a tool's fixed draw, 0..32766
  int Next() {
    if (fixed >= 0) return fixed;
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
  }
  int Int(int n) {
    if (n == 0) return 0;
    int r = Next();
    return n < 0 ? r % -n : r % n;
  }
  float Float() {
    int r;
    // Rejecting 32767 keeps the result below 1; each retry uses up one more draw.
    do r = Next();
    while (r == 32767);
    return static_cast<float>(r) * (1.0f / 32767.0f);
  }
};

Lcg g_game;
Lcg g_looks;
Lcg g_drawLooks;

}  // namespace

void SeedRandom(std::uint32_t seed) { g_game.state = seed; }
int RandomNext() { return g_game.Next(); }
int RandomInt(int n) { return g_game.Int(n); }
float RandomFloat() { return g_game.Float(); }
std::uint32_t RandomState() { return g_game.state; }
void SetRandomState(std::uint32_t state) { g_game.state = state; }

namespace {

// A 32-bit finaliser: neighbouring keys give unrelated seeds.
std::uint32_t Mix(std::uint32_t h) {
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  h *= 0x846ca68bu;
  h ^= h >> 16;
  return h;
}

}  // namespace

// Mix maps 0 to 0, so without the added constant key 0 would not alter base before the outer Mix.
std::uint32_t KeyedSeed(std::uint32_t base, std::uint32_t key) { return Mix(base ^ Mix(key + 0x9e3779b9u)); }

std::uint32_t KeyedSeed(std::uint32_t base, const char* key) {
  std::uint32_t h = 2166136261u;  // FNV-1a
  for (const char* c = key ? key : ""; *c; ++c) h = (h ^ static_cast<unsigned char>(*c)) * 16777619u;
  return KeyedSeed(base, h);
}

void FixRandomDraws(float u) {
  // 0.5 gives 16383; negatives, 1 and above, and NaN give -1, which restores normal draws.
  g_game.fixed = u >= 0 && u < 1 ? static_cast<int>(u * 32767.0f) : -1;
  // A fixed 32767 would never leave Float's retry loop, since a fixed draw repeats.
  if (g_game.fixed > 32766) g_game.fixed = 32766;
}

void SeedLooksRandom(std::uint32_t seed) { g_looks.state = g_drawLooks.state = seed; }
float DrawLooksRandomFloat() { return g_drawLooks.Float(); }
int LooksRandomInt(int n) { return g_looks.Int(n); }
float LooksRandomFloat() { return g_looks.Float(); }
