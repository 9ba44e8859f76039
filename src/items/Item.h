// Item instances: one concrete rifle, box of rounds or vest. An item points to
// its definition through This, carries the data of its family (created on
// demand), and may own further items: a weapon its magazine and add-ons, a
// magazine its rounds, a launcher its grenades, an armour its plates, a
// container its own pocket set. Items of one holder form chains through
// `next`. An item belongs to one holder at a time; deleting an item deletes
// everything it owns.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/MathTypes.h"

class Item;
class ItemDef;
class ModelRef;
class PocketSet;
class TextReader;
class TextWriter;
class WorldObject;
class ZMonster;
struct AddonInfo;
struct AmmoInfo;
struct ClipInfo;
struct WeaponInfo;

// The counter of item usage ids (saved with the game).
extern int NextOtherGUID;

// Trade marks and the count of items stacked on one state. Items of a stack
// share one record; it goes with the last of them.
struct ItemState {
  std::uint8_t TradeFlags[5] = {};  // bought, sold, reserved, offered from a pocket, the trader's own
  int Count = 1;
  std::uint8_t InWeapon = 0;  // a magazine sitting in a weapon
  std::uint8_t Spare = 0;
  float WeightCache = 0;  // holds the cached price

  // The names the trade screen uses.
  std::uint8_t& m_Bought() { return TradeFlags[0]; }
  std::uint8_t& m_Sold() { return TradeFlags[1]; }
  std::uint8_t& m_Reserved() { return TradeFlags[2]; }
  std::uint8_t& m_OfferedFromPocket() { return TradeFlags[3]; }
  std::uint8_t& m_ShopOwned() { return TradeFlags[4]; }
  std::uint8_t& m_ShopPart() { return InWeapon; }
  float& m_Price() { return WeightCache; }
};

// The explosive and flight state of a grenade weapon or grenade round.
struct GrenadeState {
  bool IsCase = false;  // a spent shell left in a launcher
  void* Trace = nullptr;
  void* ExplosionTimer = nullptr;
  void* ActivateTimer = nullptr;
  void* CheckVisTimer = nullptr;
  bool VisForPlayer = true;
  Vec3 Destination;
  bool Explodable = false;
  bool Armed = false;
  int GroundObjectID = -1;
  WorldObject* Grenade = nullptr;  // the world object while it flies or lies
  // Who armed it, by GUMID (-1 none): he may leave the world while it flies,
  // so he is looked up when he is needed.
  std::int32_t OwnerGUMID = -1;
  ModelRef* Model = nullptr;  // shown in a launcher

  // Loads the round's model and shows it at the host's "GRENADE" bone.
  void AttachModel(Item* round, ModelRef* host);
  void ReleaseModel();
};

// ---- Family data ----
struct ItemData {
  virtual ~ItemData() = default;
};

struct WeaponData : ItemData {
  Item* Clip = nullptr;
  Item* Addons = nullptr;  // chain
  float Resource = 0, Dirt = 0, Heat = 0;
  bool LaserOn = true, LightOn = false, Jammed = false;
  float BalanceCache = -1;
  void* Light = nullptr;  // the weapon's dynamic light while on
};

struct ArmourData : ItemData {
  float ZoneValues[5] = {};
  Item* Plates[5] = {};
};

struct ItemUsage : ItemData {
  int GUID = 0;
  float HeatAmount = 0, NumOfUsages = 0;
  bool Enabled = false;
};

struct AmmoData : ItemData {
  std::uint8_t Marked = 0;
  int RoundsLeft = 1;
  float Deformation[3] = {};
};

struct ClipData : ItemData {
  Item* Ammo = nullptr;  // chain, the head is the top round
  float Resource = 0;
  ModelRef* Model = nullptr;
};

struct AddonData : ItemData {
  Item* Loaded = nullptr;  // chain of grenade rounds in a launcher
  std::unique_ptr<Matrix4> Transform;
  ModelRef* Model = nullptr;
  int MasterBone = -1;
  float Resource = 0;
  int Extra = 0;
};

struct MineSeen {
  bool Encountered = false;
  float TimeToDiscover = 0, UnseenTime = 0;
  int WhoSees = -1;  // the actor's GUMID
};

struct MineData : ItemData {
  WorldObject* Object = nullptr;
  int ObjectId = -1;  // the world object's id as saved ("MineID")
  float Countdown = 5.0f;
  float ActivationTimeLeft = 0, TextTime = 0, SkillSapper = 0;
  int State = 0;
  Vec3 Direction, Pos, EndPos;
  Item* Grenade = nullptr;  // the carried grenade of a trip wire
  bool HalfInstalled = false;
  ModelRef* WireModel = nullptr;
  void* WireTexture = nullptr;
  int ControllerID = -1;
  std::vector<MineSeen> SeeMeInfo;
};

