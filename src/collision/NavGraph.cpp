#include "collision/NavGraph.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "collision/CollisionWorld.h"
#include "collision/NavMark.h"
#include "collision/Routes.h"
#include "core/SmallBlockPool.h"

// The search's inner steps are lambdas called from several places; the
// compiler would otherwise keep them out of line.
#if defined(__GNUC__)
#define SQ_INLINE __attribute__((always_inline))
#else
#define SQ_INLINE
#endif

namespace {

constexpr int kBuckets = 500;
constexpr std::int16_t kUnreached = -1, kNowhere = -2, kSortedOpen = 500;

float AtLeast001(float c) { return c > 0 ? c : 0.01f; }

int SlotOf(const NavSearcher* s) {
  const int slot = s ? s->m_NavSlot : 0;
  return slot >= 0 && slot < kNavSlots ? slot : 0;
}

int BucketOf(float f) {
  if (!(f < 499.0f)) return 499;  // also infinity and not a number
  if (!(f >= 0)) return 0;
  return int(f);
}

void FreeAlternatives(NavAlternative*& head) {
  while (head) {
    NavAlternative* n = head->next;
    PoolDelete(head);
    head = n;
  }
}
void FreeAlternatives(NavSearchRecord* r) { FreeAlternatives(r->alternatives); }

// Drops the alternatives that run over an edge about to go.
void DropAlternativesOver(NavAlternative*& head, const NavEdge* edge) {
  for (NavAlternative** a = &head; *a;) {
    if ((*a)->edge == edge) {
      NavAlternative* dead = *a;
      *a = dead->next;
      PoolDelete(dead);
    } else {
      a = &(*a)->next;
    }
  }
}

// Drops the alternatives that run through a node about to go.
void DropAlternativesThrough(NavAlternative*& head, const NavNode* gone) {
  for (NavAlternative** a = &head; *a;) {
    if ((*a)->predecessor == gone || ((*a)->edge && (*a)->edge->target == gone)) {
      NavAlternative* dead = *a;
      *a = dead->next;
      PoolDelete(dead);
    } else {
      a = &(*a)->next;
    }
  }
}

// Doubly linked record lists: the buckets, the unreached list, the sorted list.
struct RecordLists {
  NavSearchRecord* heads[kBuckets + 1] = {};  // 0..499 buckets, 500 the sorted open list
  NavSearchRecord* unreached = nullptr;
  NavSearchRecord* tail = nullptr;  // of the sorted open list

  NavSearchRecord*& Head(std::int16_t list) { return list == kUnreached ? unreached : heads[list]; }
  void Unlink(NavSearchRecord* r) {
    if (r->list == kNowhere) return;
    if (r->prev) {
      r->prev->next = r->next;
    } else {
      Head(r->list) = r->next;
    }
    if (r->next) {
      r->next->prev = r->prev;
    } else if (r->list == kSortedOpen) {
      tail = r->prev;
    }
    r->prev = r->next = nullptr;
    r->list = kNowhere;
  }
  void PushHead(NavSearchRecord* r, std::int16_t list) {
    r->list = list;
    r->prev = nullptr;
    r->next = Head(list);
    if (r->next) r->next->prev = r;
    Head(list) = r;
  }
  // Into the sorted open list after every record of g not above r's.
  void InsertSorted(NavSearchRecord* r) {
    NavSearchRecord* after = tail;
    while (after && after->g > r->g) after = after->prev;
    r->list = kSortedOpen;
    r->prev = after;
    r->next = after ? after->next : heads[kSortedOpen];
    if (r->next) {
      r->next->prev = r;
    } else {
      tail = r;
    }
    (after ? after->next : heads[kSortedOpen]) = r;
  }
};

}  // namespace

// The search's state of one node besides g and the proven flag (those lie
// in a smaller array of their own, read for every edge). Nodes are numbered
// much as they lie in the level, so neighbours share cache lines here.
struct NavNodeState {
  float f;
  float h;            // the estimate to the goal, once asked for
  std::int16_t list;  // -1 unreached, 0..499 a bucket, -2 none
  std::uint8_t closed;
  std::uint8_t marks;  // kEstimated, kTouched
  static constexpr std::uint8_t kEstimated = 1, kTouched = 2;
};
constexpr NavNodeState kFreshState{kNavImpossible, 0, kUnreached, 0, 0};

// The open nodes of the bucketed search. A bucket hands out its lowest f,
// the newest first among equal f. Buckets 0..498 share one four-way heap
// ordered by (f, newest first); each node's place in it is kept by index, so
// a node moves up at once when its way improves (the lowest bucket holding
// nodes is the top's). The last bucket, which also takes infinite and
// not-a-number estimates, is a list, oldest first, scanned as it stands.
struct NavOpenBuckets {
  // f and the push count folded into one key that orders as (f, newest
  // first): f's bits flipped to sort as unsigned, -0 taken as +0 first.
  struct Entry {
    std::uint64_t key;
    std::int32_t index;
  };
  static std::uint64_t Key(float f, std::uint32_t seq) {
    f += 0.0f;
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    u = (u & 0x80000000u) ? ~u : (u | 0x80000000u);
    return (std::uint64_t(u) << 32) | std::uint32_t(~seq);
  }

  std::vector<Entry> heap;
  std::vector<std::int32_t> place;  // by index; -1 outside the heap
  int live[kBuckets] = {};
  NavNodeState* state = nullptr;
  std::vector<std::int32_t> last;
  std::uint32_t seq = 0;

