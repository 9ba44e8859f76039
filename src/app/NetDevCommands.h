// The developer's commands of network sessions: host, join, state.
#pragma once
#include <string>
#include <vector>

class Console;

void RegisterNetDevCommands(Console& console);
