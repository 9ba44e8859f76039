// Ground items as the scene sees them: drawn once the local side discovered them.
#include "Monster/objects/GroundItem.h"
#include "app/AppItemHooks.h"
#include "world/WorldModelHooks.h"

void InstallGroundItemHooks() {
  SetGroundItemDiscovery([](GroundItem* item) { return item->IsDiscovered(); });
}
