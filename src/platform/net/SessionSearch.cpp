/*
 * Writes and reads the search packets and carries them over a UDP socket that does not block. Both
 * packets open with a magic word, the version and the searcher's time; an answer adds the state,
 * the player count and two names, each behind a length byte. SearchSocket moves bytes without
 * looking into them, so what Receive delivers still has to pass one of the readers. These store
 * their results only after the last check.
 */
#include "platform/net/SessionSearch.h"

#include <enet/enet.h>

#include <algorithm>
#include <cstring>

namespace plat::net {

namespace {

constexpr char kQueryMagic[4] = {'S', 'Q', 'F', 'Q'};
constexpr char kAnswerMagic[4] = {'S', 'Q', 'F', 'A'};
constexpr std::size_t kQueryBytes = 12;
// 4 + 4 + 4 + 1 + 1 + 1: everything up to and including the first name's length byte.
constexpr std::size_t kAnswerHead = 15;

// Lowest byte first on every machine: 0x01020304 goes out as 04 03 02 01.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int b = 0; b < 4; ++b) out.push_back(std::uint8_t(v >> (8 * b)));
}

std::uint32_t GetU32(const std::uint8_t* p) {
  // Each byte is widened before its shift; as a signed int, a top byte of 128 or more would not
  // fit.
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

bool RefuseSearch(std::string* why, const char* text) {
  if (why) *why = text;
  return false;
}

}  // namespace

void WriteSearchQuery(const SearchQuery& q, std::vector<std::uint8_t>& out) {
  out.insert(out.end(), kQueryMagic, kQueryMagic + 4);
  PutU32(out, q.version);
  PutU32(out, q.time);
}

void WriteSearchAnswer(const SearchAnswer& a, std::vector<std::uint8_t>& out) {
  out.insert(out.end(), kAnswerMagic, kAnswerMagic + 4);
  PutU32(out, a.version);
  PutU32(out, a.time);
  out.push_back(a.matchState);
  out.push_back(a.players);
  // Both names are cut to what the reader accepts. The longest answer is then 15 + 120 + 1 + 120 =
  // 256 bytes, within kSearchAnswerMaxBytes.
  const std::size_t n = std::min(a.name.size(), kSearchNameBytes);
  out.push_back(std::uint8_t(n));
  out.insert(out.end(), a.name.begin(), a.name.begin() + std::ptrdiff_t(n));
  const std::size_t m = std::min(a.sessionName.size(), kSearchNameBytes);
  out.push_back(std::uint8_t(m));
  out.insert(out.end(), a.sessionName.begin(), a.sessionName.begin() + std::ptrdiff_t(m));
}

bool ReadSearchQuery(const std::uint8_t* data, std::size_t size, SearchQuery& out, std::string* why) {
  if (size != kQueryBytes) return RefuseSearch(why, "a query of the wrong size");
  if (std::memcmp(data, kQueryMagic, 4) != 0) return RefuseSearch(why, "not a query");
  out.version = GetU32(data + 4);
  out.time = GetU32(data + 8);
  return true;
}

bool ReadSearchAnswer(const std::uint8_t* data, std::size_t size, SearchAnswer& out, std::string* why) {
  // The sizes are checked in steps, because each length byte tells where the next field lies. With
  // names of 5 and 3 bytes, at least 16 bytes are needed to begin, then 21 to reach the second
  // length at offset 20, and in the end exactly 24.
  if (size < kAnswerHead + 1) return RefuseSearch(why, "an answer cut short");
  if (std::memcmp(data, kAnswerMagic, 4) != 0) return RefuseSearch(why, "not an answer");
  const std::size_t n = data[14];
  if (n > kSearchNameBytes) return RefuseSearch(why, "a name longer than 120 bytes");
  if (size < kAnswerHead + n + 1) return RefuseSearch(why, "an answer cut short");
  const std::size_t m = data[kAnswerHead + n];
  if (m > kSearchNameBytes) return RefuseSearch(why, "a session name longer than 120 bytes");
  if (size != kAnswerHead + n + 1 + m) return RefuseSearch(why, "an answer of the wrong size");
  const std::uint8_t* session = data + kAnswerHead + n + 1;
  for (std::size_t i = 0; i < n; ++i)
    if (data[kAnswerHead + i] < 32 || data[kAnswerHead + i] == 127)
      return RefuseSearch(why, "a name with control bytes");
  for (std::size_t i = 0; i < m; ++i)
    if (session[i] < 32 || session[i] == 127) return RefuseSearch(why, "a session name with control bytes");
  if (data[12] > 2) return RefuseSearch(why, "a match state outside 0..2");
  out.version = GetU32(data + 4);
  out.time = GetU32(data + 8);
  out.matchState = data[12];
  out.players = data[13];
  out.name.assign(reinterpret_cast<const char*>(data + kAnswerHead), n);
  out.sessionName.assign(reinterpret_cast<const char*>(session), m);
  return true;
}

std::unique_ptr<SearchSocket> SearchSocket::Open(std::string* why) {
  // Runs once, at the first Open, and the result is kept for later calls.
  static const bool started = enet_initialize() == 0;
  if (!started) {
    if (why) *why = "the network library did not start";
    return nullptr;
  }
  ENetSocket s = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
  if (s == ENET_SOCKET_NULL) {
    if (why) *why = "no UDP socket";
    return nullptr;
  }
  enet_socket_set_option(s, ENET_SOCKOPT_NONBLOCK, 1);
  // Without this option the system refuses to send to the broadcast address.
  enet_socket_set_option(s, ENET_SOCKOPT_BROADCAST, 1);
  ENetAddress any{};
  any.host = ENET_HOST_ANY;
  // The system picks a free port, and answers come back to it.
  any.port = 0;
  if (enet_socket_bind(s, &any) != 0) {
    // No SearchSocket owns the socket yet, so it is closed by hand.
    enet_socket_destroy(s);
    if (why) *why = "the UDP socket cannot be bound";
    return nullptr;
  }
  return std::unique_ptr<SearchSocket>(new SearchSocket(int(s)));
}

SearchSocket::~SearchSocket() { enet_socket_destroy(ENetSocket(socket_)); }

bool SearchSocket::Send(const std::string& host, std::uint16_t port, const std::vector<std::uint8_t>& bytes) {
  ENetAddress to{};
  to.port = port;
  if (host.empty())
    to.host = ENET_HOST_BROADCAST;
  else if (enet_address_set_host(&to, host.c_str()) != 0)
    return false;
  ENetBuffer b;
  b.data = const_cast<std::uint8_t*>(bytes.data());
  b.dataLength = bytes.size();
  // A send that would have to wait, or that fails, does not return the full size and so counts as
  // failed.
  return enet_socket_send(ENetSocket(socket_), &to, &b, 1) == int(bytes.size());
}

void SearchSocket::Receive(std::vector<Datagram>& out) {
  // The spare 64 bytes let a slightly overlong datagram arrive whole, so the reader can refuse it
  // by its size.
  std::uint8_t buffer[kSearchAnswerMaxBytes + 64];
  // Takes at most 64 datagrams a call, so a flood cannot keep the caller here; the rest wait for
  // the next call.
  for (int i = 0; i < 64; ++i) {
    ENetAddress from{};
    ENetBuffer b;
    b.data = buffer;
    b.dataLength = sizeof buffer;
    const int n = enet_socket_receive(ENetSocket(socket_), &from, &b, 1);
    if (n <= 0) return;  // nothing more, or an error: try again next time
    char ip[64] = {};
    enet_address_get_host_ip(&from, ip, sizeof ip);
    Datagram d;
    d.from = std::string(ip) + ":" + std::to_string(from.port);
    d.bytes.assign(buffer, buffer + n);
    out.push_back(std::move(d));
  }
}

}  // namespace plat::net
