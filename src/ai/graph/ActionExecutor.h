// The behaviour graph every actor owns: its root list (the first link's
// node starts the graph) and its global event handlers.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "ai/graph/ActionNodes.h"

class TextReader;
class TextWriter;
class ZMonster;
struct QueuedAction;

namespace graph {
// The automatic reload of the weapon in hands from the best magazine in the
// pockets (the game's item code); true when one was loaded.
using AutoReloadFn = bool (*)(ZMonster*);
void SetAutoReload(AutoReloadFn reload);

// Texts a graph shows the player ("Action not initialized", a failed
// handler's message, "Replay called"): kept until the frame is over (no
// modal box inside an actor's update) and taken by the game then.
void PostGraphMessage(std::string text);
std::vector<std::string> TakeGraphMessages();
// A node met without its parameters: the player demonstrates them after
// the frame (the executor waits paused).
struct DemonstrationRequest {
  int actor = -1;  // GUMID
  int node = -1;   // AUID
};
void PostDemonstrationRequest(int actorGumid, int nodeAuid);
std::vector<DemonstrationRequest> TakeDemonstrationRequests();
// The text a failed exception handler shows (Windows-1251).
extern const char* const kFailedHandlerText;

// The distance class of an enemy: 1 close (0..20), 2 near (20..80), 3 far.
int EnemyDistanceClass(float distance);

// Codes of ActionExecutor::HandleEvent.
enum EventCode : int { ecNotHandled = 0, ecStarted = 1, ecSameType = 3, ecRefused = 4 };
}  // namespace graph

class ActionExecutor {
 public:
  // A new actor's graph: one empty link.
  explicit ActionExecutor(ZMonster* owner);
  ~ActionExecutor();
  ActionExecutor(const ActionExecutor&) = delete;
  ActionExecutor& operator=(const ActionExecutor&) = delete;

  ZMonster* Owner() const { return owner_; }
  // The node with the id in the root list, then the global handlers; a
  // link's node of kinds 1..4 answers for its child too.
  graph::StandartAction* FindNodeByAUID(int id) const;

  // Replaces the root list (an empty list becomes one empty link); every
  // reference by AUID inside it is filled from this graph.
  void SetRoot(graph::LinkList root);
  // The lists references by AUID are looked up in.
  std::vector<const graph::LinkList*> Lists() const { return {&root, &globalHandlers}; }

  // The executor's section of the actor's record: the root list, the
  // global handlers, the owner, the traverse and event stacks, recording,
  // the recorded actions, the state, the paused actions and the light.
  void Save(TextWriter& w) const;
  // Reads a section written by Save. A damaged one is logged and leaves a
  // new actor's graph; false then (the reader may stand inside it).
  bool Load(TextReader& r, const std::string& levelName);

  // Running the graph. Start: Reset, state 1, the root's first node runs.
  // Stop (not from state 0): every stacked node is aborted, the graph's
  // queued work (up to its last graph command) leaves the actor's queue,
  // Reset. Pause moves the actor's queue aside; Resume gives it back at the
  // end of the queue (a node that could not run for want of parameters runs
  // again first).
  void Start();
  void Stop();
  void Pause();
  void Resume();
  void Reset();
  // The actor's frame (dt > 0): up to 11 graph commands at the head of its
  // queue are carried out.
  void Tick(float dt);
  // A graph command whose time ran out at the head of the queue (the
  // dispatcher's turn); false holds it (the executor is paused).
  bool RunGraphCommand(QueuedAction* head);
  // The node on top of the traverse stack has finished.
  void Return();
  const std::vector<graph::StandartAction*>& Stack() const { return stack_; }
  // Refreshes the seen list: hostile actors in sight join (an
  // EncounteredEnemy event each), those still in sight raise
  // LookAtSomeEnemy, the fallen leave.
  void Perceive();
  // The actor's light against the threshold: crossing it raises events 11
  // and 12.
  void CheckLight();
  // Offers the event to the handlers: those attached to the running node,
  // then those of a running custom action, then the global ones (only a
  // global handler is refused for a more important event in hand). The
  // executor takes the event: a handler keeps it or it is freed. `after`:
  // a finished handler passing its event on (the search starts behind it).
  int HandleEvent(std::unique_ptr<graph::AIEvent> event, graph::EventHandler* after = nullptr);
  // A new event of the type (at the point, with the enemy) offered to the
  // handlers; inside a node's work it waits for the next tick.
  int RaiseEvent(int type, const Vec3* point = nullptr, int enemyGumid = -1);
  // An event from the actor's dispatcher (an empty weapon, a door, a fast
  // turn): offered at the next tick, outside the dispatcher's turn.
  void RaiseLater(int type);
  // Executed nodes of kinds 11, 12, 16, 17 and 18 join the recorded list.
  void RecordAction(graph::StandartAction& node);
  // The recorded nodes (by AUID, looked up at use).
  const std::vector<int>& Recorded() const { return recorded_; }
  // The sub-action timers of the continuous node on top of the stack.
  void TickSubActions(float dt);
  // Starts a sub-action: its node runs with an end-of-sub-action node under it.
  void StartSubAction(graph::ActionLink& link, int arg, bool resume);
  // The actors in sight (GUMIDs, in the order they were seen).
  const std::vector<int>& SeenEnemies() const { return seen_; }
  int EventsInHand() const { return int(events_.size()); }
  // The actor's work set aside while the graph is paused.
  int PausedActionCount() const;
  graph::EventHandler* FailedHandler() const { return failedHandler_; }
  graph::StandartAction* NotInitialized() const { return notInitialized_; }
  graph::ActionLink* RunningSubAction() const { return runningSub_; }
  bool SkipRequested() const { return skipRequest_; }
  // The owner is planning orders in hard pause (events are dropped then).
  bool OwnerPlansOrders() const;

