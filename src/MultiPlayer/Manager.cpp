/*
 * Keeps the table of sides, the attitudes between them and the session's message traffic. Sides
 * fill the slots from 0 without gaps, so removing one shifts the later ones down, and attitudes,
 * loaded flags and the actors' side numbers must move along. Incoming messages wait in a locked
 * queue; Tick services the transport and drains the queue through Dispatch, which checks what came
 * over a connection before routing it. Outgoing messages go to the transport, to the own queue or
 * to both. Changing the network mode closes the session and starts again with a single local side.
 */
#include "MultiPlayer/Manager.h"

#include "MultiPlayer/Scenario.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "MultiPlayer/MessageRoutes.h"
#include "MultiPlayer/NetStats.h"
#include "MultiPlayer/Recorder.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "game/GameModes.h"

// The free functions here treat null as "no session". The destructor clears it only when it points
// at the manager being destroyed.
MultiPlayerManager* gMultiPlayer = nullptr;

bool IsBotSide(int side) {
  const GameSide* s = gMultiPlayer ? gMultiPlayer->Side(side) : nullptr;
  return s && s->m_Player.ai;
}

NetworkRole CurrentNetworkRole() { return gMultiPlayer ? gMultiPlayer->NetworkMode() : NetworkRole::None; }

bool IsNetworkSession() {
  const NetworkRole role = CurrentNetworkRole();
  return role == NetworkRole::Client || role == NetworkRole::Server;
}

bool IsNetworkServer() { return CurrentNetworkRole() == NetworkRole::Server; }

bool IsNetworkClient() { return CurrentNetworkRole() == NetworkRole::Client; }

// ---- messages ----

GameMessagePtr MakeGameMessage(int type, int side) {
  GameMessagePtr m = NewGameMessage();
  m->type = type;
  m->side = side;
  return m;
}

// The form check marks are not copied: they stay at -1, so a copy counts as unchecked.
GameMessagePtr CopyGameMessage(const GameMessage& m) {
  GameMessagePtr copy = NewGameMessage();
  copy->type = m.type;
  copy->side = m.side;
  copy->player = m.player;
  copy->payload.assign(m.payload.begin(), m.payload.end());
  return copy;
}

// ---- player record, portraits ----

void PlayerRecord::SetName(const std::string& n) {
  name = n.substr(0, std::min<std::size_t>(n.size(), kPlayerNameLength));
}

void PlayerRecord::Save(TextWriter& w) const {
  w.WriteKey("ManID");
  w.WriteInt(playerNumber);
  w.WriteKey("PlayerName");
  w.WriteQuoted(name);
  w.WriteKey("AI");
  w.WriteByte(ai ? 1 : 0);
  w.WriteKey("Type");
  w.WriteInt(type);
  w.WriteKey("AssignedToRole");
  w.WriteInt(assignedToRole);
}

bool PlayerRecord::Load(TextReader& r) {
  r.SkipKeyword("ManID");
  int number = r.ReadInt();
  r.SkipKeyword("PlayerName");
  std::string n = r.ReadQuoted();
  r.SkipKeyword("AI");
  bool isAi = r.ReadBool();
  r.SkipKeyword("Type");
  int t = r.ReadInt();
  r.SkipKeyword("AssignedToRole");
  int role = r.ReadInt();
  // Tested before the first field is assigned, so a refused record leaves this one as it was.
  // kNoPlayer itself is accepted.
  if (number < 0 || number > kNoPlayer) {
    LogMessage(5, "Saved player number %d refused", number);
    return false;
  }
  playerNumber = number;
  SetName(n);
  ai = isAi;
  type = t;
  assignedToRole = role;
  return true;
}

// The first successful pick is remembered and returned from then on, whatever count says later.
// With nothing to pick from, the choice stays open for a later call.
int PortraitChoice::Pick(int count) {
  if (index >= 0) return index;
  if (count <= 0) return -1;
  index = RandomInt(count);
  return index;
}

bool GameSide::HasMember(const WorldObject* a) const { return m_Members.Contains(a); }

namespace {
// A snapshot of the list: callers remove members or call hooks while they walk it, which would
// upset a walk over the live nodes.
std::vector<WorldObject*> MembersOf(const GameSide& s) {
  std::vector<WorldObject*> out;
  for (SafeListNode* n = s.m_Members.Head(); n; n = n->next) out.push_back(static_cast<WorldObject*>(n->value));
  return out;
}
}  // namespace

// ---- side names ----

namespace {
struct SideName {
  std::string text;
  bool used = false;
};
std::vector<SideName> g_sideNames;
}  // namespace

// Replaces the table and marks each name free. A slot handed out earlier is an index into the old
// table, so names are best loaded before sides take any.
void LoadSideNameTable(const std::vector<std::string>& names) {
  g_sideNames.clear();
  for (const auto& n : names) g_sideNames.push_back({n, false});
}

// Draws at random among the unused names. Once each is in use it draws from the whole table, so
// names can then repeat. Returns the slot to give back with ReleaseSideName, or -1 with an empty
// name when no table is loaded.
int PickSideName(std::string& out) {
  out.clear();
  if (g_sideNames.empty()) return -1;
  std::vector<int> freeSlots;
  for (int i = 0; i < int(g_sideNames.size()); ++i)
    if (!g_sideNames[i].used) freeSlots.push_back(i);
  int slot;
  if (freeSlots.empty())
    slot = RandomInt(int(g_sideNames.size()));
  else
    slot = freeSlots[RandomInt(int(freeSlots.size()))];
  g_sideNames[slot].used = true;
  out = g_sideNames[slot].text;
  return slot;
}

void ReleaseSideName(int slot) {
  if (slot >= 0 && slot < int(g_sideNames.size())) g_sideNames[slot].used = false;
}

// ---- manager ----

MultiPlayerManager::MultiPlayerManager(MultiPlayerHooks* hooks) : m_Hooks(hooks) {
  for (auto& row : m_Attitudes)
    for (auto& a : row) a = atHostile;
  for (int i = 0; i < kMaxSides; ++i) m_Attitudes[i][i] = atAllied;
  CreateLocalSide();
}

