// The wire form of game messages and of the batches that carry them, and
// what each type may be: who may send it, in which match state it acts,
// whether recordings keep it, and the checked form of the payloads this
// library owns. Every byte here comes from another machine or a file, so a
// batch with one bad message is refused whole: once one message is wrong
// nothing after it can be trusted.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "MultiPlayer/GameMessage.h"
#include "MultiPlayer/Sides.h"

// Where bytes came from: a client reads what the server sent, the server
// what a client sent, playback what a recording holds.
enum class MessageSource : std::uint8_t { kFromServer = 0, kFromClient = 1, kRecording = 2 };
const char* MessageSourceName(MessageSource source);

// Who may send a type.
enum class SenderClass : std::uint8_t {
  kLocal,       // made by this machine's connection code for itself
  kServerOnly,  // clients refuse it from anyone but the server; the server never reads it
  kClientOnly,  // only clients send it; a client refuses it
  kEither,      // both ends send it; the receiver checks whose actors it names
};

// The match state in which a received type acts.
enum class StateGate : std::uint8_t { kAlways, kLobby, kRunning };

// What the reading machine knows that a form is checked against.
struct WireLimits {
  int sideCount = kMaxSides;
  int roleCount = 8;  // roles of the current scenario
};

// Most roles and soldiers a scenario holds; colours of the teams.
inline constexpr int kMaxScenarioRoles = 8;
inline constexpr int kRoleSoldiers = 6;
inline constexpr int kTeamColours = 8;
// Longest chat text, its zero included.
inline constexpr int kChatTextBytes = 255;
// Longest player name on the wire (without its zero).
inline constexpr int kWireNameLength = 34;
// The scenario summary's fixed size on the wire.
inline constexpr int kScenarioSummaryBytes = 111;
// The scenario GUID's field.
inline constexpr int kScenarioGuidBytes = 32;

// A batch entry's length takes one or two bytes (7 bits each): a message up
// to this size shares a packet; a larger one goes alone.
inline constexpr std::size_t kMaxBatchedMessage = 16383;
// No message or packet is larger.
inline constexpr std::size_t kMaxPacketBytes = 256 * 1024;

struct GameMessageRow {
  const char* name = nullptr;  // null: no such type
  SenderClass sender = SenderClass::kLocal;
  StateGate gate = StateGate::kAlways;
  bool recordable = false;
};
// The row of a wire type; a row without a name for numbers outside 1..54.
const GameMessageRow& GameMessageRowOf(int type);
// "gmChat"; "type 99" for an unknown number.
std::string GameMessageName(int type);

// Why a received message's header and payload cannot be taken from that
// source; null when they can. Types whose payload another library reads are
// checked here only for their size limit; their readers check the rest.
const char* CheckGameMessageForm(const GameMessage& m, MessageSource source, const WireLimits& limits);
// True when the message passed CheckGameMessageForm for that source under
// the same limits (ReadGameMessageBatch marks what it read).
bool FormCheckedFor(const GameMessage& m, MessageSource source, const WireLimits& limits);

// Header (type, side) and payload.
void WriteGameMessage(const GameMessage& m, std::vector<std::uint8_t>& out);

// Adds a message to a batch: true when it went in; false when it does not
// fit below `maxBytes` (flush the batch and start a new one) or is too large
// to share a packet (send it with WriteLoneMessage).
bool AppendToBatch(std::vector<std::uint8_t>& batch, const GameMessage& m, std::size_t maxBytes = kMaxPacketBytes);
// A packet of one message of any size up to kMaxPacketBytes.
void WriteLoneMessage(const GameMessage& m, std::vector<std::uint8_t>& out);

struct BatchRead {
  std::vector<GameMessagePtr> messages;  // empty when refused
  std::string error;                     // why the batch was refused
  std::size_t errorAt = 0;               // byte offset of the refused message
  int errorIndex = -1;                   // its index in the batch
  bool Refused() const { return !error.empty(); }
};
// Reads a packet; every message gets `player` (the connection's player
// number, -1 for a recording). A refused batch yields no messages and is logged.
BatchRead ReadGameMessageBatch(const std::uint8_t* data, std::size_t size, MessageSource source, int player,
                               const WireLimits& limits);

// One line per field for the developer tools: "chat text=\"hi\" team=0".
std::string DescribeGameMessage(const GameMessage& m);
