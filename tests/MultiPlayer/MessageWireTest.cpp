// The wire form of messages and batches, and the dispatcher's checks of who
// sent what in which match state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "MultiPlayer/Loopback.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/MessageRoutes.h"
#include "MultiPlayer/MessageWire.h"
#include "core/ByteCursor.h"
#include "game/GameModes.h"
#include "support/GameTypeScope.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Goes through ByteSink, the same writer for every number here, so the tests never spell out a
// byte order of their own.
Bytes F32Bytes(float f) {
  Bytes out;
  ByteSink(out).F32(f);
  return out;
}
Bytes I32Bytes(std::int32_t v) {
  Bytes out;
  ByteSink(out).I32(v);
  return out;
}
// Joins the parts in order with nothing between them. A braced list such as {5, 4} is taken as raw
// bytes, so a payload reads as its fields from left to right.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The side defaults to 1 and the player is left unset, because the player is not part of the wire
// form: the batch reader or the Dispatcher fixture fills it in.
GameMessage Msg(int type, Bytes payload, int side = 1) {
  GameMessage m;
  m.type = type;
  m.side = side;
  m.payload = std::move(payload);
  return m;
}

Bytes Summary() { return Bytes(kScenarioSummaryBytes, 0x11); }

// Builds a count, then for each player three single bytes, a four-byte -1, a length byte and the
// name, and the scenario summary last. The length counts the closing zero, so nameBytes 6 gives
// five letters and a zero. PlayerList(2, 6) is 4 + 2 * (8 + 6) = 32 bytes before the summary.
// nameBytes must be 1 to 255, or the length byte no longer matches what follows.
Bytes PlayerList(int count, int nameBytes) {
  Bytes out = I32Bytes(count);
  for (int i = 0; i < count; ++i) {
    Bytes entry = Cat({{std::uint8_t(i + 1), 0, 1}, I32Bytes(-1), {std::uint8_t(nameBytes)}});
    out.insert(out.end(), entry.begin(), entry.end());
    for (int k = 0; k + 1 < nameBytes; ++k) out.push_back('a');
    out.push_back(0);
  }
  Bytes s = Summary();
  out.insert(out.end(), s.begin(), s.end());
  return out;
}

