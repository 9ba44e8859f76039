/*
 * Keeps an actor's skills as parallel arrays of current values, initial values and progress, all
 * indexed by SkillNumber. Exercise turns use into progress through Gain, and every hundred of
 * progress becomes a point as far as GrowthLimit allows. The factor methods compute carrying,
 * stamina, movement and aiming numbers from the current values, some of them together with the
 * owner's body and pose. A few of these write a corrected skill back into values, so calling them
 * can change the record. Save and Load are positional and must stay in step, as must Pack and
 * Unpack.
 */
#include "Monster/actors/SkillInfo.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ZMonster.h"
#include "core/LocalStrings.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "game/GameModes.h"
#include "rules/GameComplexity.h"

namespace {

// Keys, constant names and name strings are parallel tables in SkillNumber order; a new skill
// needs an entry in each at the same position.
const char* const kKeys[kSkillCount] = {"HP",  "EN",  "EYE", "HRN", "LRK", "TMP", "STR", "STM", "DXT",
                                        "AGT", "REA", "INT", "EXP", "SHT", "SNP", "GFT", "HWP", "THR",
                                        "HtH", "CAM", "SAP", "MED", "STH", "LED", "CHA", "TRD"};
const char* const kConstants[kSkillCount] = {
    "skHP",       "skEnergy",      "skEyeSight",     "skHearing",  "skLarkness",   "skTemper",     "skStrength",
    "skStamina",  "skDexterity",   "skAgility",      "skReaction", "skIntellect",  "skExperience", "skShooting",
    "skSniping",  "skGunfighting", "skHeavyWeapons", "skThrowing", "skHandToHand", "skCamouflage", "skSapper",
    "skMedicine", "skStealth",     "skLeader",       "skCharm",    "skTrade"};
// Localised name strings, by skill.
const int kNameIds[kSkillCount] = {831, 832, 823, 824, 833, 834, 822, 825, 826, 827, 828, 829, 830,
                                   835, 836, 837, 838, 839, 840, 841, 842, 843, 844, 845, 846, 847};

// Stamina cost by pose (lie, sit, stand) and gait.
const float kGaitCost[3][8] = {
    {1.2f, 0, 0, 0, 0, 3.8f, 0, 0},
    {1.5f, 5.0f, 0, 2.0f, 1.8f, 0, 4.5f, 7.0f},
    {1.0f, 2.45f, 15.0f, 1.5f, 1.0f, 0, 2.0f, 3.5f},
};

// A number read from outside, kept within what a skill can hold.
// Skills from data and saves stay where the factors' integer arithmetic
// (capacity, growth limits) cannot overflow.
int ClampSkill(long long v) { return int(std::clamp<long long>(v, -kSkillValueLimit, kSkillValueLimit)); }

// Saturates instead of wrapping: 300 becomes 255 and -5 becomes 0.
std::uint8_t ToByte(int v) { return std::uint8_t(std::clamp(v, 0, 255)); }

}  // namespace

const char* SkillKey(int skill) { return skill >= 0 && skill < kSkillCount ? kKeys[skill] : nullptr; }

int FindSkillKey(std::string_view key) {
  for (int i = 0; i < kSkillCount; ++i)
    if (key == kKeys[i]) return i;
  return -1;
}

int FindSkillConstant(std::string_view name) {
  for (int i = 0; i < kSkillCount; ++i)
    if (name == kConstants[i]) return i;
  return -1;
}

const char* SkillName(int skill) {
  if (skill < 0 || skill >= kSkillCount) return "";
  return GetLocalString(kNameIds[skill], kKeys[skill]);
}

