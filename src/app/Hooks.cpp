#include "app/Hooks.h"

#include "quest/script/Interpreter.h"

ShellHooks& Hooks() { return HookSlot<ShellHooks>::Get(); }

void SetShellHooks(ShellHooks* hooks) { HookSlot<ShellHooks>::Set(hooks); }

// The clock's quest timers go to the game's quest program.
void ShellHooks::FireQuestEvent(int real, int game) {
  Called("FireQuestEvent");
  GameQuestScript().FireQuestEvent(real, game);
}

void ShellHooks::FireQuestEventSlot(int slot, int value) {
  Called("FireQuestEventSlot");
  GameQuestScript().FireQuestEventSlot(slot, value);
}
