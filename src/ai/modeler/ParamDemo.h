// Parameters shown by demonstration: a Go2Point records a walk, a Fire node
// fire orders, a Follow player node whom to follow. The game goes to the
// tactical screen with the actor in order planning under hard pause, the
// controller locked in the node's mode; the HUD's Done button takes the
// planned orders into the node, and everything is put back (the modeler
// reopened at its level, or the graph resumed).
#pragma once

class ActionExecutor;
class ZMonster;
struct Vec3;

namespace graph {
class StandartAction;
}

namespace modeler {

// Whether the node takes its parameters by demonstration (Go2Point, StepTurn,
// the fire kinds, Follow player).
bool IsDemonstrated(const graph::StandartAction& node);
// Where and in which pose a configured node leaves the actor: a Go2Point at
// the end of its recorded walk, Lay, Sit and Stand in their pose; other
// nodes leave both as they are.
void PredictEndState(const graph::StandartAction& node, ZMonster& actor, Vec3& position, int& pose);
// Starts a demonstration of the node of the executor's graph; false when
// the node takes none, the executor has no actor or one runs already.
bool StartDemonstration(graph::StandartAction& node, ActionExecutor& executor);
bool DemonstrationRunning();
// The executors that met a node without parameters this frame start their
// demonstration (after the frame: no screen switch inside an actor's update).
void StartPendingDemonstrations();

}  // namespace modeler