// Skills that are not mentioned end as 0, and a repeated key takes its last value. Progress is
// left alone.
void SkillInfo::Read(TextReader& r) {
  std::fill(std::begin(values), std::end(values), 0);
  std::fill(std::begin(InitialValues), std::end(InitialValues), 0);
  while (!r.AtEnd()) {
    // The token is only peeked at, so the first one that is no skill key goes back to the reader
    // for the caller.
    const int skill = FindSkillKey(r.PeekToken());
    if (skill < 0) {
      r.Rewind();
      break;
    }
    r.Commit();
    // Summed in 64 bits and clamped afterwards, so a large level bonus cannot overflow. A value of
    // 60 with AddForLevel 5 at level 3 gives 75.
    long long value = r.ReadIntRange(true);
    if (r.IsKeyword("AddForLevel", true))
      value += static_cast<long long>(r.ReadInt()) * ActorNeighbours().CurrentGameLevel();
    values[skill] = InitialValues[skill] = ClampSkill(value);
  }
  // Energy may not exceed health. This waits until all keys are read because they may come in any
  // order: HP 70 with EN 90 leaves both energy values at 70.
  if (InitialValues[skEnergy] > InitialValues[skHP]) InitialValues[skEnergy] = InitialValues[skHP];
  if (values[skEnergy] > InitialValues[skEnergy]) values[skEnergy] = InitialValues[skEnergy];
}

// Writes current values in the form Read accepts. Reading them back makes them the initial values
// too.
void SkillInfo::WriteNamed(TextWriter& w) const {
  for (int i = 0; i < kSkillCount; ++i) {
    w.WriteKey(kKeys[i], true);
    w.WriteInt(values[i]);
  }
}

void SkillInfo::Save(TextWriter& w) const {
  for (int v : values) w.WriteInt(v);
  w.WriteKey("InitialValues", true);
  for (int v : InitialValues) w.WriteInt(v);
  w.WriteKey("SkillProgressInfo", true);
  for (float v : SkillProgressInfo) w.WriteFloat(v);
}

// Takes the numbers in exactly the order Save writes them; the keywords only separate the blocks.
void SkillInfo::Load(TextReader& r) {
  for (int& v : values) v = ClampSkill(r.ReadInt());
  r.SkipKeyword("InitialValues");
  for (int& v : InitialValues) v = ClampSkill(r.ReadInt());
  r.SkipKeyword("SkillProgressInfo");
  for (float& v : SkillProgressInfo) {
    v = r.ReadFloat();
    // Progress lives in [0, 100); anything else from a file starts afresh.
    if (!(v >= 0 && v < 100)) v = 0;
  }
}

// The buffer must have room for kPackedSize bytes. Progress is left out, which the zero flag in
// the last byte tells Unpack.
std::size_t SkillInfo::Pack(std::uint8_t* out) const {
  for (int i = 0; i < kSkillCount; ++i) out[i] = ToByte(values[i]);
  for (int i = 0; i < kSkillCount; ++i) out[kSkillCount + i] = ToByte(InitialValues[i]);
  out[2 * kSkillCount] = 0;
  return kPackedSize;
}

std::size_t SkillInfo::Unpack(const std::uint8_t* in, std::size_t size) {
  if (!in || size < kPackedSize) return 0;
  const bool withProgress = in[2 * kSkillCount] != 0;
  // Both size checks come before any write to the record. With progress, 26 floats of 4 bytes
  // follow the 53 bytes, 157 in all.
  if (withProgress && size < kPackedWithProgressSize) return 0;
  float progress[kSkillCount] = {};
  if (withProgress) {
    const std::uint8_t* p = in + kPackedSize;
    for (float& f : progress) {
      // Assembles the bytes lowest first, so the result does not depend on the machine's byte
      // order.
      std::uint32_t bits =
          std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
      std::memcpy(&f, &bits, sizeof f);
      // Written as a negated range so that NaN, which fails every comparison, also becomes 0.
      if (!(f >= 0 && f < 100)) f = 0;
      p += 4;
    }
  }
  for (int i = 0; i < kSkillCount; ++i) {
    values[i] = in[i];
    InitialValues[i] = in[kSkillCount + i];
    // A record packed without progress resets progress to 0.
    SkillProgressInfo[i] = progress[i];
  }
  return withProgress ? kPackedWithProgressSize : kPackedSize;
}

// Four skills are limited relative to their initial value, the others at a flat 100. Health that
// starts at 85 can reach 95, and at 95 it can reach 105.
int SkillInfo::GrowthLimit(int skill) const {
  switch (skill) {
    case skHP:
      return InitialValues[skill] + 10;
    case skStrength:
      return InitialValues[skill] + 30;
    case skAgility:
      return InitialValues[skill] + 15;
    case skReaction:
      return InitialValues[skill] + 10;
    default:
      return 100;
  }
}

