// Small recording fakes of the actors' neighbours: the action code (with
// scripted blast damage), the other subsystems (recorded calls, HUD lines,
// phrases, quest events, sent messages), a pocket set with the doll pockets
// 1, 2, 3, 7 and a hands pocket, and a side table with the local side.
#pragma once
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Monster/ObjectFakes.h"
#include "Monster/actions/ActionHooks.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorItems.h"
#include "Monster/actors/StatsInfo.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "core/SafeList.h"
#include "core/TextReader.h"

namespace actortest {

// Items are plain records of the fake.
struct FakeItem {
  std::string name;
  int family = 10;
  float weight = 0;
  float armour = 0;
  std::string handsModel;
  float conditionA = 1, conditionB = 1;
};
inline Item* AsItem(FakeItem* i) { return reinterpret_cast<Item*>(i); }
inline FakeItem* AsFakeItem(const Item* i) { return reinterpret_cast<FakeItem*>(const_cast<Item*>(i)); }

// A body doll: numbered pockets holding one item each, a hands pocket
// (type 5) and a backpack that takes anything up to its capacity.
struct FakePocketSet {
  ZMonster* owner = nullptr;
  bool female = false;
  std::map<int, Item*> pockets;  // 1, 2, 3, 7
  std::vector<Item*> backpack;
  int backpackCapacity = 2;
  std::string dollPicture;
  bool centred = false;
};
inline PocketSet* AsSet(FakePocketSet* s) { return reinterpret_cast<PocketSet*>(s); }
inline FakePocketSet* AsFakeSet(PocketSet* s) { return reinterpret_cast<FakePocketSet*>(s); }
// The hands pocket of the fake is its pocket 3, seen as pocket data.
inline PocketData* HandsData(FakePocketSet* s) { return reinterpret_cast<PocketData*>(s); }

struct RecordingActions : ActionHooks {
  std::vector<std::string> calls;
  float blastDamage = 0;
  struct Blast {
    ZMonster* actor;
    int kind;
    float factor;
    Vec3 hit, at;
  };
  std::vector<Blast> blasts;
  bool aiming = false;
  bool canUseAimKind = true;
  std::map<const ZMonster*, bool> moving;
  std::vector<float> updates;  // the per-frame updates' dt

  RecordingActions() { SetActionHooks(this); }
  ~RecordingActions() override { SetActionHooks(nullptr); }
  void Called(const char* name) override { calls.push_back(name); }
  float TakeBlastHit(ZMonster* a, ZMonster*, int kind, float factor, Item*, int, const Vec3& hit,
                     const Vec3& at) override {
    Called("TakeBlastHit");
    blasts.push_back({a, kind, factor, hit, at});
    return blastDamage;
  }
  void ActorUpdate(ZMonster*, float dt, float) override { updates.push_back(dt); }
  bool IsAiming(const ZMonster*) override { return aiming; }
  bool CanUseAimKind(const ZMonster*, int, int) override { return canUseAimKind; }
  bool HasMoveQueued(const ZMonster* a) override {
    auto it = moving.find(a);
    return it != moving.end() && it->second;
  }
  int Count(const std::string& name) const { return int(std::count(calls.begin(), calls.end(), name)); }
};

struct RecordingNeighbours : ActorHooks {
  std::vector<std::string> calls;
  std::vector<std::pair<std::string, std::uint32_t>> hud;
  std::vector<std::pair<ZMonster*, std::string>> phrases;
  std::vector<std::string> questEvents;
  std::vector<std::string> textures;
  std::vector<std::string> digits;
  std::vector<float> blood;
  std::vector<std::pair<int, DeathRecord>> deaths;  // posted commands
  std::vector<std::pair<int, float>> staminaSent;
  std::vector<float> healthSent;
  std::vector<GameStat> stats;
  std::vector<std::unique_ptr<FakePocketSet>> sets;
  std::vector<std::unique_ptr<FakeItem>> items;
  std::vector<std::string> existing;  // resources that exist
  std::map<int, int> characters;      // GUMIDs in the character list
  SafeList dead;
  bool hasDeadList = true;
  int gameType = 1;
  int hudState = 0;
  int recorder = 0;
  int immortal = 0;
  int gameLevel = 0;
  float gameTime = 0;
  bool cheated = false;
  bool makeMotion = true;  // models give motion data
  int sex = 0;
  int labelWidth = 30, labelHeight = 12;
  struct Label {
    std::string text;
    int w, h;
  };
  std::vector<Label> labels;
  int liveEffects = 0;
  bool pick = false;
  Vec3 pickPoint;

