// The shell's calls into the actors' senses: the sight table, spotting and
// order planning in hard pause.
#include "Monster/OrderPlanning.h"
#include "Monster/SenseHooks.h"
#include "Monster/SightTable.h"
#include "Monster/Spotting.h"
#include "Monster/ZMonster.h"
#include "app/Hooks.h"
#include "app/SenseDevCommands.h"
#include "models/ModelRef.h"
#include "models/SceneModel.h"
#include "world/Lightmaps.h"
#include "world/SkyManager.h"

void ShellHooks::FreeSightTable() {
  Called("FreeSightTable");
  ::FreeSightTable();
}

void ShellHooks::BuildSightTable() {
  Called("BuildSightTable");
  ::BuildSightTable();
}

bool ShellHooks::IsMainSelectedPlanning() {
  Called("IsMainSelectedPlanning");
  return ::IsMainSelectedPlanning(AsActor(MainSelectedActor()));
}

bool ShellHooks::SideSeesActor(int side, WorldObject* actor) {
  Called("SideSeesActor");
  const ZMonster* a = AsActor(actor);
  return a && side >= 0 && side < ZMonster::kSides && a->SeenBySide[side] != 0;
}

void ShellHooks::SetHardPausePlanning(bool on) {
  Called("SetHardPausePlanning");
  ZMonster* a = AsActor(MainSelectedActor());
  if (!a) return;
  if (on) {
    if (a->m_PlanningState == 2) a->BeginOrderPlanning();
  } else if (a->IsPlanningOrders() && SenseNeighbours().ControllerMode() != 10) {
    a->RestorePlanningPose();
  }
}

void ShellHooks::UpdateTrapChecks(float game) {
  Called("UpdateTrapChecks");
  UpdateSpotting(game);
}

namespace {

// What the senses read of the running game: the posed bodies, the sky's
// daylight and the lightmap pages' texels.
class AppSenseHooks : public SenseHooks {
 public:
  bool ModelRayHit(ModelRef* m, const Vec3& origin, const Vec3& dir) override {
    float t = 0;
    return m && m->Model() && m->Model()->IntersectExact(origin, dir, t);
  }
  bool HasAnimationInstance(const ModelRef* m) override { return m && m->Model() && m->Model()->IsSkinned(); }
  CollisionObject* ModelCollisionObject(const ModelRef* m) override { return m ? m->Model() : nullptr; }
  bool HasSky() override { return gSkyManager != nullptr; }
  float Daylight() override { return gSkyManager ? gSkyManager->Daylight() : 0.0f; }
  bool LightmapTexelSum(int page, int s, int t, int* sum) override { return ::LightmapTexelSum(page, s, t, sum); }
};

}  // namespace

void InstallSenseHooks(bool on) {
  static AppSenseHooks hooks;
  SetSenseHooks(on ? &hooks : nullptr);
}
