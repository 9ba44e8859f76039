/*
 * Hands out the shell's one table, made at the first call.
 */
#include "app/AppShellHooks.h"

AppShellHooks& AppShellHooks::Instance() {
  static AppShellHooks hooks;
  return hooks;
}