// A well-formed message of every type that travels, as the senders write them.
std::vector<GameMessage> OneOfEachType() {
  std::vector<GameMessage> out;
  for (int type = 1; type <= kLastGameMessageType; ++type) {
    const GameMessageRow& row = GameMessageRowOf(type);
    // Local types are raised inside one machine and refused when read from a batch, so one of them
    // here would make the whole round trip fail.
    if (row.sender == SenderClass::kLocal) continue;
    Bytes p;
    switch (static_cast<GameMessageKind>(type)) {
      case GameMessageKind::kSidesChanged:
        p = PlayerList(2, 6);
        break;
      case GameMessageKind::kGameComplexity:
        p = Bytes(11, 2);
        break;
      case GameMessageKind::kPlayerLoaded:
        break;
      case GameMessageKind::kStartMatch:
        p = I32Bytes(500);
        break;
      case GameMessageKind::kRelay:
        // A relay is the target side, then a whole inner message: type 45, its side byte and its
        // payload. Here chat from side 1 goes to side 2.
        p = Cat({{2, 45, 1}, {'h', 0, 1}});
        break;
      case GameMessageKind::kActorCommand:
        // The second byte of an actor command counts the bytes after it. Here it is 4, for the one
        // integer that follows.
        p = Cat({{5, 4}, I32Bytes(7)});
        break;
      case GameMessageKind::kMatchResult:
        p = {2};
        break;
      case GameMessageKind::kSync:
        p = {9};
        break;
      case GameMessageKind::kRoleRequest:
        // The first byte picks the setting. Setting 0 is a role: then come the side, 1, and the
        // role as an integer, 3.
        p = Cat({{0, 1}, I32Bytes(3)});
        break;
      case GameMessageKind::kLobbySetting:
        p = Cat({{1}, F32Bytes(13.5f)});
        break;
      case GameMessageKind::kFirstAction:
        // This kind is type 19, the position sync. Its last value is the time left, which has to
        // be a number and not negative.
        p = Cat({I32Bytes(7), I32Bytes(3), F32Bytes(1.25f)});
        break;
      case GameMessageKind::kScenarioRequest:
        p = Bytes(kScenarioGuidBytes, 'g');
        // The identifier field has a fixed length, but the text in it must end with a zero
        // somewhere inside.
        p[20] = 0;
        break;
      case GameMessageKind::kScenarioFile:
        // The leading 8 is the length of "Duel.sqs", which has no closing zero. The three bytes
        // after the name are the file's content.
        p = Cat({{8}, {'D', 'u', 'e', 'l', '.', 's', 'q', 's'}, {1, 2, 3}});
        break;
      case GameMessageKind::kTimerSync:
        p = Cat({F32Bytes(600), F32Bytes(0), F32Bytes(12.5f)});
        break;
      case GameMessageKind::kPauseRequest:
        p = {2, 1};
        break;
      case GameMessageKind::kActionAdd:
        // The byte after the integer is a flag: 1 means that an action body follows, 0 that a
        // single integer does.
        p = Cat({I32Bytes(7), {1}, Bytes(15, 0)});
        break;
      case GameMessageKind::kActionUpdate:
      case GameMessageKind::kActionRemove:
      case GameMessageKind::kActionCancel:
        // These three share the short form with flag 0. A remove with flag 1 is among the refused
        // cases.
        p = Cat({I32Bytes(7), {0}, I32Bytes(12)});
        break;
      case GameMessageKind::kPauseState:
        // Nine bytes for each side, with the side count in the second byte. The count has to agree
        // with the side table, so this message fits only a table of four.
        p = Cat({{1, 4}, Bytes(4 * 9, 0)});
        break;
      case GameMessageKind::kChat:
        // The text, its closing zero, then the team flag, which may be 0 or 1.
        p = {'h', 'e', 'l', 'l', 'o', 0, 1};
        break;
      default:
        // The length varies with the type so that entries of different sizes sit side by side in
        // the batch. Type 43 gets 4 + 43 % 13 = 8 bytes, while type 13 gets the integer alone.
        p = Cat({I32Bytes(7), Bytes(type % 13, std::uint8_t(type))});
        break;  // read by their owners
    }
    out.push_back(Msg(type, p));
  }
  return out;
}

// Four sides, so 0 to 3 are valid, and eight roles, so 0 to 7 are valid, with -1 for no role.
constexpr WireLimits kFourSides{4, 8};

TEST(MessageWire, EveryTravellingTypeRoundTripsInOneBatch) {
  const std::vector<GameMessage> all = OneOfEachType();
  // The six types left out are the local ones: 1 to 4, 6 and 7. A new local type changes this
  // number.
  ASSERT_EQ(all.size(), std::size_t(kLastGameMessageType - 6));
  Bytes batch;
  for (const GameMessage& m : all) ASSERT_TRUE(AppendToBatch(batch, m)) << GameMessageName(m.type);
  // Each message passes from wherever its sender class lets it come.
  for (MessageSource source : {MessageSource::kFromServer, MessageSource::kFromClient}) {
    // Reading checks form and leaves much of the question of who may send what to Dispatch. A
    // position sync from a client is read here without complaint, yet the dispatcher tests expect
    // it to be refused.
    BatchRead r = ReadGameMessageBatch(batch.data(), batch.size(), source, 3, kFourSides);
    ASSERT_FALSE(r.Refused()) << r.error;
    ASSERT_EQ(r.messages.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
      EXPECT_EQ(r.messages[i]->type, all[i].type);
      EXPECT_EQ(r.messages[i]->side, all[i].side);
      // The player is the 3 passed to the reader, not something read from the bytes, so a sender
      // cannot choose it.
      EXPECT_EQ(r.messages[i]->player, 3);
      EXPECT_EQ(r.messages[i]->payload, all[i].payload) << GameMessageName(all[i].type);
    }
  }
}

