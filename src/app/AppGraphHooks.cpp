// The behaviour graph each actor owns: made and freed with the actor, its
// frame, its graph commands, its resume mark and hard pause.
#include <memory>
#include <string>

#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "ai/graph/ActionExecutor.h"
#include "ai/modeler/ParamDemo.h"
#include "app/AppActionHooks.h"
#include "app/AppActorHooks.h"
#include "app/AppConsoleHost.h"
#include "app/AppControllerHooks.h"
#include "app/AppItemHooks.h"
#include "app/AppItemUseHooks.h"
#include "app/AppShellHooks.h"
#include "app/DeferredItemWork.h"
#include "app/GraphDevCommands.h"
#include "tactical/hud/GraphRun.h"
#include "ui/MessageBox.h"

ActionExecutor* AppActorHooks::CreateActionExecutor(ZMonster* a) {
  graph::SetAutoReload(AutoReloadBestClip);
  return std::make_unique<ActionExecutor>(a).release();
}

void AppActorHooks::DestroyActionExecutor(ActionExecutor* e) { std::unique_ptr<ActionExecutor> owned(e); }

void AppActorHooks::TickActionExecutor(ZMonster* a, float dt) {
  if (a && a->m_Queue.ActionGraph) a->m_Queue.ActionGraph->Tick(dt);
}

int AppItemUseHooks::ActionGraphState(ZMonster* a) {
  return a && a->m_Queue.ActionGraph ? a->m_Queue.ActionGraph->state : 0;
}

void AppItemUseHooks::ResumeActionGraph(ZMonster* a) {
  if (a && a->m_Queue.ActionGraph) a->m_Queue.ActionGraph->Resume();
}

void AppItemUseHooks::StopActionGraph(ZMonster* a) {
  // The orders of a parameter demonstration are the graph's own.
  if (hud::GraphRun()) return;
  if (a && a->m_Queue.ActionGraph) a->m_Queue.ActionGraph->Stop();
}

bool AppItemUseHooks::RunGraphCommand(ZMonster* a, QueuedAction* head) {
  return !a || !a->m_Queue.ActionGraph || a->m_Queue.ActionGraph->RunGraphCommand(head);
}

void AppShellHooks::PauseActionExecutor(bool paused) {
  ZMonster* a = MainSelected();
  ActionExecutor* e = a ? a->m_Queue.ActionGraph : nullptr;
  if (!e) return;
  if (paused) {
    e->Pause();
  } else {
    e->Resume();
  }
}

int AppActionHooks::BehaviourEvent(ZMonster* a, int kind) {
  // Inside the dispatcher's turn: the graph takes it at its next tick.
  if (a && a->m_Queue.ActionGraph) a->m_Queue.ActionGraph->RaiseLater(kind);
  return 0;
}

bool AppItemHooks::SendGrenadeEvent(ZMonster* a, int type, const Vec3* destination) {
  ActionExecutor* e = a ? a->m_Queue.ActionGraph : nullptr;
  if (!e || e->state != 1 || !a->IsOnLocalSide()) return false;
  return e->RaiseEvent(type, destination) == graph::ecStarted;
}

void ShowGraphMessages() {
  for (const std::string& text : graph::TakeGraphMessages()) MessageBoxWindow::Show(text.c_str(), mbOk);
  // A node met without parameters: the player shows them now.
  modeler::StartPendingDemonstrations();
}

int AppConsoleHost::ThrowGraphEvent(int type, const float* point) {
  ZMonster* a = MainSelected();
  ActionExecutor* e = a ? a->m_Queue.ActionGraph : nullptr;
  if (!e) return -1;
  Vec3 at;
  if (point) {
    at = Vec3(point[0], point[1], point[2]);
  } else if (!PickCursorWorldPoint(&at)) {
    at = a->m_Position;
  }
  return e->RaiseEvent(type, &at);
}
