#include "app/AppScenario.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "Monster/actions/ActorCommandRoutes.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorDefs.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorItems.h"
#include "Monster/actors/ActorNetwork.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SightTable.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/Match.h"
#include "MultiPlayer/MessageRoutes.h"
#include "MultiPlayer/NetStats.h"
#include "MultiPlayer/Recorder.h"
#include "app/AppActorHooks.h"
#include "app/AppControllerHooks.h"
#include "app/AppMatchStats.h"
#include "app/AppMultiPlayerHooks.h"
#include "app/AppShellHooks.h"
#include "app/GameApplication.h"
#include "app/GameState.h"
#include "app/LevelEntry.h"
#include "app/TimeManager.h"
#include "console/Console.h"
#include "core/ByteCursor.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/SafeList.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "game/GameModes.h"
#include "inventory/pockets/ItemNet.h"
#include "inventory/pockets/PocketAnswers.h"
#include "inventory/pockets/PocketData.h"
#include "inventory/pockets/PocketSet.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "menus/MultiplayerScreens.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"
#include "platform/fs/FileSystem.h"
#include "platform/text/Encoding.h"
#include "platform/window/Window.h"
#include "render/RenderBatch.h"
#include "render/ScreenScale.h"
#include "rules/GameComplexity.h"
#include "strategic/StrategicWorld.h"
#include "strategic/ai/FacePortraits.h"
#include "tactical/controller/Controller.h"
#include "tactical/hud/ConsoleInfo.h"
#include "tactical/hud/LastPhrase.h"
#include "tactical/hud/NameLabels.h"
#include "ui/FacePictures.h"
#include "ui/ScreenManager.h"
#include "ui/UiRender.h"

namespace {

// The position of a definition in the game's table, -1 for none.
int DefinitionIndexOf(const ItemDef* def) {
  if (!def) return -1;
  for (int i = 1; i < ItemDefs().Count(); ++i)
    if (ItemDefs().ByIndex(i) == def) return i;
  return -1;
}

std::unique_ptr<Item> ItemFromNet(const std::vector<std::uint8_t>& net, int pocketType = 0) {
  std::size_t used = 0;
  return std::unique_ptr<Item>(ReadItemNet(net.data(), net.size(), &used, pocketType));
}

class Codec final : public ScenarioCodec {
 public:
  bool ReadItemText(TextReader& r, bool inventoryForm, std::vector<std::uint8_t>& net, std::string& error) override {
    std::unique_ptr<Item> item(inventoryForm ? LoadItemSpec(r) : Item::Load(r, nullptr, &error));
    if (!item) {
      if (error.empty()) error = "the item cannot be read";
      return false;
    }
    net.clear();
    if (!WriteItemNet(item.get(), net)) {
      error = "the item holds more than its network form carries";
      return false;
    }
    return true;
  }
  void WriteItemText(const std::vector<std::uint8_t>& net, bool inventoryForm, TextWriter& w) override {
    std::unique_ptr<Item> item = ItemFromNet(net);
    if (!item) return;
    inventoryForm ? item->SaveSpec(w) : item->Save(w);
  }
  std::size_t ItemNetSize(const std::uint8_t* data, std::size_t size, std::string& error) override {
    std::size_t used = 0;
    std::unique_ptr<Item> item(ReadItemNet(data, size, &used, 0, &error));
    return item ? used : 0;
  }
  std::string ItemDescription(const std::vector<std::uint8_t>& net) override {
    std::unique_ptr<Item> item = ItemFromNet(net);
    return item ? item->GetDescription() : std::string();
  }
  int FindItemDefinition(const std::string& name) override { return DefinitionIndexOf(FindItemDef(name)); }
  bool ReadSkills(TextReader& r, std::array<std::uint8_t, kScenarioSkillBytes>& packed) override {
    ::SkillInfo s;
    s.Load(r);
    for (int v : s.values)
      if (v < 0 || v > 255) return false;
    for (int v : s.InitialValues)
      if (v < 0 || v > 255) return false;
    s.Pack(packed.data());
    return true;
  }
  void WriteSkills(const std::array<std::uint8_t, kScenarioSkillBytes>& packed, TextWriter& w) override {
    ::SkillInfo s;
    s.Unpack(packed.data(), packed.size());
    s.Save(w);
  }
  int FindModel(const std::string& name) override { return PatrolPortraits().FindByModel(name.c_str()); }
  std::string ModelName(int index) override {
    const FacePortraitSet& set = PatrolPortraits();
    return index >= 0 && index < set.Count() ? set.entries[std::size_t(index)].model : std::string();
  }
  int ModelCount() override { return PatrolPortraits().Count(); }
};

class GameMatchWorld final : public MatchWorld {
 public:
  bool View(WorldObject* o, MatchActorView& v) override {
    ZMonster* a = AsActor(o);
    if (!a) return false;
    v.alive = !a->IsDead();
    v.pos = a->m_Position;
    v.health = a->BodyInfo.HP;
    const Item* hands = a->BodyInfo.GetItemInHands();
    v.handsItemDefinition = hands ? DefinitionIndexOf(hands->This) : -1;
    return true;
  }
  bool Frozen() override { return gApp && gApp->m_Pauser.IsPaused(); }
  float TimeScale() override {
    float scale = gTimeManager ? gTimeManager->Velocity() : 1.0f;
    if (gApp && gApp->m_Pauser.m_Slomo && (gApp->m_Pauser.m_Pause || gApp->m_Pauser.m_HardPause))
      scale *= gApp->m_Pauser.m_SlomoFactor;
    return scale;
  }
};

GameMatchWorld& GameWorldView() {
  static GameMatchWorld world;
  return world;
}

// The GUID the lobby's summary named last, and the one this client asked
// the server's file of.
std::string g_summaryGuid;
ScenarioSummary g_summary;
std::string g_requestedGuid;

// Label colours of the eight team colours.
constexpr std::uint32_t kColourTable[kScenarioColours] = {0xff3060ff, 0xffff3030, 0xff30c030, 0xffffd020,
                                                          0xffc040ff, 0xff30d0d0, 0xffff8020, 0xffe0e0e0};

bool Server() { return IsNetworkServer(); }

void SendToAll(GameMessageKind kind, const std::vector<std::uint8_t>& payload, bool queueLocally) {
  GameMessagePtr m = MakeGameMessage(kind);
  m->payload = payload;
  gMultiPlayer->Send(*m, queueLocally);
}

}  // namespace

ScenarioCodec& GameScenarioCodec() {
  static Codec codec;
  return codec;
}