MultiPlayerManager::~MultiPlayerManager() {
  // The connection goes first: it delivers into this manager, so the sides and the queue must
  // outlast it.
  if (m_Transport) {
    m_Transport->Close();
    m_Transport.reset();
  }
  ClearSides();
  EmptyQueue();
  if (gMultiPlayer == this) gMultiPlayer = nullptr;
}

MultiPlayerHooks& GetMultiPlayerHooks() { return HookSlot<MultiPlayerHooks>::Get(); }

void SetMultiPlayerHooks(MultiPlayerHooks* hooks) { HookSlot<MultiPlayerHooks>::Set(hooks); }

// ---- game lock ----

void MultiPlayerManager::Lock() {
  m_GameLock.lock();
  // Owner and depth change only while the mutex is held. HoldsLock can therefore read them without
  // it: a thread that is not the owner finds another id or a depth of 0.
  m_LockOwner.store(std::this_thread::get_id());
  ++m_LockDepth;
}

void MultiPlayerManager::Unlock() {
  if (!HoldsLock()) {
    // Releasing a lock this thread does not hold would corrupt the owner's count.
    LogMessage(5, "Game lock released by a thread that does not hold it; ignored");
    return;
  }
  // The owner is wiped before the mutex is let go; done afterwards, it could erase the id of the
  // thread that took the lock next.
  if (--m_LockDepth == 0) m_LockOwner.store(std::thread::id{});
  m_GameLock.unlock();
}

bool MultiPlayerManager::HoldsLock() const {
  return m_LockDepth.load() > 0 && m_LockOwner.load() == std::this_thread::get_id();
}

// Gives up one level only. The result tells the caller whether it has a matching Lock to make
// afterwards, as CloseSession does.
bool MultiPlayerManager::ReleaseLockOnce() {
  if (!HoldsLock()) return false;
  Unlock();
  return true;
}

// ---- sides ----

GameSide* MultiPlayerManager::Side(int index) const {
  if (index < 0 || index >= m_SideCount) return nullptr;
  return m_Sides[index];
}

void MultiPlayerManager::SetAttitude(int from, int to, std::uint8_t value) {
  if (from < 0 || from >= kMaxSides || to < 0 || to >= kMaxSides || value > atNeutral) {
    LogMessage(5, "Attitude %d of side %d towards side %d refused", int(value), from, to);
    return;
  }
  // A side is allied with itself whatever value is passed; the code that compares rows of the
  // matrix counts on that diagonal.
  m_Attitudes[from][to] = from == to ? std::uint8_t(atAllied) : value;
}

// Appends a side in the first free slot and returns its index, or -1 when the table is full.
// `counted` makes it a computer side with a player number of its own; otherwise the caller has to
// set the number.
int MultiPlayerManager::AddSide(bool counted) {
  if (m_SideCount >= kMaxSides) {
    ReportAssert("Not enough sides!");
    return -1;
  }
  int idx = m_SideCount;
  auto* side = new GameSide(idx);
  side->m_Counted = counted;
  side->m_Player.ai = counted;
  std::string name;
  side->m_NameSlot = PickSideName(name);
  side->m_Player.SetName(name);
  // The new side starts neutral in both directions, replacing the hostile values that unused slots
  // hold.
  for (int j = 0; j < idx; ++j) {
    m_Attitudes[idx][j] = atNeutral;
    m_Attitudes[j][idx] = atNeutral;
  }
  m_Attitudes[idx][idx] = atAllied;
  if (counted) {
    // A player who joined holds the number the connection gave him: a
    // computer side takes the next one nobody holds (two sides of one
    // number make every client refuse the player list).
    auto held = [this, idx](int n) {
      for (int j = 0; j < idx; ++j)
        if (m_Sides[j]->m_Player.playerNumber == n) return true;
      // kNoPlayer counts as held, so the counter steps over it. With 0, 1 and 2 taken and the
      // counter at 1, the new side gets 3 and the counter moves to 4.
      return n == kNoPlayer;
    };
    while (held(m_NextPlayerNumber)) ++m_NextPlayerNumber;
    side->m_Player.playerNumber = m_NextPlayerNumber++;
  }
  m_Sides[idx] = side;
  m_SideCount = idx + 1;
  return idx;
}

// The local side has player number 0. Its name comes from the hooks and replaces the one AddSide
// drew, whose slot stays reserved until the side goes.
int MultiPlayerManager::CreateLocalSide() {
  int idx = AddSide(false);
  if (idx < 0) return -1;
  GameSide* side = m_Sides[idx];
  side->m_Player.playerNumber = 0;
  side->m_Player.ai = false;
  std::string name = Hooks().LastPlayerName();
  if (name.empty()) name = Hooks().DefaultPlayerName();
  side->m_Player.SetName(name);
  m_LocalSide = side;
  return idx;
}

void MultiPlayerManager::AddMember(int side, WorldObject* actor) {
  GameSide* s = Side(side);
  if (!s || !actor) return;
  s->m_Members.PushBack(actor);
  Hooks().SetActorSide(actor, side);
}

void MultiPlayerManager::RemoveMember(int side, WorldObject* actor) {
  GameSide* s = Side(side);
  if (!s) return;
  // An actor that was not on this side's list keeps its AI group.
  if (!s->m_Members.Remove(actor)) return;
  Hooks().RemoveFromAiGroup(actor);
}

// Actors with the player's side id go to the local side, all others to side 1. Missing sides are
// made first: with an empty table the loop creates the local side at 0 and then a computer side at
// 1.
int MultiPlayerManager::AssignToSide(WorldObject* actor) {
  if (!actor) return kNoSide;
  if (Hooks().ActorSideId(actor) == kPlayerSideId) {
    if (!m_LocalSide && CreateLocalSide() < 0) return kNoSide;
    AddMember(m_LocalSide->m_Index, actor);
    return m_LocalSide->m_Index;
  }
  while (m_SideCount < 2) {
    int added = m_SideCount == 0 ? CreateLocalSide() : AddSide(true);
    if (added < 0) return kNoSide;
  }
  AddMember(1, actor);
  return 1;
}

