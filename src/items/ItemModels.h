// The models of items: a definition's template model, and the models of a
// weapon's add-ons, magazine and loaded grenade hanging on the model that
// shows the weapon (in hands or on the ground).
#pragma once
#include <string>

class Item;
class ModelRef;

// Loads the model `name` and hangs it on `host` at the named point; null
// (nothing loaded) when the host has no such point or the model is missing.
ModelRef* AttachItemModel(ModelRef* host, const std::string& name, const char* point);
// Takes a model off the model it hangs on.
void DetachItemModel(ModelRef* model);
// Detaches the model and gives it back; the pointer is cleared.
void ReleaseItemModel(ModelRef*& model);
// The host model has the named point.
bool HostHasPoint(const ModelRef* host, const char* point);
// The host's box grows by the weapon's attached add-on and magazine models.
void ExtendHostBounds(ModelRef* host, const Item* weapon);
