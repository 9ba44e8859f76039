#include "ui/UiHooks.h"

#include "MultiPlayer/Manager.h"

int UiHooks::LocalSideMemberCount() {
  GameSide* side = gMultiPlayer ? gMultiPlayer->LocalSide() : nullptr;
  return side ? side->MemberCount() : 0;
}

namespace {
UiHooks g_defaultHooks;
UiHooks* g_hooks = &g_defaultHooks;
}  // namespace

UiHooks& GetUiHooks() { return *g_hooks; }

void SetUiHooks(UiHooks* hooks) { g_hooks = hooks ? hooks : &g_defaultHooks; }