void MultiPlayerManager::KillAllMembers(int side) {
  GameSide* s = Side(side);
  if (!s) return;
  // Each death normally takes the actor off the list; one that stays is taken
  // off here so the loop always ends.
  std::vector<WorldObject*> members = MembersOf(*s);
  for (WorldObject* a : members) {
    Hooks().KillActor(a);
    if (s->HasMember(a)) RemoveMember(side, a);
  }
}

// The target slot must already be vacated, since its pointer is overwritten without being freed.
// Attitudes are not moved here; RemoveSide has shifted them before it calls this.
void MultiPlayerManager::MoveSide(int from, int to) {
  GameSide* s = m_Sides[from];
  m_Sides[to] = s;
  m_Sides[from] = nullptr;
  s->m_Index = to;
  m_Loaded[to] = m_Loaded[from];
  m_Loaded[from] = false;
  Hooks().CopyPauseSideSlot(from, to);
  Hooks().MoveSideAi(from, to);
  for (WorldObject* a : MembersOf(*s)) Hooks().SetActorSide(a, to);
  Hooks().RenumberDeadActors(from, to);
}

void MultiPlayerManager::RemoveEmptySides() {
  // From the last down: a removal moves only the sides above it.
  for (int i = m_SideCount - 1; i >= 0; --i)
    if (m_Sides[i] && m_Sides[i] != m_LocalSide && m_Sides[i]->MemberCount() == 0) RemoveSide(i);
}

// Returns the number of sides left. Indexes above the removed one are stale afterwards, and
// removing the local side leaves the manager without one.
int MultiPlayerManager::RemoveSide(int index) {
  GameSide* s = Side(index);
  if (!s) {
    LogMessage(5, "RemoveSide: no side %d (of %d)", index, m_SideCount);
    return m_SideCount;
  }
  if (m_LocalSide == s) m_LocalSide = nullptr;
  if (IsMultiplayerGame() && m_MatchPhase != 0) KillAllMembers(index);
  // Must come before the later sides move down: otherwise the dead of this side would share their
  // number with the side that takes over the slot.
  Hooks().RenumberDeadActors(index, 0);
  Hooks().OnSideRemovedFromAi(index);
  ReleaseSideName(s->m_NameSlot);
  delete s;
  m_Sides[index] = nullptr;
  m_Loaded[index] = false;

  // Later sides move down one slot with their attitudes.
  std::uint8_t old[kMaxSides][kMaxSides];
  std::memcpy(old, m_Attitudes, sizeof old);
  // Maps a new index to the old one. When side 1 of four goes, new 0, 1 and 2 read from old 0, 2
  // and 3. The copy is needed because the matrix is rewritten in place.
  auto oldOf = [index](int n) { return n < index ? n : n + 1; };
  int newCount = m_SideCount - 1;
  for (int a = 0; a < newCount; ++a)
    for (int b = 0; b < newCount; ++b) m_Attitudes[a][b] = old[oldOf(a)][oldOf(b)];
  // The slot that falls free at the end goes back to the hostile default.
  for (int k = 0; k < kMaxSides; ++k) {
    m_Attitudes[newCount][k] = atHostile;
    m_Attitudes[k][newCount] = atHostile;
  }
  for (int a = 0; a < kMaxSides; ++a) m_Attitudes[a][a] = atAllied;
  // In ascending order, so each side moves into a slot that was emptied just before.
  for (int j = index + 1; j < m_SideCount; ++j) MoveSide(j, j - 1);
  Hooks().ClearPauseSideSlot(newCount);
  m_SideCount = newCount;
  return m_SideCount;
}

void MultiPlayerManager::MergeSides(int into, int from) {
  GameSide* dst = Side(into);
  GameSide* src = Side(from);
  if (!dst || !src || into == from) {
    LogMessage(5, "MergeSides: cannot merge side %d into side %d", from, into);
    return;
  }
  std::vector<WorldObject*> members = MembersOf(*src);
  // Taken off the old list before joining the new one, so no actor is on two lists at once.
  for (WorldObject* a : members) {
    RemoveMember(from, a);
    AddMember(into, a);
  }
  // When `from` lies below `into`, this shifts the surviving side down by one; the caller's `into`
  // is then out of date.
  RemoveSide(from);
}

void MultiPlayerManager::MergeSidesWithSameAttitudes() {
  // Each merge removes a side, so this ends after at most 15 merges.
  bool changed = true;
  while (changed) {
    changed = false;
    for (int a = 0; a < m_SideCount && !changed; ++a) {
      if (m_Sides[a] == m_LocalSide) continue;
      for (int b = a + 1; b < m_SideCount && !changed; ++b) {
        if (m_Sides[b] == m_LocalSide) continue;
        bool same = true;
        // The comparison includes the two sides' own columns. As each is allied with itself, two
        // sides match only when they are also allied with each other: two that share the same
        // enemies but are neutral to one another stay apart.
        for (int k = 0; k < m_SideCount && same; ++k) same = m_Attitudes[a][k] == m_Attitudes[b][k];
        if (same) {
          MergeSides(a, b);
          // Ends both inner loops; the scan starts over because the removal has renumbered the
          // sides.
          changed = true;
        }
      }
    }
  }
}

void MultiPlayerManager::RemoveSideNetwork(int index) {
  GameSide* s = Side(index);
  if (!s) return;
  bool network = m_NetworkMode == NetworkRole::Client || m_NetworkMode == NetworkRole::Server;
  // A side with a connected player is not taken out here: the server kicks the player and the side
  // stays in the table for now. On a client KickPlayer does nothing.
  if (network && s->m_Player.playerId != -1) {
    KickPlayer(s->m_Player.playerNumber);
    return;
  }
  RemoveSide(index);
  if (IsMultiplayerGame()) {
    GameMessagePtr list = MakeGameMessage(GameMessageKind::kSidesChanged);
    // Written after the removal, so the list shows the sides in their new slots.
    WritePlayerList(list->payload);
    Send(*list, false);
  }
}

