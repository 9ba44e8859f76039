// The 26 skills of an actor with their initial values and progress: read from
// definitions, saved with the actor, packed for network and scenario records,
// grown with use, and the factors that movement, stamina, aiming and throwing
// derive from them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

class TextReader;
class TextWriter;
class ZMonster;

enum SkillNumber : int {
  skHP = 0,
  skEnergy,
  skEyeSight,
  skHearing,
  skLarkness,
  skTemper,
  skStrength,
  skStamina,
  skDexterity,
  skAgility,
  skReaction,
  skIntellect,
  skExperience,
  skShooting,
  skSniping,
  skGunfighting,
  skHeavyWeapons,
  skThrowing,
  skHandToHand,
  skCamouflage,
  skSapper,
  skMedicine,
  skStealth,
  skLeader,
  skCharm,
  skTrade,
};
constexpr int kSkillCount = 26;
// Skill values read from definitions and saves are kept within +-this.
constexpr int kSkillValueLimit = 1000000;

// The data-file key of a skill ("HP", "EN", ...), null outside 0..25.
const char* SkillKey(int skill);
// The skill of a key (exact case), -1 for none.
int FindSkillKey(std::string_view key);
// The skill of a constant name ("skHP" ... "skTrade"), -1 for none.
int FindSkillConstant(std::string_view name);
// The localised skill name (strings 822..847 in the table's order).
const char* SkillName(int skill);

class SkillInfo {
 public:
  static constexpr std::size_t kPackedSize = 53;
  static constexpr std::size_t kPackedWithProgressSize = 157;

  explicit SkillInfo(ZMonster* owner = nullptr) : owner_(owner) {}
  void SetOwner(ZMonster* owner) { owner_ = owner; }

  // Key and value pairs up to the first token that is no skill key.
  void Read(TextReader& r);
  void WriteNamed(TextWriter& w) const;
  void Save(TextWriter& w) const;
  void Load(TextReader& r);
  // 53 bytes: current values, initial values (clamped to bytes), flag 0.
  std::size_t Pack(std::uint8_t* out) const;
  // Bytes taken (53, or 157 with progress); 0 when the input is too short,
  // which leaves the record as it was.
  std::size_t Unpack(const std::uint8_t* in, std::size_t size);

  void Exercise(int skill, float amount);
  bool CanGrow(int skill) const;

  int GetCarryCapacity();
  int CarryCapacity() { return GetCarryCapacity(); }
  float LoadFactor(int weight);
  static float LoadFactor(int weight, int capacity);
  float GetBurdenRatio();
  float LoadRatio() { return GetBurdenRatio(); }
  float GetActionFactor(int actionKind, int gait, int unused = 0);
  float GetMoveFactor();
  float GetSpreadFactor();
  float GetReactionTime() { return GetSpreadFactor(); }
  float SkillFactor(int weight) const;
  float GetThrowSpeed() const;
  float ScaleByMedicine(float x) const;

  int Get(int skill) const { return InRange(skill) ? values[skill] : 0; }
  void Set(int skill, int value) {
    if (InRange(skill))
      values[skill] = value < -kSkillValueLimit  ? -kSkillValueLimit
                      : value > kSkillValueLimit ? kSkillValueLimit
                                                 : value;
  }

  int values[kSkillCount] = {};
  int InitialValues[kSkillCount] = {};
  float SkillProgressInfo[kSkillCount] = {};

 private:
  static bool InRange(int skill) { return skill >= 0 && skill < kSkillCount; }
  int GrowthLimit(int skill) const;
  float Gain(int skill, float x);

  ZMonster* owner_;
};
