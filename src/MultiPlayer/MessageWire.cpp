/*
 * Packs game messages into packets and takes received packets apart, refusing those whose form
 * does not fit. ReadGameMessageBatch walks entries that each start with their length;
 * CheckWholeMessage tests an entry's header against the kWireRows table and its payload with
 * CheckPayloadForm, and only then is a GameMessage built from it. One bad entry drops the whole
 * packet. CheckGameMessageForm makes the same tests on a message already built, and a stamp left
 * on messages from a batch lets FormCheckedFor tell that they were made. The Check functions
 * return null for a good form and otherwise a text saying why.
 */
#include "MultiPlayer/MessageWire.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/ByteCursor.h"
#include "core/Log.h"
#include "core/Maths.h"

namespace {

using S = SenderClass;
using G = StateGate;

// Indexed by wire type; row 0 is "no such type".
const GameMessageRow kWireRows[kLastGameMessageType + 1] = {
    {},
    {"gmPlayerJoined", S::kLocal, G::kAlways, false},
    {"gmPlayerLeft", S::kLocal, G::kAlways, false},
    {"gmHostFound", S::kLocal, G::kAlways, false},
    {"gmSessionLost", S::kLocal, G::kAlways, false},
    {"gmPlayerList", S::kServerOnly, G::kAlways, false},
    {"gmConnectResult", S::kLocal, G::kAlways, false},
    {"gmAsyncOpDone", S::kLocal, G::kAlways, false},
    {"gmGameComplexity", S::kServerOnly, G::kAlways, false},
    {"gmPlayerLoaded", S::kEither, G::kAlways, false},  // the server passes it on
    {"gmStartMatch", S::kServerOnly, G::kAlways, false},
    {"gmRelay", S::kClientOnly, G::kAlways, false},
    {"gmActorCommand", S::kEither, G::kAlways, true},
    {"gmBlockedBySet", S::kEither, G::kRunning, true},
    {"gmBlockedByClear", S::kEither, G::kRunning, true},
    {"gmMatchResult", S::kServerOnly, G::kAlways, false},
    {"gmMatchOver", S::kServerOnly, G::kAlways, false},
    {"gmRoleRequest", S::kClientOnly, G::kLobby, false},
    {"gmLobbySetting", S::kServerOnly, G::kLobby, false},
    {"gmPositionSync", S::kServerOnly, G::kRunning, false},
    {"gmScenarioRequest", S::kClientOnly, G::kAlways, false},
    {"gmScenarioFile", S::kServerOnly, G::kAlways, false},
    {"gmTimerSync", S::kServerOnly, G::kRunning, false},
    {"gmPauseRequest", S::kEither, G::kAlways, false},
    {"gmActionAdd", S::kClientOnly, G::kRunning, false},
    {"gmActionUpdate", S::kServerOnly, G::kRunning, false},
    {"gmActionRemove", S::kServerOnly, G::kRunning, false},
    {"gmActorPlace", S::kServerOnly, G::kRunning, true},
    {"gmEnemySpotted", S::kServerOnly, G::kRunning, false},
    {"gmShoot", S::kServerOnly, G::kRunning, true},
    {"gmEffectRemoved", S::kServerOnly, G::kRunning, true},
    {"gmBulletHit", S::kServerOnly, G::kRunning, true},
    {"gmActorPhrase", S::kEither, G::kRunning, true},
    {"gmGrenadeThrow", S::kEither, G::kRunning, true},
    {"gmExplosion", S::kServerOnly, G::kRunning, true},
    {"gmBlastHitActor", S::kServerOnly, G::kRunning, true},
    {"gmBlastHitObject", S::kServerOnly, G::kRunning, true},
    {"gmLightBroken", S::kServerOnly, G::kRunning, true},
    {"gmKnifeHit", S::kServerOnly, G::kRunning, true},  // decided where the world is
    {"gmItemThrow", S::kServerOnly, G::kRunning, true},
    {"gmItemThrowRequest", S::kClientOnly, G::kRunning, false},
    {"gmHandItemLaunch", S::kEither, G::kRunning, true},
    {"gmActorDamage", S::kServerOnly, G::kRunning, true},
    {"gmWorldObjectState", S::kEither, G::kRunning, true},
    {"gmPauseState", S::kServerOnly, G::kAlways, false},
    {"gmChat", S::kEither, G::kAlways, false},
    {"gmActionCancel", S::kEither, G::kRunning, false},
    {"gmSeenBy", S::kServerOnly, G::kRunning, true},
    {"gmItemMoved", S::kEither, G::kRunning, true},
    {"gmActorKilled", S::kEither, G::kRunning, true},
    {"gmCreepState", S::kEither, G::kRunning, true},
    {"gmItemToGround", S::kEither, G::kAlways, true},
    {"gmItemUse", S::kEither, G::kAlways, true},
    {"gmActorHealth", S::kServerOnly, G::kRunning, true},
    {"gmTakeGroundItem", S::kServerOnly, G::kRunning, true},
};

// Stands for types outside the table, so that GameMessageRowOf can return a reference for any
// number. Its name is null, which is what callers test for.
const GameMessageRow kNoRow{};

// The payload sizes of the actor command's sub-types 0..8.
constexpr int kActorCommandSizes[9] = {9, 20, 5, 6, 8, 4, 4, 5, 17};

// The payload is a sub-type byte, a length byte and exactly that many bytes more. Sub-type 2 takes
// 5 bytes, for example, so its payload is 7 bytes long and starts with 2, 5. The sub-type's range
// has to be tested before it indexes the size table.
const char* CheckActorCommandForm(ByteCursor& c, MessageSource source) {
  const int sub = c.U8();
  const int n = c.U8();
  if (c.Failed()) return "payload ends inside the header";
  if (sub > 8) return "unknown actor command";
  if (n != int(c.Left())) return "sub-payload length does not match";
  if (n != kActorCommandSizes[sub]) return "wrong sub-payload size";
  if (sub == 2 && source == MessageSource::kFromClient) return "a view change comes from the server only";
  // The 6 bytes of sub-type 3 are two that are passed over and a float. The size test above
  // already guarantees that they are there.
  if (sub == 3) {
    c.Skip(2);
    if (!FiniteNonNegative(c.F32())) return "pause time not finite";
  }
  // The contents of the other sub-types are not looked at. The cursor still has to go to the end,
  // or the caller would report bytes left behind the payload.
  c.Seek(c.Size());
  return nullptr;
}

// Sub-types 0..8 of a lobby change; anything else is refused, so nothing
// after it is read at a wrong place. A player's wish (type 17) is only a
// role (0) or a soldier (4): whatever else the server took from it would
// become a setting of the host's.
const char* CheckLobbyChangeForm(ByteCursor& c, const WireLimits& limits, bool wish) {
  // Each case reads just the fields of its sub-type and leaves the cursor behind them; the caller
  // then refuses surplus bytes. Within a case, Failed is asked before the ranges, so a short
  // payload is reported as short and not as a bad value.
  const int sub = c.U8();
  if (c.Failed()) return "no sub-type";
  if (wish && sub != 0 && sub != 4) return "a player asks only for a role or a soldier";
  switch (sub) {
    case 0: {
      const int side = c.U8();
      const int role = c.I32();
      if (c.Failed()) return "payload ends early";
      if (side >= limits.sideCount) return "no such side";
      // The role is a signed 32-bit number here and -1 is allowed, for a side without a role. Case
      // 4 and case 5 send the role as one byte, which has no such value.
      if (role < -1 || role >= limits.roleCount) return "no such role";
      return nullptr;
    }
    case 1: {
      const float hours = c.F32();
      if (c.Failed()) return "payload ends early";
      // NaN fails both comparisons, so it needs the isfinite test to be refused.
      if (!std::isfinite(hours) || hours < 0.0f || hours > 24.0f) return "hours outside 0..24";
      return nullptr;
    }
    case 2:
    case 3: {
      const float seconds = c.F32();
      if (c.Failed()) return "payload ends early";
      if (!FiniteNonNegative(seconds)) return "time not finite or below zero";
      return nullptr;
    }
    case 4: {
      const int role = c.U8();
      const int slot = c.U8();
      // Read only to move the cursor on; any value passes.
      c.U8();
      if (c.Failed()) return "payload ends early";
      if (role >= limits.roleCount) return "no such role";
      if (slot >= kRoleSoldiers) return "soldier slot outside 0..5";
      return nullptr;
    }
    case 5: {
      const int role = c.U8();
      const int colour = c.U8();
      if (c.Failed()) return "payload ends early";
      if (role >= limits.roleCount) return "no such role";
      if (colour >= kTeamColours) return "colour outside 0..7";
      return nullptr;
    }
    case 6:
      if (!c.Skip(kScenarioSummaryBytes)) return "summary cut short";
      return nullptr;
    case 7:
      if (!c.Skip(2)) return "payload ends early";
      return nullptr;
    case 8: {
      c.U8();
      const float speed = c.F32();
      if (c.Failed()) return "payload ends early";
      if (!FiniteNonNegative(speed)) return "pause speed not finite or below zero";
      return nullptr;
    }
    default:
      return "unknown lobby change";
  }
}

const char* CheckPlayerListForm(ByteCursor& c) {
  const std::int32_t count = c.I32();
  if (c.Failed()) return "no count";
  // Bounded before the loop, so a damaged count cannot drive it.
  if (count < 0 || count > kMaxSides) return "player count outside 0..16";
  for (int i = 0; i < count; ++i) {
    c.U8();  // player number
    const int ai = c.U8();
    c.U8();   // type
    c.I32();  // role
    // An entry is 8 fixed bytes (number, AI flag, type, four for the role, name length) and then
    // the name, so a name length of 4 makes an entry of 12 bytes. The scenario summary follows the
    // last entry, also when the count is 0.
    const int n = c.U8();
    if (c.Failed()) return "player entry cut short";
    if (ai > 1) return "AI flag not 0 or 1";
    if (n < 1 || n > kWireNameLength + 1) return "name length outside 1..35";
    if (!c.Skip(std::size_t(n))) return "name cut short";
  }
  if (!c.Skip(kScenarioSummaryBytes)) return "summary cut short";
  return nullptr;
}

// Text with its zero somewhere within `limit` bytes; the cursor stops behind the zero.
bool SkipZeroText(ByteCursor& c, const std::uint8_t* base, std::size_t limit) {
  // The base pointer must be the start of the buffer the cursor runs over, because one index
  // serves both. The limit counts the zero itself, and the search also ends where the buffer does.
  const std::size_t start = c.Pos();
  const std::size_t end = std::min(c.Size(), start + limit);
  for (std::size_t i = start; i < end; ++i)
    if (base[i] == 0) {
      c.Seek(i + 1);
      return true;
    }
  return false;
}

// Accepts a name that can only mean a file in the directory it is put in: no separators, no colon,
// no control characters, and neither "." nor "..". Dots elsewhere are fine, so "a..b" passes. The
// bytes are compared unsigned, which keeps those above 127 from looking like control characters.
bool IsSafeBaseName(const std::uint8_t* p, int n) {
  if (n < 1) return false;
  if (n == 1 && p[0] == '.') return false;
  if (n == 2 && p[0] == '.' && p[1] == '.') return false;
  for (int i = 0; i < n; ++i) {
    const unsigned char ch = p[i];
    if (ch < 32 || ch == 127 || ch == '/' || ch == '\\' || ch == ':') return false;
  }
  return true;
}

// Declared ahead because a relay's payload holds a whole message, so this function and
// CheckWholeMessage call each other.
const char* CheckPayloadForm(int type, const std::uint8_t* data, std::size_t size, MessageSource source,
                             const WireLimits& limits, int depth);

// Header and payload of one message in `data`.
const char* CheckWholeMessage(const std::uint8_t* data, std::size_t size, MessageSource source,
                              const WireLimits& limits, int depth) {
  // Two bytes are enough: a message may have an empty payload. The type is looked up before
  // anything else, as the later tests need its row. Of the sender classes only kLocal is tested
  // here, and the state gate is not consulted.
  if (size < 2) return "shorter than a header";
  const int type = data[0];
  const int side = data[1];
  const GameMessageRow& row = GameMessageRowOf(type);
  if (!row.name) return "unknown type";
  if (row.sender == SenderClass::kLocal) return "a local type never travels";
  if (source == MessageSource::kRecording && !row.recordable) return "a recording does not keep this type";
  // kNoSide passes whatever the table's size is, for messages that no side sends.
  if (side != kNoSide && side >= limits.sideCount) return "sender side outside the table";
  return CheckPayloadForm(type, data + 2, size - 2, source, limits, depth);
}

// There are two ways out for a good payload. A case that breaks goes on to the shared tests at the
// end, which demand that nothing was read past the end and nothing is left over. A case that
// returns null itself skips those tests, so it must have checked the size on its own or left the
// rest to the code that reads it.
const char* CheckPayloadForm(int type, const std::uint8_t* data, std::size_t size, MessageSource source,
                             const WireLimits& limits, int depth) {
  if (size > kMaxPacketBytes) return "payload too large";
  ByteCursor c(data, size);
  const char* why = nullptr;
  switch (static_cast<GameMessageKind>(type)) {
    case GameMessageKind::kSidesChanged:
      why = CheckPlayerListForm(c);
      break;
    case GameMessageKind::kGameComplexity:
      if (!c.Skip(11)) why = "difficulty record cut short";
      break;
    // Nothing is read here, so the shared test at the end refuses this type when it carries any
    // payload.
    case GameMessageKind::kPlayerLoaded:
      break;
    case GameMessageKind::kStartMatch:
      // Failed is asked as well, so that a short payload gets the shared "payload ends early" and
      // not a complaint about its value. Several cases below do the same.
      if (c.I32() < 0 && !c.Failed()) why = "ground object id below zero";
      break;
    case GameMessageKind::kRelay: {
      // The payload is a target side and then a complete message with its own header: 3, 45, 1
      // starts a chat text from side 1 relayed to side 3. The depth is 0 for the outer message and
      // 1 for the inner one, so the recursion goes one level deep.
      const int target = c.U8();
      if (c.Failed()) return "no target";
      if (target >= limits.sideCount) return "relay target outside the table";
      if (depth > 0) return "a relay inside a relay";
      return CheckWholeMessage(data + 1, size - 1, source, limits, depth + 1);
    }
    case GameMessageKind::kActorCommand:
      why = CheckActorCommandForm(c, source);
      break;
    case GameMessageKind::kMatchResult: {
      const int result = c.U8();
      if (!c.Failed() && result > 3) why = "result outside 0..3";
      break;
    }
    case GameMessageKind::kSync: {
      const int result = c.U8();
      // 9 stands for a draw, next to the colours 0..7.
      if (!c.Failed() && result != 9 && result >= kTeamColours) why = "result neither a colour nor a draw";
      break;
    }
    case GameMessageKind::kRoleRequest:
    case GameMessageKind::kLobbySetting:
      // Both types share one layout; the last argument is true for a role request, which narrows
      // the sub-types allowed.
      why = CheckLobbyChangeForm(c, limits, type == WireType(GameMessageKind::kRoleRequest));
      break;
    case GameMessageKind::kFirstAction: {
      c.I32();
      c.I32();
      const float left = c.F32();
      if (!c.Failed() && !FiniteNonNegative(left)) why = "time left not finite or below zero";
      break;
    }
    case GameMessageKind::kScenarioRequest:
      // The field has a fixed size, so comparing the whole payload with it replaces the shared
      // tests at the end. The zero may be anywhere within it.
      if (size != kScenarioGuidBytes) return "GUID field not 32 bytes";
      if (!std::memchr(data, 0, size)) return "GUID without its zero";
      return nullptr;
    case GameMessageKind::kScenarioFile: {
      const int n = c.U8();
      if (c.Failed() || !c.Has(std::size_t(n))) return "file name cut short";
      if (!IsSafeBaseName(data + 1, n)) return "file name not a plain name";
      // Five characters is the least that leaves one before the ending. For "a.sqs" n is 5 and the
      // comparison starts at the dot, data + 2. The case of the letters matters.
      if (n < 5 || std::strncmp(reinterpret_cast<const char*>(data + 1 + n - 4), ".sqs", 4) != 0)
        return "file name without \".sqs\"";
      // The scenario's own form is read by the scenario code.
      return nullptr;
    }
    case GameMessageKind::kTimerSync:
      for (int i = 0; i < 3 && !why; ++i) {
        const float t = c.F32();
        if (!c.Failed() && !FiniteNonNegative(t)) why = "timer not finite or below zero";
      }
      break;
    case GameMessageKind::kPauseRequest: {
      const int kind = c.U8();
      const int on = c.U8();
      if (!c.Failed() && (kind < 1 || kind > 2)) why = "pause kind outside 1..2";
      if (!c.Failed() && !why && on > 1) why = "on flag not 0 or 1";
      break;
    }
    case GameMessageKind::kActionAdd:
    case GameMessageKind::kActionUpdate:
    case GameMessageKind::kActionRemove:
    case GameMessageKind::kActionCancel: {
      c.I32();
      // The flag tells what follows the first number. With 0 it is one more 32-bit number, so the
      // payload is exactly 9 bytes; with 1 it is an action of at least 15 bytes, which only the
      // add and update types may carry.
      const int has = c.U8();
      if (c.Failed()) return "payload ends early";
      if (has > 1) return "has-action flag not 0 or 1";
      const bool carriesAction =
          type == WireType(GameMessageKind::kActionAdd) || type == WireType(GameMessageKind::kActionUpdate);
      if (has == 1 && !carriesAction) return "this type carries no action";
      if (has == 0) {
        c.I32();
        break;
      }
      // The action's form is read by the action code.
      return c.Left() >= 15 ? nullptr : "action cut short";
    }
    case GameMessageKind::kPauseState: {
      const int bits = c.U8();
      const int n = c.U8();
      if (c.Failed()) return "payload ends early";
      if (bits > 7) return "unknown pause bits";
      // The count must equal this machine's table exactly, not merely fit in it. Each side has 9
      // bytes, so 16 sides make a payload of 146 bytes.
      if (n != limits.sideCount) return "side count differs from this table";
      if (!c.Skip(std::size_t(n) * 9)) return "side entries cut short";
      break;
    }
    case GameMessageKind::kChat: {
      // The layout is the one WriteChatPayload makes: text, zero, team flag. The shared tests then
      // refuse anything behind the flag.
      if (!SkipZeroText(c, data, kChatTextBytes)) return "text without its zero within 255 bytes";
      const int team = c.U8();
      if (c.Failed()) return "no team flag";
      if (team > 1) return "team flag not 0 or 1";
      break;
    }
    // A type without a case above passes with any payload up to kMaxPacketBytes.
    default:
      // Read by the library that owns the event.
      return nullptr;
  }
  // A reason found by a case goes first, since it says more than the two general ones.
  if (why) return why;
  if (c.Failed()) return "payload ends early";
  if (!c.AtEnd()) return "bytes left behind the payload";
  return nullptr;
}

// One or two 7-bit groups, low first.
bool ReadEntryLength(ByteCursor& c, std::size_t& out) {
  // Lengths below 128 take one byte. Longer ones set the top bit of the first byte and put the
  // higher bits in the second: 300 is sent as 172, 2 and read back as 44 + 2 * 128. The largest
  // length that fits is 16383.
  const int b0 = c.U8();
  if (c.Failed()) return false;
  if (!(b0 & 0x80)) {
    out = std::size_t(b0);
    return true;
  }
  const int b1 = c.U8();
  // Two bytes only, and only when one would not do: one message has one form.
  if (c.Failed() || (b1 & 0x80) || b1 == 0) return false;
  out = std::size_t(b0 & 0x7f) | std::size_t(b1) << 7;
  return true;
}

std::size_t WrittenSize(const GameMessage& m) { return 2 + m.payload.size(); }

// Needs at least the two header bytes, which CheckWholeMessage has made sure of by then. The
// payload is copied, so the message does not depend on the packet's buffer. The player is not in
// the bytes; the caller supplies it.
GameMessagePtr MessageFromBytes(const std::uint8_t* data, std::size_t size, int player) {
  GameMessagePtr m = NewGameMessage();
  m->type = data[0];
  m->side = data[1];
  m->player = player;
  m->payload.assign(data + 2, data + size);
  return m;
}

}  // namespace