TEST(MessageWire, LongMessagesTakeTwoLengthBytesOrGoAlone) {
  GameMessage mid = Msg(43, Bytes(300, 7));
  // The payload alone is already the largest batched size, so the two header bytes push the
  // message over it.
  GameMessage big = Msg(43, Bytes(kMaxBatchedMessage, 9));
  Bytes batch;
  ASSERT_TRUE(AppendToBatch(batch, Msg(9, {})));
  ASSERT_TRUE(AppendToBatch(batch, mid));
  // The empty message takes one length byte and a two-byte header. The other entry is 300 + 2 =
  // 302 bytes, too long for one length byte, so it takes two: 307 in all.
  EXPECT_EQ(batch.size(), 1u + 2 + 2 + 302);
  EXPECT_FALSE(AppendToBatch(batch, big));  // goes alone
  Bytes small;
  EXPECT_FALSE(AppendToBatch(small, mid, 100));  // does not fit: flush first
  // A failed append must leave the batch untouched, since the caller sends what is already in it
  // and then tries again.
  EXPECT_TRUE(small.empty());

  BatchRead r = ReadGameMessageBatch(batch.data(), batch.size(), MessageSource::kFromServer, 0, kFourSides);
  ASSERT_EQ(r.messages.size(), 2u);
  EXPECT_EQ(r.messages[1]->payload, mid.payload);

  Bytes lone;
  WriteLoneMessage(big, lone);
  r = ReadGameMessageBatch(lone.data(), lone.size(), MessageSource::kFromServer, 0, kFourSides);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0]->payload.size(), kMaxBatchedMessage);
  // A lone-message marker after the first entry would swallow the rest.
  Bytes bad = batch;
  bad.insert(bad.end(), lone.begin(), lone.end());
  EXPECT_TRUE(ReadGameMessageBatch(bad.data(), bad.size(), MessageSource::kFromServer, 0, kFourSides).Refused());
}

// One message that the reader must refuse when it comes from the given source.
struct RefusedCase {
  const char* name;
  MessageSource source;
  GameMessage message;
  const char* why;  // part of the refusal
};

