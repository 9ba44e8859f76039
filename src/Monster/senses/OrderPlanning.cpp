// Order planning in hard pause: the main selected actor's orders are carried
// out at once on a snapshot of the world (ground objects and mines cloned,
// switch objects recorded, the pockets copied); when the hard pause ends the
// snapshot is rolled back and the collected orders become the real queue.
#include "Monster/senses/OrderPlanning.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/ActorUpdate.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseHooks.h"
#include "core/Log.h"
#include "core/SafeList.h"
#include "core/SmallBlockPool.h"
#include "game/GameModes.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"
#include "world/World.h"

namespace {

constexpr int kControllerItemOnCursor = 10;

// One list's real objects while planning runs on their clones.
struct SetAside {
  SafeList real;
  std::vector<std::pair<WorldObject*, bool>> shown;  // each real object and whether it was visible
  std::vector<WorldObject*> uncloned;                // left in the live list
  bool active = false;
};

struct Snapshot {
  SetAside ground, mines;
  int savedNextId = 0;
  bool active = false;
};
Snapshot g_snapshot;

// A null or empty list gives -1, so the +1 in SnapshotGroundObjects makes it 0 and leaves the
// counter to decide.
int HighestId(SafeList* list) {
  int highest = -1;
  if (!list) return highest;
  for (SafeListIter it(*list); it.Next();)
    if (WorldObject* o = it.As<WorldObject>()) highest = std::max(highest, o->m_Id);
  return highest;
}

// The live list keeps clones; the real objects are hidden and set aside. An
// object that cannot be cloned stays where it is.
void SwapInClones(SafeList* live, SetAside& aside) {
  aside.active = live != nullptr;
  if (!live) return;
  std::vector<WorldObject*> keep;
  std::vector<WorldObject*> clones;
  for (SafeListIter it(*live); it.Next();) {
    WorldObject* o = it.As<WorldObject>();
    if (!o) continue;
    WorldObject* copy = CloneGroundItem(AsGroundItem(o));
    if (!copy) {
      // The object is noted twice: keep refills the live list now, and uncloned tells SwapBack
      // later which entries are real and must not be deleted with the clones.
      keep.push_back(o);
      aside.uncloned.push_back(o);
      continue;
    }
    clones.push_back(copy);
    // Visibility is read before the object is hidden two lines on; the other way round every
    // object would come back hidden.
    aside.shown.emplace_back(o, o->IsVisible());
    aside.real.PushBack(o);
    o->SetVisible(false);
  }
  // The list is rebuilt only after the walk, so the iterator meets no changes. Objects without a
  // clone come first, then the clones.
  live->Clear();
  for (WorldObject* o : keep) live->PushBack(o);
  for (WorldObject* o : clones) live->PushBack(o);
}

void SwapBack(SafeList* live, SetAside& aside) {
  if (!aside.active) return;
  std::vector<WorldObject*> originals;
  for (SafeListIter it(aside.real); it.Next();) originals.push_back(it.As<WorldObject>());
  aside.real.Clear();
  if (live) {
    // The clones go with whatever planning did to them; objects that were
    // never cloned stay.
    std::vector<WorldObject*> uncloned;
    for (SafeListIter it(*live); it.Next();) {
      WorldObject* o = it.As<WorldObject>();
      if (std::find(aside.uncloned.begin(), aside.uncloned.end(), o) != aside.uncloned.end()) uncloned.push_back(o);
    }
    // They leave the list before DeleteValues, which destroys whatever is left, including objects
    // planning added.
    for (WorldObject* o : uncloned) live->Remove(o);
    live->DeleteValues([](void* v) { delete static_cast<WorldObject*>(v); });
    for (WorldObject* o : uncloned) live->PushBack(o);
    for (WorldObject* o : originals) live->PushBack(o);
  }
  for (auto& [o, visible] : aside.shown) o->SetVisible(visible);
  aside.shown.clear();
  aside.uncloned.clear();
  aside.active = false;
}

}  // namespace