  RecordingNeighbours() { SetActorHooks(this); }
  ~RecordingNeighbours() override {
    SetActorHooks(nullptr);
    dead.Clear();
  }
  void Called(const char* name) override { calls.push_back(name); }
  int Count(const std::string& name) const { return int(std::count(calls.begin(), calls.end(), name)); }

  int GameType() override { return gameType; }
  int HudState() override { return hudState; }
  float GameTime() override { return gameTime; }
  bool IsGameCheated() override { return cheated; }
  int RecorderState() override { return recorder; }
  int ImmortalCheat() override { return immortal; }
  int CurrentGameLevel() override { return gameLevel; }
  SafeList* DeadActors() override { return hasDeadList ? &dead : nullptr; }
  void PostDeathCommand(int gumid, DeathRecord* r) override {
    Called("PostDeathCommand");
    deaths.push_back({gumid, *r});
    delete r;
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
  // Sounds by name; the floor under everyone is material 3.
  const char* PickDeathCry(bool female) override { return female ? "cry_f.wav" : "cry_m.wav"; }
  const char* PickBodyFall(int material) override { return material == 3 ? "fall.wav" : nullptr; }
  int FloorMaterial(ZMonster*, bool) override { return 3; }
  void PlaySoundAt(const char* name, const Vec3&, float, float, float, ZMonster*) override { sounds.push_back(name); }
  std::vector<std::string> sounds;
  // Selection: a controller exists; sight as scripted.
  bool HasController() override { return true; }
  bool IsNight() override { return night; }
  bool night = false;
  void AddModelColour(ModelRef*, float d) override { colour += d; }
  float colour = 0;
  std::map<std::pair<ZMonster*, ZMonster*>, bool> sees;
  bool CanSeeActor(ZMonster* o, ZMonster* t) override { return sees[{o, t}]; }
  void HoldQuestEvents() override { questEvents.push_back("<hold>"); }
  void FlushQuestEvents() override { questEvents.push_back("<flush>"); }
  // Paths: a mark is reached from the reachAfter-th question on (0: never).
  int reachAfter = 0;
  int reachCalls = 0;
  bool CanReachMark(ZMonster*, const void*) override {
    ++reachCalls;
    return reachAfter > 0 && reachCalls >= reachAfter;
  }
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

  // Models: motion data is a token, sex as set.
  MotionData* CreateMotionData(ZMonster*, ModelRef*) override {
    return makeMotion ? reinterpret_cast<MotionData*>(std::uintptr_t(0x4000)) : nullptr;
  }
  int ModelSex(const ModelRef*) override { return sex; }

  // Rendering: textures are tokens named by their path.
  Texture* LoadTexture(const char* path) override {
    textures.push_back(path);
    return reinterpret_cast<Texture*>(std::uintptr_t(0x8000 + 16 * textures.size()));
  }
  bool ResourceExists(const char* path) override {
    return std::find(existing.begin(), existing.end(), path) != existing.end();
  }
  Texture* MakeTextLabel(const char* text, std::uint32_t, Texture** master) override {
    labels.push_back({text, LabelTextureEdge(labelWidth + 2), LabelTextureEdge(labelHeight + 2)});
    *master = reinterpret_cast<Texture*>(std::uintptr_t(0x9000));
    return reinterpret_cast<Texture*>(std::uintptr_t(0x9010));
  }
  EffItem* SpawnLabelEffect(const Vec3&, Texture*, ZMonster*) override {
    ++liveEffects;
    return reinterpret_cast<EffItem*>(std::uintptr_t(0xA000 + 16 * liveEffects));
  }
  bool IsEffectAlive(EffItem* e) override { return e != nullptr; }
  void DestroyEffect(EffItem*) override { --liveEffects; }

  // Pockets.
  PocketSet* CreateDollPocketSet(ZMonster* owner) override {
    sets.push_back(std::make_unique<FakePocketSet>());
    sets.back()->owner = owner;
    return AsSet(sets.back().get());
  }
  void DestroyPocketSet(PocketSet* s) override {
    Called("DestroyPocketSet");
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
        s, [](Item* i, void* d) { *static_cast<float*>(d) += AsFakeItem(i)->weight; }, &w);
    return w;
  }
  float PocketDataWeight(PocketData* d) override {
    Item* i = PocketDataItem(d);
    return i ? AsFakeItem(i)->weight : 0;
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
  void DropItemFromCursor(ZMonster*, Item* item) override {
    Called("DropItemFromCursor");
    dropped.push_back(item);
  }
  std::vector<Item*> dropped;

  // Items.
  Item* NewItem(const std::string& name, int family = 10, float weight = 0) {
    items.push_back(std::make_unique<FakeItem>());
    items.back()->name = name;
    items.back()->family = family;
    items.back()->weight = weight;
    return AsItem(items.back().get());
  }
  // An item entry of the fake data: a quoted name; "Nothing" makes none.
  Item* ReadItemEntry(TextReader& r) override {
    const std::string name = r.ReadQuoted();
    if (name == "Nothing") return nullptr;
    return NewItem(name, name.rfind("Rifle", 0) == 0 ? 0 : 10);
  }
  std::vector<int> groupBehaviour;
  std::vector<Vec3> groupPoints;
  int CreateAiGroup(int, ZMonster* const*, int, int behaviour, int level, const Vec3* points, int n) override {
    groupBehaviour = {behaviour, level};
    groupPoints.assign(points, points + n);
    return 4;
  }
  int ItemFamily(const Item* i) override { return i ? AsFakeItem(i)->family : -1; }
  float ItemWeight(const Item* i) override { return i ? AsFakeItem(i)->weight : 0; }
  float ArmourValue(const Item* i) override { return AsFakeItem(i)->armour; }
  const char* HandsModelName(const Item* i) override {
    return AsFakeItem(i)->handsModel.empty() ? nullptr : AsFakeItem(i)->handsModel.c_str();
  }
  void SetItemCondition(Item* i, float a, float b) override {
    AsFakeItem(i)->conditionA = a;
    AsFakeItem(i)->conditionB = b;
  }
  void DestroyItem(Item* i) override {
    Called("DestroyItem");
    destroyed.push_back(AsFakeItem(i)->name);
  }
  std::vector<std::string> destroyed;
};

// Side hooks that keep the actor's side byte.
struct ActorSideHooks : MultiPlayerHooks {
  bool multiplayer = false;
  void SetActorSide(WorldObject* a, int side) override {
    if (ZMonster* m = AsActor(a)) m->SideIndex = std::uint8_t(side);
  }
  bool IsMultiplayerGame() override { return multiplayer; }
};

// A connection that goes nowhere.
struct NullTransport : NetTransport {
  void SendToServer(const GameMessage&) override {}
  void SendToAll(const GameMessage&) override {}
  void SendToPlayer(int, const GameMessage&) override {}
  void RelayToSide(int, const GameMessage&) override {}
};

// A side table (local side 0) with the fakes installed and an actor maker.
class ActorWorld {
 public:
  ActorWorld() {
    gMultiPlayer = &mp;
    InitActorStatics();
    objtest::FakeModel soldier;
    soldier.name = "Monsters\\soldier.act";
    soldier.actor = true;
    soldier.min = {-0.3f, 0, -0.3f};
    soldier.max = {0.3f, 1.7f, 0.3f};
    services.catalogue[soldier.name] = soldier;
  }
  ~ActorWorld() {
    // Out of every list first: a release looks at the other actors.
    for (ZMonster* a : actors) {
      mp.RemoveMember(a->SideIndex, a);
      neighbours.dead.Remove(static_cast<WorldObject*>(a));
    }
    for (ZMonster* a : actors) delete a;
    neighbours.dead.Clear();
    gMultiPlayer = nullptr;
  }
  // A living actor on a side (64: none) with health hp.
  ZMonster* Make(const char* name, int side = 0, float hp = 100) {
    auto* a = new ZMonster(0, {0, 0, 0}, "soldier.act", false);
    actors.push_back(a);
    if (name) a->SetName(name, true);
    a->BodyInfo.SetHP(hp);
    a->BodyInfo.SetPHAll(hp);
    a->BodyInfo.MaxPH = hp;
    if (side != ZMonster::kNoSideIndex) mp.AddMember(side, a);
    return a;
  }
  // 0 none, 1 local, 2 client, 3 server.
  void SetNetworkMode(int mode) {
    // Closing a session would empty the sides; the mode alone changes here.
    mp.AttachTransport(std::make_unique<NullTransport>(), mode);
  }
  int AddSide(bool counted, std::uint8_t attitudeOfLocal) {
    const int s = mp.AddSide(counted);
    mp.SetAttitude(0, s, attitudeOfLocal);
    mp.SetAttitude(s, 0, attitudeOfLocal);
    return s;
  }

  objtest::FakeServices services;
  RecordingActions actions;
  RecordingNeighbours neighbours;
  ActorSideHooks sideHooks;
  MultiPlayerManager mp{&sideHooks};
  std::vector<ZMonster*> actors;
};

}  // namespace actortest
