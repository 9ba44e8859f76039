#include "ai/graph/ActionExecutor.h"

using graph::LinkList;
using graph::StandartAction;

ActionExecutor::ActionExecutor(ZMonster* owner) : owner_(owner) { graph::AppendLink(root); }

ActionExecutor::~ActionExecutor() = default;

StandartAction* ActionExecutor::FindNodeByAUID(int id) const {
  for (const LinkList* list : Lists()) {
    if (StandartAction* n = graph::FindNodeByAUID(*list, id)) return n;
  }
  return nullptr;
}

void ActionExecutor::SetRoot(LinkList list) {
  root = std::move(list);
  if (root.empty()) graph::AppendLink(root);
  graph::ResolveGraphRefs(root, Lists());
}
