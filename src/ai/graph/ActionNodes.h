// Behaviour graph nodes: a tree whose nodes each hold a list of outgoing
// links (successors, branches and attached exception handlers); the
// parametrized family also holds a child that computes its parameter. Nodes
// and their text records (actor saves, the modeler's export, custom actions).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ai/graph/GraphValues.h"
#include "ai/graph/SubActionData.h"
#include "core/MathTypes.h"

class ActionExecutor;
class TextReader;
class TextWriter;
class ZMonster;

namespace graph {

class StandartAction;

// One entry of an action list.
struct ActionLink {
  std::unique_ptr<StandartAction> action;  // null: an open slot
  int monster = -1;                        // GUMID of an actor bound to the link
  int options = 0;                         // the branch value
  // The sub-action timer (sub-action lists only).
  float period = 1000000.0f;
  float time = 0;
  bool processing = true;
  int masterActionType = -1;
  Vec3 startAngle;
  // The editor's place of the link in the tree drawing.
  int x = 0;
  int y = 0;
  bool collapsed = false;
  // A by-reference list names a node of the graph instead of owning one.
  int actionAUID = -1;

  ActionLink();
  ~ActionLink();
  ActionLink(const ActionLink&) = delete;
  ActionLink& operator=(const ActionLink&) = delete;
};

using LinkList = std::vector<std::unique_ptr<ActionLink>>;

// The node classes, as their records name them.
enum class NodeClass { kStandart, kContinuous, kParametrized, kCustom, kControl, kEvent };
const char* NodeClassKey(NodeClass cls);

// How a graph is read: who for, on which level, and what was refused.
struct GraphReadContext {
  ::ActionExecutor* executor = nullptr;  // references by AUID also look here
  ZMonster* actor = nullptr;             // the actor queued-action records are read for
  std::string levelName;                 // the loaded level ("" none)
  // Each refused record: "FILE:LINE: what".
  std::vector<std::string> refusals;
  // The read cannot go on (the text lost its place); what was read is dropped.
  bool broken = false;
  int depth = 0;

  // Logs and records a refusal at the line (0: the reader's).
  void Refuse(TextReader& r, const std::string& what, std::uint64_t atLine = 0);
  // As Refuse, and the read stops.
  void Break(TextReader& r, const std::string& what, std::uint64_t atLine = 0);
};

struct GraphWriteContext {
  std::string levelName;  // the loaded level ("" none): recorded walks are written only on one
};

// The loaded level's name ("DEMO"), "" without a level: recorded walks are
// kept only on the level they were recorded on.
std::string LoadedLevelName();

// The deepest nesting of node records a reader follows.
inline constexpr int kMaxGraphDepth = 256;
// The most links one list record may hold.
inline constexpr int kMaxLinkCount = 4096;

class StandartAction {
 public:
  // A node of the kind with a new AUID, its kind name, a false bool result.
  // Use MakeNode: the kind's set-up runs after construction.
  explicit StandartAction(int kind);
  virtual ~StandartAction();
  StandartAction(const StandartAction&) = delete;
  StandartAction& operator=(const StandartAction&) = delete;

  virtual NodeClass Class() const { return NodeClass::kStandart; }
  // The kind's set-up: SA data, and unless noDefaults the default links.
  virtual void InitKind(bool noDefaults);
  // Copies result, SA data and the Next list (the families add theirs).
  virtual void CopyParamsTo(StandartAction& b) const;
  virtual bool IsConfigured() const;
  virtual bool IsPathKind() const { return kind == nkGo2Point || kind == nkStepTurn; }
  virtual bool IsFireKind() const { return kind == nkFire; }
  virtual bool HasSubActions() const { return false; }
  // The link (of the sub-lists, depth first) whose node has the id.
  virtual ActionLink* FindByAUID(int id);
  // Every node below this one (children, sub-actions, successors).
  virtual void ForEachBelow(const std::function<void(StandartAction&)>& visit);
  // The parametrized family's child (null for the others).
  virtual StandartAction* Child() const { return nullptr; }
  // A handler takes the node as its body and gives back the previous one;
  // other nodes give the node back (refused).
  virtual std::unique_ptr<StandartAction> AttachHandlerBody(std::unique_ptr<StandartAction> node) { return node; }
  // A handler gives its body up (null when it has none); others nothing.
  virtual std::unique_ptr<StandartAction> DetachHandlerBody() { return nullptr; }

