// The side table and the game lock: one manager of sides for every game mode
// (at most 16 sides with their members and the attitude matrix), the lock under
// which the main loop and the network threads run, the queue of incoming game
// messages and the routing of outgoing ones. The network client and server sit
// behind NetTransport and are created by the network code.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "MultiPlayer/GameMessage.h"
#include "MultiPlayer/MessageWire.h"
#include "MultiPlayer/Sides.h"
#include "core/HookTable.h"
#include "core/SafeList.h"
#include "game/GameModes.h"

// Actors are kept as their world-object base, as every object list keeps them.
class WorldObject;
class TextReader;
class TextWriter;

using HRESULT = std::int32_t;
constexpr HRESULT kNetOk = 0;
constexpr HRESULT kNetFail = static_cast<HRESULT>(0x80004005u);  // E_FAIL
// The results a join ends with (the codes GetNetworkErrorText knows).
constexpr HRESULT kNetConnectionLost = static_cast<HRESULT>(0x80158160u);
constexpr HRESULT kNetHostRejected = static_cast<HRESULT>(0x80158260u);
constexpr HRESULT kNetInvalidPassword = static_cast<HRESULT>(0x80158410u);
constexpr HRESULT kNetInvalidVersion = static_cast<HRESULT>(0x80158460u);
constexpr HRESULT kNetNoResponse = static_cast<HRESULT>(0x80158510u);
constexpr HRESULT kNetSessionFull = static_cast<HRESULT>(0x80158610u);
constexpr HRESULT kNetTimedOut = static_cast<HRESULT>(0x80158630u);

constexpr int kNoPlayer = 64;          // a side without a player number
constexpr int kPlayerSideId = 1001;    // quest side id of the player's actors
constexpr int kPlayerNameLength = 34;  // longest saved player name

enum : std::uint8_t { atAllied = 0, atHostile = 1, atNeutral = 2 };

// The player record of a side (saved as ManID, PlayerName, AI, Type, AssignedToRole).
struct PlayerRecord {
  int playerNumber = kNoPlayer;  // one byte on the wire
  bool ai = false;               // computer-controlled
  int playerId = -1;             // connection id, -1 while no player is present
  std::string name;              // at most kPlayerNameLength bytes
  int type = 0;
  int assignedToRole = 0;
  void SetName(const std::string& n);
  // ManID, PlayerName, AI, Type, AssignedToRole, in this order.
  void Save(TextWriter& w) const;
  bool Load(TextReader& r);
};

// One of a side's six portrait picks: drawn once, then kept.
struct PortraitChoice {
  int index = -1;
  // The kept index, or a new one drawn from `count` portraits (-1 for none).
  int Pick(int count);
};

// The kind of a side played by the computer (GameSide::m_Kind).
inline constexpr int kComputerSideKind = 1;

class GameSide {
 public:
  explicit GameSide(int index) : m_Index(index) {}
  GameSide(const GameSide&) = delete;
  GameSide& operator=(const GameSide&) = delete;
  int Index() const { return m_Index; }
  int MemberCount() const { return m_Members.Count(); }
  bool HasMember(const WorldObject* a) const;

  int m_Index;
  PlayerRecord m_Player;
  bool m_Counted = false;
  int m_Kind = 1;     // kComputerSideKind, 2 scripted, 3 idle
  int m_AiLevel = 1;  // a computer side's skill: 0 weaker, 1 as written, 2 stronger
  int m_Team = 0;
  int m_NameSlot = -1;  // entry of the side-name table this side holds
  std::array<PortraitChoice, 6> m_Portraits;
  SafeList m_Members;  // actors
};

// The client or server connection. Sends never block on the game lock.
class NetTransport {
 public:
  virtual ~NetTransport() = default;
  virtual void SendToServer(const GameMessage& m) = 0;
  virtual void SendToAll(const GameMessage& m) = 0;
  virtual void SendToPlayer(int playerNumber, const GameMessage& m) = 0;
  // Wraps the message for relay by the server to the player of `side`.
  virtual void RelayToSide(int side, const GameMessage& m) = 0;
  virtual void Service() {}
  virtual void Close() {}
  // A server ends a player's connection (nothing for an unknown number).
  virtual void Kick(int /*playerNumber*/) {}
};