void MultiPlayerManager::SetAttitudesByTeam() {
  // Overwrites the attitude of each pair of different sides in both directions, leaving only
  // allied or hostile; neutral does not survive this.
  for (int a = 0; a < m_SideCount; ++a)
    for (int b = 0; b < m_SideCount; ++b)
      if (a != b) m_Attitudes[a][b] = m_Sides[a]->m_Team == m_Sides[b]->m_Team ? atAllied : atHostile;
}

int MultiPlayerManager::FindSideByPlayer(int playerNumber) const {
  for (int i = 0; i < m_SideCount; ++i)
    if (m_Sides[i]->m_Player.playerNumber == playerNumber) return i;
  return kNoSide;
}

// Counts by the others' attitude towards this side, not by its own towards them; the matrix need
// not be symmetric.
int MultiPlayerManager::CountHostileActors(int side) const {
  if (side < 0 || side >= kMaxSides) return 0;
  int n = 0;
  for (int s = 0; s < m_SideCount; ++s)
    if (s != side && m_Attitudes[s][side] == atHostile) n += m_Sides[s]->MemberCount();
  return n;
}

int MultiPlayerManager::AddPlayerSide(int playerNumber, const std::string& name) {
  // 0 belongs to the local side, and the player list carries the number as one byte, hence the
  // limit of 255.
  if (playerNumber <= 0 || playerNumber > 255 || playerNumber == kNoPlayer) return -1;
  if (FindSideByPlayer(playerNumber) != kNoSide) {
    LogMessage(5, "Player %d already has a side; a second join refused", playerNumber);
    return -1;
  }
  // Not counted, so the counter for computer sides is left alone; AddSide skips numbers held by
  // players when it hands out the next one.
  const int index = AddSide(false);
  if (index < 0) return -1;
  PlayerRecord& p = m_Sides[index]->m_Player;
  p.playerNumber = playerNumber;
  p.playerId = playerNumber;
  p.ai = false;
  p.type = 1;
  p.assignedToRole = -1;
  // Without a name, the player keeps the one AddSide drew.
  if (!name.empty()) p.SetName(name);
  return index;
}

// Returns the index the side had before it was removed, which by then may belong to the next side.
// The local side is not removed this way.
int MultiPlayerManager::RemovePlayerSide(int playerNumber) {
  const int index = FindSideByPlayer(playerNumber);
  if (index == kNoSide || m_Sides[index] == m_LocalSide) return kNoSide;
  // While the slot is still the leaver's: the sides above move down into it.
  Hooks().ForgetSidePauseRequests(index);
  RemoveSide(index);
  return index;
}

// Writes the side count, one entry per side in slot order, then the scenario summary. Numbers of
// four bytes go lowest byte first. An entry is nine bytes plus the name: "Ann" takes 12, namely
// number, computer flag and type (3), role (4), length (1) and the name with its closing zero (4).
void MultiPlayerManager::WritePlayerList(std::vector<std::uint8_t>& out) const {
  auto i32 = [&out](std::int32_t v) {
    for (int b = 0; b < 4; ++b) out.push_back(std::uint8_t(std::uint32_t(v) >> (8 * b)));
  };
  i32(m_SideCount);
  for (int i = 0; i < m_SideCount; ++i) {
    const PlayerRecord& p = m_Sides[i]->m_Player;
    out.push_back(std::uint8_t(p.playerNumber));
    out.push_back(p.ai ? 1 : 0);
    out.push_back(std::uint8_t(p.type));
    i32(p.assignedToRole);
    const std::size_t n = std::min<std::size_t>(p.name.size(), kWireNameLength);
    // The length includes the closing zero, so even an empty name sends 1; ApplyPlayerList refuses
    // 0.
    out.push_back(std::uint8_t(n + 1));
    out.insert(out.end(), p.name.begin(), p.name.begin() + std::ptrdiff_t(n));
    out.push_back(0);
  }
  // The chosen scenario's summary (all zeros while none is chosen).
  if (CurrentScenario().valid)
    ScenarioSummary::FromScenario(CurrentScenario()).Write(out);
  else
    out.insert(out.end(), kScenarioSummaryBytes, 0);
}

// Both slots must hold a side; nothing here checks it.
void MultiPlayerManager::SwapSides(int a, int b) {
  if (a == b) return;
  std::swap(m_Sides[a], m_Sides[b]);
  m_Sides[a]->m_Index = a;
  m_Sides[b]->m_Index = b;
  std::swap(m_Loaded[a], m_Loaded[b]);
  // Rows first, then columns: both are needed so that each side keeps its view of the others and
  // theirs of it.
  for (int k = 0; k < kMaxSides; ++k) std::swap(m_Attitudes[a][k], m_Attitudes[b][k]);
  for (int k = 0; k < kMaxSides; ++k) std::swap(m_Attitudes[k][a], m_Attitudes[k][b]);
  for (int i : {a, b})
    for (WorldObject* actor : MembersOf(*m_Sides[i])) Hooks().SetActorSide(actor, i);
}

