/*
 * Moves behaviour graphs between memory and text files, and prints them as indented text. A node
 * saved as a custom action is checked for a usable name, wrapped and written to a file of its own,
 * and the folder of such files is read back as a palette list. Reading from a path and from a
 * memory block meet in one reader, which tells a link list from a single node by the first key and
 * resolves AUID references before returning. The printing half is two functions that call each
 * other down the tree, with the executor's run state added after them.
 */
#include "ai/graph/GraphFiles.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "ai/graph/ActionExecutor.h"
#include "core/Log.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "platform/fs/FileSystem.h"

namespace graph {

// Accepts a name only if it can stand as a single path component: 1 to kMaxNodeNameLength bytes,
// with no control byte, separator, wildcard or "..". The length is counted in bytes, not in
// characters.
bool IsSafeNodeFileName(std::string_view name) {
  if (name.empty() || name.size() > std::size_t(kMaxNodeNameLength) || name == "." || name == "..") return false;
  for (char c : name) {
    // Where char is signed, a byte such as 0xE9 would be negative and fail the "below 32" test; as
    // unsigned it is 233 and passes.
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) return false;
    if (c == '\\' || c == '/' || c == ':' || c == '"' || c == '*' || c == '?' || c == '<' || c == '>' || c == '|')
      return false;
  }
  // Two dots in a row are refused anywhere in the name: "a.b" passes, "a..b" does not.
  return name.find("..") == std::string_view::npos;
}

// Joins without checking the name, so a caller that writes must run IsSafeNodeFileName first, as
// SaveCustomAction does.
std::string CustomActionPath(std::string_view name) {
  return std::string(kCustomActionFolder) + "\\" + std::string(name) + ".as";
}

// The node's own name picks the file. `why` may be null and is written only on failure.
bool SaveCustomAction(const StandartAction& node, const GraphWriteContext& ctx, std::string* why) {
  if (!IsSafeNodeFileName(node.name)) {
    if (why) *why = "the name \"" + node.name + "\" cannot name a file";
    return false;
  }
  // The wrapper is built as a parametrized node of the custom type, then
  // becomes a custom node with one empty link; it wraps a copy, so the
  // graph's node keeps its one owner.
  CustomAction wrapper;
  wrapper.name = NodeKindName(nkParametrized);
  wrapper.customType = 0;
  AppendLink(wrapper.next);
  wrapper.SetAction(CloneNode(node));
  const std::string path = CustomActionPath(node.name);
  // The folder has to exist before the writer opens the path. The call's result is not looked at;
  // success is judged by the write alone.
  plat::fs::MakeFolder(kCustomActionFolder);
  if (!WriteNodeFile(wrapper, path, ctx)) {
    if (why) *why = "\"" + path + "\" cannot be written";
    return false;
  }
  return true;
}

// Gives one link per file found, even for a file that could not be read or that holds a list; such
// a link stays empty. The refusals of all files are gathered in the caller's ctx, whose broken
// flag is left alone.
LinkList LoadCustomActions(GraphReadContext& ctx) {
  struct Found {
    std::string name;
    std::filesystem::file_time_type time;
  };
  std::vector<Found> files;
  for (const auto& e : plat::fs::Find(std::string(kCustomActionFolder) + "\\*.as")) {
    if (e.folder) continue;
    // The error_code overload does not throw, so a file whose time cannot be read is still listed,
    // with a default time as its sort key.
    std::error_code ec;
    const auto t =
        std::filesystem::last_write_time(plat::fs::Resolve(std::string(kCustomActionFolder) + "\\" + e.name), ec);
    files.push_back({e.name, ec ? std::filesystem::file_time_type{} : t});
  }
  // Oldest first, ties by name. With a at time 10 and b and c at 20 the order is a, b, c, and
  // inserting each at the front below turns the palette into c, b, a.
  std::sort(files.begin(), files.end(),
            [](const Found& a, const Found& b) { return a.time != b.time ? a.time < b.time : a.name < b.name; });
  LinkList palette;
  for (const Found& f : files) {
    GraphFile file;
    // Each file gets a fresh context, so a broken read or a leftover depth in one file cannot
    // affect the next. The executor is not passed on and stays null.
    GraphReadContext fileCtx;
    fileCtx.actor = ctx.actor;
    fileCtx.levelName = ctx.levelName;
    ReadGraphFile(std::string(kCustomActionFolder) + "\\" + f.name, file, fileCtx);
    ctx.refusals.insert(ctx.refusals.end(), fileCtx.refusals.begin(), fileCtx.refusals.end());
    // Newest first: each file goes in front of the older ones.
    auto link = std::make_unique<ActionLink>();
    if (!file.isList) link->action = std::move(file.node);
    palette.insert(palette.begin(), std::move(link));
  }
  return palette;
}

