// The actor's action queue: the queue itself, the behaviour graph driving
// it, the queue parked while another actor talks, the order planning of hard
// pause (a rehearsal on copies of the pockets), and the operations that
// build, edit and carry out the queued orders. Part of the actor (reached as
// `actor.m_Queue`).
#pragma once
#include <cstdint>

#include "Monster/actions/ActionKind.h"
#include "core/MathTypes.h"
#include "game/WeaponAim.h"

class ActionExecutor;
class Item;
class PocketData;
class PocketSet;
class WorldObject;
class ZMonster;
struct BehInfo;
struct LaunchOrder;
struct PutDownOrder;
struct QueuedAction;
struct ThrowRange;
struct ThrowRecord;

class ActionQueueState {
 public:
  explicit ActionQueueState(ZMonster& actor) : m_Actor(actor) {}
  ActionQueueState(const ActionQueueState&) = delete;
  ActionQueueState& operator=(const ActionQueueState&) = delete;

  // Order planning in hard pause.
  int RequestOrderPlanning();
  void BeginOrderPlanning();
  QueuedAction* EndOrderPlanning();
  void RestorePlanningPose();
  QueuedAction* TakePlannedActions(QueuedAction* list);
  bool IsPlanningOrders() const { return m_PlanningState == 1; }
  void SetPendingUse(Item* item, void* pocket);
  bool HasPlanningAction() const;
  bool CancelOrdersFrom(QueuedAction* from);
  // The rehearsal's record: the count rises and a copy of the queue (made
  // by the action code, taken over here) joins the planned list with a
  // kind-37 marker at its end.
  void AppendPlannedBatch(QueuedAction* copy);

  // Queries over the queue: the state after every queued action, or the
  // actor's own when no node says otherwise.
  void PopAction();
  float GetQueueDuration() const;
  QueuedAction* GetLastAction() const;
  void GetQueuedEndPosition(Vec3& out) const;
  void GetQueuedEndHeading(Vec3& out) const;
  int GetQueuedEndPose() const;
  int GetQueuedEndWalkType() const;
  int GetQueuedEndLadder() const;
  void SetQueuedEndPosition(const Vec3& p);
  bool HasMoveQueued() const;
  bool CanHandleItems() const;

  // Editing: cut at a time from now without tearing a running action apart.
  QueuedAction* SplitActionsAt(float t, QueuedAction*& done, QueuedAction*& rest);
  // Keeps what runs within t seconds from now (the AI's tasks cut a leg short).
  void CutActionsAfter(float t);
  void ClearActions(bool all);
  void InsertActions(QueuedAction* list);
  void RemoveBreakableMoves();
  QueuedAction* FindHandToHandOrClear(const ZMonster* opponent, bool all);
  QueuedAction* MakePrepareFireAction(const Vec3& origin, const Vec3& destination, WeaponAim aimKind,
                                      QueuedAction* next);
  void ApplyGait(int pose, int walkType);
  void StraightenPath();
  void RunHeadActionAtOnce(int netId);
  // Appends a list (owned from here on) fitted to the queue's end state.
  void QueueActions(QueuedAction* list);

