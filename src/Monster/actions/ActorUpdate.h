// The per-frame update of an actor: its queue stepped over the frame's game
// time, its model animated, its timers run.
#pragma once

class ZMonster;

// dt: the game step (0 while paused); dtReal: the real step.
void UpdateActor(ZMonster& actor, float dt, float dtReal);
// The game time the actor's update running now steps him over (his
// adrenaline counted); 0 outside his update.
float ActorUpdateStep(const ZMonster& actor);
// Runs the queue of an actor whose orders are rehearsed in hard pause.
void RehearseOrders(ZMonster& actor);
// Advances and applies the actor's motion; false without a skinned model.
bool AnimateActorModel(ZMonster& actor, float dtAnim, float dtBlend, bool force);
// The handlers of the movement kinds (steps, turns, poses, waits, doors,
// ladders, pushes, hit reactions, waking, the victory gesture).
void InstallMovementHandlers();
// The fall of a dying actor: the death states of his pose whose end keeps
// him clear of the level, one drawn from the program's generator.
int ChooseDeathAnim(ZMonster& actor);