// Rows use raw type numbers: 17 is a player's request, 18 the server's lobby setting, 45 chat, 5
// the player list. For 17 and 18 the first payload byte picks the setting, and a client may ask
// only for settings 0 and 4, a role or a soldier. The expected text ties a row to the check it is
// meant to trip, so a row refused for some other reason fails the test.
std::vector<RefusedCase> RefusedCases() {
  const auto server = MessageSource::kFromServer;
  const auto client = MessageSource::kFromClient;
  const auto rec = MessageSource::kRecording;
  // The text does have a zero, but only after 300 letters. The row expects "without its zero", so
  // the search for the end must stop before that point. The second zero stands for the team flag.
  Bytes noZero(300, 'x');
  noZero.push_back(0);
  noZero.push_back(0);
  // Many rows sit just past a limit: role 8 of 0..7, side 4 of four, 17 players of 16, 35 bytes of
  // pause state where 4 * 9 = 36 are due. When a limit changes, its row has to move with it.
  return {
      {"type 0", server, Msg(0, {}), "unknown type"},
      {"a type past the last", server, Msg(kLastGameMessageType + 1, {1, 2}), "unknown type"},
      {"player joined", server, Msg(1, {}), "local type"},
      {"player left from a client", client, Msg(2, {}), "local type"},
      {"host found", server, Msg(3, {}), "local type"},
      {"session lost in a recording", rec, Msg(4, {}), "local type"},
      {"connect result", server, Msg(6, Cat({I32Bytes(0), I32Bytes(2)})), "local type"},
      {"async op done", server, Msg(7, I32Bytes(0)), "local type"},
      {"chat in a recording", rec, Msg(45, {'a', 0, 0}), "does not keep"},
      {"actor command 9", server, Msg(12, {9, 0}), "unknown actor command"},
      {"actor command length", server, Msg(12, Cat({{5, 5}, I32Bytes(7)})), "does not match"},
      {"view change from a client", client, Msg(12, Cat({{2, 5}, I32Bytes(7), {1}})), "from the server only"},
      {"lobby change 9", server, Msg(18, {9}), "unknown lobby change"},
      {"a player's wish of a start time", client, Msg(17, Cat({{1}, F32Bytes(10)})), "role or a soldier"},
      {"a player's wish of a summary", client, Msg(17, Cat({{6}, Summary()})), "role or a soldier"},
      {"a player's wish of pause speed", client, Msg(17, Cat({{8, 1}, F32Bytes(1)})), "role or a soldier"},
      {"lobby change cut", server, Msg(18, {0, 1, 0}), "ends early"},
      {"role past the roles", server, Msg(18, Cat({{0, 1}, I32Bytes(8)})), "no such role"},
      {"role below none", server, Msg(18, Cat({{0, 1}, I32Bytes(-2)})), "no such role"},
      {"side past the table", server, Msg(18, Cat({{0, 4}, I32Bytes(1)})), "no such side"},
      {"hours 25", server, Msg(18, Cat({{1}, F32Bytes(25)})), "0..24"},
      {"hours NaN", server, Msg(18, Cat({{1}, F32Bytes(std::nanf(""))})), "0..24"},
      {"pause time below zero", server, Msg(18, Cat({{2}, F32Bytes(-1)})), "below zero"},
      {"time limit infinite", server, Msg(18, Cat({{3}, F32Bytes(INFINITY)})), "not finite"},
      {"slot 6", server, Msg(18, {4, 1, 6, 1}), "0..5"},
      {"role 8 slot", server, Msg(18, {4, 8, 0, 1}), "no such role"},
      {"colour 8", server, Msg(18, {5, 1, 8}), "0..7"},
      {"pause speed NaN", server, Msg(18, Cat({{8, 1}, F32Bytes(std::nanf(""))})), "pause speed"},
      {"player count past the end", server, Msg(5, I32Bytes(3)), "cut short"},
      {"17 players", server, Msg(5, PlayerList(17, 4)), "0..16"},
      {"name of 35", server, Msg(5, PlayerList(1, 36)), "name length"},
      {"AI flag 2", server, Msg(5, Cat({I32Bytes(1), {1, 2, 1}, I32Bytes(0), {1, 0}, Summary()})), "AI flag"},
      {"summary cut", server, Msg(5, Cat({I32Bytes(0), Bytes(110, 0)})), "summary"},
      {"chat without a zero", client, Msg(45, noZero), "without its zero"},
      {"chat team 2", client, Msg(45, {'a', 0, 2}), "team flag"},
      {"chat trailing bytes", client, Msg(45, {'a', 0, 1, 5}), "left behind"},
      {"GUID without a zero", client, Msg(20, Bytes(32, 'g')), "without its zero"},
      {"GUID short", client, Msg(20, Bytes(31, 0)), "32 bytes"},
      {"relay in a relay", client, Msg(11, Cat({{1, 11, 0, 2, 45, 0}, {'a', 0, 0}})), "relay inside a relay"},
      {"relay of a local type", client, Msg(11, {1, 2, 0}), "local type"},
      {"relay to no side", client, Msg(11, Cat({{4, 45, 0}, {'a', 0, 0}})), "outside the table"},
      {"position sync NaN", server, Msg(19, Cat({I32Bytes(1), I32Bytes(2), F32Bytes(std::nanf(""))})), "time left"},
      {"position sync negative", server, Msg(19, Cat({I32Bytes(1), I32Bytes(2), F32Bytes(-0.5f)})), "time left"},
      {"timer NaN", server, Msg(22, Cat({F32Bytes(1), F32Bytes(std::nanf("")), F32Bytes(1)})), "timer"},
      {"pause kind 3", client, Msg(23, {3, 1}), "pause kind"},
      {"pause state of 3 sides", server, Msg(44, Cat({{1, 3}, Bytes(27, 0)})), "side count"},
      {"pause state cut", server, Msg(44, Cat({{1, 4}, Bytes(35, 0)})), "cut short"},
      {"remove carrying an action", server, Msg(26, Cat({I32Bytes(1), {1}, Bytes(15, 0)})), "carries no action"},
      {"scenario file with a folder", server, Msg(21, {5, '.', '.', '/', 'x', 'y'}), "plain name"},
      {"scenario file of another kind", server, Msg(21, {5, 'a', '.', 's', 'a', 'v'}), ".sqs"},
      {"match over colour 8", server, Msg(16, {8}), "neither"},
      {"start with a negative id", server, Msg(10, I32Bytes(-1)), "below zero"},
      {"sender side past the table", server, Msg(45, {'a', 0, 0}, 7), "sender side"},
  };
}

