// The world scene's answers to the models: the current level and its grid,
// dynamic models, material ids, lightmaps and lights.
#pragma once

// Installs them (the level loader does; tools and tests may).
void InstallWorldModelHooks();

class GroundItem;
// Whether a ground item's model is drawn (the local side discovered it);
// null draws every one.
void SetGroundItemDiscovery(bool (*test)(GroundItem*));
