#include "ui/UiHooks.h"

#include "core/HookTable.h"

#include "MultiPlayer/Manager.h"

int UiHooks::LocalSideMemberCount() {
  GameSide* side = gMultiPlayer ? gMultiPlayer->LocalSide() : nullptr;
  return side ? side->MemberCount() : 0;
}

UiHooks& GetUiHooks() { return HookSlot<UiHooks>::Get(); }

void SetUiHooks(UiHooks* hooks) { HookSlot<UiHooks>::Set(hooks); }