TEST(MessageWire, ABadMessageRefusesItsWholeBatch) {
  for (const RefusedCase& c : RefusedCases()) {
    SCOPED_TRACE(c.name);
    // Around it, messages that source may well send.
    const GameMessage good = c.source == MessageSource::kRecording ? Msg(13, I32Bytes(4)) : Msg(45, {'o', 'k', 0, 0});
    // The form check returns null for a good message and the reason otherwise. It is asked
    // directly first, so a failure can be told apart from one in the batch reader.
    EXPECT_NE(CheckGameMessageForm(c.message, c.source, kFourSides), nullptr);
    Bytes batch;
    ASSERT_TRUE(AppendToBatch(batch, good));
    // Appending only frames the bytes and does not judge them, so even type 0 goes in. The refusal
    // has to come from the reader.
    ASSERT_TRUE(AppendToBatch(batch, c.message));
    ASSERT_TRUE(AppendToBatch(batch, good));
    BatchRead r = ReadGameMessageBatch(batch.data(), batch.size(), c.source, 1, kFourSides);
    EXPECT_TRUE(r.Refused());
    EXPECT_TRUE(r.messages.empty());  // not even the good one before it
    // Entries count from 0, so 1 is the bad message between the two good ones.
    EXPECT_EQ(r.errorIndex, 1);
    EXPECT_NE(r.error.find(c.why), std::string::npos) << r.error;
  }
}

TEST(MessageWire, DamagedFramingIsRefused) {
  Bytes batch;
  ASSERT_TRUE(AppendToBatch(batch, Msg(45, {'a', 0, 0})));
  // Every row starts with a sound chat entry, so the test also shows that nothing read before the
  // damage is handed out. The high bit of a length byte says that another follows: 0x85 0x00
  // spells 5, which fits in one byte and must be written that way. In {9, 45, 1} nine bytes are
  // promised and two are there, and {1, 45} has no room for type and side.
  const struct {
    const char* name;
    Bytes bytes;
  } kCases[] = {
      {"length past the end", Cat({batch, {9, 45, 1}})},
      {"three length bytes", Cat({batch, {0x81, 0x80, 0x01}})},
      {"length cut", Cat({batch, {0x85}})},
      {"two length bytes for a short entry", Cat({batch, {0x85, 0x00, 45, 0, 'a', 0, 0}})},
      {"entry shorter than a header", Cat({batch, {1, 45}})},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    BatchRead r = ReadGameMessageBatch(c.bytes.data(), c.bytes.size(), MessageSource::kFromServer, 0, kFourSides);
    EXPECT_TRUE(r.Refused());
    EXPECT_TRUE(r.messages.empty());
  }
}

// ---- the dispatcher ----

std::vector<std::string> g_applied;
// Stands in for the real handler of every type. Returning true makes Dispatch report the message
// as applied, and the noted side is the one left after Dispatch has had its say.
bool NoteApplied(const GameMessage& m) {
  g_applied.push_back(GameMessageName(m.type) + " side " + std::to_string(m.side));
  return true;
}

// One end of a four-side match: this machine on side 0, players 1..3 on
// sides 1..3 (the server's view) or the server on side 0 (the client's view).
class Dispatcher : public ::testing::Test {
 protected:
  // Builds a fresh manager each time, so a test may call it once per case without carrying over
  // sides or notes. Player, side and role share the number i, which lets a case name "its own"
  // role and side by the player's number. Phase 0 is the lobby and 2 a running match.
  void Start(NetworkRole role, int matchPhase) {
    for (int type = 1; type <= kLastGameMessageType; ++type) SetGameMessageRoute(type, NoteApplied);
    g_applied.clear();
    manager = std::make_unique<MultiPlayerManager>();
    mp().AttachTransport(std::make_unique<LoopbackTransport>(0), role);
    for (int i = 1; i <= 3; ++i) {
      GameSide* s = mp().Side(mp().AddSide(false));
      s->m_Player.playerNumber = i;
      s->m_Player.assignedToRole = i;
    }
    mp().m_MatchPhase = matchPhase;
  }
  MultiPlayerManager& mp() { return *manager; }
  void TearDown() override {
    // Routes are set outside the manager and outlive it, so they are cleared here or later tests
    // would still reach NoteApplied.
    for (int type = 1; type <= kLastGameMessageType; ++type) SetGameMessageRoute(type, nullptr);
  }
  // Acts as a connection: it sets the player the way the batch reader would. The message is taken
  // by value, so the case table stays unchanged.
  bool Receive(int player, GameMessage m) {
    m.player = player;
    return mp().Dispatch(m);
  }
  // Declared before the manager, so it is constructed first and destroyed last, and the manager
  // lives wholly inside the scope.
  GameTypeScope type{GameKind::Multiplayer};
  std::unique_ptr<MultiPlayerManager> manager;
};

