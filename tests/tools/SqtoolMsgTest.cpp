// sqtool msg decode: a packet of game messages read as one end of a match
// reads it, message by message, with the verdict of each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MultiPlayer/MessageWire.h"
#include "support/TestSupport.h"
#include "tools/ToolRun.h"

namespace {

using tooltest::Contains;
using tooltest::Tool;

class SqtoolMsgTest : public sqtest::TempFolderTest {
 protected:
  std::string WriteBatch(const std::string& name, const std::vector<GameMessage>& messages) {
    std::vector<std::uint8_t> batch;
    for (const GameMessage& m : messages) EXPECT_TRUE(AppendToBatch(batch, m));
    const std::string path = (dir_ / name).string();
    sqtest::WriteFile(path, std::string(batch.begin(), batch.end()));
    return path;
  }
  static GameMessage Msg(int type, std::vector<std::uint8_t> payload) {
    GameMessage m;
    m.type = type;
    m.side = 1;
    m.payload = std::move(payload);
    return m;
  }
};

TEST_F(SqtoolMsgTest, EachMessageWithItsVerdict) {
  const GameMessage chat = Msg(45, {'h', 'i', 0, 1});
  const GameMessage pause = Msg(23, {1, 1});
  const GameMessage sync = Msg(19, {1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0x80, 0x3f});
  const std::string good = WriteBatch("good.bin", {chat, pause});
  const std::string serverOnly = WriteBatch("sync.bin", {chat, sync});
  std::vector<std::uint8_t> unknown = {2, 60, 0};
  const std::string bad = (dir_ / "bad.bin").string();
  sqtest::WriteFile(bad, std::string(unknown.begin(), unknown.end()));

  const struct {
    std::vector<std::string> args;
    int code;
    std::vector<std::string> out;
  } kCases[] = {
      {{"msg", "decode", "--server", good},
       0,
       {"0: gmChat side=1 bytes=4 text=\"hi\" team=1  ok", "1: gmPauseRequest"}},
      {{"msg", "decode", "--client", serverOnly}, 0, {"1: gmPositionSync side=1 bytes=12 actor=1 action=2 left=1"}},
      {{"msg", "decode", "--server", serverOnly}, 1, {"0: gmChat", "1: gmPositionSync", "refused: only the server"}},
      {{"msg", "decode", bad}, 1, {"0: at byte 0  refused: type 60: unknown type"}},
      {{"msg", "decode", "--recording", good}, 1, {"refused: gmChat: a recording does not keep this type"}},
      {{"msg", "decode", "--sides", "1", good}, 1, {"sender side outside the table"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args.back() + " " + c.args[2]);
    const tooltest::ToolRun r = Tool(c.args);
    EXPECT_EQ(r.code, c.code) << r.out << r.err;
    for (const std::string& line : c.out) EXPECT_TRUE(Contains(r.out, line)) << line << "\n" << r.out;
  }
  EXPECT_EQ(Tool({"msg", "decode"}).code, 2);
  EXPECT_EQ(Tool({"msg", "encode", good}).code, 2);
}

}  // namespace