  void Reset(NavNodeState* nodeState, std::size_t count) {
    for (const Entry& e : heap)
      if (std::size_t(e.index) < place.size()) place[std::size_t(e.index)] = -1;
    heap.clear();
    if (place.size() != count) place.assign(count, -1);
    std::fill(std::begin(live), std::end(live), 0);
    state = nodeState;
    last.clear();
    seq = 0;
  }
  SQ_INLINE void Place(std::size_t at, const Entry& e) {
    heap[at] = e;
    place[std::size_t(e.index)] = std::int32_t(at);
  }
  SQ_INLINE void SiftUp(std::size_t at, Entry e) {
    while (at > 0) {
      const std::size_t parent = (at - 1) / 4;
      if (heap[parent].key <= e.key) break;
      Place(at, heap[parent]);
      at = parent;
    }
    Place(at, e);
  }
  // The least of the children from `first` on (there is one at least),
  // without a branch on each comparison: which child wins is as good as
  // random, and a missed guess costs more.
  SQ_INLINE std::size_t LeastChild(std::size_t first, std::size_t n, std::uint64_t& least) const {
    const Entry* const h = heap.data();
    std::size_t best = first;
    least = h[first].key;
    if (first + 4 <= n) {
      const std::uint64_t k1 = h[first + 1].key, k2 = h[first + 2].key, k3 = h[first + 3].key;
      const bool b01 = k1 < least, b23 = k3 < k2;
      const std::uint64_t m01 = b01 ? k1 : least, m23 = b23 ? k3 : k2;
      const std::size_t i01 = b01 ? first + 1 : first, i23 = b23 ? first + 3 : first + 2;
      const bool right = m23 < m01;
      least = right ? m23 : m01;
      best = right ? i23 : i01;
    } else {
      for (std::size_t c = first + 1; c < n; ++c) {
        const std::uint64_t k = h[c].key;
        const bool lower = k < least;
        least = lower ? k : least;
        best = lower ? c : best;
      }
    }
    return best;
  }
  void SiftDown(std::size_t at, Entry e) {
    const std::size_t n = heap.size();
    for (;;) {
      const std::size_t first = 4 * at + 1;
      if (first >= n) break;
      std::uint64_t least;
      const std::size_t best = LeastChild(first, n, least);
      if (least >= e.key) break;
      Place(at, heap[best]);
      at = best;
    }
    Place(at, e);
  }
  // The top taken out: the hole it leaves goes down along the least children
  // to the bottom, where the last entry fills it and moves up as far as it
  // must (seldom far: it came from the bottom).
  std::int32_t PopTop() {
    const std::int32_t top = heap.front().index;
    NavNodeState& s = state[top];
    --live[s.list];
    s.list = kNowhere;
    place[std::size_t(top)] = -1;
    const Entry last = heap.back();
    heap.pop_back();
    const std::size_t n = heap.size();
    if (n == 0) return top;
    std::size_t hole = 0;
    for (;;) {
      const std::size_t first = 4 * hole + 1;
      if (first >= n) break;
      std::uint64_t least;
      const std::size_t best = LeastChild(first, n, least);
      Place(hole, heap[best]);
      hole = best;
    }
    SiftUp(hole, last);
    return top;
  }
  SQ_INLINE void Push(std::int32_t index, int b) {
    NavNodeState& s = state[index];
    s.list = std::int16_t(b);
    ++live[b];
    if (b == kBuckets - 1) {
      last.push_back(index);
      return;
    }
    heap.push_back({});
    SiftUp(heap.size() - 1, {Key(s.f, ++seq), index});
  }
  // A node already in the heap takes its new f (and a new push count) where
  // it stands: an improved way lowers its key, so it moves up.
  SQ_INLINE void Rekey(std::int32_t index, int b) {
    NavNodeState& s = state[index];
    --live[s.list];
    ++live[b];
    s.list = std::int16_t(b);
    const std::size_t at = std::size_t(place[std::size_t(index)]);
    const Entry e{Key(s.f, ++seq), index};
    if (e.key < heap[at].key) {
      SiftUp(at, e);
    } else {
      SiftDown(at, e);
    }
  }
  SQ_INLINE void Remove(std::int32_t index) {
    NavNodeState& s = state[index];
    const int b = s.list;
    s.list = kNowhere;
    if (b < 0 || b >= kBuckets) return;
    --live[b];
    if (b != kBuckets - 1) {
      const std::size_t at = std::size_t(place[std::size_t(index)]);
      place[std::size_t(index)] = -1;
      const Entry moved = heap.back();
      heap.pop_back();
      if (at < heap.size()) {
        if (at > 0 && moved.key < heap[(at - 1) / 4].key) {
          SiftUp(at, moved);
        } else {
          SiftDown(at, moved);
        }
      }
      return;
    }
    if (const auto at = std::find(last.begin(), last.end(), index); at != last.end()) last.erase(at);
  }
  // The bucket's best node, taken out (the bucket holds one, and none below
  // it holds any).
  std::int32_t Take(int b) {
    if (b == kBuckets - 1) {
      std::int32_t best = last.back();
      for (auto r = last.rbegin() + 1; r != last.rend(); ++r)
        if (state[*r].f < state[best].f) best = *r;
      Remove(best);
      return best;
    }
    return PopTop();
  }
};

// The edges of each node copied into one array with their targets' indices,
// so that an expansion reads them side by side instead of chasing the list.
// A node's copy is dropped whenever the graph changes its list or a cost on
// it, and made again when the node is next expanded.
struct NavEdgeView {
  struct Entry {
    NavEdge* edge;
    std::int32_t target;
    // The edge's cost when it is proven and has no doors, else -1. Both hold
    // for good: costs change only through the graph, which drops the copy,
    // and bit 31 is never cleared on an edge once made. Such an edge into a
    // node already reached as cheaply over a proven edge is refused without
    // reading the edge.
    float plain;
  };
  static constexpr int kStale = -1, kUnusable = -2;
  struct Span {
    std::int32_t begin, count;  // count kStale or kUnusable when there is no copy
  };
  std::vector<Span> spans;  // by node index
  std::vector<Entry> entries;
  std::size_t live = 0;
  int searches = 0;  // since the copies were last laid out in slot order

