// The local strings that name what an action does: the HUD's action state
// and the cursor's order info show them; the order preview records the one
// of its decisive action.
#pragma once

struct QueuedAction;

// The local string naming an action kind (-1: none), and the one naming a
// queued action (walks by their animation state, ladders by direction).
int ActionNameId(int kind);
int ActionNameId(const QueuedAction& action);
