#include "app/Hooks.h"

namespace {
ShellHooks g_defaults;
ShellHooks* g_hooks = &g_defaults;
}  // namespace

ShellHooks& Hooks() { return *g_hooks; }

void SetShellHooks(ShellHooks* hooks) { g_hooks = hooks ? hooks : &g_defaults; }
