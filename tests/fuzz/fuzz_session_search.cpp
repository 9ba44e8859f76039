// A search query and a server's answer from untrusted bytes: whatever a
// reader takes writes back to the very same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/SessionSearch.h"
#include "support/FuzzSeeds.h"

using namespace plat::net;

// Tries the input as a search query and then, whatever came of that, as a server's answer. What a
// reader takes is written out and compared with one shared copy of the input; a refusal is no
// failure.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::WriteSeedsIfAsked("fuzz_session_search", [](auto& seeds) {
    std::vector<std::uint8_t> b;
    WriteSearchQuery({1, 1500}, b);
    seeds.emplace_back("query", std::string(b.begin(), b.end()));
    b.clear();
    SearchAnswer a;
    // Version 1 and time 1500 repeat the values given to the query seed.
    a.version = 1;
    a.time = 1500;
    a.players = 2;
    a.name = "Host";
    a.sessionName = "Camp";
    WriteSearchAnswer(a, b);
    seeds.emplace_back("answer", std::string(b.begin(), b.end()));
  });
  const std::vector<std::uint8_t> bytes(data, data + size);
  std::vector<std::uint8_t> again;
  SearchQuery q;
  if (ReadSearchQuery(data, size, q, nullptr)) {
    WriteSearchQuery(q, again);
    if (again != bytes) __builtin_trap();
  }
  SearchAnswer a;
  if (ReadSearchAnswer(data, size, a, nullptr)) {
    // The buffer still holds the query's bytes if the input also read as a query.
    again.clear();
    WriteSearchAnswer(a, again);
    if (again != bytes) __builtin_trap();
  }
  return 0;
}
