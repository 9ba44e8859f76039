/*
 * Reading and replacing the item-use hooks both go through HookSlot<ItemUseHooks>.
 */
#include "Monster/actions/ItemUseHooks.h"

#include "core/HookTable.h"

ItemUseHooks& GetItemUseHooks() { return HookSlot<ItemUseHooks>::Get(); }
void SetItemUseHooks(ItemUseHooks* hooks) { HookSlot<ItemUseHooks>::Set(hooks); }
