/*
 * Runs an actor's behaviour graph by turning its nodes into queued actions closed by a graph
 * command, and moves on when that command reaches the head of the actor's queue. Execute pushes a
 * node on stack_ and queues its work; the command then leads through OnFinished, which pops the
 * node and passes on its result, to GoNext, which picks the successor. Events break into this path
 * through handler nodes, which put the interrupted work aside and afterwards start the interrupted
 * node again. The state is 0 when stopped, 1 when running and 2 when paused. Retired commands and
 * end nodes wait in doomed lists until the next tick.
 */
#include "ai/graph/ActionExecutor.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/ActionSave.h"
#include "Monster/actions/AimOrders.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/AnimStates.h"
#include "Monster/actors/ZMonster.h"
#include "ai/AiGroup.h"
#include "core/Log.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "effects/EffectManager.h"
#include "effects/EffectTimer.h"
#include "items/Item.h"
#include "objects/GroundItem.h"

using graph::LinkList;
using graph::StandartAction;

// Gives the root its first link; SetRoot and Load do the same when they are handed an empty list.
ActionExecutor::ActionExecutor(ZMonster* owner) : owner_(owner) { graph::AppendLink(root); }

// Both are raw chains owned by the executor, so they are freed by hand. The actor's own queue is
// left alone.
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
  // Stop returns at once when the state is already 0, so Reset is called separately to clear the
  // stack, the end nodes and the waiting events in that case too.
  Reset();
  // Global handlers outlive the root: what they remember of its run goes.
  graph::ForEachNode(globalHandlers, [](StandartAction& n) {
    if (n.Class() != graph::NodeClass::kEvent || !n.sa || n.sa->classCode != graph::sdEvent) return;
    auto& d = static_cast<graph::SAEventData&>(*n.sa);
    d.failedAction = nullptr;
    d.failedSubAction = nullptr;
    // The raw pointers in events_ were dropped by Reset above, so the event can be freed here
    // without leaving one behind.
    d.handledEvent.reset();
  });
  root = std::move(list);
  if (root.empty()) graph::AppendLink(root);
  graph::ResolveGraphRefs(root, Lists());
}

// Writes the sections in the order Load demands them, with both stacks top first. The enemies in
// seen_ and the events in pending_ are not written, so after a load an enemy in view counts as
// newly met.
void ActionExecutor::Save(TextWriter& w) const {
  const graph::GraphWriteContext ctx{graph::LoadedLevelName()};
  w.WriteKey("Action");
  graph::WriteLinkList(w, root, ctx);
  w.WriteKey("Events2Handle");
  graph::WriteLinkList(w, globalHandlers, ctx);
  w.WriteKey("Master");
  w.WriteInt(owner_ ? owner_->GUMID : -1);
  w.WriteKey("Current");
  w.WriteKey("TraverseStack");
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
    // An end node lives in endNodes_ and in none of the graph's lists, so an id could not find it
    // again; its whole record is written instead.
    if ((*it)->kind == graph::nkEndOfSubAction) {
      w.WriteKey("EndOfSubAction");
      graph::WriteNodeRecord(w, **it, false, ctx);
    } else {
      w.WriteKey("NodeAUID");
      w.WriteInt((*it)->auid);
    }
  }
  w.WriteKey("ProcessingEventsStack");
  w.WriteKey("TraverseStack");
  for (auto it = events_.rbegin(); it != events_.rend(); ++it) {
    w.WriteKey("EventEUID");
    w.WriteInt((*it)->euid);
  }
  w.WriteKey("Recording");
  w.WriteByte(recording ? 1 : 0);
  w.WriteKey("RecordActions");
  // By reference: each link names an executed node.
  w.WriteKey("Count");
  w.WriteInt(int(recorded_.size()));
  for (int auid : recorded_) {
    // The blank link fills the fields of a full link record, because Load reads this section with
    // ReadLinkList. Of these records Load uses just ActionAUID.
    const graph::ActionLink blank;
    w.WriteKey("ActionList");
    w.WriteKey("Options");
    w.WriteInt(blank.options);
    w.WriteKey("Period");
    w.WriteFloat(blank.period);
    w.WriteKey("Time");
    w.WriteFloat(blank.time);
    w.WriteKey("Processing");
    w.WriteByte(blank.processing ? 1 : 0);
    w.WriteKey("MasterActionType");
    w.WriteInt(blank.masterActionType);
    w.WriteKey("StartAngle");
    w.WriteVector(blank.startAngle);
    w.WriteKey("X");
    w.WriteInt(blank.x);
    w.WriteKey("Y");
    w.WriteInt(blank.y);
    w.WriteKey("ActionAUID");
    w.WriteInt(auid);
  }
  w.WriteKey("State");
  w.WriteInt(state);
  w.WriteKey("PausedActions");
  for (const QueuedAction* q = pausedActions_; q; q = q->next) WriteQueuedAction(w, *q);
  // This key and the next are optional: they are written when the pointer is set, and Load takes
  // their absence as -1.
  if (failedHandler_) {
    w.WriteKey("FailedHandler");
    w.WriteInt(failedHandler_->auid);
  }
  if (notInitialized_) {
    w.WriteKey("NonInitializedAction");
    w.WriteInt(notInitialized_->auid);
  }
  w.WriteKey("MasterLightness");
  w.WriteFloat(lightLevel);
  w.WriteKey("LightnessLiminal");
  w.WriteFloat(lightThreshold);
  w.WriteKey("LightnessTooMuch");
  w.WriteByte(tooLight ? 1 : 0);
}

namespace {

// On a missing key it reports the break and returns false, so the && chains in Load stop at the
// first section that does not fit.
bool ExpectSectionKey(TextReader& r, graph::GraphReadContext& ctx, const char* key) {
  if (r.IsKeyword(key, true)) return true;
  ctx.Break(r, std::string("\"") + key + "\" expected in the graph section");
  return false;
}

// A stack entry as written: a node (or an event) by its id, or a
// sub-action's end node in full. Resolved once the graph is read.
struct StackEntry {
  int id = -1;
  std::unique_ptr<graph::StandartAction> end;
};

// Reads entries until a key is neither idKey nor EndOfSubAction, which is the normal end of the
// list. The limit is tested after each entry, so kMaxLinkCount entries pass and one more fails the
// load.
bool ReadStackEntries(TextReader& r, graph::GraphReadContext& ctx, const char* idKey, std::vector<StackEntry>& out) {
  for (;;) {
    if (r.IsKeyword(idKey, true)) {
      out.push_back({r.ReadInt(), nullptr});
    } else if (r.IsKeyword("EndOfSubAction", true)) {
      StackEntry e;
      e.end = graph::ReadNodeRecord(r, false, ctx);
      if (ctx.broken) return false;
      out.push_back(std::move(e));
    } else {
      return true;
    }
    if (out.size() > std::size_t(graph::kMaxLinkCount)) {
      ctx.Break(r, "more than " + std::to_string(graph::kMaxLinkCount) + " stack entries");
      return false;
    }
  }
}

}  // namespace

