/*
 * Turns a hit into its effects on the victim. TakeBulletHit works out the round's energy at the
 * distance flown, sends it through the armour with ArmourZonePass and hands the remaining energy
 * and shock to TakeHit, while TakeImpact reaches TakeHit from a speed alone. TakeHit rolls for
 * death and crippling, applies wound, collapse and stun, then runs a tail of provocation, camera,
 * sound and luck. The round's deformation and the armour's conditions change in place, so later
 * zones see the result. An optional trace records the steps.
 */
#include "Monster/actions/Hits.h"

#include <algorithm>
#include <cmath>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/HitMessages.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorNetwork.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/StatsInfo.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "Monster/senses/SenseHooks.h"
#include "MultiPlayer/Manager.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "game/GameModes.h"
#include "game/RecorderState.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "rules/Cheats.h"
#include "rules/GameComplexity.h"

namespace {

// Indexed by a zone's material; any other index wears at 1.0. A factor of 1.0 also means that a
// stopped round costs the zone its full wear.
constexpr float kMaterialWear[5] = {0.2f, 0.05f, 0.65f, 1.0f, 1.0f};

bool BotDown(const ZMonster& a) { return IsBotSide(a.SideIndex) && a.BodyInfo.PH <= 0; }

// A count the rules read: negative or not a number counts nothing.
float Amount(float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; }
// Used for the initial HP and PH, which are divided by later, so zero, a fraction or a value that
// is not a number becomes 1.
float AtLeastOne(float v) { return std::isfinite(v) && v >= 1 ? v : 1.0f; }

std::uint8_t Attitude(int from, int to) { return senses::AttitudeOf(from, to); }

// firstHit is 1 only if no earlier wound had set hitBefore, which TakeHit does on the path that is
// not fatal at once.
void MarkFatal(ZMonster& v) {
  if (SpeechState* s = v.SpeechState.get()) {
    s->firstHit = s->hitBefore ? 0 : 1;
    s->wasHit = 1;
  }
}

// Only a neutral victim with the reaction flag can be provoked, in single player, by an attacker
// who is not on a bot side and with the recorder in neither state 2 nor 3.
bool MayProvoke(const ZMonster& victim, const ZMonster* attacker) {
  const int rec = RecorderStateNow();
  return attacker && !IsMultiplayerGame() && rec != 2 && rec != 3 && victim.m_Aim.m_AttackReaction &&
         !IsBotSide(attacker->SideIndex) && Attitude(victim.SideIndex, attacker->SideIndex) == atNeutral;
}

// The three states are indexed by pose, and a pose outside 0 to 2 counts as no time instead of
// reading past the array.
float PoseDuration(ZMonster& v, const int (&states)[3]) {
  return v.CurrentPose >= 0 && v.CurrentPose <= 2 ? v.GetAnimStateDuration(states[v.CurrentPose]) : 0.0f;
}

}  // namespace

void ProvokeSide(ZMonster& victim, ZMonster& attacker) {
  victim.m_Identity.SideType = 1;
  // The whole side drops what it was doing, not just the victim, and the quest hook runs after the
  // queues are cleared.
  for (int i = 0; i < LiveActorCount(); ++i)
    if (ZMonster* m = LiveActor(i); m && m->SideIndex == victim.SideIndex) m->m_Queue.ClearActions(true);
  ActorNeighbours().OnAttackQuestHook(&victim, &attacker);
}

// Not owned. Null means no trace, so each use tests it first, and whoever sets it must reset it
// before the trace object goes away.
static HitTrace* g_trace = nullptr;

void SetHitTrace(HitTrace* trace) { g_trace = trace; }

// Measures how surprising an event of chance p is, about one unit per halving: p = 1 gives 0, p =
// 0.5 gives 1. The 0.001 keeps the logarithm finite, so p = 0 gives about 9.98.
float LuckBits(float p) {
  p = std::isfinite(p) ? std::clamp(p, 0.0f, 1.0f) : 0.0f;
  return float((std::log(double(p) + 0.001) - std::log(1.001)) / (std::log(0.501) - std::log(1.001)));
}

