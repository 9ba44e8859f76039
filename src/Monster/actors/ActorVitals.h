// The body's working state beside its health record (BodyInfo): adrenaline
// by cause, breath, the pulse graph's samples, blast shock and death.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

class ZMonster;
class ActorVitals {
 public:
  explicit ActorVitals(ZMonster& actor) : m_Actor(actor) {}
  ActorVitals(const ActorVitals&) = delete;
  ActorVitals& operator=(const ActorVitals&) = delete;

  // Adrenaline (cause 0 the passing of time, 1 sights and scripts, 3 hits,
  // 4 near misses) and the stun it brings: a pause at the queue's head.
  void ChangeAdrenaline(int cause, float amount);
  void AddAdrenaline(int cause, float amount);
  void UpdateAdrenalineHistory(float dt);

  // seconds -1: the actor's own stun time.
  void Stun(float seconds, bool clearAfter);
  void StunLocal(float seconds, bool clearAfter);

  // Out of strength: a collapse; short of breath: a slower gait.
  void UpdateBreath();

  // ---- state ----
  std::array<float, 7> Adrenaline{};
  // Said once per spell of breathlessness.
  bool m_OutOfBreath = false;
  int PulseSampleCount = 0;
  float PulseSampleInterval = 0;
  float PulseTime = 0;
  std::vector<float> PulseSamples;
  float BlastShock = 0;
  int DeathAnim = -1;
  float TimeIAmDead = 0;
  std::uint8_t Exhausted = 0;
  float ResourceDecreaseDuringSleep = 0;
  float HandsWeightFactor = 1.0f;
  float MoveFactor = 1.0f;

 private:
  ZMonster& m_Actor;
};
