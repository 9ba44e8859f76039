#include "ai/graph/ActionExecutor.h"

#include <algorithm>
#include <cmath>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/ActionSave.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "core/Log.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"

using graph::LinkList;
using graph::StandartAction;

ActionExecutor::ActionExecutor(ZMonster* owner) : owner_(owner) { graph::AppendLink(root); }

ActionExecutor::~ActionExecutor() {
  FreeActionList(&pausedActions_);
  FreeActionList(&doomed_);
}

StandartAction* ActionExecutor::FindNodeByAUID(int id) const {
  for (const LinkList* list : Lists()) {
    if (StandartAction* n = graph::FindNodeByAUID(*list, id)) return n;
  }
  return nullptr;
}

void ActionExecutor::SetRoot(LinkList list) {
  // The running graph's nodes are about to go: nothing may point at them.
  Stop();
  Reset();
  root = std::move(list);
  if (root.empty()) graph::AppendLink(root);
  graph::ResolveGraphRefs(root, Lists());
}

void ActionExecutor::Save(TextWriter& w) const {
  const graph::GraphWriteContext ctx{graph::LoadedLevelName()};
  w.WriteKey("Action");
  graph::WriteLinkList(w, root, ctx);
  w.WriteKey("Events2Handle");
  graph::WriteLinkList(w, globalHandlers, ctx);
  w.WriteKey("Master");
  w.WriteInt(owner_ ? owner_->GUMID : -1);
  // Nothing runs the graph yet: its stacks and recorded actions are empty.
  w.WriteKey("Current");
  w.WriteKey("TraverseStack");
  w.WriteKey("ProcessingEventsStack");
  w.WriteKey("TraverseStack");
  w.WriteKey("Recording");
  w.WriteByte(recording ? 1 : 0);
  w.WriteKey("RecordActions");
  graph::WriteLinkList(w, {}, ctx);
  w.WriteKey("State");
  w.WriteInt(state);
  w.WriteKey("PausedActions");
  w.WriteKey("MasterLightness");
  w.WriteFloat(lightLevel);
  w.WriteKey("LightnessLiminal");
  w.WriteFloat(lightThreshold);
  w.WriteKey("LightnessTooMuch");
  w.WriteByte(tooLight ? 1 : 0);
}

namespace {

bool ExpectSectionKey(TextReader& r, graph::GraphReadContext& ctx, const char* key) {
  if (r.IsKeyword(key, true)) return true;
  ctx.Break(r, std::string("\"") + key + "\" expected in the graph section");
  return false;
}

// Stack entries: nodes by AUID, sub-action ends and events by EUID. Nothing
// runs a graph yet, so a place in a running graph is read and dropped.
bool SkipGraphStackEntries(TextReader& r, graph::GraphReadContext& ctx, int& dropped) {
  for (;;) {
    if (r.IsKeyword("NodeAUID", true) || r.IsKeyword("EventEUID", true)) {
      r.ReadInt();
      ++dropped;
    } else if (r.IsKeyword("EndOfSubAction", true)) {
      std::unique_ptr<graph::StandartAction> end = graph::ReadNodeRecord(r, false, ctx);
      if (ctx.broken) return false;
      ++dropped;
    } else {
      return true;
    }
  }
}

}  // namespace