bool SkillInfo::CanGrow(int skill) const {
  if (!InRange(skill) || IsMultiplayerGame()) return false;
  return values[skill] < GrowthLimit(skill);
}

// Raw progress for an exercise of size x, before intellect is applied. The factor s shrinks as the
// skill rises: 3.5 at 40, 0.5 at 100.
float SkillInfo::Gain(int skill, float x) {
  const float v = float(values[skill]);
  const float above = float(values[skill] - InitialValues[skill]);
  const float s = (100 - v) * 0.05f + 0.5f;
  switch (skill) {
    case skHP:
      // Substitutes 1 for a value of 0 to avoid dividing by zero.
      return x * 100 / (values[skill] != 0 ? v : 1.0f);
    case skStrength: {
      if (!owner_) return 0;
      int load = owner_->BodyInfo.GetLoad();
      const int cap = GetCarryCapacity();
      // Strength grows only under more than half the capacity, and load counts up to one and a
      // half times it. At strength 50 the capacity is 25000, so a load of 20000 gives 80 * x *
      // 0.002.
      if (load <= cap / 2) return 0;
      load = std::min(load, 3 * cap / 2);
      return float(static_cast<long long>(load) * 100 / cap) * x * 0.002f;
    }
    case skAgility:
      return x * 100 / (500 * std::pow(1.1f, above));
    case skReaction:
      // Each point above the initial value divides the gain by another 1.5: 10x at the start,
      // about 4.4x two points later.
      return x * 100 / (10 * std::pow(1.5f, above));
    case skExperience:
      return x * 100 / (20 * std::pow(1.3f, above));
    case skShooting:
      return 30.000002f * x * s;
    case skSniping:
      return 50 * x * s;
    case skGunfighting:
      return 15.000001f * x * s;
    case skHeavyWeapons: {
      // Graded in steps, so an x below 15 teaches nothing.
      const float step = x >= 60 ? 30.0f : x >= 30 ? 15.0f : x >= 15 ? 5.0f : 0.0f;
      return step * s;
    }
    case skThrowing:
      return 1 + 24 * RandomFloat();
    case skHandToHand:
      return 100 / (7 + 4 * RandomFloat());
    case skSapper:
      return x * (1 + 24 * RandomFloat());
    case skMedicine:
      return x;
    default:
      return 0;
  }
}

void SkillInfo::Exercise(int skill, float amount) {
  if (!InRange(skill) || IsMultiplayerGame()) return;
  // A lowered skill is first restored to its initial value, so that Gain does not see a negative
  // distance above it.
  if (values[skill] < InitialValues[skill]) values[skill] = InitialValues[skill];
  // Intellect 50 gives a factor of 0.65, and 100 gives 1.
  const float learning = float(values[skIntellect]) * 0.007f + 0.3f;
  const float gain = Gain(skill, amount) * learning;
  if (!std::isfinite(gain) || gain <= 0) return;
  float progress = SkillProgressInfo[skill] + gain;
  if (!std::isfinite(progress)) return;
  // Every whole hundred is one point; they are all taken at once, as many as
  // the growth limit lets through.
  const double whole = std::floor(double(progress) / 100.0);
  // Keeps the remainder below a hundred: progress 70 plus a gain of 250 makes 320, which is 3
  // points and 20 kept.
  progress = float(double(progress) - whole * 100.0);
  if (!(progress >= 0 && progress < 100)) progress = 0;
  SkillProgressInfo[skill] = progress;
  // Points beyond the limit are dropped, not saved up: at 99 with a limit of 100, three earned
  // points add one.
  const int room = CanGrow(skill) ? GrowthLimit(skill) - values[skill] : 0;
  const int points = int(std::min<double>(whole, room));
  if (points <= 0) return;
  values[skill] += points;
  if (owner_ && owner_->IsOnLocalSide()) {
    const std::string text = FormatLocal(941, "%s: %s +%d", owner_->Name ? owner_->Name : "", SkillName(skill), points);
    ActorNeighbours().HudMessage(text.c_str(), 0xFFFFFF00u);
  }
}