// Reads the whole section into locals and replaces the running graph once all of it has been read.
// A damaged section leaves the actor with an empty root, no handlers, state 0 and a false result.
// An id that no longer resolves is milder: that entry is logged and dropped, and the load still
// succeeds.
bool ActionExecutor::Load(TextReader& r, const std::string& levelName) {
  graph::GraphReadContext ctx;
  ctx.executor = this;
  ctx.actor = owner_;
  ctx.levelName = levelName;
  graph::LinkList newRoot, newHandlers, recorded;
  std::vector<StackEntry> traverse, eventIds;
  bool ok = ExpectSectionKey(r, ctx, "Action") && graph::ReadLinkList(r, newRoot, ctx) &&
            ExpectSectionKey(r, ctx, "Events2Handle") && graph::ReadLinkList(r, newHandlers, ctx) &&
            ExpectSectionKey(r, ctx, "Master");
  if (ok) {
    r.ReadInt();  // the owner is the actor being read
    ok = ExpectSectionKey(r, ctx, "Current") && ExpectSectionKey(r, ctx, "TraverseStack") &&
         ReadStackEntries(r, ctx, "NodeAUID", traverse) && ExpectSectionKey(r, ctx, "ProcessingEventsStack") &&
         ExpectSectionKey(r, ctx, "TraverseStack") && ReadStackEntries(r, ctx, "EventEUID", eventIds) &&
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
  int failedId = -1, notInitializedId = -1;
  if (ok && r.IsKeyword("FailedHandler", true)) failedId = r.ReadInt();
  if (ok && r.IsKeyword("NonInitializedAction", true)) notInitializedId = r.ReadInt();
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
  const int gumid = owner_ ? owner_->GUMID : -1;
  if (!ok) {
    LogMessage(5, "Actor %d: the behaviour graph section is damaged; the actor starts with an empty graph", gumid);
    globalHandlers.clear();
    SetRoot({});
    state = 0;
    return false;
  }
  // Not through SetRoot: the handlers read keep the events they hold.
  Stop();
  Reset();
  // The old lists may go now: Stop and Reset have cleared the stack, the events and the handler
  // pointers that pointed into them.
  globalHandlers = std::move(newHandlers);
  root = std::move(newRoot);
  if (root.empty()) graph::AppendLink(root);
  graph::ResolveGraphRefs(root, Lists());
  graph::ResolveGraphRefs(globalHandlers, Lists());

  // The run's place, by id in the graph just read; what no longer resolves
  // is dropped (the rest of the run goes on without it).
  auto dropped = [&](const char* what, int id) {
    LogMessage(4, "Actor %d: the behaviour graph's %s %d is not in the graph; dropped", gumid, what, id);
  };
  // Written top first.
  for (auto it = traverse.rbegin(); it != traverse.rend(); ++it) {
    if (!it->end) {
      if (StandartAction* n = FindNodeByAUID(it->id)) {
        stack_.push_back(n);
      } else {
        dropped("stacked node", it->id);
      }
      continue;
    }
    StandartAction& end = *it->end;
    // The saved end node knows its link by AUID. The live pointer is looked up in the graph just
    // read, because OnFinished needs it to arm the sub-action again; an end without a link is
    // dropped.
    auto* d = end.kind == graph::nkEndOfSubAction && end.sa && end.sa->classCode == graph::sdEndOfSubAction
                  ? static_cast<graph::SAEndOfSubActionData*>(end.sa.get())
                  : nullptr;
    const int linkId = d ? d->linkAUID : -1;
    graph::ActionLink* link = nullptr;
    for (const LinkList* list : Lists())
      if (!link && linkId != -1) link = graph::FindLinkByAUID(*list, linkId);
    if (!link) {
      dropped("sub-action end for node", linkId);
      continue;
    }
    d->link = link;
    d->linkAUID = -1;
    // The raw pointer stays valid after the move below, since moving a unique_ptr hands over
    // ownership and leaves the node where it is.
    stack_.push_back(&end);
    endNodes_.push_back(std::move(it->end));
  }
  // The events in hand are the ones the graph's handlers hold.
  for (auto it = eventIds.rbegin(); it != eventIds.rend(); ++it) {
    // Events have no list of their own to search: each is owned by the handler that holds it, so
    // the id is matched against handledEvent in the graph's nodes. An event already stacked is not
    // stacked twice.
    graph::AIEvent* found = nullptr;
    for (const LinkList* list : Lists())
      graph::ForEachNode(*list, [&](StandartAction& n) {
        if (found || n.Class() != graph::NodeClass::kEvent) return;
        const graph::SAEventData* d = static_cast<graph::EventHandler&>(n).Data();
        if (d && d->handledEvent && d->handledEvent->euid == it->id) found = d->handledEvent.get();
      });
    if (found && std::find(events_.begin(), events_.end(), found) == events_.end()) {
      events_.push_back(found);
    } else {
      dropped("event", it->id);
    }
  }
  for (const auto& link : recorded) {
    if (link->actionAUID != -1 && FindNodeByAUID(link->actionAUID)) {
      recorded_.push_back(link->actionAUID);
    } else {
      dropped("recorded node", link->actionAUID);
    }
  }
  // Handed over after Reset has freed the previous paused list; assigned earlier, these actions
  // would have been freed with it.
  pausedActions_ = paused.Release();
  if (failedId != -1) {
    StandartAction* n = FindNodeByAUID(failedId);
    if (n && n->Class() == graph::NodeClass::kEvent) {
      failedHandler_ = static_cast<graph::EventHandler*>(n);
    } else {
      dropped("failed handler", failedId);
    }
  }
  if (notInitializedId != -1) {
    notInitialized_ = FindNodeByAUID(notInitializedId);
    if (!notInitialized_) dropped("node waiting for its parameters", notInitializedId);
  }
  if (readState < 0 || readState > 2) {
    LogMessage(4, "Actor %d: the behaviour graph's state %d is not one of 0..2; read stopped", gumid, readState);
    readState = 0;
  }
  state = readState;
  recording = readRecording;
  lightLevel = std::isfinite(light) ? light : 0;
  // A NaN threshold would make the comparison in CheckLight false for any light level, so the
  // default 0.5 replaces it.
  lightThreshold = std::isfinite(threshold) ? threshold : 0.5f;
  tooLight = tooMuch;
  return true;
}

// ---- running the graph ----

namespace {

using graph::ActionLink;
using graph::NodeClass;
using graph::ParametrizedAction;

// Null until SetAutoReload installs a function; meanwhile a reload node yields false.
graph::AutoReloadFn gAutoReload = nullptr;
std::vector<std::string> gGraphMessages;

// Bounds how many graph commands one Tick follows, so a loop of nodes that queue nothing but their
// end commands cannot hold up the frame. The rest waits for the next tick.
constexpr int kGraphCommandsPerTick = 11;
// A sub-action period at or below this never starts (its timer loop would not end).
constexpr float kMinSubActionPeriod = 0.01f;

// The tail may be a whole chain and is attached as it is; a null tail changes nothing. Walking the
// pointer slots instead of the nodes lets an empty list need no case of its own.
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
    // Cut loose, so that freeing the node or appending it to doomed_ does not take the rest of its
    // old list along.
    node->next = nullptr;
    return true;
  }
  return false;
}

// Releases the chain, searches it and appends what is left back one by one in the old order. The
// next pointer is read before Append, since the node belongs to the list again after that call.
bool UnlinkFromOwned(graph::OwnedActionList& list, QueuedAction* node) {
  QueuedAction* head = list.Release();
  const bool found = UnlinkQueued(head, node);
  while (head) {
    QueuedAction* next = head->next;
    list.Append(head);
    head = next;
  }
  return found;
}

// Such links are side exits for failures: GoNext refuses to follow them as successors, while
// FindHandler looks for them behind the top node of the stack.
bool IsExceptionHandlerLink(const ActionLink& link) {
  if (!link.action || link.action->Class() != NodeClass::kEvent) return false;
  const auto* d = static_cast<const graph::EventHandler&>(*link.action).Data();
  return d && d->exception;
}

// Null counts as down, so the result of an actor lookup can be passed straight in.
bool IsDown(const ZMonster* a) { return !a || a->IsDead() || a->IsIncapacitated(); }