// Makes this table match the list: same players, same slots. The whole list is read into `entries`
// first, so one that is cut short or malformed is refused before any side is touched. Bytes after
// the last entry, such as the scenario summary, are not read here.
bool MultiPlayerManager::ApplyPlayerList(const std::uint8_t* data, std::size_t size) {
  struct Entry {
    int number = 0;
    bool ai = false;
    int type = 0;
    int role = -1;
    std::string name;
  };
  std::vector<Entry> entries;
  std::size_t at = 0;
  auto byte = [&](int& v) {
    if (at >= size) return false;
    v = data[at++];
    return true;
  };
  int count = 0;
  if (size < 4) return false;
  count = int(std::uint32_t(data[0]) | std::uint32_t(data[1]) << 8 | std::uint32_t(data[2]) << 16 |
              std::uint32_t(data[3]) << 24);
  at = 4;
  if (count < 1 || count > kMaxSides) return false;
  for (int i = 0; i < count; ++i) {
    Entry e;
    int ai = 0, n = 0;
    if (!byte(e.number) || !byte(ai) || !byte(e.type) || at + 4 > size) return false;
    e.ai = ai != 0;
    e.role = int(std::uint32_t(data[at]) | std::uint32_t(data[at + 1]) << 8 | std::uint32_t(data[at + 2]) << 16 |
                 std::uint32_t(data[at + 3]) << 24);
    at += 4;
    if (!byte(n) || n < 1 || at + std::size_t(n) > size) return false;
    e.name.assign(reinterpret_cast<const char*>(data + at), std::size_t(n - 1));
    // Cuts the name at the first zero inside it, so the stored length agrees with the text.
    e.name.resize(std::strlen(e.name.c_str()));
    at += std::size_t(n);
    // Two entries with one number would compete for the same side in the matching below. kNoPlayer
    // names nobody and may repeat.
    for (const Entry& seen : entries)
      if (seen.number == e.number && e.number != kNoPlayer) return false;
    entries.push_back(std::move(e));
  }
  // Without a local side this is -1, which no entry can hold as numbers are read from one byte;
  // the list is then refused.
  const int local = m_LocalSide ? m_LocalSide->m_Player.playerNumber : -1;
  auto listed = [&entries](int number) {
    for (const Entry& e : entries)
      if (e.number == number) return true;
    return false;
  };
  if (!listed(local)) {
    LogMessage(4, "A player list without this machine's player %d ignored", local);
    return false;
  }
  // Downwards, because a removal shifts only sides that were already looked at.
  for (int i = m_SideCount - 1; i >= 0; --i)
    if (m_Sides[i] != m_LocalSide && !listed(m_Sides[i]->m_Player.playerNumber)) RemoveSide(i);
  for (int j = 0; j < int(entries.size()); ++j) {
    const Entry& e = entries[std::size_t(j)];
    int k = -1;
    // Slots below j are settled, so the search starts at j. With players 0, 2, 3 here and 0, 3, 2
    // in the list, slot 1 swaps with slot 2 and the last entry is then in place.
    for (int i = j; i < m_SideCount && k < 0; ++i)
      if (m_Sides[i]->m_Player.playerNumber == e.number) k = i;
    if (k < 0) k = AddSide(false);
    if (k < 0) return false;
    SwapSides(j, k);
    GameSide* side = m_Sides[j];
    side->m_Player.playerNumber = e.number;
    side->m_Player.ai = e.ai;
    side->m_Counted = e.ai;
    side->m_Player.type = e.type;
    side->m_Player.assignedToRole = e.role;
    // Computer sides get -1, the mark by which RemoveSideNetwork tells them from connected
    // players.
    side->m_Player.playerId = e.ai ? -1 : e.number;
    if (!e.name.empty()) side->m_Player.SetName(e.name);
  }
  // A number this table held twice: the second goes.
  while (m_SideCount > int(entries.size()) && m_Sides[m_SideCount - 1] != m_LocalSide) RemoveSide(m_SideCount - 1);
  return true;
}

// Reads the local side's attitude towards the other, the opposite direction to CountHostileActors.
bool MultiPlayerManager::IsHostileToLocal(int side) const {
  if (!m_LocalSide || side < 0 || side >= m_SideCount) return false;
  return m_Attitudes[m_LocalSide->m_Index][side] == atHostile;
}

bool MultiPlayerManager::IsLocalSideOut() const {
  if (!IsMultiplayerGame() || m_MatchPhase != 2) return false;
  if (!m_LocalSide) return true;
  const Scenario& s = CurrentScenario();
  // A match of no scenario (a level played over a session): out without a player or members.
  if (!s.valid) return m_LocalSide->m_Player.playerId == -1 || m_LocalSide->m_Members.Empty();
  // Out: no role, or no members left while the match goes on.
  const int role = m_LocalSide->m_Player.assignedToRole;
  if (role < 0 || role >= s.NumRoles()) return true;
  // Once the match is decided, a side without members no longer counts as out.
  return m_LocalSide->m_Members.Empty() && !Hooks().IsDecided(nullptr);
}

// Leaves no side at all, not even the local one; a caller that goes on using the manager must
// follow with CreateLocalSide. Unlike RemoveSide, it kills no members.
void MultiPlayerManager::ClearSides() {
  for (int i = 0; i < kMaxSides; ++i) Hooks().ClearPauseSideSlot(i);
  for (int i = 0; i < m_SideCount; ++i) {
    ReleaseSideName(m_Sides[i]->m_NameSlot);
    delete m_Sides[i];
    m_Sides[i] = nullptr;
  }
  m_SideCount = 0;
  m_LocalSide = nullptr;
  // Back to 1, since 0 is the local side's number.
  m_NextPlayerNumber = 1;
  m_Loaded.fill(false);
  for (auto& row : m_Attitudes)
    for (auto& a : row) a = atHostile;
  for (int i = 0; i < kMaxSides; ++i) m_Attitudes[i][i] = atAllied;
}

// ---- save ----

bool MultiPlayerManager::Save(TextWriter& w) const {
  w.WriteKey("NumSides");
  w.WriteInt(m_SideCount);
  for (int i = 0; i < m_SideCount; ++i) m_Sides[i]->m_Player.Save(w);
  w.WriteKey("PlayerSideIndex");
  w.WriteInt(LocalSideIndex());
  w.WriteKey("AttitudeMatrix");
  // The full square is written whatever the side count, one row after the other; Load reads
  // exactly that many values.
  for (int a = 0; a < kMaxSides; ++a)
    for (int b = 0; b < kMaxSides; ++b) w.WriteInt(m_Attitudes[a][b]);
  return !w.Failed();
}