bool ActionExecutor::Load(TextReader& r, const std::string& levelName) {
  graph::GraphReadContext ctx;
  ctx.executor = this;
  ctx.actor = owner_;
  ctx.levelName = levelName;
  graph::LinkList newRoot, newHandlers, recorded;
  int dropped = 0;
  bool ok = ExpectSectionKey(r, ctx, "Action") && graph::ReadLinkList(r, newRoot, ctx) &&
            ExpectSectionKey(r, ctx, "Events2Handle") && graph::ReadLinkList(r, newHandlers, ctx) &&
            ExpectSectionKey(r, ctx, "Master");
  if (ok) {
    r.ReadInt();  // the owner is the actor being read
    ok = ExpectSectionKey(r, ctx, "Current") && ExpectSectionKey(r, ctx, "TraverseStack") &&
         SkipGraphStackEntries(r, ctx, dropped) && ExpectSectionKey(r, ctx, "ProcessingEventsStack") &&
         ExpectSectionKey(r, ctx, "TraverseStack") && SkipGraphStackEntries(r, ctx, dropped) &&
         ExpectSectionKey(r, ctx, "Recording");
  }
  bool readRecording = false;
  int readState = 0;
  if (ok) {
    readRecording = r.ReadBool();
    ok = ExpectSectionKey(r, ctx, "RecordActions") && graph::ReadLinkList(r, recorded, ctx, true) &&
         ExpectSectionKey(r, ctx, "State");
  }
  if (ok) {
    readState = r.ReadInt();
    ok = ExpectSectionKey(r, ctx, "PausedActions");
  }
  if (ok) {
    graph::OwnedActionList paused;
    while (ok && r.IsKeyword("WType", false)) {
      QueuedAction* a = ReadQueuedAction(r, owner_);
      if (!a) ctx.Break(r, "a paused action cannot be read");
      ok = a != nullptr;
      paused.Append(a);
      if (paused.Count() > kMaxSavedActions) {
        ctx.Break(r, "more than " + std::to_string(kMaxSavedActions) + " paused actions");
        ok = false;
      }
    }
    dropped += paused.Count();
  }
  if (ok && r.IsKeyword("FailedHandler", true)) r.ReadInt();
  if (ok && r.IsKeyword("NonInitializedAction", true)) r.ReadInt();
  float light = 0, threshold = 0.5f;
  bool tooMuch = false;
  if (ok) {
    ok = ExpectSectionKey(r, ctx, "MasterLightness");
    if (ok) light = r.ReadFloat();
    ok = ok && ExpectSectionKey(r, ctx, "LightnessLiminal");
    if (ok) threshold = r.ReadFloat();
    ok = ok && ExpectSectionKey(r, ctx, "LightnessTooMuch");
    if (ok) tooMuch = r.ReadBool();
  }
  if (!ok) {
    LogMessage(5, "Actor %d: the behaviour graph section is damaged; the actor starts with an empty graph",
               owner_ ? owner_->GUMID : -1);
    globalHandlers.clear();
    SetRoot({});
    state = 0;
    return false;
  }
  globalHandlers = std::move(newHandlers);
  SetRoot(std::move(newRoot));
  graph::ResolveGraphRefs(globalHandlers, Lists());
  // A graph that was running starts stopped: its place is not kept.
  if (dropped > 0 || readState != 0)
    LogMessage(4, "Actor %d: the behaviour graph was %s; it is read stopped (%d entries of its run dropped)",
               owner_ ? owner_->GUMID : -1,
               readState == 2   ? "paused"
               : readState == 1 ? "running"
                                : "stopped",
               dropped);
  state = 0;
  recording = false;
  (void)readRecording;
  lightLevel = std::isfinite(light) ? light : 0;
  lightThreshold = std::isfinite(threshold) ? threshold : 0.5f;
  tooLight = tooMuch;
  return true;
}

// ---- running the graph ----