float ActorDistance(const ZMonster& a, const ZMonster& b) {
  const Vec3 d = a.m_Position - b.m_Position;
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

float PointDistance(const Vec3& a, const Vec3& b) {
  const Vec3 d = a - b;
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// The classes this code casts to ParametrizedAction. The plain and continuous classes are not
// among them, so test this before such a cast.
bool IsParametrizedClass(NodeClass c) {
  return c == NodeClass::kParametrized || c == NodeClass::kCustom || c == NodeClass::kControl || c == NodeClass::kEvent;
}

// Missing data, or data of another class, is replaced with a fresh SAEventData, so callers use the
// reference without a test.
graph::SAEventData& HandlerData(graph::EventHandler& h) {
  if (!h.sa || h.sa->classCode != graph::sdEvent) h.sa = std::make_unique<graph::SAEventData>();
  return *h.Data();
}

std::unique_ptr<graph::AIEvent> NewEvent(int type) {
  return std::make_unique<graph::AIEvent>(graph::MakeAIEvent(type));
}

// The moving time of the move step after a step command (-1: no move step).
float MoveStepDuration(ZMonster& a, const QueuedAction* step) {
  if (!step || step->WType != ActionKind::akStep) return -1;
  int actionClass = 0, moveClass = 0, pose = 2;
  std::uint8_t side = 0;
  GetAnimStateTraits(step->Options.Int(), actionClass, moveClass, pose, side);
  const float f = GetStanceSpeedFactor(&a, 0, moveClass, pose);
  auto byPose = [&](int lay, int sit, int stand) {
    switch (pose) {
      case 0:
        return a.GetAnimStateDuration(lay) * f;
      case 1:
        return a.GetAnimStateDuration(sit) * f;
      case 2:
        return a.GetAnimStateDuration(stand) * f;
      default:
        return 0.0f;
    }
  };
  // Move classes other than 0, 3, 4 and 5 yield 0. FitSubActionPeriods wants a positive duration
  // and then leaves the period as it was, just as it does for the -1 above.
  switch (moveClass) {
    case 0:
      return byPose(asWalkLay, asWalkSit, asWalkStand);
    case 3:
      return byPose(asBackStepLay, asBackStepSit, asBackStepStand);
    case 4:
      return a.GetAnimStateDuration(pose == 2 ? asStepLStand : asStepLSit) * f;
    case 5:
      return a.GetAnimStateDuration(asStepLLay) * f;
    default:
      return 0;
  }
}

// A step command before every move step of a recorded walk.
void InsertStepCommands(QueuedAction*& list) {
  for (QueuedAction** at = &list; *at; at = &(*at)->next) {
    if ((*at)->WType != ActionKind::akStep) continue;
    QueuedAction* step = NewQueuedAction(ActionKind::akGraphCommand);
    if (!step) return;
    step->Options = 0;
    // ProcessGraphCommand tells graph commands apart by this field: 1 is a step command and leads
    // to FitSubActionPeriods, 0 is the end of a node's work.
    step->Options1 = 1;
    step->Time = step->InitTime = 0;
    step->Origin = step->Destination = Vec3();
    step->next = *at;
    *at = step;
    // The slot now holds the move step itself, so the loop's own advance passes it. Without this
    // the same step would be found again and get commands without end.
    at = &step->next;
  }
}

}  // namespace

void graph::SetAutoReload(AutoReloadFn reload) { gAutoReload = reload; }

// A distance of 20 gives 1, 20.5 gives 2, 80 still gives 2 and 80.5 gives 3. A negative distance
// falls into class 1.
int graph::EnemyDistanceClass(float d) {
  if (d < 0) return 1;
  if (d > 80) return 3;
  return d <= 20 ? 1 : 2;
}

const char* const graph::kFailedHandlerText =
    "\xD3\xF1\xF2\xF0\xE0\xED\xE8\xF2\xE5 \xED\xE5\xE8\xF1\xEF\xF0\xE0\xE2\xED\xEE\xF1\xF2\xFC \xE8 "
    "\xEF\xEE\xEF\xF0\xEE\xE1\xF3\xE9\xF2\xE5 \xE5\xF9\xE5 \xF0\xE0\xE7 :P";

void graph::PostGraphMessage(std::string text) {
  // A runaway graph cannot pile boxes up: one of each text waits.
  if (std::find(gGraphMessages.begin(), gGraphMessages.end(), text) == gGraphMessages.end())
    gGraphMessages.push_back(std::move(text));
}

// Taking empties the list, so a message is handed out once and the same text can be posted again
// afterwards.
std::vector<std::string> graph::TakeGraphMessages() { return std::exchange(gGraphMessages, {}); }

namespace {
std::vector<graph::DemonstrationRequest> gDemonstrationRequests;
}

void graph::PostDemonstrationRequest(int actorGumid, int nodeAuid) {
  // Unlike the messages above, requests are not checked for duplicates.
  gDemonstrationRequests.push_back({actorGumid, nodeAuid});
}

std::vector<graph::DemonstrationRequest> graph::TakeDemonstrationRequests() {
  return std::exchange(gDemonstrationRequests, {});
}

// Tick calls this first, before it runs any node, so commands and end nodes retired in the last
// turn are given up when that turn is over.
void ActionExecutor::FreeDoomed() {
  FreeActionList(&doomed_);
  doomedNodes_.clear();
}

int ActionExecutor::PausedActionCount() const {
  int n = 0;
  for (const QueuedAction* q = pausedActions_; q; q = q->next) ++n;
  return n;
}

bool ActionExecutor::OwnerPlansOrders() const { return owner_ && owner_->m_Queue.IsPlanningOrders(); }

// Returns the run to its starting values but keeps root, globalHandlers and the actor's queue. It
// also sets the state to 0, so a caller that wants another state must set it afterwards.
void ActionExecutor::Reset() {
  runningSub_ = nullptr;
  failedHandler_ = nullptr;
  notInitialized_ = nullptr;
  state = 0;
  // A parametrized node takes two passes, and a cleared flag means the first has begun. Left
  // cleared, the next Execute would go straight to the node's own work without running its child.
  if (!stack_.empty() && stack_.back()->kind == graph::nkParametrized)
    static_cast<ParametrizedAction&>(*stack_.back()).preprocessing = true;
  stack_.clear();
  // The end nodes are set aside and not freed, because a function further up the call stack may
  // still be working with one.
  for (auto& n : endNodes_) doomedNodes_.push_back(std::move(n));
  endNodes_.clear();
  events_.clear();
  pending_.clear();
  raised_.reset();
  recording = false;
  recorded_.clear();
  FreeActionList(&pausedActions_);
  lightLevel = 0;
  lightThreshold = 0.5f;
  tooLight = false;
  seen_.clear();
}

// The order matters: Reset sets the state to 0, so 1 is written after it and before the first node
// runs. A first link without an action leaves the graph running with nothing on the stack.
void ActionExecutor::Start() {
  if (root.empty()) return;
  Reset();
  state = 1;
  if (StandartAction* first = root.front()->action.get()) Execute(*first, 0, false);
}

void ActionExecutor::Stop() {
  if (state == 0) return;
  state = 0;
  // Unwinds from the top, so the innermost node is put back first. Abort restores the flags on the
  // nodes; the stack itself is cleared by Reset at the end.
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) Abort(**it);
  // The graph's queued work goes, up to its last graph command; what the
  // player ordered after it stays.
  if (owner_) {
    QueuedAction*& queue = owner_->m_Queue.Actions;
    QueuedAction* lastCommand = nullptr;
    for (QueuedAction* a = queue; a; a = a->next)
      if (a->WType == ActionKind::akGraphCommand) lastCommand = a;
    // With a queue of step, command A, step, command B, player's move, everything up to and
    // including B is freed and the move becomes the new head. Without a graph command the queue is
    // not touched.
    if (lastCommand) {
      QueuedAction* rest = lastCommand->next;
      lastCommand->next = nullptr;
      FreeActionList(&queue);
      queue = rest;
    }
  }
  Reset();
}

// Moves the actor's whole queue behind what is already paused, so the actor is left without
// orders. It works from state 1 alone, so a second call changes nothing.
void ActionExecutor::Pause() {
  if (state != 1 || !owner_) return;
  state = 2;
  AppendToQueue(pausedActions_, owner_->m_Queue.Actions);
  owner_->m_Queue.Actions = nullptr;
}

// What stopped the graph is tried again first: the failed action or sub-action of a handler, or
// else the node that lacked its parameters. Its new work enters the queue, and the paused actions
// are appended behind it.
void ActionExecutor::Resume() {
  if (state != 2 || !owner_) return;
  state = 1;
  if (graph::EventHandler* h = failedHandler_) {
    graph::SAEventData& d = HandlerData(*h);
    if (d.failedAction) {
      failedHandler_ = nullptr;
      Execute(*d.failedAction, 1, false);
    } else if (d.failedSubAction) {
      failedHandler_ = nullptr;
      StartSubAction(*d.failedSubAction, 1, false);
    }
  } else if (StandartAction* n = notInitialized_) {
    // Cleared before the call, because Execute sets it again when the node still lacks its
    // parameters.
    notInitialized_ = nullptr;
    Execute(*n, 1, false);
  }
  AppendToQueue(owner_->m_Queue.Actions, pausedActions_);
  pausedActions_ = nullptr;
}

