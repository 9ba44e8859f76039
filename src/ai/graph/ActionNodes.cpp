/*
 * Builds, clones, saves and reads the nodes of a behaviour graph and the link lists that join
 * them. A node is made in two steps, the bare object and then InitKind, which gives it data, value
 * types and default links; reading skips the second step and fills the object from its record.
 * Each class writes and reads its own keys first and then hands over to its base, while link lists
 * and node records call each other down the tree. A bad value costs one node, whose slot stays
 * empty, but a missing key marks the shared read context broken and ends the whole read. Pointers
 * to other nodes are stored as AUIDs, so ResolveGraphRefs has to run once the lists are complete.
 */
#include "ai/graph/ActionNodes.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/Log.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "world/World.h"

namespace graph {

namespace {

// The refusal of the node being read (the record is read to its end first,
// so that the text keeps its place); empty while the node is sound.
struct NodeRefusal {
  std::string what;
  // Zero stands for no known line: Refuse then names the line the reader is on.
  std::uint64_t line = 0;
};
// Points at the refusal of the innermost record being read. ReadNodeRecord sets it and puts the
// outer one back, so a refused child does not refuse its parent. Null outside a record.
thread_local NodeRefusal* gNodeRefusal = nullptr;

void RefuseNode(const std::string& what, std::uint64_t line) {
  // The first refusal of a record is kept, since later ones may only follow from it. Outside a
  // record there is nowhere to note one and the call does nothing.
  if (!gNodeRefusal || !gNodeRefusal->what.empty()) return;
  gNodeRefusal->what = what;
  gNodeRefusal->line = line;
}

// The line the next token stands on (a refusal names it).
std::uint64_t NextTokenLine(TextReader& r) {
  // The peek carries the reader on to the token, so the line has to be taken before Rewind goes
  // back.
  r.PeekToken();
  const std::uint64_t line = r.Line();
  r.Rewind();
  return line;
}

// An integer and the line it stands on.
int ReadIntWithLine(TextReader& r, std::uint64_t& line) {
  line = NextTokenLine(r);
  return r.ReadInt();
}

// Takes the key or breaks the whole read. Without the key the reader no longer knows where it
// stands in the text, so the damage cannot be confined to one node as a bad value can.
bool ExpectNodeKey(TextReader& r, GraphReadContext& ctx, const char* key) {
  if (r.IsKeyword(key, true)) return true;
  const std::string seen = r.PeekToken();
  const std::uint64_t line = r.Line();
  r.Rewind();
  ctx.Break(r, std::string("\"") + key + "\" expected, \"" + seen.substr(0, 40) + "\" found", line);
  return false;
}

// A value record; a type outside the table refuses the node (the record's
// value key is still taken).
bool ReadValueRecord(TextReader& r, GraphReadContext& ctx, ActionValue& v) {
  if (!ExpectNodeKey(r, ctx, "Type")) return false;
  std::uint64_t line = 0;
  const int t = ReadIntWithLine(r, line);
  if (t < 0 || t >= kValueTypeCount) {
    RefuseNode("value type " + std::to_string(t) + " outside 0.." + std::to_string(kValueTypeCount - 1), line);
    v.Init(vtNone);
    // The reader has to end behind the record although its type is unknown, so either value key is
    // accepted and its number dropped. True is returned because the text is still in step.
    if (r.IsKeyword("Value", true) || r.IsKeyword("EnemyID", true)) r.ReadInt();
    return true;
  }
  v.Init(t);
  // These three types must carry a "Value". An actor's "EnemyID" may be left out, and the payload
  // then stays as Init set it.
  if (t == vtRole || t == vtDistance || t == vtBool) {
    if (!ExpectNodeKey(r, ctx, "Value")) return false;
    v.payload = r.ReadInt();
  } else if (t == vtActor && r.IsKeyword("EnemyID", true)) {
    v.payload = r.ReadInt();
  }
  return true;
}

// An id of the file (AUID): 0..2^30, else the node is refused.
int ReadGraphId(TextReader& r, const char* what) {
  std::uint64_t line = 0;
  const int id = ReadIntWithLine(r, line);
  // Both ends of the range are accepted. The bad id is still returned, so a caller that computes
  // with it has to test the range again, as LoadBase does before it moves NextAUID.
  if (id < 0 || id > kMaxGraphId) RefuseNode(std::string(what) + " " + std::to_string(id) + " outside 0..2^30", line);
  return id;
}

// The kinds each class may carry: code that reads a node by its kind casts
// it to the class the kind calls for.
bool KindFitsClass(NodeClass cls, int kind) {
  switch (cls) {
    case NodeClass::kStandart:
    case NodeClass::kContinuous:
      // The block from nkEvent to nkParametrized belongs to the classes that hold a child.
      // FindLinkByAUID, for one, asks a node of these kinds for its child going by the kind alone.
      return kind < nkEvent || kind > nkParametrized;
    case NodeClass::kParametrized:
      return kind == nkParametrized;
    case NodeClass::kCustom:
      return kind == nkCustom;
    case NodeClass::kControl:
      return kind == nkControl;
    case NodeClass::kEvent:
      return kind == nkEvent;
  }
  return false;
}

bool ActionTypeFitsClass(NodeClass cls, int type) {
  switch (cls) {
    case NodeClass::kCustom:
      return type == patCustom;
    case NodeClass::kControl:
      return type == patControl;
    case NodeClass::kEvent:
      return type == patEvent;
    default:
      // There is no upper bound here: LoadParametrized tests the table's range before it asks.
      return type == patNone || type >= patFireToMonster;
  }
}

// The handler for event 8 a fire node carries: it runs its body when the
// weapon has no ammunition.
void AttachNoAmmoHandler(StandartAction& fire) {
  // InitKind has already given the handler its event data, so Data() can be written to at once.
  // failedAction points back at the node that owns the link, which is why
  // StandartAction::CopyParamsTo has to redirect it in a copy. The exception flag lets
  // IsExceptionLink recognise the link.
  auto handler = MakeNode(NodeClass::kEvent, nkEvent, aeNoAmmo);
  auto* data = static_cast<EventHandler&>(*handler).Data();
  data->failedAction = &fire;
  data->exception = true;
  AppendLink(fire.next, std::move(handler));
}

// The link goes to the front because a chain is followed through the first link; handlers stand
// behind it.
void AddDefaultLink(StandartAction& node) { node.next.insert(node.next.begin(), std::make_unique<ActionLink>()); }

// A link is an exception handler's when its node is a handler with the flag.
bool IsExceptionLink(const ActionLink& link) {
  if (!link.action || link.action->Class() != NodeClass::kEvent) return false;
  const auto* data = static_cast<const EventHandler&>(*link.action).Data();
  return data && data->exception;
}

// Makes the object without InitKind, so it has no default links or data yet. The kind counts only
// for plain and continuous nodes, the type only for parametrized, control and event ones.
std::unique_ptr<StandartAction> MakeNodeOfClass(NodeClass cls, int kind, int type) {
  switch (cls) {
    case NodeClass::kStandart:
      return std::make_unique<StandartAction>(kind);
    case NodeClass::kContinuous:
      return std::make_unique<StandartActionContinuous>(kind);
    case NodeClass::kParametrized:
      return std::make_unique<ParametrizedAction>(nkParametrized, type);
    case NodeClass::kCustom:
      return std::make_unique<CustomAction>();
    case NodeClass::kControl:
      return std::make_unique<ControlNode>(type);
    case NodeClass::kEvent:
      return std::make_unique<EventHandler>(type);
  }
  return nullptr;
}

// Depth first, a node before what hangs below it. Empty links are passed over. The visitor must
// not add or remove links in a list being walked, as that would invalidate the loop.
void VisitLinkNodes(const LinkList& list, const std::function<void(StandartAction&)>& visit) {
  for (const auto& link : list) {
    if (!link->action) continue;
    visit(*link->action);
    link->action->ForEachBelow(visit);
  }
}

}  // namespace

std::string LoadedLevelName() {
  World* w = CurrentWorld();
  if (!w) return {};
  // Either slash ends the folder part, whichever comes last: "a\b/c" gives "c". A name without a
  // slash is returned whole, and without a world the result is empty.
  const std::size_t cut = w->m_LevelName.find_last_of("\\/");
  return cut == std::string::npos ? w->m_LevelName : w->m_LevelName.substr(cut + 1);
}

// ReadNodeRecord picks the class by these words, and the SaveOwn and LoadOwn methods carry them as
// literals. A change in one place has to be made in the others, or saved graphs cannot be read.
const char* NodeClassKey(NodeClass cls) {
  switch (cls) {
    case NodeClass::kStandart:
      return "StandartAction";
    case NodeClass::kContinuous:
      return "StandartActionContinuous";
    case NodeClass::kParametrized:
      return "ParametrizedAction";
    case NodeClass::kCustom:
      return "CustomAction";
    case NodeClass::kControl:
      return "ControlNode";
    case NodeClass::kEvent:
      return "EventHandler";
  }
  return "?";
}

// Logs the refusal and adds it to the list as path, line and text. The context stays usable, so
// reading goes on after it.
void GraphReadContext::Refuse(TextReader& r, const std::string& what, std::uint64_t atLine) {
  const std::uint64_t at = atLine ? atLine : r.Line();
  std::string line = (r.Path().empty() ? std::string("(graph)") : r.Path()) + ":" + std::to_string(at) + ": " + what;
  LogMessage(4, "Behaviour graph %s", line.c_str());
  refusals.push_back(std::move(line));
}

// Only the first break is reported. Once the flag is set the nested readers return one after
// another without taking more text, and their half-read nodes are freed on the way.
void GraphReadContext::Break(TextReader& r, const std::string& what, std::uint64_t atLine) {
  if (broken) return;
  Refuse(r, what + "; the rest is not read", atLine);
  broken = true;
}

ActionLink::ActionLink() = default;
ActionLink::~ActionLink() = default;

// ---- StandartAction ----

StandartAction::StandartAction(int k) : auid(NextAUID++), name(NodeKindName(k)), kind(k) {}

StandartAction::~StandartAction() = default;

void StandartAction::InitKind(bool noDefaults) {
  // Kinds that the switch does not name end with no data at all.
  sa.reset();
  switch (kind) {
    case nkEndOfSubAction:
      sa = std::make_unique<SAEndOfSubActionData>();
      break;
    case nkPrimitive:
      sa = std::make_unique<SAPrimitiveData>();
      break;
    case nkGo2Point:
    case nkStepTurn:
    case nkFire:
      sa = std::make_unique<SAGoData>();
      break;
    case nkAim:
      sa = std::make_unique<SAAimData>();
      break;
    case nkWait:
    case nkLay:
    case nkSit:
    case nkStand:
    case nkTakeDropGrenade:
    case nkRetreat:
      sa = std::make_unique<SASimpleData>();
      break;
    case nkChooseEnemy:
      sa = std::make_unique<SAGetEnemyData>();
      break;
    case nkFollowPlayer:
      sa = std::make_unique<SAFollowData>();
      break;
    case nkLookAround:
      sa = std::make_unique<SALookAroundData>();
      break;
    default:
      break;
  }
  if (kind == nkSkip || kind == nkReloadAmmo) result.Init(vtBool);
  if (kind == nkGetLastViewedEnemy || kind == nkChooseEnemy) result.Init(vtActor);
  // Cloning asks for no defaults, as CopyParamsTo replaces the links anyway. Data and result type
  // are set before this point, so a node without defaults has them too. A fire node with defaults
  // ends with two links: the empty one first, then the handler.
  if (noDefaults || kind < nkDummy) return;
  AddDefaultLink(*this);
  if (kind == nkFire) AttachNoAmmoHandler(*this);
}

// Makes b a deep copy in content while b keeps its own auid. The links b had are destroyed by the
// assignment to next, and if this node has no data b keeps what InitKind gave it.
void StandartAction::CopyParamsTo(StandartAction& b) const {
  b.result.Assign(result);
  if (sa) b.sa = sa->Clone();
  b.next = CopyLinkList(next);
  // An attached handler that names this node as its failed action names the copy.
  for (auto& link : b.next) {
    // Searching the direct links is enough for the handler AttachNoAmmoHandler adds, since it
    // hangs right below the fire node.
    if (!link->action || link->action->Class() != NodeClass::kEvent) continue;
    auto* data = static_cast<EventHandler&>(*link->action).Data();
    if (data && data->failedAction == this) data->failedAction = &b;
  }
}

bool StandartAction::IsConfigured() const {
  // For these kinds missing data counts as not configured, the same as data that is not set. The
  // other kinds need no parameters here.
  if (kind == nkGo2Point || kind == nkFollowPlayer || IsFireKind()) return sa && sa->IsSet();
  return true;
}

// Searches below the node and not the node itself, which its own link answers for in
// FindLinkByAUID.
ActionLink* StandartAction::FindByAUID(int id) { return FindLinkByAUID(next, id); }

void StandartAction::ForEachBelow(const std::function<void(StandartAction&)>& visit) { VisitLinkNodes(next, visit); }

void StandartAction::Save(TextWriter& w, bool withNext, const GraphWriteContext& ctx) const {
  SaveOwn(w, withNext, ctx);
}

void StandartAction::SaveOwn(TextWriter& w, bool withNext, const GraphWriteContext& ctx) const {
  SaveBase(w, withNext, ctx);
}

bool StandartAction::LoadOwn(TextReader& r, bool withNext, GraphReadContext& ctx) { return LoadBase(r, withNext, ctx); }

// The last section of each node record. LoadBase expects the keys in this order; ResultReceiver
// and SAData are written only when there is something to write, and the reader treats them as
// optional.
void StandartAction::SaveBase(TextWriter& w, bool withNext, const GraphWriteContext& ctx) const {
  w.WriteKey("StandartAction");
  w.WriteKey("AUID");
  w.WriteInt(auid);
  w.WriteKey("Type");
  w.WriteInt(kind);
  result.Save(w);
  w.WriteKey("SubAction");
  w.WriteByte(subAction ? 1 : 0);
  if (resultReceiver) {
    w.WriteKey("ResultReceiver");
    w.WriteInt(resultReceiver->auid);
  }
  if (sa) {
    w.WriteKey("SAData");
    sa->Save(w, ctx);
  }
  if (withNext) {
    w.WriteKey("Next");
    WriteLinkList(w, next, ctx);
  }
}

bool StandartAction::LoadBase(TextReader& r, bool withNext, GraphReadContext& ctx) {
  if (!ExpectNodeKey(r, ctx, "StandartAction") || !ExpectNodeKey(r, ctx, "AUID")) return false;
  auid = ReadGraphId(r, "AUID");
  // Nodes made later must not repeat an id from the file: reading 41 while NextAUID is 10 moves it
  // to 42. The range is tested again because a refused id also gets here.
  if (auid >= 0 && auid <= kMaxGraphId && NextAUID <= auid) NextAUID = auid + 1;
  if (!ExpectNodeKey(r, ctx, "Type")) return false;
  std::uint64_t line = 0;
  kind = ReadIntWithLine(r, line);
  // A wrong kind is only noted. The rest of the record is still read, so that the reader ends
  // behind it and the nodes that follow are not lost.
  if (kind < 0 || kind >= kNodeKindCount) {
    RefuseNode("node kind " + std::to_string(kind) + " outside 0.." + std::to_string(kNodeKindCount - 1), line);
  } else if (!KindFitsClass(Class(), kind)) {
    RefuseNode(std::string("node kind ") + std::to_string(kind) + " in a \"" + NodeClassKey(Class()) + "\" record",
               line);
  } else if (Class() != NodeClass::kCustom) {
    // A custom action is left out because its LoadOwn has already read a name of its own.
    name = NodeKindName(kind);
  }
  if (!ReadValueRecord(r, ctx, result)) return false;
  if (!ExpectNodeKey(r, ctx, "SubAction")) return false;
  subAction = r.ReadBool();
  if (r.IsKeyword("ResultReceiver", true)) {
    const int id = r.ReadInt();
    // An id out of range is treated as no receiver and does not refuse the node.
    resultReceiverAUID = id >= 0 && id <= kMaxGraphId ? id : -1;
  }
  if (r.IsKeyword("SAData", true)) {
    sa = CreateSAData(r, ctx);
    if (ctx.broken) return false;
  }
  if (withNext) {
    if (!ExpectNodeKey(r, ctx, "Next")) return false;
    // ReadLinkList appends, so the node must come here without default links; that is why
    // ReadNodeRecord does not call InitKind.
    if (!ReadLinkList(r, next, ctx)) return false;
  }
  return true;
}

// ---- StandartActionContinuous ----

void StandartActionContinuous::CopyParamsTo(StandartAction& b) const {
  StandartAction::CopyParamsTo(b);
  // The class of b is tested before the cast because CloneNode chooses it by kind, and a plain
  // node has no sub-actions to fill.
  if (b.Class() == NodeClass::kContinuous)
    static_cast<StandartActionContinuous&>(b).subActions = CopyLinkList(subActions);
}

ActionLink* StandartActionContinuous::FindByAUID(int id) {
  // Sub-actions are searched before the following links, the order in which ForEachBelow also
  // visits them.
  if (ActionLink* l = FindLinkByAUID(subActions, id)) return l;
  return StandartAction::FindByAUID(id);
}

void StandartActionContinuous::ForEachBelow(const std::function<void(StandartAction&)>& visit) {
  VisitLinkNodes(subActions, visit);
  StandartAction::ForEachBelow(visit);
}

void StandartActionContinuous::SaveOwn(TextWriter& w, bool withNext, const GraphWriteContext& ctx) const {
  w.WriteKey("StandartActionContinuous");
  w.WriteKey("SubActions");
  WriteLinkList(w, subActions, ctx);
  SaveBase(w, withNext, ctx);
}

bool StandartActionContinuous::LoadOwn(TextReader& r, bool withNext, GraphReadContext& ctx) {
  if (!ExpectNodeKey(r, ctx, "StandartActionContinuous") || !ExpectNodeKey(r, ctx, "SubActions")) return false;
  if (!ReadLinkList(r, subActions, ctx)) return false;
  return LoadBase(r, withNext, ctx);
}

// ---- ParametrizedAction ----

void ParametrizedAction::InitKind(bool noDefaults) {
  sa.reset();
  // Goes by the action type, as the kind is the same for all plain parametrized nodes. The
  // parameter type set here decides which children CanAccept lets in, and the result type decides
  // which node can take this one as a child.
  switch (actionType) {
    case patFireToMonster:
      sa = std::make_unique<SAFireData>();
      parameter.Init(vtActor);
      if (!noDefaults) {
        AddDefaultLink(*this);
        AttachNoAmmoHandler(*this);
      }
      break;
    case patGetRoleOfEnemy:
    case patGetDistToEnemy:
      sa = std::make_unique<SASimpleData>();
      parameter.Init(vtActor);
      result.Init(actionType == patGetRoleOfEnemy ? vtRole : vtDistance);
      if (!noDefaults) AddDefaultLink(*this);
      break;
    default:
      break;
  }
}

void ParametrizedAction::CopyParamsTo(StandartAction& b) const {
  StandartAction::CopyParamsTo(b);
  // A dynamic cast rather than a class test: custom, control and event nodes derive from this
  // class too and need these fields.
  auto* p = dynamic_cast<ParametrizedAction*>(&b);
  if (!p) return;
  p->actionType = actionType;
  p->preprocessing = preprocessing;
  p->parameter = parameter;
  if (action) {
    p->action = CloneNode(*action);
    // The base copy does not carry resultReceiver over, so the child's clone has to be told that
    // it reports to the copy and not to the original.
    p->action->resultReceiver = p;
  }
}

// The child hangs in no link, so its own id is not matched here; FindLinkByAUID answers for it
// with the link of the parent.
ActionLink* ParametrizedAction::FindByAUID(int id) {
  if (action) {
    if (ActionLink* l = action->FindByAUID(id)) return l;
  }
  return StandartAction::FindByAUID(id);
}

void ParametrizedAction::ForEachBelow(const std::function<void(StandartAction&)>& visit) {
  if (action) {
    visit(*action);
    action->ForEachBelow(visit);
  }
  StandartAction::ForEachBelow(visit);
}

bool ParametrizedAction::CanAccept(const StandartAction& child) const {
  return child.kind != nkEvent && child.kind != nkControl && parameter.type == child.result.type;
}

// Takes the child over and returns what the caller has to keep: null when it was added, the child
// itself when it was refused, or the former child in a custom action, which holds just one and
// does not check it.
std::unique_ptr<StandartAction> ParametrizedAction::SetAction(std::unique_ptr<StandartAction> child) {
  if (!child) return nullptr;
  if (actionType == patCustom) {
    std::swap(action, child);
    return child;
  }
  // Children are chained through their first links, so a newcomer must bring no followers. Empty
  // links are no obstacle.
  const bool hasFilledLink =
      std::any_of(child->next.begin(), child->next.end(), [](const auto& l) { return l->action != nullptr; });
  if (hasFilledLink || !CanAccept(*child)) return child;
  child->resultReceiver = this;
  if (!action) {
    action = std::move(child);
    return nullptr;
  }
  // The new child runs after the last one of the chain of first links.
  StandartAction* last = action.get();
  while (!last->next.empty() && last->next.front()->action) last = last->next.front()->action.get();
  // The last node may have no link at all or an empty first one; both end up with the new child in
  // the first link. With A followed by B, adding C puts it into the first link of B.
  if (last->next.empty()) last->next.push_back(std::make_unique<ActionLink>());
  last->next.front()->action = std::move(child);
  return nullptr;
}

std::unique_ptr<StandartAction> ParametrizedAction::DetachAction(StandartAction* child) {
  // The slot is the owning pointer itself, either the action field or a link's node, so the head
  // and later nodes are taken out the same way. Taking B out of A, B, C leaves C in A's first link
  // and returns B. A node outside the chain gives null.
  std::unique_ptr<StandartAction>* slot = &action;
  while (*slot && slot->get() != child) {
    StandartAction& n = **slot;
    if (n.next.empty()) return nullptr;
    slot = &n.next.front()->action;
  }
  if (!*slot) return nullptr;
  std::unique_ptr<StandartAction> taken = std::move(*slot);
  // The removed node's first successor takes its place.
  if (!taken->next.empty()) *slot = std::move(taken->next.front()->action);
  taken->resultReceiver = nullptr;
  return taken;
}

// The result becomes the parameter. A fire action also aims by it: the payload of an actor value
// is the target, and a value of another type clears the target to -1.
void ParametrizedAction::ReceiveResult(const StandartAction& from) {
  parameter = from.result;
  if (actionType == patFireToMonster && sa && sa->classCode == sdFire) {
    static_cast<SAFireData&>(*sa).target = parameter.type == vtActor ? parameter.payload : -1;
  }
}

void ParametrizedAction::SaveOwn(TextWriter& w, bool withNext, const GraphWriteContext& ctx) const {
  SaveParametrized(w, withNext, ctx);
}

bool ParametrizedAction::LoadOwn(TextReader& r, bool withNext, GraphReadContext& ctx) {
  return LoadParametrized(r, withNext, ctx);
}

// Kept apart from SaveOwn so that the derived classes can write their own keys first and then this
// section. withNext is passed on to the child as well.
void ParametrizedAction::SaveParametrized(TextWriter& w, bool withNext, const GraphWriteContext& ctx) const {
  w.WriteKey("ParametrizedAction");
  if (action) {
    w.WriteKey("Action");
    WriteNodeRecord(w, *action, withNext, ctx);
  }
  w.WriteKey("ActionType");
  w.WriteInt(actionType);
  w.WriteKey("Preprocessing");
  w.WriteByte(preprocessing ? 1 : 0);
  parameter.Save(w);
  SaveBase(w, withNext, ctx);
}

bool ParametrizedAction::LoadParametrized(TextReader& r, bool withNext, GraphReadContext& ctx) {
  if (!ExpectNodeKey(r, ctx, "ParametrizedAction")) return false;
  if (r.IsKeyword("Action", true)) {
    // Null without a broken context means that the child was refused; this node is still good and
    // goes on with an empty slot.
    action = ReadNodeRecord(r, withNext, ctx);
    if (ctx.broken) return false;
  }
  if (!ExpectNodeKey(r, ctx, "ActionType")) return false;
  std::uint64_t line = 0;
  actionType = ReadIntWithLine(r, line);
  if (actionType < 0 || actionType >= kParamActionTypeCount) {
    RefuseNode("action type " + std::to_string(actionType) + " outside 0.." + std::to_string(kParamActionTypeCount - 1),
               line);
  } else if (!ActionTypeFitsClass(Class(), actionType)) {
    RefuseNode("action type " + std::to_string(actionType) + " in a \"" + NodeClassKey(Class()) + "\" record", line);
  }
  if (!ExpectNodeKey(r, ctx, "Preprocessing")) return false;
  preprocessing = r.ReadBool();
  if (!ReadValueRecord(r, ctx, parameter)) return false;
  return LoadBase(r, withNext, ctx);
}

// ---- CustomAction ----

void CustomAction::CopyParamsTo(StandartAction& b) const {
  ParametrizedAction::CopyParamsTo(b);
  if (b.Class() != NodeClass::kCustom) return;
  auto& c = static_cast<CustomAction&>(b);
  c.customType = customType;
  c.name = name;
}

void CustomAction::SaveOwn(TextWriter& w, bool withNext, const GraphWriteContext& ctx) const {
  w.WriteKey("CustomAction");
  w.WriteKey("Name");
  w.WriteQuoted(name);
  w.WriteKey("CustomType");
  w.WriteInt(customType);
  SaveParametrized(w, withNext, ctx);
}

bool CustomAction::LoadOwn(TextReader& r, bool withNext, GraphReadContext& ctx) {
  if (!ExpectNodeKey(r, ctx, "CustomAction") || !ExpectNodeKey(r, ctx, "Name")) return false;
  const std::uint64_t line = NextTokenLine(r);
  name = r.ReadQuoted();
  // The name is cut and reading goes on, since the node is dropped only after its record has been
  // read to the end.
  if (name.size() > std::size_t(kMaxNodeNameLength)) {
    RefuseNode(
        "a name of " + std::to_string(name.size()) + " bytes (at most " + std::to_string(kMaxNodeNameLength) + ")",
        line);
    name.resize(kMaxNodeNameLength);
  }
  if (!ExpectNodeKey(r, ctx, "CustomType")) return false;
  customType = r.ReadInt();
  return LoadParametrized(r, withNext, ctx);
}

// ---- ControlNode ----

void ControlNode::InitKind(bool noDefaults) {
  sa.reset();
  if (controlType != ctIf) return;
  parameter.Init(vtBool);
  if (noDefaults) return;
  // An if has one link for each outcome, and options holds the bool value the link stands for.
  AppendLink(next).options = 1;
  AppendLink(next).options = 0;
}

void ControlNode::CopyParamsTo(StandartAction& b) const {
  ParametrizedAction::CopyParamsTo(b);
  if (b.Class() == NodeClass::kControl) static_cast<ControlNode&>(b).controlType = controlType;
}

// The types need not match as in the base class, because a switch takes its parameter type from
// the child. A control node that is neither an if nor a switch holds no child.
bool ControlNode::CanAccept(const StandartAction& child) const {
  return (controlType == ctIf || controlType == ctSwitch) && child.kind != nkEvent && child.kind != nkControl;
}

std::unique_ptr<StandartAction> ControlNode::SetAction(std::unique_ptr<StandartAction> child) {
  if (!child) return nullptr;
  const bool hasFilledLink =
      std::any_of(child->next.begin(), child->next.end(), [](const auto& l) { return l->action != nullptr; });
  // Tested before the old child is detached, so that a refused newcomer leaves the switch as it
  // was.
  if (hasFilledLink || !CanAccept(*child)) return child;
  std::unique_ptr<StandartAction> old;
  // A switch gives up its former child and returns it to the caller, while an if keeps its
  // children and the base class chains the new one behind them.
  if (controlType == ctSwitch && action) old = DetachAction(action.get());
  StandartAction* added = child.get();
  std::unique_ptr<StandartAction> refused = ParametrizedAction::SetAction(std::move(child));
  if (refused) return refused;
  if (controlType == ctSwitch && action.get() == added) RetypeSwitch();
  return old;
}

std::unique_ptr<StandartAction> ControlNode::DetachAction(StandartAction* child) {
  if (controlType == ctGoto) return nullptr;
  std::unique_ptr<StandartAction> taken = ParametrizedAction::DetachAction(child);
  if (controlType == ctSwitch && taken) {
    parameter.Init(vtNone);
    // The value links belong to the type of the lost child, so they go, together with the nodes
    // that hang in them. Links of exception handlers do not depend on the value and stay.
    std::erase_if(next, [](const auto& l) { return !IsExceptionLink(*l); });
  }
  return taken;
}

void ControlNode::RetypeSwitch() {
  if (!action) return;
  // An actor result is switched on as a bool, so it gets two links and not one for each actor.
  const int t = action->result.type == vtActor ? vtBool : action->result.type;
  parameter.Init(t);
  // The old value links are destroyed with the nodes below them, so a switch has to be filled
  // again after its type is set.
  std::erase_if(next, [](const auto& l) { return !IsExceptionLink(*l); });
  std::vector<int> values;
  if (t == vtRole) values = {0, 1, 2, 3};
  if (t == vtDistance) values = {1, 2, 3};
  if (t == vtBool) values = {1, 0};
  for (int v : values) {
    auto link = std::make_unique<ActionLink>();
    link->options = v;
    // Inserting at the front reverses the list: distances 1, 2, 3 end as links 3, 2, 1, and a bool
    // ends as 0, 1. The handler links stay behind them.
    next.insert(next.begin(), std::move(link));
  }
}

void ControlNode::ReceiveResult(const StandartAction& from) {
  if (controlType == ctIf) {
    // The head of the chain sets the value afresh and each later child is joined to it by "and":
    // results 1, 0, 1 leave 1, then 0, then 0. The head therefore has to report first, or the
    // value of the previous run would count.
    if (&from != action.get()) {
      const bool both = parameter.payload != 0 && from.result.payload != 0;
      parameter.payload = both ? 1 : 0;
    } else {
      parameter.Assign(from.result);
    }
  } else if (controlType == ctSwitch) {
    parameter.Assign(from.result);
  }
}

void ControlNode::SaveOwn(TextWriter& w, bool withNext, const GraphWriteContext& ctx) const {
  w.WriteKey("ControlNode");
  w.WriteKey("ControlType");
  w.WriteInt(controlType);
  SaveParametrized(w, withNext, ctx);
}

bool ControlNode::LoadOwn(TextReader& r, bool withNext, GraphReadContext& ctx) {
  if (!ExpectNodeKey(r, ctx, "ControlNode") || !ExpectNodeKey(r, ctx, "ControlType")) return false;
  std::uint64_t line = 0;
  controlType = ReadIntWithLine(r, line);
  if (controlType < 0 || controlType >= kControlTypeCount)
    RefuseNode("control type " + std::to_string(controlType) + " outside 0.." + std::to_string(kControlTypeCount - 1),
               line);
  return LoadParametrized(r, withNext, ctx);
}

// ---- EventHandler ----

void EventHandler::InitKind(bool) {
  // The flag is ignored because a handler has no default links. The event data is made in every
  // case, as AttachNoAmmoHandler writes to it straight away.
  sa = std::make_unique<SAEventData>();
  parameter.Init(eventType == aeNoAmmo ? vtBool : vtNone);
}

void EventHandler::CopyParamsTo(StandartAction& b) const {
  ParametrizedAction::CopyParamsTo(b);
  if (b.Class() == NodeClass::kEvent) static_cast<EventHandler&>(b).eventType = eventType;
}

// Returns the former body, so the caller decides what becomes of it. Passing null empties the
// handler. The node is taken as it is, without the tests SetAction makes.
std::unique_ptr<StandartAction> EventHandler::AttachHandlerBody(std::unique_ptr<StandartAction> node) {
  std::swap(action, node);
  return node;
}

// The move is written out because a member is not moved by a plain return; it leaves the handler
// without a body.
std::unique_ptr<StandartAction> EventHandler::DetachHandlerBody() { return std::move(action); }

void EventHandler::ReceiveResult(const StandartAction& from) {
  if (eventType == aeNoAmmo) parameter = from.result;
}

void EventHandler::SaveOwn(TextWriter& w, bool withNext, const GraphWriteContext& ctx) const {
  w.WriteKey("EventHandler");
  w.WriteKey("EventType");
  w.WriteInt(eventType);
  SaveParametrized(w, withNext, ctx);
}

bool EventHandler::LoadOwn(TextReader& r, bool withNext, GraphReadContext& ctx) {
  if (!ExpectNodeKey(r, ctx, "EventHandler") || !ExpectNodeKey(r, ctx, "EventType")) return false;
  std::uint64_t line = 0;
  eventType = ReadIntWithLine(r, line);
  if (eventType < 0 || eventType >= kAIEventTypeCount)
    RefuseNode("event type " + std::to_string(eventType) + " outside 0.." + std::to_string(kAIEventTypeCount - 1),
               line);
  if (!LoadParametrized(r, withNext, ctx)) return false;
  // A handler works on its event data; one read without keeps a fresh one.
  if (!sa || sa->classCode != sdEvent) {
    // Reading does not run InitKind, so this is the only place where a handler read without event
    // data gets it. The owner is the actor the graph is being read for.
    sa = std::make_unique<SAEventData>();
    static_cast<SAEventData&>(*sa).owner = ctx.actor;
  }
  return true;
}

// ---- free operations ----

std::unique_ptr<StandartAction> MakeNode(NodeClass cls, int kind, int type, bool noDefaults) {
  std::unique_ptr<StandartAction> n = MakeNodeOfClass(cls, kind, type);
  // Called after construction because it is virtual: from a base constructor the version of the
  // derived class would not run.
  if (n) n->InitKind(noDefaults);
  return n;
}

// Chooses the class that goes with the kind. CloneNode makes the same choice, so a new kind with a
// class of its own has to be added to both.
std::unique_ptr<StandartAction> MakePaletteNode(int kind, int type) {
  switch (kind) {
    case nkEvent:
      return MakeNode(NodeClass::kEvent, kind, type);
    case nkControl:
      return MakeNode(NodeClass::kControl, kind, type);
    case nkCustom:
      return MakeNode(NodeClass::kCustom, kind, type);
    case nkParametrized:
      return MakeNode(NodeClass::kParametrized, kind, type);
    case nkGo2Point:
      return MakeNode(NodeClass::kContinuous, kind, type);
    default:
      return MakeNode(NodeClass::kStandart, kind, type);
  }
}

// The copy gets an AUID of its own, and so do the nodes below it, so ids that name the source do
// not lead to the copy. It is made without defaults because CopyParamsTo brings the source's
// links.
std::unique_ptr<StandartAction> CloneNode(const StandartAction& source) {
  std::unique_ptr<StandartAction> n;
  switch (source.kind) {
    case nkEvent:
      n = MakeNode(NodeClass::kEvent, nkEvent,
                   source.Class() == NodeClass::kEvent ? static_cast<const EventHandler&>(source).eventType : 0, true);
      break;
    case nkControl:
      n = MakeNode(NodeClass::kControl, nkControl,
                   source.Class() == NodeClass::kControl ? static_cast<const ControlNode&>(source).controlType : 0,
                   true);
      break;
    case nkCustom:
      n = MakeNode(NodeClass::kCustom, nkCustom, 0, true);
      break;
    case nkParametrized: {
      const auto* p = dynamic_cast<const ParametrizedAction*>(&source);
      n = MakeNode(NodeClass::kParametrized, nkParametrized, p ? p->actionType : 0, true);
      break;
    }
    case nkGo2Point:
      n = MakeNode(NodeClass::kContinuous, nkGo2Point, 0, true);
      break;
    default:
      n = MakeNode(NodeClass::kStandart, source.kind, 0, true);
      break;
  }
  source.CopyParamsTo(*n);
  return n;
}

LinkList CopyLinkList(const LinkList& list) {
  LinkList out;
  out.reserve(list.size());
  for (const auto& l : list) {
    auto c = std::make_unique<ActionLink>();
    // Goes down the whole tree, as CloneNode copies the node's own links through this function
    // again.
    if (l->action) c->action = CloneNode(*l->action);
    c->monster = l->monster;
    c->options = l->options;
    c->period = l->period;
    c->time = l->time;
    c->processing = l->processing;
    c->masterActionType = l->masterActionType;
    c->startAngle = l->startAngle;
    c->x = l->x;
    c->y = l->y;
    out.push_back(std::move(c));
  }
  return out;
}

// The link returned lives on the heap, so the reference stays good when the list grows later.
ActionLink& AppendLink(LinkList& list, std::unique_ptr<StandartAction> node) {
  list.push_back(std::make_unique<ActionLink>());
  list.back()->action = std::move(node);
  return *list.back();
}

ActionLink* FindLinkByAUID(const LinkList& list, int id) {
  for (const auto& l : list) {
    StandartAction* n = l->action.get();
    if (!n) continue;
    if (n->auid == id) return l.get();
    // A child has no link of its own, so the link of its parent answers: if handler 11 holds body
    // 12, a search for 12 gives the link of 11.
    if (n->kind >= nkEvent && n->kind <= nkParametrized && n->Child() && n->Child()->auid == id) return l.get();
    if (ActionLink* found = n->FindByAUID(id)) return found;
  }
  return nullptr;
}

StandartAction* FindNodeByAUID(const LinkList& list, int id) {
  StandartAction* found = nullptr;
  ForEachNode(list, [&](StandartAction& n) {
    // The walk cannot be stopped, so the first match is kept and the rest are passed over. A child
    // is found as itself here, not through its parent.
    if (!found && n.auid == id) found = &n;
  });
  return found;
}

void ForEachNode(const LinkList& list, const std::function<void(StandartAction&)>& visit) {
  VisitLinkNodes(list, visit);
}

void WriteNodeRecord(TextWriter& w, const StandartAction& node, bool withNext, const GraphWriteContext& ctx) {
  node.Save(w, withNext, ctx);
}

std::unique_ptr<StandartAction> ReadNodeRecord(TextReader& r, bool withNext, GraphReadContext& ctx) {
  if (ctx.broken) return nullptr;
  // Nested records are read by recursion, so the depth is limited to keep the stack from running
  // out. The records below the limit are not skipped, hence a break and not a refusal.
  if (ctx.depth >= kMaxGraphDepth) {
    ctx.Break(r, "nodes nested deeper than " + std::to_string(kMaxGraphDepth));
    return nullptr;
  }
  const std::string key = r.PeekToken();
  r.Rewind();
  NodeClass cls = NodeClass::kStandart;
  bool named = false;
  for (NodeClass c : {NodeClass::kStandart, NodeClass::kContinuous, NodeClass::kParametrized, NodeClass::kCustom,
                      NodeClass::kControl, NodeClass::kEvent}) {
    if (key == NodeClassKey(c)) {
      cls = c;
      named = true;
      break;
    }
  }
  if (!named) {
    // The unknown word is left in the text, and the caller reads on from it.
    ctx.Refuse(r, "\"" + key.substr(0, 40) + "\" names no node class; the slot stays empty");
    return nullptr;
  }
  // The kind and type given here are placeholders that LoadOwn overwrites; only the class matters.
  std::unique_ptr<StandartAction> node = MakeNodeOfClass(cls, cls == NodeClass::kStandart ? nkNone : nkGo2Point, 0);
  // The record carries the node's AUID: the one construction took goes back.
  --NextAUID;
  const std::uint64_t line = r.Line();
  // Each record has a refusal of its own while the outer one waits, so a bad node costs its own
  // slot and not that of its parent.
  NodeRefusal refusal;
  NodeRefusal* outer = gNodeRefusal;
  gNodeRefusal = &refusal;
  ++ctx.depth;
  const bool intact = node->LoadOwn(r, withNext, ctx);
  --ctx.depth;
  gNodeRefusal = outer;
  if (!intact || ctx.broken) return nullptr;
  // By now the record has been read to its end, so the caller can go on with the next key. The
  // refused node is freed along with what was read below it.
  if (!refusal.what.empty()) {
    const std::string where = " in the node record from line " + std::to_string(line);
    ctx.Refuse(r, refusal.what + where + "; the slot stays empty", refusal.line);
    return nullptr;
  }
  return node;
}

void WriteLinkList(TextWriter& w, const LinkList& list, const GraphWriteContext& ctx) {
  w.WriteKey("Count");
  w.WriteInt(int(list.size()));
  for (const auto& l : list) {
    w.WriteKey("ActionList");
    w.WriteKey("Options");
    w.WriteInt(l->options);
    // The key is left out for -1, and the reader then keeps the link's initial value.
    if (l->monster != -1) {
      w.WriteKey("Monster");
      w.WriteInt(l->monster);
    }
    w.WriteKey("Period");
    w.WriteFloat(l->period);
    w.WriteKey("Time");
    w.WriteFloat(l->time);
    w.WriteKey("Processing");
    w.WriteByte(l->processing ? 1 : 0);
    w.WriteKey("MasterActionType");
    w.WriteInt(l->masterActionType);
    w.WriteKey("StartAngle");
    w.WriteVector(l->startAngle);
    w.WriteKey("X");
    w.WriteInt(l->x);
    w.WriteKey("Y");
    w.WriteInt(l->y);
    if (l->action) {
      w.WriteKey("Action");
      WriteNodeRecord(w, *l->action, true, ctx);
    }
  }
}

bool ReadLinkList(TextReader& r, LinkList& out, GraphReadContext& ctx, bool byReference) {
  if (ctx.broken) return false;
  if (!ExpectNodeKey(r, ctx, "Count")) return false;
  const int count = r.ReadInt();
  // Tested before anything is read, so a damaged number cannot make the list grow without limit.
  // Zero or a negative count gives an empty list.
  if (count > kMaxLinkCount) {
    ctx.Break(r, "\"Count\" " + std::to_string(count) + " above " + std::to_string(kMaxLinkCount));
    return false;
  }
  for (int i = 0; i < count; ++i) {
    if (!ExpectNodeKey(r, ctx, "ActionList") || !ExpectNodeKey(r, ctx, "Options")) return false;
    auto link = std::make_unique<ActionLink>();
    link->options = r.ReadInt();
    if (r.IsKeyword("Monster", true)) link->monster = r.ReadInt();
    if (!ExpectNodeKey(r, ctx, "Period")) return false;
    link->period = r.ReadFloat();
    if (!ExpectNodeKey(r, ctx, "Time")) return false;
    link->time = r.ReadFloat();
    if (!ExpectNodeKey(r, ctx, "Processing")) return false;
    link->processing = r.ReadBool();
    if (!ExpectNodeKey(r, ctx, "MasterActionType")) return false;
    link->masterActionType = r.ReadInt();
    if (!ExpectNodeKey(r, ctx, "StartAngle")) return false;
    r.ReadVector(&link->startAngle);
    if (!ExpectNodeKey(r, ctx, "X")) return false;
    link->x = r.ReadInt();
    if (!ExpectNodeKey(r, ctx, "Y")) return false;
    link->y = r.ReadInt();
    // NaN fails every comparison and infinity never runs down, so neither can serve as a timer;
    // both are replaced by finite values.
    if (!std::isfinite(link->period)) link->period = 1000000.0f;
    if (!std::isfinite(link->time)) link->time = 0;
    if (r.IsKeyword("Action", true)) {
      link->action = ReadNodeRecord(r, true, ctx);
      if (ctx.broken) return false;
    } else if (r.IsKeyword("ActionAUID", true)) {
      // A list that owns its nodes cannot point at one another list owns.
      const int id = r.ReadInt();
      // The id is taken from the text in both cases to keep the place. In a list by reference it
      // is only stored, and ResolveGraphRefs does not look it up.
      if (byReference) {
        link->actionAUID = id;
      } else {
        ctx.Refuse(r, "\"ActionAUID\" in a list that owns its nodes; the link stays empty");
      }
    }
    // A link whose node was refused is kept too, with its options and place in the list.
    out.push_back(std::move(link));
  }
  return true;
}

// Turns the ids read from the file into pointers. It must run when the lists searched are
// complete, since a node may name one that stands further on. An id that is not found gives null.
void ResolveGraphRefs(const LinkList& list, const std::vector<const LinkList*>& lookIn) {
  auto findNode = [&](int id) -> StandartAction* {
    // The lists are searched in the order given, so the first one wins if an id occurs twice.
    for (const LinkList* l : lookIn) {
      if (StandartAction* n = FindNodeByAUID(*l, id)) return n;
    }
    return nullptr;
  };
  auto findLink = [&](int id) -> ActionLink* {
    for (const LinkList* l : lookIn) {
      if (ActionLink* k = FindLinkByAUID(*l, id)) return k;
    }
    return nullptr;
  };
  ForEachNode(list, [&](StandartAction& n) {
    if (n.resultReceiverAUID != -1) {
      n.resultReceiver = findNode(n.resultReceiverAUID);
      // Setting the id to -1 marks it as done, so a second run leaves the pointer alone.
      n.resultReceiverAUID = -1;
    }
    if (!n.sa) return;
    if (n.sa->classCode == sdEvent) {
      auto& d = static_cast<SAEventData&>(*n.sa);
      // Without an id the pointer is left as it is; a null here would wipe out one set in another
      // way.
      if (d.failedActionAUID != -1) d.failedAction = findNode(d.failedActionAUID);
      if (d.failedSubActionAUID != -1) d.failedSubAction = findLink(d.failedSubActionAUID);
      d.failedActionAUID = d.failedSubActionAUID = -1;
    } else if (n.sa->classCode == sdEndOfSubAction) {
      auto& d = static_cast<SAEndOfSubActionData&>(*n.sa);
      if (d.linkAUID != -1) d.link = findLink(d.linkAUID);
      d.linkAUID = -1;
    }
  });
}

}  // namespace graph
