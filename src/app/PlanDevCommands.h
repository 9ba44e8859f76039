// dev_plan NAME TYPE [LEADER]: pushes a plan of a type on an actor's group
// (to watch a plan class at work without waiting for what starts it).
#pragma once

class Console;

void RegisterPlanDevCommands(Console& console);
