// The shell's calls into the world-object lists.
#include "Monster/objects/ObjectList.h"
#include "Monster/objects/ObjectLists.h"
#include "app/Hooks.h"

void ShellHooks::PurgeRemoved(SafeList* list) {
  Called("PurgeRemoved");
  if (list) PurgeRemovedObjects(*list);
}

void ShellHooks::SettleObjects(SafeList* list) {
  Called("SettleObjects");
  if (list) ObjectList::SettleAll(*list);
}