void SnapshotGroundObjects() {
  if (g_snapshot.active) return;
  LevelObjectLists& lists = LevelLists();
  // Worked out before cloning, over the real objects. With the counter at 40, a highest ground id
  // of 52 and a highest mine id of 47, next is max(40, 53) = 53.
  const int next = std::max(PeekNextGroundObjectId(), std::max(HighestId(lists.ground), HighestId(lists.mines)) + 1);
  SwapInClones(lists.ground, g_snapshot.ground);
  SwapInClones(lists.mines, g_snapshot.mines);
  g_snapshot.savedNextId = PeekNextGroundObjectId();
  SetNextGroundObjectId(next);
  g_snapshot.active = true;
}

void RestoreGroundObjects() {
  if (!g_snapshot.active) return;
  LevelObjectLists& lists = LevelLists();
  SwapBack(lists.ground, g_snapshot.ground);
  SwapBack(lists.mines, g_snapshot.mines);
  SetNextGroundObjectId(g_snapshot.savedNextId);
  g_snapshot.active = false;
}

bool IsGroundSnapshotActive() { return g_snapshot.active; }

// ---- the actor ----

int ActionQueueState::RequestOrderPlanning() {
  if (m_PlanningState != 0) return m_PlanningState;
  SenseHooks& h = SenseNeighbours();
  if (IsMultiplayerGame())
    if (const int flag = h.MultiplayerPauseFlag()) return flag;
  // Recorded before the hard pause is asked for, so that EndOrderPlanning can put back the pauses
  // from before planning. A saved 5 means pause and system pause on, hard pause off.
  m_SavedPauseFlags = h.PauseFlags() & 7;
  m_PlanningState = 2;
  if (m_SavedPauseFlags & 2) {
    BeginOrderPlanning();
  } else {
    h.RequestHardPause(true);
  }
  return m_PlanningState;
}

void ActionQueueState::BeginOrderPlanning() {
  SenseHooks& h = SenseNeighbours();
  m_PlanningState = 1;
  m_PlannedOrderCount = 0;
  h.CloseGroundWindow();
  if (World* world = CurrentWorld()) world->RecordSwitchStates();
  ClearActions(true);
  SnapshotGroundObjects();
  // The orders run on a copy of the pockets: what they take, drop, throw or
  // use is back as it was when planning ends, rounds included.
  if (m_Actor.Inventory && !m_PlanningInventory) {
    // Without a copy the actor goes on with its real pockets and m_PlanningInventory stays null. A
    // set m_PlanningInventory thus means that m_Actor.Inventory is the copy, which
    // EndOrderPlanning relies on when it destroys it.
    if (PocketSet* copy = h.ClonePocketSet(m_Actor.Inventory)) {
      m_PlanningInventory = m_Actor.Inventory;
      m_Actor.Inventory = copy;
    }
  }
  FreeActionList(&Actions);
  // HasPlanningAction and CancelOrdersFrom look for this kind of action; AppendPlannedBatch closes
  // each batch with one.
  if (QueuedAction* marker = NewQueuedAction(ActionKind::akDeferred)) {
    marker->Breakable = 1;
    Actions = marker;
  }
  m_SavedHeading = m_Actor.m_Angles;
  m_SavedPosition = m_Actor.m_Position;
  m_SavedPose = m_Actor.CurrentPose;
  m_SavedWalkType = m_Actor.m_CurWalkType;
}

QueuedAction* ActionQueueState::TakePlannedActions(QueuedAction* list) {
  QueuedAction* head = list;
  // p points at the link that leads to the action, so the head is removed like any other. A
  // reload, some other order and an inventory action leave only the middle one.
  for (QueuedAction** p = &head; *p;) {
    QueuedAction* a = *p;
    a->NetId = -1;
    if (a->WType == ActionKind::akReload || a->WType == ActionKind::akInventory) {
      *p = a->next;
      DestroyQueuedAction(a, true);
    } else {
      p = &a->next;
    }
  }
  return head;
}

