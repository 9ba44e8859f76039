// Behaviour graph records: reading and writing a 10,000-node graph beside
// the bare token stream of the same bytes (the reader's floor).
#include <benchmark/benchmark.h>

#include <string>

#include "Paired.h"
#include "ai/graph/GraphFiles.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"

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

}  // namespace
