/*
 * Keeps track of which actors a walker has asked to step aside, and starts and ends their waiting.
 * A request puts the blocker in the walker's HandlingBlocker list and, where the blocker is
 * controlled on this machine, an akWait action naming the walker at the head of its queue; a
 * release takes both away again. The Send functions tell the other machines when this one is the
 * server, then make the same change here through the plain functions. The lists hold plain actor
 * pointers, so FreeBlockingLists has to run before an actor's memory goes.
 */
#include "Monster/actors/ActorBlocking.h"

#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionMessages.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorNetwork.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "MultiPlayer/Manager.h"
#include "core/SafeList.h"
#include "core/SmallBlockPool.h"
#include "game/GameModes.h"
#include "game/RecorderState.h"

void ListAddUnique(ActorLink*& list, ZMonster* actor) {
  if (ListContains(list, actor)) return;
  ActorLink* node = PoolNew<ActorLink>();
  if (!node) return;
  node->actor = actor;
  node->next = list;
  list = node;
}

bool ListRemove(ActorLink*& list, ZMonster* actor) {
  // p points at the link that leads to the node, so the first node and a later one are unlinked
  // the same way.
  for (ActorLink** p = &list; *p; p = &(*p)->next) {
    if ((*p)->actor == actor) {
      ActorLink* gone = *p;
      *p = gone->next;
      PoolDelete(gone);
      return true;
    }
  }
  return false;
}

bool ListContains(const ActorLink* list, const ZMonster* actor) {
  for (; list; list = list->next)
    if (list->actor == actor) return true;
  return false;
}

void FreeActorLinks(ActorLink*& list) {
  while (list) {
    ActorLink* next = list->next;
    PoolDelete(list);
    list = next;
  }
}

namespace {

// Bodies are visited after the living, since a dead actor's lists can still name others.
template <class F>
void ForEachActorAndBody(F&& f) {
  senses::ForEachActor(f);
  if (SafeList* dead = ActorNeighbours().DeadActors())
    for (SafeListIter it(*dead); it.Next();)
      if (ZMonster* a = AsActor(it.As<WorldObject>())) f(a);
}

// The player side a message about the actor goes to: none (64) for the
// local player's own side and for bot sides.
int MessageSide(const ZMonster* a) {
  if (!gMultiPlayer || a->IsOnLocalSide()) return ZMonster::kNoSideIndex;
  const GameSide* side = gMultiPlayer->Side(a->SideIndex);
  if (!side || side->m_Player.ai) return ZMonster::kNoSideIndex;
  return side->m_Index;
}

bool ShouldSend() {
  const bool recording = RecorderStateNow() == 1;
  return (IsMultiplayerGame() || recording) && IsNetworkServer();
}

}  // namespace

void FreeBlockingLists(ZMonster* actor) {
  if (!actor) return;
  FreeActorLinks(actor->m_Path.BlockedBy);
  FreeActorLinks(actor->m_Path.HandlingBlocker);
  ForEachActorAndBody([actor](ZMonster* other) {
    if (other == actor) return;
    // Runs until no entry is left, as a remaining one would point at an actor that is gone.
    while (ListRemove(other->m_Path.BlockedBy, actor)) {
    }
    while (ListRemove(other->m_Path.HandlingBlocker, actor)) {
    }
  });
}

void SetBlockedBy(ZMonster* walker, ZMonster* blocker, float duration) {
  if (!walker || !blocker) return;
  ListAddUnique(walker->m_Path.HandlingBlocker, blocker);
  if (!IsControlledHere(blocker)) return;
  QueuedAction* giveWay = NewQueuedAction(ActionKind::akWait);
  if (!giveWay) return;
  giveWay->Time = giveWay->InitTime = duration;
  giveWay->Destination = giveWay->Origin = blocker->m_Position;
  // ClearBlockedBy recognises the wait by this walker.
  giveWay->Options1 = ActionWord::Actor(walker);
  // Put in front, so what the blocker was doing stays queued behind the wait.
  giveWay->next = blocker->m_Queue.Actions;
  blocker->m_Queue.Actions = giveWay;
}

void SendBlockedBy(ZMonster* walker, ZMonster* blocker, float duration) {
  if (!walker || !blocker) return;
  if (ShouldSend()) {
    const int a = MessageSide(walker);
    const int b = MessageSide(blocker);
    // Equal sides are named once: 3 and 3 go out as 3 and 64.
    SendBlockingMessage(a, b == a ? ZMonster::kNoSideIndex : b, walker, blocker, duration);
  }
  SetBlockedBy(walker, blocker, duration);
}

bool ClearBlockedBy(ZMonster* walker, ZMonster* blocker, bool removeActions, bool force) {
  if (!walker) return false;
  if (removeActions && blocker) {
    bool left = false;
    QueuedAction** link = &blocker->m_Queue.Actions;
    while (QueuedAction* a = *link) {
      if (a->WType == ActionKind::akWait && a->Options1.AsActor() == walker) {
        if (blocker->m_Queue.Actions && blocker->m_Queue.Actions->Time > 0 && !force) {
          left = true;
        } else if (IsControlledHere(blocker)) {
          *link = a->next;
          DestroyQueuedAction(a, true);
          // The link already holds the action after the removed one, so it must not advance.
          continue;
        }
      }
      link = &a->next;
    }
    // The list entry stays with the running wait, so a later release still finds the blocker.
    if (left) return true;
  }
  return ListRemove(walker->m_Path.HandlingBlocker, blocker);
}

bool SendClearBlockedBy(ZMonster* walker, ZMonster* blocker, bool removeActions, bool force) {
  if (!walker) return false;
  if (ShouldSend() && ActorNeighbours().IsAppRunning() && blocker) {
    const int a = MessageSide(walker);
    const int b = MessageSide(blocker);
    SendReleaseMessage(a, b == a ? ZMonster::kNoSideIndex : b, walker, blocker, removeActions, force);
  }
  return ClearBlockedBy(walker, blocker, removeActions, force);
}

void NotifyActorReleased(ZMonster* walker, bool removeActions, bool force, bool local) {
  if (!walker || !ActorNeighbours().IsAppRunning()) return;
  // A release that is not local belongs to the machine in control of the walker, which also tells
  // the others.
  if (!local && !IsControlledHere(walker)) return;
  // A release that leaves its give-way action running keeps its entry, so
  // the entries are visited once each instead of until the list is empty.
  std::vector<ZMonster*> blockers;
  // Copied first, because a release frees the very node a walk over the list would stand on.
  for (ActorLink* l = walker->m_Path.HandlingBlocker; l; l = l->next) blockers.push_back(l->actor);
  for (ZMonster* b : blockers) {
    if (!ListContains(walker->m_Path.HandlingBlocker, b)) continue;
    if (local)
      ClearBlockedBy(walker, b, removeActions, force);
    else
      SendClearBlockedBy(walker, b, removeActions, force);
  }
}