int ComputerSkillValue(int value, int level) {
  const double factor = level == 0 ? 0.9 : level == 2 ? 1.1 : 1.0;
  return int(double(value) * factor);
}

ZMonster* CreateScenarioSoldier(const ScenarioSoldier& s, int side) {
  ScenarioCodec& codec = GameScenarioCodec();
  const std::string model = codec.ModelName(s.model);
  if (model.empty() || !IsSafeDataName(model.c_str(), "Scenario actor model")) return nullptr;
  // A model list entry names the actor's model and its portraits; the demo's
  // entries share the one soldier model.
  std::string file = model + ".act";
  if (!plat::fs::Exists("Actors\\Monsters\\" + file)) file = "soldier.act";
  auto* a = new ZMonster(0, s.pos, file.c_str(), false);
  a->WorldObject::SetAngles(0, Vec3YawTo(s.pos, s.target), 0);
  a->UpdateTransform(true);
  a->SideIndex = std::uint8_t(side);
  a->SetName(s.name.c_str());
  const FacePortraitSet& set = PatrolPortraits();
  if (s.model >= 0 && s.model < set.Count()) {
    const FacePortraitSet::Entry& e = set.entries[std::size_t(s.model)];
    // The portraits of the set's model; saves keep no face for a scenario's soldier.
    ActorFace& face = a->m_Identity.Face;
    face.SavedName.clear();
    face.Face = face.Large = e.model;
  }
  a->SkillInfo.Unpack(s.skills.data(), s.skills.size());
  a->BodyInfo.SetHP(float(a->SkillInfo.InitialValues[skHP]));
  a->BodyInfo.SetPHAll(float(a->SkillInfo.InitialValues[skEnergy]));
  a->BodyInfo.HP = float(a->SkillInfo.values[skHP]);
  a->BodyInfo.MaxPH = a->BodyInfo.PH;
  a->m_Vitals.MoveFactor = a->SkillInfo.GetMoveFactor();
  ActorHooks& h = ActorNeighbours();
  for (const ScenarioInventoryItem& it : s.inventory) {
    std::unique_ptr<Item> item = ItemFromNet(it.item, it.pocketType);
    if (!item) continue;
    PocketData* pocket = a->Inventory ? h.FindPocketByType(a->Inventory, it.pocketType) : nullptr;
    if (it.pocketType == 5) {
      if (a->BodyInfo.TakeInHands(item.get(), false, 0, false)) item.release();
    } else if (pocket && h.FitsAnywhere(pocket, item.get())) {
      item.release();
    }
    if (item)
      LogMessage(4, "Scenario soldier %s: an item has no pocket of type %d; left out", s.name.c_str(), it.pocketType);
  }
  a->StandIdle();
  return a;
}

namespace {

// Makes the enabled soldiers of a role for a side and joins them to it.
void MakeRoleSoldiers(MultiPlayerManager& mp, int side, const ScenarioRole& role, int localColour, int skillLevel) {
  GameSide* g = mp.Side(side);
  MatchParticipant entry;
  entry.playerNumber = g->m_Player.playerNumber;
  entry.name = g->m_Player.name;
  for (int k = 0; k < role.NumSoldiers(); ++k) {
    if (k >= kScenarioRoleSoldiers || !role.slots[std::size_t(k)]) continue;
    ZMonster* a = CreateScenarioSoldier(role.soldiers[std::size_t(k)], side);
    if (!a) {
      LogMessage(4, "Scenario: soldier %s of %s could not be made", role.soldiers[std::size_t(k)].name.c_str(),
                 role.name.c_str());
      continue;
    }
    if (g->m_Player.ai)
      for (int i = 0; i < kSkillCount; ++i)
        a->SkillInfo.values[i] = ComputerSkillValue(a->SkillInfo.values[i], skillLevel);
    mp.AddMember(side, a);
    if (entry.firstSoldier < 0) entry.firstSoldier = a->GUMID;
    entry.lastSoldier = a->GUMID;
    a->SetVisible(localColour < 0 || role.colour == localColour);
    if (side != mp.LocalSideIndex()) {
      const std::uint32_t colour = localColour < 0              ? kColourTable[role.colour & 7]
                                   : role.colour == localColour ? 0xff00ff00u
                                                                : 0xffff0000u;
      TheNameLabels().MakeLabel(*a, g->m_Player.name.c_str(), colour);
    }
  }
  MatchParticipants().push_back(std::move(entry));
}

}  // namespace