// Rolls the world back and hands the planned list to the caller, who must queue or free it. Null
// means planning was not running or left no orders; a request still waiting in state 2 is not
// cancelled.
QueuedAction* ActionQueueState::EndOrderPlanning() {
  if (m_PlanningState != 1) return nullptr;
  SenseHooks& h = SenseNeighbours();
  if (World* world = CurrentWorld()) world->RestoreSwitchStates();
  ClearActions(true);
  FreeActionList(&Actions);
  QueuedAction* planned = TakePlannedActions(m_PlannedList);
  m_PlannedList = m_PlannedTail = nullptr;
  RestoreGroundObjects();
  if (m_PlanningInventory) {
    ActorNeighbours().DestroyPocketSet(m_Actor.Inventory);
    m_Actor.Inventory = m_PlanningInventory;
    m_PlanningInventory = nullptr;
  }
  m_Actor.SetAngles(m_SavedHeading);
  m_Actor.m_Position = m_SavedPosition;
  m_Actor.ForcePose(m_SavedPose, m_SavedWalkType);
  AnimateActorModel(m_Actor, 0.1f, 0, true);
  ActorNeighbours().ShowTargetInfo(nullptr);
  h.ClearItemInfo();
  m_PlanningState = 0;
  h.RequestPause((m_SavedPauseFlags & 1) != 0);
  h.RequestHardPause((m_SavedPauseFlags & 2) != 0);
  h.RequestSystemPause((m_SavedPauseFlags & 4) != 0);
  return planned;
}

void ActionQueueState::RestorePlanningPose() {
  m_Actor.m_Position = QueuedEndPosition(m_Actor);
  m_Actor.SetAngles(QueuedEndHeading(m_Actor));
}

void ActionQueueState::AppendPlannedBatch(QueuedAction* copy) {
  ++m_PlannedOrderCount;
  RestorePlanningPose();
  QueuedAction* marker = NewQueuedAction(ActionKind::akDeferred);
  if (marker) {
    // end starts at the parameter itself, so an empty batch becomes just the marker.
    QueuedAction** end = &copy;
    while (*end) end = &(*end)->next;
    *end = marker;
  }
  if (!copy) return;
  if (m_PlannedTail) {
    m_PlannedTail->next = copy;
  } else {
    m_PlannedList = copy;
  }
  // The tail must be the last action of the whole list, so it is walked to the end of the new
  // batch; the next append then needs no walk from the head.
  m_PlannedTail = copy;
  while (m_PlannedTail->next) m_PlannedTail = m_PlannedTail->next;
}

void ActionQueueState::SetPendingUse(Item* item, void* pocket) {
  if (m_PendingUse) PoolDelete(static_cast<PendingUse*>(m_PendingUse));
  auto* use = PoolNew<PendingUse>();
  use->item = item;
  use->widget = pocket ? SenseNeighbours().PocketWidget(pocket) : nullptr;
  m_PendingUse = use;
}

bool ActionQueueState::HasPlanningAction() const {
  for (const QueuedAction* a = Actions; a; a = a->next)
    if (a->WType == ActionKind::akDeferred) return true;
  return false;
}

bool ActionQueueState::CancelOrdersFrom(QueuedAction* from) {
  if (SenseNeighbours().ControllerMode() == kControllerItemOnCursor) return true;
  if (IsPlanningOrders()) {
    ClearActions(true);
    // The rollback comes first, then the orders are thrown away instead of queued, and planning is
    // asked for again. The from argument plays no part here.
    QueuedAction* dropped = EndOrderPlanning();
    FreeActionList(&dropped);
    RequestOrderPlanning();
    return true;
  }
  if (!from) {
    ClearActions(true);
    FreeActionList(&Actions);
    return true;
  }
  // Holds the link to the last marker at or before from. In A, marker, B, marker, C with from at
  // B, everything from the first marker on is freed and A stays. With no marker up to from,
  // nothing is freed.
  QueuedAction** markerLink = nullptr;
  for (QueuedAction** p = &Actions; *p; p = &(*p)->next) {
    if ((*p)->WType == ActionKind::akDeferred) markerLink = p;
    if (*p != from) continue;
    if (markerLink) FreeActionList(markerLink);
    return true;
  }
  return true;
}

bool IsMainSelectedPlanning(const ZMonster* mainSelected) {
  return mainSelected && mainSelected->m_Queue.IsPlanningOrders();
}