// Raises strength to at least 50 in the record itself, which is why this is not const. The
// smallest capacity is therefore 25000.
int SkillInfo::GetCarryCapacity() {
  if (values[skStrength] < 50) values[skStrength] = 50;
  return 300 * values[skStrength] + 10000;
}

float SkillInfo::LoadFactor(int weight, int capacity) {
  return weight > capacity && capacity > 0 ? float(weight) / float(capacity) : 1.0f;
}

float SkillInfo::LoadFactor(int weight) { return LoadFactor(weight, GetCarryCapacity()); }

// Counts the body's own mass on both sides, so the ratio is 1 at full capacity. With mass 80 and
// capacity 25000, a load of 4000 gives 84000 / 105000 = 0.8; a load of 46000 gives 1.2, squared to
// 1.44.
float SkillInfo::GetBurdenRatio() {
  const float mass = owner_ ? owner_->m_Mass : 0.0f;
  const float load = owner_ ? float(owner_->BodyInfo.GetLoad()) : 0.0f;
  const float r = (load + 1000 * mass) / (float(GetCarryCapacity()) + 1000 * mass);
  return r < 1 ? r : r * r;
}

// Scales the burden by the owner's InitPH and, for the listed action kinds, by a cost from the
// pose's row. Without an owner the result is 0. Kind 0 uses the gait's column, the other listed
// kinds the first column.
float SkillInfo::GetActionFactor(int actionKind, int gait, int) {
  const float initPH = owner_ ? owner_->BodyInfo.InitPH : 0.0f;
  float f = GetBurdenRatio() * initPH * 0.01f;
  int pose = owner_ ? owner_->CurrentPose : 2;
  // An unknown pose counts as standing and an unknown gait as column 0, which keeps the table
  // access in range.
  if (pose < 0 || pose > 2) pose = 2;
  if (gait < 0 || gait > 7) gait = 0;
  const float* row = kGaitCost[pose];
  switch (actionKind) {
    case 0:
      f *= row[gait];
      break;
    case 2:
      f *= 1.3f * row[0];
      break;
    case 9:
      f *= 3 * row[0];
      break;
    case 19:
      f *= 1.5f * row[0];
      break;
    default:
      break;
  }
  if (ComplexityFlags[5] && owner_ && owner_->IsOnLocalSide()) f *= 0.25f;
  return f;
}

// Agility below 50 is raised to 50 in the record. The result is 1.35 at 50 and 2.025 at 100.
float SkillInfo::GetMoveFactor() {
  if (values[skAgility] < 50) values[skAgility] = 50;
  return ((float(values[skAgility]) - 50) * 0.36f + 36) * 0.0375f;
}

// Smaller is better: 1.1 with experience and reaction both at 50, 0.1 with both at 100. Values
// above 100 are lowered in the record, which keeps the result from falling below 0.1.
float SkillInfo::GetSpreadFactor() {
  values[skReaction] = std::min(values[skReaction], 100);
  values[skExperience] = std::min(values[skExperience], 100);
  return (10 - 0.1f * float(values[skExperience])) * 0.1f + (100 - float(values[skReaction])) * 0.01f + 0.1f;
}

float SkillInfo::SkillFactor(int weight) const {
  // Below 23 the divisor would be zero or negative.
  const float divisor = 90.0f * float(std::max(values[skStrength], 23)) - 2000;
  return float(weight) > divisor ? float(weight) / divisor : 1.0f;
}

// Linear through about 13.85 at strength 50 and 16.57 at 100, and it continues on the same line
// outside that range.
float SkillInfo::GetThrowSpeed() const {
  const float a = 25 * std::sqrt(0.306919f);
  const float b = 35 * std::sqrt(0.224239f);
  return a + (b - a) * (float(values[skStrength]) - 50) * 0.02f;
}

float SkillInfo::ScaleByMedicine(float x) const { return (0.1f * float(values[skMedicine]) + 3) * x; }
