// The behaviour graph every actor owns: its root list (the first link's
// node starts the graph) and its global event handlers.
#pragma once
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
  // Refreshes the seen list: hostile actors in sight join, the fallen leave.
  void Perceive();

  graph::LinkList root;
  graph::LinkList globalHandlers;
  int state = 0;  // 0 stopped, 1 running, 2 paused
  bool recording = false;
  float lightLevel = 0;
  float lightThreshold = 0.5f;
  bool tooLight = false;

 private:
  void Execute(graph::StandartAction& node, int arg, bool resume);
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
};
