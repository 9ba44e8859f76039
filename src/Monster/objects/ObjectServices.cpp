/*
 * Keeps the current services in one slot that both functions share.
 */
#include "Monster/objects/ObjectServices.h"

#include "core/HookTable.h"

ObjectServices& Services() { return HookSlot<ObjectServices>::Get(); }
void SetObjectServices(ObjectServices* services) { HookSlot<ObjectServices>::Set(services); }
