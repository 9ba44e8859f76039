// The world scene's answers to the models: the current level and its grid,
// dynamic models, material ids, lightmaps, lights and the sun shadow
// renderer, and the ground items whose models they draw.
#pragma once

class ModelHooks;
// The table (the composition root installs it; tests and benchmarks that
// draw levels without the game may).
ModelHooks& WorldModelHookTable();
// Whether ground items are drawn highlighted now (the controller's answer:
// the take key held or a use mode); null: never.
void SetGroundItemHighlightQuery(bool (*query)());

struct CollideTri;
// Who lets go of a triangle that leaves the level (the effects, installed by
// the composition root); null: nobody.
void SetTriangleRemovedHandler(void (*handler)(CollideTri*));
// Whether the two were set.
bool HasGroundItemHighlightQuery();
bool HasTriangleRemovedHandler();