  void Drop(int index) {
    if (index < 0 || std::size_t(index) >= spans.size() || spans[std::size_t(index)].count < 0) return;
    live -= std::size_t(spans[std::size_t(index)].count);
    spans[std::size_t(index)].count = kStale;
  }
  void DropAll() {
    spans.clear(), entries.clear();
    live = 0;
    searches = 0;
  }
  // A graph built edge by edge and searched once or twice walks its lists
  // as they stand: copies would cost more than they spare. From its fourth
  // search on, or from the first for a graph laid out when it was built
  // whole, it has them all, in slot order so that neighbouring marks' edges
  // lie side by side; a node whose copy is dropped later gets a new one when
  // next expanded. True when the search reads the copies.
  bool BeginSearch(NavNode* const* nodes, int nodeCount) {
    if (spans.size() != std::size_t(nodeCount)) DropAll();
    if (searches >= 4) return true;
    if (++searches != 4) return false;
    LayOut(nodes, nodeCount);
    return true;
  }
  void LayOut(NavNode* const* nodes, int nodeCount) {
    if (spans.size() != std::size_t(nodeCount)) spans.assign(std::size_t(nodeCount), {0, kStale});
    entries.clear();
    live = 0;
    for (Span& sp : spans) sp.count = kStale;
    for (int k = 0; k < nodeCount; ++k)
      if (nodes[k] && nodes[k]->index == k) Copy(nodes, nodeCount, nodes[k]);
    searches = 4;
  }
  // The place of the node's edges in entries, or -1 when the list
  // must be walked as it stands. For a node of the graph, after BeginSearch.
  SQ_INLINE std::ptrdiff_t Edges(NavNode* const* nodes, int nodeCount, const NavNode* n, int& size) {
    const auto i = std::size_t(n->index);
    if (spans[i].count >= 0) {
      size = spans[i].count;
      return spans[i].begin;
    }
    return EdgesAfresh(nodes, nodeCount, n, size);
  }
  std::ptrdiff_t EdgesAfresh(NavNode* const* nodes, int nodeCount, const NavNode* n, int& size) {
    const auto i = std::size_t(n->index);
    if (spans[i].count == kStale) {
      // Copies made again leave their old places behind: start over when
      // most of the array is such garbage (the next search lays them all
      // out again).
      if (entries.size() > 2 * live + 4096) {
        entries.clear();
        live = 0;
        searches = 3;
        for (Span& sp : spans) sp.count = kStale;
      }
      Copy(nodes, nodeCount, n);
    }
    if (spans[i].count < 0) return -1;
    size = spans[i].count;
    return spans[i].begin;
  }
  void Copy(NavNode* const* nodes, int nodeCount, const NavNode* n) {
    const auto i = std::size_t(n->index);
    const std::size_t first = entries.size();
    bool usable = true;
    for (NavEdge* e = n->edges; e && usable; e = e->next) {
      NavNode* t = e->target;
      usable = t && t->index >= 0 && t->index < nodeCount && nodes[t->index] == t;
      const float plain = (e->flags & neProven) && !e->doors ? e->cost : -1.0f;
      if (usable) entries.push_back({e, t->index, plain});
    }
    if (!usable) {
      entries.resize(first);
      spans[i].count = kUnusable;
    } else {
      spans[i] = {std::int32_t(first), std::int32_t(entries.size() - first)};
      live += std::size_t(spans[i].count);
    }
  }
};

struct NavSearchScratch {
  NavOpenBuckets open;
  NavEdgeView view;
  std::vector<NavSearchRecord> records;  // by node index
  // Each node's g and proven flag, small enough to stay in the cache: most
  // edges are refused on these two alone.
  struct Hot {
    float g;
    std::uint32_t proven;
  };
  std::vector<Hot> hot;
  std::vector<NavNodeState> state;
  std::vector<NavAlternative*> alternatives;  // of the bucketed search, by node index
  std::vector<int> touched;                   // indices the last search changed
  bool resetAll = true;                       // nodes were added, moved or reset outside a search
  bool waysSet = false;                       // a search has left ways on the nodes

  void FreshAt(std::size_t i) {
    hot[i] = {kNavImpossible, 0};
    state[i] = kFreshState;
    if (alternatives[i]) FreeAlternatives(alternatives[i]);
  }
};

namespace {

void PushAlternative(NavAlternative*& head, float g, float f, NavNode* pred, NavEdge* edge) {
  auto* a = PoolNew<NavAlternative>();
  a->g = g, a->f = f, a->predecessor = pred, a->edge = edge;
  a->next = head;
  head = a;
}
void PushAlternative(NavSearchRecord* r, float g, float f, NavNode* pred, NavEdge* edge) {
  PushAlternative(r->alternatives, g, f, pred, edge);
}

}  // namespace

void FreeNavEdge(NavEdge* e) {
  if (!e) return;
  delete[] e->doors;
  delete[] e->points;
  RoutePoint::FreeList(e->route);
  PoolDelete(e);
}

float NavEdge::CostWithDoors(const CollisionWorld* world) const {
  float c = cost;
  if (!doors) return c;
  if (!world) world = CurrentCollisionWorld();
  if (!world) return c;
  const int count = world->SwitchCount();
  for (int i = 1; i <= doors[0]; ++i) {
    const int r = doors[i];
    const int index = std::abs(r) - 1;
    if (r == 0 || index >= count) continue;
    const bool shut = world->SwitchState(index) == 0;
    if (r > 0 ? shut : !shut) c += 7;
  }
  return c;
}

bool NavEdge::NeedsDoorSwitch(const CollisionWorld* world) const {
  if (!doors) return false;
  if (!world) world = CurrentCollisionWorld();
  if (!world) return false;
  for (int i = 1; i <= doors[0]; ++i) {
    const int r = doors[i];
    if (r < 0 && -r - 1 < world->SwitchCount() && world->SwitchState(-r - 1) == 0) return true;
  }
  return false;
}