const char* MessageSourceName(MessageSource source) {
  switch (source) {
    case MessageSource::kFromServer:
      return "from the server";
    case MessageSource::kFromClient:
      return "from a client";
    case MessageSource::kRecording:
      return "from a recording";
  }
  // Reached only by a value that is none of the enumerators.
  return "from nowhere";
}

const GameMessageRow& GameMessageRowOf(int type) {
  return type > 0 && type <= kLastGameMessageType ? kWireRows[type] : kNoRow;
}

std::string GameMessageName(int type) {
  const GameMessageRow& row = GameMessageRowOf(type);
  return row.name ? std::string(row.name) : "type " + std::to_string(type);
}

const char* CheckGameMessageForm(const GameMessage& m, MessageSource source, const WireLimits& limits) {
  // Type and side are ints in a message but one byte each on the wire. A larger value would be cut
  // when written and arrive as another type or side.
  if (m.type < 0 || m.type > 255 || m.side < 0 || m.side > 255) return "header outside a byte";
  // The header's checks as CheckWholeMessage makes them, on the message as it is.
  const GameMessageRow& row = GameMessageRowOf(m.type);
  if (!row.name) return "unknown type";
  if (row.sender == SenderClass::kLocal) return "a local type never travels";
  if (source == MessageSource::kRecording && !row.recordable) return "a recording does not keep this type";
  if (m.side != kNoSide && m.side >= limits.sideCount) return "sender side outside the table";
  return CheckPayloadForm(m.type, m.payload.data(), m.payload.size(), source, limits, 0);
}