  // Builders: every order starts from the state at the end of the queue
  // unless `now` asks for it to run next.
  bool MoveTo(const Vec3& destination, int walkType, int doorMode);
  bool QueueMoveTo(const Vec3& destination, int walkType, int doorMode);
  QueuedAction* MakeTurnAction(const Vec3& lookAt, int walkType, bool fromCurrent);
  QueuedAction* TurnTo(const Vec3& lookAt, int walkType, bool now);
  void SetPose(int pose, int walkType, bool now);
  void QueueVictoryPose(float seconds);
  void RemoveHoldActions();
  void CancelShotsAt(const ZMonster* target);
  void FireAt(ZMonster* target, const Vec3& point, bool replace, bool rifleGrenade, bool repeat);
  void QueueThrowAt(const Vec3& point, bool now);
  void QueuePutItem(Item* item, const Vec3& point, bool now, bool instant);
  float GetPocketAccessTime(PocketData* pocket, Item* item);
  void QueueInventoryAction(float seconds, PocketData* pocket, int value, bool now);
  // Item orders (actions/ItemOrders.cpp); `from` is where the flight starts
  // (the queue's end or the actor's own place).
  void QueueThrowToMonster(ZMonster* target, float x, float y, float z, bool now);
  void QueueLaunch(Vec3& point, bool now);
  void QueueAmmoTransfer(int rounds, Item* from, Item* to, bool now);
  QueuedAction* QueueReload(bool now, bool launcher);
  void QueueWeaponCheck(bool now);
  bool GoToAndUse(WorldObject* object, Vec3& point, int walkType);
  void ReactToMeleeAttack(ZMonster* attacker);
  // Some pocket holds rounds or a magazine with rounds to load.
  bool HasSpareAmmo() const;
  // An aimer pushed off his place walks (or side-steps) back, faces the
  // aim point and aims again; the rest of the queue follows.
  void ReturnToAimPoint(Vec3* origin, Vec3* lookAt, WeaponAim aimKind);
  bool ComputeThrowTrajectory(Vec3& release, Vec3& velocity, const Vec3& target, float& angle, ThrowRange* range,
                              int pose, Item* item, const Vec3& from);
  bool ComputeLaunchTrajectory(Vec3& release, Vec3& launch, Vec3& target, float& angle, int pose, Item* item, bool snap,
                               const Vec3& from);
  // Their executors (actions/ItemExecutors.cpp).
  void ExecuteGrenadeThrow(const Vec3& destination, const Vec3& velocity);
  bool PrepareGrenadeThrow(ThrowRecord& record, const Vec3& destination, const Vec3& velocity);
  WorldObject* ReleaseGrenade(const ThrowRecord& record);
  WorldObject* ReleaseItem(const Vec3& destination, PutDownOrder& order);
  void ThrowAtMonster(ZMonster* target, float x, float y, float z, int objectId);
  bool ExecuteLaunch(const Vec3& destination, LaunchOrder* order);
  // Executors of turns and turning walk legs (the head node).
  bool ExecuteTurn();
  bool ExecuteAnimatedMove(float step);
  // Picking up, first aid and the small item nodes (actions/FirstAid.cpp).
  void ExecutePickUp(WorldObject* object, bool throwAway);
  // A pick-up the player asked to throw away: its next node is that order.
  static bool PicksUpToThrowAway(const QueuedAction& pickUp);
  // What the hands hold is put down far ahead (a burning grenade picked up).
  void QueueThrowAway();
  // The patient is the node's first word, cleared when the treatment cannot go on.
  bool TreatActor(QueuedAction& node, float dt, bool first);
  bool UseMedikitOnSelf(Item* medikit);
  bool IsHoldingUsableMedikit() const;
  void QueueLeaveSector(float seconds);
  // Timed handiwork with the actor's items (tying a trip wire, cleaning a
  // weapon): a kit node of that many seconds.
  void QueueItemWork(float seconds);
  // Talk (actions/TalkActions.cpp): walk up to another actor and talk, or
  // two computer actors taking turns; the graph's resume mark.
  void QueueApproachMonster(ZMonster* other, bool now, float seconds, int value);
  void StartNpcChat(QueuedAction* talk, ZMonster* other);
  void QueueGraphMark();
  // The queue set aside while another actor comes to talk, back after it.
  void RestoreParkedActions();
  // Mines (actions/MineActions.cpp).
  void QueuePlaceMine(const Vec3& first, const Vec3& second);
  void ExecutePlaceMine(const Vec3& point, int mode, QueuedAction* node);
  bool QueueDisarm(WorldObject* mine);
  void ExecuteDisarm(WorldObject* mine);
  void TriggerRemoteMines(Item* controller);
  float GetMineLayingRisk() const;
  float GetMineDisarmRisk(WorldObject*) const { return 0; }

  // ---- state ----
  QueuedAction* Actions = nullptr;
  ActionExecutor* ActionGraph = nullptr;
  ActionKind LastPerformedAction = ActionKind::akHold;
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

 private:
  ZMonster& m_Actor;
};
