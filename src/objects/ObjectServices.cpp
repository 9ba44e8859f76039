/*
 * Gets and sets the current table in one shared slot.
 */
#include "objects/ObjectServices.h"

ObjectServices& Services() { return HookSlot<ObjectServices>::Get(); }
void SetObjectServices(ObjectServices* services) { HookSlot<ObjectServices>::Set(services); }