NavGraph::NavGraph(int count) : m_Count(count < 2 ? 2 : count) { NavGraph::Init(); }

NavGraph::~NavGraph() { NavGraph::Clear(); }

void NavGraph::Init() {
  m_Nodes = std::make_unique<NavNode*[]>(std::size_t(m_Count));
  m_Searcher = nullptr;
  for (auto& u : m_SlotUsers) u = 0;
}

void NavGraph::FreeNode(NavNode* n) {
  if (!n) return;
  if (m_Scratch && n->index >= 0 && n->index < m_Count && m_Nodes[n->index] == n) m_Scratch->view.Drop(n->index);
  if (n->record) {
    // The record belongs to the search's array: left clean for the slot.
    FreeAlternatives(n->record);
    *n->record = NavSearchRecord{};
    n->record = nullptr;
  }
  if (m_Scratch && n->index >= 0 && std::size_t(n->index) < m_Scratch->state.size() && m_Nodes[n->index] == n)
    m_Scratch->FreshAt(std::size_t(n->index));
  FreeNavEdge(n->goalEdge);
  FreeNavEdge(n->startEdge);
  while (n->edges) {
    NavEdge* next = n->edges->next;
    FreeNavEdge(n->edges);
    n->edges = next;
  }
  PoolDelete(n);
}

void NavGraph::Clear() {
  if (m_Scratch) m_Scratch->view.DropAll();
  for (auto& sources : m_IntoTemporary) sources.clear();
  if (!m_Nodes) return;
  for (int i = 0; i < m_Count; ++i) FreeNode(m_Nodes[i]);
  m_Nodes.reset();
}

NavNode* NavGraph::SetNode(int index, NavMark* mark) {
  if (index < 0 || index >= m_Count) return nullptr;
  if (m_Nodes[index]) RemoveNode(index);
  auto* n = PoolNew<NavNode>();
  n->mark = mark;
  n->index = index;
  m_Nodes[index] = n;
  if (m_Scratch) m_Scratch->view.Drop(index);
  if (m_Scratch && std::size_t(index) < m_Scratch->records.size()) {
    n->record = &m_Scratch->records[std::size_t(index)];
    n->record->node = n;
  }
  return n;
}

NavNode* NavGraph::FindNodeOfMark(const NavMark* mark) const {
  for (int i = 0; i < m_Count - 1; ++i)
    if (m_Nodes[i] && m_Nodes[i]->mark == mark) return m_Nodes[i];
  return nullptr;
}

NavEdge* NavGraph::AddEdge(NavNode* from, NavNode* to, float cost, bool proven, std::int16_t* doors,
                           std::int16_t pointCount, Vec3* points) {
  if (!from || !to) {
    delete[] doors;
    delete[] points;
    return nullptr;
  }
  auto* e = PoolNew<NavEdge>();
  e->target = to;
  e->cost = AtLeast001(cost);
  e->doors = doors;
  e->pointCount = points ? pointCount : 0;
  e->points = points;
  if (proven) e->flags |= neProven;
  if (m_Searcher && m_Searcher->m_NavBlockTest) e->flags |= 1u << (neCheckShift + SlotOf(m_Searcher));
  // A replaced edge may still be named by a way to `to` kept from the last
  // search; that way goes with it.
  auto replace = [&](NavEdge*& slot) {
    if (slot) {
      if (to->record) DropAlternativesOver(to->record->alternatives, slot);
      if (m_Scratch && std::size_t(to->index) < m_Scratch->alternatives.size())
        DropAlternativesOver(m_Scratch->alternatives[std::size_t(to->index)], slot);
      if (to->pathEdge == slot) to->pathEdge = nullptr, to->predecessor = nullptr;
      FreeNavEdge(slot);
    }
    slot = e;
  };
  if (to == m_Nodes[GoalSlot()]) {
    if (!from->goalEdge) m_IntoTemporary[1].push_back(from->index);
    replace(from->goalEdge);
  } else if (to == m_Nodes[StartSlot()]) {
    if (!from->startEdge) m_IntoTemporary[0].push_back(from->index);
    replace(from->startEdge);
  } else {
    e->next = from->edges;
    from->edges = e;
    if (m_Scratch) m_Scratch->view.Drop(from->index);
  }
  return e;
}

NavEdge* NavGraph::AddEdge2(NavNode* from, NavNode* to, float cost, float secondCost, bool proven,
                            std::int16_t* doors) {
  NavEdge* e = AddEdge(from, to, cost, proven, doors, 0, nullptr);
  if (e) e->secondCost = AtLeast001(secondCost);
  return e;
}

NavEdge* NavGraph::FindEdge(NavNode* from, NavNode* to) const {
  if (!from || !to) return nullptr;
  if (from->goalEdge && from->goalEdge->target == to) return from->goalEdge;
  if (from->startEdge && from->startEdge->target == to) return from->startEdge;
  for (NavEdge* e = from->edges; e; e = e->next)
    if (e->target == to) return e;
  return nullptr;
}

void NavGraph::SetEdgeCosts(NavNode* from, NavNode* to, float cost, float secondCost) {
  if (NavEdge* e = FindEdge(from, to)) {
    if (m_Scratch) m_Scratch->view.Drop(from->index);
    e->cost = AtLeast001(cost);
    e->secondCost = AtLeast001(secondCost);
  }
}

void NavGraph::SetEdgeCost(NavNode* from, NavNode* to, float cost) {
  if (NavEdge* e = FindEdge(from, to)) {
    if (m_Scratch) m_Scratch->view.Drop(from->index);
    e->cost = AtLeast001(cost);
  }
}

