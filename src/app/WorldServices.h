// The world's services as the running game connects them: what the world
// scene reads of the shell and of the actors, the models' view of the level
// scene, the options' calls into the shell, the sight table told of doors,
// and the physics step of world objects, which works on whichever level is
// current. The composition root connects them, once.
#pragma once

class WorldObject;
struct CollideTri;

void ConnectWorldServices();
void DisconnectWorldServices();

// A cached level entered again has its glass whole: the physics forgets the
// panes it saw broken there.
void MendLevelPhysicsPanes();

// A body or a shot broke a glass pane: a pane of no level scene (the
// collision alone) bursts into splinters; the scene's panes throw their own.
void BreakLevelPane(const CollideTri* triangle, WorldObject* by, void* data);
