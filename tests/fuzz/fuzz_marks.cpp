// "marks.CP" navigation marks and "leafs.cp" of a level package. The first
// byte picks the lightmap page size (link points exist only beside 256) and
// whether the rest is the marks or the leaf table. Marks that load are
// searched and freed.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "collision/CollisionWorld.h"
#include "collision/NavGraph.h"
#include "collision/NavMark.h"

namespace {
class Searcher : public NavSearcher {
 public:
  float EstimateCost(NavNode*, NavNode*, const void*) override { return 0; }
  bool CheckLeg(NavLegContext&) override { return true; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::vector<std::uint8_t> body(data + 1, data + size);
  CollisionWorld w;
  w.m_Extent = 20;
  w.m_LightmapDim = (data[0] & 1) ? 512 : 256;
  w.m_SwitchStates.assign(3, data[0] & 2 ? 1 : 0);
  if (data[0] & 4) {
    w.ReadLeafTable(&body);
    w.m_InvLeafCellSize = 16 / w.m_Extent;
    w.LeafBlocks({1, 0.5f, 1}, {-15, 0.5f, 2});
    return 0;
  }
  w.LoadMarks(body, nullptr);
  if (!w.m_Graph) __builtin_trap();
  const int n = w.m_Graph->m_Count - 2;
  if (n > 0) {
    Searcher s;
    w.m_Graph->m_Searcher = &s;
    w.m_Graph->FindPath(w.m_Graph->Node(0), w.m_Graph->Node(n - 1));
    w.m_Graph->FindWeightedPath(0.5f, w.m_Graph->Node(n - 1), w.m_Graph->Node(0), 1000000.0f);
    w.m_Graph->m_Searcher = nullptr;
  }
  w.FindNearestMark({0, 0, 0}, 1, 10);
  CPList* near = nullptr;
  w.NextQueryStamp();
  w.CollectMarksInRadius({0, 0, 0}, 8, &near);
  FreeCPList(&near, false);
  w.FindMarkById(int(data[0]));
  return 0;
}