void NavGraph::UnlinkFrom(int i, NavNode* gone, bool listed) {
  NavNode* n = m_Nodes[i];
  if (!n || n == gone) return;
  // No link may survive into a node that goes: edges, and the last
  // search's way back.
  if (n->predecessor == gone) n->predecessor = nullptr, n->pathEdge = nullptr;
  auto drop = [&](NavEdge*& slot) {
    if (!slot || slot->target != gone) return;
    if (n->pathEdge == slot) n->pathEdge = nullptr;
    FreeNavEdge(slot);
    slot = nullptr;
  };
  drop(n->goalEdge);
  drop(n->startEdge);
  for (NavEdge** p = &n->edges; listed && *p;) {
    if ((*p)->target == gone) {
      if (m_Scratch) m_Scratch->view.Drop(i);
      NavEdge* dead = *p;
      *p = dead->next;
      if (n->pathEdge == dead) n->pathEdge = nullptr;
      FreeNavEdge(dead);
    } else {
      p = &(*p)->next;
    }
  }
  // Alternatives through the node would restore a dangling way.
  if (n->record) DropAlternativesThrough(n->record->alternatives, gone);
  if (m_Scratch && std::size_t(i) < m_Scratch->alternatives.size())
    DropAlternativesThrough(m_Scratch->alternatives[std::size_t(i)], gone);
}

void NavGraph::UnlinkIncoming(int index) {
  NavNode* gone = Node(index);
  m_LastUnlinkVisits = 0;
  if (!gone) return;
  const int temp = index == StartSlot() ? 0 : index == GoalSlot() ? 1 : -1;
  if (temp < 0) {
    for (int i = 0; i < m_Count; ++i) UnlinkFrom(i, gone);
    m_LastUnlinkVisits = m_Count;
    return;
  }
  // A temporary node's links in: the edges of the sources listed as they
  // were made; a way or alternative through it lies on a target of its own
  // edges (a way reversed along a path, on a source). An edge into the node
  // of a temporary slot is always its source's start or goal edge (AddEdge),
  // and no node ever moves into such a slot (Grow, RemoveNodes and the
  // copies keep them last and empty or add the edges again): the sources'
  // lists of edges, the long part of the look, never hold one.
  auto visit = [&](const NavNode* n) {
    if (!n || n->index < 0 || n->index >= m_Count || m_Nodes[n->index] != n) return;
    UnlinkFrom(n->index, gone, false);
    ++m_LastUnlinkVisits;
  };
  std::vector<std::int32_t>& sources = m_IntoTemporary[temp];
  for (const std::int32_t i : sources) visit(Node(i));
  sources.clear();
  for (const NavEdge* e : {gone->goalEdge, gone->startEdge})
    if (e) visit(e->target);
  for (const NavEdge* e = gone->edges; e; e = e->next) visit(e->target);
}

void NavGraph::RemoveNode(int index) {
  if (!Node(index)) return;
  UnlinkIncoming(index);
  FreeNode(m_Nodes[index]);
  m_Nodes[index] = nullptr;
}

void NavGraph::RemoveNodes(int n, NavNode** nodes) {
  if (n <= 0 || !nodes) return;
  for (int i = 0; i < n; ++i)
    if (nodes[i]) UnlinkIncoming(nodes[i]->index);
  RemoveNode(StartSlot());
  RemoveNode(GoalSlot());
  auto listed = [&](const NavNode* node) {
    for (int i = 0; i < n; ++i)
      if (nodes[i] == node) return true;
    return false;
  };
  int removed = 0;
  for (int i = 0; i < m_Count; ++i)
    if (m_Nodes[i] && listed(m_Nodes[i])) ++removed;
  const int count = m_Count - removed < 2 ? 2 : m_Count - removed;
  auto slots = std::make_unique<NavNode*[]>(std::size_t(count));
  int k = 0;
  for (int i = 0; i < m_Count - 2; ++i) {
    NavNode* node = m_Nodes[i];
    if (node && listed(node)) {
      FreeNode(node);
      continue;
    }
    if (k < count - 2) {
      slots[k] = node;
      if (node) node->index = k;
      ++k;
    } else {
      FreeNode(node);
    }
  }
  m_Nodes = std::move(slots);
  m_Count = count;
  ResetAllRecords();
}

void NavGraph::Grow(int extra) {
  if (extra <= 0) return;
  RemoveNode(StartSlot());
  RemoveNode(GoalSlot());
  auto slots = std::make_unique<NavNode*[]>(std::size_t(m_Count + extra));
  for (int i = 0; i < m_Count; ++i) slots[i] = m_Nodes[i];
  m_Nodes = std::move(slots);
  m_Count += extra;
  ResetAllRecords();
}

std::unique_ptr<NavGraph> NavGraph::CopyWithout(int n, NavNode** nodes) const {
  auto listed = [&](const NavNode* node) {
    for (int i = 0; i < n; ++i)
      if (nodes && nodes[i] == node) return true;
    return false;
  };
  int kept = 0;
  for (int i = 0; i < m_Count; ++i)
    if (!(m_Nodes[i] && listed(m_Nodes[i]))) ++kept;
  auto g = std::make_unique<NavGraph>(kept);
  g->m_World = m_World;
  std::vector<NavNode*> map(std::size_t(m_Count), nullptr);
  int k = 0;
  for (int i = 0; i < m_Count; ++i) {
    if (m_Nodes[i] && listed(m_Nodes[i])) continue;
    if (m_Nodes[i]) map[std::size_t(i)] = g->SetNode(k, m_Nodes[i]->mark);
    ++k;
  }
  for (int i = 0; i < m_Count; ++i) {
    NavNode* from = map[std::size_t(i)];
    if (!from) continue;
    auto copy = [&](const NavEdge* e) {
      if (!e || !e->target) return;
      NavNode* to = map[std::size_t(e->target->index)];
      if (to && m_Nodes[e->target->index] == e->target) g->AddEdge(from, to, e->cost, true);
    };
    copy(m_Nodes[i]->goalEdge);
    copy(m_Nodes[i]->startEdge);
    // Keep the list order: add the copies from the tail of the list.
    std::vector<const NavEdge*> list;
    for (const NavEdge* e = m_Nodes[i]->edges; e; e = e->next) list.push_back(e);
    for (auto it = list.rbegin(); it != list.rend(); ++it) copy(*it);
  }
  g->LayOutEdges();
  return g;
}

