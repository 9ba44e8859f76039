// The state of an actor's action queue: the queue itself, the behaviour
// graph driving it, the queue parked while another actor talks, and the
// order planning of hard pause (a rehearsal on copies of the pockets).
#pragma once
#include <cstdint>

#include "core/MathTypes.h"

class ActionExecutor;
class Item;
class PocketSet;
struct BehInfo;
struct QueuedAction;

struct ActionQueueState {
  QueuedAction* Actions = nullptr;
  ActionExecutor* ActionGraph = nullptr;
  int LastPerformedAction = 4;
  BehInfo* PendingBehInfo = nullptr;
  // The last order's kind.
  int m_OrderKind = 0;
  // The idle check of the tactical frame saw the actor busy.
  std::uint8_t m_MarkedBusy = 0;
  float PerformIdleChecks = 0;
  Item* ItemUse = nullptr;
  // The queue parked while another actor comes to talk, and the heading then.
  QueuedAction* m_ParkedActions = nullptr;
  Vec3 m_ParkedAngles;

  // Order planning in hard pause.
  void* m_PendingUse = nullptr;
  int m_PlanningState = 0;
  int m_SavedPauseFlags = 0;
  int m_PlannedOrderCount = 0;
  QueuedAction* m_PlannedList = nullptr;
  QueuedAction* m_PlannedTail = nullptr;
  Vec3 m_SavedHeading;
  Vec3 m_SavedPosition;
  int m_SavedPose = 2;
  int m_SavedWalkType = 0;
  // The real pockets, set aside while planning works on a copy.
  PocketSet* m_PlanningInventory = nullptr;
};