// The record includes the node's successors. The result of Close is the only report of whether the
// write succeeded.
bool WriteNodeFile(const StandartAction& node, std::string_view path, const GraphWriteContext& ctx) {
  TextWriter w(path, false, 1024);
  WriteNodeRecord(w, node, true, ctx);
  return w.Close();
}

bool ExportGraph(const LinkList& root, std::string_view path, const GraphWriteContext& ctx) {
  TextWriter w(path, false, 1024);
  // An empty graph is written as a list with one open slot. The slot lives in a local list, so the
  // caller's root is not changed.
  if (root.empty()) {
    LinkList one;
    AppendLink(one);
    WriteLinkList(w, one, ctx);
  } else {
    WriteLinkList(w, root, ctx);
  }
  return w.Close();
}

namespace {

// `out` is reset first, so its old contents are lost even when the read fails; after a failure it
// holds no node and no links. ctx.broken must be false on entry, because a flag left set would
// discard a node that was read well.
bool ReadGraphFromReader(TextReader& r, GraphFile& out, GraphReadContext& ctx) {
  out = GraphFile{};
  if (r.IsKeyword("Count", false)) {
    out.isList = true;
    const bool ok = ReadLinkList(r, out.list, ctx);
    if (!ok) out.list.clear();
    if (ok) ResolveGraphRefs(out.list, {&out.list});
    return ok;
  }
  out.node = ReadNodeRecord(r, true, ctx);
  if (ctx.broken) out.node.reset();
  if (!out.node) return false;
  // ResolveGraphRefs works on link lists, so the lone node is lent to a one-link list and taken
  // back afterwards. Only its ownership moves; the node keeps its address.
  LinkList holder;
  AppendLink(holder, std::move(out.node));
  ResolveGraphRefs(holder, {&holder});
  out.node = std::move(holder.front()->action);
  return true;
}

}  // namespace

bool ReadGraphFile(std::string_view path, GraphFile& out, GraphReadContext& ctx) {
  TextReader r;
  if (!r.Open(path, false)) {
    out = GraphFile{};
    ctx.refusals.push_back(std::string(path) + ": cannot be read");
    // The path is a string_view and need not end in a null, hence the explicit length in the
    // format.
    LogMessage(4, "Behaviour graph file \"%.*s\" cannot be read", int(path.size()), path.data());
    return false;
  }
  return ReadGraphFromReader(r, out, ctx);
}

bool ReadGraphText(const void* data, std::size_t size, GraphFile& out, GraphReadContext& ctx) {
  TextReader r(data, size, false);
  return ReadGraphFromReader(r, out, ctx);
}

// ---- the printed tree ----

namespace {

// Any nonzero bool payload prints as 1, and an actor payload of -1 prints as "actor none".
std::string ValueText(const ActionValue& v) {
  switch (v.type) {
    case vtNone:
      return "none";
    case vtRole:
      return "role " + std::to_string(v.payload);
    case vtDistance:
      return "distance " + std::to_string(v.payload);
    case vtBool:
      return std::string("bool ") + (v.payload ? "1" : "0");
    case vtActor:
      return v.payload == -1 ? "actor none" : "actor " + std::to_string(v.payload);
    default:
      return "?";
  }
}

// %g keeps six significant digits and drops trailing zeros: 2.5 gives "2.5", 1000000 gives
// "1e+06".
std::string FloatText(float f) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", double(f));
  return buf;
}