std::unique_ptr<NavGraph> NavGraph::Copy() const { return CopyWithout(0, nullptr); }

void NavGraph::LayOutEdges() {
  if (!m_Scratch) m_Scratch = std::make_unique<NavSearchScratch>();
  m_Scratch->view.LayOut(m_Nodes.get(), m_Count);
}

void NavGraph::BlockEdgeForSlot(NavNode* from, NavNode* to) {
  if (NavEdge* e = FindEdge(from, to)) e->flags |= 1u << SlotOf(m_Searcher);
}

void NavGraph::ClearEdgeCheck(NavNode* from, NavNode* to) {
  if (NavEdge* e = FindEdge(from, to)) e->flags &= ~(1u << (neCheckShift + SlotOf(m_Searcher)));
}

NavGraph* NavGraph::BlockEdgesForSlot(int n, NavEdge** edges, int slot) {
  if (slot >= 0 && slot < kNavSlots && edges)
    for (int i = 0; i < n; ++i)
      if (edges[i]) edges[i]->flags |= 1u << slot;
  return this;
}

void NavGraph::ResetSlot(const NavSearcher* searcher) {
  const int slot = SlotOf(searcher);
  const std::uint32_t closed = 1u << slot, pending = 1u << (neCheckShift + slot);
  for (int i = 0; i < m_Count - 2; ++i) {
    NavNode* n = m_Nodes[i];
    if (!n) continue;
    // The slot's new test answers afresh: an edge its old test closed opens
    // again to be asked. A leg closed to every slot cannot be walked at all
    // and stays closed.
    for (NavEdge* e = n->edges; e; e = e->next) {
      e->flags |= pending;
      if ((e->flags & neSlotMask) != neSlotMask) e->flags &= ~closed;
    }
    n->closedSlots &= ~closed;
  }
}

void NavGraph::ResetAllRecords() {
  if (!m_Scratch) return;
  m_Scratch->resetAll = true;
  m_Scratch->view.DropAll();
}

void NavGraph::FreeSearchRecords() {
  if (!m_Scratch) m_Scratch = std::make_unique<NavSearchScratch>();
  NavSearchScratch& s = *m_Scratch;
  auto clearWay = [&](int i) {
    if (NavNode* n = m_Nodes[i]) n->predecessor = nullptr, n->pathEdge = nullptr;
  };
  if (s.resetAll || s.hot.size() != std::size_t(m_Count)) {
    for (NavAlternative*& a : s.alternatives) FreeAlternatives(a);
    s.hot.assign(std::size_t(m_Count), {kNavImpossible, 0});
    s.state.assign(std::size_t(m_Count), kFreshState);
    s.alternatives.assign(std::size_t(m_Count), nullptr);
    // Only a search leaves ways on the nodes: a graph never searched has
    // none to clear.
    if (s.waysSet)
      for (int i = 0; i < m_Count; ++i) clearWay(i);
    s.resetAll = false;
    s.waysSet = true;
  } else {
    // Every node the last search left untouched is still clean.
    for (const int i : s.touched)
      if (i >= 0 && i < m_Count) s.FreshAt(std::size_t(i)), clearWay(i);
  }
  s.touched.clear();
}

void NavGraph::FreshRecords() {
  if (!m_Scratch) m_Scratch = std::make_unique<NavSearchScratch>();
  NavSearchScratch& s = *m_Scratch;
  // Nodes' records only ever lie in this array.
  for (NavSearchRecord& r : s.records) FreeAlternatives(&r);
  s.records.assign(std::size_t(m_Count), NavSearchRecord{});
  s.waysSet = true;
  for (int i = 0; i < m_Count; ++i) {
    s.records[std::size_t(i)].node = m_Nodes[i];
    if (NavNode* n = m_Nodes[i]) {
      n->record = &s.records[std::size_t(i)];
      n->predecessor = nullptr;
      n->pathEdge = nullptr;
    }
  }
}

bool NavGraph::FindPath(NavNode* start, NavNode* goal, float* maxCost) {
  return Search(start, goal, 0, maxCost, false);
}

bool NavGraph::FindPathLegLimit(NavNode* start, NavNode* goal, float maxLeg, float* maxCost) {
  return Search(start, goal, maxLeg, maxCost, true);
}

