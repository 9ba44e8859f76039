#include "app/WorldServices.h"

#include <string>
#include <vector>

#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ShadowCasters.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/OrderPlanning.h"
#include "Monster/senses/SenseCommon.h"
#include "Monster/senses/SightTable.h"
#include "app/GameApplication.h"
#include "app/GameState.h"
#include "app/TimeManager.h"
#include "audio/SoundObject.h"
#include "audio/SoundTables.h"
#include "collision/CollideTri.h"
#include "collision/CollisionWorld.h"
#include "collision/NavMark.h"
#include "core/Options.h"
#include "effects/Decals.h"
#include "effects/EffectManager.h"
#include "models/MeshObject.h"
#include "models/ModelHooks.h"
#include "objects/LevelPhysics.h"
#include "objects/Shivers.h"
#include "world/Fragile.h"
#include "world/World.h"
#include "world/WorldEnv.h"

namespace {

bool ReadClock(ClockReading* out) {
  if (!gTimeManager) return false;
  const TimeManager& t = *gTimeManager;
  out->hour = t.m_Hour;
  out->minute = t.m_Minute;
  out->seconds = t.m_Seconds;
  out->totalGameSeconds = t.m_GlobalTime;
  out->sunIndex = t.m_SunIndex;
  out->realStep = t.m_RealStep;
  return true;
}

bool IsGamePaused() { return gApp && gApp->m_Pauser.IsPaused(); }
ScreenId OpenScreen() { return HUDState; }
void LoadingPump(float progress) {
  if (gApp) gApp->RunLoadingPump(progress);
}

bool MainActorVision(bool* lightOn, float* vision, bool* headDamaged) {
  ZMonster* actor = MainSelected();
  if (!actor) return false;
  *lightOn = actor->GetNightVision(false, true) != nullptr;
  *vision = actor->m_Perception.HearVisCam[2];
  *headDamaged = actor->BodyInfo.m_HeadDamaged;
  return true;
}

bool IsPlanning() { return IsMainSelectedPlanning(MainSelected()); }

void StandingActors(std::vector<WorldObject*>& out) {
  senses::ForEachActor([&out](ZMonster* a) {
    if (a->CanStandAt(a->m_Position)) out.push_back(a);
  });
}

// Each actor that a door now stands in goes to the nearest mark within 2
// units where it can stand: the nearest mark may lie under the door itself
// or against a wall, so marks are tried nearest first. The first actor
// without such a mark refuses the switch (those moved before stay where they
// were put).
bool MoveActorsOutOf(World* world, const std::vector<WorldObject*>& actors) {
  for (WorldObject* o : actors) {
    ZMonster* a = AsActor(o);
    if (!a || a->CanStandAt(a->m_Position)) continue;
    if (!world) return false;
    const BoundBox* box = a->GetCollisionBox();
    const float d = box ? box->diagonal : 0.0f;
    bool moved = false;
    for (const NavMark* mark : world->MarksNearestFirst(a->m_Position, d, 2.0f)) {
      Vec3 ground;
      DropPointToGround(mark->ApproachPoint(d) + Vec3(0, 0.5f, 0), ground, world);
      if (!a->CanStandAt(ground)) continue;
      a->m_Position = ground;
      a->UpdateTransform(true);
      moved = true;
      break;
    }
    if (!moved) return false;
  }
  return true;
}

// A sound event of the level (a lamp switched, a torch broken): a name
// picked from the event's list, played at the point.
void PlayWorldEventSound(const char* event, const Vec3& position, float distance, float noiseRadius) {
  const std::string name = PickWeightedSound(EventSoundList(SoundEventIndex(event ? event : "")));
  PlaySoundAt(name.c_str(), position, distance, noiseRadius, nullptr);
}

}  // namespace

LevelPhysics& GamePhysics() {
  static LevelPhysics physics;
  return physics;
}

void BreakLevelPane(const CollideTri* triangle, WorldObject*, void*) {
  if (!triangle) return;
  // The scene's glass threw its own splinters when it broke.
  World* w = CurrentWorld();
  const auto* mesh = dynamic_cast<const MeshObject*>(triangle->owner);
  if (w && mesh && FindFragileObject(w->m_Fragile, mesh)) return;
  SpawnShiversFromTriangle(triangle, nullptr, false);
}

void MendLevelPhysicsPanes() { GamePhysics().MendPanes(); }

// ---- what the world scene reads ----

bool AppWorldEnv::Clock(ClockReading* out) { return ReadClock(out); }
bool AppWorldEnv::Paused() { return IsGamePaused(); }
ScreenId AppWorldEnv::Screen() { return OpenScreen(); }
void AppWorldEnv::LoadingPump(float progress) { ::LoadingPump(progress); }
void AppWorldEnv::Sound(const char* event, const Vec3& p, float distance, float noiseRadius) {
  PlayWorldEventSound(event, p, distance, noiseRadius);
}
bool AppWorldEnv::MainActorVision(bool* lightOn, float* vision, bool* headDamaged) {
  return ::MainActorVision(lightOn, vision, headDamaged);
}
bool AppWorldEnv::Planning() { return IsPlanning(); }
void AppWorldEnv::ObjectStateSwitched(const void* mesh) {
  if (gEffectManager && gEffectManager->decals) gEffectManager->decals->ToggleFor(mesh);
}
void AppWorldEnv::StandingActors(std::vector<WorldObject*>& out) { ::StandingActors(out); }
bool AppWorldEnv::MoveActorsOutOf(World* world, const std::vector<WorldObject*>& actors) {
  return ::MoveActorsOutOf(world, actors);
}
void AppWorldEnv::ShadowCasters(std::vector<ShadowCasterSource>& out, int detail) {
  CollectLevelShadowCasters(out, detail);
}

AppWorldEnv& GameWorldEnv() {
  static AppWorldEnv env;
  return env;
}