bool FormCheckedFor(const GameMessage& m, MessageSource source, const WireLimits& limits) {
  // The stamp records the source and the side count but not the role count. It therefore counts
  // only for limits with the default role count, and ReadGameMessageBatch sets it only under
  // those.
  return limits.roleCount == WireLimits{}.roleCount && m.checkedSource == int(source) &&
         m.checkedSideCount == limits.sideCount;
}

void WriteGameMessage(const GameMessage& m, std::vector<std::uint8_t>& out) {
  // The message is added behind whatever the buffer already holds, which is how WriteLoneMessage
  // puts its length byte in front.
  const std::size_t at = out.size();
  out.resize(at + 2 + m.payload.size());
  out[at] = std::uint8_t(m.type);
  out[at + 1] = std::uint8_t(m.side);
  // An empty vector may give a null pointer, which memcpy must not be handed even for 0 bytes.
  if (!m.payload.empty()) std::memcpy(out.data() + at + 2, m.payload.data(), m.payload.size());
}

// False leaves the batch as it was, since both size tests come before it grows. It can mean that
// the message is too large for any batch or just that this one is full; only in the second case
// does a new batch help.
bool AppendToBatch(std::vector<std::uint8_t>& batch, const GameMessage& m, std::size_t maxBytes) {
  const std::size_t n = WrittenSize(m);
  if (n > kMaxBatchedMessage) return false;
  const std::size_t head = n < 0x80 ? 1 : 2;
  if (batch.size() + head + n > maxBytes) return false;
  // One growth for the length and the message.
  const std::size_t at = batch.size();
  batch.resize(at + head + n);
  // Taken after the resize, which may move the buffer.
  std::uint8_t* p = batch.data() + at;
  if (head == 1) {
    p[0] = std::uint8_t(n);
  } else {
    p[0] = std::uint8_t(0x80 | (n & 0x7f));
    p[1] = std::uint8_t(n >> 7);
  }
  p[head] = std::uint8_t(m.type);
  p[head + 1] = std::uint8_t(m.side);
  if (!m.payload.empty()) std::memcpy(p + head + 2, m.payload.data(), m.payload.size());
  return true;
}

