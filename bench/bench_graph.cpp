// Behaviour graph records: reading and writing a 10,000-node graph beside
// the bare token stream of the same bytes (the reader's floor); the
// modeler's tree panel laying out and drawing a 2,000-node tree on the
// recording device beside a bare depth-first walk of the same tree.
#include <benchmark/benchmark.h>

#include <string>

#include "BenchGame.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "Paired.h"
#include "ai/graph/ActionExecutor.h"
#include "ai/graph/GraphFiles.h"
#include "ai/modeler/ActionModelerScreen.h"
#include "console/Console.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "render/Overlay2D.h"
#include "ui/ScreenManager.h"

namespace {

// 100 root links, each a chain of 100 nodes of the common kinds (the
// nesting stays below the reader's limit); every tenth a Fire to monster
// with its child and its no-ammo handler.
graph::LinkList TenThousandNodeGraph() {
  graph::LinkList root;
  int made = 0;
  for (int chain = 0; chain < 100; ++chain) {
    graph::LinkList* at = &root;
    for (int i = 0; i < 100 && made < 10000; ++i) {
      std::unique_ptr<graph::StandartAction> n;
      if (i % 10 == 9) {
        n = graph::MakePaletteNode(graph::nkParametrized, graph::patFireToMonster);
        static_cast<graph::ParametrizedAction&>(*n).SetAction(graph::MakePaletteNode(graph::nkGetLastViewedEnemy));
        made += 3;
      } else {
        static const int kKinds[] = {graph::nkSit, graph::nkLookAround, graph::nkWait, graph::nkStand};
        n = graph::MakeNode(graph::NodeClass::kStandart, kKinds[i % 4], 0, true);
        ++made;
      }
      graph::StandartAction* raw = n.get();
      if (at->empty()) {
        graph::AppendLink(*at, std::move(n));
      } else {
        at->front()->action = std::move(n);
      }
      at = &raw->next;
    }
  }
  return root;
}

std::string GraphText(const graph::LinkList& list) {
  std::string out;
  TextWriter w(&out);
  graph::WriteLinkList(w, list, {});
  w.Close();
  return out;
}

void BM_GraphReadWriteBesideTokens(benchmark::State& state) {
  const graph::LinkList graphList = TenThousandNodeGraph();
  const std::string text = GraphText(graphList);
  bench::Paired paired;
  paired.Add("tokens", [&](std::size_t) {
    TextReader r(text.data(), text.size(), false);
    char token[256];
    std::size_t n = 0;
    while (r.ReadToken(token, sizeof token) > 0) ++n;
    benchmark::DoNotOptimize(n);
  });
  paired.Add("graph_read", [&](std::size_t) {
    graph::GraphFile f;
    graph::GraphReadContext ctx;
    graph::ReadGraphText(text.data(), text.size(), f, ctx);
    benchmark::DoNotOptimize(f.list.size());
  });
  paired.Add("graph_write", [&](std::size_t) { benchmark::DoNotOptimize(GraphText(graphList).size()); });
  std::size_t round = 0;
  for (auto _ : state) paired.Round(round++, 1);
  paired.Report(state);
  state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_GraphReadWriteBesideTokens)->Unit(benchmark::kMillisecond)->Iterations(20);

// A tree of about `count` nodes: every node has three successors until the
// count is spent (breadth first), so the tree is wide as well as deep.
graph::LinkList BushyTree(int count) {
  graph::LinkList root;
  static const int kKinds[] = {graph::nkSit, graph::nkLookAround, graph::nkWait, graph::nkStand};
  graph::AppendLink(root, graph::MakeNode(graph::NodeClass::kStandart, graph::nkDummy, 0, true));
  std::vector<graph::StandartAction*> frontier{root.front()->action.get()};
  int made = 1;
  for (std::size_t i = 0; i < frontier.size() && made < count; ++i)
    for (int k = 0; k < 3 && made < count; ++k, ++made) {
      auto& l =
          graph::AppendLink(frontier[i]->next, graph::MakeNode(graph::NodeClass::kStandart, kKinds[made % 4], 0, true));
      frontier.push_back(l.action.get());
    }
  return root;
}

int Walk(const graph::LinkList& list) {
  int n = 0;
  for (const auto& l : list)
    if (l->action) n += 1 + Walk(l->action->next);
  return n;
}

struct ModelerGame : bench::BenchGame {
  plat::d3d::RecordingDevice* device = nullptr;
  modeler::ActionModelerScreen* screen = nullptr;
  ActionExecutor* exec = nullptr;

  ModelerGame() : BenchGame("graph", {"--level", "DEMO", "--time", "12:00", "--seed", "1"}, 1.0f / 30) {
    if (!error.empty()) return;
    device = dynamic_cast<plat::d3d::RecordingDevice*>(app->GetDevice());
    if (device) device->keepCalls = device->keepDraws = device->tracing = false;
    Frames(30);
    if (gConsole && gConsole->IsOpen()) gConsole->Close();
    ZMonster* a = MainSelected();
    exec = a ? a->m_Queue.ActionGraph : nullptr;
    if (!exec) {
      error = "no main mercenary with a behaviour graph";
      return;
    }
    exec->root = BushyTree(2000);
    ScreenManager::Open(ScreenId::ActionModeler);
    Frames(2);
    screen = modeler::TheModelerScreen();
    if (!device || !screen) error = "the modeler did not open on the recording device";
  }
};

void BM_GraphPanelLayoutAndDrawBesideWalk(benchmark::State& state) {
  static ModelerGame g;
  if (!g.error.empty()) return state.SkipWithError(g.error.c_str());
  modeler::GraphPanel& tree = g.screen->Panel(modeler::ptTree);
  bench::Paired paired;
  paired.Add("walk", [&](std::size_t) { benchmark::DoNotOptimize(Walk(g.exec->root)); });
  paired.Add("layout", [&](std::size_t) {
    tree.Layout();
    benchmark::DoNotOptimize(tree.contentR);
  });
  g.device->BeginScene();
  paired.Add("layout_draw", [&](std::size_t) {
    tree.Layout();
    tree.Draw(true);
    FlushOverlay();
  });
  std::size_t round = 0;
  for (auto _ : state) paired.Round(round++, 1);
  g.device->EndScene();
  paired.Report(state);
  state.counters["nodes"] = double(Walk(g.exec->root));
}
BENCHMARK(BM_GraphPanelLayoutAndDrawBesideWalk)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace
