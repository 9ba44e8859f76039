// The program's one random generator. The order of draws is part of the
// network and recording protocol, so nothing else may draw from it.
#pragma once
#include <cstdint>

void SeedRandom(std::uint32_t seed);
// The next 15-bit number, 0..32767 (state * 214013 + 2531011).
int RandomNext();
// The next number modulo |n| (0 <= result < |n|); 0 for n == 0, without drawing.
int RandomInt(int n);
// Draws until the number is not 32767, then scales by 1/32767: 0 <= result < 1.
float RandomFloat();
// The generator state, for saves and recordings.
std::uint32_t RandomState();
void SetRandomState(std::uint32_t state);

// A seeded event (a death, a blow, an arrival) is decided once: the
// deciding machine draws `seed = RandomNext()` and sends it; every machine,
// the deciding one and playback included, applies the event inside this
// guard, which seeds the generator for the event's own draws and puts the
// stream back as it was afterwards.
class SeededRandomScope {
 public:
  explicit SeededRandomScope(std::uint32_t seed) : saved_(RandomState()) { SeedRandom(seed); }
  ~SeededRandomScope() { SetRandomState(saved_); }
  SeededRandomScope(const SeededRandomScope&) = delete;
  SeededRandomScope& operator=(const SeededRandomScope&) = delete;

 private:
  std::uint32_t saved_;
};

// The program's draws made on a stream of their own while the scope lives:
// the stream's state is taken on entry and written back on exit, and the
// program's generator is put back as it was. A computer group's decisions
// and a market's weekly offers draw this way, so that a bystander's group or
// a longer item table does not move what the rest of the game draws.
class StreamRandomScope {
 public:
  explicit StreamRandomScope(std::uint32_t& stream) : stream_(stream), saved_(RandomState()) { SetRandomState(stream); }
  ~StreamRandomScope() {
    stream_ = RandomState();
    SetRandomState(saved_);
  }
  StreamRandomScope(const StreamRandomScope&) = delete;
  StreamRandomScope& operator=(const StreamRandomScope&) = delete;

 private:
  std::uint32_t& stream_;
  std::uint32_t saved_;
};

// A seed for a stream of its own from a base (the generator's state where
// the owner is made, without a draw) and the owner's key (a name, an index):
// owners made side by side get unrelated streams.
std::uint32_t KeyedSeed(std::uint32_t base, const char* key);
std::uint32_t KeyedSeed(std::uint32_t base, std::uint32_t key);

// A second generator for what is drawn only for looks (lightmap page noise,
// clouds, stars, corona timers, picture choices): the program's generator
// above must not depend on what happens to be drawn. Same arithmetic.
void SeedLooksRandom(std::uint32_t seed);
int LooksRandomInt(int n);
float LooksRandomFloat();
// The drawing's own looks draws (a corona's next look at its light): how
// often a frame is drawn must not move the looks the simulation draws.
// SeedLooksRandom seeds it as well.
float DrawLooksRandomFloat();
