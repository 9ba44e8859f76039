#include "world/WorldEnv.h"

#include "core/HookTable.h"
#include "game/GameModes.h"

WorldEnv gWorldEnv;

namespace {

void Unconnected(const char* hook, Subsystem waitsFor, const char* answer) {
  NoteUnconnectedHook("WorldEnv", hook, waitsFor, answer);
}

}  // namespace

bool WorldEnv::Clock(ClockReading* out) const {
  if (readClock) return readClock(out);
  Unconnected("readClock", Subsystem::Shell, "false");
  return false;
}

bool WorldEnv::Paused() const {
  if (isPaused) return isPaused();
  Unconnected("isPaused", Subsystem::Shell, "false");
  return false;
}

ScreenId WorldEnv::Screen() const {
  if (openScreen) return ScreenFromNumber(openScreen());
  Unconnected("openScreen", Subsystem::Shell, "0");
  return ScreenId::MainHud;
}

void WorldEnv::Sound(const char* event, const Vec3& p, float a, float b) const {
  if (playSoundAt) return playSoundAt(event, p, a, b);
  Unconnected("playSoundAt", Subsystem::Audio, "nothing");
}

bool WorldEnv::MainActorVision(bool* lightOn, float* vision, bool* headDamaged) const {
  if (mainActorVision) return mainActorVision(lightOn, vision, headDamaged);
  Unconnected("mainActorVision", Subsystem::Actors, "false");
  return false;
}

bool WorldEnv::Planning() const {
  if (isPlanning) return isPlanning();
  Unconnected("isPlanning", Subsystem::Actors, "false");
  return false;
}

void WorldEnv::StandingActors(std::vector<WorldObject*>& out) const {
  if (standingActors) return standingActors(out);
  Unconnected("standingActors", Subsystem::Actors, "nothing");
}

bool WorldEnv::MoveActorsOutOf(World* world, const std::vector<WorldObject*>& actors) const {
  if (moveActorsOutOf) return moveActorsOutOf(world, actors);
  Unconnected("moveActorsOutOf", Subsystem::Actors, "true");
  return true;
}

void WorldEnv::LoadingPump(float progress) const {
  if (loadingPump) return loadingPump(progress);
  Unconnected("loadingPump", Subsystem::Shell, "nothing");
}

void WorldEnv::ShadowCasters(std::vector<ShadowCasterSource>& out, int detail) const {
  if (collectShadowCasters) return collectShadowCasters(out, detail);
  Unconnected("collectShadowCasters", Subsystem::Actors, "nothing");
}