// ---- events ----

int ActionExecutor::RaiseEvent(int type, const Vec3* point, int enemyGumid) {
  auto ev = NewEvent(type);
  ev->enemy = enemyGumid;
  if (point) ev->point = *point;
  // Inside a node's work (or the dispatcher's turn) the stack and queue are
  // being built: the event waits for the next tick.
  if (busy_ > 0) {
    if (pending_.size() < 16) pending_.push_back(std::move(ev));
    return graph::ecNotHandled;
  }
  return HandleEvent(std::move(ev), nullptr);
}

// Postpones the event in any case, even where RaiseEvent would dispatch it at once. Nothing is
// stored unless the graph is running.
void ActionExecutor::RaiseLater(int type) {
  if (state != 1 || pending_.size() >= 16) return;
  pending_.push_back(NewEvent(type));
}

bool ActionExecutor::ExceptionHandlerStacked() const {
  return std::any_of(stack_.begin(), stack_.end(), [](const StandartAction* n) {
    if (n->Class() != NodeClass::kEvent) return false;
    const auto* d = static_cast<const graph::EventHandler&>(*n).Data();
    return d && d->exception;
  });
}

bool ActionExecutor::CanStart(StandartAction& body) {
  if (body.kind != graph::nkTakeDropGrenade) return true;
  // Plans the walk to the grenade on a queue of its own and puts the
  // actor's queue back: the running node's work (and its graph command) stays.
  if (!owner_) return false;
  QueuedAction* kept = TakeQueue();
  WorldObject* found = owner_->m_Carried.FindNearestGroundItem();
  float total = 0;
  for (const QueuedAction* q = owner_->m_Queue.Actions; q; q = q->next) {
    // A time that is negative or not finite counts as 0, so one odd step cannot spoil the sum.
    const float t = std::isfinite(q->Time) && q->Time > 0 ? q->Time : 0;
    total += q->WType == ActionKind::akPickUp ? t * 0.5f : t;
  }
  const bool queued = owner_->m_Queue.Actions != nullptr;
  FreeActionList(&owner_->m_Queue.Actions);
  owner_->m_Queue.Actions = kept;
  if (!found || !queued) return false;
  // Too late when the fuse burns out before the walk and the pick-up are done.
  const GroundItem* ground = AsGroundItem(found);
  const Item* item = ground ? ground->GetItem() : nullptr;
  const auto* timer = item && item->Grenade ? static_cast<const EffItem*>(item->Grenade->ExplosionTimer) : nullptr;
  const auto* fuse = timer ? static_cast<const EffectTimer*>(timer->data) : nullptr;
  // With TimeLeft at 5 the limit is 6: a total of 5.9 may start, a total of 6.5 may not. An item
  // without a fuse passes.
  return !fuse || !(1.2f * fuse->TimeLeft < total);
}

// Searches the exception handlers linked behind the top node, then those behind the body of a
// custom node on top, and last the global handlers. With `after` set, links are passed over until
// that handler is met, and the search goes on behind it. The `active` flag is shared by the scans,
// so the search can run on from a local handler into the global ones. A handler whose body cannot
// start is passed over.
graph::EventHandler* ActionExecutor::FindHandler(const graph::AIEvent& ev, graph::EventHandler* after,
                                                 bool& global) const {
  bool active = after == nullptr;
  auto scan = [&](const LinkList& list, bool exceptionsOnly) -> graph::EventHandler* {
    for (const auto& link : list) {
      StandartAction* n = link->action.get();
      if (!n || (exceptionsOnly && !IsExceptionHandlerLink(*link))) continue;
      if (!active) {
        active = n == after;
        continue;
      }
      if (n->Class() != NodeClass::kEvent) continue;
      auto& h = static_cast<graph::EventHandler&>(*n);
      if (h.eventType == ev.type && h.action && const_cast<ActionExecutor*>(this)->CanStart(*h.action)) return &h;
    }
    return nullptr;
  };
  global = false;
  if (!stack_.empty()) {
    StandartAction* top = stack_.back();
    if (graph::EventHandler* h = scan(top->next, true)) return h;
    if (top->Class() == NodeClass::kCustom) {
      if (StandartAction* body = static_cast<graph::CustomAction&>(*top).action.get())
        if (graph::EventHandler* h = scan(body->next, true)) return h;
    }
  }
  global = true;
  return scan(globalHandlers, false);
}

// Finds a handler for the event and starts it, or answers why not. `after` is null for a new event
// and names the handler that declined when an event is passed on. The handler becomes the owner of
// the event, while events_ keeps a plain pointer to it.
int ActionExecutor::HandleEvent(std::unique_ptr<graph::AIEvent> ev, graph::EventHandler* after) {
  if (!ev || !owner_) return graph::ecNotHandled;
  if (OwnerPlansOrders()) return graph::ecNotHandled;
  for (const graph::AIEvent* e : events_)
    if (e->type == ev->type) return graph::ecSameType;
  bool global = false;
  graph::EventHandler* h = FindHandler(*ev, after, global);
  if (!h) return graph::ecNotHandled;
  // Priority counts for global handlers; an exception handler behind the running node gets the
  // event regardless. Equal priority does not refuse.
  if (global)
    for (const graph::AIEvent* e : events_)
      if (e->priority > ev->priority) return graph::ecRefused;
  eventPoint = ev->point;
  graph::SAEventData& d = HandlerData(*h);
  // A handler holds one event at a time. An older one is taken off events_ and freed here, before
  // the new event overwrites it and leaves a dangling pointer.
  FreeHandlerEvent(*h);
  if (!after) {
    // Remembers the node that was interrupted, so that CompleteHandler can start it again.
    d.failedAction = stack_.empty() ? nullptr : stack_.back();
    d.failedSubAction = nullptr;
  } else {
    // The next handler inherits the interrupted work from the one that declined, so whichever
    // handler ends the chain returns to the original node.
    graph::SAEventData& from = HandlerData(*after);
    d.exception = from.exception;
    d.failedAction = from.failedAction;
    d.failedSubAction = from.failedSubAction;
    // The paused actions move: a list held twice would be freed twice.
    QueuedAction* moved = from.pausedActions.Release();
    d.pausedActions.Clear();
    while (moved) {
      QueuedAction* next = moved->next;
      d.pausedActions.Append(moved);
      moved = next;
    }
  }
  d.handledEvent = std::move(ev);
  DispatchToHandler(*h, after);
  return graph::ecStarted;
}

// Clears the way for the handler and runs it. For a new event the remaining queue is set aside and
// the interrupted node leaves the stack, since executing it again later pushes it anew. For an
// event passed on, the queue holds work of the handler that declined, and that work is given up.
void ActionExecutor::DispatchToHandler(graph::EventHandler& h, graph::EventHandler* after) {
  graph::SAEventData& d = HandlerData(h);
  events_.push_back(d.handledEvent.get());
  QueuedAction*& queue = owner_->m_Queue.Actions;
  if (queue && !after) {
    if (d.exception) {
      // The interrupted node's work goes, through its node-end command.
      QueuedAction* end = nullptr;
      // Step commands carry 1 in Options1 and are passed over. With a queue of step, end of node
      // 7, player's move, the first two are given up and the move is paused. Without an end
      // command the whole queue is given up.
      for (QueuedAction* q = queue; q; q = q->next)
        if (q->WType == ActionKind::akGraphCommand && q->Options1.Int() == 0) {
          end = q;
          break;
        }
      QueuedAction* rest = end ? end->next : nullptr;
      if (end) end->next = nullptr;
      // The dispatcher may still hold the head: freed at the next tick.
      AppendToQueue(doomed_, queue);
      queue = rest;
    }
    d.pausedActions.Clear();
    while (queue) {
      QueuedAction* next = queue->next;
      d.pausedActions.Append(queue);
      queue = next;
    }
    if (!stack_.empty()) Pop(*stack_.back());
  } else if (queue && after) {
    AppendToQueue(doomed_, queue);
    queue = nullptr;
  } else if (!after && !stack_.empty()) {
    Pop(*stack_.back());
  }
  Execute(h, 0, false);
}

