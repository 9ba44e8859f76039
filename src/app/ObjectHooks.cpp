// The shell's calls into the world-object lists.
#include "app/Hooks.h"
#include "core/ActorInterface.h"
#include "core/ObjectList.h"

void ShellHooks::PurgeRemoved(SafeList* list) {
  Called("PurgeRemoved");
  if (list) WorldObjectHooks::Get().purge(*list);
}

void ShellHooks::SettleObjects(SafeList* list) {
  Called("SettleObjects");
  if (list) ObjectList::SettleAll(*list);
}
