// The shell's calls into the actors' senses: the sight table, spotting and
// order planning in hard pause.
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/OrderPlanning.h"
#include "Monster/senses/SenseHooks.h"
#include "Monster/senses/SightTable.h"
#include "Monster/senses/Spotting.h"
#include "app/GameApplication.h"
#include "app/Hooks.h"
#include "app/SenseDevCommands.h"
#include "app/TimeManager.h"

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

// What the senses ask of the shell: the frame's game step and the pause record.
class AppSenseHooks : public SenseHooks {
 public:
  float FrameGameStep() override { return gTimeManager ? gTimeManager->m_GameStep : 0.0f; }
  int PauseFlags() override {
    if (!gApp) return 0;
    const Pauser& p = gApp->m_Pauser;
    return (p.m_Pause ? 1 : 0) | (p.m_HardPause ? 2 : 0) | (p.m_SystemPause ? 4 : 0);
  }
  // Slow motion stands in for the pause in a multiplayer game: no planning then.
  int MultiplayerPauseFlag() override { return gApp && gApp->m_Pauser.m_Slomo ? 1 : 0; }
  void RequestPause(bool on) override {
    if (gApp) gApp->m_Pauser.RequestPause(on);
  }
  void RequestHardPause(bool on) override {
    if (gApp) gApp->m_Pauser.RequestHardPause(on);
  }
  void RequestSystemPause(bool on) override {
    if (gApp) gApp->m_Pauser.RequestSystemPause(on);
  }
};

}  // namespace

void InstallSenseHooks(bool on) {
  static AppSenseHooks hooks;
  SetSenseHooks(on ? &hooks : nullptr);
}
