// Quest events by name into the game's quest program. While a key-place check
// or an actor's death is processed, events wait in a queue and run in order
// when it ends. Holds nest: only the outermost flush runs the queue.
#pragma once

// Runs the event's handler now, or queues it while events are held. Nothing
// happens in skirmish and multiplayer games, on screen 26 and while the main
// selected actor plans orders.
void RaiseQuestEvent(const char* name);
// Only in the tutorial: the event's handler runs at once.
void RaiseTutorialEvent(const char* name);
// prefix followed directly by suffix (at most 99 characters); nothing when
// either is empty.
void RaiseQuestEventWithSuffix(const char* prefix, const char* suffix);
void HoldQuestEvents();
void FlushQuestEvents();
// How many holds are open (0: events fire at once).
int QuestEventHolds();
// Drops the queue and every hold (a new game).
void ResetQuestEvents();