// What the side table asks of subsystems above it: the actors it puts on
// sides, the tactical AI, the shell's pause record and player names, and the
// network code and the recorder. The composition root installs the game's
// table; tests install their own, or hand one to a manager of their own.
class MultiPlayerHooks : public HookTable {
 public:
  MultiPlayerHooks() : HookTable("MultiPlayerHooks") {}
  // Actors.
  SQ_HOOK(Actors, SetActorSide, (WorldObject*, int /*side*/))
  SQ_HOOK_R(Actors, int, ActorSideId, (WorldObject*), 0)
  SQ_HOOK(Actors, KillActor, (WorldObject*))  // dies with an empty kill record
  SQ_HOOK(TacticalAi, RemoveFromAiGroup, (WorldObject*))
  SQ_HOOK(Shell, RenumberDeadActors, (int /*from*/, int /*to*/))
  // Tactical AI.
  SQ_HOOK(TacticalAi, OnSideRemovedFromAi, (int /*side*/))
  // A side moved down a slot: its groups go with it.
  SQ_HOOK(TacticalAi, MoveSideAi, (int /*from*/, int /*to*/))
  // The game and its pause record.
  SQ_HOOK(Shell, CopyPauseSideSlot, (int /*from*/, int /*to*/))
  // A side slot fell empty: whatever was kept for it must not pass to the next side there.
  SQ_HOOK(Shell, ClearPauseSideSlot, (int /*slot*/))
  SQ_HOOK(Shell, UpdatePauseRealTime, (float /*real*/))
  SQ_HOOK(Shell, ClearSlomoRule, ())
  // A side's player left: its pause requests go (before its slot is reused).
  SQ_HOOK(Shell, ForgetSidePauseRequests, (int /*side*/))
  SQ_HOOK_R(Shell, std::string, LastPlayerName, (), std::string())
  SQ_HOOK_R(Shell, std::string, DefaultPlayerName, (), std::string("Player"))
  // Network code and recorder.
  SQ_HOOK(Network, MatchTimers, (float /*real*/))
  // The match is over: the winning colour or the draw code in `result` (may be null).
  SQ_HOOK_R(Network, bool, IsDecided, (int* /*result*/), false)
  SQ_HOOK_R(Recorder, bool, IsRecording, (), false)
  SQ_HOOK(Recorder, RecordOutgoing, (const GameMessage&))
  SQ_HOOK(Recorder, RecorderTick, (float /*real*/))
  // The DirectPlay-style client (mode 2) or server (mode 3); none until the network code exists.
  SQ_HOOK_R(Network, std::unique_ptr<NetTransport>, CreateTransport, (NetworkRole /*mode*/), nullptr)
  SQ_HOOK_R(Network, int, FacePortraitCount, (), 0)
};

// The game's table (never null: the defaults unless one was installed).
MultiPlayerHooks& GetMultiPlayerHooks();
void SetMultiPlayerHooks(MultiPlayerHooks* hooks);

class MultiPlayerManager {
 public:
  // Without hooks of its own the manager uses the game's table.
  explicit MultiPlayerManager(MultiPlayerHooks* hooks = nullptr);
  ~MultiPlayerManager();
  MultiPlayerManager(const MultiPlayerManager&) = delete;
  MultiPlayerManager& operator=(const MultiPlayerManager&) = delete;

  MultiPlayerHooks& Hooks() const { return m_Hooks ? *m_Hooks : GetMultiPlayerHooks(); }

  // The game lock: recursive; the depth counter changes only while it is held.
  void Lock();
  void Unlock();
  int LockDepth() const { return m_LockDepth.load(); }
  bool HoldsLock() const;
  // Lets other threads in: releases one level when this thread holds the lock.
  bool ReleaseLockOnce();