  // The record; withNext adds the Next list.
  void Save(TextWriter& w, bool withNext, const GraphWriteContext& ctx) const;

  int auid = 0;
  std::string name;
  int kind = nkNone;
  ActionValue result{vtBool};
  StandartAction* resultReceiver = nullptr;  // not owned
  int resultReceiverAUID = -1;               // read reference
  bool subAction = false;
  std::unique_ptr<SAData> sa;
  LinkList next;

 protected:
  friend std::unique_ptr<StandartAction> ReadNodeRecord(TextReader&, bool, GraphReadContext&);
  // The class's own keys before the base record.
  virtual void SaveOwn(TextWriter& w, bool withNext, const GraphWriteContext& ctx) const;
  virtual bool LoadOwn(TextReader& r, bool withNext, GraphReadContext& ctx);
  // The base record.
  void SaveBase(TextWriter& w, bool withNext, const GraphWriteContext& ctx) const;
  bool LoadBase(TextReader& r, bool withNext, GraphReadContext& ctx);
};

class StandartActionContinuous : public StandartAction {
 public:
  explicit StandartActionContinuous(int kind) : StandartAction(kind) {}
  NodeClass Class() const override { return NodeClass::kContinuous; }
  void CopyParamsTo(StandartAction& b) const override;
  bool HasSubActions() const override { return true; }
  ActionLink* FindByAUID(int id) override;
  void ForEachBelow(const std::function<void(StandartAction&)>& visit) override;

  LinkList subActions;

 protected:
  void SaveOwn(TextWriter& w, bool withNext, const GraphWriteContext& ctx) const override;
  bool LoadOwn(TextReader& r, bool withNext, GraphReadContext& ctx) override;
};

class ParametrizedAction : public StandartAction {
 public:
  ParametrizedAction(int kind, int type) : StandartAction(kind), actionType(type) {}
  NodeClass Class() const override { return NodeClass::kParametrized; }
  void InitKind(bool noDefaults) override;
  void CopyParamsTo(StandartAction& b) const override;
  bool IsFireKind() const override { return actionType == patFireToMonster; }
  ActionLink* FindByAUID(int id) override;
  void ForEachBelow(const std::function<void(StandartAction&)>& visit) override;
  StandartAction* Child() const override { return action.get(); }

  // Whether the child may compute this node's parameter.
  virtual bool CanAccept(const StandartAction& child) const;
  // Attaches a dropped child. Returns what the caller keeps: the refused
  // child, a replaced one, or null when the child was taken.
  virtual std::unique_ptr<StandartAction> SetAction(std::unique_ptr<StandartAction> child);
  // Takes the child out of the chain of children (null when it is not there).
  virtual std::unique_ptr<StandartAction> DetachAction(StandartAction* child);
  // The result of a node this one receives from.
  virtual void ReceiveResult(const StandartAction& from);

  std::unique_ptr<StandartAction> action;  // the child: parameter, handler body or saved sub-graph
  int actionType = patNone;
  bool preprocessing = true;
  ActionValue parameter;

 protected:
  void SaveOwn(TextWriter& w, bool withNext, const GraphWriteContext& ctx) const override;
  bool LoadOwn(TextReader& r, bool withNext, GraphReadContext& ctx) override;
  bool LoadParametrized(TextReader& r, bool withNext, GraphReadContext& ctx);
  void SaveParametrized(TextWriter& w, bool withNext, const GraphWriteContext& ctx) const;
};

class CustomAction : public ParametrizedAction {
 public:
  CustomAction() : ParametrizedAction(nkCustom, patCustom) {}
  NodeClass Class() const override { return NodeClass::kCustom; }
  void CopyParamsTo(StandartAction& b) const override;
  bool IsPathKind() const override { return false; }

  int customType = 0;

