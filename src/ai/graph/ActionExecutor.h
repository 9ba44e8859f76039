// The behaviour graph every actor owns: its root list (the first link's
// node starts the graph) and its global event handlers.
#pragma once
#include <string>

#include "ai/graph/ActionNodes.h"

class TextReader;
class TextWriter;
class ZMonster;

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

  graph::LinkList root;
  graph::LinkList globalHandlers;
  int state = 0;  // 0 stopped, 1 running, 2 paused
  bool recording = false;
  float lightLevel = 0;
  float lightThreshold = 0.5f;
  bool tooLight = false;

 private:
  ZMonster* owner_;
};