void ActionExecutor::FreeHandlerEvent(graph::EventHandler& h) {
  graph::SAEventData& d = HandlerData(h);
  if (!d.handledEvent) return;
  // The pointer leaves events_ before the event is freed, or the type test in HandleEvent would
  // read freed memory.
  std::erase(events_, d.handledEvent.get());
  d.handledEvent.reset();
}

// Turns the outcome of the handler's body into a bool. A bool parameter decides by its value, and
// any other type counts as success. After a failure the event stays in handledEvent, so that
// CompleteHandler can offer it to the next handler.
bool ActionExecutor::OnHandlerFinished(graph::EventHandler& h) {
  Pop(h);
  if (h.action) h.ReceiveResult(*h.action);
  const bool result = h.parameter.type != graph::vtBool || h.parameter.AsBool();
  h.result = graph::ActionValue(graph::vtBool);
  h.result.payload = result ? 1 : 0;
  if (!events_.empty()) events_.pop_back();
  // A handled event is not passed on.
  if (result) FreeHandlerEvent(h);
  return true;
}

// Arms the handler for its next event, then decides how to go on. Success, or any handler not
// marked as exception, leads on to CompleteHandler; a failed exception handler pauses the graph,
// and Resume later retries what had failed.
void ActionExecutor::HandlerGoNext(graph::EventHandler& h) {
  h.preprocessing = true;
  const graph::SAEventData& d = HandlerData(h);
  if (!d.exception || h.result.AsBool()) return CompleteHandler(h);
  // The handler could not mend what failed: the graph waits for the player.
  failedHandler_ = &h;
  Pause();
  graph::PostGraphMessage(graph::kFailedHandlerText);
}

void ActionExecutor::CompleteHandler(graph::EventHandler& h) {
  graph::SAEventData& d = HandlerData(h);
  if (!h.result.AsBool() && d.handledEvent) {
    // Taken off events_ before it is offered again; otherwise HandleEvent would find the event's
    // own type in hand and answer ecSameType. If no other handler starts, the event ends with this
    // block and the interrupted work is taken up below.
    std::erase(events_, d.handledEvent.get());
    std::unique_ptr<graph::AIEvent> ev = std::move(d.handledEvent);
    if (HandleEvent(std::move(ev), &h) == graph::ecStarted) return;
  }
  if (d.exception && skipRequest_) {
    // The failed work is skipped; what follows it runs.
    if (d.failedAction) {
      // The resume argument makes a plain node queue its end command without doing its work, so
      // the graph passes on to the successor.
      Execute(*d.failedAction, 1, true);
    } else if (d.failedSubAction) {
      StartSubAction(*d.failedSubAction, 1, true);
    }
    AppendToQueue(doomed_, d.pausedActions.Release());
    return;
  }
  skipRequest_ = false;
  if (d.failedAction) {
    Execute(*d.failedAction, 1, false);
  } else if (d.failedSubAction) {
    StartSubAction(*d.failedSubAction, 1, false);
  }
  // Appended after the restart above, so the interrupted node's new work comes first and the
  // orders set aside follow it.
  AppendToQueue(owner_->m_Queue.Actions, d.pausedActions.Release());
}

// ---- perception and light ----

void ActionExecutor::Perceive() {
  if (!owner_) return;
  for (int i = 0; i < LiveActorCount(); ++i) {
    ZMonster* other = LiveActor(i);
    if (!other || other == owner_ || IsDown(other) || !other->IsHostileToLocalSide()) continue;
    if (owner_->m_Perception.CanSee(other, true)) OnEnemySeen(*other);
  }
  std::erase_if(seen_, [](int gumid) { return IsDown(FindActorByGUMID(gumid)); });
}

// The first sight of an enemy raises aeEncounteredEnemy with its GUMID and returns true. Later
// sights raise aeLookAtSomeEnemy, unless an event of either kind is already in hand.
bool ActionExecutor::OnEnemySeen(ZMonster& enemy) {
  if (std::find(seen_.begin(), seen_.end(), enemy.GUMID) != seen_.end()) {
    const bool looking = std::any_of(events_.begin(), events_.end(), [](const graph::AIEvent* e) {
      return e->type == graph::aeLookAtSomeEnemy || e->type == graph::aeEncounteredEnemy;
    });
    if (!looking) RaiseEvent(graph::aeLookAtSomeEnemy);
    return false;
  }
  // Stored before the event is raised, because a handler may run a node that calls Perceive again.
  // The enemy would then count as new a second time.
  seen_.push_back(enemy.GUMID);
  RaiseEvent(graph::aeEncounteredEnemy, nullptr, enemy.GUMID);
  return true;
}

// Raises an event when the level crosses the threshold, not while it stays on one side. With a
// threshold of 0.5, going from 0.4 to 0.6 raises aeTooLight, 0.7 raises nothing more, and falling
// to 0.5 raises aeLightNormal.
void ActionExecutor::CheckLight() {
  if (!owner_) return;
  const float light = owner_->m_Perception.GetLightLevel();
  lightLevel = std::isfinite(light) ? light : 0;
  if (lightLevel > lightThreshold) {
    if (tooLight) return;
    tooLight = true;
    RaiseEvent(graph::aeTooLight);
  } else if (tooLight) {
    tooLight = false;
    RaiseEvent(graph::aeLightNormal);
  }
}

// ---- the tick and graph commands ----

void ActionExecutor::Tick(float dt) {
  FreeDoomed();
  if (state != 1 || !owner_ || !(dt > 0) || !owner_->IsOnLocalSide()) return;
  // Events raised inside a node's work or the dispatcher's turn.
  for (auto waiting = std::exchange(pending_, {}); auto& ev : waiting) {
    if (state != 1) break;
    HandleEvent(std::move(ev), nullptr);
  }
  CheckLight();
  Perceive();
  TickSubActions(dt);
  for (int i = 0; i < kGraphCommandsPerTick; ++i) {
    QueuedAction* head = owner_->m_Queue.Actions;
    if (!head || head->WType != ActionKind::akGraphCommand) break;
    if (!ProcessGraphCommand(head, false)) break;
  }
}

// Advances the clocks of the armed sub-actions of a continuous node on top of the stack and starts
// the first one that is due. It also needs an action of the link's master type at the head of the
// queue; until then its time keeps growing.
void ActionExecutor::TickSubActions(float dt) {
  if (stack_.empty() || stack_.back()->Class() != NodeClass::kContinuous) return;
  auto& node = static_cast<graph::StandartActionContinuous&>(*stack_.back());
  for (const auto& link : node.subActions) {
    if (!link->processing) continue;
    link->time += dt;
    if (!std::isfinite(link->period) || !(link->period > kMinSubActionPeriod) || !std::isfinite(link->time)) continue;
    const QueuedAction* head = owner_->m_Queue.Actions;
    if (link->time < link->period || !head || KindNumber(head->WType) != link->masterActionType) continue;
    // Time ends below zero: as many periods as it takes, by division.
    link->time -= (std::floor(link->time / link->period) + 1) * link->period;
    // Rounding with very large times can leave the result at or above zero; one full period below
    // zero is used then.
    if (link->time >= 0) link->time = -link->period;
    StartSubAction(*link, 0, false);
    return;  // the stack has changed
  }
}

