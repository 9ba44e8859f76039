// The actors' tests stand on the demo soldier's archive (in a temporary
// folder of their own), the small item tables, recording fakes of the
// neighbours that are still seams (the shell, HUD, camera, explosives,
// sound, quests, network and AI with recorded calls; a pocket set with the doll pockets 1, 2, 3, 7 and a hands pocket
// standing in for the inventory) and a side table with the local side.
#pragma once
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Monster/ObjectFixtures.h"
#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionReplication.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorItems.h"
#include "Monster/actors/StatsInfo.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "core/SafeList.h"
#include "core/TextReader.h"
#include "game/GameModes.h"
#include "game/RecorderState.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "rules/Cheats.h"
#include "support/GameTypeScope.h"

namespace actortest {

// A new item of a definition of the small item tables (the tests' own).
Item* NewItem(const char* definition);
// Blocks of the program's small-block pool in use, over every size class.
int LivePoolBlocks();
// A texture's key without its "?" options; empty for none.
std::string PicturePath(const Texture* t);

struct RecordingNeighbours;
// The deep copy of a fake doll that planning works on, made as the inventory
// makes it: copies of the items under the same ids. The owner keeps it.
PocketSet* CopyPocketSet(RecordingNeighbours& owner, PocketSet* set);

// A body doll: numbered pockets holding one item each, a hands pocket
// (type 5) and a backpack that takes anything up to its capacity. The items
// in it go with it.
struct FakePocketSet {
  ZMonster* owner = nullptr;
  bool female = false;
  std::map<int, Item*> pockets;  // 1, 2, 3, 7
  std::vector<Item*> backpack;
  int backpackCapacity = 2;
  std::string dollPicture;
  bool centred = false;
  void DeleteItems() {
    for (auto& [n, it] : pockets) delete it;
    for (Item* it : backpack) delete it;
    pockets.clear();
    backpack.clear();
  }
};
inline PocketSet* AsSet(FakePocketSet* s) { return reinterpret_cast<PocketSet*>(s); }
inline FakePocketSet* AsFakeSet(PocketSet* s) { return reinterpret_cast<FakePocketSet*>(s); }
// The hands pocket of the fake is its pocket 3, seen as pocket data.
inline PocketData* HandsData(FakePocketSet* s) { return reinterpret_cast<PocketData*>(s); }

// The action hooks above the actions' library (explosives, HUD, camera,
// sounds, the AI), recorded; the actions themselves run for real.
struct RecordingActions : ActionHooks {
  std::vector<std::string> calls;

  RecordingActions() { SetActionHooks(this); }
  ~RecordingActions() override { SetActionHooks(nullptr); }
  void Called(const char* name) override { calls.push_back(name); }
  int Count(const std::string& name) const { return int(std::count(calls.begin(), calls.end(), name)); }
};

struct RecordingNeighbours : ActorHooks, RecorderStateSource {
  std::vector<std::string> calls;
  std::vector<std::pair<std::string, std::uint32_t>> hud;
  std::vector<std::pair<ZMonster*, std::string>> phrases;
  std::vector<std::string> questEvents;
  std::vector<std::string> digits;
  std::vector<float> blood;
  std::vector<std::pair<int, DeathRecord>> deaths;  // posted commands
  std::vector<std::pair<int, float>> staminaSent;
  std::vector<float> healthSent;
  std::vector<GameStat> stats;
  std::vector<std::unique_ptr<FakePocketSet>> sets;
  std::map<int, int> characters;  // GUMIDs in the character list
  SafeList dead;
  bool hasDeadList = true;
  GameTypeScope gameType{GameKind::Campaign};
  ScreenId hudState = ScreenId::MainHud;
  int recorder = 0;
  int gameLevel = 0;
  float gameTime = 0;
  // Name labels the label effects show.
  std::vector<Texture*> labels;
  int liveEffects = 0;
  bool pick = false;
  Vec3 pickPoint;
  // A finished head ends as the game's network does (a client's waits for
  // the server's word); else it ends here at once.
  bool networkFinishes = false;

  RecordingNeighbours() {
    SetActorHooks(this);
    SetRecorderStateSource(this);
  }
  ~RecordingNeighbours() override {
    SetActorHooks(nullptr);
    SetRecorderStateSource(nullptr);
    dead.Clear();
    Cheats().used = false;
  }
  void Called(const char* name) override { calls.push_back(name); }
  int Count(const std::string& name) const { return int(std::count(calls.begin(), calls.end(), name)); }

