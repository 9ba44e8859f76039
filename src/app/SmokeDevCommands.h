// The smoke's developer commands: dev_smoke makes a cloud at a point and
// lists the running clouds.
#pragma once

class Console;

void RegisterSmokeDevCommands(Console& console);
