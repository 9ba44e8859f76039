#include "core/Scrambler.h"

#include <cstdio>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace {

std::vector<std::uint8_t> Pattern(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  std::uint32_t x = 12345;
  for (auto& b : v) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(x >> 16);
  }
  return v;
}

// The keystream written out step by step, as the file format defines it.
std::vector<std::uint8_t> Reference(std::vector<std::uint8_t> bytes, std::uint32_t state) {
  std::uint16_t a = static_cast<std::uint16_t>(state >> 16), d = static_cast<std::uint16_t>(state);
  for (auto& b : bytes) {
    const std::uint32_t p = static_cast<std::uint32_t>(a) * d;
    const std::uint16_t t = static_cast<std::uint16_t>(static_cast<std::uint16_t>(p - 1) ^ (p >> 16));
    const std::uint8_t o = static_cast<std::uint8_t>(b ^ (t & 0xFF));
    a = static_cast<std::uint16_t>((t >> 8) * 256 + b);
    d = static_cast<std::uint16_t>((t >> 8) * 256 + o);
    b = o;
  }
  return bytes;
}

TEST(Scrambler, MatchesTheFormatAndUndoesItself) {
  const auto plain = Pattern(1000);
  auto data = plain;
  const std::uint32_t end = ScrambleBytes(data.data(), data.size(), kDataFileScrambleState);
  EXPECT_EQ(data, Reference(plain, kDataFileScrambleState));
  EXPECT_NE(data, plain);
  // Descrambling runs the same keystream; plain and scrambled bytes swap halves of the state.
  EXPECT_EQ(ScrambleBytes(data.data(), data.size(), kDataFileScrambleState), (end >> 16) | (end << 16));
  EXPECT_EQ(data, plain);
}

TEST(Scrambler, FixedStartStateGivesTheseBytes) {
  // Every data file and save depends on this value: a change breaks them all.
  std::string text = "Velocity  1.5 ";
  ScrambleBytes(text.data(), text.size(), kDataFileScrambleState);
  std::vector<std::uint8_t> got(text.begin(), text.end());
  const std::vector<std::uint8_t> expected = {0xC3, 0x36, 0x6F, 0x1B, 0xD1, 0x97, 0x98,
                                              0x6F, 0x06, 0xAE, 0xF6, 0xCB, 0x2B, 0x3D};
  EXPECT_EQ(got, expected);
}

TEST(Scrambler, PiecesWithChainedStateEqualOneCall) {
  auto whole = Pattern(10000);
  auto pieces = whole;
  const std::uint32_t s1 = ScrambleBytes(whole.data(), whole.size(), kDataFileScrambleState);
  std::uint32_t s2 = ScrambleBytes(pieces.data(), 8192, kDataFileScrambleState);
  s2 = ScrambleBytes(pieces.data() + 8192, 1808, s2);
  EXPECT_EQ(pieces, whole);
  EXPECT_EQ(s1, s2);
  // Empty pieces change nothing.
  EXPECT_EQ(ScrambleBytes(nullptr, 0, s1), s1);
}

TEST(Scrambler, AChangedByteChangesOnlyWhatFollows) {
  const auto plain = Pattern(64);
  auto a = plain, b = plain;
  b[20] ^= 0x01;
  ScrambleBytes(a.data(), a.size(), kDataFileScrambleState);
  ScrambleBytes(b.data(), b.size(), kDataFileScrambleState);
  EXPECT_TRUE(std::equal(a.begin(), a.begin() + 20, b.begin()));
  EXPECT_EQ(a[20] ^ b[20], 0x01);  // same key byte at the change itself
  EXPECT_FALSE(std::equal(a.begin() + 21, a.end(), b.begin() + 21));
  // The first key byte depends on the start state alone.
  std::uint8_t x = 0, y = 0xFF;
  ScrambleBytes(&x, 1, kQuestStringScrambleState);
  ScrambleBytes(&y, 1, kQuestStringScrambleState);
  EXPECT_EQ(x ^ y, 0xFF);
}

}  // namespace