void WriteLoneMessage(const GameMessage& m, std::vector<std::uint8_t>& out) {
  // The output must be empty before this call, because the reader accepts a length of 0 only at
  // the very start of a packet.
  out.push_back(0);  // length 0: the rest of the packet is one message
  WriteGameMessage(m, out);
}

BatchRead ReadGameMessageBatch(const std::uint8_t* data, std::size_t size, MessageSource source, int player,
                               const WireLimits& limits) {
  // The result is all or nothing: either every message of the packet in order, or none and an
  // error with its byte and entry number. An empty packet gives no messages and no error.
  BatchRead out;
  int index = 0;
  // Drops the messages accepted so far and moves the result out, so a caller of this lambda must
  // return its value at once. The index is the number of entries that passed before the bad one.
  auto refuse = [&](std::size_t at, const std::string& why) {
    out.messages.clear();
    out.error = why;
    out.errorAt = at;
    out.errorIndex = index;
    LogMessage(5, "Message batch of %zu bytes %s (player %d) refused at message %d, byte %zu: %s", size,
               MessageSourceName(source), player, index, at, why.c_str());
    return std::move(out);
  };
  if (!data && size) return refuse(0, "no bytes");
  if (size > kMaxPacketBytes) return refuse(0, "packet too large");
  // Only a guess at the capacity, one message per 8 bytes, capped so that a large packet does not
  // reserve much: 800 bytes reserve room for 101.
  out.messages.reserve(std::min<std::size_t>(size / 8 + 1, 256));
  ByteCursor c(data, size);
  while (!c.AtEnd()) {
    const std::size_t at = c.Pos();
    std::size_t n = 0;
    if (!ReadEntryLength(c, n)) return refuse(at, "entry length damaged");
    if (n == 0) {
      if (at != 0) return refuse(at, "a lone message inside a batch");
      // The lone message takes the rest of the packet. If there is no rest, n stays 0 and
      // CheckWholeMessage refuses it as shorter than a header.
      n = c.Left();
    }
    if (!c.Has(n)) return refuse(at, "entry runs past the end");
    const std::uint8_t* bytes = data + c.Pos();
    // The reason starts with the type's name. An entry of 0 bytes has no type to read, so 0 is
    // used in its place.
    if (const char* why = CheckWholeMessage(bytes, n, source, limits, 0))
      return refuse(at, GameMessageName(n >= 1 ? bytes[0] : 0) + ": " + why);
    out.messages.push_back(MessageFromBytes(bytes, n, player));
    if (limits.roleCount == WireLimits{}.roleCount) {
      out.messages.back()->checkedSource = int(source);
      out.messages.back()->checkedSideCount = limits.sideCount;
    }
    // The check above demands at least 2 bytes, so the cursor moves on in each round and the loop
    // ends.
    c.Skip(n);
    ++index;
  }
  return out;
}

