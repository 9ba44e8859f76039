/*
 * Reads and replaces the UiHooks table held in its HookSlot.
 */
#include "ui/UiHooks.h"

UiHooks& GetUiHooks() { return HookSlot<UiHooks>::Get(); }

void SetUiHooks(UiHooks* hooks) { HookSlot<UiHooks>::Set(hooks); }