int HitSide(const ZMonster& v, const Vec3& from, const Vec3& at) {
  const Vec3 line = at - from;
  const float length = std::sqrt(line.x * line.x + line.y * line.y + line.z * line.z);
  if (!(length > 1e-6f) || !std::isfinite(length)) return hsFront;
  const Vec3 dir = line / length;
  // Along the victim's left and his heading: a line running left came from his right.
  const float a = -Dot(dir, HeadingRight(v.m_Angles.y));
  const float b = Dot(dir, HeadingDirection(v.m_Angles.y));
  // The larger component decides and a tie goes to the sides. A line that runs along the victim's
  // heading came from behind him, so a positive b means the back.
  if (std::fabs(a) < std::fabs(b)) return b > 0 ? hsBack : hsFront;
  return a > 0 ? hsRight : hsLeft;
}

// Returns true when the round goes on, and also, with nothing changed, when a record is missing or
// the zone is out of range. Otherwise P falls in one of three bands: below A2 it stops without
// wear, up to A1 it stops and wears the zone, above A1 it goes through.
bool ArmourZonePass(Item* round, Item* armour, int zone, float* E, float* P, float* trauma, float* shock) {
  const ArmourInfo* info = armour && armour->This ? armour->This->Armour() : nullptr;
  ArmourData* data = armour ? armour->Armour() : nullptr;
  AmmoData* ammo = round ? round->Ammo() : nullptr;
  if (!info || !data || !ammo || zone < 0 || zone >= std::min(info->ZoneCount, 5)) return true;
  const ArmourZone& z = info->Zones[zone];
  const float A1 = z.ZoneParams[0], A2 = z.ZoneParams[1], A3 = z.ZoneParams[2], A4 = z.ZoneParams[3];
  const float w = z.Material >= 0 && z.Material < 5 ? kMaterialWear[z.Material] : 1.0f;
  float& condition = data->ZoneValues[zone];
  HitTrace::Zone* seen = g_trace && g_trace->zoneCount < 12 ? &g_trace->zones[g_trace->zoneCount++] : nullptr;
  if (seen) *seen = {zone, false, *P, A1, A2, condition, condition, *P > A1};
  // The destructor notes the condition on each way out, and since it holds a reference it sees the
  // value after the wear.
  const struct Noted {
    HitTrace::Zone* zone;
    const float& condition;
    ~Noted() {
      if (zone) zone->conditionAfter = condition;
    }
  } noted{seen, condition};
  if (*P < A2) {
    *E = 0;
    *trauma += A4 * *P;
    *shock += A3 * *P;
    *P = 0;
    return false;
  }
  if (*P > A1) {
    condition = std::max(0.0f, condition - w * z.Value);
    const float r = A1 / *P;
    // Read before the deformation below changes it, because P was built with the old value. With E
    // = 100, fp = 2 and A1 = 50, P is 200 and the energy left is 150 / 2 = 75.
    const float fp = ammo->Deformation[2];
    *E = fp > 0 ? (*P - A1) / fp : 0.0f;
    const AmmoInfo* def = round->This ? round->This->Ammo() : nullptr;
    const float deform = def ? def->DamageFactors[3] : 0.0f;
    // The armour deforms the round itself, so the next zone meets a changed one. With r = 50 / 200
    // = 0.25 and deform = 0.4 the three values are multiplied by 1.05, 1.08 and 0.9; a third value
    // of 2 becomes 1.8, and the caller's new P is 75 * 1.8 = 135.
    ammo->Deformation[0] *= 1 + r * deform * 0.5f;
    ammo->Deformation[1] *= 1 + r * deform * 0.8f;
    ammo->Deformation[2] = std::max(0.0f, ammo->Deformation[2] * (1 - r * deform));
    *trauma += A4 * A1;
    *shock += A3 * A1;
    return true;
  }
  // Softer wear follows how near the round came to passing. With A1 = 50, P = 25, w = 0.2 and a
  // zone value of 0.2 the condition loses 0.5 * 0.2 * 0.2 = 0.02.
  const float k = w >= 1.0f ? 1.0f : (A1 > 0 ? *P / A1 : 1.0f);
  condition = std::max(0.0f, condition - k * z.Value * w);
  *E = 0;
  *trauma += A4 * *P;
  *shock += A3 * *P;
  return false;
}

float RoundEnergy(const AmmoInfo& round, float speedFactor, float distance) {
  // Speed falls in a straight line with distance and stops at zero, or squaring a negative speed
  // would give energy back. Mass 10, speed 800, loss 1 and distance 100 leave 700 and an energy of
  // 2450.
  const float vel = std::max(0.0f, Amount(speedFactor) * round.MuzzleSpeed - Amount(distance) * round.SpeedLoss);
  return round.BulletMass * vel * vel * 0.5f * 0.001f;
}

