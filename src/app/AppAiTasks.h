// The tactical AI's tasks as the game answers their upward calls: the plans'
// answers, and an actor leaving the sector at the end of the frame.
#pragma once
#include "ai/tasks/AiTask.h"

AiTaskUpcalls GameAiTaskUpcalls();
