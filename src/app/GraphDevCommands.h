// The behaviour graphs' developer command: dev_graph WHO WORD [ARG] loads a
// custom action, imports or exports a graph file, saves the first node as a
// custom action, lists the custom actions, shows or clears an actor's graph.
#pragma once

class Console;

void RegisterGraphDevCommands(Console& console);

// The texts the behaviour graphs left for the player this frame, each in a
// message box (after the frame: never inside an actor's update).
void ShowGraphMessages();