float TakeBulletHit(ZMonster& v, ZMonster* attacker, int kind, float speed, Item* round, int part, const Vec3& from,
                    const Vec3& at) {
  if (v.IsDead()) return 0;
  // Explosions (launched grenades, launchers, charges) on one of the
  // player's men: the automatic camera's IsExploded event.
  if (kind >= kDamageLaunched && kind <= kDamageExplosive && v.IsOnLocalSide()) {
    constexpr int kCamExploded = 2;
    ActionHooks& ah = GetActionHooks();
    ah.AutoCameraQueueEvent(0, 0, kCamExploded, &v, nullptr, 0, nullptr);
    if (ah.AutoCameraFlags(kCamExploded) & kAutoCameraPauseFlag) SenseNeighbours().RequestHardPause(true);
  }
  const Vec3 line = at - from;
  const float d = std::sqrt(line.x * line.x + line.y * line.y + line.z * line.z);
  const bool botDown = BotDown(v);
  // A bot already down is covered by his body armour wherever he is struck, except on the head.
  // Only the choice of armour changes; TakeHit still gets the real part.
  const int armourPart = botDown && part != 1 ? 0 : part;
  Item* armour = armourPart == 0 ? v.BodyInfo.GetBodyArmour() : armourPart == 1 ? v.BodyInfo.GetHeadArmour() : nullptr;
  const AmmoInfo* def = round && round->This ? round->This->Ammo() : nullptr;
  AmmoData* bullet = round ? round->Ammo() : nullptr;
  if (!def || !bullet) return 0;
  const float E0 = RoundEnergy(*def, speed, d);
  // A standing victim takes 60 to 100 percent of the energy. A downed bot takes it all and uses no
  // draw.
  float E = botDown ? E0 : E0 * (0.6f + 0.4f * RandomFloat());
  E = Amount(E);
  if (g_trace) g_trace->E0 = E0, g_trace->E = E;
  // Noted before the armour, so a round that is stopped completely still counts as a direct hit
  // for the tail of TakeHit.
  const bool direct = E > 0;
  float trauma = 0, shock = 0;
  bullet->Deformation[2] = Amount(bullet->Deformation[2]);
  if (E > 0 && armour && armour->Armour() && armour->This && armour->This->Armour()) {
    float P = E * bullet->Deformation[2];
    if (P > 0) {
      const int side = HitSide(v, from, at);
      const ArmourInfo* info = armour->This->Armour();
      ArmourData* data = armour->Armour();
      // With this complexity flag on, the side no longer matters for the player's own men, and
      // each zone of their armour may stop the round.
      const bool allZones = ComplexityFlags[1] != 0 && v.IsOnLocalSide();
      for (int i = 0; i < std::min(info->ZoneCount, 5); ++i) {
        const int covers = info->Zones[i].Covers;
        if (!(covers == hsFull || covers == side || allZones)) continue;
        // The condition is also the chance that the zone is met at all: at 0.8 it is missed in
        // about one hit of five, and a worn zone more often.
        if (!(RandomFloat() <= data->ZoneValues[i])) continue;
        // The plate lies in front of its zone and has its own draw. If it stops the round the loop
        // ends with no energy left, but the trauma and shock gathered so far still reach TakeHit.
        if (Item* plate = data->Plates[i]; plate && plate->Armour()) {
          if (RandomFloat() <= plate->Armour()->ZoneValues[0]) {
            const bool through = ArmourZonePass(round, plate, 0, &E, &P, &trauma, &shock);
            if (g_trace && g_trace->zoneCount > 0) g_trace->zones[g_trace->zoneCount - 1].plate = true;
            if (!through) break;
            // P has to be rebuilt, since both the energy and the round's deformation have just
            // changed.
            P = E * bullet->Deformation[2];
          }
        }
        if (!ArmourZonePass(round, armour, i, &E, &P, &trauma, &shock)) break;
        P = E * bullet->Deformation[2];
      }
    }
  }
  const float energyOut = E * bullet->Deformation[0] + trauma;
  const float shockOut = (0.2f + 0.8f * RandomFloat()) * bullet->Deformation[1] * E + shock;
  const float damage = TakeHit(v, attacker, kind, energyOut, shockOut, part, direct);
  if (damage > 0 && def->Pellets > 1 && attacker) {
    // A round of several pellets that did damage from under 4 units away, 16 being the square,
    // also throws the victim.
    const Vec3 off = v.m_Position - attacker->m_Position;
    if (off.x * off.x + off.y * off.y + off.z * off.z < 16) v.ApplyBlast(attacker->m_Position, 100);
  }
  return damage;
}

