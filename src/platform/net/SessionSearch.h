// Finding sessions on the network: a searcher sends a small query to the
// broadcast address (the local network) or to one host; a server answers
// on its own port with its name and state. Both forms are read from
// untrusted bytes: exact sizes, a magic word, a name without control bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat::net {

// Longest answer a server sends.
inline constexpr std::size_t kSearchAnswerMaxBytes = 300;
inline constexpr std::size_t kSearchNameBytes = 120;

struct SearchQuery {
  std::uint32_t version = 0;
  std::uint32_t time = 0;  // the searcher's clock, echoed for the round trip
};

struct SearchAnswer {
  std::uint32_t version = 0;
  std::uint32_t time = 0;  // the query's, echoed
  std::uint8_t matchState = 0;
  std::uint8_t players = 0;
  std::string name;         // the hosting player's
  std::string sessionName;  // what the host called the session
};

void WriteSearchQuery(const SearchQuery& q, std::vector<std::uint8_t>& out);
void WriteSearchAnswer(const SearchAnswer& a, std::vector<std::uint8_t>& out);
bool ReadSearchQuery(const std::uint8_t* data, std::size_t size, SearchQuery& out, std::string* why);
bool ReadSearchAnswer(const std::uint8_t* data, std::size_t size, SearchAnswer& out, std::string* why);

// A datagram and where it came from ("a.b.c.d:port").
struct Datagram {
  std::string from;
  std::vector<std::uint8_t> bytes;
};

// A plain UDP socket of the searcher: it may send to the broadcast address.
class SearchSocket {
 public:
  static std::unique_ptr<SearchSocket> Open(std::string* why);
  ~SearchSocket();
  SearchSocket(const SearchSocket&) = delete;
  SearchSocket& operator=(const SearchSocket&) = delete;
  // host empty: the local network's broadcast address. False when the
  // name has no address or the send failed.
  bool Send(const std::string& host, std::uint16_t port, const std::vector<std::uint8_t>& bytes);
  // What arrived (never waits).
  void Receive(std::vector<Datagram>& out);

 private:
  explicit SearchSocket(int socket) : socket_(socket) {}
  int socket_;
};

}  // namespace plat::net