// A new item of the definition with its family's data (a weapon's standard
// magazine and add-ons, a box's rounds), ahead of `next` when it joins a chain.
std::unique_ptr<Item> MakeItem(ItemDef* def, std::uint8_t createFlag = 0, Item* next = nullptr);

// While one lives, item copies keep the ids of their originals: a copy of
// the pockets for planned orders names the same items as the real ones.
class KeepItemIds {
 public:
  KeepItemIds();
  ~KeepItemIds();
  KeepItemIds(const KeepItemIds&) = delete;
  KeepItemIds& operator=(const KeepItemIds&) = delete;
};

// The live item of that id, or null. Where a copy shares the id, the newest
// copy answers (the real item again once the copies are gone).
Item* FindItemById(int id);

class Item {
 public:
  // A null definition makes an empty item without pocket set.
  Item(int cellX, int cellY, ItemDef* def, Item* next, std::uint8_t createFlag);
  ~Item();
  Item(const Item&) = delete;
  Item& operator=(const Item&) = delete;
  // Items come from the small-block pool.
  static void* operator new(std::size_t size);
  static void operator delete(void* p);

  int AltMode = 0;
  int CellX = 0, CellY = 0;
  ItemDef* This = nullptr;
  Item* next = nullptr;
  std::shared_ptr<ItemState> State;
  void* OwnerPocket = nullptr;
  int OwnerCellX = 0, OwnerCellY = 0;
  std::unique_ptr<ItemData> Data;
  std::unique_ptr<GrenadeState> Grenade;
  PocketSet* Stuff = nullptr;
  std::uint8_t PlacedFlag = 0;
  // The item's identity for this run (not saved): orders name their item by
  // it, so an order outlives the pointer. A copy made under KeepItemIds
  // shares it with its original.
  int m_Id = 0;

  // ---- Family ----
  int Family() const;
  const WeaponInfo* WeaponInfoOf() const;
  const ClipInfo* ClipInfoOf() const;
  const AddonInfo* AddonInfoOf() const;
  const AmmoInfo* AmmoInfoOf() const;
  // Typed data; null for another family or missing data.
  WeaponData* Weapon() const;
  ArmourData* Armour() const;
  ItemUsage* Usage() const;
  AmmoData* Ammo() const;
  ClipData* Clip() const;
  AddonData* Addon() const;
  MineData* Mine() const;

  // ---- Life ----
  Item* InitSpecificData(std::uint8_t createFlag);
  Item* Clone(std::uint8_t createFlag, bool copyState) const;
  void FreeSpecificData();
  // Frees the old data and installs `data`.
  void SetSpecificData(std::unique_ptr<ItemData> data);
  // The data of a magazine or a launcher add-on, empty.
  void NewRoundHolderData();
  // Frees the old data and installs a new record of the family; the item owns it.
  template <class T>
  T* NewSpecificData() {
    auto data = std::make_unique<T>();
    T* record = data.get();
    SetSpecificData(std::move(data));
    return record;
  }
  void CreateStuff(int kind);
  void SetOwner(void* pocket);
  void SetStuffOwner(ZMonster* actor);
  // Both change the item's size in cells: an item that may lie in a pocket
  // changes them only through these, which tell the pockets.
  void SetAltMode(int mode);
  void SetDefinition(ItemDef* def);
  // The item itself or the first content of that definition.
  Item* Contains(const ItemDef* def);

  // ---- Shared state and trade marks ----
  void SetState(std::shared_ptr<ItemState> state);
  void CreateState(bool trader);
  void DropState();
  bool IsSameAs(const Item* other, bool ignoreState) const;
  void UpdateState();
  void UpdateSeen();
  void ResetSeen();
  void MarkSeen();
  void SetStateFlags(int a, int b, int c, int d, int e);
  void ApplyToActor();

  bool IsMineController() const;
  bool IsStringTemplate() const;
  bool IsStringItem() const;

  // ---- Rounds ----
  int GetRounds() const;
  int GetCapacity() const;
  ItemDef* GetAmmoDef() const;
  void SetRounds(int n);
  ItemDef* TakeRound();
  void AddRound(ItemDef* ammoDef);
  Item* TakeOutAmmo();
  Item* TakeOutClip();

