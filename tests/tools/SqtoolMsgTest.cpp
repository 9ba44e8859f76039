// sqtool msg decode: a packet of game messages read as one end of a match
// reads it, message by message, with the verdict of each.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionReplication.h"
#include "MultiPlayer/MessageWire.h"
#include "support/TestSupport.h"
#include "tools/ToolRun.h"

namespace {

using tooltest::Contains;
using tooltest::Tool;

// Adds two helpers to the temp folder fixture: Msg makes one message from a type and raw payload,
// and WriteBatch packs several into a file the tool can read. Together they let each case state
// exact bytes.
class SqtoolMsgTest : public sqtest::TempFolderTest {
 protected:
  // Appends the messages in order to one buffer, so their places in the list become the 0:, 1:
  // numbers the tool prints. A failed append is reported but does not stop the helper, which still
  // writes what it has and returns the file's full path.
  std::string WriteBatch(const std::string& name, const std::vector<GameMessage>& messages) {
    std::vector<std::uint8_t> batch;
    for (const GameMessage& m : messages) EXPECT_TRUE(AppendToBatch(batch, m));
    const std::string path = (dir_ / name).string();
    sqtest::WriteFile(path, std::string(batch.begin(), batch.end()));
    return path;
  }
  // The side is fixed at 1: it shows as side=1 in the expected lines, and it is what makes the
  // --sides 1 case fail.
  static GameMessage Msg(int type, std::vector<std::uint8_t> payload) {
    GameMessage m;
    m.type = type;
    m.side = 1;
    m.payload = std::move(payload);
    return m;
  }
};

TEST_F(SqtoolMsgTest, EachMessageWithItsVerdict) {
  // The text ends at the zero byte and the 1 after it is the team, so these four bytes print as
  // bytes=4 text="hi" team=1.
  const GameMessage chat = Msg(45, {'h', 'i', 0, 1});
  const GameMessage pause = Msg(23, {1, 1});
  // Three little-endian 32-bit values: 1, 2 and the float 0x3f800000, which is 1.0. They print as
  // actor=1 action=2 left=1.
  const GameMessage sync = Msg(19, {1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0x80, 0x3f});
  const std::string good = WriteBatch("good.bin", {chat, pause});
  const std::string serverOnly = WriteBatch("sync.bin", {chat, sync});
  // Written by hand rather than through AppendToBatch. The 60 is the type that the refusal names.
  std::vector<std::uint8_t> unknown = {2, 60, 0};
  const std::string bad = (dir_ / "bad.bin").string();
  sqtest::WriteFile(bad, std::string(unknown.begin(), unknown.end()));

  // The same file can pass or fail by who reads it: sync.bin exits 0 with --client and 1 with
  // --server. One refused message is enough for exit 1, though the chat before it is still listed.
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
  // A missing file or an unknown subcommand gives 2, which keeps a wrong command line apart from a
  // refused message, which gives 1.
  EXPECT_EQ(Tool({"msg", "decode"}).code, 2);
  EXPECT_EQ(Tool({"msg", "encode", good}).code, 2);
}

// The action messages' records go through the actions' own reader: the
// fields of a good one, the reader's reason for a bad one.
TEST_F(SqtoolMsgTest, ActionRecordsAreReadByTheActionReader) {
  // Builds a complete step action for actor 7 and returns only its bytes, so the action can be
  // destroyed here. The x of the origin is the parameter because one case needs it to be NaN; the
  // other values are the ones expected in the add line.
  auto step = [](float originX) {
    QueuedAction* a = NewQueuedAction(ActionKind::akStep);
    a->NetId = 40;
    a->Time = a->InitTime = 1.5f;
    a->Origin = {originX, 0, 2};
    a->Destination = {4, 0, 6};
    std::vector<std::uint8_t> payload;
    WriteActionSyncPayload(payload, 7, a, a->NetId);
    DestroyQueuedAction(a, true);
    return payload;
  };
  std::vector<std::uint8_t> idOnly;
  // With no action the payload carries just the actor and the action id, which is all the update,
  // remove and cancel cases below need to read ok.
  WriteActionSyncPayload(idOnly, 7, nullptr, 40);
  std::vector<std::uint8_t> cut = step(1);
  // Losing the last three bytes makes the record end inside its data, while the batch around it
  // stays well formed.
  cut.resize(cut.size() - 3);
  std::vector<std::uint8_t> removeWithAction = step(1);
  const std::string add = WriteBatch("add.bin", {Msg(24, step(1))});
  const std::string update = WriteBatch("update.bin", {Msg(25, idOnly), Msg(26, idOnly)});
  const std::string notFinite = WriteBatch("nan.bin", {Msg(24, step(std::nanf("")))});
  const std::string shortAdd = WriteBatch("cut.bin", {Msg(46, idOnly), Msg(24, cut)});
  // The payload is a valid add; only type 26 makes it wrong, so the refusal must come from the
  // check on the type.
  const std::string removeFull = WriteBatch("remove.bin", {Msg(26, removeWithAction)});

  const struct {
    std::vector<std::string> args;
    int code;
    std::vector<std::string> out;
  } kCases[] = {
      {{"msg", "decode", "--server", add},
       0,
       {"0: gmActionAdd", "actor=7 action=40 kind=0 breakable=", "time=1.5 init=1.5 from=(1 0 2) to=(4 0 6)  ok"}},
      {{"msg", "decode", update}, 0, {"0: gmActionUpdate", "actor=7 action=40  ok", "1: gmActionRemove"}},
      {{"msg", "decode", "--server", notFinite}, 1, {"refused: Action add: point not finite"}},
      {{"msg", "decode", "--server", shortAdd},
       1,
       {"0: gmActionCancel", "actor=7 action=40  ok", "refused: Action add: "}},
      {{"msg", "decode", removeFull}, 1, {"refused: gmActionRemove: this type carries no action"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args.back());
    const tooltest::ToolRun r = Tool(c.args);
    EXPECT_EQ(r.code, c.code) << r.out << r.err;
    for (const std::string& line : c.out) EXPECT_TRUE(Contains(r.out, line)) << line << "\n" << r.out;
  }
}

}  // namespace
