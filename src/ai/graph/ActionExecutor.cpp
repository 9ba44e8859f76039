#include "ai/graph/ActionExecutor.h"

#include <cmath>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionSave.h"
#include "Monster/actors/ZMonster.h"
#include "core/Log.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"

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
