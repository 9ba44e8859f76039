/*
 * Keeps one graph-run record in gGraphRun, which callers can borrow, replace, take away or finish;
 * finishing does nothing when none is held.
 */
#include "tactical/hud/GraphRun.h"

namespace hud {
namespace {
std::unique_ptr<GraphRunRecord> gGraphRun;
}

GraphRunRecord* GraphRun() { return gGraphRun.get(); }

void SetGraphRun(std::unique_ptr<GraphRunRecord> record) { gGraphRun = std::move(record); }

std::unique_ptr<GraphRunRecord> TakeGraphRun() { return std::move(gGraphRun); }

void GraphRunDone() {
  if (gGraphRun) gGraphRun->Finish();
}

}  // namespace hud
