// A string mine's three models in the world: the peg at its first end, the
// grenade peg at its second and the tied grenade hanging on that peg's
// "GRENADE" point. They are made hidden (but the first peg) while the string
// is laid, shown when it is complete, and released when it is taken down,
// goes off or leaves the level (an effect item keeps them).
#pragma once

class WorldObject;

void CreateStringModels(WorldObject* mine);
void ShowStringModels(WorldObject* mine);
void ReleaseStringModels(WorldObject* mine);
// How many of the three the mine shows now (-1: it has none).
int ShownStringModels(const WorldObject* mine);