void StartScenarioGame(MultiPlayerManager& mp, bool addComputerRoles) {
  Scenario& s = CurrentScenario();
  const int sides = mp.SideCount();
  MatchParticipants().clear();
  // Teams by colour: a side without a role is a team of its own.
  auto teamsByColour = [&] {
    for (int side = 0; side < mp.SideCount(); ++side) {
      const int colour = SideColour(mp, side, s);
      mp.Side(side)->m_Team = colour >= 0 ? colour : kScenarioColours + side;
      mp.SetAttitude(side, side, atAllied);
    }
    mp.SetAttitudesByTeam();
  };
  teamsByColour();
  const int localColour = SideColour(mp, mp.LocalSideIndex(), s);
  std::vector<bool> taken(std::size_t(s.NumRoles()), false);
  for (int side = 0; side < sides; ++side) {
    const int role = SideRole(mp, side, s);
    if (role < 0) continue;
    taken[std::size_t(role)] = true;
    GameSide* g = mp.Side(side);
    if (g->m_Player.ai) g->m_Player.SetName(s.roles[std::size_t(role)].name);
    g->m_Player.type = 1;
    MakeRoleSoldiers(mp, side, s.roles[std::size_t(role)], localColour, g->m_AiLevel);
  }
  if (addComputerRoles) {
    for (int role = 0; role < s.NumRoles(); ++role) {
      if (taken[std::size_t(role)]) continue;
      const int side = mp.AddSide(true);
      if (side < 0) break;
      GameSide* g = mp.Side(side);
      g->m_Player.ai = true;
      g->m_Player.assignedToRole = role;
      g->m_Player.type = 1;
      g->m_Player.SetName(s.roles[std::size_t(role)].name);
      teamsByColour();
      MakeRoleSoldiers(mp, side, s.roles[std::size_t(role)], localColour, g->m_AiLevel);
    }
  }
  // The computer's sides run as the scenario says: search, defend, or
  // attack the place.
  if (Server() || !IsNetworkSession()) {
    ActorHooks& h = ActorNeighbours();
    for (int side = 0; side < mp.SideCount(); ++side) {
      GameSide* g = mp.Side(side);
      const int role = SideRole(mp, side, s);
      if (!g->m_Player.ai || role < 0 || g->MemberCount() == 0) continue;
      const ScenarioRole& r = s.roles[std::size_t(role)];
      std::vector<ZMonster*> actors;
      for (SafeListIter it(g->m_Members); it.Next();)
        if (ZMonster* a = AsActor(static_cast<WorldObject*>(it.Value()))) actors.push_back(a);
      const int behaviour = r.aiType == 0 ? 3 : r.aiType == 1 ? 4 : 2;
      const int level = g->m_AiLevel >= 0 && g->m_AiLevel <= 2 ? g->m_AiLevel : 1;
      const int group = h.CreateAiGroup(side, actors.data(), int(actors.size()), behaviour, level,
                                        r.aiType == 2 ? &r.attackPlace : nullptr, r.aiType == 2 ? 1 : 0);
      for (ZMonster* a : actors) a->m_Identity.AssignedToGroup = group;
    }
  }
  if (GameSide* local = mp.LocalSide(); local && local->MemberCount() > 0) {
    controller_shell::ControllerSetMode(2);
    SafeListIter it(local->m_Members);
    if (it.Next())
      if (ZMonster* first = AsActor(static_cast<WorldObject*>(it.Value()))) {
        SelectOnly(first);
        // The main actor starts the match looking about, with no order left.
        first->m_Perception.UpdateLookAtMe();
        first->m_Queue.ClearActions(false);
        CancelAiming(*first, false);
      }
  }
  FreeSightTable();
  BuildSightTable();
  if (Server()) {
    for (int side = 0; side < mp.SideCount(); ++side) {
      for (SafeListIter it(mp.Side(side)->m_Members); it.Next();) {
        ZMonster* a = AsActor(static_cast<WorldObject*>(it.Value()));
        if (!a) continue;
        for (int j = 0; j < mp.SideCount(); ++j) a->m_Perception.SetSeenByPlayer(j, mp.Attitude(j, side) == atAllied);
      }
    }
  }
  LogMessage(3, "Scenario %s: %d sides, %d roles placed", s.guid.c_str(), mp.SideCount(), s.NumRoles());
}

int PlaceScenarioObjects(int startId) {
  Scenario& s = CurrentScenario();
  int id = startId, made = 0;
  auto drop = [&](std::unique_ptr<Item> item, const Vec3& at) {
    if (!item) return;
    GroundItem* g = DropItemAt(nullptr, item.release(), at, true);
    if (!g) return;
    g->SetNetId(id);
    ++made;
  };
  for (const ScenarioGroundObject& o : s.groundObjects) {
    drop(ItemFromNet(o.item), o.pos);
    ++id;
  }
  if (s.rules.gameType == kGameOwnItem && !s.rules.initialPlaces.empty()) {
    const std::size_t place = std::size_t(startId) % s.rules.initialPlaces.size();
    ItemDef* def = ItemDefs().ByIndex(s.rules.itemDefinition);
    drop(def ? MakeItem(def) : nullptr, s.rules.initialPlaces[place]);
    ++id;
  }
  if (PeekNextGroundObjectId() < id) SetNextGroundObjectId(id);
  return made;
}

// ---- the match ----