  // Sides.
  int AddSide(bool counted);
  int CreateLocalSide();
  int AssignToSide(WorldObject* actor);
  int RemoveSide(int index);
  // Removes every side without members except the local player's.
  void RemoveEmptySides();
  void MergeSides(int into, int from);
  void MergeSidesWithSameAttitudes();
  void RemoveSideNetwork(int index);
  void SetAttitudesByTeam();
  int FindSideByPlayer(int playerNumber) const;
  int CountHostileActors(int side) const;
  bool IsHostileToLocal(int side) const;
  bool IsLocalSideOut() const;
  void ClearSides();
  void AddMember(int side, WorldObject* actor);
  void RemoveMember(int side, WorldObject* actor);
  void KillAllMembers(int side);
  // A player the server admitted gets a side at the end of the table (his
  // connection's number, his name, not the computer's); the side's index,
  // or -1 when the table is full or the number is taken.
  int AddPlayerSide(int playerNumber, const std::string& name);
  // The side of a player who left goes (its pause requests first); the
  // removed side's index, or kNoSide when no side has that number.
  int RemovePlayerSide(int playerNumber);
  // The player list (type 5's form) of this table.
  void WritePlayerList(std::vector<std::uint8_t>& out) const;
  // A client's table becomes the server's list: sides of players not in it
  // go, the others take their entry's place and values, new players get
  // sides. False (nothing changed) for a list that does not name this
  // machine's player or cannot be read.
  bool ApplyPlayerList(const std::uint8_t* data, std::size_t size);

  int SideCount() const { return m_SideCount; }
  GameSide* Side(int index) const;
  GameSide* LocalSide() const { return m_LocalSide; }
  int LocalSideIndex() const { return m_LocalSide ? m_LocalSide->m_Index : kNoSide; }
  // Inline: the senses ask it for every pair of soldiers every frame.
  std::uint8_t Attitude(int from, int to) const {
    if (from < 0 || from >= kMaxSides || to < 0 || to >= kMaxSides) return atNeutral;
    return m_Attitudes[from][to];
  }
  void SetAttitude(int from, int to, std::uint8_t value);

  // NumSides, each side's player record, PlayerSideIndex and the 256 entries
  // of AttitudeMatrix (the caller writes the section key "MPManager").
  bool Save(TextWriter& w) const;
  // Reads the same in local mode; a save with a bad count, side index or
  // attitude is refused as a whole and leaves one fresh local side.
  bool Load(TextReader& r);

  // Network.
  HRESULT SetNetworkMode(NetworkRole mode);
  HRESULT CloseSession();
  NetworkRole NetworkMode() const { return m_NetworkMode; }
  // The network code (or a test) hands over the client or server it made.
  void AttachTransport(std::unique_ptr<NetTransport> t, NetworkRole mode);
  NetTransport* Transport() const { return m_Transport.get(); }
  // The server sends a player away; his leaving removes his side.
  void KickPlayer(int playerNumber);
  // Stamps the local side on a message of no side, sends it to the server
  // (client) or everybody (server), queues a copy here with queueLocally and
  // records it while recording. The caller keeps the message.
  void Send(GameMessage& m, bool queueLocally);
  void SendTo(int side, GameMessage& m);
  // Any thread: appends to the incoming queue.
  void QueueIncoming(GameMessagePtr m);
  std::size_t IncomingCount();
  // The oldest queued message; null when none, or the queue stayed locked
  // for 10 ms.
  GameMessagePtr TakeIncoming();
  // At most kMessagesPerFrame messages a call; a wait for the queue longer
  // than 10 ms ends the drain until the next frame.
  void ProcessQueue();
  static constexpr int kMessagesPerFrame = 50;
  // Applies one message: one of this machine's own (player -1) at once; one
  // from a connection only after its sender, its side and the match state
  // allow it. False when refused or without a receiver.
  bool Dispatch(GameMessage& m);
  // Where messages from a connection come from on this machine.
  MessageSource IncomingSource() const;
  // The limits a received form is checked against: this side table's count.
  WireLimits Limits() const;
  void Tick(float realStep);
  // The id of the next action this machine announces (post-increment).
  int NextActionId() { return m_NextActionId++; }

  std::uint8_t m_Attitudes[kMaxSides][kMaxSides];
  int m_MatchPhase = 0;  // 0 none, 1 waiting for players, 2 a game runs
  // Loaded flag of each side slot; moves with its side.
  std::array<bool, kMaxSides> m_Loaded{};
  int m_MatchField1 = 0, m_MatchField2 = 0;
  bool m_Dispatching = false;