// The casts are unchecked and rely on classCode matching the object's real class. A new data class
// needs its own case here, or it prints as "?".
std::string SADataText(const SAData& d) {
  switch (d.classCode) {
    case sdSimple:
      return "SASimpleData options " + std::to_string(static_cast<const SASimpleData&>(d).options);
    case sdGo: {
      const auto& g = static_cast<const SAGoData&>(d);
      return "SAGoData recorded " + std::to_string(g.recorded.Count()) + " till-defeated " +
             std::to_string(g.tillDefeated);
    }
    case sdAim:
      return "SAAimData";
    case sdFire: {
      const auto& f = static_cast<const SAFireData&>(d);
      return "SAFireData target " + std::to_string(f.target) + " aiming " + std::to_string(f.aimingType) + " burst " +
             std::to_string(f.burstType) + " till-defeated " + std::to_string(int(f.tillDefeated)) + " body " +
             std::to_string(f.bodyPart) + " action " + std::to_string(f.actionType);
    }
    case sdFollow:
      return "SAFollowData target " + std::to_string(static_cast<const SAFollowData&>(d).target);
    case sdEvent: {
      const auto& e = static_cast<const SAEventData&>(d);
      std::string s = std::string("SAEventData exception ") + (e.exception ? "1" : "0");
      // Referenced nodes are printed by AUID and not descended into, so a reference to a node
      // elsewhere in the graph cannot make the printing loop.
      if (e.failedAction) s += " failed #" + std::to_string(e.failedAction->auid);
      if (e.failedSubAction && e.failedSubAction->action)
        s += " failed-sub #" + std::to_string(e.failedSubAction->action->auid);
      if (e.handledEvent) s += " event " + std::to_string(e.handledEvent->euid);
      if (!e.pausedActions.Empty()) s += " paused " + std::to_string(e.pausedActions.Count());
      return s;
    }
    case sdEndOfSubAction: {
      const auto& e = static_cast<const SAEndOfSubActionData&>(d);
      // A missing link and a link without a node both print as "none".
      return "SAEndOfSubActionData link " +
             (e.link && e.link->action ? "#" + std::to_string(e.link->action->auid) : std::string("none"));
    }
    case sdGetEnemy: {
      const auto& g = static_cast<const SAGetEnemyData&>(d);
      return "SAGetEnemyData dist " + std::to_string(g.neededDist) + " role " + std::to_string(g.neededRole);
    }
    case sdLookAround: {
      const auto& l = static_cast<const SALookAroundData&>(d);
      return "SALookAroundData time " + FloatText(l.time) + " range " + FloatText(l.range);
    }
    case sdPrimitive:
      return "SAPrimitiveData";
    default:
      return "?";
  }
}

void DescribeNodeInto(const StandartAction& n, int indent, std::string& out);

// Entries sit two columns inside the label and their nodes four. A list of two may print "next
// (2)", then "[0] options 0:" with its node below, then "[1] options 1: empty". Monster, period
// and master are shown only when they differ from the defaults.
void DescribeListInto(const LinkList& list, int indent, const char* label, std::string& out) {
  out.append(std::size_t(indent), ' ');
  out += label;
  out += " (" + std::to_string(list.size()) + ")\n";
  for (std::size_t i = 0; i < list.size(); ++i) {
    const ActionLink& l = *list[i];
    out.append(std::size_t(indent + 2), ' ');
    out += "[" + std::to_string(i) + "] options " + std::to_string(l.options);
    if (l.monster != -1) out += " monster " + std::to_string(l.monster);
    // This number repeats the default of ActionLink::period, so the two must change together.
    if (l.period != 1000000.0f) out += " period " + FloatText(l.period);
    if (l.masterActionType != -1) out += " master " + std::to_string(l.masterActionType);
    out += l.action ? ":\n" : ": empty\n";
    if (l.action) DescribeNodeInto(*l.action, indent + 4, out);
  }
}