namespace {

void AppendHex(std::string& s, const std::vector<std::uint8_t>& bytes, std::size_t from) {
  char buf[4];
  // Shows at most 48 bytes counted from the start given. A payload of 60 bytes from byte 2 shows
  // bytes 2 to 49 and then "...". A start behind the end adds nothing.
  const std::size_t shown = std::min<std::size_t>(bytes.size(), from + 48);
  for (std::size_t i = from; i < shown; ++i) {
    std::snprintf(buf, sizeof buf, "%02x", bytes[i]);
    s += buf;
  }
  if (shown < bytes.size()) s += "...";
}

}  // namespace

std::string DescribeGameMessage(const GameMessage& m) {
  std::string s =
      GameMessageName(m.type) + " side=" + std::to_string(m.side) + " bytes=" + std::to_string(m.payload.size());
  ByteCursor c(m.payload);
  char buf[160];
  switch (static_cast<GameMessageKind>(m.type)) {
    case GameMessageKind::kChat: {
      const auto* p = m.payload.data();
      const void* zero = m.payload.empty() ? nullptr : std::memchr(p, 0, m.payload.size());
      // Text without its zero is left out, and so is the flag when the payload ends at the zero.
      if (zero) {
        const std::size_t len = static_cast<const std::uint8_t*>(zero) - p;
        s += " text=\"" + std::string(reinterpret_cast<const char*>(p), len) + "\"";
        if (len + 1 < m.payload.size()) s += " team=" + std::to_string(p[len + 1]);
      }
      return s;
    }
    case GameMessageKind::kPauseRequest: {
      // Separate declarations are evaluated from left to right. Reading the cursor twice among the
      // arguments of snprintf would leave the order open and could swap the values; the cases
      // below keep to the same pattern.
      const int kind = c.U8(), on = c.U8();
      std::snprintf(buf, sizeof buf, " kind=%d on=%d", kind, on);
      return s + buf;
    }
    case GameMessageKind::kFirstAction: {
      const int actor = c.I32(), action = c.I32();
      const float left = c.F32();
      std::snprintf(buf, sizeof buf, " actor=%d action=%d left=%g", actor, action, double(left));
      return s + buf;
    }
    case GameMessageKind::kTimerSync: {
      const float a = c.F32(), b = c.F32(), d = c.F32();
      std::snprintf(buf, sizeof buf, " limit=%g own=%g place=%g", double(a), double(b), double(d));
      return s + buf;
    }
    case GameMessageKind::kActorCommand: {
      const int sub = c.U8(), n = c.U8();
      std::snprintf(buf, sizeof buf, " command=%d n=%d data=", sub, n);
      s += buf;
      AppendHex(s, m.payload, 2);
      return s;
    }
    case GameMessageKind::kRoleRequest:
    case GameMessageKind::kLobbySetting: {
      std::snprintf(buf, sizeof buf, " change=%d data=", c.U8());
      s += buf;
      AppendHex(s, m.payload, 1);
      return s;
    }
    case GameMessageKind::kSidesChanged:
      std::snprintf(buf, sizeof buf, " players=%d", c.I32());
      return s + buf;
    case GameMessageKind::kRelay: {
      const int target = c.U8();
      std::snprintf(buf, sizeof buf, " target=%d inner=", target);
      s += buf;
      // One byte of target and two of header are needed before there is an inner message to
      // describe. Each level takes 3 bytes off the payload, so the recursion ends even for relays
      // nested in unchecked data.
      if (m.payload.size() >= 3) {
        GameMessage inner;
        inner.type = m.payload[1];
        inner.side = m.payload[2];
        inner.payload.assign(m.payload.begin() + 3, m.payload.end());
        s += "[" + DescribeGameMessage(inner) + "]";
      }
      return s;
    }
    default:
      if (!m.payload.empty()) {
        s += " data=";
        AppendHex(s, m.payload, 0);
      }
      return s;
  }
}
