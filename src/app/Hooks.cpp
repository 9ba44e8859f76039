/*
 * Reaches the shell's hook table through its one shared HookSlot.
 */
#include "app/Hooks.h"

ShellHooks& Hooks() { return HookSlot<ShellHooks>::Get(); }

void SetShellHooks(ShellHooks* hooks) { HookSlot<ShellHooks>::Set(hooks); }
