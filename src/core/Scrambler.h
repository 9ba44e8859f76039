// Whole-file scrambling of data files, saves and pack indexes. One routine
// serves both directions: the keystream depends only on the plain bytes, which
// are the input when scrambling and the output when descrambling.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

// Start state of every scrambled data file, save and pack index. Files written
// with one value can only be read back with the same value: never change it.
inline constexpr std::uint32_t kDataFileScrambleState = 0x5A3C96E1u;
// Start state of the string literals of the compiled quest program.
inline constexpr std::uint32_t kQuestStringScrambleState = 0x2D71B84Fu;

// Processes `length` bytes in place and returns the state after the last one,
// so a long stream can be handled in pieces. Length 0 returns `state`.
std::uint32_t ScrambleBytes(void* buffer, std::size_t length, std::uint32_t state);