struct DispatchCase {
  const char* name;
  NetworkRole role;  // this machine
  int matchPhase;
  int player;  // the connection
  GameMessage message;
  bool applied;
};

// Most messages carry header side 1 while player 2 sends them, so the verdict has to follow the
// connection. Player 2 may ask for {0, 2}, its own side's role, but not {0, 1}. The same request
// is refused in phase 2, because roles are settled in the lobby.
TEST_F(Dispatcher, TakesEachTypeOnlyFromItsSenderInItsState) {
  const NetworkRole server = NetworkRole::Server, client = NetworkRole::Client;
  const Bytes sync = Cat({I32Bytes(1), I32Bytes(2), F32Bytes(1)});
  const DispatchCase kCases[] = {
      {"a client's chat", server, 2, 2, Msg(45, {'a', 0, 0}), true},
      {"a client's position sync", server, 2, 2, Msg(19, sync), false},
      {"the server's position sync", client, 2, 0, Msg(19, sync), true},
      {"a client's health", server, 2, 2, Msg(53, I32Bytes(5)), false},
      {"a client's actor place", server, 2, 2, Msg(27, I32Bytes(5)), false},
      {"a client's seen-by", server, 2, 2, Msg(47, I32Bytes(5)), false},
      {"a client's damage", server, 2, 2, Msg(42, I32Bytes(5)), false},
      {"a client's shot", server, 2, 2, Msg(29, I32Bytes(5)), false},
      {"a client's explosion", server, 2, 2, Msg(34, I32Bytes(5)), false},
      {"a client's match over", server, 2, 2, Msg(16, {1}), false},
      {"a client's player list", server, 0, 2, Msg(5, PlayerList(1, 3)), false},
      {"relay from the server", client, 2, 0, Msg(11, Cat({{0, 45, 0}, {'a', 0, 0}})), false},
      {"role request from the server", client, 0, 0, Msg(17, Cat({{0, 0}, I32Bytes(1)})), false},
      {"scenario request from the server", client, 0, 0, Msg(20, Bytes(32, 0)), false},
      {"action add from the server", client, 2, 0, Msg(24, Cat({I32Bytes(1), {0}, I32Bytes(1)})), false},
      {"throw request from the server", client, 2, 0, Msg(40, I32Bytes(1)), false},
      {"own role", server, 0, 2, Msg(17, Cat({{0, 2}, I32Bytes(5)})), true},
      {"another side's role", server, 0, 2, Msg(17, Cat({{0, 1}, I32Bytes(5)})), false},
      {"own role's soldier", server, 0, 2, Msg(17, {4, 2, 3, 1}), true},
      {"another role's soldier", server, 0, 2, Msg(17, {4, 1, 3, 1}), false},
      {"a client's start time", server, 0, 2, Msg(17, Cat({{1}, F32Bytes(10)})), false},
      {"a client's time limit", server, 0, 2, Msg(17, Cat({{3}, F32Bytes(10)})), false},
      {"a client's summary", server, 0, 2, Msg(17, Cat({{6}, Summary()})), false},
      {"own pause time", server, 2, 2, Msg(12, Cat({{3, 6}, {2, 0}, F32Bytes(5)})), true},
      {"another side's pause time", server, 2, 2, Msg(12, Cat({{3, 6}, {1, 0}, F32Bytes(5)})), false},
      {"role request while a match runs", server, 2, 2, Msg(17, Cat({{0, 2}, I32Bytes(5)})), false},
      {"lobby setting while a match runs", client, 2, 0, Msg(18, {5, 1, 2}), false},
      {"lobby setting in the lobby", client, 0, 0, Msg(18, {5, 1, 2}), true},
      {"blocking in the lobby", client, 0, 0, Msg(13, I32Bytes(1)), false},
      {"blocking in a match", client, 2, 0, Msg(13, I32Bytes(1)), true},
      {"a player without a side", server, 2, 9, Msg(45, {'a', 0, 0}), false},
      {"a local type", server, 2, 2, Msg(1, {}), false},
  };
  for (const DispatchCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Start(c.role, c.matchPhase);
    EXPECT_EQ(Receive(c.player, c.message), c.applied);
    // Checks the route as well as the return value: a refused message must not reach its handler
    // at all.
    EXPECT_EQ(g_applied.size(), c.applied ? 1u : 0u);
  }
}

