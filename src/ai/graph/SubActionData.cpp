/*
 * Loads, saves and clones sub-action data as keyed text. CreateSAData picks the class by the
 * record's type key and calls its Load, which expects the fields in the order Save writes them. A
 * missing fixed key is reported through the context's Break and makes the factory return null.
 * Walk and fire data carry a level name, and loading them on another level resets them, except
 * fire data with a target. References to other nodes are stored as AUIDs, since pointers mean
 * nothing in a file.
 */
#include "ai/graph/SubActionData.h"

#include <cmath>
#include <string>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionSave.h"
#include "ai/graph/ActionNodes.h"
#include "core/Maths.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"

namespace graph {

namespace {

// A fixed key of an SA data record; a missing one breaks the read.
bool ExpectSADataKey(TextReader& r, GraphReadContext& ctx, const char* key) {
  if (r.IsKeyword(key, true)) return true;
  ctx.Break(r, std::string("\"") + key + "\" expected in sub-action data");
  return false;
}

// A level name as its 80-byte field keeps it.
std::string ReadLevelNameField(TextReader& r) {
  std::string name = r.ReadQuoted();
  if (name.size() > 79) name.resize(79);
  return name;
}

// Queued-action records up to `count` (or, with count -1, while the next key
// is "WType"); false when one cannot be read (the text lost its place).
bool ReadQueuedRecords(TextReader& r, GraphReadContext& ctx, OwnedActionList& out, int count) {
  // With a count of 3 the loop stops after three records even if more follow. Records read before
  // a failure stay in `out`, and the callers then fail the whole load.
  for (int i = 0; count < 0 ? r.IsKeyword("WType", false) : i < count; ++i) {
    if (i >= kMaxSavedActions) {
      ctx.Break(r, "more than " + std::to_string(kMaxSavedActions) + " recorded actions");
      return false;
    }
    QueuedAction* a = ReadQueuedAction(r, ctx.actor);
    if (!a) {
      ctx.Break(r, "a recorded action cannot be read");
      return false;
    }
    // Recorded work starts as a hold; its kind comes with the record.
    out.Append(a);
  }
  return true;
}

}  // namespace

int OwnedActionList::Count() const { return CountActions(head_); }

void OwnedActionList::Append(QueuedAction* action) {
  if (!action) return;
  // The list takes over this one action; whatever chain it led before is cut off here and not
  // appended.
  action->next = nullptr;
  if (!head_) {
    head_ = action;
    return;
  }
  QueuedAction* tail = head_;
  while (tail->next) tail = tail->next;
  tail->next = action;
}

void OwnedActionList::Clear() { FreeActionList(&head_); }

void OwnedActionList::SaveRecords(TextWriter& w) const {
  for (const QueuedAction* a = head_; a; a = a->next) WriteQueuedAction(w, *a);
}

// Copies by writing the records to text and reading them back, so the new list has its own actions
// and holds just what a record keeps. The source must be another list, since this one is emptied
// first.
void OwnedActionList::CopyFrom(const OwnedActionList& other, ZMonster* owner) {
  Clear();
  if (other.Empty()) return;
  std::string text;
  TextWriter w(&text);
  other.SaveRecords(w);
  w.Close();
  TextReader r(text.data(), text.size(), false);
  while (r.IsKeyword("WType", false)) {
    QueuedAction* a = ReadQueuedAction(r, owner);
    // A record that cannot be read ends the copy without an error; the ones before it stay.
    if (!a) break;
    Append(a);
  }
}

// ---- SASimpleData ----

bool SASimpleData::Load(TextReader& r, GraphReadContext& ctx) {
  if (!ExpectSADataKey(r, ctx, "Options")) return false;
  options = r.ReadInt();
  return true;
}

std::unique_ptr<SAData> SASimpleData::Clone() const {
  auto c = std::make_unique<SASimpleData>();
  c->options = options;
  return c;
}

void SASimpleData::Save(TextWriter& w, const GraphWriteContext&) const {
  w.WriteKey("SASimpleData");
  w.WriteKey("Options");
  w.WriteInt(options);
}

// ---- SAGoData ----

bool SAGoData::Load(TextReader& r, GraphReadContext& ctx) {
  owner = ctx.actor;
  // Save leaves out the level and the actions when no level name is known, so a record that ends
  // here is complete.
  if (!r.IsKeyword("MainWorldName", true)) return true;
  const std::string level = ReadLevelNameField(r);
  if (!ExpectSADataKey(r, ctx, "Actions") || !ExpectSADataKey(r, ctx, "ActionsCount")) return false;
  const int count = r.ReadInt();
  if (count > kMaxSavedActions) {
    ctx.Break(r, "\"ActionsCount\" " + std::to_string(count) + " above " + std::to_string(kMaxSavedActions));
    return false;
  }
  // A negative count is turned to 0 because -1 would make ReadQueuedRecords take records for as
  // long as they come. The actions are read even for another level, so that the reader ends up
  // behind them before the level is judged.
  if (!ReadQueuedRecords(r, ctx, recorded, count < 0 ? 0 : count)) return false;
  // A walk is valid only on the level it was recorded on.
  if (ctx.levelName.empty() || level != ctx.levelName) Reset();
  return true;
}

std::unique_ptr<SAData> SAGoData::Clone() const {
  auto c = std::make_unique<SAGoData>();
  c->owner = owner;
  c->recorded.CopyFrom(recorded, owner);
  c->tillDefeated = tillDefeated;
  return c;
}

void SAGoData::Save(TextWriter& w, const GraphWriteContext& ctx) const {
  w.WriteKey("SAGoData");
  if (ctx.levelName.empty()) return;
  w.WriteKey("MainWorldName");
  w.WriteQuoted(ctx.levelName);
  w.WriteKey("Actions");
  w.WriteKey("ActionsCount");
  w.WriteInt(recorded.Count());
  recorded.SaveRecords(w);
}

// ---- SAFireData ----

void SAFireData::Reset() {
  // Not all defaults are zero: the aiming type returns to 3, the action type to 30, and a target
  // of -1 means none.
  target = -1;
  aimingType = 3;
  burstType = 0;
  tillDefeated = false;
  start = {};
  end = {};
  bodyPart = 0;
  actionType = 30;
}

bool SAFireData::Load(TextReader& r, GraphReadContext& ctx) {
  if (!ExpectSADataKey(r, ctx, "ActionType")) return false;
  actionType = r.ReadInt();
  if (!ExpectSADataKey(r, ctx, "AimingType")) return false;
  aimingType = r.ReadInt();
  if (!ExpectSADataKey(r, ctx, "BurstType")) return false;
  burstType = r.ReadInt();
  if (!ExpectSADataKey(r, ctx, "TillDefeated")) return false;
  tillDefeated = r.ReadBool();
  // Without a level the record ends after the four settings, which stay in force; points, body
  // part and target keep the values they had.
  if (!r.IsKeyword("MainWorldName", true)) return true;
  const std::string level = ReadLevelNameField(r);
  if (!ExpectSADataKey(r, ctx, "Start")) return false;
  r.ReadVector(&start);
  if (!ExpectSADataKey(r, ctx, "End")) return false;
  r.ReadVector(&end);
  if (!ExpectSADataKey(r, ctx, "BodyPart")) return false;
  bodyPart = r.ReadInt();
  if (r.IsKeyword("Target", true)) target = r.ReadInt();
  // One bad coordinate clears both points, so a finite start is never paired with an unusable end.
  if (!Finite(start) || !Finite(end)) start = end = {};
  // Points of another level mean nothing here; a target still does.
  if (target == -1 && (ctx.levelName.empty() || level != ctx.levelName)) Reset();
  return true;
}

std::unique_ptr<SAData> SAFireData::Clone() const {
  auto c = std::make_unique<SAFireData>();
  c->target = target;
  c->aimingType = aimingType;
  c->burstType = burstType;
  c->tillDefeated = tillDefeated;
  c->start = start;
  c->end = end;
  c->bodyPart = bodyPart;
  c->actionType = actionType;
  return c;
}

void SAFireData::Save(TextWriter& w, const GraphWriteContext& ctx) const {
  w.WriteKey("SAFireData");
  w.WriteKey("ActionType");
  w.WriteInt(actionType);
  w.WriteKey("AimingType");
  w.WriteInt(aimingType);
  w.WriteKey("BurstType");
  w.WriteInt(burstType);
  w.WriteKey("TillDefeated");
  w.WriteByte(tillDefeated ? 1 : 0);
  if (ctx.levelName.empty()) return;
  w.WriteKey("MainWorldName");
  w.WriteQuoted(ctx.levelName);
  w.WriteKey("Start");
  w.WriteVector(start);
  w.WriteKey("End");
  w.WriteVector(end);
  w.WriteKey("BodyPart");
  w.WriteInt(bodyPart);
  if (target != -1) {
    w.WriteKey("Target");
    w.WriteInt(target);
  }
}

// ---- SAFollowData ----

std::unique_ptr<SAData> SAFollowData::Clone() const {
  auto c = std::make_unique<SAFollowData>();
  c->target = target;
  c->followDistance = followDistance;
  return c;
}

// ---- SAEventData ----

void SAEventData::Reset() {
  handledEvent.reset();
  failedAction = nullptr;
  failedSubAction = nullptr;
  pausedActions.Clear();
  exception = false;
  failedActionAUID = failedSubActionAUID = -1;
}

std::unique_ptr<SAData> SAEventData::Clone() const {
  // The handled event and the two AUIDs are left out, so a clone starts without an event in hand.
  // The failed node and link are copied as plain pointers and still name the source's nodes.
  auto c = std::make_unique<SAEventData>();
  c->owner = owner;
  c->failedAction = failedAction;
  c->failedSubAction = failedSubAction;
  c->pausedActions.CopyFrom(pausedActions, owner);
  c->exception = exception;
  return c;
}

bool SAEventData::Load(TextReader& r, GraphReadContext& ctx) {
  owner = ctx.actor;
  if (!ExpectSADataKey(r, ctx, "Exception")) return false;
  exception = r.ReadBool();
  // At most one of the two keys is taken. Load keeps only the id and leaves the failed pointers
  // alone.
  if (r.IsKeyword("FailedAction", true)) {
    failedActionAUID = r.ReadInt();
  } else if (r.IsKeyword("FailedSubAction", true)) {
    failedSubActionAUID = r.ReadInt();
  }
  if (failedActionAUID < -1 || failedActionAUID > kMaxGraphId) failedActionAUID = -1;
  if (failedSubActionAUID < -1 || failedSubActionAUID > kMaxGraphId) failedSubActionAUID = -1;
  if (r.IsKeyword("HandledEvent", true)) {
    if (!ExpectSADataKey(r, ctx, "EUID")) return false;
    const int euid = r.ReadInt();
    if (!ExpectSADataKey(r, ctx, "Type")) return false;
    const int type = r.ReadInt();
    if (euid < 0 || euid > kMaxGraphId || type < 0 || type >= kAIEventTypeCount) {
      // Only the event is dropped: both its fields are already read, so the rest of the record can
      // follow.
      ctx.Refuse(
          r, "a handled event of EUID " + std::to_string(euid) + " and type " + std::to_string(type) + " is dropped");
    } else {
      // Making the event uses up an id, which the stored one then replaces. With NextEUID at 5 and
      // a stored 9, the counter goes to 6 and then to 10; with a stored 2 it stays at 6. The range
      // check above keeps the +1 from overflowing.
      handledEvent = std::make_unique<AIEvent>(MakeAIEvent(type));
      handledEvent->euid = euid;
      if (NextEUID <= euid) NextEUID = euid + 1;
    }
  }
  // No count is stored, so -1 lets the records run until a key other than "WType".
  if (r.IsKeyword("PausedActions", true) && !ReadQueuedRecords(r, ctx, pausedActions, -1)) return false;
  return true;
}

void SAEventData::Save(TextWriter& w, const GraphWriteContext&) const {
  w.WriteKey("SAEventData");
  w.WriteKey("Exception");
  w.WriteByte(exception ? 1 : 0);
  // The failed node wins when both are set, matching Load, which accepts one key. A link without a
  // node is not written.
  if (failedAction) {
    w.WriteKey("FailedAction");
    w.WriteInt(failedAction->auid);
  } else if (failedSubAction && failedSubAction->action) {
    w.WriteKey("FailedSubAction");
    w.WriteInt(failedSubAction->action->auid);
  }
  if (handledEvent) {
    w.WriteKey("HandledEvent");
    w.WriteKey("EUID");
    w.WriteInt(handledEvent->euid);
    w.WriteKey("Type");
    w.WriteInt(handledEvent->type);
  }
  if (!pausedActions.Empty()) {
    w.WriteKey("PausedActions");
    pausedActions.SaveRecords(w);
  }
}

// ---- SAEndOfSubActionData ----

bool SAEndOfSubActionData::Load(TextReader& r, GraphReadContext& ctx) {
  if (!ExpectSADataKey(r, ctx, "OptionsAUID")) return false;
  linkAUID = r.ReadInt();
  if (linkAUID < -1 || linkAUID > kMaxGraphId) linkAUID = -1;
  return true;
}

std::unique_ptr<SAData> SAEndOfSubActionData::Clone() const {
  auto c = std::make_unique<SAEndOfSubActionData>();
  c->link = link;
  c->linkAUID = linkAUID;
  return c;
}

void SAEndOfSubActionData::Save(TextWriter& w, const GraphWriteContext&) const {
  w.WriteKey("SAEndOfSubActionData");
  w.WriteKey("OptionsAUID");
  // The id is taken from the link itself, not from linkAUID; -1 stands for no link or a link
  // without a node.
  w.WriteInt(link && link->action ? link->action->auid : -1);
}

// ---- SAGetEnemyData ----

bool SAGetEnemyData::Load(TextReader& r, GraphReadContext& ctx) {
  if (!ExpectSADataKey(r, ctx, "NeededDist")) return false;
  neededDist = r.ReadInt();
  if (!ExpectSADataKey(r, ctx, "NeededRole")) return false;
  neededRole = r.ReadInt();
  // The distance class indexes the bounds' table.
  if (neededDist < 0 || neededDist > 3) neededDist = 0;
  return true;
}

std::unique_ptr<SAData> SAGetEnemyData::Clone() const {
  auto c = std::make_unique<SAGetEnemyData>();
  c->neededDist = neededDist;
  c->neededRole = neededRole;
  return c;
}

void SAGetEnemyData::Save(TextWriter& w, const GraphWriteContext&) const {
  w.WriteKey("SAGetEnemyData");
  w.WriteKey("NeededDist");
  w.WriteInt(neededDist);
  w.WriteKey("NeededRole");
  w.WriteInt(neededRole);
}

// ---- SALookAroundData ----

bool SALookAroundData::Load(TextReader& r, GraphReadContext& ctx) {
  if (!ExpectSADataKey(r, ctx, "Time")) return false;
  time = r.ReadFloat();
  if (!ExpectSADataKey(r, ctx, "Range")) return false;
  range = r.ReadFloat();
  // One non-finite number resets both, so a good time is not kept beside a bad range.
  if (!std::isfinite(time) || !std::isfinite(range)) Reset();
  return true;
}

std::unique_ptr<SAData> SALookAroundData::Clone() const {
  auto c = std::make_unique<SALookAroundData>();
  c->time = time;
  c->range = range;
  return c;
}

void SALookAroundData::Save(TextWriter& w, const GraphWriteContext&) const {
  w.WriteKey("SALookAroundData");
  w.WriteKey("Time");
  w.WriteFloat(time);
  w.WriteKey("Range");
  w.WriteFloat(range);
}

// ---- the factory ----

std::unique_ptr<SAData> CreateSAData(TextReader& r, GraphReadContext& ctx) {
  // A new type needs a branch here with the same key its Save writes first, as Load does not look
  // for that key.
  std::unique_ptr<SAData> d;
  if (r.IsKeyword("SAGoData", true)) {
    d = std::make_unique<SAGoData>();
  } else if (r.IsKeyword("SAFireData", true)) {
    d = std::make_unique<SAFireData>();
  } else if (r.IsKeyword("SASimpleData", true)) {
    d = std::make_unique<SASimpleData>();
  } else if (r.IsKeyword("SAEventData", true)) {
    d = std::make_unique<SAEventData>();
  } else if (r.IsKeyword("SAEndOfSubActionData", true)) {
    d = std::make_unique<SAEndOfSubActionData>();
  } else if (r.IsKeyword("SAGetEnemyData", true)) {
    d = std::make_unique<SAGetEnemyData>();
  } else if (r.IsKeyword("SALookAroundData", true)) {
    d = std::make_unique<SALookAroundData>();
  } else {
    return nullptr;
  }
  // Null thus has two causes: an unknown key, where nothing was reported, or a failed Load, which
  // has already reported a break through ctx.
  if (!d->Load(r, ctx)) return nullptr;
  return d;
}

}  // namespace graph