bool MultiPlayerManager::Load(TextReader& r) {
  SetNetworkMode(NetworkRole::Local);
  // Needed although the mode change has just cleared the table: closing the session creates a
  // fresh local side, which would otherwise occupy slot 0.
  ClearSides();
  // A refused save still leaves a usable table with one local side.
  auto refuse = [this](const char* why, int value) {
    LogMessage(5, "Saved side table refused: %s %d", why, value);
    ClearSides();
    CreateLocalSide();
    return false;
  };
  r.SkipKeyword("NumSides");
  int count = r.ReadInt();
  if (count < 1 || count > kMaxSides) return refuse("side count", count);
  std::vector<PlayerRecord> players(count);
  for (PlayerRecord& p : players)
    if (!p.Load(r)) return refuse("player record of side", int(&p - players.data()));
  r.SkipKeyword("PlayerSideIndex");
  int local = r.ReadInt();
  if (local < 0 || local >= count) return refuse("local side index", local);
  r.SkipKeyword("AttitudeMatrix");
  // Read into a local copy: AddSide below writes neutral attitudes for each new side, so the saved
  // matrix can only go in after the last of them.
  std::uint8_t att[kMaxSides][kMaxSides];
  for (int a = 0; a < kMaxSides; ++a)
    for (int b = 0; b < kMaxSides; ++b) {
      int v = r.ReadInt();
      if (v < atAllied || v > atNeutral) return refuse("attitude", v);
      att[a][b] = a == b ? std::uint8_t(atAllied) : std::uint8_t(v);
    }
  // Ends one above the highest saved number, so a computer side added later gets a new one: saved
  // numbers 0, 1 and 4 give 5. kNoPlayer is left out of the maximum.
  int nextNumber = 1;
  for (int i = 0; i < count; ++i) {
    AddSide(false);
    GameSide* side = m_Sides[i];
    // Kept because the saved record overwrites the whole player; an empty saved name falls back to
    // the drawn one.
    std::string name = side->m_Player.name;
    side->m_Player = players[i];
    if (side->m_Player.name.empty()) side->m_Player.SetName(name);
    side->m_Counted = side->m_Player.ai;
    if (side->m_Player.playerNumber != kNoPlayer) nextNumber = std::max(nextNumber, side->m_Player.playerNumber + 1);
  }
  m_NextPlayerNumber = nextNumber;
  m_LocalSide = m_Sides[local];
  std::memcpy(m_Attitudes, att, sizeof att);
  return true;
}

// ---- network ----

HRESULT MultiPlayerManager::SetNetworkMode(NetworkRole mode) {
  // Closing first means a new mode starts with an empty queue and only the local side. When no
  // connection can be made below, the mode stays None, as CloseSession left it.
  if (mode != NetworkRole::None) CloseSession();
  m_MatchPhase = 0;
  m_MatchField1 = m_MatchField2 = 0;
  switch (mode) {
    case NetworkRole::Local:
      m_NetworkMode = NetworkRole::Local;
      return kNetOk;
    case NetworkRole::Client:
    case NetworkRole::Server: {
      std::unique_ptr<NetTransport> t = Hooks().CreateTransport(mode);
      if (!t) {
        LogMessage(5, "Network mode %d: no network connection could be made", int(mode));
        return kNetFail;
      }
      AttachTransport(std::move(t), mode);
      return kNetOk;
    }
    default:
      return kNetFail;
  }
}

// Takes ownership. The old connection is closed before it is replaced, and a null one sets the
// mode to None whatever `mode` says.
void MultiPlayerManager::AttachTransport(std::unique_ptr<NetTransport> t, NetworkRole mode) {
  if (m_Transport) m_Transport->Close();
  m_Transport = std::move(t);
  m_NetworkMode = m_Transport ? mode : NetworkRole::None;
}

void MultiPlayerManager::KickPlayer(int playerNumber) {
  if (m_Transport && m_NetworkMode == NetworkRole::Server) m_Transport->Kick(playerNumber);
}

HRESULT MultiPlayerManager::CloseSession() {
  if (m_Transport) {
    // The network threads may be waiting for the game lock while they shut down.
    bool released = ReleaseLockOnce();
    m_Transport->Close();
    // Taken back only if it was given up, so the caller's own Unlock still matches.
    if (released) Lock();
  }
  // After Close, so that messages which arrived while the connection was shutting down go too.
  EmptyQueue();
  m_Transport.reset();
  m_NetworkMode = NetworkRole::None;
  ClearSides();
  CreateLocalSide();
  Hooks().ClearSlomoRule();
  return kNetOk;
}

// Stamps the local side on a message that has none, which changes the caller's message. Without a
// connection nothing travels, but queueing and recording still happen.
void MultiPlayerManager::Send(GameMessage& m, bool queueLocally) {
  if (m.side == kNoSide) m.side = LocalSideIndex();
  if (m_NetworkMode == NetworkRole::Client && m_Transport) {
    m_Transport->SendToServer(m);
    TheNetStats().CountSent(m);
  } else if (m_NetworkMode == NetworkRole::Server && m_Transport) {
    m_Transport->SendToAll(m);
    TheNetStats().CountSent(m);
  }
  // A copy, as the caller keeps its message. One made here has player -1, so Dispatch takes it
  // without the checks for connections.
  if (queueLocally) QueueIncoming(CopyGameMessage(m));
  if (Hooks().IsRecording()) Hooks().RecordOutgoing(m);
}

void MultiPlayerManager::SendTo(int side, GameMessage& m) {
  if (m.side == kNoSide) m.side = LocalSideIndex();
  GameSide* target = Side(side);
  if (!target) {
    LogMessage(5, "SendTo: no side %d; message %d dropped", side, m.type);
  } else if ((m_NetworkMode == NetworkRole::Client || m_NetworkMode == NetworkRole::Server) && m_Transport &&
             target != m_LocalSide) {
    // On the server a computer side has no connection; its messages are handled by this manager
    // itself.
    if (m_NetworkMode == NetworkRole::Server && target->m_Player.ai) {
      QueueIncoming(CopyGameMessage(m));  // a bot hosted here
    } else if (m_NetworkMode == NetworkRole::Server && target->m_Player.playerNumber != kNoPlayer) {
      m_Transport->SendToPlayer(target->m_Player.playerNumber, m);
      TheNetStats().CountSent(m);
    } else {
      // A client reaches other sides through the server. The server itself comes here only for a
      // side that is no computer's and has no player number.
      m_Transport->RelayToSide(side, m);
      TheNetStats().CountSent(m);
    }
  } else {
    // For the local side, or without a session, the message goes straight into the own queue.
    QueueIncoming(CopyGameMessage(m));
  }
}

