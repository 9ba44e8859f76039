// The health record of an actor: health and stamina with their ceilings,
// sleep, the open wounds with their bleeding, four crippling flags, the
// per-frame upkeep that lets wounds bleed and health come back, and the
// paths from the actor to the pockets that matter in combat.
#pragma once
#include <cstdint>

class Item;
class ItemDef;
class PocketData;
class TextReader;
class TextWriter;
class ZMonster;

// Body parts of a wound.
enum BodyPart : int { bpBody = 0, bpHead = 1, bpRightArm = 2, bpLeftArm = 3, bpLegs = 4, bpWholeBody = 5 };

// Doll pockets and the hands pocket type.
enum : int { kHeadArmourPocket = 1, kLightPocket = 2, kHandsPocket = 3, kBodyArmourPocket = 7 };
constexpr int kHandsPocketType = 5;

// A bleed value that means "does not bleed".
constexpr float kNoBleed = 1000000.0f;

// One open wound (from the small-block pool).
struct Wound {
  int bodyPart = 0;
  float pendingDamage = 0;
  float bleed = kNoBleed;
  float timer = 0;
  int decayTicks = 10;
  ZMonster* attacker = nullptr;
  int damageKind = 0;
  int KnifeGOID = -1;
  Wound* next = nullptr;
};

// Weapon kind of a damage source: 1..8 weapon classes, 7 launched
// ammunition, 9 mine, 10 hand-to-hand, 12 other; 0 for none.
int GetDamageKind(const ItemDef* def, bool launched);

class BodyInfo {
 public:
  explicit BodyInfo(ZMonster* owner = nullptr) : owner(owner) {}
  ~BodyInfo() { ClearWounds(); }
  BodyInfo(const BodyInfo&) = delete;
  BodyInfo& operator=(const BodyInfo&) = delete;

  void SetHP(float value) { HP = InitHP = value; }
  void SetPHAll(float value) { PH = m_AnnouncedPH = InitPH = value; }
  void SetPH(float value, bool immediate);
  void SetHealth(float hp, float ph);
  // The new wound at the head of the list, or null when none could be made.
  Wound* AddWound(ZMonster* attacker, int damageKind, int bodyPart, float damage, float bleed);
  void Update(float dt);
  void RecoverPH(float dt);
  void ClearWounds();
  int WoundCount() const;

  Item* GetItemInHands() const;
  Item* GetBodyArmour() const;
  Item* GetHeadArmour() const;
  Item* GetPocket2Item() const;
  PocketData* FindHandsPocket() const;
  bool TakeInHands(Item* item, bool toHands, int unused, bool force);
  bool RemoveItem(Item* item);
  void UpdateHandsModel(Item* newItem);
  void RefreshHandsModel() { UpdateHandsModel(GetItemInHands()); }
  void ClearHandsModel() { UpdateHandsModel(nullptr); }
  int GetLoad() const;
  int GetHandsWeight() const;
  float GetArmourRating() const;
  float GetHeadArmourValue() const;
  float GetPulse() const;
  float GetThirdPH() const { return InitPH * 0.33333334f; }
  bool IsRested() const { return MaxPH >= (GetThirdPH() + 5) * 0.5f; }
  // Health lost over the next 60 s by the open wounds, at most HP.
  float ProjectedLoss() const;
  void DrawHealthBar(int x, int y, float xScale, float yScale) const;
  void DrawHealthBarAt(int x, int y, bool large) const {
    DrawHealthBar(x, y, large ? 1.0f : 0.8f, large ? 1.0f : 0.4f);
  }

  // The record of the actor record's "BodyInfo" block; "PH", "InitPH",
  // "MaxPH" and "Damages" may be missing when reading. False when the block
  // is damaged (the record then holds what was read).
  void Save(TextWriter& w) const;
  bool Load(TextReader& r);

  ZMonster* owner;
  float HP = 0;
  float InitHP = 0;
  float InitPH = 0;
  bool IsSleepingNow = false;
  float MaxPH = 0;
  bool m_LegsDamaged = false;
  bool m_LeftArmDamaged = false;
  bool m_RightArmDamaged = false;
  bool m_HeadDamaged = false;
  bool m_LegsHold = true;
  Wound* wounds = nullptr;
  float m_DamageAccum = 0;
  float PH = 0;
  float m_AnnouncedPH = 0;

 private:
  Item* PocketItem(int pocket) const;
  void RemoveWound(Wound* w);
};

// The strategic exhausted mark.
inline float MinRestValue() { return 5.0f; }
