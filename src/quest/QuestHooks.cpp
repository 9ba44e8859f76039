/*
 * Reaches the quest hook table through the shared HookSlot template.
 */
#include "quest/QuestHooks.h"

QuestHooks& QuestNeighbours() { return HookSlot<QuestHooks>::Get(); }

void SetQuestHooks(QuestHooks* hooks) { HookSlot<QuestHooks>::Set(hooks); }
