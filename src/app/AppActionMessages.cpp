// The actors' blocking messages go out through the action code's senders.
#include "Monster/actions/ActionMessages.h"
#include "app/AppActorHooks.h"

void AppActorHooks::SendBlocking(int sideA, int sideB, ZMonster* walker, ZMonster* blocker, float duration) {
  SendBlockingMessage(sideA, sideB, walker, blocker, duration);
}

void AppActorHooks::SendRelease(int sideA, int sideB, ZMonster* walker, ZMonster* blocker, bool removeActions,
                                bool force) {
  SendReleaseMessage(sideA, sideB, walker, blocker, removeActions, force);
}