float TakeImpact(ZMonster& v, ZMonster* attacker, const Vec3& point, float speed) {
  if (v.IsDead()) return 0;
  const int part = v.GetBodyPartAt(&point);
  Item* armour = part == 0 ? v.BodyInfo.GetBodyArmour() : part == 1 ? v.BodyInfo.GetHeadArmour() : nullptr;
  const float s = Amount(speed);
  // Speed 10 gives 60 before the draw and so 36 to 60 after it.
  const float E = (0.6f + 0.4f * RandomFloat()) * s * s * 0.5f * 12 * 0.1f;
  // Armour on the struck part takes the whole impact, whatever its condition, yet the hit can
  // still provoke the victim's side.
  if (E > 0 && armour) {
    if (MayProvoke(v, attacker)) ProvokeSide(v, *attacker);
    return 0;
  }
  return TakeHit(v, attacker, hkImpact, E, (0.7f + 0.3f * RandomFloat()) * E * 0.3f, part, E > 0);
}

// Here a is the energy and b the shock. Returns the damage dealt, or 0 when a rule below refuses
// the hit, in which case no wound, provocation or luck follows.
float TakeHit(ZMonster& v, ZMonster* attacker, int kind, float a, float b, int part, bool direct) {
  ActorHooks& h = ActorNeighbours();
  if (!IsMultiplayerGame() && Cheats().immortal && v.IsOnLocalSide()) return 0;
  // The tutorial lands hits only on its enemies, and only while its
  // script lets them.
  if (GameType() == GameKind::Tutorial) {
    const int local = senses::LocalSide();
    if (local < 0 || Attitude(local, v.SideIndex) != atHostile || GetActionHooks().ScriptHitRule() != 0) return 0;
  }
  a = Amount(a);
  b = Amount(b);
  ::BodyInfo& body = v.BodyInfo;
  const float initHP = AtLeastOne(body.InitHP);
  const float initPH = AtLeastOne(body.InitPH);
  float damage = 0;
  bool fatal = false;
  // A value of -1 marks a roll that was not made, and the luck at the end leaves it out.
  float q = -1, p = -1;  // the rolls made, for the luck
  bool crippled = false;
  // A hit without energy or shock only reports itself, but goes on to the tail, so a direct one
  // can still provoke.
  if (a <= 0 && b <= 0) {
    Vec3 at = v.m_Position;
    if (const BoundBox* box = v.GetCollisionBox()) at.y += box->max.y + 0.2f;
    h.ShowDamageDigits("0", at, 0xff00ff00u);
    PostHitNews(HitNews::kNoDamage, v, attacker, part);
  } else {
    v.m_Vitals.ChangeAdrenaline(3, 3 + 2 * std::min(b / (initPH + 0.01f), 1.0f));
    // k1 is the share of energy that becomes damage, k2 the health it is weighed against, g the
    // weight of the fatal roll and k4 that of the crippling roll. With energy 50 and initial HP
    // 100 the body has q = 0.1, p = 0.075 and damage 12.5; the head has 0.5, 0.3 and 5; an arm
    // about 0.003, 0.133 and 2.5.
    float k1 = 0.25f, k2 = initHP, g = 0.2f, k4 = 0.15f;
    switch (part) {
      case 1:
        k1 = 0.1f, g = 1.0f, k4 = 0.6f;
        if (body.GetHeadArmour()) h.PlaySoundAt("MiscFX\\Stroke\\HeadArmor.wav", v.m_Position, 1.0f, 100.0f, 0, &v);
        break;
      case 2:
      case 3:
        k1 = 0.05f, k2 = 3 * initHP, g = 0.02f, k4 = 0.8f;
        b *= 0.25f;
        break;
      case 4:
        k1 = 0.1f, k2 = 3 * initHP, g = 0.02f, k4 = 0.7f;
        b *= 0.25f;
        break;
      default:
        if (body.GetBodyArmour()) h.PlaySoundAt("MiscFX\\Stroke\\BodyArmor.wav", v.m_Position, 1.0f, 100.0f, 0, &v);
        break;
    }
    if (BotDown(v)) g *= 2;
    q = g * a / k2;
    if (g_trace) g_trace->a = a, g_trace->b = b, g_trace->q = q;
    const bool easy = v.IsOnLocalSide() && ComplexityFlags[2] != 0;
    // The easy setting is tested first, so the player's men then skip both this death and its
    // draw.
    if (!easy && RandomFloat() < q) {
      fatal = true;
      // More than the HP left, by the full initial amount.
      damage = body.HP + body.InitHP;
      body.AddWound(attacker, kind, part, damage, 1000000.0f);
      if (v.StatsInfo) v.StatsInfo->RecordWound(attacker);
      MarkFatal(v);
    } else {
      // No fatal roll was made on the easy setting, so it must not count as luck.
      q = easy ? -1 : q;
      p = k4 * a / k2;
      if (g_trace) g_trace->q = q, g_trace->p = p;
      if (RandomFloat() < p) {
        crippled = true;
        switch (part) {
          case 0:
            v.m_Perception.HearVisCam[2] *= 0.5f;
            v.m_Perception.HearVisCam[1] = 0;
            break;
          case 1:
            body.SetPH(-body.InitPH, true);
            body.m_HeadDamaged = true;
            v.m_Perception.HearVisCam[1] = v.m_Perception.HearVisCam[2] = 0;
            break;
          case 2:
            body.m_RightArmDamaged = true;
            v.m_Carried.DropItemFromHands(nullptr);
            break;
          case 3:
            body.m_LeftArmDamaged = true;
            v.m_Carried.DropItemFromHands(nullptr);
            break;
          case 4:
            // The news, the fall sound and the phrase come only the first time, so the flag is set
            // after this test.
            if (!body.m_LegsDamaged) {
              PostHitNews(HitNews::kLegs, v, attacker, part);
              const int material = v.m_Perception.FloorMaterial(false);
              if (const char* fall =
                      h.PickBodyFall(material >= 1 && material <= 14 ? material : v.m_Perception.FloorMaterial(true));
                  fall && *fall)
                h.PlaySoundAt(fall, v.m_Position, 0.5f, 100.0f, 0, &v);
              h.SayPhrase(&v, "PC cannot move ");
            }
            body.m_LegsDamaged = true;
            v.CurrentPose = 0;
            break;
          default:
            break;
        }
      }
      damage = k1 * a;
      // The caps come before the wound and the loss of PH, so both use the limited values.
      if (easy) {
        damage = std::min(damage, 15.0f);
        b = std::min(b, 20.0f);
      }
      const float woundShock = kind == hkBlow || kind == hkImpact ? 0.1f : damage * 0.7407407f;
      body.AddWound(attacker, kind, part, damage, woundShock);
      if (v.StatsInfo) v.StatsInfo->RecordWound(attacker);
      if (v.SpeechState) v.SpeechState->hitBefore = 1;
      const bool wasDown = v.IsIncapacitated();
      // From here PH is already reduced, and the stun below depends on whether it fell under zero
      // without incapacitating him.
      body.SetPH(body.PH - b, true);
      bool collapsed = v.IsIncapacitated() ? !wasDown : wasDown;
      if (!v.IsIncapacitated()) {
        float s = b * 4 / initPH;
        if (body.PH < 0) {
          s *= 3.75f;
          static constexpr int kFall[3] = {54, 49, 43}, kRise[3] = {100, 99, 98};
          const float t = PoseDuration(v, kFall) + PoseDuration(v, kRise) + 0.1f;
          s = std::max(s, t);
          float sum = 0;
          // Must be summed before the queue is cleared. It covers the leading nodes that are not
          // deletable, such as a hurt reaction queued by an earlier hit.
          for (const QueuedAction* n = v.m_Queue.Actions; n && !n->Deletable; n = n->next) sum += n->Time;
          const float m = 0.3f * sum + s;
          // The stun does not end before the actions it replaces would have. With sum = 4 and s =
          // 6 it is 7.2; with sum = 10 and s = 6, m is only 9, so it becomes 1.8 + 10 = 11.8.
          s = m >= sum ? m : 0.3f * s + sum;
          v.m_Queue.ClearActions(true);
          CancelAiming(v, true);
          // The longer the stun, the deeper PH is set: 7.2 gives minus 7.2 percent of the initial
          // PH. This alone may incapacitate him, hence the second test.
          body.SetPH(-0.01f * s * body.InitPH, true);
          if (v.IsIncapacitated()) collapsed = true;
          v.m_Carried.DropItemFromHands(nullptr);
        } else {
          static constexpr int kHurt[3] = {68, 65, 62};
          const float t = PoseDuration(v, kHurt);
          // Only the machine that controls the victim queues the reaction, at the front, while the
          // stun below is shortened by its length everywhere.
          if (IsControlledHere(&v)) {
            if (QueuedAction* n = NewQueuedAction(ActionKind::akHitReaction)) {
              n->Time = n->InitTime = t;
              n->Destination = n->Origin = v.m_Position;
              n->Options = 2;
              n->Options1 = 0;
              n->Deletable = 0;
              n->next = v.m_Queue.Actions;
              v.m_Queue.Actions = n;
            }
          }
          s -= t;
          if (g_trace) g_trace->reaction = t;
        }
        if (g_trace) g_trace->stun = std::max(s, 0.0f);
        if (s > 0) v.m_Vitals.Stun(s, false);
      }
      if (collapsed) {
        v.m_Queue.ClearActions(true);
        CancelAiming(v, true);
        PostHitNews(HitNews::kCollapsed, v, attacker, part);
        if (const char* cry = h.PickDeathCry(v.GetSex() == 1); cry && *cry)
          h.PlaySoundAt(cry, v.m_Position, 2.0f, 100.0f, 30.0f, &v);
      }
      if (b > 0.5f * initPH) {
        // Shock above half the initial PH can still kill. With both at 100, x is 0.05 and the
        // chance 0.0025. The fatal flag and the damage stay as they were, so sound and luck treat
        // it as an ordinary wound.
        const float x = (b - 0.5f * initPH) * 0.1f / initPH;
        if (RandomFloat() < x * x) {
          if (g_trace) g_trace->lateFatal = true;
          body.AddWound(attacker, kind, part, 2 * body.InitHP, 1000000.0f);
          MarkFatal(v);
        }
      }
    }
  }
  // The tail.
  if (attacker && attacker->IsOnLocalSide() && v.SpeechState)
    v.SpeechState->otherMark = Attitude(v.SideIndex, attacker->SideIndex);
  if (direct && MayProvoke(v, attacker)) ProvokeSide(v, *attacker);
  // A direct hit from an attacker the local side has no spotter for, or from none, interrupts the
  // man's orders and aim.
  if (direct && v.IsOnLocalSide() && (!attacker || !attacker->m_Perception.GetLocalSideSpotter())) {
    v.m_Queue.ClearActions(false);
    CancelAiming(v, true);
    if (v.m_Path.OnLadderID != -1) {
      v.m_Queue.ClearActions(true);
      // He is taken off the ladder before the blast pushes him.
      v.m_Path.OnLadderID = -1;
      v.ApplyBlast(v.m_Position + Vec3(0, 0.5f, 0), 10);
    }
  }
  // A wounded man of the player's: the automatic camera's Wounded event (the
  // attacker is the other end of the view it frames).
  if (damage > 0 && v.IsOnLocalSide() && !v.IsDead()) {
    constexpr int kCamWounded = 3;
    ActionHooks& ah = GetActionHooks();
    ah.AutoCameraQueueEvent(0, 0, kCamWounded, &v, attacker, 5.0f, nullptr);
    if (ah.AutoCameraFlags(kCamWounded) & kAutoCameraPauseFlag) SenseNeighbours().RequestHardPause(true);
  }
  if (damage > 0) {
    const char* sound = fatal                    ? "bullets\\bullet_flash2(body_throu).wav"
                        : part == 1              ? "bullets\\bullet_flash(head).wav"
                        : part >= 2 && part <= 4 ? "bullets\\bullet_flash4(leg).wav"
                                                 : "bullets\\bullet_flash1(body).wav";
    h.PlaySoundAt(sound, v.m_Position, 5.0f, 10.0f, 0, &v);
  }
  if (g_trace) g_trace->fatal = fatal, g_trace->crippled = crippled, g_trace->damage = damage;
  if (attacker && attacker->StatsInfo) {
    float& luck = attacker->StatsInfo->luck;
    // An unlikely success earns much and an expected failure costs little: q = 0.1 adds about 3.3
    // for a kill and takes about 0.15 otherwise, while q = 0.5 moves luck by 1 either way.
    if (q >= 0) luck += fatal ? LuckBits(q) : -LuckBits(1 - q);
    if (p >= 0) luck += crippled ? LuckBits(p) : -LuckBits(1 - p);
  }
  return damage;
}
