// Finding sessions: the query and answer forms, and a server on 127.0.0.1
// answering a search, refreshing its one record, at most 20 times a second.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "MultiPlayer/EnetTransport.h"
#include "MultiPlayer/HostSearch.h"
#include "MultiPlayer/Manager.h"
#include "platform/net/SessionSearch.h"

namespace {

using namespace plat::net;
using Clock = std::chrono::steady_clock;

// The round trips come first, because most refusals below are made by damaging those same good
// bytes in one place.
TEST(SearchForms, ReadBackAsWrittenAndRefuseTheRest) {
  std::vector<std::uint8_t> q;
  WriteSearchQuery({7, 123456}, q);
  SearchQuery q2;
  std::string why;
  ASSERT_TRUE(ReadSearchQuery(q.data(), q.size(), q2, &why)) << why;
  EXPECT_EQ(q2.version, 7u);
  EXPECT_EQ(q2.time, 123456u);

  SearchAnswer a;
  a.version = 1;
  a.time = 99;
  a.matchState = 2;
  a.players = 3;
  a.name = std::string(200, 'h');  // cut to the longest name
  a.sessionName = std::string(130, 's');
  std::vector<std::uint8_t> b;
  WriteSearchAnswer(a, b);
  // Both names were cut to kSearchNameBytes, so this checks the size limit with the names at full
  // length.
  EXPECT_LE(b.size(), kSearchAnswerMaxBytes);
  SearchAnswer a2;
  ASSERT_TRUE(ReadSearchAnswer(b.data(), b.size(), a2, &why)) << why;
  EXPECT_EQ(a2.name, std::string(kSearchNameBytes, 'h'));
  EXPECT_EQ(a2.sessionName, std::string(kSearchNameBytes, 's'));
  EXPECT_EQ(a2.matchState, 2);
  EXPECT_EQ(a2.players, 3);
  EXPECT_EQ(a2.time, 99u);

  // The four-letter names fix the offsets used below: 14 holds the length of the name, 15 to 18
  // its letters, 19 the length of the session name and 20 to 23 its letters.
  a.name = "Host";
  a.sessionName = "Camp";
  std::vector<std::uint8_t> good;
  WriteSearchAnswer(a, good);
  // edit and cut take the vector by value, so q and good stay whole for the next row.
  auto edit = [](std::vector<std::uint8_t> v, std::size_t at, std::uint8_t x) {
    v[at] = x;
    return v;
  };
  auto cut = [](std::vector<std::uint8_t> v) {
    v.pop_back();
    return v;
  };
  // The query flag picks the reader. Two rows hand a reader the other form undamaged, and a 5 at
  // byte 19 claims one letter more than the four that follow.
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool query;
  } kRefused[] = {
      {"query cut", cut(q), true},
      {"query magic", edit(q, 3, 'A'), true},
      {"an answer as a query", good, true},
      {"answer cut", cut(good), false},
      {"answer magic", edit(good, 0, 'X'), false},
      {"match state 3", edit(good, 12, 3), false},
      {"name too long", edit(good, 14, 121), false},
      {"control byte in the name", edit(good, 18, 7), false},
      {"session name too long", edit(good, 19, 121), false},
      {"session name longer than the bytes", edit(good, 19, 5), false},
      {"control byte in the session name", edit(good, good.size() - 1, 7), false},
      {"a query as an answer", q, false},
  };
  for (const auto& c : kRefused) {
    SearchQuery rq;
    SearchAnswer ra;
    const bool read = c.query ? ReadSearchQuery(c.bytes.data(), c.bytes.size(), rq, &why)
                              : ReadSearchAnswer(c.bytes.data(), c.bytes.size(), ra, &why);
    EXPECT_FALSE(read) << c.what;
  }
}

class Searching : public ::testing::Test {
 protected:
  // The raw pointer is taken before the move empties s. The port is read from the transport's
  // state, so the tests send to the one really in use.
  void SetUp() override {
    serverMp.Side(0)->m_Player.SetName("Host");
    std::string why;
    auto s = CreateEnetTransport(serverMp, NetworkRole::Server, {"", 0, true}, &why);
    ASSERT_NE(s, nullptr) << why;
    server = s.get();
    serverMp.AttachTransport(std::move(s), NetworkRole::Server);
    port = EnetStateOf(server)->port;
  }
  // Services the server and the search until `done` or `seconds` passed.
  template <class F>
  bool Pump(HostSearch& search, double seconds, F done) {
    // Server and search share this thread, so each round gives both a turn before done is tested.
    // A false return means the deadline passed, 2000 ms for seconds = 2.
    const auto until = Clock::now() + std::chrono::milliseconds(int(seconds * 1000));
    while (Clock::now() < until) {
      server->Service();
      search.Service();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  MultiPlayerManager serverMp;
  NetTransport* server = nullptr;
  std::uint16_t port = 0;
};

// The server answers with its name and state; a second answer refreshes
// the one record, which keeps its id.
TEST_F(Searching, AServerIsFoundOnceAndRefreshed) {
  std::string why;
  auto search = HostSearch::Start("127.0.0.1", port, &why);
  ASSERT_NE(search, nullptr) << why;
  ASSERT_TRUE(Pump(*search, 2, [&] { return search->Hosts().size() == 1; }));
  const FoundHost first = search->Hosts()[0];
  EXPECT_EQ(first.id, 1000);
  EXPECT_EQ(first.name, "Host");
  EXPECT_EQ(first.matchState, 0);
  EXPECT_EQ(first.address, "127.0.0.1:" + std::to_string(port));
  serverMp.m_MatchPhase = 2;
  // The search is not started again, so the new state must arrive with a later answer. The size
  // and id checks then show that the record was changed in place and not added or replaced.
  ASSERT_TRUE(Pump(*search, 3, [&] { return search->Hosts()[0].matchState == 2; })) << "the next query's answer";
  EXPECT_EQ(search->Hosts().size(), 1u);
  EXPECT_EQ(search->Hosts()[0].id, 1000);
  serverMp.m_MatchPhase = 0;
}

// A burst of queries gets at most 20 answers in the second.
TEST_F(Searching, AnswersAreLimitedToTwentyASecond) {
  std::string why;
  auto socket = SearchSocket::Open(&why);
  ASSERT_NE(socket, nullptr) << why;
  std::vector<std::uint8_t> q;
  WriteSearchQuery({kNetProtocolVersion, 0}, q);
  // All queries go out before the server is serviced, so they wait together: 30 of them against a
  // limit of 20.
  for (int i = 0; i < kMaxSearchAnswersPerSecond + 10; ++i) ASSERT_TRUE(socket->Send("127.0.0.1", port, q));
  int answers = 0;
  // Reading on for 500 ms also catches surplus answers that come late, yet stays shorter than the
  // second the limit covers.
  const auto until = Clock::now() + std::chrono::milliseconds(500);
  while (Clock::now() < until) {
    server->Service();
    std::vector<Datagram> got;
    socket->Receive(got);
    answers += int(got.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(answers, kMaxSearchAnswersPerSecond);
}

}  // namespace