TEST_F(Dispatcher, TheServerStampsTheSendersSideNotTheHeaders) {
  Start(NetworkRole::Server, 2);
  // The header claims side 1, but player 3 sits on side 3, so the handler must see side 3.
  // Otherwise a client could speak for another side.
  ASSERT_TRUE(Receive(3, Msg(45, {'a', 0, 0}, 1)));
  EXPECT_EQ(g_applied, (std::vector<std::string>{"gmChat side 3"}));
}

TEST_F(Dispatcher, OwnMessagesAreAppliedWithoutChecks) {
  Start(NetworkRole::Server, 0);
  GameMessage m = Msg(13, I32Bytes(1));  // running-only, but this machine's own
  // Calls Dispatch directly, not through Receive, so the player keeps its default, which marks the
  // message as this machine's own. The same type is refused in the lobby when it comes over a
  // connection.
  EXPECT_TRUE(mp().Dispatch(m));
}

TEST_F(Dispatcher, TakesFiftyMessagesAFrame) {
  Start(NetworkRole::Server, 2);
  // One more than a frame takes. The messages are this machine's own, so none can be refused and
  // upset the count.
  for (int i = 0; i < 51; ++i) mp().QueueIncoming(CopyGameMessage(Msg(45, {'a', 0, 0})));
  mp().ProcessQueue();
  EXPECT_EQ(g_applied.size(), 50u);
  EXPECT_EQ(mp().IncomingCount(), 1u);
  mp().ProcessQueue();
  EXPECT_EQ(g_applied.size(), 51u);
}

// A batch's messages are checked when it is read; one that waits while the
// side table changes (a player list ahead of it) is checked again.
TEST_F(Dispatcher, AMessageReadBeforeTheTableChangedIsCheckedAgain) {
  for (const bool shrink : {false, true}) {
    SCOPED_TRACE(shrink ? "a side left meanwhile" : "the same table");
    Start(NetworkRole::Client, 2);
    Bytes batch;
    ASSERT_TRUE(AppendToBatch(batch, Msg(44, Cat({{1, 4}, Bytes(4 * 9, 0)}), 0)));
    ASSERT_TRUE(AppendToBatch(batch, Msg(45, {'a', 0, 0}, 0)));
    // Takes the source and limits from the manager, so the batch is judged against the four sides
    // present at this moment.
    BatchRead read = ReadGameMessageBatch(batch.data(), batch.size(), mp().IncomingSource(), 0, mp().Limits());
    ASSERT_EQ(read.messages.size(), 2u) << read.error;
    // Leaves three sides, so a pause state for four no longer fits although it was well formed
    // when read.
    if (shrink) mp().RemoveSide(3);
    EXPECT_EQ(mp().Dispatch(*read.messages[0]), !shrink) << "the pause state names four sides";
    // Chat from side 0 does not depend on the side count. A refusal at this stage drops one
    // message, whereas a refusal while reading drops the batch.
    EXPECT_TRUE(mp().Dispatch(*read.messages[1]));
  }
}

// The loaded flags are indexed by side, so removing a side has to shift the flags above it down by
// one. Without that a player would inherit a neighbour's flag.
TEST(LoadedFlags, SixteenSlotsMoveWithTheirSides) {
  MultiPlayerManager mp;
  for (int i = 1; i < kMaxSides; ++i) ASSERT_EQ(mp.AddSide(false), i);
  mp.m_Loaded[15] = true;
  mp.m_Loaded[3] = true;
  mp.RemoveSide(2);
  EXPECT_TRUE(mp.m_Loaded[2]);   // side 3 moved down
  EXPECT_TRUE(mp.m_Loaded[14]);  // side 15 moved down
  // Nothing moves into the last slot, so it must be cleared, or the next side to take it would
  // count as loaded. Slot 3 now holds the flag of old side 4, which was not set.
  EXPECT_FALSE(mp.m_Loaded[15]);
  EXPECT_FALSE(mp.m_Loaded[3]);
}

}  // namespace