// Puts an end node on the stack beneath the sub-action. When the sub-action's chain runs out of
// successors, Return finds that end node on top, and OnFinished arms the link again. Until then
// `processing` is false, so the sub-action cannot start a second time over itself.
void ActionExecutor::StartSubAction(ActionLink& link, int arg, bool resume) {
  if (!link.action || !owner_) return;
  runningSub_ = &link;
  link.processing = false;
  std::unique_ptr<StandartAction> end = graph::MakeNode(NodeClass::kStandart, graph::nkEndOfSubAction);
  if (!end) return;
  if (!end->sa || end->sa->classCode != graph::sdEndOfSubAction)
    end->sa = std::make_unique<graph::SAEndOfSubActionData>();
  static_cast<graph::SAEndOfSubActionData&>(*end->sa).link = &link;
  stack_.push_back(end.get());
  endNodes_.push_back(std::move(end));
  link.startAngle = owner_->m_Angles;
  Execute(*link.action, arg, resume);
}

void ActionExecutor::FitSubActionPeriods(QueuedAction* cmd) {
  if (stack_.empty() || stack_.back()->Class() != NodeClass::kContinuous) return;
  auto& node = static_cast<graph::StandartActionContinuous&>(*stack_.back());
  // The step command normally still stands before its move step. If it has no follower, the head
  // of the queue is looked at instead.
  const QueuedAction* step = cmd->next ? cmd->next : owner_->m_Queue.Actions;
  for (const auto& link : node.subActions) {
    StandartAction* sub = link->action.get();
    if (sub && IsParametrizedClass(sub->Class()) && sub->IsFireKind() && sub->sa && sub->sa->classCode == graph::sdFire)
      static_cast<graph::SAFireData&>(*sub->sa).actionType = 0;
    const float d = MoveStepDuration(*owner_, step);
    if (!(d > 0) || !std::isfinite(d) || !std::isfinite(link->period)) continue;
    // The smallest whole number of steps that lasts the period.
    const float k = std::max(1.0f, std::ceil(link->period / d));
    link->period = k * d;
  }
}

// The entry for a caller that is itself working through the queue. Raising busy_ makes events
// raised meanwhile wait for the next tick, and the `true` makes a dropped command go to doomed_
// instead of being destroyed, since the caller may still hold it. False means the command was not
// consumed.
bool ActionExecutor::RunGraphCommand(QueuedAction* head) {
  if (!head || head->WType != ActionKind::akGraphCommand) return true;
  ++busy_;
  const bool done = ProcessGraphCommand(head, true);
  --busy_;
  return done;
}

// Follows one graph command. A step command adjusts the sub-action periods; a node's end command
// finishes the node on top of the stack and goes on from the node named in the command. The
// command is searched for again when it is dropped, because finishing a node can move or rebuild
// the queue that held it.
bool ActionExecutor::ProcessGraphCommand(QueuedAction* cmd, bool dispatcher) {
  QueuedAction*& queue = owner_->m_Queue.Actions;
  // Dropped wherever it now stands: the queue, the paused actions or a
  // handler's paused actions.
  auto drop = [&] {
    bool found = UnlinkQueued(queue, cmd) || UnlinkQueued(pausedActions_, cmd);
    if (!found) {
      for (const LinkList* list : Lists())
        graph::ForEachNode(*list, [&](StandartAction& n) {
          if (!found && n.Class() == NodeClass::kEvent)
            found = UnlinkFromOwned(HandlerData(static_cast<graph::EventHandler&>(n)).pausedActions, cmd);
        });
    }
    if (!found) return;
    if (dispatcher) {
      AppendToQueue(doomed_, cmd);
    } else {
      DestroyQueuedAction(cmd, true);
    }
  };
  const int what = cmd->Options1.Int();
  if (what == 1) {
    FitSubActionPeriods(cmd);
    drop();
    return true;
  }
  if (what != 0) {
    // Another code's mark: nothing to follow here.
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
  // While the graph is paused the command is kept, and the false result ends the loop in Tick.
  if (state == 2) return false;
  // Must come before GoNext, which queues the next node's work ahead of what is left. The old
  // command would otherwise stay behind that work and be followed a second time.
  drop();
  GoNext(*node);
  return true;
}

// Called when a node has no successor: the node beneath it on the stack has then finished as well.
// GoNext and Return call each other this way until a node finds a successor or the stack is empty.
void ActionExecutor::Return() {
  if (stack_.empty()) return;
  StandartAction* top = stack_.back();
  if (OnFinished(*top)) GoNext(*top);
}

void ActionExecutor::Pop(StandartAction& node) {
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
    if (*it != &node) continue;
    // A reverse iterator's base() lies one element further on, so next(it).base() is the element
    // itself. The topmost entry alone goes, as the same node may stand on the stack more than
    // once.
    stack_.erase(std::next(it).base());
    break;
  }
  if (node.kind != graph::nkEndOfSubAction) return;
  // Freed at the next tick: the caller still finishes with it.
  for (auto it = endNodes_.begin(); it != endNodes_.end(); ++it) {
    if (it->get() != &node) continue;
    doomedNodes_.push_back(std::move(*it));
    endNodes_.erase(it);
    return;
  }
}

// Keeps the ids of movement and pose nodes alone; other kinds pass unrecorded. Beyond
// kMaxLinkCount entries nothing more is added.
void ActionExecutor::RecordAction(StandartAction& node) {
  switch (node.kind) {
    case graph::nkGo2Point:
    case graph::nkStepTurn:
    case graph::nkLay:
    case graph::nkSit:
    case graph::nkStand:
      if (recorded_.size() < std::size_t(graph::kMaxLinkCount)) recorded_.push_back(node.auid);
      break;
    default:
      break;
  }
}

// Hands the whole queue to the caller, which then owns it and must put it back. Nodes build their
// work on the emptied queue, so that it ends up ahead of older orders.
QueuedAction* ActionExecutor::TakeQueue() {
  QueuedAction* kept = owner_->m_Queue.Actions;
  owner_->m_Queue.Actions = nullptr;
  return kept;
}

// Leaves the queue as the node's new work, its end command, then the older orders in `kept`. A
// node that queued nothing still gets the command, which is what moves the graph on. The orders
// are put back even when no command could be made.
void ActionExecutor::EndNodeWork(StandartAction& node, QueuedAction* kept) {
  if (QueuedAction* cmd = NewQueuedAction(ActionKind::akGraphCommand)) {
    cmd->Options = node.auid;
    cmd->Options1 = 0;
    cmd->Time = cmd->InitTime = 0.1f;
    cmd->Origin = cmd->Destination = owner_->m_Position;
    AppendToQueue(owner_->m_Queue.Actions, cmd);
  }
  AppendToQueue(owner_->m_Queue.Actions, kept);
}

void ActionExecutor::ReportNotInitialized(StandartAction& node) {
  LogMessage(4, "Action not initialized: node %d (%s) of actor %d needs its parameters", node.auid, node.name.c_str(),
             owner_->GUMID);
  // Freed before Pause, so none of these actions reach the paused list. Resume then starts with
  // the node itself.
  FreeActionList(&owner_->m_Queue.Actions);
  notInitialized_ = &node;
  Pause();
  // Shown after the frame: no modal loop inside an actor's update.
  graph::PostGraphMessage("Action not initialized");
  // The player shows the parameters after the frame.
  graph::PostDemonstrationRequest(owner_->GUMID, node.auid);
}