namespace {

using graph::ActionLink;
using graph::NodeClass;
using graph::ParametrizedAction;

graph::AutoReloadFn gAutoReload = nullptr;

constexpr int kGraphCommandsPerTick = 11;

void AppendToQueue(QueuedAction*& list, QueuedAction* tail) {
  if (!tail) return;
  QueuedAction** at = &list;
  while (*at) at = &(*at)->next;
  *at = tail;
}

// Takes the node out of the list wherever it stands; false when it is not there.
bool UnlinkQueued(QueuedAction*& list, QueuedAction* node) {
  for (QueuedAction** at = &list; *at; at = &(*at)->next) {
    if (*at != node) continue;
    *at = node->next;
    node->next = nullptr;
    return true;
  }
  return false;
}

bool IsExceptionHandlerLink(const ActionLink& link) {
  if (!link.action || link.action->Class() != NodeClass::kEvent) return false;
  const auto* d = static_cast<const graph::EventHandler&>(*link.action).Data();
  return d && d->exception;
}

bool IsDown(const ZMonster* a) { return !a || a->IsDead() || a->IsIncapacitated(); }

// The distance class of two actors: 1 close (0..20), 2 near (20..80), 3 far.
int DistanceClass(float d) {
  if (d < 0) return 1;
  if (d > 80) return 3;
  return d <= 20 ? 1 : 2;
}

float ActorDistance(const ZMonster& a, const ZMonster& b) {
  const Vec3 d = a.m_Position - b.m_Position;
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

bool IsParametrizedClass(NodeClass c) {
  return c == NodeClass::kParametrized || c == NodeClass::kCustom || c == NodeClass::kControl || c == NodeClass::kEvent;
}

}  // namespace

void graph::SetAutoReload(AutoReloadFn reload) { gAutoReload = reload; }

void ActionExecutor::FreeDoomed() { FreeActionList(&doomed_); }

void ActionExecutor::Reset() {
  notInitialized_ = nullptr;
  state = 0;
  if (!stack_.empty() && stack_.back()->kind == graph::nkParametrized)
    static_cast<ParametrizedAction&>(*stack_.back()).preprocessing = true;
  stack_.clear();
  recording = false;
  FreeActionList(&pausedActions_);
  lightLevel = 0;
  lightThreshold = 0.5f;
  tooLight = false;
  seen_.clear();
}

void ActionExecutor::Start() {
  if (root.empty()) return;
  Reset();
  state = 1;
  if (StandartAction* first = root.front()->action.get()) Execute(*first, 0, false);
}

void ActionExecutor::Stop() {
  if (state == 0) return;
  state = 0;
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) Abort(**it);
  // The graph's queued work goes, up to its last graph command; what the
  // player ordered after it stays.
  if (owner_) {
    QueuedAction*& queue = owner_->m_Queue.Actions;
    QueuedAction* lastCommand = nullptr;
    for (QueuedAction* a = queue; a; a = a->next)
      if (a->WType == akGraphCommand) lastCommand = a;
    if (lastCommand) {
      QueuedAction* rest = lastCommand->next;
      lastCommand->next = nullptr;
      FreeActionList(&queue);
      queue = rest;
    }
  }
  Reset();
}

void ActionExecutor::Pause() {
  if (state != 1 || !owner_) return;
  state = 2;
  AppendToQueue(pausedActions_, owner_->m_Queue.Actions);
  owner_->m_Queue.Actions = nullptr;
}

void ActionExecutor::Resume() {
  if (state != 2 || !owner_) return;
  state = 1;
  if (StandartAction* n = notInitialized_) {
    notInitialized_ = nullptr;
    Execute(*n, 1, false);
  }
  AppendToQueue(owner_->m_Queue.Actions, pausedActions_);
  pausedActions_ = nullptr;
}

void ActionExecutor::Perceive() {
  if (!owner_) return;
  for (int i = 0; i < LiveActorCount(); ++i) {
    ZMonster* other = LiveActor(i);
    if (!other || other == owner_ || IsDown(other) || !other->IsHostileToLocalSide()) continue;
    if (std::find(seen_.begin(), seen_.end(), other->GUMID) != seen_.end()) continue;
    if (owner_->m_Perception.CanSee(other, true)) seen_.push_back(other->GUMID);
  }
  std::erase_if(seen_, [](int gumid) { return IsDown(FindActorByGUMID(gumid)); });
}

void ActionExecutor::Tick(float dt) {
  FreeDoomed();
  if (state != 1 || !owner_ || !(dt > 0) || !owner_->IsOnLocalSide()) return;
  Perceive();
  for (int i = 0; i < kGraphCommandsPerTick; ++i) {
    QueuedAction* head = owner_->m_Queue.Actions;
    if (!head || head->WType != akGraphCommand) break;
    if (!ProcessGraphCommand(head, false)) break;
  }
}