 private:
  void MoveSide(int from, int to);
  // Two sides change places with their attitudes, members and loaded flags
  // (the lobby's reordering: nothing else is kept per slot yet).
  void SwapSides(int a, int b);
  void EmptyQueue();

  MultiPlayerHooks* m_Hooks = nullptr;

  std::recursive_mutex m_GameLock;
  std::atomic<int> m_LockDepth{0};
  std::atomic<std::thread::id> m_LockOwner{};

  bool AcceptFromConnection(GameMessage& m);
  bool DispatchRelay(GameMessage& m);

  std::timed_mutex m_QueueLock;
  std::deque<GameMessagePtr> m_Incoming;

  GameSide* m_Sides[kMaxSides] = {};
  GameSide* m_LocalSide = nullptr;
  int m_SideCount = 0;
  int m_NextPlayerNumber = 1;
  int m_NextActionId = 0;
  NetworkRole m_NetworkMode = NetworkRole::None;
  std::unique_ptr<NetTransport> m_Transport;
};

extern MultiPlayerManager* gMultiPlayer;

// The one answer to "is this a network game" and "which end is this": the
// role of this machine (None without a manager), whatever the game type (a
// multiplayer match played on one machine is no network session; the game
// type says whether it is a match: IsMultiplayerGame).
NetworkRole CurrentNetworkRole();
// A network client or server.
bool IsNetworkSession();
bool IsNetworkServer();
bool IsNetworkClient();
// The side is played by the computer (a bot side); false without a manager or side.
bool IsBotSide(int side);

// Game code's messages of the local side, made from a payload; each does
// nothing without a manager.
// To everybody (Send records it while recording).
void SendGameMessage(int type, const std::vector<std::uint8_t>& payload);
inline void SendGameMessage(GameMessageKind kind, const std::vector<std::uint8_t>& payload) {
  SendGameMessage(WireType(kind), payload);
}
// To the player of each side named (once each; a side outside the table,
// such as 64 for ours or a bot's, gets nothing), then recorded once unless
// `record` is false.
void SendGameMessageTo(std::initializer_list<int> sides, int type, const std::vector<std::uint8_t>& payload,
                       bool record = true);
inline void SendGameMessageTo(std::initializer_list<int> sides, GameMessageKind kind,
                              const std::vector<std::uint8_t>& payload, bool record = true) {
  SendGameMessageTo(sides, WireType(kind), payload, record);
}
// Recorded as outgoing while recording, sent nowhere.
void RecordGameMessage(int type, const std::vector<std::uint8_t>& payload);
void RecordGameMessage(const GameMessage& m);
// On the server, every remote player except the sender's side and
// `skipSide` gets a copy of a message from another machine.
void RelayGameMessage(const GameMessage& m, int senderSide, int skipSide = kNoSide);
// What the server does with a player's event the others must see: passes it
// on to every remote player but the sender (m.side) and `skipSide`, and
// records it as outgoing. Nothing on a client or for this machine's own.
void PassOnAndRecord(const GameMessage& m, int skipSide = kNoSide);

// Holds the game lock for a scope (no-op without a manager).
class GameLockGuard {
 public:
  explicit GameLockGuard(MultiPlayerManager* m) : m_(m) {
    if (m_) m_->Lock();
  }
  ~GameLockGuard() {
    if (m_) m_->Unlock();
  }
  GameLockGuard(const GameLockGuard&) = delete;
  GameLockGuard& operator=(const GameLockGuard&) = delete;

 private:
  MultiPlayerManager* m_;
};

// The side-name table: 24 names (localised strings 646..669), each used once
// while free ones remain.
void LoadSideNameTable(const std::vector<std::string>& names);
// Picks a random free entry (any entry when all are used); returns its slot.
int PickSideName(std::string& out);
void ReleaseSideName(int slot);

// DirectPlay-style result codes and the localised string each one shows.
int NetworkErrorStringId(HRESULT code);
// The localised text of a result code (any unknown code: string 645).
const char* GetNetworkErrorText(HRESULT code);
