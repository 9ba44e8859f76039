// sqtool netprobe: the sessions that answer a search, listed with their
// name and state; nothing found is a failure.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "MultiPlayer/EnetTransport.h"
#include "MultiPlayer/Manager.h"
#include "tools/ToolRun.h"

namespace {

using tooltest::Contains;
using tooltest::Tool;

TEST(SqtoolNetProbe, ListsTheSessionsThatAnswer) {
  MultiPlayerManager mp;
  mp.Side(0)->m_Player.SetName("Host");
  std::string why;
  auto server = CreateEnetTransport(mp, NetworkRole::Server, {"", 0, true}, &why);
  ASSERT_NE(server, nullptr) << why;
  const std::uint16_t port = EnetStateOf(server.get())->port;
  // The server is serviced while the tool listens; nothing else touches it.
  std::atomic<bool> stop{false};
  std::thread serving([&] {
    while (!stop) {
      server->Service();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  const tooltest::ToolRun found = Tool({"netprobe", "127.0.0.1:" + std::to_string(port), "--seconds", "0.5"});
  stop = true;
  serving.join();
  EXPECT_EQ(found.code, 0) << found.out << found.err;
  EXPECT_TRUE(Contains(found.out, "127.0.0.1:" + std::to_string(port) + "  \"Host\"  state 0  players 0")) << found.out;
  EXPECT_TRUE(Contains(found.out, "1 session(s) found")) << found.out;

  server.reset();  // nobody answers on that port now
  const tooltest::ToolRun none = Tool({"netprobe", "127.0.0.1:" + std::to_string(port), "--seconds", "0.2"});
  EXPECT_EQ(none.code, 1);
  EXPECT_TRUE(Contains(none.out, "0 session(s) found")) << none.out;
  for (const char* bad : {"127.0.0.1:0", "127.0.0.1:70000", "--seconds"})
    EXPECT_EQ(Tool({"netprobe", bad}).code, 2) << bad;
  EXPECT_EQ(Tool({"netprobe", "--seconds", "0"}).code, 2);
}

}  // namespace