bool ActionExecutor::RunGraphCommand(QueuedAction* head) {
  if (!head || head->WType != akGraphCommand) return true;
  return ProcessGraphCommand(head, true);
}

bool ActionExecutor::ProcessGraphCommand(QueuedAction* cmd, bool dispatcher) {
  QueuedAction*& queue = owner_->m_Queue.Actions;
  auto drop = [&] {
    if (!UnlinkQueued(queue, cmd)) return;
    if (dispatcher) {
      AppendToQueue(doomed_, cmd);
    } else {
      DestroyQueuedAction(cmd, true);
    }
  };
  if (cmd->Options1.Int() != 0) {
    // A step command (or another code's mark): nothing to follow here.
    drop();
    return true;
  }
  // The node is named by its AUID and looked up now: a node that is gone
  // leaves nothing to follow.
  StandartAction* node = FindNodeByAUID(cmd->Options.Int());
  if (!node || stack_.empty()) {
    if (!node)
      LogMessage(4, "Actor %d: a graph command names node %d, which is gone; dropped", owner_->GUMID,
                 cmd->Options.Int());
    drop();
    return true;
  }
  if (!OnFinished(*stack_.back())) {
    // The node ran again and queued its new work ahead of this command.
    drop();
    return true;
  }
  if (state == 2) return false;
  drop();
  GoNext(*node);
  return true;
}

void ActionExecutor::Return() {
  if (stack_.empty()) return;
  StandartAction* top = stack_.back();
  if (OnFinished(*top)) GoNext(*top);
}

void ActionExecutor::Pop(StandartAction& node) {
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
    if (*it != &node) continue;
    stack_.erase(std::next(it).base());
    return;
  }
}

QueuedAction* ActionExecutor::TakeQueue() {
  QueuedAction* kept = owner_->m_Queue.Actions;
  owner_->m_Queue.Actions = nullptr;
  return kept;
}

void ActionExecutor::EndNodeWork(StandartAction& node, QueuedAction* kept) {
  if (QueuedAction* cmd = NewQueuedAction(akGraphCommand)) {
    cmd->Options = node.auid;
    cmd->Options1 = 0;
    cmd->Time = cmd->InitTime = 0.1f;
    cmd->Origin = cmd->Destination = owner_->m_Position;
    AppendToQueue(owner_->m_Queue.Actions, cmd);
  }
  AppendToQueue(owner_->m_Queue.Actions, kept);
}

void ActionExecutor::ReportNotInitialized(StandartAction& node) {
  // Shown as a console line after the frame: no modal loop inside an
  // actor's update.
  LogMessage(4, "Action not initialized: node %d (%s) of actor %d needs its parameters", node.auid, node.name.c_str(),
             owner_->GUMID);
  owner_->m_Queue.ClearActions(true);
  notInitialized_ = &node;
  Pause();
}

void ActionExecutor::Execute(StandartAction& node, int arg, bool resume) {
  if (!owner_) return;
  switch (node.Class()) {
    case NodeClass::kStandart:
    case NodeClass::kContinuous: {
      const bool continuous = node.Class() == NodeClass::kContinuous;
      if ((!resume || continuous) && !node.IsConfigured()) return ReportNotInitialized(node);
      stack_.push_back(&node);
      QueuedAction* kept = TakeQueue();
      if (!resume || continuous) RunKind(node);
      EndNodeWork(node, kept);
      return;
    }
    case NodeClass::kControl: {
      auto& c = static_cast<graph::ControlNode&>(node);
      stack_.push_back(&node);
      if (!c.action || resume) {
        EndNodeWork(node, TakeQueue());
        return;
      }
      Execute(*c.action, arg, false);
      return;
    }
    case NodeClass::kCustom: {
      auto& c = static_cast<graph::CustomAction&>(node);
      stack_.push_back(&node);
      if (!c.preprocessing || !c.action) return;
      c.preprocessing = false;
      c.parameter.Init(c.parameter.type);
      Execute(*c.action, arg, false);
      return;
    }
    case NodeClass::kParametrized:
    case NodeClass::kEvent: {
      auto& p = static_cast<ParametrizedAction&>(node);
      stack_.push_back(&node);
      if (resume || p.preprocessing) {
        p.preprocessing = false;
        p.parameter.Init(p.parameter.type);
        if (p.action && !resume) {
          Execute(*p.action, arg, false);
        } else if (OnFinished(node)) {
          GoNext(node);
        }
        return;
      }
      p.preprocessing = true;
      QueuedAction* kept = TakeQueue();
      RunParametrizedWork(p);
      EndNodeWork(node, kept);
      return;
    }
  }
}

