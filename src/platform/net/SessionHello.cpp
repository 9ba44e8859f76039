/*
 * Packs and unpacks the three handshake packets and computes the password proof with libsodium.
 * The nonce and instance id from a greeting go into ProvePassword, whose result travels in the
 * answer and is checked with ProofMatches against one computed on the other side. The writers
 * append to their output. The readers finish every check before they store anything, so a refused
 * packet leaves the output as it was.
 */
#include "platform/net/SessionHello.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace plat::net {

namespace {

bool StartSodium() {
  static std::once_flag once;
  static bool ok = false;
  // sodium_init returns 1 when the library was already started, which counts as success too.
  std::call_once(once, [] { ok = sodium_init() >= 0; });
  return ok;
}

bool Refuse(std::string* why, const char* text) {
  if (why) *why = text;
  return false;
}

}  // namespace

bool FillRandom(std::uint8_t* out, std::size_t size) {
  if (!StartSodium()) return false;
  randombytes_buf(out, size);
  return true;
}

// Both sides must feed the nonce first and the instance id second, or the proofs differ. The init
// call takes a key of any length, so the password needs no padding or hashing beforehand.
HelloProof ProvePassword(const std::string& password, const HelloNonce& nonce, const InstanceId& instance) {
  HelloProof proof{};
  if (!StartSodium()) return proof;
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(password.data()), password.size());
  crypto_auth_hmacsha256_update(&state, nonce.data(), nonce.size());
  crypto_auth_hmacsha256_update(&state, instance.data(), instance.size());
  crypto_auth_hmacsha256_final(&state, proof.data());
  // The state is derived from the password, so it is wiped before the stack is reused.
  sodium_memzero(&state, sizeof state);
  return proof;
}

bool ProofMatches(const HelloProof& expected, const HelloProof& received) {
  // Compares exactly 32 bytes; a change of kHelloProofBytes needs another function here.
  return crypto_verify_32(expected.data(), received.data()) == 0;
}

void WipeSecret(std::string& secret) {
  // clear() only resets the length, so the bytes are overwritten first.
  if (!secret.empty()) sodium_memzero(secret.data(), secret.size());
  secret.clear();
}

void WriteGreeting(const Greeting& g, std::vector<std::uint8_t>& out) {
  out.push_back(std::uint8_t(HelloKind::kGreeting));
  out.push_back(g.playerNumber);
  out.insert(out.end(), g.nonce.begin(), g.nonce.end());
  out.insert(out.end(), g.instance.begin(), g.instance.end());
}

void WriteHelloAnswer(const HelloAnswer& a, std::vector<std::uint8_t>& out) {
  out.push_back(std::uint8_t(HelloKind::kAnswer));
  out.insert(out.end(), a.proof.begin(), a.proof.end());
  // A longer name is cut to 120 bytes, which fits the one-byte length and the limit
  // ReadHelloAnswer sets.
  const std::size_t n = std::min(a.name.size(), kHelloNameBytes);
  out.push_back(std::uint8_t(n));
  out.insert(out.end(), a.name.begin(), a.name.begin() + std::ptrdiff_t(n));
}

void WriteWelcome(std::uint8_t playerNumber, std::vector<std::uint8_t>& out) {
  out.push_back(std::uint8_t(HelloKind::kWelcome));
  out.push_back(playerNumber);
}

bool ReadGreeting(const std::uint8_t* data, std::size_t size, Greeting& out, std::string* why) {
  // 2 + 16 + 16 = 34 bytes.
  constexpr std::size_t kSize = 2 + kHelloNonceBytes + kInstanceIdBytes;
  if (size != kSize) return Refuse(why, "a greeting of the wrong size");
  if (data[0] != std::uint8_t(HelloKind::kGreeting)) return Refuse(why, "not a greeting");
  if (data[1] == 0) return Refuse(why, "player number 0 is the server's");
  out.playerNumber = data[1];
  std::memcpy(out.nonce.data(), data + 2, kHelloNonceBytes);
  std::memcpy(out.instance.data(), data + 2 + kHelloNonceBytes, kInstanceIdBytes);
  return true;
}

bool ReadHelloAnswer(const std::uint8_t* data, std::size_t size, HelloAnswer& out, std::string* why) {
  // Kind, proof and name length make 1 + 32 + 1 = 34 bytes, so an answer with a five-byte name
  // must be exactly 39 long. This first check also makes the length byte readable.
  constexpr std::size_t kHead = 1 + kHelloProofBytes + 1;
  if (size < kHead) return Refuse(why, "an answer cut short");
  if (data[0] != std::uint8_t(HelloKind::kAnswer)) return Refuse(why, "not an answer");
  const std::size_t n = data[1 + kHelloProofBytes];
  if (n > kHelloNameBytes) return Refuse(why, "a name longer than 120 bytes");
  if (size != kHead + n) return Refuse(why, "an answer of the wrong size");
  const std::uint8_t* name = data + kHead;
  // Bytes from 128 up pass, so names may hold letters beyond ASCII.
  for (std::size_t i = 0; i < n; ++i)
    if (name[i] < 32 || name[i] == 127) return Refuse(why, "a name with control bytes");
  std::memcpy(out.proof.data(), data + 1, kHelloProofBytes);
  out.name.assign(reinterpret_cast<const char*>(name), n);
  return true;
}

bool ReadWelcome(const std::uint8_t* data, std::size_t size, std::uint8_t& playerNumber, std::string* why) {
  if (size != 2) return Refuse(why, "a welcome of the wrong size");
  if (data[0] != std::uint8_t(HelloKind::kWelcome)) return Refuse(why, "not a welcome");
  if (data[1] == 0) return Refuse(why, "player number 0 is the server's");
  playerNumber = data[1];
  return true;
}

}  // namespace plat::net
