#include "items/ItemHooks.h"

namespace {
ItemHooks g_defaultHooks;
ItemHooks* g_hooks = &g_defaultHooks;
}  // namespace

ItemHooks& GetItemHooks() { return *g_hooks; }

void SetItemHooks(ItemHooks* hooks) { g_hooks = hooks ? hooks : &g_defaultHooks; }
