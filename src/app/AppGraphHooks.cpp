// The behaviour graph each actor owns.
#include <memory>

#include "ai/graph/ActionExecutor.h"
#include "app/AppActorHooks.h"

ActionExecutor* AppActorHooks::CreateActionExecutor(ZMonster* a) {
  return std::make_unique<ActionExecutor>(a).release();
}

void AppActorHooks::DestroyActionExecutor(ActionExecutor* e) { std::unique_ptr<ActionExecutor> owned(e); }
