// The sound tables of "INI\Sounds": weighted lists of sound file names for
// game events, collisions by object class and material, falling bodies by
// material, and the footstep folders by pose and material.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "world/Materials.h"

// A weighted list: the first pair read stays at the head; every later pair
// goes after the head, before the first pair of equal or greater weight.
using SoundList = std::vector<SoundChoice>;
void InsertByWeight(SoundList& list, SoundChoice choice);

// Event lists by index (0 is never filled).
enum SoundEvent : int {
  kTorchCracked = 1,
  kBulletNearFar,
  kBulletNearNear,
  kShotNearNear,
  kShotNearFar,
  kLightOn,
  kLightOff,
  kDoorOpen,
  kDoorClose,
  kRpg,
  kStroke,
  kManDeath,
  kWomanDeath,
  kSoundEvents,
};
// "TORCH_CRACKED" is 1 ...; 0 for a key that is none of them.
int SoundEventIndex(const std::string& key);
extern const char* const kSoundEventKeys[kSoundEvents];

constexpr int kCollisionRows = 7;  // row 0 never has sounds
constexpr int kFootstepRows = 4;   // Run, Walk, Sit, Lay
constexpr int kFootstepEntries = 15;

struct FootstepEntry {
  std::string folder;  // empty: no sounds
  int count = 0;
};

// Reads "INI\Sounds" (scrambled as a whole); false when it cannot be opened.
bool LoadSoundTables();
// Reads the tables from the file's text; what it lacks stays empty.
// The number of problems passed over (each logged; SoundTableProblems lists them).
int ReadSoundTables(const void* text, std::size_t size);
// What the last read passed over: unknown words, missing ends and sections.
const std::vector<std::string>& SoundTableProblems();
void FreeSoundTables();

// Empty for an index outside 1..13.
const SoundList& EventSoundList(int index);
// Material -1 (physics' "none") is material 0; an index outside 0..14 is empty.
const SoundList& FallSoundList(int material);
const SoundList& CollisionSoundList(int row, int material);
// "" for row 0 and for indices outside the table.
std::string CollisionSoundName(int row, int material);
// The entry of a pose row (0..3) for a material; null outside the table.
const FootstepEntry* FootstepEntryFor(int row, int material);

// A weighted pick: each name with the probability of its weight when the
// weights sum to 1; a one-name list always gives that name; "" when empty.
// Draws from the sound code's own generator, never the program's.
std::string PickWeightedSound(const SoundList& list);
void SeedSoundRandom(std::uint32_t seed);
float SoundRandomFloat();