  ScreenId HudState() override { return hudState; }
  float GameTime() override { return gameTime; }
  RecorderMode RecorderState() const override { return RecorderMode(recorder); }
  int CurrentGameLevel() override { return gameLevel; }
  bool SyncActionQueue(ZMonster* a, QueuedAction* head) override {
    return !networkFinishes || !a || OnActionFinished(*a, head);
  }
  SafeList* DeadActors() override { return hasDeadList ? &dead : nullptr; }
  void PostDeathCommand(int gumid, const DeathRecord& r) override {
    Called("PostDeathCommand");
    deaths.push_back({gumid, r});
  }
  void HudMessage(const char* text, std::uint32_t argb) override { hud.push_back({text, argb}); }
  void SayPhrase(ZMonster* a, const char* e) override { phrases.push_back({a, e}); }
  void RaiseQuestEvent(const char* e) override { questEvents.push_back(e); }
  void ShowDamageDigits(const char* text, const Vec3&, std::uint32_t) override { digits.push_back(text); }
  void SplashBlood(float amount, const Vec3&, const Vec3&, ZMonster*) override { blood.push_back(amount); }
  void SendStamina(int gumid, float ph) override { staminaSent.push_back({gumid, ph}); }
  void SendHealth(ZMonster*, float hp, float, bool) override { healthSent.push_back(hp); }
  void CountGameStat(GameStat s) override { stats.push_back(s); }
  void* CharacterEntry(int gumid) override {
    return characters.count(gumid) ? reinterpret_cast<void*>(std::uintptr_t(0x100 + gumid)) : nullptr;
  }
  // Sounds by name; a body falls with a sound on every floor material.
  const char* PickDeathCry(bool female) override { return female ? "cry_f.wav" : "cry_m.wav"; }
  const char* PickBodyFall(int material) override { return material >= 1 && material <= 14 ? "fall.wav" : nullptr; }
  void PlaySoundAt(const char* name, const Vec3&, float, float, float, ZMonster*) override { sounds.push_back(name); }
  std::vector<std::string> sounds;
  // Muzzle flashes made, by shooter.
  bool CreateShotEffect(ZMonster* shooter, Item*, const Vec3&) override {
    flashes.push_back(shooter);
    return true;
  }
  std::vector<ZMonster*> flashes;
  // Selection: a controller exists.
  bool HasController() override { return true; }
  void HoldQuestEvents() override { questEvents.push_back("<hold>"); }
  void FlushQuestEvents() override { questEvents.push_back("<flush>"); }
  // Explosion records: the radius, factor and damage kind every weapon names.
  bool explosion = false;
  float explosionRadius = 0, explosionFactor = 0;
  bool ExplosionRecord(const ItemDef*, float* radius, float* factor, int* kind) override {
    *radius = explosionRadius;
    *factor = explosionFactor;
    *kind = 3;
    return explosion;
  }
  bool PickWorldPoint(Vec3* out) override {
    *out = pickPoint;
    return pick;
  }

  EffItem* SpawnLabelEffect(const Vec3&, Texture* label, ZMonster*) override {
    labels.push_back(label);
    ++liveEffects;
    return reinterpret_cast<EffItem*>(std::uintptr_t(0xA000 + 16 * liveEffects));
  }
  bool IsEffectAlive(EffItem* e) override { return e != nullptr; }
  void DestroyEffect(EffItem*) override { --liveEffects; }
  // The label effects' last running state.
  std::map<EffItem*, bool> effectRunning;
  void SetEffectRunning(EffItem* e, bool run) override { effectRunning[e] = run; }