namespace {

// The scenario's level as a multiplayer game, at the scenario's time of day.
bool EnterScenarioLevel(const Scenario& s) {
  std::string level = s.sector;
  if (const StrategicWorld* w = TheStrategicWorld())
    if (const SectorInfo* si = w->FindSectorByName(s.sector); si && !si->Pack.empty()) level = si->Pack;
  SetGameType(GameKind::Multiplayer);
  // Every match starts as a new game does. The last match's soldiers stayed
  // in its level as objects of no side: they go now, and the ids start
  // again, so that a machine that played before gives the new soldiers the
  // numbers a machine that just joined gives them.
  if (gApp) {
    gApp->UnloadLevel();
    gApp->ResetWorld();
  }
  if (!EnterLevel(level)) {
    LogMessage(5, "Scenario %s: the level \"%s\" cannot be entered", s.guid.c_str(), level.c_str());
    return false;
  }
  if (gTimeManager) gTimeManager->SetTimeOfDay(s.hours, s.minutes, 0);
  return true;
}

// Every side this machine plays is loaded once its level is: all of them in
// a game without a session, else the local one and the server's computer
// sides.
void MarkOwnSidesLoaded() {
  MultiPlayerManager& mp = *gMultiPlayer;
  for (int side = 0; side < mp.SideCount(); ++side)
    if (!IsNetworkSession() || side == mp.LocalSideIndex() || (Server() && mp.Side(side)->m_Player.ai))
      mp.m_Loaded[std::size_t(side)] = true;
}

bool EverySideLoaded() {
  for (int side = 0; side < gMultiPlayer->SideCount(); ++side)
    if (!gMultiPlayer->m_Loaded[std::size_t(side)]) return false;
  return true;
}

// Every machine, when the match starts: the level, the sides and their
// soldiers. The match then waits (state 1) until every side has loaded.
bool LoadMatchHere() {
  Scenario& s = CurrentScenario();
  if (!gMultiPlayer || !gApp || !s.valid) {
    LogMessage(4, "Match start: no scenario is chosen here; the start is not taken");
    return false;
  }
  gMultiPlayer->m_Loaded.fill(false);
  gMultiPlayer->m_MatchPhase = 1;
  if (!EnterScenarioLevel(s)) {
    gMultiPlayer->m_MatchPhase = 0;
    return false;
  }
  gMultiPlayer->m_MatchPhase = 1;
  StartScenarioGame(*gMultiPlayer, true);
  MarkOwnSidesLoaded();
  LogMessage(5, "Match of %s loaded here: %d sides", s.guid.c_str(), gMultiPlayer->SideCount());
  return true;
}

// At the server's word, once every side has loaded: the objects, the
// timers, the pause allowances; then the match runs.
bool RunMatchHere(int startId) {
  Scenario& s = CurrentScenario();
  if (!gMultiPlayer || !gApp || !s.valid || gMultiPlayer->m_MatchPhase != 1) return false;
  const int objects = PlaceScenarioObjects(startId);
  TheMatchTimers().Start(s);
  gApp->m_Pauser.InitMatchPauseTime(s.rules.pauseTime, s.rules.sharedPause, s.rules.slomo, s.rules.slomoSpeed);
  gMultiPlayer->m_Loaded.fill(false);
  gMultiPlayer->m_MatchPhase = 2;
  TheNetStats().Reset();
  // A network match is recorded from its start under the next number.
  if (IsMultiplayerGame()) TheRecorder().StartMatchRecording();
  NoteMatchStarted();
  // A side without a role (or soldiers) only watches.
  ScreenManager::Open(gMultiPlayer->IsLocalSideOut() ? ScreenId::TimedMessage : ScreenId::MainHud);
  TheConsoleInfo().AddText(GetLocalString(672, "The game has started."), 0xffffff00u);
  LogMessage(5, "Match of %s started: %d sides, %d ground objects from id %d", s.guid.c_str(),
             gMultiPlayer->SideCount(), objects, startId);
  return true;
}

// The start's ground object ids: above every ground object of the level and
// of the lines that pick their own, the same on every machine.
int MatchStartId() { return std::max(PeekNextGroundObjectId(), 60000); }

// The server (or a game alone) starts the match once every side has loaded.
void StartWhenAllLoaded() {
  if (!gMultiPlayer || IsNetworkClient() || gMultiPlayer->m_MatchPhase != 1 || !EverySideLoaded()) return;
  if (!Server()) {
    RunMatchHere(MatchStartId());
    return;
  }
  std::vector<std::uint8_t> payload;
  ByteSink(payload).I32(MatchStartId());
  SendToAll(GameMessageKind::kStartMatch, payload, true);
}

std::string BaseFileName(const std::string& path) {
  const std::size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string g_chosenPath;  // the file the current scenario came from

void WriteScenarioFilePayload(std::vector<std::uint8_t>& out) {
  std::string name = BaseFileName(g_chosenPath);
  if (name.empty() || name.size() > 200) name = "Scenario.sqs";
  out.push_back(std::uint8_t(name.size()));
  out.insert(out.end(), name.begin(), name.end());
  CurrentScenario().WriteNet(out);
}

// The lobby's values of the summary, applied when it names the scenario
// this machine holds.
void ApplySummary() {
  Scenario& s = CurrentScenario();
  if (s.valid && s.guid == g_summaryGuid && !g_summary.ApplyTo(s))
    LogMessage(5, "Lobby: the server's summary holds values out of range; not taken");
}

bool RouteScenarioRequest(const GameMessage& m) {
  if (!gMultiPlayer || !Server() || m.player < 0) return true;
  const std::string guid(reinterpret_cast<const char*>(m.payload.data()),
                         strnlen(reinterpret_cast<const char*>(m.payload.data()), m.payload.size()));
  const Scenario& s = CurrentScenario();
  if (!s.valid || s.guid != guid) {
    LogMessage(5, "Scenario request for \"%s\" from player %d: not the scenario of this session", guid.c_str(),
               m.player);
    return true;
  }
  GameMessagePtr reply = MakeGameMessage(GameMessageKind::kScenarioFile);
  WriteScenarioFilePayload(reply->payload);
  gMultiPlayer->SendTo(m.side, *reply);
  LogMessage(3, "Scenario %s sent to player %d", guid.c_str(), m.player);
  return true;
}

// Only the file this client asked for, in the lobby, is taken; it is
// stored under a safe name of its own and never over another file.
bool RouteScenarioFile(const GameMessage& m) {
  if (!gMultiPlayer || !IsNetworkClient()) return true;
  if (gMultiPlayer->m_MatchPhase != 0) {
    LogMessage(5, "Scenario file during a match: refused");
    return true;
  }
  if (g_requestedGuid.empty() || m.payload.empty()) {
    LogMessage(5, "Scenario file that was not asked for: refused");
    return true;
  }
  const std::size_t n = m.payload[0];
  if (m.payload.size() < 1 + n) return true;
  const std::string name(reinterpret_cast<const char*>(m.payload.data() + 1), n);
  Scenario received;
  std::string why;
  const std::size_t used =
      received.ReadNet(m.payload.data() + 1 + n, m.payload.size() - 1 - n, GameScenarioCodec(), &why);
  if (used == 0 || 1 + n + used != m.payload.size()) {
    LogMessage(5, "Scenario file %s refused: %s", name.c_str(), used ? "bytes after the scenario" : why.c_str());
    return true;
  }
  if (received.guid != g_requestedGuid) {
    LogMessage(5, "Scenario file %s holds \"%s\", not the scenario asked for; refused", name.c_str(),
               received.guid.c_str());
    return true;
  }
  const std::string path = ReceivedScenarioPath(name);
  plat::fs::MakeFolder("Scenarios\\!Received!");
  TextWriter w(path, true);
  received.Save(w, GameScenarioCodec());
  if (!w.Close()) LogMessage(5, "Scenario %s could not be written to %s", received.guid.c_str(), path.c_str());
  LogMessage(3, "Scenario %s received and kept as %s", received.guid.c_str(), path.c_str());
  CurrentScenario() = std::move(received);
  g_chosenPath = path;
  g_requestedGuid.clear();
  GameScenarioList().Drop();
  ApplySummary();
  LobbyScenarioNews(CurrentScenario().guid, false);
  return true;
}

bool RouteStartMatch(const GameMessage& m) {
  ByteCursor c(m.payload);
  const int startId = c.I32();
  if (c.Failed() || startId < 0 || !gMultiPlayer) return true;
  if (IsNetworkClient() && CurrentScenario().guid != g_summaryGuid) {
    LogMessage(5, "Match start before the scenario %s is here: not taken", g_summaryGuid.c_str());
    return true;
  }
  // A machine that missed the difficulty (and so the load) loads now.
  if (gMultiPlayer->m_MatchPhase == 0 && !LoadMatchHere()) return true;
  RunMatchHere(startId);
  return true;
}

// The server's difficulty tells a client the match starts: it loads, then
// says so.
bool RouteDifficulty(const GameMessage& m) {
  if (!gMultiPlayer || !IsNetworkClient()) return true;
  if (m.payload.size() != std::size_t(kComplexityFlagCount)) return true;
  for (std::uint8_t flag : m.payload)
    if (flag > 1) {
      LogMessage(5, "Difficulty refused: a flag not 0 or 1");
      return true;
    }
  for (int i = 0; i < kComplexityFlagCount; ++i) ComplexityFlags[i] = m.payload[std::size_t(i)];
  LogMessage(5, "Network: %s", GetLocalString(702, "The host started the match."));
  if (gMultiPlayer->m_MatchPhase != 0) return true;
  // The lobby counts down to its own Start; elsewhere the match loads now.
  if (!LobbyStartNotice()) LoadHostsMatch();
  return true;
}

}  // namespace

bool LoadHostsMatch() {
  if (!gMultiPlayer || !IsNetworkClient() || gMultiPlayer->m_MatchPhase != 0) return false;
  if (CurrentScenario().guid != g_summaryGuid) {
    LogMessage(5, "Match start before the scenario %s is here: not loaded", g_summaryGuid.c_str());
    return false;
  }
  if (!LoadMatchHere()) return false;
  SendToAll(GameMessageKind::kPlayerLoaded, {}, false);
  ScreenManager::Open(ScreenId::MultiplayerWait);
  return true;
}

namespace {

// At the start a player without a role is given the first free one, in side
// order, before anybody loads: every machine then builds the match on the
// same roles, whether the player was in the lobby, still waiting for the
// scenario, or its own request would have come after the load began.
void GiveFreeRolesToPlayers() {
  MultiPlayerManager& mp = *gMultiPlayer;
  const Scenario& s = CurrentScenario();
  std::vector<bool> taken(std::size_t(std::max(s.NumRoles(), 0)), false);
  for (int side = 0; side < mp.SideCount(); ++side)
    if (const int role = SideRole(mp, side, s); role >= 0) taken[std::size_t(role)] = true;
  for (int side = 0; side < mp.SideCount(); ++side) {
    GameSide* g = mp.Side(side);
    if (g->m_Player.ai || side == mp.LocalSideIndex() || SideRole(mp, side, s) >= 0) continue;
    const auto free = std::find(taken.begin(), taken.end(), false);
    if (free == taken.end()) return;
    *free = true;
    const int role = int(free - taken.begin());
    g->m_Player.assignedToRole = role;
    SendToAll(GameMessageKind::kLobbySetting, RoleRequestPayload(side, role), false);
    LogMessage(5, "Match start: %s is given the free role %d", g->m_Player.name.c_str(), role);
  }
}

// The server (or a game alone) loads and waits for the others.
bool LoadOwnMatch() {
  if (!LoadMatchHere()) return false;
  if (!EverySideLoaded()) ScreenManager::Open(ScreenId::MultiplayerWait);
  StartWhenAllLoaded();
  return true;
}

// A side has loaded: the server tells the others and starts the match when
// it was the last.
bool RoutePlayerLoaded(const GameMessage& m) {
  if (!gMultiPlayer) return true;
  MultiPlayerManager& mp = *gMultiPlayer;
  const int side = m.side;
  GameSide* g = mp.Side(side);
  if (!g || mp.m_MatchPhase != 1) return true;
  mp.m_Loaded[std::size_t(side)] = true;
  // The server's word counts for its computer sides.
  if (side == 0)
    for (int i = 0; i < mp.SideCount(); ++i)
      if (mp.Side(i)->m_Player.ai) mp.m_Loaded[std::size_t(i)] = true;
  const std::string line = g->m_Player.name + " " + GetLocalString(671, "has loaded.");
  TheConsoleInfo().AddText(line.c_str(), 0xff00ff00u);
  LogMessage(5, "Network: %s", line.c_str());
  if (Server() && m.player >= 0) {
    RelayGameMessage(m, side);
    StartWhenAllLoaded();
  }
  return true;
}

bool RouteTimerSync(const GameMessage& m) {
  if (!IsNetworkClient()) return true;
  if (!MatchTimers::ApplySync(CurrentScenario(), m.payload.data(), m.payload.size()))
    LogMessage(5, "Timer sync refused: a time not finite or below zero");
  return true;
}

void QueueLocal(GameMessageKind kind, std::uint8_t value) {
  GameMessagePtr m = MakeGameMessage(kind);
  m->payload.push_back(value);
  gMultiPlayer->QueueIncoming(std::move(m));
}

bool RouteMatchOver(const GameMessage& m) {
  if (!gMultiPlayer || gMultiPlayer->m_MatchPhase != 2 || m.payload.empty()) return true;
  const int code = m.payload[0];
  gMultiPlayer->m_MatchPhase = 0;
  gMultiPlayer->m_Loaded.fill(false);
  const int local = gMultiPlayer->LocalSideIndex();
  const int colour = SideColour(*gMultiPlayer, local, CurrentScenario());
  const int result = LocalMatchResult(code, colour);
  LogMessage(5, "Match over: result code %d; here %s", code, result == 2 ? "a draw" : result == 1 ? "won" : "lost");
  if (SideRole(*gMultiPlayer, local, CurrentScenario()) >= 0)
    QueueLocal(GameMessageKind::kMatchResult, std::uint8_t(result));
  QueueLocal(GameMessageKind::kMatchResult, 3);
  return true;
}

bool RouteMatchResult(const GameMessage& m) {
  if (m.payload.empty() || m.player >= 0) return true;
  const int result = m.payload[0];
  if (result == 3) {
    EndMatch();
    return true;
  }
  const char* fallback = result == 1 ? "You won." : result == 2 ? "A draw." : "You lost.";
  const char* text = GetLocalString(582 + result, fallback);
  LogMessage(5, "Match result: %s", text);
  // Only a player at the window gets the box; it opens after the dispatch.
  ShowTextBoxAfterDispatch(text);
  return true;
}

// The sender's name and the colour of the text for this machine.
void ShowChat(int senderSide, const std::string& text) {
  MultiPlayerManager& mp = *gMultiPlayer;
  GameSide* sender = mp.Side(senderSide);
  const std::string name = sender ? sender->m_Player.name : std::string(GetLocalString(950, "Unknown"));
  const int local = mp.LocalSideIndex();
  const bool ally = sender && local != kNoSide && mp.Attitude(local, senderSide) == atAllied;
  const std::uint32_t colour = ally ? 0xff00ff00u : 0xffff0000u;
  LogMessage(3, "Chat %s: %s", name.c_str(), text.c_str());
  if (HUDState == ScreenId::Lobby) {
    ConsolePrintf("%s: %s", name.c_str(), text.c_str());
    LobbyChatLine(name + ": " + text);
    return;
  }
  if (HUDState == ScreenId::MainHud) {
    const std::string line = "[" + name + "]: " + text;
    TheConsoleInfo().AddText(line.c_str(), colour);
  }
  if (sender && sender->MemberCount() > 0) {
    SafeListIter it(sender->m_Members);
    if (it.Next())
      if (ZMonster* first = AsActor(static_cast<WorldObject*>(it.Value())))
        ShowLastPhrase(FacePicture(first->m_Identity.Face, FaceKind::Face), text.c_str(), 0.17f * float(text.size()),
                       colour, name.c_str());
  }
}

bool RouteChat(const GameMessage& m) {
  if (!gMultiPlayer) return true;
  MultiPlayerManager& mp = *gMultiPlayer;
  std::string text;
  bool team = false;
  if (!ReadChatPayload(m.payload.data(), m.payload.size(), text, team)) return true;
  if (Server() && m.player >= 0) {
    for (int i = 0; i < mp.SideCount(); ++i) {
      GameSide* s = mp.Side(i);
      if (i == mp.LocalSideIndex() || s->m_Player.ai || !ChatReaches(mp, m.side, i, team)) continue;
      GameMessage copy = m;
      copy.player = -1;
      mp.SendTo(i, copy);
    }
    RecordGameMessage(m);
  }
  if (ChatReaches(mp, m.side, mp.LocalSideIndex(), team)) ShowChat(m.side, text);
  return true;
}

// Sp's message (actor command 3): the server moves pause time from the
// sender's side to the chosen one.
bool RoutePauseShare(const std::uint8_t* data, std::size_t size, const MessageSender&) {
  if (size != 6 || !gApp || !Server()) return false;
  ByteCursor c(data, size);
  const int from = c.U8(), to = c.U8();
  const float seconds = c.F32();
  return gApp->m_Pauser.TransferPauseTime(from, to, seconds);
}

}  // namespace

bool ChooseScenario(const std::string& guidOrName) {
  ScenarioList& list = GameScenarioList();
  const ScenarioEntry* e = nullptr;
  if (guidOrName.empty()) {
    e = list.First();
  } else {
    e = list.Find(guidOrName);
    for (const ScenarioEntry& x : list.Entries()) {
      if (e) break;
      std::string base = BaseFileName(x.path);
      const std::size_t dot = base.rfind('.');
      if (dot != std::string::npos) base.resize(dot);
      if (plat::text::AsciiLower(base) == plat::text::AsciiLower(guidOrName)) e = &x;
    }
  }
  if (!e) {
    LogMessage(4, "No scenario \"%s\" under Scenarios", guidOrName.c_str());
    return false;
  }
  std::string why;
  Scenario s;
  if (!s.LoadFile(e->path, GameScenarioCodec(), &why)) {
    LogMessage(5, "Scenario %s cannot be played: %s", e->path.c_str(), why.c_str());
    return false;
  }
  CurrentScenario() = std::move(s);
  g_chosenPath = e->path;
  g_summaryGuid = CurrentScenario().guid;
  g_summary = ScenarioSummary::FromScenario(CurrentScenario());
  LogMessage(3, "Scenario %s (%s) chosen", CurrentScenario().guid.c_str(), e->path.c_str());
  // The players learn it with the player list, whose summary names it.
  if (gMultiPlayer && Server()) {
    std::vector<std::uint8_t> payload;
    gMultiPlayer->WritePlayerList(payload);
    SendToAll(GameMessageKind::kSidesChanged, payload, false);
  }
  return true;
}

void TakeLobbySummary(const std::uint8_t* data, std::size_t size) {
  if (!gMultiPlayer || !IsNetworkClient() || size < kSummaryBytes) return;
  ScenarioSummary sum;
  if (!sum.Read(data + size - kSummaryBytes, kSummaryBytes)) return;
  const std::string guid = sum.Guid();
  if (guid.empty()) return;
  g_summary = sum;
  g_summaryGuid = guid;
  if (CurrentScenario().valid && CurrentScenario().guid == guid) {
    ApplySummary();
    LobbyScenarioNews(guid, false);
    return;
  }
  // A scenario of the list is read; one this game lacks is asked for.
  if (const ScenarioEntry* e = GameScenarioList().Find(guid)) {
    Scenario s;
    std::string why;
    if (s.LoadFile(e->path, GameScenarioCodec(), &why)) {
      CurrentScenario() = std::move(s);
      g_chosenPath = e->path;
      ApplySummary();
      LogMessage(3, "Lobby: the server's scenario %s is %s here", guid.c_str(), e->path.c_str());
      LobbyScenarioNews(guid, false);
      return;
    }
    LogMessage(4, "Lobby: %s cannot be read here (%s); asking the server", e->path.c_str(), why.c_str());
  }
  LobbyScenarioNews(guid, true);
  if (g_requestedGuid == guid) return;
  g_requestedGuid = guid;
  std::vector<std::uint8_t> field(kGuidField, 0);
  std::memcpy(field.data(), guid.data(), std::min(guid.size(), kGuidField - 1));
  SendToAll(GameMessageKind::kScenarioRequest, field, false);
  LogMessage(3, "Lobby: scenario %s asked of the server", guid.c_str());
}

void DecideAfterLeaveWhileLoading() {
  if (!gMultiPlayer || gMultiPlayer->m_MatchPhase != 1 || !CurrentScenario().valid) return;
  // No soldier stands yet: the match is decided when no player with a role
  // is left to play it (the roles of those gone fall to the computer).
  bool playersLeft = false;
  for (int side = 0; side < gMultiPlayer->SideCount(); ++side)
    playersLeft = playersLeft ||
                  (!gMultiPlayer->Side(side)->m_Player.ai && SideRole(*gMultiPlayer, side, CurrentScenario()) >= 0);
  // The others may all have loaded already: the one they waited for is gone.
  if (playersLeft) return StartWhenAllLoaded();
  const int code = kDrawResult;
  const char* text = GetLocalString(673, "The game cannot go on: a player left while it was loading.");
  LogMessage(5, "Network: %s (result code %d)", text, code);
  gMultiPlayer->m_MatchPhase = 0;
  gMultiPlayer->CloseSession();
  ScreenManager::Open(ScreenId::MainMenu);
  ShowTextBoxAfterDispatch(text);
}

bool HostStartMatch() {
  if (!gMultiPlayer || IsNetworkClient()) return false;
  if (!CurrentScenario().valid) {
    LogMessage(4, "Match start: no scenario chosen");
    return false;
  }
  // The players load when the difficulty comes; the server loads here and
  // waits for them.
  if (Server()) {
    GiveFreeRolesToPlayers();
    std::vector<std::uint8_t> difficulty;
    for (int i = 0; i < kComplexityFlagCount; ++i) difficulty.push_back(std::uint8_t(ComplexityFlags[i] != 0));
    SendToAll(GameMessageKind::kGameComplexity, difficulty, false);
  }
  return LoadOwnMatch();
}

void AfterFrameMessages() { ShowBoxesAfterDispatch(); }

void SendChat(const std::string& text, bool teamOnly) {
  if (!gMultiPlayer) return;
  std::vector<std::uint8_t> payload;
  WriteChatPayload(text, teamOnly, payload);
  // The server shows its own at once; a client's comes back through the server.
  SendToAll(GameMessageKind::kChat, payload, !IsNetworkClient());
}

void PutCursorItemBack() {
  if (Controller* c = TheController())
    for (int i = 0; i < 8 && c->CursorItem(); ++i)
      if (!c->PopMode()) break;
}

void EndMatch() {
  if (!gMultiPlayer) return;
  MultiPlayerManager& mp = *gMultiPlayer;
  // The figures while the soldiers are still their sides'; from the box the
  // player keeps the match's recording.
  ShowMatchStatsNow();
  PutCursorItemBack();
  SetMainSelected(nullptr);
  // The soldiers stay in the level as objects of no side.
  for (int side = 0; side < mp.SideCount(); ++side) {
    GameSide* g = mp.Side(side);
    std::vector<WorldObject*> members;
    for (SafeListIter it(g->m_Members); it.Next();) members.push_back(static_cast<WorldObject*>(it.Value()));
    for (WorldObject* a : members) mp.RemoveMember(side, a);
  }
  for (int side = mp.SideCount() - 1; side >= 0; --side)
    if (mp.Side(side)->m_Player.ai && side != mp.LocalSideIndex()) mp.RemoveSide(side);
  TheNetStats().Reset();
  mp.m_MatchPhase = 0;
  LogMessage(5, "Match ended: back in the lobby with %d sides", mp.SideCount());
  ScreenManager::Open(ScreenId::Lobby);
}

void ConnectMatchRoutes(bool on) {
  SetGameMessageRoute(GameMessageKind::kScenarioRequest, on ? &RouteScenarioRequest : nullptr);
  SetGameMessageRoute(GameMessageKind::kScenarioFile, on ? &RouteScenarioFile : nullptr);
  SetGameMessageRoute(GameMessageKind::kStartMatch, on ? &RouteStartMatch : nullptr);
  SetGameMessageRoute(GameMessageKind::kGameComplexity, on ? &RouteDifficulty : nullptr);
  SetGameMessageRoute(GameMessageKind::kPlayerLoaded, on ? &RoutePlayerLoaded : nullptr);
  SetGameMessageRoute(GameMessageKind::kTimerSync, on ? &RouteTimerSync : nullptr);
  SetGameMessageRoute(GameMessageKind::kSync, on ? &RouteMatchOver : nullptr);
  SetGameMessageRoute(GameMessageKind::kMatchResult, on ? &RouteMatchResult : nullptr);
  SetGameMessageRoute(GameMessageKind::kChat, on ? &RouteChat : nullptr);
  SetActorCommandRoute(3, on ? &RoutePauseShare : nullptr);
}

// ---- drawing ----

void DrawMatchTimers() {
  if (!gMultiPlayer || !IsMultiplayerGame() || gMultiPlayer->m_MatchPhase != 2) return;
  if (HUDState != ScreenId::MainHud && HUDState != ScreenId::TimedMessage) return;
  const Scenario& s = CurrentScenario();
  if (!s.valid) return;
  UiRenderer& r = UiRender();
  const float sx = UiScaleX(), sy = UiScaleY();
  if (s.rules.timeLimit != 0)
    r.DrawText2D(int(132 * sx), int(2 * sy), FormatTimeLeft(s.rules.timeLimit).c_str(), 0xffffff00u, 9);
  if (s.rules.gameType != kGameOwnItem || s.rules.holder == kNoHolder) return;
  const GameSide* holder = gMultiPlayer->Side(s.rules.holder);
  if (!holder) return;
  const ItemDef* def = ItemDefs().ByIndex(s.rules.itemDefinition);
  Texture* picture = def ? r.LoadBmpTexture(def->PictureName.c_str(), "Items\\") : nullptr;
  const float width = picture ? PictureWidth(picture) : 0.0f;
  if (picture) r.DrawSprite(picture, 100 * sx, 20 * sy);
  const std::uint32_t colour = gMultiPlayer->IsHostileToLocal(s.rules.holder) ? 0xffff0000u : 0xff00ff00u;
  const int x = int((10 + 100 + width) * sx);
  r.DrawText2D(x, int(28 * sy), holder->m_Player.name.c_str(), colour, 2);
  r.DrawText2D(x, int(40 * sy), FormatOwnTime(s.rules.ownTimeLeft).c_str(), colour, 2);
}

namespace {
float gCheckPlaceRotation = 0;
}  // namespace

void StepCheckPlaceRing(float real) {
  if (std::isfinite(real) && real > 0) gCheckPlaceRotation = std::fmod(gCheckPlaceRotation + 0.4f * real, 6.2831853f);
}

void QueueCheckPlaceRing() {
  const float rotation = gCheckPlaceRotation;
  const Scenario& s = CurrentScenario();
  if (!gMultiPlayer || gMultiPlayer->m_MatchPhase != 2 || !s.valid || s.rules.gameType != kGameCheckPlace) return;
  // The ring turns red while an attacker holds the place.
  UiRenderer& r = UiRender();
  Texture* marker = r.LoadBmpTexture(s.rules.timeSpent > 0 ? "Spot_Red.sqb" : "Spot_Green.sqb", "NewController\\");
  if (!marker) return;
  const MatchRules& m = s.rules;
  const int n = CheckPlaceMarkerCount(m.checkPlaceRadius);
  for (int i = 0; i < n; ++i) {
    const float a = 6.2831853f * float(i) / float(n) + rotation;
    const Vec3 at(m.checkPlaceCenter.x + m.checkPlaceRadius * std::cos(a), m.checkPlaceCenter.y + 0.05f,
                  m.checkPlaceCenter.z + m.checkPlaceRadius * std::sin(a));
    WorldQuadQueue::AddScaled(marker, at, 0.003f, false);
  }
}

// ---- hooks ----

// A death in a match: an out player watches; the dead actor's kit falls
// where the machine that owns him throws it; a side with no enemy left
// celebrates.
void AppActorHooks::OnActorDeath(ZMonster* a) {
  if (!a || !gMultiPlayer || !gApp || !IsMultiplayerGame()) return;
  MultiPlayerManager& mp = *gMultiPlayer;
  const int local = mp.LocalSideIndex();
  if (a->SideIndex == local && mp.IsLocalSideOut()) {
    gApp->m_Pauser.RequestPause(false);
    gApp->m_Pauser.RequestHardPause(false);
    gApp->m_Pauser.RequestSystemPause(false);
    ScreenManager::Open(ScreenId::TimedMessage);
  }
  // Armour worn and the first two pinned containers stay on the body; the
  // machine that owns the actor throws out the rest: the server itself, a
  // client through a request per item. The other machines' copies throw
  // what the server's throws name by their places.
  if (a->Inventory && IsControlledHere(a)) {
    PocketSet& set = *a->Inventory;
    for (Item* item : set.CollectItems(false, false)) {
      ItemPlace place;
      if (StaysOnFallenBodyIn(set, item) || !GetItemPlace(set, item, &place)) continue;
      if (IsNetworkClient()) {
        SendKitThrowRequest(a, place);
        continue;
      }
      if (item == a->BodyInfo.GetItemInHands()) a->BodyInfo.ClearHandsModel();
      if (!set.RemoveItem(item)) continue;
      if (!a->m_Carried.ThrowItemOut(item, nullptr, nullptr, &place)) delete item;
    }
  }
  for (int side = 0; side < mp.SideCount(); ++side) {
    if (IsNetworkClient() && side != local) continue;
    GameSide* g = mp.Side(side);
    if (g->MemberCount() == 0 || mp.CountHostileActors(side) > 0) continue;
    for (SafeListIter it(g->m_Members); it.Next();)
      if (ZMonster* m = AsActor(static_cast<WorldObject*>(it.Value())); m && !m->IsDead())
        m->m_Queue.QueueVictoryPose(20.0f);
  }
}

void AppMultiPlayerHooks::MatchTimers(float real) {
  if (!gMultiPlayer || !CurrentScenario().valid) return;
  if (TheMatchTimers().Update(real, Server(), *gMultiPlayer, CurrentScenario(), GameWorldView()) && Server()) {
    std::vector<std::uint8_t> payload;
    ::MatchTimers::WriteSync(CurrentScenario(), payload);
    SendToAll(GameMessageKind::kTimerSync, payload, false);
  }
}

bool AppMultiPlayerHooks::IsDecided(int* result) {
  if (!gMultiPlayer || !CurrentScenario().valid) return false;
  return TheMatchTimers().IsDecided(*gMultiPlayer, CurrentScenario(), GameWorldView(), result);
}

void AppShellHooks::FreeScenario() {
  CurrentScenario() = Scenario();
  TheMatchTimers() = ::MatchTimers();
  GameScenarioList().Drop();
  g_summaryGuid.clear();
  g_requestedGuid.clear();
  g_chosenPath.clear();
  LobbyScenarioNews("", false);
}

bool AppShellHooks::ScenarioTimeOutPenalty() { return CurrentScenario().rules.timeOutPenalty; }

bool AppShellHooks::IsSidePlayerPresent(int side) {
  const GameSide* s = gMultiPlayer ? gMultiPlayer->Side(side) : nullptr;
  return s && !s->m_Player.ai;
}

// ---- developer commands ----

namespace {

// dev_scenario [GUID|NAME]: this game's scenario (the first of the list
// without a name); the players of a session learn it.
void DevScenario(int argc, char** argv) {
  if (argc > 2) return ConsolePrint("Usage: dev_scenario [GUID|NAME]");
  if (IsNetworkClient()) return ConsolePrint("dev_scenario: the server chooses the scenario");
  if (!ChooseScenario(argc == 2 ? argv[1] : "")) return ConsolePrintf("%s: no such playable scenario", argv[0]);
  const Scenario& s = CurrentScenario();
  ConsolePrintf("scenario %s: type %d, %d roles, sector %s", s.guid.c_str(), s.rules.gameType, s.NumRoles(),
                s.sector.c_str());
}

// dev_role SIDE ROLE: the side plays that role of the scenario, by number
// (-1: none) or by name.
void DevRole(int argc, char** argv) {
  if (argc != 3 || !gMultiPlayer) return ConsolePrint("Usage: dev_role SIDE ROLE|NAME");
  if (IsNetworkClient()) return ConsolePrint("dev_role: the server gives the roles");
  const int side = std::atoi(argv[1]);
  char* end = nullptr;
  const long number = std::strtol(argv[2], &end, 10);
  const bool byNumber = *argv[2] && !*end;
  const int role = byNumber ? int(std::clamp(number, -2L, 255L)) : CurrentScenario().FindRole(argv[2]);
  if (!byNumber && role < 0) return ConsolePrintf("%s: the scenario has no role \"%s\"", argv[0], argv[2]);
  GameSide* g = gMultiPlayer->Side(side);
  if (!g || role < -1 || role >= CurrentScenario().NumRoles())
    return ConsolePrintf("%s: no side %s or role %s", argv[0], argv[1], argv[2]);
  g->m_Player.assignedToRole = role;
  if (Server()) {
    std::vector<std::uint8_t> payload;
    gMultiPlayer->WritePlayerList(payload);
    SendToAll(GameMessageKind::kSidesChanged, payload, false);
  }
  ConsolePrintf("side %d plays role %d", side, role);
}

// dev_start: the chosen scenario's match starts everywhere.
void DevStart(int, char** argv) {
  if (!HostStartMatch()) return ConsolePrintf("%s: no match started (a client, or no scenario)", argv[0]);
  ConsolePrintf("%s: match of %s starting", argv[0], CurrentScenario().guid.c_str());
}

// dev_match: the match as this machine sees it.
void DevMatch(int, char**) {
  if (!gMultiPlayer) return ConsolePrint("dev_match: no side table");
  const Scenario& s = CurrentScenario();
  const MatchRules& m = s.rules;
  ConsolePrintf("match: phase %d scenario %s type %d limit %.2f spent %.2f own %.2f holder %d",
                gMultiPlayer->m_MatchPhase, s.valid ? s.guid.c_str() : "-", m.gameType, double(m.timeLimit),
                double(m.timeSpent), double(m.ownTimeLeft), m.holder);
  for (int i = 0; i < gMultiPlayer->SideCount(); ++i) {
    const GameSide* g = gMultiPlayer->Side(i);
    ConsolePrintf("side %d: %s%s role %d colour %d members %d living %d", i, g->m_Player.name.c_str(),
                  g->m_Player.ai ? " (computer)" : "", SideRole(*gMultiPlayer, i, s), SideColour(*gMultiPlayer, i, s),
                  g->MemberCount(), LivingMembers(*gMultiPlayer, i, GameWorldView()));
  }
}

}  // namespace

void RegisterScenarioDevCommands(Console& console) {
  console.RegisterCommand(DevScenario, "dev_scenario", true);
  console.RegisterCommand(DevRole, "dev_role", true);
  console.RegisterCommand(DevStart, "dev_start", true);
  console.RegisterCommand(DevMatch, "dev_match", true);
}