void SendGameMessage(int type, const std::vector<std::uint8_t>& payload) {
  if (!gMultiPlayer) return;
  GameMessage m;
  m.type = type;
  m.side = gMultiPlayer->LocalSideIndex();
  m.payload = payload;
  gMultiPlayer->Send(m, false);
}

void SendGameMessageTo(std::initializer_list<int> sides, int type, const std::vector<std::uint8_t>& payload,
                       bool record) {
  if (!gMultiPlayer) return;
  for (auto s = sides.begin(); s != sides.end(); ++s) {
    // Skips a side that already appeared earlier in the list: for {2, 0, 2} the third entry finds
    // the first and is passed over.
    if (*s < 0 || *s >= kMaxSides || std::find(sides.begin(), s, *s) != s) continue;
    GameMessage m;
    m.type = type;
    m.side = gMultiPlayer->LocalSideIndex();
    m.payload = payload;
    gMultiPlayer->SendTo(*s, m);
  }
  // Recorded once however many sides it went to; SendTo records nothing itself.
  if (record) RecordGameMessage(type, payload);
}

void RecordGameMessage(int type, const std::vector<std::uint8_t>& payload) {
  if (!gMultiPlayer || !gMultiPlayer->Hooks().IsRecording()) return;
  GameMessage m;
  m.type = type;
  m.side = gMultiPlayer->LocalSideIndex();
  m.payload = payload;
  gMultiPlayer->Hooks().RecordOutgoing(m);
}

void RecordGameMessage(const GameMessage& m) {
  if (gMultiPlayer && gMultiPlayer->Hooks().IsRecording()) gMultiPlayer->Hooks().RecordOutgoing(m);
}

void RelayGameMessage(const GameMessage& m, int senderSide, int skipSide) {
  if (!gMultiPlayer || gMultiPlayer->NetworkMode() != NetworkRole::Server) return;
  for (int s = 0; s < gMultiPlayer->SideCount(); ++s) {
    const GameSide* side = gMultiPlayer->Side(s);
    // Left out are the server's own side, the sender, the side to skip, and sides without a
    // connection to send to.
    if (!side || side == gMultiPlayer->LocalSide() || s == senderSide || s == skipSide || side->m_Player.ai ||
        side->m_Player.playerNumber == kNoPlayer)
      continue;
    GameMessage copy;
    copy.type = m.type;
    // The sender's side is kept, so receivers see who acted and not the server that passed it on.
    copy.side = m.side;
    copy.payload = m.payload;
    gMultiPlayer->SendTo(s, copy);
  }
}

void PassOnAndRecord(const GameMessage& m, int skipSide) {
  // Only messages that came in by a connection go further; those made on this machine have player
  // -1.
  if (!IsNetworkServer() || m.player < 0) return;
  RelayGameMessage(m, m.side, skipSide);
  RecordGameMessage(m);
}

void MultiPlayerManager::QueueIncoming(GameMessagePtr m) {
  if (!m) return;
  std::lock_guard<std::timed_mutex> g(m_QueueLock);
  m_Incoming.push_back(std::move(m));
}

std::size_t MultiPlayerManager::IncomingCount() {
  std::lock_guard<std::timed_mutex> g(m_QueueLock);
  return m_Incoming.size();
}

void MultiPlayerManager::EmptyQueue() {
  std::deque<GameMessagePtr> q;
  {
    std::lock_guard<std::timed_mutex> g(m_QueueLock);
    // The messages are swapped out and freed after the lock is released, so threads that want to
    // queue do not wait for it.
    q.swap(m_Incoming);
  }
}

MessageSource MultiPlayerManager::IncomingSource() const {
  return m_NetworkMode == NetworkRole::Server ? MessageSource::kFromClient : MessageSource::kFromServer;
}

WireLimits MultiPlayerManager::Limits() const {
  WireLimits limits;
  limits.sideCount = m_SideCount;
  return limits;
}

// Decides whether a message from a connection may be acted on: known type, permitted sender,
// existing side, correct form, own side only, right phase. The order matters, since later tests
// use the side and the payload that earlier ones settled. On the server it also rewrites m.side.
bool MultiPlayerManager::AcceptFromConnection(GameMessage& m) {
  const GameMessageRow& row = GameMessageRowOf(m.type);
  auto refuse = [&](const char* why) {
    LogMessage(5, "%s from player %d (side %d) refused: %s", GameMessageName(m.type).c_str(), m.player, m.side, why);
    return false;
  };
  if (!row.name) return refuse("unknown type");
  if (row.sender == SenderClass::kLocal) return refuse("a local type never travels");
  const MessageSource source = IncomingSource();
  if (source == MessageSource::kFromClient) {
    // The connection says who sent it, never the header.
    m.side = FindSideByPlayer(m.player);
    if (m.side == kNoSide) return refuse("the player has no side");
    if (row.sender == SenderClass::kServerOnly) return refuse("only the server sends it");
  } else {
    if (row.sender == SenderClass::kClientOnly) return refuse("only clients send it");
  }
  // On a client a message may carry no side at all; any other value must be a slot in use.
  if (m.side != kNoSide && m.side >= m_SideCount) return refuse("no such side");
  // Checked when its batch was read, unless the side table changed since.
  if (const WireLimits limits = Limits(); !FormCheckedFor(m, source, limits))
    if (const char* why = CheckGameMessageForm(m, source, limits)) return refuse(why);
  // The payload bytes below are read without a length test, so this has to stay after the form
  // check.
  if (source == MessageSource::kFromClient) {
    // A client moves only its own pause time.
    if (IsKind(m, GameMessageKind::kActorCommand) && m.payload[0] == 3 && m.payload[2] != m.side)
      return refuse("pause time of another side");
    // A client's lobby wish (a role or a soldier, as the form check made
    // sure) touches only its own side and role.
    if (IsKind(m, GameMessageKind::kRoleRequest)) {
      const int sub = m.payload[0];
      if (sub == 0 && m.payload[1] != m.side) return refuse("role of another side");
      // m.side is a valid slot here, as it came from FindSideByPlayer and kNoSide was refused.
      const int ownRole = m_Sides[m.side]->m_Player.assignedToRole;
      if (sub == 4 && m.payload[1] != ownRole) return refuse("soldier of another role");
    }
  }
  // Phase 0 is the lobby and 2 a running match; in any other phase both gates refuse.
  if (row.gate == StateGate::kLobby && m_MatchPhase != 0) return refuse("only in the lobby");
  if (row.gate == StateGate::kRunning && m_MatchPhase != 2) return refuse("only while a match runs");
  return true;
}