bool NavGraph::Search(NavNode* start, NavNode* goal, float maxLeg, float* maxCost, bool legLimit) {
  m_LastExpansions = 0;
  if (!start || !goal || !m_Searcher) return false;
  FreeSearchRecords();
  NavSearchScratch& scratch = *m_Scratch;
  NavOpenBuckets& open = scratch.open;
  NavEdgeView& view = scratch.view;
  NavSearchScratch::Hot* const hot = scratch.hot.data();
  NavNodeState* const state = scratch.state.data();
  NavAlternative** const alternatives = scratch.alternatives.data();
  open.Reset(state, std::size_t(m_Count));
  const bool useView = view.BeginSearch(m_Nodes.get(), m_Count);
  NavNode* const* const nodes = m_Nodes.get();
  // The index of a node of this graph, or -1 for one outside it.
  auto indexOf = [&](const NavNode* n) -> std::ptrdiff_t {
    return n && n->index >= 0 && n->index < m_Count && nodes[n->index] == n ? n->index : -1;
  };
  auto touch = [&](std::ptrdiff_t i) SQ_INLINE {
    if (state[i].marks & NavNodeState::kTouched) return;
    state[i].marks |= NavNodeState::kTouched;
    scratch.touched.push_back(int(i));
  };
  const std::ptrdiff_t startAt = indexOf(start);
  if (startAt < 0 || indexOf(goal) < 0) return false;
  const int slot = SlotOf(m_Searcher);
  const std::uint32_t slotBit = 1u << slot, checkBit = 1u << (neCheckShift + slot);
  const bool blockTest = m_Searcher->m_NavBlockTest != nullptr;
  touch(startAt);
  hot[startAt].g = 0;
  float limit = maxCost ? *maxCost : kNavImpossible;
  int goalBucket = 501, lowest = kBuckets;
  int expansions = 0, remembered = -1;
  NavLegContext ctx;
  ctx.pathParams = m_PathParams;
  ctx.start = start;
  ctx.goal = goal;

  auto insert = [&](std::int32_t i) SQ_INLINE {
    const int b = BucketOf(state[i].f);
    state[i].closed = 0;
    open.Push(i, b);
    if (b < lowest) lowest = b;
  };
  auto pop = [&]() -> NavNode* {
    while (lowest < kBuckets && !open.live[lowest]) ++lowest;
    if (lowest >= kBuckets) return nullptr;
    const std::int32_t best = open.Take(lowest);
    state[best].closed = 1;
    // The likely next node's edges are asked for now, while this one is
    // checked and expanded.
    if (useView && !open.heap.empty()) {
      const auto next = std::size_t(open.heap.front().index);
      if (const NavEdgeView::Span sp = view.spans[next]; sp.count > 0) {
        __builtin_prefetch(view.entries.data() + sp.begin);
        __builtin_prefetch(view.entries.data() + sp.begin + 4);
      }
      __builtin_prefetch(nodes[next]);
    }
    return nodes[best];
  };
  // The way by which a node was reached is refused: its best alternative, if any.
  auto fallBack = [&](NavNode* n) {
    const std::int32_t i = n->index;
    if (!alternatives[i]) return;
    NavAlternative** bestAt = &alternatives[i];
    for (NavAlternative** a = &(*bestAt)->next; *a; a = &(*a)->next)
      if ((*a)->f < (*bestAt)->f) bestAt = a;
    NavAlternative* best = *bestAt;
    *bestAt = best->next;
    hot[i].g = best->g;
    state[i].f = best->f;
    n->predecessor = best->predecessor;
    n->pathEdge = best->edge;
    hot[i].proven = best->edge && (best->edge->flags & neProven) ? 1 : 0;
    PoolDelete(best);
    if (state[i].f == kNavImpossible) {
      state[i].closed = 0;
      state[i].list = kUnreached;
    } else {
      insert(i);
    }
  };

  NavNode* current = start;
  while (current) {
    // Expand the current node.
    ++m_LastExpansions;
    if (!legLimit && ++expansions > m_Count / 4) {
      if (remembered < 0) {
        remembered = current->index;
      } else if (current->index == remembered) {
        break;
      }
    }
    const float gCur = hot[current->index].g;
    // The estimate depends on the node and the goal alone: asked once a search.
    auto estimate = [&](NavNode* t, std::ptrdiff_t ti) SQ_INLINE {
      NavNodeState& ts = state[ti];
      if (!(ts.marks & NavNodeState::kEstimated)) {
        ts.h = m_Searcher->EstimateCost(t, goal, m_PathParams);
        ts.marks |= NavNodeState::kEstimated;
      }
      return ts.h;
    };
    bool unprovenWay = false;  // some node was given a way over an unproven edge
    // t is null for an edge of the view; ti is t's index.
    auto relax = [&](NavEdge* e, NavNode* t, std::ptrdiff_t ti) SQ_INLINE {
      const std::uint32_t flags = e->flags;
      if (flags & slotBit) return;
      const float withDoors = e->doors ? e->CostWithDoors(m_World) : e->cost;
      if (legLimit && !(withDoors < maxLeg)) return;
      const float c = withDoors + gCur;
      const bool proven = (flags & neProven) != 0;
      // The node's g comes before its closed slots (both only read): most
      // edges stop here without touching the node.
      if (proven && !(hot[ti].g > c || !hot[ti].proven || (blockTest && (flags & checkBit)))) return;
      if (!(limit > c)) return;
      if (!t) t = nodes[ti];
      if (t->closedSlots & slotBit) return;
      touch(ti);
      NavNodeState& ts = state[ti];
      if (hot[ti].g > c) {
        const float h = estimate(t, ti);
        if (!proven) PushAlternative(alternatives[ti], hot[ti].g, ts.f, t->predecessor, t->pathEdge);
        hot[ti] = {c, proven ? 1u : 0u};
        unprovenWay |= !proven;
        ts.f = c + h;
        const int b = BucketOf(ts.f);
        if (ts.list >= 0 && ts.list < kBuckets - 1 && b < kBuckets - 1) {
          // Still open in the heap: it moves up where it stands.
          open.Rekey(std::int32_t(ti), b);
          ts.closed = 0;
          if (b < lowest) lowest = b;
        } else {
          open.Remove(std::int32_t(ti));
          insert(std::int32_t(ti));
        }
        t->predecessor = current;
        t->pathEdge = e;
        if (!legLimit) e->flags |= neTree;
      } else {
        const float h = estimate(t, ti);
        PushAlternative(alternatives[ti], c, c + h, current, e);
      }
    };
    for (NavEdge* e : {current->goalEdge, current->startEdge}) {
      if (!e) continue;
      if (const std::ptrdiff_t ti = indexOf(e->target); ti >= 0) relax(e, e->target, ti);
    }
    int size = 0;
    if (const std::ptrdiff_t at = useView ? view.Edges(nodes, m_Count, current, size) : -1; at >= 0) {
      const NavEdgeView::Entry* const v = view.entries.data() + at;
      // A plain edge into a node already reached as cheaply over a proven
      // edge is refused on the copy alone (no block test pending then).
      auto refusedPlain = [&](const NavEdgeView::Entry& x) SQ_INLINE {
        const NavSearchScratch::Hot& th = hot[x.target];
        return !blockTest & (x.plain >= 0) & (th.proven != 0) & !(th.g > x.plain + gCur);
      };
      // Ask at once for every edge and node that the tests below will read,
      // which would otherwise wait for one miss at a time (the fields read:
      // a pooled record need not begin a cache line).
      // The edges that pass are listed as they are asked for. An edge that
      // passed may meet a target an earlier edge has since reached more
      // cheaply: relax's own test refuses it then. One refused here passes
      // later only when an earlier edge gives its target an unproven way;
      // from there on the edges are tested as they stand.
      constexpr int kListed = 32;
      int listed[kListed];
      int passed = 0;
      for (int k = 0; k < size; ++k)
        if (!refusedPlain(v[k])) {
          __builtin_prefetch(&v[k].edge->flags);
          __builtin_prefetch(&nodes[v[k].target]->closedSlots);
          if (passed < kListed) listed[passed] = k;
          ++passed;
        }
      int rest = size;
      if (passed > kListed) {
        rest = 0;
      } else {
        for (int j = 0; j < passed; ++j) {
          relax(v[listed[j]].edge, nullptr, v[listed[j]].target);
          if (unprovenWay) {
            rest = listed[j] + 1;
            break;
          }
        }
      }
      for (int k = rest; k < size; ++k)
        if (!refusedPlain(v[k])) relax(v[k].edge, nullptr, v[k].target);
    } else {
      for (NavEdge* e = current->edges; e; e = e->next)
        if (const std::ptrdiff_t ti = indexOf(e->target); ti >= 0) relax(e, e->target, ti);
    }
    // The goal reached: no way longer than this one is worth popping.
    if (current == goal && limit > hot[current->index].g) {
      goalBucket = lowest;
      limit = hot[current->index].g;
    }
    // Pop until a node's way holds (its edge passes the actor's checks).
    for (;;) {
      current = pop();
      if (!current || lowest > goalBucket || goalBucket == 499) {
        current = nullptr;
        break;
      }
      NavEdge* e = current->pathEdge;
      NavNode* p = current->predecessor;
      if (!e || !p) break;  // nothing to check
      bool refused = (e->flags & slotBit) != 0;
      bool checked = false;
      if (!refused && !(e->flags & neProven)) {
        ctx.previous = p, ctx.node = current, ctx.edge = e;
        const bool ok = m_Searcher->CheckLeg(ctx);
        e->flags |= neProven;
        checked = true;
        if (ok) {
          e->flags &= ~std::uint32_t(neSlotMask);
        } else {
          e->flags |= neSlotMask;
          refused = true;
        }
      }
      if (!refused && blockTest && (e->flags & checkBit) && !(legLimit && checked)) {
        if (m_Searcher->m_NavBlockTest(m_Searcher->m_NavBlockTestData, p, e)) {
          e->flags |= slotBit;
          BlockEdgeForSlot(current, p);
          refused = true;
        } else {
          ClearEdgeCheck(current, p);
          e->flags &= ~checkBit;
        }
      }
      if (!refused && (e->flags & neTree)) {
        e->flags &= ~std::uint32_t(neTree);
        if (e->pointCount == 0) {
          const int w = m_Searcher->WatchLeg(current, p, m_PathParams);
          if (w == 0) {
            e->flags &= ~std::uint32_t(neWatched);
          } else if (w == -1) {
            if (m_Searcher->FallsBackOnBlockedWatch()) {
              refused = true;
            } else {
              e->flags &= ~std::uint32_t(neWatched);
            }
          } else {
            e->flags |= neWatched;
          }
        }
      }
      if (!refused) break;
      fallBack(current);
    }
  }
  const float found = limit;
  if (maxCost) {
    const bool ok = found < *maxCost;
    *maxCost = found;
    return ok;
  }
  return found < kNavImpossible;
}

