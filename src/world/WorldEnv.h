// What the world scene needs from the shell and from the subsystems above it:
// the game clock, the pause record, the open screen, the loading screen, and
// the few calls into sound and actors. The composition root installs the
// game's table; tools and tests install their own. A call left unconnected
// answers as a game without that subsystem would (no clock, not paused,
// the level's screen, no sounds, no actors) and is logged once by its name.
#pragma once
#include <vector>

#include "core/HookTable.h"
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

class WorldEnv : public HookTable {
 public:
  WorldEnv() : HookTable("WorldEnv") {}

  // ---- the shell ----
  // False while there is no clock.
  SQ_HOOK_R(Shell, bool, Clock, (ClockReading * /*out*/), false)
  // Pause, hard pause or system pause set and slow motion off.
  SQ_HOOK_R(Shell, bool, Paused, (), false)
  // The open screen (HUDState).
  SQ_HOOK_R(Shell, ScreenId, Screen, (), ScreenId::MainHud)
  // Keeps the loading screen alive while a level loads (progress 0..1).
  SQ_HOOK(Shell, LoadingPump, (float /*progress*/))

  // ---- the sound ----
  // A sound event of the level at a point (sound tables and the sound manager).
  SQ_HOOK(Audio, Sound, (const char* /*event*/, const Vec3& /*position*/, float /*minDistance*/, float /*maxDistance*/))

  // ---- the actors ----
  // The main selected actor's switched-on light item, vision value and head
  // damage, for night vision and the damage overlays; false without one.
  SQ_HOOK_R(Actors, bool, MainActorVision, (bool* /*lightOn*/, float* /*vision*/, bool* /*headDamaged*/), false)
  // The main selected actor plans orders (glass broken then is whole again after).
  SQ_HOOK_R(Actors, bool, Planning, (), false)
  // Before a door switches: the actors of every side that can stand where
  // they are now.
  SQ_HOOK(Actors, StandingActors, (std::vector<WorldObject*> & /*out*/))
  // After it switched: those of them that no longer can are moved to a mark
  // nearby; false when one of them has none.
  SQ_HOOK_R(Actors, bool, MoveActorsOutOf, (World*, const std::vector<WorldObject*>& /*actors*/), true)
  // The models that cast sun shadows this frame: actors outside buildings
  // and marked world objects (depth-texture detail decides which).
  SQ_HOOK(Actors, ShadowCasters, (std::vector<ShadowCasterSource>& /*out*/, int /*detail*/))

  // The lightmaps' time slot of the clock (0 without one).
  int SunIndex() {
    ClockReading c;
    return Clock(&c) ? c.sunIndex : 0;
  }
};

// The table in use (never null: the defaults unless one was installed).
WorldEnv& GetWorldEnv();
// Null restores the defaults; the caller keeps ownership.
void SetWorldEnv(WorldEnv* env);

// Seconds of the day of a clock reading.
inline float SecondsOfDay(const ClockReading& c) { return float((c.hour * 60 + c.minute) * 60) + c.seconds; }
