#include "ai/modeler/ParamDemo.h"

#include <memory>
#include <vector>

#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "ai/graph/ActionExecutor.h"
#include "ai/graph/ActionNodes.h"
#include "ai/graph/SubActionData.h"
#include "ai/modeler/ActionModelerScreen.h"
#include "core/Log.h"
#include "game/GameModes.h"
#include "tactical/controller/Controller.h"
#include "tactical/hud/GraphRun.h"
#include "tactical/hud/MainHud.h"
#include "ui/ScreenManager.h"
#include "ui/UiHooks.h"

namespace modeler {

using graph::StandartAction;

namespace {

// The nodes from the list's start down to the node with the id (depth
// first through successors, handler bodies and parametrized children).
bool PathTo(const graph::LinkList& list, int id, std::vector<StandartAction*>& path) {
  for (const auto& l : list) {
    StandartAction* n = l->action.get();
    if (!n) continue;
    path.push_back(n);
    if (n->auid == id) return true;
    if (StandartAction* child = n->Child()) {
      path.push_back(child);
      if (child->auid == id) return true;
      if (PathTo(child->next, id, path)) return true;
      path.pop_back();
    }
    if (PathTo(n->next, id, path)) return true;
    path.pop_back();
  }
  return false;
}

}  // namespace

void PredictEndState(const StandartAction& node, ZMonster& actor, Vec3& position, int& pose) {
  switch (node.kind) {
    case graph::nkGo2Point: {
      if (!node.sa || node.sa->classCode != graph::sdGo) return;
      const auto& go = static_cast<const graph::SAGoData&>(*node.sa);
      if (go.recorded.Empty()) return;
      // The queue's end state with the walk in it, the queue then as it was.
      QueuedAction* kept = actor.m_Queue.Actions;
      QueuedAction* walk = CloneActionList(go.recorded.Head());
      actor.m_Queue.Actions = walk;
      actor.m_Queue.GetQueuedEndPosition(position);
      pose = actor.m_Queue.GetQueuedEndPose();
      FreeActionList(&actor.m_Queue.Actions);
      actor.m_Queue.Actions = kept;
      return;
    }
    case graph::nkLay:
      pose = 0;
      return;
    case graph::nkSit:
      pose = 1;
      return;
    case graph::nkStand:
      pose = 2;
      return;
    default:
      return;
  }
}

namespace {

class ParamDemo final : public hud::GraphRunRecord {
 public:
  ParamDemo(ActionExecutor& e, const StandartAction& target, ScreenId from)
      : actor_(e.Owner() ? e.Owner()->GUMID : -1), target_(target.auid), startScreen_(from) {}
  ~ParamDemo() override { FreeActionList(&savedQueue_); }

  void Begin();
  void Finish() override;

  int actor_;
  int target_;
  int current_ = -1;
  ScreenId startScreen_;
  int pauseBits_ = 0;
  QueuedAction* savedQueue_ = nullptr;
  // Where and how the actor stood, put back at the end.
  Vec3 savedPosition_, savedAngles_;
  int savedPose_ = 2;
  // The choice of aim and fire the player had, for a fire demonstration.
  bool fireSaved_ = false;
  WeaponAim savedAim_ = WeaponAim::Rough;
  int savedBurst_ = 0, savedFireMode_ = 0;
  // Where the actor will stand when the node to show runs (pose -1: unknown).
  Vec3 predicted_;
  int predictedPose_ = -1;
  std::vector<int> path_;  // AUIDs from the start to the target
  std::vector<ActionModelerScreen::Level> levels_;
  int lastPanel_ = ptTree;