bool NavGraph::FindWeightedPath(float weight, NavNode* start, NavNode* goal, float maxLeg) {
  m_LastExpansions = 0;
  if (!start || !goal) return false;
  FreshRecords();
  RecordLists lists;
  for (int i = 0; i < m_Count; ++i)
    if (m_Nodes[i] && m_Nodes[i] != start) lists.PushHead(m_Nodes[i]->record, kUnreached);
  start->record->g = 0;
  lists.InsertSorted(start->record);
  float limit = kNavImpossible;
  for (;;) {
    NavSearchRecord* head = lists.heads[kSortedOpen];
    if (!head || !(head->g < limit)) break;
    lists.Unlink(head);
    head->closed = 1;
    NavNode* cur = head->node;
    ++m_LastExpansions;
    NavEdge* first[2] = {cur->goalEdge, cur->startEdge};
    for (int pass = 0; pass < 3; ++pass)
      for (NavEdge* e = pass < 2 ? first[pass] : cur->edges; e; e = pass < 2 ? nullptr : e->next) {
        NavNode* t = e->target;
        if (!t || !t->record) continue;
        const float leg = (1 - weight) * e->cost + weight * e->secondCost;
        if (!(leg < maxLeg)) continue;
        const float c = leg + head->g;
        NavSearchRecord* tr = t->record;
        if (!(tr->g > c && limit > c)) continue;
        if (t == goal) limit = c;
        lists.Unlink(tr);
        PushAlternative(tr, tr->g, tr->f, t->predecessor, t->pathEdge);
        tr->g = c;
        lists.InsertSorted(tr);
        t->predecessor = cur;
      }
  }
  // The ways it left on the nodes are cleared by the next search; its
  // alternatives serve no one after it.
  for (NavSearchRecord& r : m_Scratch->records) FreeAlternatives(&r);
  m_Scratch->resetAll = true;
  return limit < kNavImpossible;
}

NavNode* NavGraph::StepPath(NavNode* start, NavNode* node, NavMark** mark) {
  if (!start || !node) return nullptr;
  if (mark) *mark = node->mark;
  return node->predecessor;
}

#undef SQ_INLINE
