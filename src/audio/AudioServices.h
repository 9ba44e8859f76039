// What the sound code asks of the game above it: the open screen, the pause,
// a level change, the clock's time scale and the camera. The composition
// root installs the game's answers; the defaults (a menu screen, no pause,
// no clock, no camera) serve the tests and the tools.
#pragma once
#include <string>

#include "core/MathTypes.h"
#include "game/GameModes.h"

class ZMonster;

class AudioServices {
 public:
  virtual ~AudioServices() = default;
  // The open screen (`HUDState`).
  virtual ScreenId HudState() { return ScreenId::MainMenu; }
  virtual bool IsPaused() { return false; }
  virtual bool IsHardPaused() { return false; }
  // The deferred command being run enters, starts or loads a game.
  virtual bool IsLevelChanging() { return false; }
  // The clock's time scale; false while there is no clock.
  virtual bool ClockVelocity(float* /*velocity*/) { return false; }
  // The camera the listener follows (position, view direction, up axis);
  // false while there is none.
  virtual bool Camera(Vec3* /*position*/, Vec3* /*front*/, Vec3* /*up*/) { return false; }
  // The clock's real seconds since the start (`GlobalRealTime`).
  virtual float RealTime() { return 0.0f; }
  // The sky: the sun is up; it is night (neither: dusk or dawn).
  virtual bool IsSunUp() { return true; }
  virtual bool IsNight() { return false; }
  // The name of a living actor by its id; false when it is gone.
  virtual bool ActorName(int /*gumid*/, std::string* /*name*/) { return false; }
  // A quest event by name (a spoken phrase raises its name and the speaker's).
  virtual void RaiseQuestEvent(const char* /*name*/) {}
  // The computer sides' plans hear a noisy actor (the tactical AI's ears;
  // until it exists the default says so in the log once).
  virtual void NotifyNoise(ZMonster* actor, float noiseRadius);
  // A member of the local side heard an unseen enemy for the first time: the
  // automatic camera's "NewSound" event at the point (and its pause).
  virtual void NoiseHeard(ZMonster* /*hearer*/, const Vec3& /*point*/) {}
  // The controller lets the pointer go (the video screen).
  virtual void ReleaseCursorCapture() {}
  // ---- what the music follows ----
  // The frame mode (`GameState`).
  virtual FrameMode GameFrameMode() { return FrameMode::Menus; }
  // The current sector's id and whether the squad may leave it (no enemy
  // holds it); false without a current sector.
  virtual bool CurrentSector(int* /*id*/, bool* /*canLeave*/) { return false; }
  // The game clock's hour, 0..23.
  virtual int Hour() { return 12; }
  // The strategic map stands still (its pause button hidden).
  virtual bool IsMarchHalted() { return false; }
};

// Never null: the defaults unless the game installed its own.
AudioServices& GetAudioServices();
// Null restores the defaults; the caller keeps ownership.
void SetAudioServices(AudioServices* services);