 private:
  ZMonster* Actor() const { return FindMonsterByGUMID(actor_, false); }
  ActionExecutor* Executor() const {
    ZMonster* a = Actor();
    return a ? a->m_Queue.ActionGraph : nullptr;
  }
  StandartAction* Node(int id) const {
    ActionExecutor* e = Executor();
    return e ? e->FindNodeByAUID(id) : nullptr;
  }
  void Prepare();
  void End();
};

void ParamDemo::Begin() {
  ZMonster* a = Actor();
  ActionExecutor* e = Executor();
  if (!a || !e) return;
  savedQueue_ = a->m_Queue.Actions;
  a->m_Queue.Actions = nullptr;
  savedPosition_ = a->m_Position;
  savedAngles_ = a->m_Angles;
  savedPose_ = a->CurrentPose;
  std::vector<StandartAction*> path;
  if (!PathTo(e->root, target_, path))
    for (const auto& h : e->globalHandlers) {
      path.clear();
      if (h->action && h->action->Child() && PathTo(h->action->Child()->next, target_, path)) break;
      path.clear();
    }
  bool ready = true;
  for (StandartAction* n : path) ready = ready && (n->IsConfigured() || n->IsFireKind());
  StandartAction* target = Node(target_);
  const bool fireOnModeler = target && target->IsFireKind() && startScreen_ == ScreenId::ActionModeler;
  // The state the configured nodes before the target leave the actor in
  // (the target's own walk starts there).
  predicted_ = a->m_Position;
  predictedPose_ = a->CurrentPose;
  for (StandartAction* n : path) {
    if (n->auid == target_) break;
    if (n->IsConfigured()) PredictEndState(*n, *a, predicted_, predictedPose_);
  }
  if (!ready && !fireOnModeler) {
    for (StandartAction* n : path) path_.push_back(n->auid);
    // Shown node by node from the first one missing: the walk starts where
    // the configured nodes before that one leave the actor.
    predicted_ = a->m_Position;
    predictedPose_ = a->CurrentPose;
    for (StandartAction* n : path) {
      if (!n->IsConfigured() && n->Class() != graph::NodeClass::kCustom && IsDemonstrated(*n)) break;
      if (n->IsConfigured()) PredictEndState(*n, *a, predicted_, predictedPose_);
    }
  }
  Prepare();
}

void ParamDemo::Prepare() {
  ZMonster* a = Actor();
  if (!a) return;
  a->m_Queue.RequestOrderPlanning();
  // The next node without parameters on the path, else the target.
  int next = -1;
  bool afterCurrent = current_ < 0;
  for (int id : path_) {
    if (id == current_) {
      afterCurrent = true;
      continue;
    }
    StandartAction* n = Node(id);
    if (afterCurrent && n && !n->IsConfigured() && n->Class() != graph::NodeClass::kCustom && IsDemonstrated(*n)) {
      next = id;
      break;
    }
  }
  if (next < 0) {
    path_.clear();
    next = target_;
  }
  current_ = next;
  // Only the first node is put in place: the next ones start where the
  // orders shown before them leave the actor.
  if (predictedPose_ >= 0) {
    a->m_Position = predicted_;
    a->ForcePose(predictedPose_, 0);
    a->UpdateTransform(true);
    predictedPose_ = -1;
  }
  StandartAction* node = Node(current_);
  Controller* c = TheController();
  if (!node || !c) return;
  if (node->IsPathKind()) {
    if (node->sa) node->sa->Reset();
    c->LockMode(kModeMove);
  } else if (node->IsFireKind()) {
    if (!fireSaved_) {
      savedAim_ = a->m_Aim.CursorAimingType;
      savedBurst_ = a->m_Aim.CursorBurstType;
      savedFireMode_ = a->m_Aim.FireMode;
      fireSaved_ = true;
    }
    // The first pair of aim and fire the weapon in hands allows.
    bool found = false;
    for (int aim = 1; aim <= 5 && !found; ++aim)
      for (int fire = 0; fire <= 6 && !found; ++fire)
        if (CanUseAimKind(*a, WeaponAim(aim), fire)) {
          a->m_Aim.CursorAimingType = WeaponAim(aim);
          a->m_Aim.CursorBurstType = fire;
          found = true;
        }
    if (!found) LogMessage(3, "Parameter demonstration: %s's weapon allows no aim", a->Name ? a->Name : "actor");
    if (MainHud* hud = MainHud::Instance()) hud->UpdateFireTrigger(a, true);
    c->LockCurrentMode();
  } else if (node->kind == graph::nkFollowPlayer) {
    // A node read from a file has no follow data: the pick needs a place.
    if (!node->sa || node->sa->classCode != graph::sdFollow) node->sa = std::make_unique<graph::SAFollowData>();
    c->LockMode(kModeLink);
  }
}

void ParamDemo::Finish() {
  ZMonster* a = Actor();
  StandartAction* node = Node(current_);
  QueuedAction* planned = a ? a->m_Queue.EndOrderPlanning() : nullptr;
  if (node && (node->kind == graph::nkGo2Point || node->kind == graph::nkFire) && node->sa &&
      node->sa->classCode == graph::sdGo) {
    auto& go = static_cast<graph::SAGoData&>(*node->sa);
    go.recorded.Clear();
    go.owner = a;
    while (planned) {
      QueuedAction* q = planned;
      planned = q->next;
      q->next = nullptr;
      go.recorded.Append(q);
    }
  }
  FreeActionList(&planned);
  // The own actor the player clicked in the link mode is the one to follow.
  if (node && node->kind == graph::nkFollowPlayer && node->sa && node->sa->classCode == graph::sdFollow) {
    const Controller* c = TheController();
    const int picked = c ? c->LinkedActor() : -1;
    if (picked != -1 && picked != actor_) static_cast<graph::SAFollowData&>(*node->sa).target = picked;
  }
  if (current_ == target_ || !node) {
    End();
    return;
  }
  Prepare();
}

void ParamDemo::End() {
  GetUiHooks().SetPause((pauseBits_ & 1) != 0);
  GetUiHooks().SetHardPause((pauseBits_ & 2) != 0);
  GetUiHooks().SetSystemPause((pauseBits_ & 4) != 0);
  if (Controller* c = TheController()) {
    c->Unlock();
    c->SetMode(kModeIdle, nullptr, false);
  }
  if (ZMonster* a = Actor()) {
    a->m_Position = savedPosition_;
    a->SetAngles(savedAngles_);
    a->ForcePose(savedPose_, 0);
    a->UpdateTransform(true);
    if (fireSaved_) {
      a->m_Aim.CursorAimingType = savedAim_;
      a->m_Aim.CursorBurstType = savedBurst_;
      a->m_Aim.FireMode = savedFireMode_;
    }
    a->m_Queue.ClearActions(false);
    FreeActionList(&a->m_Queue.Actions);
    a->m_Queue.Actions = savedQueue_;
    savedQueue_ = nullptr;
  }
  // The record goes with the HUD's slot: nothing of it is used below.
  const ScreenId from = startScreen_;
  ActionExecutor* e = Executor();
  const std::vector<ActionModelerScreen::Level> levels = levels_;
  const int lastPanel = lastPanel_;
  std::unique_ptr<hud::GraphRunRecord> self = hud::TakeGraphRun();
  if (from == ScreenId::ActionModeler) {
    ScreenManager::Open(ScreenId::ActionModeler);
    if (ActionModelerScreen* m = TheModelerScreen()) m->RestoreLevels(levels, lastPanel);
  } else {
    if (e) e->Resume();
    if (ScreenManager::OpenScreen() != ScreenId::MainHud) ScreenManager::Open(ScreenId::MainHud);
  }
}

}  // namespace

bool IsDemonstrated(const StandartAction& node) {
  return node.IsPathKind() || node.IsFireKind() || node.kind == graph::nkFollowPlayer;
}

bool DemonstrationRunning() { return hud::GraphRun() != nullptr; }

bool StartDemonstration(StandartAction& node, ActionExecutor& executor) {
  if (!IsDemonstrated(node) || !executor.Owner() || DemonstrationRunning()) return false;
  const ScreenId from = ScreenManager::OpenScreen();
  auto demo = std::make_unique<ParamDemo>(executor, node, from);
  demo->pauseBits_ = GetUiHooks().PauseBits() & 7;
  if (from == ScreenId::ActionModeler)
    if (ActionModelerScreen* m = TheModelerScreen()) {
      demo->levels_ = m->Levels();
      demo->lastPanel_ = m->LastSelectedPanel();
      // The opened body goes back into the graph, where the demonstration looks for its nodes.
      m->CloseLevels();
    }
  if (from != ScreenId::MainHud) ScreenManager::Open(ScreenId::MainHud);
  if (ScreenManager::OpenScreen() != ScreenId::MainHud) {
    LogMessage(3, "Parameter demonstration: the tactical screen did not open");
    return false;
  }
  ParamDemo* d = demo.get();
  hud::SetGraphRun(std::move(demo));
  d->Begin();
  return true;
}

void StartPendingDemonstrations() {
  for (const graph::DemonstrationRequest& r : graph::TakeDemonstrationRequests()) {
    ZMonster* a = FindMonsterByGUMID(r.actor, false);
    ActionExecutor* e = a ? a->m_Queue.ActionGraph : nullptr;
    StandartAction* node = e ? e->FindNodeByAUID(r.node) : nullptr;
    if (node && StartDemonstration(*node, *e)) return;  // one at a time
  }
}

}  // namespace modeler
