// The effect items of the short-lived world objects (casings, debris): the
// ring itself lives with the world objects, which ask for these through
// their services.
#pragma once

struct EffItem;
class WorldObject;

// An item of type 7 for the object (never stepped, not saved); null without
// an effect manager.
EffItem* NewTransientEffect(WorldObject* object);
// Ends the item if the manager still holds it.
void EndTransientEffect(EffItem* item);
