// What the world scene needs from the shell and from the subsystems above it:
// the game clock, the pause record, the open screen and the few calls into
// sound and actors. The application fills gWorldEnv in; until it does (tools,
// tests) the defaults stand: no clock, not paused, screen 0, no sounds.
#pragma once
#include <vector>

#include "core/MathTypes.h"

struct ClockReading {
  int hour = 14, minute = 25;
  float seconds = 0;
  // Seconds since 14:25 of the first day; the sky turns with it.
  float totalGameSeconds = 0;
  int sunIndex = 0;  // the lightmaps' time slot, 0..15
  float realStep = 0;
};

struct WorldEnv {
  // False while there is no clock.
  bool (*readClock)(ClockReading* out) = nullptr;
  // Pause, hard pause or system pause set and slow motion off.
  bool (*isPaused)() = nullptr;
  // The open screen number (HUDState).
  int (*openScreen)() = nullptr;
  // A sound event of the level at a point (sound tables and the sound manager).
  void (*playSoundAt)(const char* event, const Vec3& position, float minDistance, float maxDistance) = nullptr;
  // The main selected actor's switched-on light item, vision value and head
  // damage, for night vision and the damage overlays; false without one.
  bool (*mainActorVision)(bool* lightOn, float* vision, bool* headDamaged) = nullptr;
  // The main selected actor plans orders (glass broken then is whole again after).
  bool (*isPlanning)() = nullptr;
  // Glass shivers thrown from a broken pane (world objects).
  void (*spawnShivers)(const Vec3& boxMin, const Vec3& boxMax, class Texture* picture) = nullptr;
  // Actors that stand where a switched door now stands are moved (false: one could not be).
  bool (*moveActorsOutOf)(class World* world) = nullptr;
  // The actors' sight tables are stale.
  void (*invalidateSight)() = nullptr;
  // Keeps the loading screen alive while a level loads (progress 0..1).
  void (*loadingPump)(float progress) = nullptr;
  // The models that cast sun shadows this frame: actors outside buildings
  // and marked world objects (depth-texture detail decides which).
  void (*collectShadowCasters)(std::vector<struct ShadowCasterSource>& out, int detail) = nullptr;

  bool Clock(ClockReading* out) const { return readClock && readClock(out); }
  bool Paused() const { return isPaused && isPaused(); }
  int Screen() const { return openScreen ? openScreen() : 0; }
  int SunIndex() const {
    ClockReading c;
    return Clock(&c) ? c.sunIndex : 0;
  }
  void Sound(const char* event, const Vec3& p, float a, float b) const {
    if (playSoundAt) playSoundAt(event, p, a, b);
  }
};

extern WorldEnv gWorldEnv;

// Seconds of the day of a clock reading.
inline float SecondsOfDay(const ClockReading& c) { return float((c.hour * 60 + c.minute) * 60) + c.seconds; }