// Unwraps a relayed message: target side, type, one byte that is passed over, then the inner
// payload. The bytes 3, 45, 1, 'h', 'i' give side 3 a message of type 45 with the payload "hi". It
// is passed on if the target is played elsewhere, otherwise handled here.
bool MultiPlayerManager::DispatchRelay(GameMessage& m) {
  if (m.payload.size() < 3) return false;
  GameMessage inner;
  const int target = m.payload[0];
  inner.type = m.payload[1];
  inner.side = m.side;  // the sender's, as the connection told it
  inner.player = m.player;
  inner.payload.assign(m.payload.begin() + 3, m.payload.end());
  GameSide* to = Side(target);
  const bool networked = m_NetworkMode == NetworkRole::Client || m_NetworkMode == NetworkRole::Server;
  if (networked && to && to != m_LocalSide && !(m_NetworkMode == NetworkRole::Server && to->m_Player.ai)) {
    // Passed on under the sender's side; the receiver checks it again.
    if (!AcceptFromConnection(inner)) return false;
    inner.player = -1;
    SendTo(target, inner);
    return true;
  }
  // The inner message still has its player number, so Dispatch checks it like one that came
  // directly. A relay within a relay loses at least three bytes at each level, so the recursion
  // ends.
  return Dispatch(inner);
}

// A player number of 0 or more marks a message from a connection: only these are counted as
// received and checked. False means it was refused or nobody took it.
bool MultiPlayerManager::Dispatch(GameMessage& m) {
  if (m.player >= 0) {
    TheNetStats().CountReceived(m);
    if (!AcceptFromConnection(m)) return false;
  }
  if (IsKind(m, GameMessageKind::kRelay)) return DispatchRelay(m);
  if (RouteGameMessage(m)) return true;
  LogMessage(4, "%s: no receiver yet (network subsystem); dropped", GameMessageName(m.type).c_str());
  return false;
}

GameMessagePtr MultiPlayerManager::TakeIncoming() {
  // Waits at most 10 ms for the lock, so the frame does not hang on a thread that is queueing.
  // Null can therefore also mean that the lock was busy; the messages stay for a later call.
  std::unique_lock<std::timed_mutex> g(m_QueueLock, std::chrono::milliseconds(10));
  if (!g.owns_lock() || m_Incoming.empty()) return nullptr;
  GameMessagePtr m = std::move(m_Incoming.front());
  m_Incoming.pop_front();
  return m;
}

void MultiPlayerManager::ProcessQueue() {
  // A handler that leads back here must not start a second drain inside the first.
  if (m_Dispatching) return;
  m_Dispatching = true;
  // Messages queued while dispatching (the server's own requests) join the
  // same drain while the frame's share lasts.
  for (int i = 0; i < kMessagesPerFrame; ++i) {
    GameMessagePtr m = TakeIncoming();
    if (!m) break;
    // Before Dispatch, which may rewrite the side; the recorder sees the message as it arrived.
    TheRecorder().RecordIncoming(*m);
    Dispatch(*m);
  }
  m_Dispatching = false;
}

void MultiPlayerManager::Tick(float realStep) {
  // Serviced before the queue is drained, so what this call queues can be handled in the same
  // frame.
  if (m_Transport) m_Transport->Service();
  if (IsMultiplayerGame() && m_MatchPhase == 2) {
    Hooks().UpdatePauseRealTime(realStep);
    Hooks().MatchTimers(realStep);
    // The server decides; so does a match played on one machine.
    if (m_NetworkMode != NetworkRole::Client) {
      int code = 0;
      if (Hooks().IsDecided(&code)) {
        GameMessagePtr over = MakeGameMessage(GameMessageKind::kSync);
        over->payload.push_back(std::uint8_t(code));
        // Queued here as well, so the deciding machine ends its match through the same message as
        // the clients.
        Send(*over, true);
      }
    }
  }
  ProcessQueue();
  Hooks().RecorderTick(realStep);
}

// ---- error texts ----

int NetworkErrorStringId(HRESULT code) {
  static const struct {
    std::uint32_t code;
    int id;
  } kTable[] = {
      {0x00000000u, 606}, {0x80004005u, 633}, {0x8007000Eu, 641}, {0x80158030u, 607}, {0x80158040u, 608},
      {0x80158060u, 631}, {0x80158070u, 609}, {0x80158100u, 610}, {0x80158110u, 611}, {0x80158130u, 612},
      {0x80158150u, 613}, {0x80158160u, 614}, {0x80158175u, 615}, {0x80158180u, 616}, {0x80158210u, 617},
      {0x80158220u, 618}, {0x80158230u, 632}, {0x80158250u, 619}, {0x80158260u, 634}, {0x80158270u, 620},
      {0x80158280u, 635}, {0x80158290u, 636}, {0x80158320u, 644}, {0x80158330u, 621}, {0x80158340u, 622},
      {0x80158370u, 637}, {0x80158410u, 638}, {0x80158450u, 623}, {0x80158460u, 624}, {0x80158480u, 625},
      {0x80158510u, 639}, {0x80158530u, 640}, {0x80158540u, 626}, {0x80158570u, 627}, {0x80158590u, 628},
      {0x80158600u, 629}, {0x80158610u, 642}, {0x80158630u, 643}, {0x80158640u, 630},
  };
  // Compared as unsigned, the way the table is written: 0x80158250, the result for a host that
  // does not exist, gives text 619. A code without an entry gets the general text 645.
  for (const auto& e : kTable)
    if (e.code == static_cast<std::uint32_t>(code)) return e.id;
  return 645;
}

const char* GetNetworkErrorText(HRESULT code) { return GetLocalString(NetworkErrorStringId(code)); }
