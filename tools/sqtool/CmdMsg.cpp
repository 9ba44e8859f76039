// sqtool msg decode: a packet of game messages as one end of a match reads
// it: each message's type, sending side, fields and verdict. The action
// messages' records are read by the actions' own reader (a put-down's item
// needs the game's items, so one that carries an item is refused here).
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionReplication.h"
#include "MultiPlayer/MessageWire.h"
#include "sqtool/Commands.h"

namespace sqtool {

namespace {

int MsgUsage(std::ostream& err) {
  err << "usage: sqtool msg decode [--server|--client|--recording] [--sides N] BATCH\n"
         "  --server: read as the server reads a client's packet; --client (default): as a client reads the\n"
         "  server's; --recording: as playback reads a recording. N: sides in the reader's table (16).\n"
         "  Exit 1 at the first refused message.\n";
  return 2;
}

// The sender class seen from the reading end.
const char* SenderVerdict(int type, MessageSource source) {
  const GameMessageRow& row = GameMessageRowOf(type);
  if (source == MessageSource::kFromClient && row.sender == SenderClass::kServerOnly) return "only the server sends it";
  if (source == MessageSource::kFromServer && row.sender == SenderClass::kClientOnly) return "only clients send it";
  return nullptr;
}

bool IsActionSync(int type) {
  return type == WireType(GameMessageKind::kActionAdd) || type == WireType(GameMessageKind::kActionUpdate) ||
         type == WireType(GameMessageKind::kActionRemove) || type == WireType(GameMessageKind::kActionCancel);
}

// An action message's record as the actions' own reader reads it: the
// fields after the message's description, or why it refuses the record.
const char* DescribeActionSync(const GameMessage& m, std::ostream& out, std::string& why) {
  ActionSyncRecord r;
  if (!ReadActionSyncPayload(m.type, m.payload.data(), m.payload.size(), r, &why)) return ActionSyncName(m.type);
  out << "\n   actor=" << r.gumid << " action=" << r.actionId;
  if (const QueuedAction* a = r.action.get()) {
    out << " kind=" << KindNumber(a->WType) << " breakable=" << int(a->Breakable) << " deletable=" << int(a->Deletable)
        << " time=" << a->Time << " init=" << a->InitTime << " from=(" << a->Origin.x << " " << a->Origin.y << " "
        << a->Origin.z << ") to=(" << a->Destination.x << " " << a->Destination.y << " " << a->Destination.z << ")";
  }
  return nullptr;
}

}  // namespace

int CmdMsg(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() < 2 || args[1] != "decode") return MsgUsage(err);
  MessageSource source = MessageSource::kFromServer;
  WireLimits limits;
  std::string path;
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--server") {
      source = MessageSource::kFromClient;
    } else if (a == "--client") {
      source = MessageSource::kFromServer;
    } else if (a == "--recording") {
      source = MessageSource::kRecording;
    } else if (a == "--sides" && i + 1 < args.size()) {
      const int n = std::atoi(args[++i].c_str());
      if (n < 1 || n > kMaxSides) return MsgUsage(err);
      limits.sideCount = n;
    } else if (path.empty() && !a.empty() && a[0] != '-') {
      path = a;
    } else {
      return MsgUsage(err);
    }
  }
  if (path.empty()) return MsgUsage(err);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    err << "msg: cannot read " << path << "\n";
    return 1;
  }
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  BatchRead read = ReadGameMessageBatch(bytes.data(), bytes.size(), source, 0, limits);
  std::size_t good = read.messages.size();
  if (read.Refused()) {
    // What came before the refused message, as the reader saw it.
    BatchRead before = ReadGameMessageBatch(bytes.data(), read.errorAt, source, 0, limits);
    read.messages = std::move(before.messages);
    good = read.messages.size();
  }
  out << bytes.size() << " bytes, " << MessageSourceName(source) << "\n";
  for (std::size_t i = 0; i < good; ++i) {
    const GameMessage& m = *read.messages[i];
    out << i << ": " << DescribeGameMessage(m);
    if (const char* why = SenderVerdict(m.type, source)) {
      out << "  refused: " << why << "\n";
      return 1;
    }
    std::string why;
    if (IsActionSync(m.type)) {
      if (const char* what = DescribeActionSync(m, out, why)) {
        out << "  refused: " << what << ": " << why << "\n";
        return 1;
      }
    }
    out << "  ok\n";
  }
  if (read.Refused()) {
    out << read.errorIndex << ": at byte " << read.errorAt << "  refused: " << read.error << "\n";
    return 1;
  }
  return 0;
}

}  // namespace sqtool