// Pushes the node and starts it according to its class. Plain and continuous nodes queue their
// work at once; the other classes first run their child `action`, whose result they may need.
// `resume` asks to pass over work that failed. The result is 0, or the outcome of an event that
// the node's work raised.
int ActionExecutor::Execute(StandartAction& node, int arg, bool resume) {
  if (!owner_) return 0;
  ++busy_;
  // Lowers busy_ again on every return below, including those that follow a nested Execute.
  struct BusyScope {
    int& n;
    ~BusyScope() { --n; }
  } scope{busy_};
  switch (node.Class()) {
    case NodeClass::kStandart:
    case NodeClass::kContinuous: {
      const bool continuous = node.Class() == NodeClass::kContinuous;
      // A plain node that is being skipped does no work and so needs no parameters. A continuous
      // node works even when resumed, so it is checked in both cases.
      if ((!resume || continuous) && !node.IsConfigured()) {
        ReportNotInitialized(node);
        return 0;
      }
      stack_.push_back(&node);
      QueuedAction* kept = TakeQueue();
      raised_.reset();
      if (!resume || continuous) RunKind(node);
      if (continuous) ArmSubActions(node);
      // Sub-actions and the recorder's own nodes stay out of the recording.
      if (recording && !runningSub_ && node.kind != graph::nkStartRecord && node.kind != graph::nkEndRecord &&
          node.kind != graph::nkReplay)
        RecordAction(node);
      EndNodeWork(node, kept);
      break;
    }
    case NodeClass::kControl: {
      auto& c = static_cast<graph::ControlNode&>(node);
      stack_.push_back(&node);
      // Without a child to wait for, or when skipped, the end command alone is queued, and GoNext
      // then chooses the branch.
      if (!c.action || resume) {
        EndNodeWork(node, TakeQueue());
        return 0;
      }
      return Execute(*c.action, arg, false);
    }
    case NodeClass::kCustom: {
      auto& c = static_cast<graph::CustomAction&>(node);
      stack_.push_back(&node);
      if (!c.preprocessing || !c.action) return 0;
      c.preprocessing = false;
      c.parameter.Init(c.parameter.type);
      return Execute(*c.action, arg, false);
    }
    case NodeClass::kParametrized:
    case NodeClass::kEvent: {
      auto& p = static_cast<ParametrizedAction&>(node);
      stack_.push_back(&node);
      // First pass of two: the flag is cleared, the parameter emptied and the child run to supply
      // it. When the child has finished, GoNext sees the cleared flag and executes the node again
      // for its own work.
      if (resume || p.preprocessing) {
        p.preprocessing = false;
        p.parameter.Init(p.parameter.type);
        if (p.action && !resume) return Execute(*p.action, arg, false);
        // No child will run, so no graph command will end this pass; it is ended here directly.
        if (OnFinished(node)) GoNext(node);
        return 0;
      }
      // Second pass. Setting the flag tells OnFinished that the node's own work is done and a
      // result is due, and it also arms the node for its next visit.
      p.preprocessing = true;
      QueuedAction* kept = TakeQueue();
      raised_.reset();
      RunParametrizedWork(p);
      if (recording && !runningSub_) RecordAction(node);
      EndNodeWork(node, kept);
      break;
    }
  }
  // An event raised by the work is handled after the work and its end command are queued, so
  // DispatchToHandler finds a complete queue to split.
  if (!raised_) return 0;
  // Lowered for the handler's run, as this node's own work is finished, and raised again
  // afterwards to balance the scope's decrement.
  --busy_;
  const int code = HandleEvent(std::move(raised_), nullptr);
  ++busy_;
  return code;
}

void ActionExecutor::ArmSubActions(StandartAction& node) {
  runningSub_ = nullptr;
  if (node.Class() == NodeClass::kContinuous)
    for (const auto& link : static_cast<graph::StandartActionContinuous&>(node).subActions) link->processing = true;
}

