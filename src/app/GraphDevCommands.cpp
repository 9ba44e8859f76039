/*
 * Serves the dev_graph console command, which works on the behaviour graph of one named actor.
 * DevGraph finds the actor and its executor, then tests the word in argv[2] against one branch
 * after another; a branch that matches prints its outcome and returns, and an unknown word ends at
 * the usage text. A graph read from disk passes through a GraphFile to TakeGraphFile, while
 * "route" plans a walk with PlanRecordedWalk and hands its actions over to a node.
 */
#include "app/GraphDevCommands.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "ai/graph/ActionExecutor.h"
#include "ai/graph/GraphFiles.h"
#include "console/Console.h"

namespace {

using graph::GraphFile;
using graph::GraphReadContext;
using graph::GraphWriteContext;

// Prints one console line for each line of the text. A newline at the very end adds no empty line,
// since start then equals the size: "a\nb\n" prints a and b.
void PrintGraphLines(const std::string& text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    ConsolePrintf("%s", line.c_str());
    // Without this stop, end + 1 would wrap from npos to 0 and the text would be printed again
    // without end.
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

void PrintRefusals(const char* cmd, const GraphReadContext& ctx) {
  for (const std::string& r : ctx.refusals) ConsolePrintf("%s: refused: %s", cmd, r.c_str());
}

// Puts what a file held at the root of the actor's graph: an export's
// list as it is, a custom action as the first node.
void TakeGraphFile(ActionExecutor& e, GraphFile& file) {
  if (file.isList) {
    e.SetRoot(std::move(file.list));
    return;
  }
  // SetRoot takes a list, so a single node is wrapped in a list of one link first.
  graph::LinkList root;
  graph::AppendLink(root, std::move(file.node));
  e.SetRoot(std::move(root));
}

// Plans the walk through the points with the actor's path builder, as if
// the actor stood at the first one: the recorded walk of a Go2Point. False
// when a leg finds no way.
bool PlanRecordedWalk(ZMonster& a, const std::vector<Vec3>& points, graph::OwnedActionList& walk) {
  // BuildPath is given no starting point, so the actor itself is moved to the start of each leg
  // and its real place is kept here.
  const Vec3 home = a.m_Position;
  bool ok = true;
  // Points A, B and C give the legs A-B and B-C. A single point gives no leg and counts as
  // success.
  for (std::size_t i = 1; i < points.size() && ok; ++i) {
    a.m_Position = points[i - 1];
    // The floor is brought up to date after the position changes, so that it belongs to the place
    // the leg starts from.
    a.m_Perception.UpdateFloor(true);
    QueuedAction* leg = a.m_Path.BuildPath(points[i], 0, true, 0, nullptr);
    ok = leg != nullptr;
    while (leg) {
      // Read before Append, which takes the action into another list and may change its link.
      QueuedAction* next = leg->next;
      walk.Append(leg);
      leg = next;
    }
  }
  // A failed leg ends the loop through `ok` and not by a return, so the actor gets its place back
  // on that path too.
  a.m_Position = home;
  a.m_Perception.UpdateFloor(true);
  return ok;
}

void DevGraph(int argc, char** argv) {
  static const char* const kUsage =
      "Usage: dev_graph WHO load NAME|import FILE|export FILE|save|palette|show|start|stop|pause|resume|clear|"
      "route AUID X Y Z X Y Z...   (NAME: CustomActions\\NAME.as; FILE: a file of the game folder; save: the first "
      "node as a custom action; route: the Go2Point's walk planned from the first point through the others)";
  if (argc < 3) return ConsolePrint(kUsage);
  ZMonster* a = FindMonsterByName(argv[1]);
  if (!a) return ConsolePrintf("%s: nobody answers to \"%s\".", argv[0], argv[1]);
  ActionExecutor* e = a->m_Queue.ActionGraph;
  if (!e) return ConsolePrintf("%s: %s has no behaviour graph.", argv[0], argv[1]);
  const std::string word = argv[2];
  GraphReadContext rctx;
  rctx.executor = e;
  rctx.actor = a;
  rctx.levelName = graph::LoadedLevelName();
  GraphWriteContext wctx;
  wctx.levelName = graph::LoadedLevelName();
  // These three words need exactly one name, so their branches can read argv[3] without testing
  // argc again.
  if ((word == "load" || word == "import" || word == "export") && argc != 4) return ConsolePrint(kUsage);
  if (word == "load" || word == "import") {
    if (!graph::IsSafeNodeFileName(argv[3]))
      return ConsolePrintf("%s: \"%s\" is not a plain file name.", argv[0], argv[3]);
    // "load" looks the name up among the custom actions, "import" takes it as typed.
    const std::string path = word == "load" ? graph::CustomActionPath(argv[3]) : std::string(argv[3]);
    GraphFile file;
    const bool read = graph::ReadGraphFile(path, file, rctx);
    // Printed before the result is looked at, so the reasons also show when the read failed.
    PrintRefusals(argv[0], rctx);
    if (!read) return ConsolePrintf("%s: %s holds no graph.", argv[0], path.c_str());
    // A list can be read but has no single node to offer, so "load" turns it away; "import" takes
    // both forms.
    if (word == "load" && file.isList) return ConsolePrintf("%s: %s is no custom action.", argv[0], path.c_str());
    TakeGraphFile(*e, file);
    return ConsolePrintf("%s: %s's graph is read from %s.", argv[0], argv[1], path.c_str());
  }
  if (word == "export") {
    if (!graph::IsSafeNodeFileName(argv[3]))
      return ConsolePrintf("%s: \"%s\" is not a plain file name.", argv[0], argv[3]);
    if (!graph::ExportGraph(e->root, argv[3], wctx))
      return ConsolePrintf("%s: %s could not be written.", argv[0], argv[3]);
    return ConsolePrintf("%s: %s's graph is in %s.", argv[0], argv[1], argv[3]);
  }
  if (word == "route") {
    // Ten arguments are the command, WHO, the word, the AUID and two points of three numbers. With
    // 12, the 8 numbers left do not divide by 3 and the usage is printed.
    if (argc < 10 || (argc - 4) % 3 != 0) return ConsolePrint(kUsage);
    graph::StandartAction* node = e->FindNodeByAUID(std::atoi(argv[3]));
    // The class code is tested as well as the kind, because the unchecked cast to SAGoData below
    // relies on it.
    if (!node || node->kind != graph::nkGo2Point || !node->sa || node->sa->classCode != graph::sdGo)
      return ConsolePrintf("%s: %s's graph has no Go2Point %s.", argv[0], argv[1], argv[3]);
    std::vector<Vec3> points;
    for (int i = 4; i + 2 < argc; i += 3)
      points.emplace_back(float(std::atof(argv[i])), float(std::atof(argv[i + 1])), float(std::atof(argv[i + 2])));
    graph::OwnedActionList walk;
    // Planned before anything is changed: when a leg finds no way, the graph runs on and the node
    // keeps its old walk.
    if (!PlanRecordedWalk(*a, points, walk)) return ConsolePrintf("%s: no way along those points.", argv[0]);
    // The running graph may stand on the node: it stops first.
    e->Stop();
    auto& go = static_cast<graph::SAGoData&>(*node->sa);
    go.recorded.Clear();
    go.owner = a;
    // Counted while the list still holds the actions, since Release gives them away.
    const int steps = walk.Count();
    for (QueuedAction* q = walk.Release(); q;) {
      QueuedAction* next = q->next;
      go.recorded.Append(q);
      q = next;
    }
    return ConsolePrintf("%s: Go2Point %d walks %d actions.", argv[0], node->auid, steps);
  }
  // The words from here on take no argument, so anything extra gets the usage.
  if (argc != 3) return ConsolePrint(kUsage);
  if (word == "show") {
    // As sqtool graph prints an executor section.
    return PrintGraphLines(graph::DescribeExecutor(*e));
  }
  if (word == "save") {
    // Null both for an empty graph and for a first link that carries no action.
    const graph::StandartAction* first = e->root.empty() ? nullptr : e->root.front()->action.get();
    if (!first) return ConsolePrintf("%s: %s's graph has no first node.", argv[0], argv[1]);
    std::string why;
    if (!graph::SaveCustomAction(*first, wctx, &why)) return ConsolePrintf("%s: %s.", argv[0], why.c_str());
    return ConsolePrintf("%s: %s is written.", argv[0], graph::CustomActionPath(first->name).c_str());
  }
  if (word == "palette") {
    // The custom actions as the graph editor lists them: newest first.
    const graph::LinkList palette = graph::LoadCustomActions(rctx);
    PrintRefusals(argv[0], rctx);
    int i = 0;
    // A link without an action is listed as unreadable and still counted, so the total is the
    // number of links.
    for (const auto& link : palette) {
      const graph::StandartAction* n = link->action.get();
      const graph::StandartAction* child = n ? n->Child() : nullptr;
      ConsolePrintf("%s: [%d] %s%s%s", argv[0], i++, n ? n->name.c_str() : "(unreadable)", child ? ": " : "",
                    child ? child->name.c_str() : "");
    }
    return ConsolePrintf("%s: %d custom actions.", argv[0], i);
  }
  if (word == "start" || word == "stop" || word == "pause" || word == "resume") {
    if (word == "start") e->Start();
    if (word == "stop") e->Stop();
    if (word == "pause") e->Pause();
    if (word == "resume") e->Resume();
    // The state is read after the call, so the message tells what the executor did and not what
    // was asked. A value outside 0 to 2 is shown as "stopped" to keep the index inside the table.
    static const char* const kStates[] = {"stopped", "running", "paused"};
    return ConsolePrintf("%s: %s's graph is %s.", argv[0], argv[1],
                         kStates[e->state >= 0 && e->state <= 2 ? e->state : 0]);
  }
  if (word == "clear") {
    e->SetRoot({});
    return ConsolePrintf("%s: %s's graph is empty.", argv[0], argv[1]);
  }
  ConsolePrint(kUsage);
}

}  // namespace

void RegisterGraphDevCommands(Console& console) { console.RegisterCommand(DevGraph, "dev_graph", true); }