void ActionExecutor::RunKind(StandartAction& node) {
  ZMonster& a = *owner_;
  switch (node.kind) {
    case graph::nkStartRecord:
      recording = true;
      break;
    case graph::nkEndRecord:
      recording = false;
      break;
    case graph::nkReplay:
      recording = false;
      LogMessage(4, "Replay called");
      break;
    case graph::nkFire:
      if (node.sa && node.sa->classCode == graph::sdGo)
        a.m_Queue.Actions = CloneActionList(static_cast<graph::SAGoData&>(*node.sa).recorded.Head());
      break;
    case graph::nkLay:
    case graph::nkSit:
    case graph::nkStand:
      if (node.sa && node.sa->classCode == graph::sdSimple)
        static_cast<graph::SASimpleData&>(*node.sa).options = a.CurrentPose;
      a.m_Queue.SetPose(node.kind - graph::nkLay, 0, node.subAction);
      break;
    case graph::nkRetreat:
    case graph::nkSkip:
      node.result = graph::ActionValue(graph::vtBool);
      node.result.payload = 1;
      break;
    case graph::nkReloadAmmo:
      node.result = graph::ActionValue(graph::vtBool);
      node.result.payload = gAutoReload && gAutoReload(&a) ? 1 : 0;
      break;
    case graph::nkGetLastViewedEnemy:
      Perceive();
      node.result = graph::ActionValue::Actor(seen_.empty() ? -1 : seen_.front());
      break;
    case graph::nkChooseEnemy: {
      Perceive();
      const int wanted = node.sa && node.sa->classCode == graph::sdGetEnemy
                             ? static_cast<graph::SAGetEnemyData&>(*node.sa).neededDist
                             : 0;
      static const float kBounds[] = {0, 0, 20, 80, 1e30f};
      int chosen = -1;
      for (int gumid : seen_) {
        const ZMonster* e = FindActorByGUMID(gumid);
        if (!e) continue;
        const float d = ActorDistance(a, *e);
        if (wanted == 0 || (kBounds[wanted] <= d && d <= kBounds[wanted + 1])) {
          chosen = gumid;
          break;
        }
      }
      node.result = graph::ActionValue::Actor(chosen);
      break;
    }
    case graph::nkLookAround:
      if (node.sa && node.sa->classCode == graph::sdLookAround) {
        const auto& l = static_cast<graph::SALookAroundData&>(*node.sa);
        a.LookAround(l.time, l.range);
      }
      break;
    case graph::nkGo2Point:
      if (node.sa && node.sa->classCode == graph::sdGo) {
        QueuedAction* copy = CloneActionList(static_cast<graph::SAGoData&>(*node.sa).recorded.Head());
        if (copy && copy->WType == akStep) {
          const Vec3 d = copy->Origin - a.m_Position;
          if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) > 0.1f) a.m_Queue.MoveTo(copy->Origin, a.m_CurWalkType, 0);
        }
        AppendToQueue(a.m_Queue.Actions, copy);
      }
      break;
    default:
      break;
  }
}

