// The developer's commands of network sessions: host, join, state.
#pragma once

class Console;

void RegisterNetDevCommands(Console& console);