 protected:
  void SaveOwn(TextWriter& w, bool withNext, const GraphWriteContext& ctx) const override;
  bool LoadOwn(TextReader& r, bool withNext, GraphReadContext& ctx) override;
};

class ControlNode : public ParametrizedAction {
 public:
  explicit ControlNode(int type) : ParametrizedAction(nkControl, patControl), controlType(type) {}
  NodeClass Class() const override { return NodeClass::kControl; }
  void InitKind(bool noDefaults) override;
  void CopyParamsTo(StandartAction& b) const override;
  bool CanAccept(const StandartAction& child) const override;
  std::unique_ptr<StandartAction> SetAction(std::unique_ptr<StandartAction> child) override;
  std::unique_ptr<StandartAction> DetachAction(StandartAction* child) override;
  void ReceiveResult(const StandartAction& from) override;

  int controlType = ctNone;

 protected:
  void SaveOwn(TextWriter& w, bool withNext, const GraphWriteContext& ctx) const override;
  bool LoadOwn(TextReader& r, bool withNext, GraphReadContext& ctx) override;

 private:
  // A Switch: the parameter's type from the child and one branch per value.
  void RetypeSwitch();
};

class EventHandler : public ParametrizedAction {
 public:
  explicit EventHandler(int type) : ParametrizedAction(nkEvent, patEvent), eventType(type) {}
  NodeClass Class() const override { return NodeClass::kEvent; }
  void InitKind(bool noDefaults) override;
  void CopyParamsTo(StandartAction& b) const override;
  std::unique_ptr<StandartAction> AttachHandlerBody(std::unique_ptr<StandartAction> node) override;
  std::unique_ptr<StandartAction> DetachHandlerBody() override;
  void ReceiveResult(const StandartAction& from) override;
  SAEventData* Data() const { return static_cast<SAEventData*>(sa.get()); }

  int eventType = aeNone;

 protected:
  void SaveOwn(TextWriter& w, bool withNext, const GraphWriteContext& ctx) const override;
  bool LoadOwn(TextReader& r, bool withNext, GraphReadContext& ctx) override;
};

// A new node of the class, with its kind's set-up. `type` is the
// ActionType, ControlType or EventType of the parametrized classes.
std::unique_ptr<StandartAction> MakeNode(NodeClass cls, int kind, int type = 0, bool noDefaults = false);
// The node the graph editor's palette makes for a kind: kind 11 continuous,
// 1..4 their classes.
std::unique_ptr<StandartAction> MakePaletteNode(int kind, int type = 0);
// A copy with a new AUID and the class the source's kind calls for.
std::unique_ptr<StandartAction> CloneNode(const StandartAction& source);
// Deep copy: cloned nodes, the same link fields (the editor's buttons and
// collapsed flag are not copied).
LinkList CopyLinkList(const LinkList& list);
// A new link at the end of the list; returns it.
ActionLink& AppendLink(LinkList& list, std::unique_ptr<StandartAction> node = nullptr);

// Depth first over the list: the link whose node has the id, or whose node
// of kinds 1..4 has a child with it.
ActionLink* FindLinkByAUID(const LinkList& list, int id);
// The node with the id anywhere in the lists (children included).
StandartAction* FindNodeByAUID(const LinkList& list, int id);
// Every node of the list and below it.
void ForEachNode(const LinkList& list, const std::function<void(StandartAction&)>& visit);

// Records. ReadNodeRecord creates the class the next key names and reads
// it; null when the key names no class or the record was refused (ctx says
// why). ReadLinkList appends the links it reads to `out`; false when the
// read broke.
void WriteNodeRecord(TextWriter& w, const StandartAction& node, bool withNext, const GraphWriteContext& ctx);
std::unique_ptr<StandartAction> ReadNodeRecord(TextReader& r, bool withNext, GraphReadContext& ctx);
void WriteLinkList(TextWriter& w, const LinkList& list, const GraphWriteContext& ctx);
// byReference: a list that names nodes of the graph by "ActionAUID" (the
// recorded actions); such links are read empty.
bool ReadLinkList(TextReader& r, LinkList& out, GraphReadContext& ctx, bool byReference = false);
// Fills the references read by AUID (result receivers, failed actions and
// sub-actions, sub-action ends) from the lists; what none of them holds
// stays empty.
void ResolveGraphRefs(const LinkList& list, const std::vector<const LinkList*>& lookIn);

}  // namespace graph
