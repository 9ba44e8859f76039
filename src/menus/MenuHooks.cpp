/*
 * Reads and replaces the menu hook table through one shared HookSlot.
 */
#include "menus/MenuHooks.h"

MenuHooks& MenuNeighbours() { return HookSlot<MenuHooks>::Get(); }

void SetMenuHooks(MenuHooks* hooks) { HookSlot<MenuHooks>::Set(hooks); }
