// The world's services in the running game: what the world scene reads of
// the shell and of the actors, and the physics step of world objects, which
// works on whichever level is current. The composition root installs them.
#pragma once

#include <vector>

#include "world/WorldEnv.h"

class LevelPhysics;
class WorldObject;
struct CollideTri;

// What the world scene reads of the shell, the sound and the actors (tools
// put a clock of their own in).
class AppWorldEnv : public WorldEnv {
 public:
  bool Clock(ClockReading* out) override;
  bool Paused() override;
  ScreenId Screen() override;
  void LoadingPump(float progress) override;
  void Sound(const char* event, const Vec3& p, float distance, float noiseRadius) override;
  bool MainActorVision(bool* lightOn, float* vision, bool* headDamaged) override;
  bool Planning() override;
  void StandingActors(std::vector<WorldObject*>& out) override;
  bool MoveActorsOutOf(World* world, const std::vector<WorldObject*>& actors) override;
  void ShadowCasters(std::vector<ShadowCasterSource>& out, int detail) override;
};
AppWorldEnv& GameWorldEnv();

// The game's physics step of world objects.
LevelPhysics& GamePhysics();

// A cached level entered again has its glass whole: the physics forgets the
// panes it saw broken there.
void MendLevelPhysicsPanes();

// A body or a shot broke a glass pane: a pane of no level scene (the
// collision alone) bursts into splinters; the scene's panes throw their own.
void BreakLevelPane(const CollideTri* triangle, WorldObject* by, void* data);
