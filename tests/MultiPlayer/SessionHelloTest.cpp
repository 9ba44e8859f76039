// The greeting, answer and welcome that admit a player: the proof is the
// standard HMAC-SHA-256 (checked against values computed elsewhere), and
// each reader takes only its exact form.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/net/SessionHello.h"

namespace {

using namespace plat::net;

// Gives two lower-case digits for each byte, as in the reference strings; b has room for both
// digits and the closing zero that snprintf writes.
std::string Hex(const HelloProof& p) {
  std::string s;
  char b[3];
  for (std::uint8_t v : p) {
    std::snprintf(b, sizeof b, "%02x", v);
    s += b;
  }
  return s;
}

// Each byte holds its own index, so a proof taken over reordered or shortened bytes would miss the
// reference values.
HelloNonce Nonce() {
  HelloNonce n;
  for (std::size_t i = 0; i < n.size(); ++i) n[i] = std::uint8_t(i);
  return n;
}

// Starts at 0x80 so that it differs from the nonce: if the two were joined in the wrong order, the
// proof would change.
InstanceId Instance() {
  InstanceId id;
  for (std::size_t i = 0; i < id.size(); ++i) id[i] = std::uint8_t(0x80 + i);
  return id;
}

// Reference values from Python's hmac module over nonce || instance id.
TEST(SessionHello, TheProofIsHmacSha256OfNonceAndInstance) {
  // An empty password still gives a full proof, so the answer has the same shape with or without
  // one.
  const struct {
    std::string password;
    const char* hex;
  } kCases[] = {
      {"sesame", "9493ac982d62f20e2d1c34ab3956d67d98e8096fff120adc6f7714d8d92d950f"},
      {"", "f149595f347bf4aa06a963b92751a34af3e8b81889da54d8e33e692d8874bce8"},
      // Longer than a block: the key is hashed first.
      {std::string(100, 'k'), "99664114bee9c5c0809d45cfc0c00273716194f77b0933da8ab6a5a6240057e5"},
  };
  for (const auto& c : kCases) EXPECT_EQ(Hex(ProvePassword(c.password, Nonce(), Instance())), c.hex) << c.password;
}

TEST(SessionHello, AProofMatchesOnlyItsOwnPasswordNonceAndSession) {
  const HelloProof right = ProvePassword("sesame", Nonce(), Instance());
  EXPECT_TRUE(ProofMatches(right, ProvePassword("sesame", Nonce(), Instance())));
  // Each of the three inputs is changed alone and as little as possible: one bit of the nonce, one
  // bit of the instance id, and one capital letter in the password.
  HelloNonce otherNonce = Nonce();
  otherNonce[15] ^= 1;
  InstanceId otherSession = Instance();
  otherSession[0] ^= 1;
  EXPECT_FALSE(ProofMatches(right, ProvePassword("Sesame", Nonce(), Instance())));
  EXPECT_FALSE(ProofMatches(right, ProvePassword("sesame", otherNonce, Instance()))) << "a replayed answer";
  EXPECT_FALSE(ProofMatches(right, ProvePassword("sesame", Nonce(), otherSession)));
  // The proof has 32 bytes, so a step of 31 visits bytes 0 and 31: the comparison has to reach
  // both ends.
  for (std::size_t i = 0; i < right.size(); i += 31) {
    HelloProof flipped = right;
    flipped[i] ^= 0x80;
    EXPECT_FALSE(ProofMatches(right, flipped)) << "byte " << i;
  }
}

TEST(SessionHello, NoncesDifferAndSecretsAreWiped) {
  // Both start as zeros, so a FillRandom that reported success without writing would leave them
  // equal and fail the check below.
  HelloNonce a{}, b{};
  ASSERT_TRUE(FillRandom(a.data(), a.size()));
  ASSERT_TRUE(FillRandom(b.data(), b.size()));
  EXPECT_NE(a, b);
  std::string secret = "sesame";
  WipeSecret(secret);
  EXPECT_TRUE(secret.empty());
}

TEST(SessionHello, EachFormReadsBackAsWritten) {
  Greeting g;
  g.playerNumber = 65;
  g.nonce = Nonce();
  g.instance = Instance();
  std::vector<std::uint8_t> bytes;
  WriteGreeting(g, bytes);
  Greeting g2;
  std::string why;
  ASSERT_TRUE(ReadGreeting(bytes.data(), bytes.size(), g2, &why)) << why;
  EXPECT_EQ(g2.playerNumber, 65);
  EXPECT_EQ(g2.nonce, g.nonce);
  EXPECT_EQ(g2.instance, g.instance);

  HelloAnswer a;
  a.proof = ProvePassword("x", Nonce(), Instance());
  a.name = std::string(200, 'n');  // written cut to the longest name
  // Cleared so that the answer stands alone in the buffer, as its reader refuses bytes that do not
  // belong to it.
  bytes.clear();
  WriteHelloAnswer(a, bytes);
  HelloAnswer a2;
  ASSERT_TRUE(ReadHelloAnswer(bytes.data(), bytes.size(), a2, &why)) << why;
  EXPECT_EQ(a2.proof, a.proof);
  EXPECT_EQ(a2.name, std::string(kHelloNameBytes, 'n'));

  bytes.clear();
  WriteWelcome(7, bytes);
  std::uint8_t number = 0;
  ASSERT_TRUE(ReadWelcome(bytes.data(), bytes.size(), number, &why)) << why;
  EXPECT_EQ(number, 7);
}

TEST(SessionHello, ReadersRefuseEveryOtherForm) {
  std::vector<std::uint8_t> greeting;
  Greeting g;
  g.playerNumber = 1;
  WriteGreeting(g, greeting);
  std::vector<std::uint8_t> answer;
  HelloAnswer a;
  a.name = "Bob";
  WriteHelloAnswer(a, answer);

  // The three helpers take the vector by value, so each damages its own copy and the valid form
  // stays whole for the next case.
  auto edit = [](std::vector<std::uint8_t> b, std::size_t at, std::uint8_t v) {
    b[at] = v;
    return b;
  };
  auto cut = [](std::vector<std::uint8_t> b, std::size_t n) {
    b.resize(b.size() - n);
    return b;
  };
  auto grow = [](std::vector<std::uint8_t> b) {
    b.push_back('x');
    return b;
  };
  // An answer is a kind byte, the proof, a length byte for the name, and the name. With 32 bytes
  // of proof the length byte is at 33, and "Bob" brings the whole to 37 bytes.
  const std::size_t nameLen = 1 + kHelloProofBytes;
  // Cutting 4 of the 37 answer bytes leaves 33, the kind and the proof with no length byte at all.
  // The control byte case replaces the last letter of the name and keeps the length right, so only
  // a check of the characters can refuse it.
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    int reader;  // 0 greeting, 1 answer, 2 welcome
  } kCases[] = {
      {"greeting cut", cut(greeting, 1), 0},
      {"greeting long", grow(greeting), 0},
      {"greeting kind", edit(greeting, 0, 2), 0},
      {"greeting number 0", edit(greeting, 1, 0), 0},
      {"empty greeting", {}, 0},
      {"answer kind", edit(answer, 0, 1), 1},
      {"answer name cut", cut(answer, 1), 1},
      {"answer trailing byte", grow(answer), 1},
      {"answer name too long", edit(answer, nameLen, 121), 1},
      {"answer control byte", edit(answer, answer.size() - 1, '\n'), 1},
      {"answer head only", cut(answer, 4), 1},
      {"empty answer", {}, 1},
      {"welcome kind", {1, 3}, 2},
      {"welcome number 0", {3, 0}, 2},
      {"welcome long", {3, 1, 0}, 2},
      {"welcome short", {3}, 2},
  };
  for (const auto& c : kCases) {
    // Starts empty for each case, so a reason found afterwards was written by the reader that has
    // just refused.
    std::string why;
    Greeting g2;
    HelloAnswer a2;
    std::uint8_t n = 0;
    const bool read = c.reader == 0   ? ReadGreeting(c.bytes.data(), c.bytes.size(), g2, &why)
                      : c.reader == 1 ? ReadHelloAnswer(c.bytes.data(), c.bytes.size(), a2, &why)
                                      : ReadWelcome(c.bytes.data(), c.bytes.size(), n, &why);
    EXPECT_FALSE(read) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
  }
}

}  // namespace