void DescribeNodeInto(const StandartAction& n, int indent, std::string& out) {
  out.append(std::size_t(indent), ' ');
  out += "#" + std::to_string(n.auid) + " " + NodeClassKey(n.Class()) + " kind " + std::to_string(n.kind) + " \"" +
         n.name + "\"";
  // The cast also matches custom, control and event nodes, which derive from ParametrizedAction;
  // Class() then selects the exact type for the extra fields.
  if (const auto* p = dynamic_cast<const ParametrizedAction*>(&n)) {
    out += " action-type " + std::to_string(p->actionType) + " " + ParamActionTypeName(p->actionType);
    if (n.Class() == NodeClass::kControl) {
      const int t = static_cast<const ControlNode&>(n).controlType;
      out += " control " + std::to_string(t) + " " + ControlTypeName(t);
    }
    if (n.Class() == NodeClass::kEvent) {
      const int t = static_cast<const EventHandler&>(n).eventType;
      out += " event " + std::to_string(t) + " \"" + AIEventTypeName(t) + "\"";
    }
    if (n.Class() == NodeClass::kCustom)
      out += " custom-type " + std::to_string(static_cast<const CustomAction&>(n).customType);
    out += " parameter " + ValueText(p->parameter);
  }
  out += " result " + ValueText(n.result);
  if (n.subAction) out += " sub-action";
  if (n.resultReceiver) out += " receiver #" + std::to_string(n.resultReceiver->auid);
  if (!n.IsConfigured()) out += " NOT-CONFIGURED";
  out += "\n";
  if (n.sa) {
    out.append(std::size_t(indent + 2), ' ');
    out += SADataText(*n.sa) + "\n";
  }
  if (const StandartAction* child = n.Child()) {
    out.append(std::size_t(indent + 2), ' ');
    out += n.Class() == NodeClass::kEvent ? "body:\n" : "child:\n";
    DescribeNodeInto(*child, indent + 4, out);
  }
  // A continuous node prints its sub-action list even when it is empty, as "sub-actions (0)",
  // while an empty next list is left out.
  if (n.Class() == NodeClass::kContinuous) {
    DescribeListInto(static_cast<const StandartActionContinuous&>(n).subActions, indent + 2, "sub-actions", out);
  }
  if (!n.next.empty()) DescribeListInto(n.next, indent + 2, "next", out);
}

}  // namespace

std::string DescribeLinkList(const LinkList& list) {
  std::string out;
  DescribeListInto(list, 0, "links", out);
  return out;
}

std::string DescribeNode(const StandartAction& node) {
  std::string out;
  DescribeNodeInto(node, 0, out);
  return out;
}

// Returns at most two lines, the running stack and then the state, and leaves out a line that has
// nothing to tell. Nodes with AUIDs 4 and 9 on the stack give "running: #4 #9".
std::vector<std::string> DescribeRun(const ActionExecutor& e) {
  std::vector<std::string> lines;
  std::string running;
  for (const StandartAction* n : e.Stack()) running += " #" + std::to_string(n->auid);
  if (!running.empty()) lines.push_back("running:" + running);
  std::string state;
  if (e.state == 1) state += " graph running;";
  if (e.state == 2) state += " graph paused;";
  if (e.EventsInHand() > 0) state += " events in hand " + std::to_string(e.EventsInHand()) + ";";
  if (const EventHandler* h = e.FailedHandler()) state += " failed handler #" + std::to_string(h->auid) + ";";
  if (const StandartAction* n = e.NotInitialized()) state += " not initialized #" + std::to_string(n->auid) + ";";
  if (const ActionLink* l = e.RunningSubAction(); l && l->action)
    state += " sub-action #" + std::to_string(l->action->auid) + ";";
  if (e.SkipRequested()) state += " skip requested;";
  for (int gumid : e.SeenEnemies()) state += " sees " + std::to_string(gumid) + ";";
  if (e.recording) state += " recording;";
  for (int auid : e.Recorded()) state += " recorded #" + std::to_string(auid) + ";";
  if (e.PausedActionCount() > 0) state += " paused actions " + std::to_string(e.PausedActionCount()) + ";";
  // Every fragment starts with a space, so substr(1) trims the first one: "graph running; events
  // in hand 2;".
  if (!state.empty()) lines.push_back(state.substr(1));
  return lines;
}

// The root list is printed even when empty, as "links (0)"; the global handlers appear only if
// there are some.
std::string DescribeExecutor(const ActionExecutor& e) {
  std::string out = DescribeLinkList(e.root);
  if (!e.globalHandlers.empty()) DescribeListInto(e.globalHandlers, 0, "handlers", out);
  for (const std::string& line : DescribeRun(e)) out += line + "\n";
  return out;
}

}  // namespace graph