void ActionExecutor::RunParametrizedWork(ParametrizedAction& p) {
  ZMonster* target = p.parameter.ActorValue();
  if (IsDown(target)) return;
  switch (p.actionType) {
    case graph::patFireToMonster: {
      const bool head =
          p.sa && p.sa->classCode == graph::sdFire && static_cast<graph::SAFireData&>(*p.sa).bodyPart == 1;
      Vec3 point;
      if (head) {
        target->GetHeadPosition(point);
      } else {
        target->GetCentrePosition(point);
      }
      owner_->m_Queue.FireAt(target, point, p.subAction, false, false);
      break;
    }
    case graph::patGetDistToEnemy:
      p.result = graph::ActionValue(graph::vtDistance);
      p.result.payload = DistanceClass(ActorDistance(*owner_, *target));
      break;
    default:
      break;
  }
}

bool ActionExecutor::OnFinished(StandartAction& node) {
  Pop(node);
  if (IsParametrizedClass(node.Class())) {
    auto& p = static_cast<ParametrizedAction&>(node);
    if (p.preprocessing) {
      switch (p.actionType) {
        case graph::patControl:
          p.result = graph::ActionValue(graph::vtBool);
          p.result.payload = 1;
          break;
        case graph::patCustom:
          if (p.action) p.result.Assign(p.action->result);
          break;
        case graph::patFireToMonster: {
          ZMonster* target = p.parameter.ActorValue();
          p.result = graph::ActionValue(graph::vtBool);
          p.result.payload = target ? 1 : 0;
          const bool tillDefeated =
              p.sa && p.sa->classCode == graph::sdFire && static_cast<graph::SAFireData&>(*p.sa).tillDefeated;
          if (target && tillDefeated && !IsDown(target)) {
            Execute(node, 0, false);
            return false;
          }
          break;
        }
        default:
          break;
      }
    }
  } else if (node.kind != graph::nkEndOfSubAction && node.kind != graph::nkReloadAmmo &&
             node.kind != graph::nkGetLastViewedEnemy && node.kind != graph::nkChooseEnemy) {
    node.result = graph::ActionValue(graph::vtBool);
    node.result.payload = 1;
  }
  // The result goes to the node that asked for it.
  if (node.resultReceiver && IsParametrizedClass(node.resultReceiver->Class()))
    static_cast<ParametrizedAction&>(*node.resultReceiver).ReceiveResult(node);
  return true;
}

void ActionExecutor::GoNext(StandartAction& node) {
  const NodeClass cls = node.Class();
  if (cls == NodeClass::kCustom) static_cast<graph::CustomAction&>(node).preprocessing = true;
  if ((cls == NodeClass::kParametrized || cls == NodeClass::kEvent || cls == NodeClass::kControl) &&
      !static_cast<ParametrizedAction&>(node).preprocessing) {
    // The child has finished: now the node's own work.
    return Execute(node, 0, false);
  }
  if (node.kind == graph::nkEndOfSubAction) return;
  StandartAction* next = nullptr;
  if (cls == NodeClass::kControl) {
    auto& c = static_cast<graph::ControlNode&>(node);
    for (const auto& link : node.next) {
      if (!link->action || IsExceptionHandlerLink(*link)) continue;
      bool take = false;
      if (c.action) {
        graph::ActionValue v(c.action->result.type);
        v.payload = link->options;
        take = c.parameter.Equals(v);
      } else {
        take = c.controlType == graph::ctIf && link->options == 1;
      }
      if (take) {
        next = link->action.get();
        break;
      }
    }
  } else if (!node.next.empty() && node.next.front()->action && !IsExceptionHandlerLink(*node.next.front())) {
    next = node.next.front()->action.get();
  }
  if (next) {
    Execute(*next, 0, false);
  } else {
    Return();
  }
}

void ActionExecutor::Abort(StandartAction& node) {
  if (node.kind == graph::nkFire && node.sa && node.sa->classCode == graph::sdGo)
    static_cast<graph::SAGoData&>(*node.sa).recorded.Clear();
  if (IsParametrizedClass(node.Class())) static_cast<ParametrizedAction&>(node).preprocessing = true;
}