  // ---- Add-ons ----
  Item* FindAddon(int place) const;
  int GetAddonState(int place) const;
  int GetAddonParam(int place, int key) const;
  Item* GetAddonName(int place) const;
  bool PlugIn(Item* item);
  bool AttachNewAddon(ItemDef* def, std::uint8_t createFlag);
  Item* DetachAddon(int place);
  // Takes out what `other` would replace; the item taken out, or null.
  Item* Unplug(const Item* other);
  Item* SplitOffAddons();
  bool IsLaserOn() const;
  bool IsLightOn() const;
  void SetLaserOn(bool on);
  void SetLightOn(bool on);

  // ---- Models ----
  void AttachModels(ModelRef* host);
  void DetachModels();
  void DetachModelsFromParent(ModelRef* host, bool refresh);
  void ShowInHands(ZMonster* actor, bool alt);
  void SwitchToAltModel(ModelRef* host);
  void SwitchToMainModel(ModelRef* host);

  // ---- Condition ----
  bool HasCondition() const;
  float GetConditionRatio() const;
  void SetConditionRatio(float r, float dirtRatio);
  void RestoreCondition();
  void Wear(float amount, bool dirt);
  void Consume(float amount);

  // ---- Weight, value and text ----
  float GetWeight() const;
  float GetPrice(const void* market, bool ignoreState);
  void UpdatePriceCache(const void* market);
  float GetPriceNoState(const void* market) { return GetPrice(market, false); }
  std::string GetDescription() const;

  // ---- Saving (the item block and the inventory entry) ----
  void Save(TextWriter& w) const;
  void SaveSpec(TextWriter& w) const;
  // Reads one item block and constructs its item (cell from the block,
  // `next` linked); null, with a log line and `error`, when the block is
  // refused: the caller then drops the message or refuses the save.
  static Item* Load(TextReader& r, Item* next = nullptr, std::string* error = nullptr);
  // Aliases other parts use.
  Item* UnloadClip() { return TakeOutClip(); }
  float GetTradePrice(const void* market, unsigned ignoreState) { return GetPrice(market, ignoreState != 0); }
  void UpdateTradePrice(const void* market) { UpdatePriceCache(market); }
  float GetSignedTradePrice(const void* market) { return GetPriceNoState(market); }
  void MarkTakenByMerc() { UpdateState(); }
  void MarkReserved() { UpdateSeen(); }
  void MarkOfferedFromPocket() { ResetSeen(); }
  void MarkPutOnDesk() { MarkSeen(); }
  void SetTradeMarks(int a, int b, int c, int d, int e) { SetStateFlags(a, b, c, d, e); }
  void CommitToMarket() { ApplyToActor(); }
};

// ---- Chains ----
Item* AppendToChain(Item* head, Item* item);
void DeleteItemChain(Item* head);
Item* CloneItemChain(const Item* head, std::uint8_t createFlag);
int ChainLength(const Item* head);

// ---- The item in an actor's hands ----
bool ActorHoldsFirearm(const ZMonster* actor);
bool ActorWeaponHasAddon(const ZMonster* actor, int place);
bool ActorWeaponHasBayonet(const ZMonster* actor);
bool ActorHasRifleGrenadeAddon(const ZMonster* actor);
bool ActorLauncherFiresWave(const ZMonster* actor);
bool ActorLauncherFiresGrenade(const ZMonster* actor);
bool ActorWeaponHasRounds(const ZMonster* actor, int fireMode);
bool IsGroupedHandsType(int handsType);
Item* FindActorTape(ZMonster* actor);
Item* FindActorToolkit(ZMonster* actor);
int GetSkillForItem(const Item* item);

// The same tests on an item rather than an actor's hands.
bool LauncherFiresWave(const Item* held);
bool LauncherFiresGrenade(const Item* held);

// Grenade warnings for the actors of the owner's side.
void NotifySideOfGrenade(WorldObject* grenade, Item* item, ZMonster* except);
void NotifyNearbyOfGrenade(WorldObject* grenade, Item* item);
void CheckGrenadeVisibility(WorldObject* grenade, Item* item);

// ---- Inventory entries ----
// A hand-written entry: a name, ["Loaded" ammunition count], ["Plugged" entry
// {"AND" entry}]. An unknown name reads the entry on and makes nothing (null).
Item* LoadItemSpec(TextReader& r);
// The magazine kind a weapon takes for `count` rounds, or null.
const ClipInfo* FindClipForWeapon(const WeaponInfo* weapon, int count);
