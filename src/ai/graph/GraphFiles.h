// Graph files: custom actions ("CustomActions\NAME.as", one wrapped node
// each, listed by the graph editor's palette) and the export of an actor's
// whole graph ("ActionGraph.sav"). Plain CR LF text.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "ai/graph/ActionNodes.h"

namespace graph {

inline constexpr const char* kCustomActionFolder = "CustomActions";
inline constexpr const char* kGraphExportFile = "ActionGraph.sav";

// A node name that may become a file name: not empty, at most 79 bytes, no
// separators, drive colon, quote, wildcard or control byte, and not "." or "..".
bool IsSafeNodeFileName(std::string_view name);
// "CustomActions\NAME.as".
std::string CustomActionPath(std::string_view name);

// Writes the node as a custom action: a copy of it wrapped in a CustomAction
// named "Parametrized". False (with the reason) when the name is not a safe
// file name or the file cannot be written.
bool SaveCustomAction(const StandartAction& node, const GraphWriteContext& ctx, std::string* why);
// The custom actions palette: one link per file of the folder, newest
// first (ties by name); a file that gives no node gives an empty link.
LinkList LoadCustomActions(GraphReadContext& ctx);

// One node record with its Next list (the form of a custom action file).
bool WriteNodeFile(const StandartAction& node, std::string_view path, const GraphWriteContext& ctx);
// The root list as an action list record.
bool ExportGraph(const LinkList& root, std::string_view path, const GraphWriteContext& ctx);

// What a graph file held: an action list (an export) or one node (a custom action).
struct GraphFile {
  LinkList list;                         // an export's links
  std::unique_ptr<StandartAction> node;  // a custom action's node
  bool isList = false;
};
// Reads either kind of file; false when it cannot be opened or holds
// neither record (ctx.refusals tells each refused record).
bool ReadGraphFile(std::string_view path, GraphFile& out, GraphReadContext& ctx);
bool ReadGraphText(const void* data, std::size_t size, GraphFile& out, GraphReadContext& ctx);

// The tree as text: per link its branch value and place, per node its AUID,
// class, kind, name, result, SA data, children, sub-actions and successors.
std::string DescribeLinkList(const LinkList& list);
std::string DescribeNode(const StandartAction& node);
}  // namespace graph

class ActionExecutor;
namespace graph {
// An executor's run as lines: "running: #AUID ..." (the stack, bottom
// first) and the state and what waits (events in hand, a failed handler or
// a node waiting for its parameters, the sub-action running, skip, the
// enemies in sight, the recorded nodes, the paused actions); none when
// there is nothing to tell.
std::vector<std::string> DescribeRun(const ActionExecutor& e);
// The root list, the global handlers (when there are any) and the run.
std::string DescribeExecutor(const ActionExecutor& e);

}  // namespace graph
