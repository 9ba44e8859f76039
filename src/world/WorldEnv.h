// What the world scene needs from the shell and from the subsystems above it:
// the game clock, the pause record, the open screen, the loading screen, and
// the few calls into sound and actors. The composition root fills gWorldEnv
// in; tools and tests fill what they use. A call the running game left
// unconnected answers as a game without that subsystem would (no clock, not
// paused, screen 0, no sounds, no actors) and is logged once by its name.
#pragma once
#include <vector>

#include "core/MathTypes.h"
#include "game/GameModes.h"

class World;
class WorldObject;
struct ShadowCasterSource;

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
  // Before a door switches: the actors of every side that can stand where
  // they are now.
  void (*standingActors)(std::vector<WorldObject*>& out) = nullptr;
  // After it switched: those of them that no longer can are moved to a mark
  // nearby; false when one of them has none.
  bool (*moveActorsOutOf)(World* world, const std::vector<WorldObject*>& actors) = nullptr;
  // Keeps the loading screen alive while a level loads (progress 0..1).
  void (*loadingPump)(float progress) = nullptr;
  // The models that cast sun shadows this frame: actors outside buildings
  // and marked world objects (depth-texture detail decides which).
  void (*collectShadowCasters)(std::vector<ShadowCasterSource>& out, int detail) = nullptr;

  bool Clock(ClockReading* out) const;
  bool Paused() const;
  ScreenId Screen() const;
  int SunIndex() const {
    ClockReading c;
    return Clock(&c) ? c.sunIndex : 0;
  }
  void Sound(const char* event, const Vec3& p, float a, float b) const;
  bool MainActorVision(bool* lightOn, float* vision, bool* headDamaged) const;
  bool Planning() const;
  void StandingActors(std::vector<WorldObject*>& out) const;
  bool MoveActorsOutOf(World* world, const std::vector<WorldObject*>& actors) const;
  void LoadingPump(float progress) const;
  void ShadowCasters(std::vector<ShadowCasterSource>& out, int detail) const;
};

extern WorldEnv gWorldEnv;

// Seconds of the day of a clock reading.
inline float SecondsOfDay(const ClockReading& c) { return float((c.hour * 60 + c.minute) * 60) + c.seconds; }
