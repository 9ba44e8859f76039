/*
 * Reads and replaces the hook table kept in HookSlot's ItemHooks slot.
 */
#include "items/ItemHooks.h"

#include "core/HookTable.h"

ItemHooks& GetItemHooks() { return HookSlot<ItemHooks>::Get(); }

void SetItemHooks(ItemHooks* hooks) { HookSlot<ItemHooks>::Set(hooks); }
