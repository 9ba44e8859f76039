// Developer console commands for the actors' senses: sight lines between
// actors, an actor's spotters and light, and a path built for an actor.
#pragma once

class Console;
class SenseHooks;

// dev_sight, dev_spot, dev_actorpath, dev_light.
void RegisterSenseDevCommands(Console& console);
// While dev_sight is on: every ordered pair of living actors is asked whether
// it sees the other (a stand-in for the perception tick) and the answers of
// hostile pairs are drawn; a path from dev_actorpath is drawn for a while.
void QueueSenseDevOverlay();
// The path's time left runs down with the simulation's real time.
void StepSenseDevOverlay(float real);
