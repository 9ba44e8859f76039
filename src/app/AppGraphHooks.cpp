// The behaviour graph each actor owns: made and freed with the actor, its
// frame, its graph commands, its resume mark and hard pause.
#include <memory>

#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "ai/graph/ActionExecutor.h"
#include "app/AppActorHooks.h"
#include "app/AppItemUseHooks.h"
#include "app/AppShellHooks.h"
#include "app/DeferredItemWork.h"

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