  // Pockets.
  PocketSet* CreateDollPocketSet(ZMonster* owner) override {
    sets.push_back(std::make_unique<FakePocketSet>());
    sets.back()->owner = owner;
    return AsSet(sets.back().get());
  }
  void DestroyPocketSet(PocketSet* s) override {
    Called("DestroyPocketSet");
    if (s) AsFakeSet(s)->DeleteItems();
    std::erase_if(sets, [s](auto& p) { return AsSet(p.get()) == s; });
  }
  void SetDollFemale(PocketSet* s, bool f) override { AsFakeSet(s)->female = f; }
  Item* PocketItem(PocketSet* s, int pocket) override {
    auto& p = AsFakeSet(s)->pockets;
    auto it = p.find(pocket);
    return it == p.end() ? nullptr : it->second;
  }
  // Each numbered pocket holds its one item at cell (0, 0); no containers.
  Item* FindPlaceItem(PocketSet* s, const ItemPlace& p) override {
    return p.containerPocket == 0 && p.x == 0 && p.y == 0 ? PocketItem(s, p.pocket) : nullptr;
  }
  Item* PlaceInPocket(PocketSet* s, int pocket, Item* item, int, int) override {
    auto& p = AsFakeSet(s)->pockets;
    if (pocket != 1 && pocket != 2 && pocket != 3 && pocket != 7) return nullptr;
    if (p[pocket]) return p[pocket];
    p[pocket] = item;
    return item;
  }
  PocketData* FindPocketByType(PocketSet* s, int type) override {
    return type == kHandsPocketType ? HandsData(AsFakeSet(s)) : nullptr;
  }
  Item* PocketDataItem(PocketData* d) override { return PocketItem(reinterpret_cast<PocketSet*>(d), 3); }
  Item* PlaceInPocketData(PocketData* d, Item* item, int x, int y) override {
    return PlaceInPocket(reinterpret_cast<PocketSet*>(d), 3, item, x, y);
  }
  Item* RemoveFromPocketData(PocketData* d, Item* item) override {
    return RemoveFromSet(reinterpret_cast<PocketSet*>(d), item) ? item : nullptr;
  }
  bool AutoPlace(PocketSet* s, Item* item) override {
    FakePocketSet* f = AsFakeSet(s);
    if (int(f->backpack.size()) >= f->backpackCapacity) return false;
    f->backpack.push_back(item);
    return true;
  }
  bool RemoveFromSet(PocketSet* s, Item* item) override {
    FakePocketSet* f = AsFakeSet(s);
    for (auto& [n, it] : f->pockets)
      if (it == item) {
        it = nullptr;
        return true;
      }
    return std::erase(f->backpack, item) > 0;
  }
  float PocketSetWeight(PocketSet* s) override {
    float w = 0;
    ForEachSetItem(
        s, [](Item* i, void* d) { *static_cast<float*>(d) += i->GetWeight(); }, &w);
    return w;
  }
  float PocketDataWeight(PocketData* d) override {
    Item* i = PocketDataItem(d);
    return i ? i->GetWeight() : 0;
  }
  void ForEachSetItem(PocketSet* s, void (*fn)(Item*, void*), void* data) override {
    if (!s) return;
    FakePocketSet* f = AsFakeSet(s);
    for (auto& [n, it] : f->pockets)
      if (it) fn(it, data);
    for (Item* it : f->backpack) fn(it, data);
  }
  void SetDollPicture(PocketSet* s, const char* path) override { AsFakeSet(s)->dollPicture = path; }
  void CentrePanel(PocketSet* s) override { AsFakeSet(s)->centred = true; }
  // The cursor takes the item over (and the fake frees it at the end).
  void DropItemFromCursor(ZMonster*, Item* item) override {
    Called("DropItemFromCursor");
    dropped.push_back(item);
  }
  std::vector<Item*> dropped;

  std::vector<int> groupBehaviour;
  std::vector<Vec3> groupPoints;
  int CreateAiGroup(int, ZMonster* const*, int, int behaviour, int level, const Vec3* points, int n) override {
    groupBehaviour = {behaviour, level};
    groupPoints.assign(points, points + n);
    return 4;
  }
};

// Side hooks that keep the actor's side byte and record the game's messages
// while recording.
struct ActorSideHooks : MultiPlayerHooks {
  bool recording = false;
  std::vector<GameMessage> recorded;
  bool IsRecording() override { return recording; }
  void RecordOutgoing(const GameMessage& m) override { recorded.push_back(m); }
  void SetActorSide(WorldObject* a, int side) override {
    if (ZMonster* m = AsActor(a)) m->SideIndex = std::uint8_t(side);
  }
};

using objtest::NullTransport;

// The folder the actors' tests run in: a temporary one that sees the demo
// soldier's archive and holds the box models a test writes; the folder
// before is restored afterwards.
class ActorFolder {
 public:
  ActorFolder();
  ~ActorFolder();
  ActorFolder(const ActorFolder&) = delete;
  ActorFolder& operator=(const ActorFolder&) = delete;
  bool ok = false;

 private:
  std::filesystem::path dir_, old_;
};

// A side table (local side 0) with the fakes installed, the small item
// tables and an actor maker.
class ActorWorld {
 public:
  ActorWorld();
  ~ActorWorld();
  // A living actor on a side (64: none) with health hp, standing in its
  // pose's idle state.
  ZMonster* Make(const char* name, int side = 0, float hp = 100) {
    auto* a = new ZMonster(0, {0, 0, 0}, "soldier.act", false);
    actors.push_back(a);
    if (name) a->SetName(name, true);
    a->BodyInfo.SetHP(hp);
    a->BodyInfo.SetPHAll(hp);
    a->BodyInfo.MaxPH = hp;
    if (side != ZMonster::kNoSideIndex) mp.AddMember(side, a);
    a->StandIdle();
    return a;
  }
  void SetNetworkMode(NetworkRole mode) {
    // Closing a session would empty the sides; the mode alone changes here.
    mp.AttachTransport(std::make_unique<NullTransport>(), mode);
  }
  // The tables' numbers: 0 none, 1 local, 2 client, 3 server.
  void SetNetworkMode(int mode) { SetNetworkMode(NetworkRole(mode)); }
  int AddSide(bool counted, std::uint8_t attitudeOfLocal) {
    const int s = mp.AddSide(counted);
    mp.SetAttitude(0, s, attitudeOfLocal);
    mp.SetAttitude(s, 0, attitudeOfLocal);
    return s;
  }

  ActorFolder folder;
  objtest::RecordingServices services;
  RecordingActions actions;
  RecordingNeighbours neighbours;
  ActorSideHooks sideHooks;
  MultiPlayerManager mp{&sideHooks};
  std::vector<ZMonster*> actors;
};

}  // namespace actortest