void ActionExecutor::RunKind(StandartAction& node) {
  ZMonster& a = *owner_;
  switch (node.kind) {
    case graph::nkStartRecord:
      recording = true;
      recorded_.clear();
      break;
    case graph::nkEndRecord:
      recording = false;
      break;
    case graph::nkReplay:
      recording = false;
      graph::PostGraphMessage("Replay called");
      break;
    case graph::nkStepTurn:
      GoToFirePosition(a, eventPoint);
      break;
    case graph::nkFire:
      if (!CanFire(a, true)) raised_ = NewEvent(graph::aeNoAmmo);
      // A copy is queued, so the recording stays with the node and can be run again.
      if (node.sa && node.sa->classCode == graph::sdGo)
        a.m_Queue.Actions = CloneActionList(static_cast<graph::SAGoData&>(*node.sa).recorded.Head());
      break;
    case graph::nkLay:
    case graph::nkSit:
    case graph::nkStand:
      // Notes the pose held before the change.
      if (node.sa && node.sa->classCode == graph::sdSimple)
        static_cast<graph::SASimpleData&>(*node.sa).options = a.CurrentPose;
      // Relies on nkLay, nkSit and nkStand following one another: they give poses 0, 1 and 2, the
      // numbering that MoveStepDuration uses too.
      a.m_Queue.SetPose(node.kind - graph::nkLay, 0, node.subAction);
      break;
    case graph::nkTakeDropGrenade:
      // The walk to a grenade on the ground and its pick-up, the object
      // thrown away behind it.
      a.m_Carried.FindNearestGroundItem();
      break;
    case graph::nkRetreat:
      // The retreat itself has no work of its own: as Skip.
    case graph::nkSkip:
      // Tells CompleteHandler to pass over the failed work. Outside an exception handler the node
      // merely succeeds.
      if (state == 1 && ExceptionHandlerStacked()) skipRequest_ = true;
      node.result = graph::ActionValue(graph::vtBool);
      node.result.payload = 1;
      break;
    case graph::nkReloadAmmo:
      node.result = graph::ActionValue(graph::vtBool);
      node.result.payload = gAutoReload && gAutoReload(&a) ? 1 : 0;
      break;
    case graph::nkGetLastViewedEnemy:
      Perceive();
      // The list is in order of first sight and Perceive has just removed those that are down, so
      // the front is the enemy known longest. -1 stands for none.
      node.result = graph::ActionValue::Actor(seen_.empty() ? -1 : seen_.front());
      break;
    case graph::nkChooseEnemy: {
      Perceive();
      int wanted = node.sa && node.sa->classCode == graph::sdGetEnemy
                       ? static_cast<graph::SAGetEnemyData&>(*node.sa).neededDist
                       : 0;
      if (wanted < 0 || wanted > 3) wanted = 0;
      // Class 1 covers 0 to 20, class 2 covers 20 to 80 and class 3 anything from 80 up; class 0
      // takes any distance. Both ends are inclusive, so an enemy at exactly 20 fits classes 1 and
      // 2.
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
    case graph::nkFollowPlayer:
      RunFollow(node);
      break;
    case graph::nkLookAround:
      if (node.sa && node.sa->classCode == graph::sdLookAround) {
        const auto& l = static_cast<graph::SALookAroundData&>(*node.sa);
        a.LookAround(l.time, l.range);
      }
      break;
    case graph::nkGo2Point:
      if (node.sa && node.sa->classCode == graph::sdGo) {
        QueuedAction* copy = CloneActionList(static_cast<graph::SAGoData&>(*node.sa).recorded.Head());
        // An actor away from the recorded start walks there first. The recording is appended
        // behind that walk, and its steps alone get step commands.
        if (copy && copy->WType == ActionKind::akStep && PointDistance(copy->Origin, a.m_Position) > 0.1f)
          a.m_Queue.MoveTo(copy->Origin, a.m_CurWalkType, 0);
        InsertStepCommands(copy);
        AppendToQueue(a.m_Queue.Actions, copy);
      }
      break;
    default:
      break;
  }
}

// Queues the first half of a walk to the target when it is farther off than followDistance.
// OnFinished executes the node again while the target is up, so the rest of the way is planned
// afresh from the target's new position.
void ActionExecutor::RunFollow(StandartAction& node) {
  if (!node.sa || node.sa->classCode != graph::sdFollow) return;
  auto& f = static_cast<graph::SAFollowData&>(*node.sa);
  ZMonster* target = FindActorByGUMID(f.target);
  if (f.mode != 1 || !target || target == owner_) return;
  ZMonster& a = *owner_;
  if (!(ActorDistance(a, *target) > f.followDistance)) return;
  // The leader's own spot is taken by the leader: when no path ends there,
  // a place a step beside it, the follower's side first.
  QueuedAction* path = a.m_Path.BuildPath(target->m_Position, target->m_CurWalkType, false, 0, nullptr);
  Vec3 away(a.m_Position.x - target->m_Position.x, 0, a.m_Position.z - target->m_Position.z);
  const float awayLength = std::sqrt(LengthSq(away));
  away = awayLength > 1e-4f && std::isfinite(awayLength) ? away * (1.0f / awayLength) : Vec3(1, 0, 0);
  constexpr int kBesidePlaces = 8;
  constexpr float kBesideReach = 1.0f;
  for (int i = 0; !path && i < kBesidePlaces; ++i) {
    // The eight places lie 45 degrees apart: i = 0 is on the follower's side and i = 4 on the far
    // side. The first place with a path ends the search.
    const float turn = float(i) * 6.2831853f / float(kBesidePlaces);
    const float c = std::cos(turn), s = std::sin(turn);
    const Vec3 dir(away.x * c - away.z * s, 0, away.x * s + away.z * c);
    path = a.m_Path.BuildPath(target->m_Position + dir * kBesideReach, target->m_CurWalkType, false, 0, nullptr);
  }
  if (!path) return;
  // Half the walk: the step that crosses half the length ends there.
  float total = 0;
  for (const QueuedAction* q = path; q; q = q->next)
    if (q->WType == ActionKind::akStep) total += PointDistance(q->Destination, q->Origin);
  // With steps of 4, 4 and 4 the half is 6. The first step leaves 2, so the second is cut to 2 / 4
  // of its length and time, and the third is freed.
  float left = total * 0.5f;
  for (QueuedAction* q = path; q; q = q->next) {
    if (q->WType != ActionKind::akStep) continue;
    const float len = PointDistance(q->Destination, q->Origin);
    if (len < left) {
      left -= len;
      continue;
    }
    if (len > 0) {
      const float part = left / len;
      q->Destination = q->Origin + (q->Destination - q->Origin) * part;
      q->Time *= part;
      q->InitTime = q->Time;
    }
    FreeActionList(&q->next);
    break;
  }
  // Queued before the path is appended, so the actor changes pose before it walks.
  if (a.CurrentPose != target->CurrentPose) a.m_Queue.SetPose(target->CurrentPose, target->m_CurWalkType, false);
  a.m_CurWalkType = target->m_CurWalkType;
  AppendToQueue(a.m_Queue.Actions, path);
}

void ActionExecutor::AbortFollow(StandartAction& node) {
  if (!node.sa || node.sa->classCode != graph::sdFollow) return;
  // Actors keep no follow links or follow marker yet: the target is all
  // there is to forget.
  static_cast<graph::SAFollowData&>(*node.sa).target = -1;
}

// Does the second pass of a parametrized node, with the actor its child supplied. A target that is
// missing or down gives no work, but Execute still queues the end command, so the graph moves on.
void ActionExecutor::RunParametrizedWork(ParametrizedAction& p) {
  ZMonster* target = p.parameter.ActorValue();
  if (IsDown(target)) return;
  switch (p.actionType) {
    case graph::patFireToMonster: {
      auto* fire = p.sa && p.sa->classCode == graph::sdFire ? &static_cast<graph::SAFireData&>(*p.sa) : nullptr;
      if (fire) {
        WeaponAim aim = WeaponAim(fire->aimingType);
        int burst = fire->burstType;
        // The aim and burst found to be usable are written back to the node, so the cursor fields
        // set below agree with them.
        if (FindUsableAimKind(*owner_, &aim, &burst)) {
          fire->aimingType = int(aim);
          fire->burstType = burst;
        }
      }
      if (!CanFire(*owner_, true)) raised_ = NewEvent(graph::aeNoAmmo);
      if (fire) {
        owner_->m_Aim.CursorAimingType = WeaponAim(fire->aimingType);
        owner_->m_Aim.CursorBurstType = fire->burstType;
      }
      Vec3 point;
      if (fire && fire->bodyPart == 1) {
        target->GetHeadPosition(point);
      } else {
        target->GetCentrePosition(point);
      }
      owner_->m_Queue.FireAt(target, point, p.subAction, false, false);
      break;
    }
    case graph::patGetRoleOfEnemy: {
      // The role the tactical AI rates highest (a later one wins a tie).
      int best = 0;
      float bestScore = RoleScore(0, target);
      for (int role = 1; role < 4; ++role) {
        const float s = RoleScore(role, target);
        if (s >= bestScore) {
          best = role;
          bestScore = s;
        }
      }
      p.result = graph::ActionValue(graph::vtRole);
      p.result.payload = best;
      break;
    }
    case graph::patGetDistToEnemy:
      p.result = graph::ActionValue(graph::vtDistance);
      p.result.payload = graph::EnemyDistanceClass(ActorDistance(*owner_, *target));
      break;
    default:
      break;
  }
}

// Pops a finished node, settles its result and passes it to the receiver. False means the node was
// started again and has new work queued, so the caller must not go on to a successor.
bool ActionExecutor::OnFinished(StandartAction& node) {
  if (node.Class() == NodeClass::kEvent) return OnHandlerFinished(static_cast<graph::EventHandler&>(node));
  Pop(node);
  if (IsParametrizedClass(node.Class())) {
    auto& p = static_cast<ParametrizedAction&>(node);
    // With the flag cleared just the child has ended; the node's own work is still to come and
    // there is no result yet.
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
            // Starts from the first pass, so the child supplies the target anew before the next
            // shot.
            Execute(node, 0, false);
            return false;
          }
          break;
        }
        default:
          break;
      }
    }
  } else if (node.kind == graph::nkEndOfSubAction) {
    // Arms the sub-action again, so TickSubActions resumes its clock.
    if (node.sa && node.sa->classCode == graph::sdEndOfSubAction)
      if (ActionLink* link = static_cast<graph::SAEndOfSubActionData&>(*node.sa).link) link->processing = true;
    runningSub_ = nullptr;
  } else if (node.kind == graph::nkFollowPlayer) {
    const auto* f =
        node.sa && node.sa->classCode == graph::sdFollow ? &static_cast<graph::SAFollowData&>(*node.sa) : nullptr;
    if (!f || IsDown(FindActorByGUMID(f->target))) {
      Abort(node);
    } else {
      Execute(node, 0, false);
      return false;
    }
  } else if (node.kind != graph::nkReloadAmmo && node.kind != graph::nkGetLastViewedEnemy &&
             node.kind != graph::nkChooseEnemy) {
    node.result = graph::ActionValue(graph::vtBool);
    node.result.payload = 1;
  }
  // The result goes to the node that asked for it.
  if (node.resultReceiver && IsParametrizedClass(node.resultReceiver->Class()))
    static_cast<ParametrizedAction&>(*node.resultReceiver).ReceiveResult(node);
  return true;
}

// Chooses what runs after a node: a handler's own completion, the second pass of a node whose
// child has just ended, or a linked successor. Without any of these the node beneath on the stack
// is finished through Return.
void ActionExecutor::GoNext(StandartAction& node) {
  const NodeClass cls = node.Class();
  if (cls == NodeClass::kEvent) return HandlerGoNext(static_cast<graph::EventHandler&>(node));
  if (cls == NodeClass::kCustom) static_cast<graph::CustomAction&>(node).preprocessing = true;
  if ((cls == NodeClass::kParametrized || cls == NodeClass::kControl) &&
      !static_cast<ParametrizedAction&>(node).preprocessing) {
    // The child has finished: now the node's own work.
    Execute(node, 0, false);
    return;
  }
  // The sub-action is over and its master is on top again, with its remaining work still in the
  // queue, so nothing new is started.
  if (node.kind == graph::nkEndOfSubAction) return;
  StandartAction* next = nullptr;
  if (cls == NodeClass::kControl) {
    auto& c = static_cast<graph::ControlNode&>(node);
    for (const auto& link : node.next) {
      if (!link->action || IsExceptionHandlerLink(*link)) continue;
      bool take = false;
      if (c.action) {
        // The link's options are read as a value of the child's result type and compared with the
        // parameter. For a bool result, the link with options 1 is the true branch and the one
        // with 0 the false branch.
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

// Undoes what an unfinished node would carry into its next run. With the flag set again, a
// parametrized node starts from its child and not halfway through.
void ActionExecutor::Abort(StandartAction& node) {
  if (node.kind == graph::nkFire && node.sa && node.sa->classCode == graph::sdGo)
    static_cast<graph::SAGoData&>(*node.sa).recorded.Clear();
  if (node.kind == graph::nkFollowPlayer) AbortFollow(node);
  if (IsParametrizedClass(node.Class())) static_cast<ParametrizedAction&>(node).preprocessing = true;
}
