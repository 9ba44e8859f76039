// The handshake that admits a player to a session, on the session-control
// channel: the server greets a new connection with the player number it
// offers, a fresh random nonce and the session's instance id; the client
// proves it knows the session password by answering with
// HMAC-SHA-256(password, nonce || instance id) and its name; the server
// compares in constant time and welcomes it or sends it away. The password
// itself never travels and is never logged; each connection gets its own
// nonce, so a recorded answer is worth nothing to another connection.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat::net {

inline constexpr std::size_t kHelloNonceBytes = 16;
inline constexpr std::size_t kInstanceIdBytes = 16;
inline constexpr std::size_t kHelloProofBytes = 32;
// Longest player name an answer carries.
inline constexpr std::size_t kHelloNameBytes = 120;

using HelloNonce = std::array<std::uint8_t, kHelloNonceBytes>;
using InstanceId = std::array<std::uint8_t, kInstanceIdBytes>;
using HelloProof = std::array<std::uint8_t, kHelloProofBytes>;

// The first byte of each session-control packet.
enum class HelloKind : std::uint8_t { kGreeting = 1, kAnswer = 2, kWelcome = 3 };

struct Greeting {
  std::uint8_t playerNumber = 0;
  HelloNonce nonce{};
  InstanceId instance{};
};

struct HelloAnswer {
  HelloProof proof{};
  std::string name;  // printable bytes only, at most kHelloNameBytes
};

// Bytes from the system's secure source (false only when it cannot start).
bool FillRandom(std::uint8_t* out, std::size_t size);

// HMAC-SHA-256 keyed with the password over nonce || instance id.
HelloProof ProvePassword(const std::string& password, const HelloNonce& nonce, const InstanceId& instance);
// The same proof, compared without leaking where it first differs.
bool ProofMatches(const HelloProof& expected, const HelloProof& received);
// Overwrites a secret so it does not outlive its use in memory.
void WipeSecret(std::string& secret);

void WriteGreeting(const Greeting& g, std::vector<std::uint8_t>& out);
void WriteHelloAnswer(const HelloAnswer& a, std::vector<std::uint8_t>& out);
void WriteWelcome(std::uint8_t playerNumber, std::vector<std::uint8_t>& out);

// Readers of a peer's bytes: false with `why` for anything but the exact
// form (a wrong kind, a short or long packet, a name too long or holding
// control bytes, player number 0).
bool ReadGreeting(const std::uint8_t* data, std::size_t size, Greeting& out, std::string* why);
bool ReadHelloAnswer(const std::uint8_t* data, std::size_t size, HelloAnswer& out, std::string* why);
bool ReadWelcome(const std::uint8_t* data, std::size_t size, std::uint8_t& playerNumber, std::string* why);

}  // namespace plat::net
