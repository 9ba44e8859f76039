// The ground window's console: "dev_ground" opens or closes it for the main
// actor; "dev_drop KEY near WHO [DIST] [locked]" puts a new item on the
// ground in front of WHO; "dev_body WHO near OTHER" lays WHO dead beside OTHER.
#pragma once

class Console;

void RegisterGroundDevCommands(Console& console);
// dev_drop's "near" form (the words after the command name included).
void DevDropNear(int argc, char** argv);
