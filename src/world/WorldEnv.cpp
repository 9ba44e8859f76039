/*
 * Installs and returns the table through the HookSlot for WorldEnv.
 */
#include "world/WorldEnv.h"

WorldEnv& GetWorldEnv() { return HookSlot<WorldEnv>::Get(); }

void SetWorldEnv(WorldEnv* env) { HookSlot<WorldEnv>::Set(env); }
