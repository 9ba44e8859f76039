// The body's working state beside its health record (BodyInfo): adrenaline
// by cause, breath, the pulse graph's samples, blast shock and death.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

struct ActorVitals {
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
};
