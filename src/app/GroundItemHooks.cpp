// The scene draws a ground item once the local side discovered it.
#include "Monster/GroundItem.h"
#include "app/AppItemHooks.h"
#include "world/WorldModelHooks.h"

void InstallGroundItemHooks() {
  SetGroundItemDiscovery([](GroundItem* item) { return item->IsDiscovered(); });
}
