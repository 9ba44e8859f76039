// The shell's calls into the world-object lists.
#include "Monster/objects/ActorInterface.h"
#include "Monster/objects/ObjectList.h"
#include "app/Hooks.h"

// Called comes before the null check, so a call with no list still reaches it and then does
// nothing.
void ShellHooks::PurgeRemoved(SafeList* list) {
  Called("PurgeRemoved");
  if (list) WorldObjectHooks::Get().purge(*list);
}

void ShellHooks::SettleObjects(SafeList* list) {
  Called("SettleObjects");
  if (list) ObjectList::SettleAll(*list);
}
