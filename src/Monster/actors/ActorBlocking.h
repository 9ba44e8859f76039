// Blocking between actors: a walker that meets a standing actor asks it to
// give way; both keep the relation (the blocker in the walker's
// HandlingBlocker list) so that it can be released later, also across the
// network.
#pragma once

class ZMonster;
struct ActorLink;

// Lists of actors (each actor at most once).
void ListAddUnique(ActorLink*& list, ZMonster* actor);
// Unlinks the actor's node; false when absent.
bool ListRemove(ActorLink*& list, ZMonster* actor);
bool ListContains(const ActorLink* list, const ZMonster* actor);
void FreeActorLinks(ActorLink*& list);
// Frees both lists of the actor and every entry naming it in other actors' lists.
void FreeBlockingLists(ZMonster* actor);

void SetBlockedBy(ZMonster* walker, ZMonster* blocker, float duration);
void SendBlockedBy(ZMonster* walker, ZMonster* blocker, float duration);
// True when a give-way action was left running (the request stays).
bool ClearBlockedBy(ZMonster* walker, ZMonster* blocker, bool removeActions, bool force);
bool SendClearBlockedBy(ZMonster* walker, ZMonster* blocker, bool removeActions, bool force);
inline bool CanPushEachOther(ZMonster* walker, ZMonster* blocker, bool removeActions, bool force) {
  return SendClearBlockedBy(walker, blocker, removeActions, force);
}
// Releases every request of the walker, each entry once.
void NotifyActorReleased(ZMonster* walker, bool removeActions, bool force, bool local);
inline void NotifyActorReleased(ZMonster* walker) { NotifyActorReleased(walker, true, true, false); }