  graph::LinkList root;
  graph::LinkList globalHandlers;
  int state = 0;  // 0 stopped, 1 running, 2 paused
  bool recording = false;
  float lightLevel = 0;
  float lightThreshold = 0.5f;
  bool tooLight = false;
  // The point of the last event handed to a handler (StepTurn turns to it).
  Vec3 eventPoint;

 private:
  // Returns the HandleEvent code of an event the node raised, else 0.
  int Execute(graph::StandartAction& node, int arg, bool resume);
  bool OnFinished(graph::StandartAction& node);
  void GoNext(graph::StandartAction& node);
  void Abort(graph::StandartAction& node);
  // The node's own work for its kind (the queue is empty while it runs).
  void RunKind(graph::StandartAction& node);
  void RunParametrizedWork(graph::ParametrizedAction& node);
  // The queue kept aside while a node queues its work, the node-end command
  // after that work and the kept queue after it.
  QueuedAction* TakeQueue();
  void EndNodeWork(graph::StandartAction& node, QueuedAction* kept);
  // Runs the graph command at the head of the queue; false when it stays.
  bool ProcessGraphCommand(QueuedAction* cmd, bool dispatcher);
  void Pop(graph::StandartAction& node);
  // Handlers.
  graph::EventHandler* FindHandler(const graph::AIEvent& ev, graph::EventHandler* after, bool& global) const;
  void DispatchToHandler(graph::EventHandler& handler, graph::EventHandler* after);
  bool OnHandlerFinished(graph::EventHandler& handler);
  void HandlerGoNext(graph::EventHandler& handler);
  void CompleteHandler(graph::EventHandler& handler);
  // A handler's event leaves the events in hand and is freed.
  void FreeHandlerEvent(graph::EventHandler& handler);
  bool CanStart(graph::StandartAction& body);
  bool OnEnemySeen(ZMonster& enemy);
  bool ExceptionHandlerStacked() const;
  // Follow player: a walk half way to the target.
  void RunFollow(graph::StandartAction& node);
  void AbortFollow(graph::StandartAction& node);
  // A step command: the sub-action periods fit whole move steps.
  void FitSubActionPeriods(QueuedAction* cmd);
  // Continuous nodes: the sub-action timers start afresh.
  void ArmSubActions(graph::StandartAction& node);
  void ReportNotInitialized(graph::StandartAction& node);
  // Graph commands taken out of the queue inside the dispatcher's turn are
  // freed at the next tick (the dispatcher still compares the head).
  void FreeDoomed();

  ZMonster* owner_;
  std::vector<graph::StandartAction*> stack_;  // top last
  std::vector<int> seen_;
  QueuedAction* pausedActions_ = nullptr;
  QueuedAction* doomed_ = nullptr;
  graph::StandartAction* notInitialized_ = nullptr;
  graph::EventHandler* failedHandler_ = nullptr;
  graph::ActionLink* runningSub_ = nullptr;
  bool skipRequest_ = false;
  std::vector<graph::AIEvent*> events_;                   // newest last; each owned by its handler
  std::unique_ptr<graph::AIEvent> raised_;                // the event a node's own work raised
  std::vector<std::unique_ptr<graph::AIEvent>> pending_;  // raised while busy
  int busy_ = 0;                                          // inside a node's work or the dispatcher's turn
  std::vector<int> recorded_;                             // AUIDs
  // End-of-sub-action nodes: owned while stacked, freed at the next tick once popped.
  std::vector<std::unique_ptr<graph::StandartAction>> endNodes_;
  std::vector<std::unique_ptr<graph::StandartAction>> doomedNodes_;
};
